/*
 * Keeps a record of a sale that the terminal reported for a different order, and holds a dialog in
 * front of the user until that sale is cancelled on the device. Registering stores the record and
 * opens the dialog, and a repeating timer opens it again whenever it is not showing. Cancelling
 * sends the request to the gateway, deletes the record only on a confirmed cancel, fails the
 * original sale, and then brings up the next waiting record. The stored record, not the dialog,
 * decides what is pending, so each step reads the store again. Coroutines and the timer hold a
 * weak `alive_` token to notice that the coordinator is gone.
 */
#include "core/payment_flow/payment_device_foreign_sale_coordinator.h"

#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/model/json_read.h"
#include "core/pos_intent/pos_intent_logger.h"
#include "core/service/cache_service.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

namespace {

// Logs one decision with five base details, the invoice number masked. An extra with a known key
// replaces that detail in place, others are appended: the cancel result adds status, success and
// rawCode, giving eight. Without an explicit stage the entry is logged as an error.
void foreignSaleDecision(const QString& action, const PaymentDeviceForeignSale& sale,
              std::vector<std::pair<QString, Json>> extra = {}, PosIntentStage stage = PosIntentStage::error) {
  std::vector<std::pair<QString, Json>> details{
      {QStringLiteral("originalSaleId"), sale.originalSaleId.toStdString()},
      {QStringLiteral("foreignOrderNo"), sale.orderNo.toStdString()},
      {QStringLiteral("foreignSaleNumber"), jsonwrite::orNull(sale.saleNumber)},
      {QStringLiteral("foreignInvoiceNo"), jsonwrite::orNull(maskInvoiceNo(sale.invoiceNo))},
      {QStringLiteral("amount"), sale.amount ? Json(*sale.amount) : Json()},
  };
  for (auto& [key, value] : extra) {
    bool replaced = false;
    for (auto& d : details) {
      if (d.first == key) {
        d.second = value;
        replaced = true;
      }
    }
    if (!replaced) details.emplace_back(key, value);
  }
  PosIntentDecisionLogger::log(action, details, sale.orderNo, sale.originalSaleId, std::nullopt, std::nullopt, stage);
}

}  // namespace

PaymentDeviceForeignSaleCoordinator::~PaymentDeviceForeignSaleCoordinator() { watch_.cancel(); }

QCoro::Task<void> PaymentDeviceForeignSaleCoordinator::registerForeignSale(PaymentDeviceForeignSale record) {
  const auto settings = deps_.settings();
  co_await initIfNeeded(settings);
  PaymentDeviceForeignSaleStore s(settings);
  const ForeignSaleReadResult current = s.read();
  if (!current.isValid()) {
    co_await s.write(record);
  } else if (!(*current.record == record)) {
    // The shown one stays until it is cancelled; this one is not lost.
    ProjectLogger::error(lcPaymentDevice(),
                         QStringLiteral("İkinci yanlış satış sonucu kaydedildi, ilki iptal edilince gösterilecek. "
                                        "SaleId: %1, OrderNo: %2")
                             .arg(record.originalSaleId, record.orderNo));
    foreignSaleDecision(QStringLiteral("decision.foreignSaleQueued"), record);
    co_await s.addWaiting(record);
  }
  co_await ensureModalVisible();
}

