#pragma once
// What the transaction history contributes to the application: the list and
// detail clients, their state holders (factories: each screen has its own),
// and the pages of TransactionRoute and TransactionDetailRoute.

#include "core/config/feature_module.h"

namespace oklavo {

class HistoryModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("history"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
