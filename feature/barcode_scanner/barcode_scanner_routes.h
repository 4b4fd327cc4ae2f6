#pragma once
// The routes of the barcode scanner screen.
// Any feature may open them: this header holds only their names and argument records.

#include <optional>

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kBarcodeScannerRoute{"BarcodeScannerRoute"};

struct BarcodeScannerRouteArgs {
  static constexpr RouteName kRoute = kBarcodeScannerRoute;

  std::optional<QString> key;
  // The scanner only hands the scanned code back to its caller.
  bool returnBarcodeOnly = false;

  OKLAVO_ROUTE_ARGS_FIELDS(BarcodeScannerRouteArgs, key, returnBarcodeOnly);
};

}  // namespace oklavo
