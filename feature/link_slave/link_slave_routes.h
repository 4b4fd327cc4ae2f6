#pragma once
// The linked till's link panel opens no route of its own: the till sign-in
// screen shows it in its QR way.

#include "core/router/route_args.h"
