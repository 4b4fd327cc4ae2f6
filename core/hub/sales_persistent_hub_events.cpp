/*
 * Takes in the sales hub's device messages and hands them to the handler set for their type, and
 * sends this till's own messages by the route that fits its role. Hub and relay envelopes both
 * pass through receive: parse, flag check, receipt, duplicate check, then dispatch or, for a
 * linked till's request, the relay routing. Events without an envelope enter at
 * dispatchRelayedMessage and use the same handler table. Work queued for a reconnect runs when
 * initialize next finds the hub connected. Callbacks hold a weak reference to alive_ to notice
 * that the object is gone.
 */
#include "core/hub/sales_persistent_hub_events.h"

#include <cmath>

#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "core/config/open_ends.h"
#include "core/hub/hub_timeout.h"
#include "core/hub/till_link_lookup.h"
#include "core/model/json_read.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "l10n/hub_texts_tr.h"
#include "l10n/payment_flow_texts_tr.h"

namespace oklavo::hub {

namespace {


// The flags of each type that must be a boolean or null.
const std::map<QString, std::vector<const char*>>& booleanFlags() {
  // A type not listed here skips the flag check in receive.
  static const std::map<QString, std::vector<const char*>> flags = {
      {QStringLiteral("SaleConfirmed"), {"isCompletedSale", "isSuccessPayment", "isTerminal"}},
      {QStringLiteral("CommittedCancelSale"), {"isSuccess"}},
      {QStringLiteral("CommittedCancelSuspendedSale"), {"isSuccess"}},
  };
  return flags;
}

}  // namespace

// Keeps a pointer, not a copy, so the payload must outlive the reader. Anything but an object
// reads as having no members, and the getters then return an empty text or nullopt.
HubPayload::HubPayload(const Json& payload) : object_(payload.is_object() ? &payload : nullptr) {}

const Json* HubPayload::raw(const char* key) const { return object_ ? camelOrPascal(*object_, key, false) : nullptr; }

QString HubPayload::string(const char* key) const {
  const Json* value = raw(key);
  return value ? jsonread::textForm(*value) : QString();
}

std::optional<QString> HubPayload::stringOrNull(const char* key) const {
  const Json* value = raw(key);
  // Missing, null and empty text all become nullopt, so callers need no separate test for an empty
  // value.
  if (!value || value->is_null()) return std::nullopt;
  QString text = jsonread::textForm(*value);
  if (text.isEmpty()) return std::nullopt;
  return text;
}

std::optional<bool> HubPayload::boolOrNull(const char* key) const {
  const Json* value = raw(key);
  if (!value || value->is_null()) return std::nullopt;
  // Throws on a wrong type instead of returning nullopt: receive relies on this to refuse a
  // message whose flag is, say, the text "true".
  if (!value->is_boolean()) throw JsonReadError(std::string("'") + key + "' is not a boolean");
  return value->get<bool>();
}

std::optional<int> HubPayload::intOrNull(const char* key) const {
  const Json* value = raw(key);
  if (!value) return std::nullopt;
  // A fraction is cut toward zero, 3.9 to 3 and -3.9 to -3. A text must be a whole decimal number
  // once trimmed: " 12 " gives 12, "12a" gives nothing.
  if (value->is_number_integer()) return value->get<int>();
  if (value->is_number()) return int(std::trunc(value->get<double>()));
  if (value->is_string()) {
    bool ok = false;
    const int parsed = QString::fromStdString(value->get<std::string>()).trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(parsed) : std::nullopt;
  }
  return std::nullopt;
}

// The gate for incoming types: receive and dispatchRelayedMessage drop a type that is not listed
// even when a handler is set for it, so a new type has to be added here too.
const QStringList& SalesPersistentHubEvents::messageTypes() {
  static const QStringList types = {
      QStringLiteral("StartSale"),           QStringLiteral("SaleStarted"),
      QStringLiteral("SaleConfirmed"),       QStringLiteral("CommittedCancelSale"),
      QStringLiteral("CancelledSale"),       QStringLiteral("GetSuspendedSale"),
      QStringLiteral("SaleSuspended"),       QStringLiteral("SelectedSuspendedSale"),
      QStringLiteral("CancelledSuspendedSale"), QStringLiteral("CommittedCancelSuspendedSale"),
      QStringLiteral("PaymentInProgress"),   QStringLiteral("StartSaleFailed"),
      QStringLiteral("BringPaymentDeviceToForeground")};
  return types;
}

// The requests that send routes to the master when this till is a linked one. They carry the
// request names, such as "CancelSale", while messageTypes lists the push "CancelledSale".
const QStringList& SalesPersistentHubEvents::relayTypes() {
  static const QStringList types = {QStringLiteral("CancelSale"), QStringLiteral("GetSuspendedSale"),
                                    QStringLiteral("SelectSuspendedSale"), QStringLiteral("CancelSuspendedSale"),
                                    QStringLiteral("BringPaymentDeviceToForeground")};
  return types;
}

SalesPersistentHubEvents::SalesPersistentHubEvents(std::shared_ptr<SalesPersistentHubService> service,
                                                   std::function<ClientType()> clientType, Clock* clock,
                                                   TimerSource* timers)
    : service_(std::move(service)), clientType_(std::move(clientType)), dedup_(clock), timers_(timersOr(timers)) {
  if (!clientType_) {
    // The environment is read at each call, so the type follows an environment that is set after
    // construction; until then it is POS.
    clientType_ = [] { return AppEnvironment::isSet() ? AppEnvironment::current().clientType() : ClientType::POS; };
  }
  registerReceiver();
}

bool SalesPersistentHubEvents::isConnected() const { return service_ && service_->isConnected(); }

// Lets ids with and without the prefix compare equal: " s-42 " and "42" both give "42". Only one
// leading "s-" is removed, and only in lower case.
QString SalesPersistentHubEvents::normalizeSaleId(const QString& saleId) {
  QString out = saleId.trimmed();
  if (out.startsWith(QLatin1String("s-"))) out = out.mid(2);
  return out;
}

QString SalesPersistentHubEvents::getErrorMessage(const QString& error, const QString& fallback) {
  // Searches inside the text, as the code may be wrapped in a longer exception message. The first
  // match wins.
  if (error.contains(QLatin1String("NotFoundConnectedDevice"))) return hub_texts::posDeviceNotConnected();
  if (error.contains(QLatin1String("SalesPointNotFound"))) return hub_texts::salesPointNotFound();
  if (error.contains(QLatin1String("SaleException"))) return hub_texts::saleNotCreated();
  return fallback;
}

void SalesPersistentHubEvents::setMessageHandler(const QString& type, MessageHandler handler) {
  handlers_[type] = std::move(handler);
}

bool SalesPersistentHubEvents::hasMessageHandler(const QString& type) const {
  const auto handler = handlers_.find(type);
  // An empty function stored by setMessageHandler counts as no handler, as it does in dispatch.
  return handler != handlers_.end() && bool(handler->second);
}

namespace {
// Every type of the dispatch table is an open end until the registry's
// message layer has a handler for it.
const bool kHandlersDeclared = [] {
  // Runs while statics are initialised. The list is a function-local static, so it is ready
  // whatever the order, and the registry is looked up only when a check is called.
  for (const QString& type : SalesPersistentHubEvents::messageTypes()) {
    OpenEnds::declare(QStringLiteral("SalesPersistentHubEvents handler ") + type, [type] {
      auto& registry = Locator::instance();
      return registry.isRegistered<SalesPersistentHubEvents>() &&
             registry.get<SalesPersistentHubEvents>()->hasMessageHandler(type);
    });
  }
  return true;
}();
}  // namespace

// Runs in the constructor and again in each initialize that finds a connection, so
// attachMessageLayer is called repeatedly with the same alive_ and onConnectedInstalled_.
void SalesPersistentHubEvents::registerReceiver() {
  attachRelayListener();
  service_->attachMessageLayer(
      alive_, [this](const Json& args) { receive(args, false); }, onConnectedInstalled_,
      [this, alive = std::weak_ptr<int>(alive_)]() -> QCoro::Task<void> {
        // The queued tasks come first and the basket refresh after them. The object may go away
        // during the first wait, hence the check between the two.
        co_await initialize();
        if (alive.expired()) co_return;
        co_await refreshAfterReconnect();
      });
}

QCoro::Task<void> SalesPersistentHubEvents::initialize() {
  std::weak_ptr<int> alive = alive_;
  ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: initialize() çağrıldı — isConnected: %1, pending: %2, handlersRegistered: %3")
                                    .arg(isConnected() ? QStringLiteral("true") : QStringLiteral("false"))
                                    .arg(reconnectQueue_.size())
                                    .arg(handlersRegistered_ ? QStringLiteral("true") : QStringLiteral("false")));
  // Returning here leaves the reconnect queue untouched; its tasks wait for the next call that
  // finds a connection.
  if (!isConnected()) {
    ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: initialize skipped, hub not connected"));
    co_return;
  }
  registerReceiver();
  handlersRegistered_ = true;
  ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: Handlers registered - ConnectionId: ") +
                                    service_->connectionId().value_or(QStringLiteral("null")));
  co_await drainReconnectQueue();
}

