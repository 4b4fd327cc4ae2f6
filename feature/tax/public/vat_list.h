#pragma once
// The VAT rates for other features: the state holder (a new one per request
// from the registry), its states and the rate record.

#include "feature/tax/cubit/vat_list_cubit.h"
