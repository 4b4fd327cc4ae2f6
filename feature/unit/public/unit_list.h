#pragma once
// The product units for other features: the state holder (a new one per
// request from the registry), its states and the unit record.

#include "feature/unit/cubit/unit_list_cubit.h"