// Only queues the task, even if the hub is connected now. It runs in queue order when initialize
// next drains the queue.
void SalesPersistentHubEvents::scheduleOnReconnect(Task task) {
  reconnectQueue_.push_back(std::move(task));
  ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: reconnect kuyruğuna görev eklendi (toplam: %1)")
                                    .arg(reconnectQueue_.size()));
}

QCoro::Task<void> SalesPersistentHubEvents::drainReconnectQueue() {
  if (reconnectQueue_.empty()) co_return;
  // The queue is moved out before the first wait: a task scheduled by a running one lands in the
  // emptied member queue and waits for the next drain. The local deque also keeps each function
  // object alive while its coroutine is suspended. The clear is needed because a moved-from deque
  // is left in an unspecified state.
  std::deque<Task> tasks = std::move(reconnectQueue_);
  reconnectQueue_.clear();
  const int count = int(tasks.size());
  ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: %1 bekleyen görev çalıştırılıyor...").arg(count));
  // Every task runs: one that fails is logged and the queue goes on, so no
  // task queued after it is lost.
  for (int i = 0; i < count; ++i) {
    ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: [RETRY] Görev %1/%2...").arg(i + 1).arg(count));
    std::exception_ptr failure;
    try {
      co_await tasks[std::size_t(i)]();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      ProjectLogger::error(lcHubs(), QStringLiteral("SalesPersistentHub: [RETRY] Görev %1/%2 başarısız: ").arg(i + 1).arg(count) +
                                         exceptionText(failure));
    }
  }
}

