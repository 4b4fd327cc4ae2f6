/*
 * Turns the hub's two cancel messages into calls on the sale cancel cubit. Each handler takes the
 * sale id from the payload, stops when it is empty and ends that sale's notices before anything
 * else. A "CancelledSale" then either starts the cancel flow on a POS till, in a coroutine nobody
 * waits for, or is reported to the cubit as a success; a "CommittedCancelSale" reports the outcome
 * it carries. The cubit is asked for anew on each message, and exceptions from it are logged here,
 * so they do not reach the hub's dispatch.
 */
#include "feature/sale_cancel/service/sales_hub_cancel_handlers.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/diagnostics/log_categories.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"

namespace oklavo {

namespace {

void info(const QString& line) { ProjectLogger::info(lcHubs(), line); }
void error(const QString& line) { ProjectLogger::error(lcHubs(), line); }

// The sale reference of a "CancelledSale": its `saleRefId`, or the payload
// itself when it is a bare text.
QString cancelledSaleRef(const Json& payload) {
  // A bare text has no fields to look up, so it is taken whole; both forms are trimmed, so " s-41
  // " gives "s-41" and a blank text counts as no sale.
  if (payload.is_string()) return QString::fromStdString(payload.get<std::string>()).trimmed();
  return hub::HubPayload(payload).string("saleRefId").trimmed();
}

// The payment-in-progress notice and the active sale id of that sale end.
void clearNotices(const QString& saleId) {
  PaymentInProgressNotifier::clear(saleId);
  ActiveSaleIdHolder::clear(saleId);
}

}  // namespace

SalesHubCancelHandlers::SalesHubCancelHandlers(SalesHubCancelDeps deps) : deps_(std::move(deps)) {}

void SalesHubCancelHandlers::install(hub::SalesPersistentHubEvents& events) {
  // Both lambdas hold this shared pointer, which keeps the object alive for late messages. The
  // object must already be owned by a shared_ptr here, or shared_from_this() throws.
  std::shared_ptr<SalesHubCancelHandlers> self = shared_from_this();
  events.setMessageHandler(QStringLiteral("CancelledSale"), [self](const Json& payload) { self->handleCancelledSale(payload); });
  events.setMessageHandler(QStringLiteral("CommittedCancelSale"),
                           [self](const Json& payload) { self->handleCommittedCancelSale(payload); });
}

void SalesHubCancelHandlers::handleCancelledSale(const Json& payload) {
  const QString id = cancelledSaleRef(payload);
  info(QStringLiteral("SalesPersistentHub: CancelledSale — saleRefId: ") + id);
  if (id.isEmpty()) return;
  clearNotices(id);
  if (deps_.clientType() == ClientType::POS) {
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // parameters into its frame, while captures would die with the temporary lambda at the first
    // suspension.
    unawaited([](std::shared_ptr<SalesHubCancelHandlers> self, QString saleRefId) -> QCoro::Task<void> {
      co_await self->startPosCancel(saleRefId);
    }(shared_from_this(), id));
    return;
  }
  try {
    deps_.cubit()->notifyCancelled(id, true);
  } catch (...) {
    error(QStringLiteral("SalesPersistentHub: CancelSaleCubit.notifyCancelled (CancelledSale) hatası: ") + currentExceptionText());
  }
}

QCoro::Task<PosCancelStart> SalesHubCancelHandlers::startPosCancel(QString saleRefId) {
  std::shared_ptr<CancelSaleCubit> cubit;
  try {
    cubit = deps_.cubit();
    // A null cubit is turned into an exception so that it ends in the same log line and `failed`
    // result as a throwing lookup.
    if (!cubit) throw std::runtime_error("CancelSaleCubit is not registered");
  } catch (...) {
    error(QStringLiteral("SalesPersistentHub: CancelSaleCubit alınamadı: ") + currentExceptionText());
    co_return PosCancelStart::failed;
  }
  // This check has to come before any flow starts: a cancel this till committed itself comes back
  // as a push, and going on would run the cancel a second time.
  if (cubit->consumeIfCommittedByApp(saleRefId)) {
    info(QStringLiteral("SalesPersistentHub: CancelledSale (POS) — ") + saleRefId + QStringLiteral(" kendi commit echo, atlanıyor"));
    co_return PosCancelStart::alreadyCommitted;
  }
  // With no integration source set, the till is treated as tesvo, which takes the silent path in
  // the last branch below.
  const PosIntegrationType integration = deps_.integration ? deps_.integration() : PosIntegrationType::tesvo;
  // Set in each branch just before its await, so that the single catch below can log which flow
  // threw.
  QString failurePrefix;
  try {
    if (integration == PosIntegrationType::pavo) {
      info(QStringLiteral("SalesPersistentHub: CancelledSale (POS/PAVO) — ") + saleRefId +
           QStringLiteral(" PAVO iptal akışına yönlendiriliyor"));
      failurePrefix = QStringLiteral("SalesPersistentHub: CancelledSale PAVO requestCancel hatası: ");
      co_await cubit->requestCancel(saleRefId, saleRefId);
    } else if (integration == PosIntegrationType::kpay) {
      info(QStringLiteral("SalesPersistentHub: CancelledSale (POS/KPay) — ") + saleRefId +
           QStringLiteral(" KPay iptal akışına yönlendiriliyor"));
      failurePrefix = QStringLiteral("SalesPersistentHub: CancelledSale KPay requestCancel hatası: ");
      co_await cubit->requestCancel(saleRefId, saleRefId);
    } else {
      failurePrefix = QStringLiteral("SalesPersistentHub: CancelledSale startPosCancelSilently hatası: ");
      co_await cubit->startPosCancelSilently(saleRefId);
    }
  } catch (...) {
    // The exception ends here, so a flow that threw still gives `started`; `failed` only means
    // that no cubit was available.
    error(failurePrefix + currentExceptionText());
  }
  co_return PosCancelStart::started;
}

void SalesHubCancelHandlers::handleCommittedCancelSale(const Json& payload) {
  const hub::HubPayload fields(payload);
  const QString id = fields.string("saleId").trimmed();
  const bool success = fields.boolOrNull("isSuccess").value_or(false);
  info(QStringLiteral("SalesPersistentHub: CommittedCancelSale — saleRefId: ") + id +
       QStringLiteral(" isSuccess: ") + (success ? QStringLiteral("true") : QStringLiteral("false")));
  if (id.isEmpty()) return;
  // Done before the echo check, so the notices also end for a cancel this till committed itself.
  clearNotices(id);
  try {
    auto cubit = deps_.cubit();
    if (deps_.clientType() == ClientType::POS && cubit->consumeIfCommittedByApp(id)) {
      info(QStringLiteral("SalesPersistentHub: CommittedCancelSale (POS) — kendi echo, atlanıyor"));
      return;
    }
    cubit->notifyCancelled(id, success);
  } catch (...) {
    error(QStringLiteral("SalesPersistentHub: CancelSaleCubit.notifyCancelled hatası: ") + currentExceptionText());
  }
}

}  // namespace oklavo
