#pragma once
// What collections contribute to the application: the card collection
// runner of this till's own terminal (one, kept for the registry's life),
// the collection and payment form and the transaction receipt dialog that
// the account card opens, and the document screen of a printed receipt.

namespace oklavo {
class Locator;
class RoutePages;
}  // namespace oklavo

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

namespace oklavo::collection_module {

void registerServices(Locator& locator);
void addPages(RoutePages& pages);

}  // namespace oklavo::collection_module
