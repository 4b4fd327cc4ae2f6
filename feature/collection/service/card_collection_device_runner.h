#pragma once
// One card collection on the payment terminal app of this till, closed on
// the back-end with its outcome. The collection was started on the back-end
// by the caller (it has its collection id).
//
// A charge is never lost or taken twice:
//   - before the terminal opens, the durable pending record is written into
//     the one slot of the device; a record of an earlier payment that is not
//     settled blocks the run (busy), so nothing is charged beside it;
//   - the terminal call runs under the recovery gate's lease, so recovery
//     does not resolve the same record meanwhile;
//   - the outcome is committed through the finalisation service, which
//     clears the record only after the back-end booked it. A commit the
//     back-end refuses, or whose answer is lost, leaves the record in
//     commitUnknown: the payment recovery commits it again until it is
//     booked, as it does for a sale, and the cashier is told that the charge
//     is not booked yet.
//
// Nothing is asked of the cashier and nothing shown here; the caller shows
// the outcome. `run` throws only when the pending store or the finalisation
// throws.

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "core/enum/pos_integration_type.h"
#include "core/payment_device/recovery_route_calls.h"
#include "core/utils/clock.h"
#include "core/till_link/card_collection_records.h"

namespace oklavo {
class CacheService;
class PaymentDeviceGateway;
class PaymentDeviceRecoveryGate;
}  // namespace oklavo

namespace oklavo::collection {

struct CardCollectionRunnerDeps {
  // PaymentChannelPolicy::canLaunchLocalPaymentDevice.
  std::function<bool()> canLaunchLocalDevice;
  std::function<PosIntegrationType()> integration;
  std::function<std::shared_ptr<const PaymentDeviceGateway>(PosIntegrationType)> gatewayFor;
  std::function<std::shared_ptr<CacheService>()> settings;
  std::function<std::shared_ptr<PaymentDeviceRecoveryGate>()> gate;
  // CommitInvoiceCollection; completes only when the back-end booked it.
  std::function<QCoro::Task<void>(CommitInvoiceCollectionRequest)> commit;
  Clock* clock = nullptr;
};

class CardCollectionDeviceRunner {
 public:
  explicit CardCollectionDeviceRunner(CardCollectionRunnerDeps deps) : deps_(std::move(deps)) {}

  // unavailable: this till may not drive its terminal; unsupported: its
  // integration has no terminal; none: a run may go on.
  std::optional<CardCollectionOutcome> precheck() const;
  QCoro::Task<CardCollectionOutcome> run(CardCollectionDeviceRequest request);

 private:
  QCoro::Task<void> markResultUnknown(QString collectionId);

  CardCollectionRunnerDeps deps_;
};

}  // namespace oklavo::collection