QCoro::Task<void> SalesPersistentHubEvents::refreshAfterReconnect() {
  // Other client types, and a till without the callback, refresh nothing. A failing refresh is
  // logged below and not passed on.
  if (clientType_() != ClientType::ExternalDevice || !refreshActiveBasket) co_return;
  ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: ExternalDevice reconnect sonrası active basket yenileniyor..."));
  std::exception_ptr failure;
  try {
    co_await refreshActiveBasket();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    ProjectLogger::error(lcHubs(), QStringLiteral("SalesPersistentHub: reconnect sonrası active basket yenilenemedi: ") +
                                       exceptionText(failure));
  }
}

void SalesPersistentHubEvents::receive(const Json& args, bool relayed) {
  if (!args.is_array() || args.empty()) {
    ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: ReceiveDeviceMessage — args boş"));
    return;
  }
  // Further arguments are ignored. From here to the end of the flag check, a bad message is logged
  // and dropped with neither a receipt nor a duplicate mark.
  const Json& first = args[0];
  if (!first.is_object()) {
    ProjectLogger::error(lcHubs(), QStringLiteral("SalesPersistentHub: ReceiveDeviceMessage — beklenmeyen tip: ") + runtimeTypeName(first));
    return;
  }
  SalesPersistentMessage message;
  try {
    message = SalesPersistentMessage::fromJson(first);
  } catch (const std::exception& error) {
    ProjectLogger::error(lcHubs(), QStringLiteral("SalesPersistentHub: ReceiveDeviceMessage parse hatası: ") + QString::fromUtf8(error.what()));
    return;
  }
  // The flags are read before anything is acknowledged or marked seen.
  const Json payload = message.payload.value_or(Json(nullptr));
  if (auto flags = booleanFlags().find(message.type); flags != booleanFlags().end()) {
    const HubPayload reader(payload);
    for (const char* key : flags->second) {
      try {
        // Called for its exception alone; the value is dropped. A "SaleConfirmed" whose isTerminal
        // is 1 stops here, while null or a missing flag passes.
        reader.boolOrNull(key);
      } catch (const std::exception& error) {
        ProjectLogger::error(lcHubs(), QStringLiteral("SalesPersistentHub: ReceiveDeviceMessage — geçersiz mesaj atlandı (%1, id:%2): %3")
                                           .arg(message.type, message.messageId, QString::fromUtf8(error.what())));
        return;
      }
    }
  }
  // Acknowledged before anything else, duplicates too, so the sender stops
  // delivering it again.
  if (!relayed) {
    auto confirm = [](std::shared_ptr<SalesPersistentHubService> service, QString id) -> QCoro::Task<void> {
      co_await service->confirmReceipt(std::move(id));
    };
    confirm(service_, message.messageId);
  } else if (auto relay = tilllink::masterRelay()) {
    // The lambda captures nothing: relay and id are parameters, which the coroutine keeps for
    // itself, because the lambda object is gone at the end of this block while the task may still
    // be waiting. Nobody awaits the task, so it logs its own failure.
    auto confirm = [](std::shared_ptr<MasterRelayCoordinator> relay, QString id) -> QCoro::Task<void> {
      try {
        co_await relay->confirmReceipt(std::move(id));
      } catch (...) {
        ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: relay ConfirmReceipt gönderilemedi: ") +
                                          exceptionText(std::current_exception()));
      }
    };
    unawaited(confirm(relay, message.messageId));
  }
  // An id is marked seen only where the message is handed on, in dispatch or in the relay routing
  // below. One dropped for an unknown type or a missing handler stays unmarked and is looked at
  // afresh if it comes again.
  if (dedup_.hasSeen(message.messageId)) {
    if (auto start = StartSaleHubPayload::tryParse(payload); start && start->pendingPaymentSaleId) {
      ProjectLogger::diagnostic(lcHubs(), QStringLiteral("[PavoDecision] hub:skipped:duplicateMessage type=%1 messageId=%2")
                                              .arg(message.type, message.messageId)
                                              .left(500));
    }
    ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: Tekrarlanan mesaj atlandı - id:%1 type:%2")
                                      .arg(message.messageId, message.type));
    return;
  }
  // Placed after the duplicate check, so an old answer delivered again cannot end the wait of a
  // newer request.
  resolveSlaveRequest(message.type);
  if (!messageTypes().contains(message.type)) {
    ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: Bilinmeyen mesaj tipi: ") + message.type);
    return;
  }
  static const QStringList relayedRequests = {QStringLiteral("CancelledSale"), QStringLiteral("GetSuspendedSale"),
                                              QStringLiteral("SelectedSuspendedSale"), QStringLiteral("CancelledSuspendedSale")};
  if (relayed && relayedRequests.contains(message.type)) {
    // A linked till's request: run by this till's request executor and
    // answered over the relay, never by the local handler.
    dedup_.markSeen(message.messageId);
    // The payload's pairing id wins over the envelope's. With neither, routeRelayedSlaveRequest
    // refuses a "CancelledSale", as it cannot tell which till is asking.
    std::optional<QString> pairingId = HubPayload(payload).stringOrNull("pairingId");
    if (!pairingId) pairingId = HubPayload(first).stringOrNull("pairingId");
    unawaited(routeRelayedSlaveRequest(std::move(message), std::move(pairingId)));
    return;
  }
  dispatch(message, payload, relayed);
}

