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
  static constexpr const char* kTypeName = "TransactionDetailRouteArgs";
  static constexpr std::array<const char*, 4> kFieldNames{"transactionId", "key", "activityType",
                                                          "activityStatus"};
  static constexpr std::array<const char*, 2> kRequiredFields{"transactionId", "activityType"};

  QString transactionId;
  std::optional<QString> key;
  int activityType = 0;
  std::optional<int> activityStatus;

  auto fields() const { return std::tie(transactionId, key, activityType, activityStatus); }
  auto fields() { return std::tie(transactionId, key, activityType, activityStatus); }
  bool operator==(const TransactionDetailRouteArgs&) const = default;
};

}  // namespace oklavo
