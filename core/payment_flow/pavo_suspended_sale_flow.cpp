/*
 * Lists, completes and abandons the sales suspended on a PAVO terminal. The methods ending in
 * OnPos talk to the terminal and pass the outcome on over the relay, the hub or REST, while
 * requestSuspendedSales, selectSuspendedSale and cancelSuspendedSale only send a hub message for
 * another till to act on. Incoming messages are tied to both sides by install, which must run
 * before anything is sent, because it also sets the hub the flow uses. The controller is the
 * shared state: it holds the list, the loading mark and the error text that dialogs show.
 * Completing a sale takes a card payment, so it follows the pending-record order of record,
 * terminal, then commit.
 */
#include "core/payment_flow/pavo_suspended_sale_flow.h"

#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/payment_device/pavo/pavo_payload_mapper.h"
#include "core/payment_device/pavo/pavo_payment_gateway.h"
#include "core/payment_device/payment_device_finalization_service.h"
#include "core/payment_device/payment_device_recovery_gate.h"
#include "core/payment_device/recovery_route_calls.h"
#include "core/service/payment_service.h"
#include "core/session_mode/relay_request_scope.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "l10n/pavo_texts_tr.h"
#include "l10n/payment_flow_texts_tr.h"

namespace oklavo {

namespace {
// An empty order number counts as missing: orderNo "" with sale id "42" gives "42". The terminal
// is addressed by this key, the backend by the sale id.
QString keyOf(const std::optional<QString>& orderNo, const QString& saleId) {
  return orderNo && !orderNo->isEmpty() ? *orderNo : saleId;
}

// Whether an answer that is not final leaves open that the card was taken:
// the channel gave nothing readable (a time-out, a native failure, an
// unreadable reply). A busy terminal and a missing app took nothing, and
// what the terminal app itself answered is its word.
bool mayHaveTakenThePayment(const PavoPaymentResponse& answer) {
  // Without a channel failure the terminal app has answered for itself, and its answer is believed
  // even when it is an error.
  if (!answer.channelFailure) return false;
  const QString code = answer.errorCode.value_or(QString());
  // A channel failure with no code, or with an unfamiliar one, counts as possibly taken. The
  // doubtful case must keep the record, since clearing it would let the card be charged again.
  return code != QLatin1String(PavoIntentClient::kBusyCode) && code != QLatin1String("MISSING_PLUGIN");
}

// Runs `work`; what it throws becomes the list's error message.
QCoro::Task<void> reportingTo(PavoSuspendedSalesController& controller, QCoro::Task<void> work, QString fallback) {
  // The exception ends here, so the dialog's action completes normally and the failure shows only
  // in the list. The controller is held by reference and must outlive the task.
  try {
    co_await std::move(work);
  } catch (...) {
    controller.setError(hub::SalesPersistentHubEvents::getErrorMessage(exceptionText(std::current_exception()), fallback));
  }
}
}  // namespace

PavoSuspendedSaleFlow::PavoSuspendedSaleFlow(PavoSuspendedSaleDeps deps) : deps_(std::move(deps)) {}

// Without an injected controller the flow works on the shared instance, so its lists and errors
// appear wherever that instance is shown.
PavoSuspendedSalesController& PavoSuspendedSaleFlow::controller() const {
  return deps_.controller ? *deps_.controller : PavoSuspendedSalesController::instance();
}

// Sets the hub used for sending and registers the five message handlers. The handlers return at
// once: work that waits is started unawaited, so a slow terminal does not hold up the hub's
// message handling.
void PavoSuspendedSaleFlow::install(const std::shared_ptr<hub::SalesPersistentHubEvents>& hubEvents) {
  deps_.events = hubEvents;
  const std::shared_ptr<PavoSuspendedSaleFlow> weak = shared_from_this();
  auto& events = *hubEvents;
  events.setMessageHandler(QStringLiteral("GetSuspendedSale"), [weak](const Json&) {
    auto self = weak;
    // Only a till with a PAVO terminal can answer for the list. A missing hook counts as no such
    // till.
    if (!self || !self->deps_.isPavoTill || !self->deps_.isPavoTill()) return;
    // The flow is passed as a parameter, not captured. A coroutine's parameters are kept in its
    // frame, whereas the captures of this temporary lambda would be gone after the first wait.
    unawaited([](std::shared_ptr<PavoSuspendedSaleFlow> flow) -> QCoro::Task<void> {
      try {
        co_await flow->refreshOnPos();
      } catch (const std::exception& e) {
        ProjectLogger::info(lcHubs(), QStringLiteral("PAVO askı listesi alınamadı: ") + QString::fromUtf8(e.what()));
      }
    }(self));
  });
  events.setMessageHandler(QStringLiteral("SelectedSuspendedSale"), [weak](const Json& payload) {
    auto self = weak;
    if (!self) return;
    const hub::HubPayload read(payload);
    unawaited(self->completeOnPos(read.stringOrNull("orderNo"), read.string("saleId")));
  });
  events.setMessageHandler(QStringLiteral("CancelledSuspendedSale"), [weak](const Json& payload) {
    auto self = weak;
    if (!self) return;
    const hub::HubPayload read(payload);
    // The wrapper drops the bool that abandonOnPos returns, since nobody is waiting for it here.
    unawaited([](std::shared_ptr<PavoSuspendedSaleFlow> flow, std::optional<QString> orderNo, QString saleId)
                  -> QCoro::Task<void> { co_await flow->abandonOnPos(std::move(orderNo), std::move(saleId)); }(
        self, read.stringOrNull("orderNo"), read.string("saleId")));
  });
  events.setMessageHandler(QStringLiteral("SaleSuspended"), [weak](const Json& payload) {
    if (auto self = weak) self->onSaleSuspended(payload);
  });
  events.setMessageHandler(QStringLiteral("CommittedCancelSuspendedSale"), [weak](const Json& payload) {
    if (auto self = weak) self->onCommittedCancelSuspendedSale(payload);
  });
}

// The actions hold the flow; each call's task holds it too, so a dialog that
// closes while a request runs leaves the request to finish.
PavoSuspendedSalesActions PavoSuspendedSaleFlow::posActions() {
  // For the till that has the terminal. The dialog passes the sale id first and the order number
  // second, while the flow's OnPos methods take them the other way round.
  const std::shared_ptr<PavoSuspendedSaleFlow> self = shared_from_this();
  PavoSuspendedSalesActions actions;
  actions.refresh = [self] { return self->refreshListOnPos(); };
  actions.complete = [self](QString saleId, std::optional<QString> orderNo) {
    return self->completeOnPos(std::move(orderNo), std::move(saleId));
  };
  actions.abandon = [self](QString saleId, std::optional<QString> orderNo) {
    return self->abandonFromDialogOnPos(std::move(orderNo), std::move(saleId));
  };
  return actions;
}

// For a till that reaches the terminal through the hub. A finished action means the request was
// sent, not that the terminal acted: results come back later as messages handled by
// onSaleSuspended and onCommittedCancelSuspendedSale.
PavoSuspendedSalesActions PavoSuspendedSaleFlow::hubActions() {
  const std::shared_ptr<PavoSuspendedSaleFlow> self = shared_from_this();
  PavoSuspendedSalesActions actions;
  actions.refresh = [self] {
    return reportingTo(self->controller(), self->requestSuspendedSales(), pavotexts::suspendedListFailed());
  };
  actions.complete = [self](QString saleId, std::optional<QString> orderNo) {
    // Read when the cashier acts, not when the dialog was opened, so the request carries the
    // basket's current id.
    const auto correlation = self->deps_.correlationId ? self->deps_.correlationId() : std::nullopt;
    return reportingTo(self->controller(), self->selectSuspendedSale(std::move(saleId), correlation, std::move(orderNo)),
                       pavotexts::suspendedNotCompleted());
  };
  actions.abandon = [self](QString saleId, std::optional<QString> orderNo) {
    const auto correlation = self->deps_.correlationId ? self->deps_.correlationId() : std::nullopt;
    return reportingTo(self->controller(), self->cancelSuspendedSale(std::move(saleId), correlation, std::move(orderNo)),
                       pavotexts::suspendedNotCancelled());
  };
  return actions;
}

// Refreshes this till's own list and, unlike refreshOnPos, publishes nothing. A failure replaces
// the loading mark with an error text.
QCoro::Task<void> PavoSuspendedSaleFlow::refreshListOnPos() {
  auto self = shared_from_this();
  controller().markLoading();
  try {
    co_await queryOnPos();
  } catch (...) {
    controller().setError(hub::SalesPersistentHubEvents::getErrorMessage(exceptionText(std::current_exception()),
                                                                         pavotexts::suspendedListFailed()));
  }
}

// Adapts abandonOnPos to the action's type by dropping its result. The refreshed list shows
// whether the sale is gone.
QCoro::Task<void> PavoSuspendedSaleFlow::abandonFromDialogOnPos(std::optional<QString> orderNo, QString saleId) {
  auto self = shared_from_this();
  co_await abandonOnPos(std::move(orderNo), std::move(saleId));
}

// Returns true when a request was started, which says nothing about its success. A failure is only
// logged, because the cashier did not ask for this load.
bool PavoSuspendedSaleFlow::requestOnceAtFirstSalesScreen() {
  if (!controller().consumeAutoRequestOnce()) return false;
  unawaited([](std::shared_ptr<PavoSuspendedSaleFlow> flow) -> QCoro::Task<void> {
    try {
      co_await flow->requestSuspendedSales();
    } catch (...) {
      ProjectLogger::info(lcHubs(), QStringLiteral("PAVO askı listesi ilk yükleme hatası: ") +
                                        exceptionText(std::current_exception()));
    }
  }(shared_from_this()));
  return true;
}

// The controller is updated only after the answer has been read, so an exception leaves the
// previous list in place. Handling that exception is left to the callers.
QCoro::Task<std::vector<PavoSuspendedSale>> PavoSuspendedSaleFlow::queryOnPos() {
  auto self = shared_from_this();
  ProjectLogger::info(lcHubs(), QStringLiteral("PAVO askı listesi POS üzerinden yenileniyor..."));
  const PavoPaymentResponse answer = co_await deps_.client->listPendingSaleWithDetail();
  std::vector<PavoSuspendedSale> sales = parsePavoSuspendedSales(answer);
  controller().setSales(sales);
  ProjectLogger::info(lcHubs(), QStringLiteral("PAVO askı listesi alındı: %1 adet").arg(sales.size()));
  co_return sales;
}

// Sends the list at most once. An empty list or a hub that is gone ends it without an error.
QCoro::Task<void> PavoSuspendedSaleFlow::publish(std::vector<Json> items) {
  const auto events = deps_.events.lock();
  if (items.empty() || !events) co_return;
  const QString label = QStringLiteral("SetSuspendedSale count:%1").arg(items.size());
  const auto message = hub::SalesPersistentMessage::setSuspendedSale(std::move(items), std::nullopt, std::nullopt);
  // A linked till served over the relay hears it there.
  const bool relayed = co_await events->sendMasterRelayMessage(message, label);
  // The plain hub send is skipped when the relay took the message, when the session bypasses the
  // hubs, or while a relayed request is being served.
  if (relayed || (deps_.hubsBypassed && deps_.hubsBypassed()) || RelayRequestScope::active()) co_return;
  co_await events->send(message, label);
}

// The query updates this till first, so the local list is current even if publishing then throws.
QCoro::Task<std::vector<PavoSuspendedSale>> PavoSuspendedSaleFlow::refreshOnPos() {
  auto self = shared_from_this();
  std::vector<PavoSuspendedSale> sales = co_await queryOnPos();
  std::vector<Json> items;
  for (const PavoSuspendedSale& s : sales) {
    // A sale that cannot be put into the message's form is left out of what is published, but
    // stays in the local list and in the returned one.
    if (std::optional<Json> item = s.toSetSuspendedSaleItem()) items.push_back(std::move(*item));
  }
  co_await publish(std::move(items));
  co_return sales;
}

// The first sale in list order that meets any of the three tests wins, so the tests are not ranked
// across the whole list.
std::optional<PavoSuspendedSale> PavoSuspendedSaleFlow::findSale(const std::vector<PavoSuspendedSale>& sales,
                                                                 const QString& key, const QString& saleId) {
  for (const PavoSuspendedSale& s : sales) {
    if (s.saleId == saleId) return s;
    if (s.orderNo && *s.orderNo == key) return s;
    // Also matches a key that is the sale id with "s-" in front: order number "s-42" loses two
    // characters and equals sale id "42". Without an order number the listed sale's own id is
    // tried this way.
    const QString text = s.orderNo ? *s.orderNo : s.saleId;
    if (text.startsWith(QLatin1String("s-")) && text.mid(2) == saleId) return s;
  }
  return std::nullopt;
}

// Takes payment for a suspended sale and commits it. Failures end up in the controller's error
// text or a toast, because the hub handler starts this without waiting for it.
QCoro::Task<void> PavoSuspendedSaleFlow::completeOnPos(std::optional<QString> orderNo, QString saleId) {
  auto self = shared_from_this();
  const QString key = keyOf(orderNo, saleId);
  // The amount comes from the list this till already holds, not from the message. A sale missing
  // from that list is refused before the terminal is involved.
  const std::optional<PavoSuspendedSale> sale = findSale(controller().state().sales, key, saleId);
  const std::optional<double> amount = sale ? sale->amountDue() : std::nullopt;
  if (!amount || *amount <= 0) {
    if (deps_.showWarningToast) deps_.showWarningToast(pavotexts::suspendedAmountMissing());
    co_return;
  }
  const std::shared_ptr<CacheService> settings = deps_.settings ? deps_.settings() : nullptr;
  // Without the settings store there can be no durable record, and no card payment is started
  // without one.
  if (!settings) {
    ProjectLogger::error(lcHubs(), QStringLiteral("PAVO askıdaki satış tamamlanamadı: bekleyen ödeme kaydı yazılamıyor"));
    controller().setError(pavotexts::suspendedNotCompleted());
    co_return;
  }
  // The record is written before the terminal takes the card; the sales
  // hub's route commits it (over REST when the session skips the hubs).
  PaymentDevicePendingStore store(settings, deps_.clock);
  PendingDevicePayment fresh = PendingDevicePayment::forSale(saleId, *amount, QStringLiteral("pavo"),
                                                             PendingDevicePaymentMode::connected,
                                                             clockOr(deps_.clock).now());
  // The record must carry the key the terminal was given, which can differ from the sale id, for
  // instance "s-42" for sale "42".
  fresh.orderNo = key;
  const PendingRecordCreateResult created = co_await store.createIfEmpty(fresh);
  if (created.kind != PendingRecordCreateResult::Kind::created || !created.record) {
    // An earlier terminal payment is not settled: the terminal is not asked.
    ProjectLogger::info(lcHubs(), QStringLiteral("PAVO askı tamamlama başlatılmadı, önceki ödeme sonuçlanmadı: saleId=") + saleId);
    controller().setError(paymentflowtexts::devicePaymentUnresolved());
    co_return;
  }
  const PendingDevicePayment record = *created.record;
  // Covers the rest of the method, including the refresh, during which the terminal is asked
  // again.
  const ScopedDeviceOperation lease(deps_.gate ? deps_.gate() : nullptr, record);

  // Means that the terminal's answer arrived, not that the request was sent. If the call throws,
  // it stays false, and the step after the try block treats the card as possibly charged.
  bool askedTerminal = false;
  bool booked = false;
  std::optional<QString> failureText;
  try {
    do {
    // Dereferencing the sale is valid here, because an amount was found only if the sale was.
    const PavoPaymentResponse answer = co_await deps_.client->addPaymentAndFinalizeSale(
        PavoSalePayloadMapper::addPaymentAndFinalizeSale(key, sale->saleNumber, *amount, deps_.client->now()));
    askedTerminal = true;
    const PaymentDeviceResult result = PavoPaymentGateway::classify(answer, key, saleId, PaymentDeviceOperation::sale);
    // Success counts only with sale data attached. Abandoned and failed are final too, since the
    // terminal states the outcome itself.
    const bool final = (answer.isSuccessful() && answer.data) || answer.isAbandoned() || answer.isFailed();
    if (!final && mayHaveTakenThePayment(answer)) {
      // No readable answer: the terminal may have taken the card. The record
      // stays, and recovery asks the terminal before any other payment.
      ProjectLogger::error(lcHubs(), QStringLiteral("PAVO askı tamamlama sonucu bilinmiyor: error=%1 saleId=%2")
                                         .arg(answer.errorCode.value_or(QStringLiteral("null")), saleId));
      // The record leaves the launch stage but is not cleared, so it goes on blocking new terminal
      // payments until it is settled.
      co_await store.transition(record.identity(), PendingDevicePaymentLifecycle::deviceLaunchPending,
                                PendingDevicePaymentLifecycle::deviceResultUnknown);
      failureText = paymentflowtexts::devicePaymentUnresolved();
      break;
    }
    // Covers answers such as a busy terminal or a missing app, and final answers that finalisation
    // would not commit.
    if (!final || !PaymentDeviceFinalizationService::isCommittable(result)) {
      // Nothing was taken: the sale stays suspended on the terminal.
      ProjectLogger::info(lcHubs(), QStringLiteral("PAVO askı tamamlama terminal değil: status=%1 error=%2 message=%3")
                                        .arg(answer.data ? QString::number(answer.data->statusId) : QStringLiteral("null"),
                                             answer.errorCode.value_or(QStringLiteral("null")),
                                             answer.message.value_or(QStringLiteral("null"))));
      // Clearing the record frees the till for the next payment. Left behind, it would block every
      // later one, although this attempt took no money.
      co_await store.clearUnresolved(record.identity(), PendingDevicePaymentLifecycle::deviceLaunchPending);
      failureText = pavotexts::suspendedNotCompleted();
      break;
    }
    // The two collection services stay empty, since only a sale is finalised here.
    RecoveryRouteServices routes;
    routes.payments = deps_.payments ? deps_.payments() : nullptr;
    routes.hubsBypassed = deps_.hubsBypassed;
    routes.correlationId = deps_.correlationId;
    // Holds the hub weakly and looks it up when the confirm runs. The locked pointer then keeps
    // the hub alive during the wait, and a hub that has gone becomes an exception for finalisation
    // to deal with.
    routes.confirmSaleOnHub = [events = deps_.events](CommitSaleRequest request) -> QCoro::Task<void> {
      const auto hub = events.lock();
      if (!hub) throw std::runtime_error("sales hub unavailable");
      co_await hub->confirmSale(std::move(request));
    };
    PaymentDeviceFinalizationService finalization(store);
    // The connected record leads finalisation to the hub route, which itself switches to REST when
    // the hubs are bypassed. No receipt slot is passed, so the invoice is not kept.
    const PaymentDeviceFinalizationResult done =
        co_await finalization.finalize(std::nullopt, PendingDevicePaymentLifecycle::deviceLaunchPending,
                                       QStringLiteral("sale"), result, saleId, std::nullopt,
                                       recoveryRouteCalls(record, result, std::move(routes)));
    if (!done.isFinalized()) {
      // The terminal's answer stays in the record: recovery commits it.
      ProjectLogger::error(lcHubs(), QStringLiteral("PAVO askıdaki satış tamamlanamadı: %1 %2")
                                         .arg(toString(done.kind), done.errorMessage));
      failureText = hub::SalesPersistentHubEvents::getErrorMessage(done.errorMessage, pavotexts::suspendedNotCompleted());
      break;
    }
    booked = true;
    } while (false);
  } catch (...) {
    // Only the text is set here, as awaiting is not possible in a handler. The record is looked
    // after further down.
    failureText = hub::SalesPersistentHubEvents::getErrorMessage(exceptionText(std::current_exception()),
                                                                 pavotexts::suspendedNotCompleted());
    ProjectLogger::error(lcHubs(), QStringLiteral("PAVO askıdaki satış tamamlanamadı: ") + exceptionText(std::current_exception()));
  }
  // Applies only when the terminal call itself did not return. An exception after the answer
  // leaves the record at the stage finalisation had reached.
  if (!askedTerminal && !booked && failureText) {
    // No answer from the terminal: it may have taken the card; recovery asks it.
    co_await store.transition(record.identity(), PendingDevicePaymentLifecycle::deviceLaunchPending,
                              PendingDevicePaymentLifecycle::deviceResultUnknown);
  }
  // Runs after success and failure alike, because the terminal's list may have changed in both
  // cases. A failed refresh is only logged, so that it does not hide the outcome of the payment.
  try {
    co_await refreshOnPos();
  } catch (...) {
    ProjectLogger::info(lcHubs(), QStringLiteral("PAVO askı listesi tamamlama sonrası yenilenemedi: ") +
                                      exceptionText(std::current_exception()));
  }
  // Shown after the refresh, which clears the list's message.
  if (failureText) controller().setError(*failureText);
}

// Three steps, each with its own handler: ask the terminal, report the outcome, refresh the list.
// A failure in one does not stop the next, and the returned bool reflects the terminal's answer
// alone, not whether the report went through.
QCoro::Task<bool> PavoSuspendedSaleFlow::abandonOnPos(std::optional<QString> orderNo, QString saleId) {
  auto self = shared_from_this();
  const QString key = keyOf(orderNo, saleId);
  bool abandoned = false;
  try {
    const PavoPaymentResponse answer =
        co_await deps_.client->abandonSuspendedSale(PavoSalePayloadMapper::abandonSuspendedSale(key, deps_.client->now()));
    // Both conditions are needed: an abandoned state that comes with an error is reported as not
    // cancelled. If the call throws, the value stays false.
    abandoned = !answer.hasError && answer.isAbandoned();
  } catch (...) {
    ProjectLogger::error(lcHubs(), QStringLiteral("PAVO askıdaki satış iptal edilemedi: ") + exceptionText(std::current_exception()));
  }
  try {
    const auto events = deps_.events.lock();
    // Sent for a refusal as well, with abandoned=false, so the till that asked learns that the
    // sale is still suspended.
    const auto message = hub::SalesPersistentMessage::commitCancelSuspendedSale(
        saleId, abandoned, key, deps_.correlationId ? deps_.correlationId() : std::nullopt);
    const QString label = QStringLiteral("CommitCancelSuspendedSale ") + saleId;
    bool relayed = false;
    if (events) relayed = co_await events->sendMasterRelayMessage(message, label);
    // The relay is tried first, and once it has taken the message nothing else is sent, which
    // avoids a double report.
    if (relayed) {
    } else if (events && !(deps_.hubsBypassed && deps_.hubsBypassed())) {
      co_await events->send(message, label);
    } else if (abandoned) {
      co_await deps_.payments()->commitCancelSuspendedSale(saleId);
    }
  } catch (...) {
    ProjectLogger::info(lcHubs(), QStringLiteral("CommitCancelSuspendedSale backend bildirimi başarısız (cihaz iptali=%1): saleId=%2 error=%3")
                                      .arg(abandoned ? QStringLiteral("true") : QStringLiteral("false"), saleId,
                                           exceptionText(std::current_exception())));
  }
  try {
    // Shows the terminal's actual list again, whatever the report did.
    co_await refreshOnPos();
  } catch (...) {
    ProjectLogger::info(lcHubs(), QStringLiteral("PAVO askı listesi iptal sonrası yenilenemedi: ") +
                                      exceptionText(std::current_exception()));
  }
  co_return abandoned;
}

// Marks the list as loading, then sends the request. Nothing here fills the list; that happens
// when an answering message arrives.
QCoro::Task<void> PavoSuspendedSaleFlow::requestSuspendedSales() {
  auto self = shared_from_this();
  controller().markLoading();
  const auto events = deps_.events.lock();
  if (!events) throw std::runtime_error("sales hub is not available");
  co_await events->send(hub::SalesPersistentMessage::getSuspendedSale(), QStringLiteral("GetSuspendedSale"));
}

// The order number is passed on as given, even when absent. The till that receives the selection
// works out the key itself in completeOnPos.
QCoro::Task<void> PavoSuspendedSaleFlow::selectSuspendedSale(QString saleId, std::optional<QString> correlationId,
                                                            std::optional<QString> orderNo) {
  auto self = shared_from_this();
  const auto events = deps_.events.lock();
  if (!events) throw std::runtime_error("sales hub is not available");
  co_await events->send(hub::SalesPersistentMessage::selectSuspendedSale(saleId, orderNo, correlationId),
                        QStringLiteral("SelectSuspendedSale ") + saleId);
}

// The sale stays in the local list for now. It is removed only when onCommittedCancelSuspendedSale
// hears of a success.
QCoro::Task<void> PavoSuspendedSaleFlow::cancelSuspendedSale(QString saleId, std::optional<QString> correlationId,
                                                            std::optional<QString> orderNo) {
  auto self = shared_from_this();
  const auto events = deps_.events.lock();
  if (!events) throw std::runtime_error("sales hub is not available");
  co_await events->send(hub::SalesPersistentMessage::cancelSuspendedSale(saleId, orderNo, correlationId),
                        QStringLiteral("CancelSuspendedSale ") + saleId);
}

void PavoSuspendedSaleFlow::onSaleSuspended(const Json& payload) {
  const hub::HubPayload read(payload);
  // An error text takes precedence over any sales in the same message, and the list already held
  // is not replaced.
  const QString error = read.string("error");
  if (!error.isEmpty()) {
    controller().setError(error);
    return;
  }
  std::vector<PavoSuspendedSale> sales;
  // A payload without a sales array is treated as an empty list and clears what was shown.
  if (const Json* list = read.raw("sales"); list && list->is_array()) {
    for (const Json& item : *list) {
      if (!item.is_object()) continue;
      PavoSuspendedSale sale = PavoSuspendedSale::fromJson(item);
      // Entries without a sale id are dropped, since completing, abandoning and removing all need
      // one.
      if (!sale.saleId.isEmpty()) sales.push_back(std::move(sale));
    }
  }
  controller().setSales(std::move(sales));
}

void PavoSuspendedSaleFlow::onCommittedCancelSuspendedSale(const Json& payload) {
  const hub::HubPayload outer(payload);
  // The fields may sit inside requestData or at the top level. With {"requestData": {"saleId":
  // "42", "isSuccess": true}} the inner object is read; if requestData is not an object, the
  // payload itself is.
  const Json* nested = outer.raw("requestData");
  const Json& source = nested && nested->is_object() ? *nested : payload;
  const hub::HubPayload read(source);
  const QString saleId = read.string("saleId");
  bool success = false;
  try {
    // A missing, null or unreadable flag counts as not cancelled, so the sale is not removed on an
    // unclear answer.
    success = read.boolOrNull("isSuccess").value_or(false);
  } catch (...) {
  }
  // Removal needs both the success flag and a sale id. A success without an id falls through to
  // the warning, because there is nothing to identify the sale by.
  if (success && !saleId.isEmpty()) {
    controller().removeSale(saleId);
    if (deps_.showSuccessToast) deps_.showSuccessToast(pavotexts::suspendedCancelled());
  } else if (deps_.showWarningToast) {
    deps_.showWarningToast(pavotexts::suspendedNotCancelled());
  }
}

}  // namespace oklavo