void SalesPersistentHubEvents::dispatch(const SalesPersistentMessage& message, const Json& payload, bool relayed) {
  auto handler = handlers_.find(message.type);
  if (handler == handlers_.end() || !handler->second) {
    ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: %1 için işleyici kayıtlı değil").arg(message.type));
    return;
  }
  ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHubEvents: dispatching %1 clientType:%2")
                                    .arg(message.type, clientTypeName(clientType_())));
  // Marked before the handler runs, so a handler that throws is not run again when the message is
  // redelivered.
  dedup_.markSeen(message.messageId);
  if (message.type == QLatin1String("StartSale")) unawaited(recordSalePairing(payload, relayed));
  // A copy, because the handler may call setMessageHandler for its own type and would otherwise
  // replace the function that is running.
  MessageHandler copy = handler->second;
  try {
    copy(payload);
  } catch (const std::exception& error) {
    ProjectLogger::error(lcHubs(), QStringLiteral("SalesPersistentHub: %1 işlenemedi: %2").arg(message.type, QString::fromUtf8(error.what())));
  }
}

// Takes events that carry no message id, such as the failures made by onSlaveRequestTimeout. Hence
// there is neither a receipt nor a duplicate check, and a waiting request timer of that type is
// ended first.
void SalesPersistentHubEvents::dispatchRelayedMessage(const QString& type, const Json& payload) {
  resolveSlaveRequest(type);
  if (type == QLatin1String("SaleConfirmed")) {
    // This till saw the outcome first: only its notices go.
    const std::optional<QString> saleId = HubPayload(payload).stringOrNull("saleId");
    // The handler must not run again for an outcome already consumed here. Without a saleId this
    // cannot be told, and the event goes on to the handler.
    if (saleId && SaleConfirmedNotifier::isConsumed(*saleId)) {
      PaymentInProgressNotifier::clear(saleId);
      ActiveSaleIdHolder::clear(saleId);
      return;
    }
  }
  auto handler = handlers_.find(type);
  if (!messageTypes().contains(type) || handler == handlers_.end() || !handler->second) {
    ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: Master cihazdan bilinmeyen mesaj tipi: ") + type);
    return;
  }
  MessageHandler copy = handler->second;
  try {
    copy(payload);
  } catch (const std::exception& error) {
    ProjectLogger::error(lcHubs(), QStringLiteral("SalesPersistentHub: %1 işlenemedi: %2").arg(type, QString::fromUtf8(error.what())));
  }
}

