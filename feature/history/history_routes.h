#pragma once
// The routes of the transaction history and a transaction's detail.
// Any feature may open them: this header holds only their names and argument records.

#include <optional>

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kTransactionRoute{"TransactionRoute"};
inline constexpr RouteName kTransactionDetailRoute{"TransactionDetailRoute"};

struct TransactionDetailRouteArgs {
  static constexpr RouteName kRoute = kTransactionDetailRoute;
  static constexpr std::array<const char*, 2> kRequiredFields{"transactionId", "activityType"};

  QString transactionId;
  std::optional<QString> key;
  int activityType = 0;
  std::optional<int> activityStatus;

  OKLAVO_ROUTE_ARGS_FIELDS(TransactionDetailRouteArgs,
                           transactionId, key, activityType, activityStatus);
};

}  // namespace oklavo
