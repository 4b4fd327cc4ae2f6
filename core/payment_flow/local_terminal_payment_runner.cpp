/*
 * Runs one terminal payment from pending record to commit. runSale and runCollection both create
 * the record, let the gateway execute the launch action, sort the answer with isAuthoritative, and
 * pass a final one to the finalisation service with the calls built by recoveryRouteCalls. Answers
 * that cannot be committed go through markUnknown, which hands the record over to recovery. The
 * record must exist before the gateway is used, and the cashier is told the outcome only after the
 * record has been dealt with. Exceptions are carried out of the try block and handled after it,
 * since a catch handler cannot await.
 */
#include "core/payment_flow/local_terminal_payment_runner.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/payment_device/pavo/pavo_payment_gateway.h"
#include "core/payment_device/payment_device_finalization_service.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/payment_device/payment_device_recovery_gate.h"
#include "core/payment_flow/payment_without_device.h"
#include "core/utils/exception_text.h"
#include "core/utils/formatters.h"
#include "core/utils/project_logger.h"
#include "l10n/payment_flow_texts_tr.h"
#include "l10n/payment_texts_tr.h"

namespace oklavo {

namespace texts = paymentflowtexts;

namespace {

// Used for messages and logs only. Every gateway id other than "pavo" is shown as KPay.
QString deviceName(const PaymentDeviceGateway& gateway) {
  return gateway.id() == QLatin1String("pavo") ? QStringLiteral("PAVO") : QStringLiteral("KPay");
}

}  // namespace

bool LocalTerminalPaymentRunner::isBusy(const PaymentDeviceResult& r) {
  return r.rawCode == QLatin1String(PavoIntentClient::kBusyCode);
}

// Busy is tested first, so a busy answer is not final even if its status says failed. Committing
// it would close the record on an answer about some other operation.
bool LocalTerminalPaymentRunner::isAuthoritative(const PaymentDeviceResult& r) {
  return !isBusy(r) && (r.status == PaymentDeviceStatus::success || r.status == PaymentDeviceStatus::failed ||
                        r.status == PaymentDeviceStatus::cancelled);
}

// Without the hook the services are empty, and each route built from them throws when it is
// called, so the commit cannot pass unnoticed.
RecoveryRouteServices LocalTerminalPaymentRunner::routeServices() const {
  return hooks_.routes ? hooks_.routes() : RecoveryRouteServices{};
}

void LocalTerminalPaymentRunner::showUnresolved() {
  if (hooks_.ui) hooks_.ui->showWarning(texts::devicePaymentUnresolved());
}

// A slip still being printed has its own text. For other busy answers the terminal's message is
// preferred, with a general text as fallback.
void LocalTerminalPaymentRunner::showBusy(const PaymentDeviceResult& r) {
  if (!hooks_.ui) return;
  QString text;
  if (PavoPaymentGateway::isSlipPrintingBusyResult(r)) {
    text = texts::pavoReceiptPrintPending();
  } else {
    text = r.message.value_or(texts::pavoOperationRunning());
  }
  hooks_.ui->showWarning(text);
}

// Asks the store to move the record from deviceLaunchPending to deviceResultUnknown. A record that
// is no longer at the launch stage is left as it is and only logged, so a late call does not undo
// progress made by finalisation. The arguments are values because the task outlives the calling
// expression.
QCoro::Task<void> LocalTerminalPaymentRunner::markUnknown(PendingDevicePayment record, bool busy,
                                                          std::optional<PaymentDeviceResult> anotherApproval) {
  PaymentDevicePendingStore store(hooks_.settings(), hooks_.clock);
  const PendingRecordTransitionResult moved = co_await store.transition(
      record.identity(), PendingDevicePaymentLifecycle::deviceLaunchPending,
      PendingDevicePaymentLifecycle::deviceResultUnknown, std::nullopt, std::nullopt, busy, std::move(anotherApproval));
  if (moved.kind != PendingRecordTransitionResult::Kind::transitioned) {
    ProjectLogger::info(lcPaymentDevice(),
                        QStringLiteral("deviceResultUnknown transition atlandı (kayıt zaten ilerlemiş). SaleId: ") +
                            record.saleId);
  }
}

// The caller gets an exception only for an empty sale id, thrown before a record exists. Later
// outcomes are reported through the hooks and the UI.
QCoro::Task<void> LocalTerminalPaymentRunner::runSale(Sale sale) {
  const QString device = deviceName(*sale.gateway);
  if (sale.saleId.isEmpty()) throw std::runtime_error(texts::noSaleIdForDevice(device).toStdString());
  ProjectLogger::info(lcPaymentDevice(), QStringLiteral("🔵 %1 ödeme başlatılıyor... SaleId: %2, Tutar: %3")
                                             .arg(device, sale.saleId)
                                             .arg(sale.totalAmount));
  // The sale id doubles as the order number, so the terminal's answer can be matched to the sale.
  PartialPaymentPlan plan;
  plan.saleId = sale.saleId;
  plan.orderNo = sale.saleId;
  plan.totalAmount = sale.totalAmount;
  plan.parts = sale.parts;
  if (sale.saleExportDto) plan.metadata.insert(QStringLiteral("saleExportDto"), QString::fromStdString(sale.saleExportDto->dump()));
  const PaymentDeviceSaleRequest request = PaymentDeviceSaleRequest::fromPlan(plan);
  // The mode is stored with the record as well as passed to the gateway, so the record itself says
  // how the payment was started.
  const PendingDevicePaymentMode mode =
      sale.mode == Mode::connected ? PendingDevicePaymentMode::connected : PendingDevicePaymentMode::standalone;

  const std::shared_ptr<CacheService> settings = hooks_.settings();
  PaymentDevicePendingStore store(settings, hooks_.clock);
  // This must finish before the gateway is used: if the till stops while the terminal is open, the
  // record is the only trace of the payment.
  const PendingRecordCreateResult created = co_await store.createIfEmpty(
      PendingDevicePayment::forSale(sale.saleId, sale.totalAmount, sale.gateway->id(), mode, clockOr(hooks_.clock).now()));
  if (created.kind != PendingRecordCreateResult::Kind::created || !created.record) {
    // An earlier payment is not settled (or the record cannot be written):
    // the terminal is not opened.
    logPaymentDecision(QStringLiteral("handler:pendingNotCreated"), sale.saleId,
             QStringLiteral("result=%1 gatewayId=%2")
                 .arg(created.kind == PendingRecordCreateResult::Kind::blocked ? QStringLiteral("blocked")
                                                                               : QStringLiteral("writeFailed"),
                      sale.gateway->id()));
    showUnresolved();
    co_return;
  }
  const PendingDevicePayment record = *created.record;
  std::function<void(const PaymentWithoutDeviceReceipt&)> print;
  // A connected sale takes no printer, because it leaves the loop before the receipt step.
  if (hooks_.takeReceipt && mode == PendingDevicePaymentMode::standalone) print = hooks_.takeReceipt();
  // Lives until runSale returns, so it covers the commit, the cashier dialogs and the marking of a
  // failed run.
  const ScopedDeviceOperation lease(hooks_.gate ? hooks_.gate() : nullptr, record);

  // Holds what the try block threw, so that markUnknown can be awaited after the handler.
  std::exception_ptr failure;
  // No co_return inside the try block (the compiler destroys the frame's
  // locals twice there): each way out leaves the loop.
  try {
    do {
    const auto gateway = sale.gateway;
    // Named, not a temporary of the awaited expression (which this compiler
    // destroys twice).
    PaymentDeviceGateway::Action launch = [gateway, request]() { return gateway->startSale(request); };
    const PaymentDeviceResult result = co_await gateway->execute(
        PaymentDeviceOperation::sale, sale.mode == Mode::connected ? PaymentDeviceMode::connected : PaymentDeviceMode::standalone,
        launch);
    // A foreign sale is turned away whatever its status: a success for another sale must not be
    // committed under this sale id.
    if (result.foreignSale || !isAuthoritative(result)) {
      const bool busy = isBusy(result);
      logPaymentDecision(QStringLiteral("handler:result:handleLocalDevicePayment"), sale.saleId,
               QStringLiteral("status=%1 rawCode=%2 terminal=false")
                   .arg(paymentDeviceStatusName(result.status), result.rawCode.value_or(QStringLiteral("null"))));
      // Marked before anything is shown, because the foreign-sale dialog can wait on the cashier
      // for a long time and the record must already be open to recovery by then.
      co_await markUnknown(record, busy);
      if (result.foreignSale && hooks_.foreignSale) {
        // Never the till's own sale: its dialog stays until the cashier has
        // cancelled it on the terminal; then this sale is failed.
        auto foreign = hooks_.foreignSale;
        // The call goes through a local copy of the hook, which stays alive for the whole wait.
        co_await foreign(*result.foreignSale);
      } else if (busy) {
        showBusy(result);
      } else {
        showUnresolved();
      }
      break;
    }
    // Tested after the answer is known to be final and before any commit. If 100.00 was asked and
    // 90.00 approved, the log reads approved=90.00 requested=100.00, nothing is finalised, and
    // neither the success nor the failure hooks run.
    if (const std::optional<double> approved = approvedAnotherAmount(result, sale.totalAmount)) {
      // Never booked as paid for what was asked: the record keeps what the
      // terminal took, apart from any answer to commit, so recovery settles
      // it with the cashier before the next payment, and the basket stays.
      logPaymentDecision(QStringLiteral("handler:approvedAnotherAmount"), sale.saleId,
                         QStringLiteral("approved=%1 requested=%2 gatewayId=%3")
                             .arg(*approved, 0, 'f', 2)
                             .arg(sale.totalAmount, 0, 'f', 2)
                             .arg(sale.gateway->id()));
      ProjectLogger::error(lcPaymentDevice(), QStringLiteral("%1 satış tutarından farklı bir tutar onayladı (%2 / %3), satış ödenmiş "
                                                             "sayılmadı. SaleId: %4")
                                                  .arg(device)
                                                  .arg(*approved, 0, 'f', 2)
                                                  .arg(sale.totalAmount, 0, 'f', 2)
                                                  .arg(sale.saleId));
      // The whole result is stored with the record, since the approved amount is needed to settle
      // it later.
      co_await markUnknown(record, false, result);
      if (hooks_.ui) hooks_.ui->showWarning(texts::deviceApprovedAnotherAmount(*approved, sale.totalAmount));
      break;
    }
    // Only the REST sale route fills this slot. After a hub confirm it is still empty, and the
    // invoice line and the receipt are given nullopt.
    RecoveryReceiptSlot receipt = std::make_shared<std::optional<CommitSaleResult>>();
    PaymentDeviceFinalizationService finalization(store);
    // Named, not a temporary of the conditional inside the co_await: g++ 12
    // destroyed that temporary twice, one release too many of each service
    // it holds (a use after free, then a double free).
    PaymentDeviceRouteCalls calls = recoveryRouteCalls(record, result, routeServices(), receipt);
    // Failed and cancelled results pass through here too, so the commit reports them as not paid.
    // The launch stage is the stage the record is expected to be in.
    const PaymentDeviceFinalizationResult done = co_await finalization.finalize(
        std::nullopt, PendingDevicePaymentLifecycle::deviceLaunchPending, QStringLiteral("sale"), result, sale.saleId,
        std::nullopt, std::move(calls));
    // The terminal gave a final answer but the commit did not complete. The basket hooks are
    // skipped, so the sale is shown neither as paid nor as failed.
    if (!done.isFinalized()) {
      logPaymentDecision(QStringLiteral("handler:branch:handleLocalDevicePayment:finalizationFailed"), sale.saleId,
               QStringLiteral("finalization=%1 resultStatus=%2").arg(toString(done.kind), paymentDeviceStatusName(result.status)));
      showUnresolved();
      break;
    }
    if (mode == PendingDevicePaymentMode::connected) break;  // the other till shows the outcome
    // The basket hook comes first, then the confirmation, then the success callback, and the
    // message and receipt last. The receipt is built from the sale's own parts and total, so it
    // does not depend on the basket still being filled.
    if (result.status == PaymentDeviceStatus::success) {
      if (hooks_.basketPaymentSucceeded) hooks_.basketPaymentSucceeded(sale.saleId);
      if (hooks_.saleConfirmed) hooks_.saleConfirmed(sale.saleId, true);
      if (hooks_.runOnSaleSuccess) hooks_.runOnSaleSuccess();
      if (hooks_.ui) {
        hooks_.ui->showSuccess(paymenttexts::paymentSucceededPrefix() + PaymentWithoutDevice::invoiceLine(*receipt) +
                               texts::devicePaymentThanks());
      }
      if (print) {
        print({sale.saleId, PaymentHandlerService::paymentLabel(sale.parts), sale.totalAmount, std::nullopt,
               std::nullopt, *receipt});
      }
    } else {
      // Only failed or cancelled can reach this branch. A cancellation gets a fixed text, while a
      // failure shows the terminal's own message when there is one.
      const QString message = result.status == PaymentDeviceStatus::cancelled
                                  ? texts::devicePaymentCancelled()
                                  : result.message.value_or(texts::devicePaymentFailed(device));
      if (hooks_.basketPaymentFailed) hooks_.basketPaymentFailed(sale.saleId, message);
      if (hooks_.saleConfirmed) hooks_.saleConfirmed(sale.saleId, false);
      if (hooks_.ui) {
        // A cancellation is the customer's or cashier's choice and is shown as a warning, a
        // failure as an error.
        if (result.status == PaymentDeviceStatus::cancelled) {
          hooks_.ui->showWarning(message);
        } else {
          hooks_.ui->showError(message);
        }
      }
    }
    } while (false);
  } catch (...) {
    failure = std::current_exception();
  }
  // The exception may come from the terminal, the commit or a hook, so the outcome is treated as
  // unknown. markUnknown only affects a record still at the launch stage.
  if (failure) {
    ProjectLogger::error(lcPaymentDevice(), device + QStringLiteral(" ödeme sonucu belirsiz: ") + exceptionText(failure));
    co_await markUnknown(record, false);
    showUnresolved();
  }
}

// Collections here run in connected mode only. The collection id also stands in for the sale id
// and the order number, and a finalised collection shows no message on this till.
QCoro::Task<void> LocalTerminalPaymentRunner::runCollection(std::shared_ptr<const PaymentDeviceGateway> gateway,
                                                            QString collectionId, double amount) {
  std::exception_ptr failure;
  // Declared outside the try block so that the failure path can tell whether a record was created.
  std::optional<PendingDevicePayment> record;
  try {
    do {
    PaymentDevicePendingStore store(hooks_.settings(), hooks_.clock);
    const PendingRecordCreateResult created = co_await store.createIfEmpty(PendingDevicePayment::forCollection(
        collectionId, collectionId, amount, gateway->id(), PendingDevicePaymentMode::connected,
        clockOr(hooks_.clock).now()));
    if (created.kind != PendingRecordCreateResult::Kind::created || !created.record) {
      showUnresolved();
      break;
    }
    record = created.record;
    // Optional because the gate hook may be missing or may return no gate. The payment then runs
    // without a lease.
    std::optional<PaymentDeviceOperationLease> lease;
    if (hooks_.gate) {
      if (auto gate = hooks_.gate()) lease.emplace(gate->claimDeviceOperation(*record));
    }
    PaymentDeviceCollectionRequest request;
    request.collectionId = collectionId;
    request.orderNo = collectionId;
    request.amount = amount;
    request.saleReason = QStringLiteral("Cari Islem Tahsilati");
    PaymentDeviceGateway::Action launch = [gateway, request]() { return gateway->collect(request); };
    const PaymentDeviceResult result =
        co_await gateway->execute(PaymentDeviceOperation::collection, PaymentDeviceMode::connected, launch);
    // A busy terminal is recorded as busy, but the cashier sees the same unresolved message as for
    // other open outcomes.
    if (!isAuthoritative(result)) {
      if (lease) lease->release();
      co_await markUnknown(*record, isBusy(result));
      showUnresolved();
      break;
    }
    PaymentDeviceFinalizationService finalization(store);
    // Named for the reason given in runSale.
    PaymentDeviceRouteCalls calls = recoveryRouteCalls(*record, result, routeServices());
    // No receipt slot was given to the route calls, since a collection commit yields no sale
    // invoice.
    const PaymentDeviceFinalizationResult done = co_await finalization.finalize(
        collectionId, PendingDevicePaymentLifecycle::deviceLaunchPending, QStringLiteral("collection"), result,
        collectionId, std::nullopt, std::move(calls));
    if (lease) lease->release();
    if (!done.isFinalized()) showUnresolved();
    } while (false);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("connected tahsilat sonucu belirsiz: ") + exceptionText(failure));
    // An exception before the record was created leaves nothing to mark, so only the message is
    // shown.
    if (record) co_await markUnknown(*record, false);
    showUnresolved();
  }
}

}  // namespace oklavo