QCoro::Task<void> PaymentDeviceForeignSaleCoordinator::ensureModalVisible() {
  std::weak_ptr<int> alive = alive_;
  std::exception_ptr failure;
  try {
    const auto settings = deps_.settings();
    co_await initIfNeeded(settings);
    // The coordinator may be destroyed while the store initialises, so members are touched only
    // after this check.
    if (!alive.expired()) {
      const ForeignSaleReadResult current = PaymentDeviceForeignSaleStore(settings).read();
      if (!current.isValid()) {
        stopWatching();
      } else {
        // The watch starts before the dialog is tried, so when `show` is missing or returns false,
        // a later tick tries again.
        startWatching();
        present(*current.record);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Yanlış satış modalı açılamadı: ") + exceptionText(failure));
}

// Reporting, logging and the beep follow only a dialog that really opened, so ticks that find it
// open or fail to open it stay silent.
void PaymentDeviceForeignSaleCoordinator::present(const PaymentDeviceForeignSale& record) {
  if (deps_.dialog.isShowing && deps_.dialog.isShowing()) return;
  if (!deps_.dialog.show || !deps_.dialog.show(record)) return;
  if (deps_.reportModalOpened) deps_.reportModalOpened(record);
  foreignSaleDecision(QStringLiteral("decision.foreignSaleModalShown"), record);
  if (deps_.playBeep) deps_.playBeep();
}

void PaymentDeviceForeignSaleCoordinator::startWatching() {
  if (watch_.isActive()) return;
  std::weak_ptr<int> alive = alive_;
  watch_ = timersOr(deps_.timers).repeating(kWatchMs, [this, alive] {
    // While a cancel runs the tick does nothing, so the dialog is not reopened over a sale that is
    // just being cancelled.
    if (alive.expired() || cancelling_) return;
    if (deps_.dialog.isShowing && deps_.dialog.isShowing()) return;
    unawaited(ensureModalVisible());
  });
}

// Changes the flag and the dialog's state together; the flag also blocks a second cancel and
// pauses the watch.
void PaymentDeviceForeignSaleCoordinator::setCancelling(bool on) {
  cancelling_ = on;
  if (deps_.dialog.setCancelling) deps_.dialog.setCancelling(on);
}

// Turns a missing gateway or an exception into a failed result, so `cancel` can judge every
// outcome by its status alone.
QCoro::Task<PaymentDeviceResult> PaymentDeviceForeignSaleCoordinator::sendCancel(PaymentDeviceForeignSale record) {
  const auto gateway = deps_.gatewayForId ? deps_.gatewayForId(record.gatewayId)
                                          : PaymentDeviceGatewayFactory::forId(record.gatewayId);
  if (!gateway) {
    co_return PaymentDeviceResult::failed(QStringLiteral("Ödeme cihazı bulunamadı."), PaymentDeviceOperation::cancelSale);
  }
  const PaymentDeviceCancelRequest request = foreignSaleCancelRequest(record);
  std::optional<PaymentDeviceResult> result;
  std::exception_ptr failure;
  try {
    PaymentDeviceGateway::Action action = [gateway, request]() { return gateway->cancelSale(request); };
    result = co_await gateway->execute(PaymentDeviceOperation::cancelSale, PaymentDeviceMode::standalone, action);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure || !result) co_return PaymentDeviceResult::failed(exceptionText(failure), PaymentDeviceOperation::cancelSale);
  co_return *result;
}

QCoro::Task<ForeignSaleCancelOutcome> PaymentDeviceForeignSaleCoordinator::cancel() {
  // The flag is tested and set before the first suspension, so a second tap during a running
  // cancel gets `busy` and sends nothing to the terminal.
  if (cancelling_) co_return ForeignSaleCancelOutcome::busy;
  setCancelling(true);
  std::weak_ptr<int> alive = alive_;
  ForeignSaleCancelOutcome outcome = ForeignSaleCancelOutcome::failed;
  std::exception_ptr failure;
  try {
    // The loop runs once; it exists so that `break` can leave early and still reach the shared
    // ending that logs failures and clears the flag.
    do {
      const auto settings = deps_.settings();
      co_await initIfNeeded(settings);
      PaymentDeviceForeignSaleStore s(settings);
      const ForeignSaleReadResult current = s.read();
      if (!current.isValid()) {
        stopWatching();
        // With no valid record left there is nothing to cancel, so this counts as done without
        // asking the terminal.
        outcome = ForeignSaleCancelOutcome::cancelled;
        break;
      }
      const PaymentDeviceForeignSale record = *current.record;
      foreignSaleDecision(QStringLiteral("decision.foreignSaleCancelAttempted"), record, {}, PosIntentStage::sent);
      const PaymentDeviceResult result = co_await sendCancel(record);
      if (alive.expired()) break;
      // Only the status `cancelled` counts as success. With any other status the record stays
      // stored, so the cancel can be tried again.
      const bool ok = result.status == PaymentDeviceStatus::cancelled;
      foreignSaleDecision(QStringLiteral("decision.foreignSaleCancelResult"), record,
               {{QStringLiteral("status"), paymentDeviceStatusName(result.status).toStdString()},
                {QStringLiteral("success"), ok},
                {QStringLiteral("rawCode"), jsonwrite::orNull(result.rawCode)}},
               ok ? PosIntentStage::received : PosIntentStage::error);
      if (!ok) break;
      co_await s.remove();
      stopWatching();
      foreignSaleDecision(QStringLiteral("decision.foreignSaleRecordDeleted"), record, {}, PosIntentStage::received);
      if (deps_.failOriginalSale) {
        // The copy lives in this coroutine's frame, so the callable outlives the suspension even
        // if the coordinator and its `deps_` are destroyed meanwhile; `hide` is copied for the
        // same reason.
        auto failOriginal = deps_.failOriginalSale;
        co_await failOriginal(record.originalSaleId);
      }
      outcome = ForeignSaleCancelOutcome::cancelled;
      if (alive.expired()) break;
      setCancelling(false);
      if (deps_.dialog.hide) {
        auto hide = deps_.dialog.hide;
        co_await hide();
      }
      outcome = ForeignSaleCancelOutcome::cancelled;
      // A foreign sale kept behind this one comes up now.
      const bool next = co_await s.promoteWaiting();
      if (next) unawaited(ensureModalVisible());
    } while (false);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Yanlış satış iptali hatası: ") + exceptionText(failure));
    outcome = ForeignSaleCancelOutcome::failed;
  }
  // Every path that ends with the coordinator alive clears the flag here; left set, it would
  // answer all later cancels with `busy` and keep the watch idle.
  if (!alive.expired()) setCancelling(false);
  co_return outcome;
}

}  // namespace oklavo
