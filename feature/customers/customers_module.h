#pragma once
// What the customer accounts contribute to the application: the REST
// clients and state holders of the customer list, the customer form and the
// city and district look-ups (factories, so every screen and dialog has its
// own), the invoice-data editor of the customer picker, and the pages of
// CustomersRoute and AddCustomerRoute.

#include "core/config/feature_module.h"

namespace oklavo {

class CustomersModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("customers"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
