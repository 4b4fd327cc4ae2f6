#pragma once
// The routes of the document screen of a printed receipt.
// Any feature may open them: this header holds only their names and argument records.

#include <optional>

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kInvoiceRoute{"InvoiceRoute"};

struct InvoiceRouteArgs {
  static constexpr RouteName kRoute = kInvoiceRoute;
  static constexpr std::array<const char*, 1> kRequiredFields{"invoiceUrl"};

  // The document address to show.
  QString invoiceUrl;
  std::optional<QString> key;

  OKLAVO_ROUTE_ARGS_FIELDS(InvoiceRouteArgs, invoiceUrl, key);
};

}  // namespace oklavo