// Chooses between three ways. A linked till's relay type goes over the local link to the master
// when the link is not bridged. When it is bridged, the message goes to the hub and a timer then
// waits for the master's answer. Other messages, and those of a till that is not linked, go to the
// hub without a timer. "CancelSale" can thus take any of the three, "StartSale" only the last.
QCoro::Task<void> SalesPersistentHubEvents::send(SalesPersistentMessage message, QString label, bool forceInvoke) {
  std::weak_ptr<int> alive = alive_;
  const bool slave = slaveModeOn && slaveModeOn();
  const bool relayType = relayTypes().contains(message.type);
  const bool bridged = slave && relayType && bridgedOverRelay && bridgedOverRelay();
  if (slave && relayType && !bridged) {
    // The local link to the master carries the request; its answers come
    // back as relayed sales events.
    auto relay = tilllink::slaveRelay();
    if (!relay) throw HubError(paymentflowtexts::masterNotConnected());
    // Named, not a temporary of the awaited call (this compiler destroys
    // such a temporary twice).
    SalesRelayMessage request{message.type, message.payload.value_or(Json(nullptr))};
    co_await relay->send(std::move(request));
    ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: ") + label + QStringLiteral(" Master cihaza iletildi"));
    co_return;
  }
  const QString requestType = message.type;
  const Json requestPayload = message.payload.value_or(Json(nullptr));
  if (!isConnected() && !forceInvoke) {
    const QString text = QStringLiteral("SalesPersistentHub not connected, cannot send ") + label;
    ProjectLogger::error(lcHubs(), QStringLiteral("SalesPersistentHub: ") + text);
    throw HubError(text);
  }
  std::shared_ptr<SalesPersistentHubService> service = service_;
  const Json envelope = message.toJson();
  // The error is kept for later, since the retry needs co_await, which a catch block does not
  // allow.
  std::exception_ptr failure;
  try {
    co_await service->sendDeviceMessage(envelope, forceInvoke);
    ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: ") + label + QStringLiteral(" gönderildi"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    // The answer timer starts only once the request is out; a failed send reaches the caller as an
    // exception instead.
    if (bridged && !alive.expired()) armSlaveRequestTimeout(requestType, requestPayload);
    co_return;
  }
  const QString error = exceptionText(failure);
  // Other errors go to the caller at once. A device that is not connected gets one more try after
  // 2000 ms.
  if (!error.contains(QLatin1String("NotFoundConnectedDevice"))) {
    ProjectLogger::error(lcHubs(), QStringLiteral("SalesPersistentHub: ") + label + QStringLiteral(" gönderilemedi: ") + error);
    std::rethrow_exception(failure);
  }
  ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: ") + label +
                                    QStringLiteral(" — NotFoundConnectedDevice, 2s sonra tekrar deneniyor..."));
  TimerSource& timers = timers_;
  co_await sleepFor(timers, 2000);
  // Sends the same envelope again rather than a new message, so both tries carry the same content.
  // A second failure is not caught and reaches the caller.
  co_await service->sendDeviceMessage(envelope, forceInvoke);
  ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: ") + label + QStringLiteral(" gönderildi (2.deneme)"));
  if (bridged && !alive.expired()) armSlaveRequestTimeout(requestType, requestPayload);
}


