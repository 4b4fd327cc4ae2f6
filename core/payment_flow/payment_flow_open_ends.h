#pragma once
// The hooks the payment flow's services take when they are built, noted as
// open ends (core/config/open_ends.h) by the composition root right after it
// filled them. A new hook of these sets gets its line here.

namespace oklavo {

struct PaymentHandlerDeps;
struct SalesHubSaleDeps;
namespace hub {
struct CollectionHubHooks;
}

void noteOpenEnds(const PaymentHandlerDeps& deps);
void noteOpenEnds(const SalesHubSaleDeps& deps);
void noteOpenEnds(const hub::CollectionHubHooks& hooks);

}  // namespace oklavo
