#pragma once
// The routes of the barcode scanner screen.
// Any feature may open them: this header holds only their names and argument records.

#include <optional>

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kBarcodeScannerRoute{"BarcodeScannerRoute"};

struct BarcodeScannerRouteArgs {
  static constexpr RouteName kRoute = kBarcodeScannerRoute;
  static constexpr const char* kTypeName = "BarcodeScannerRouteArgs";
  static constexpr std::array<const char*, 2> kFieldNames{"key", "returnBarcodeOnly"};
  static constexpr std::array<const char*, 0> kRequiredFields{};

  std::optional<QString> key;
  // The scanner only hands the scanned code back to its caller.
  bool returnBarcodeOnly = false;

  auto fields() const { return std::tie(key, returnBarcodeOnly); }
  auto fields() { return std::tie(key, returnBarcodeOnly); }
  bool operator==(const BarcodeScannerRouteArgs&) const = default;
};

}  // namespace oklavo