// Completes when the request is out, not when the sale is cancelled; the outcome arrives later as
// "CommittedCancelSale".
QCoro::Task<void> SalesPersistentHubEvents::cancelSale(QString saleRefId, std::optional<double> amount,
                                                       std::optional<QString> correlationId) {
  co_await send(SalesPersistentMessage::cancelSale(saleRefId, amount, correlationId),
                QStringLiteral("CancelSale saleRefId:") + saleRefId);
}

// Answers a cancel over one way only: the hub is used just when the relay did not take the
// message. A given originalId replaces saleId on both ways: with saleId "42" and originalId
// "s-42", "s-42" is sent.
QCoro::Task<void> SalesPersistentHubEvents::commitCancelSale(QString saleId, std::optional<QString> correlationId,
                                                             bool isSuccess, std::optional<QString> originalId) {
  // The answer goes to a local first: g++ 12 mishandles a co_await inside an
  // if condition followed by co_return.
  const bool relayed = co_await commitCancelSaleViaRelay(saleId, correlationId, isSuccess, originalId);
  if (!relayed) {
    const QString id = originalId.value_or(saleId);
    co_await send(SalesPersistentMessage::commitCancelSale(id, isSuccess, correlationId),
                  QStringLiteral("CommitCancelSale ") + id);
  }
}

// Does not fall back to the hub itself; false leaves that to the caller.
QCoro::Task<bool> SalesPersistentHubEvents::commitCancelSaleViaRelay(QString saleId,
                                                                     std::optional<QString> correlationId,
                                                                     bool isSuccess, std::optional<QString> originalId) {
  const QString id = originalId.value_or(saleId);
  co_return co_await sendMasterRelayMessage(SalesPersistentMessage::commitCancelSale(id, isSuccess, correlationId),
                                            QStringLiteral("CommitCancelSale ") + id);
}

}  // namespace oklavo::hub
