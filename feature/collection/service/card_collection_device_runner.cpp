/*
 * Takes one card payment on the local terminal and closes the matching back-end collection with
 * what the terminal decided. A run checks the till, claims the pending slot, calls the gateway and
 * hands the result to the finalization service, whose callback commits it as charged or not
 * charged. The pending record, named by collection id and operation, ties these steps together, so
 * it must exist before the terminal is called. Where the terminal gives no decision, no commit is
 * made here: the record is moved to deviceResultUnknown and the caller gets indeterminate.
 */
#include "feature/collection/service/card_collection_device_runner.h"

#include "core/diagnostics/log_categories.h"
#include "core/payment_device/payment_device_finalization_service.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/payment_device/payment_device_recovery_gate.h"
#include "core/payment_device/pending_device_payment.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"

namespace oklavo::collection {

namespace {

// Goes into the identity in markResultUnknown and into finalize, so both name the record by the
// same operation.
const QString kOperation = QStringLiteral("collection");

CardCollectionOutcome outcome(CardCollectionStatus status) { return CardCollectionOutcome{status, {}, {}, false}; }

}  // namespace

std::optional<CardCollectionOutcome> CardCollectionDeviceRunner::precheck() const {
  if (!deps_.canLaunchLocalDevice || !deps_.canLaunchLocalDevice()) return outcome(CardCollectionStatus::unavailable);
  // Without an integration callback tesvo stands in, which the next test turns into unsupported. A
  // run that passes therefore has the callback, and run() calls it without testing it again.
  const PosIntegrationType integration = deps_.integration ? deps_.integration() : PosIntegrationType::tesvo;
  if (integration != PosIntegrationType::pavo && integration != PosIntegrationType::kpay) {
    return outcome(CardCollectionStatus::unsupported);
  }
  return std::nullopt;
}

QCoro::Task<void> CardCollectionDeviceRunner::markResultUnknown(QString collectionId) {
  PaymentDevicePendingStore store(deps_.settings(), deps_.clock);
  // Named: a braced temporary inside an awaited expression is destroyed
  // twice by this compiler.
  PendingPaymentIdentity identity;
  identity.collectionId = collectionId;
  identity.operation = kOperation;
  identity.saleId = collectionId;
  // Asks for the move from deviceLaunchPending, the state run() also names when it finalizes. A
  // move that fails is logged and not thrown, so run() still answers indeterminate.
  const PendingRecordTransitionResult moved =
      co_await store.transition(std::move(identity), PendingDevicePaymentLifecycle::deviceLaunchPending,
                                PendingDevicePaymentLifecycle::deviceResultUnknown);
  if (moved.kind != PendingRecordTransitionResult::Kind::transitioned) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Tahsilat belirsiz state kaydı yazılamadı. CollectionId: ") + collectionId);
  }
}

QCoro::Task<CardCollectionOutcome> CardCollectionDeviceRunner::run(CardCollectionDeviceRequest request) {
  const std::optional<CardCollectionOutcome> refused = precheck();
  if (refused) co_return *refused;
  const PosIntegrationType integration = deps_.integration();
  const std::shared_ptr<const PaymentDeviceGateway> gateway = deps_.gatewayFor ? deps_.gatewayFor(integration) : nullptr;
  if (!gateway) co_return outcome(CardCollectionStatus::unsupported);

  const QString collectionId = request.collectionId;
  PaymentDevicePendingStore store(deps_.settings(), deps_.clock);
  PendingDevicePayment fresh = PendingDevicePayment::forCollection(
      collectionId, request.orderNo, request.amount, gateway->id(), PendingDevicePaymentMode::standalone,
      clockOr(deps_.clock).now());
  const PendingRecordCreateResult created = co_await store.createIfEmpty(std::move(fresh));
  if (created.kind != PendingRecordCreateResult::Kind::created || !created.record) {
    co_return outcome(CardCollectionStatus::busy);
  }
  const PendingDevicePayment record = *created.record;
  // Lives in the coroutine frame until run() returns, so the lease also covers markResultUnknown
  // and the finalization, not just the terminal call.
  const ScopedDeviceOperation lease(deps_.gate ? deps_.gate() : nullptr, record);

  PaymentDeviceCollectionRequest terminal;
  terminal.collectionId = request.partyId;
  terminal.amount = request.amount;
  terminal.orderNo = request.orderNo;
  terminal.saleReason = request.description;
  terminal.invoices = request.invoices;
  terminal.paymentType = PaymentType::creditCard;
  terminal.metadata = request.metadata;

  std::optional<PaymentDeviceResult> result;
  // co_await is not allowed inside a catch handler, so the exception is kept and handled after the
  // block.
  std::exception_ptr terminalFailure;
  try {
    PaymentDeviceGateway::Action launch = [gateway, terminal]() { return gateway->collect(terminal); };
    result = co_await gateway->execute(PaymentDeviceOperation::collection, PaymentDeviceMode::standalone, launch);
  } catch (...) {
    terminalFailure = std::current_exception();
  }
  // An exception does not tell whether the card was charged, so the answer is indeterminate and
  // not failed.
  if (terminalFailure) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("PAVO tahsilat sonucu belirsiz: ") + exceptionText(terminalFailure));
    co_await markResultUnknown(collectionId);
    co_return outcome(CardCollectionStatus::indeterminate);
  }
  // Neither status decides the charge. Going on to the commit would report the collection as
  // unpaid, since charged is true for success alone.
  if (result->status == PaymentDeviceStatus::pending || result->status == PaymentDeviceStatus::unsupported) {
    co_await markResultUnknown(collectionId);
    co_return outcome(CardCollectionStatus::indeterminate);
  }

  // A cancelled or failed payment is committed too, with isSuccessPayment false, so the back-end
  // learns that outcome as well.
  const bool charged = result->status == PaymentDeviceStatus::success;
  PaymentDeviceRouteCalls calls;
  auto commit = deps_.commit;
  // Holds copies of the callback, the id and the flag, so it does not depend on this object or on
  // the locals of run().
  calls.collectionRestCall = [commit, collectionId, charged]() -> QCoro::Task<void> {
    if (!commit) throw std::runtime_error("Collection REST service is not available");
    CommitInvoiceCollectionRequest outcome;
    outcome.collectionId = collectionId;
    outcome.isSuccessPayment = charged;
    co_await commit(std::move(outcome));
  };
  PaymentDeviceFinalizationService finalization(store);
  const PaymentDeviceFinalizationResult done = co_await finalization.finalize(
      collectionId, PendingDevicePaymentLifecycle::deviceLaunchPending, kOperation, *result, collectionId, std::nullopt,
      calls);
  if (!done.isFinalized()) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Tahsilat sonucu kaydedilemedi (%1): %2. CollectionId: %3")
                                                .arg(toString(done.kind), done.errorMessage, collectionId));
    CardCollectionOutcome unknown = outcome(CardCollectionStatus::indeterminate);
    // Set only when the terminal took the money: a cancelled payment that could not be finalized
    // leaves it false.
    unknown.chargeNotBooked = charged;
    co_return unknown;
  }
  // The terminal's code and message travel with a failure only; success and cancelled return a
  // bare outcome.
  CardCollectionOutcome settled = outcome(CardCollectionStatus::failed);
  settled.rawCode = result->rawCode;
  settled.message = result->message;
  switch (result->status) {
    case PaymentDeviceStatus::success:
      co_return outcome(CardCollectionStatus::success);
    case PaymentDeviceStatus::cancelled:
      co_return outcome(CardCollectionStatus::cancelled);
    default:
      break;
  }
  co_return settled;
}

}  // namespace oklavo::collection
