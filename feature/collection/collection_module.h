#pragma once
// What collections contribute to the application: the card collection
// runner of this till's own terminal (one, kept for the registry's life),
// the collection and payment form and the transaction receipt dialog that
// the account card opens, and the document screen of a printed receipt.

#include "core/config/feature_module.h"

namespace oklavo::collection {
struct CollectionFormPorts;
struct CollectionSubmissionDeps;
struct PaymentReceiptPorts;
CollectionSubmissionDeps registrySubmissionDeps();
// What the form the module opens is wired to: the registry's accounts, hub,
// terminal runner, party account client, alerts and toasts.
CollectionFormPorts registryFormPorts();
// What the receipt dialog the module opens is wired to: the party account
// client, the rights guard, alerts and toasts, and the router, on which
// print pushes the document screen.
PaymentReceiptPorts registryReceiptPorts();
}  // namespace oklavo::collection

namespace oklavo {

class CollectionModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("collection"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
