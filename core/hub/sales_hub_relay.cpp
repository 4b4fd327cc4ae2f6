// The sales hub between linked tills. On a master till that runs the master
// relay, the device messages of its linked tills arrive over the relay hub:
// their requests ("CancelledSale" and the suspended-sale ones) are run by the
// sales request executor and answered over the relay, and a "StartSale" that
// came that way is remembered with its pairing, so the sale's "ConfirmSale"
// goes back over the same pairing. On a linked till whose link runs over the
// relay, every request to the master waits for its answer with a timer and
// gets a failure event of its own when none comes.

#include <nlohmann/json.hpp>

#include "core/cache/payment_pairing_stores.h"
#include "core/diagnostics/log_categories.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/hub/till_link_lookup.h"
#include "core/model/json_read.h"
#include "core/payment_device/pavo/pavo_suspended_sales.h"
#include "core/session_mode/relay_request_scope.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "l10n/hub_texts_tr.h"

namespace oklavo::hub {

namespace {

const QString kLog = QStringLiteral("SalesPersistentHub: ");

// A task that is already done. The answer sink in routeRelayedSlaveRequest returns it when the
// object is gone, so that lambda stays a plain function and no waiting task reads its captures.
QCoro::Task<void> nothing() { co_return; }

// The sale reference of a "CancelledSale": its member, or the payload itself
// when it is a bare text.
QString saleRefOf(const Json& payload) {
  // Both forms are trimmed: the bare text " 42 " gives "42". A payload that is neither a text nor
  // an object gives an empty reference.
  if (payload.is_string()) return QString::fromStdString(payload.get<std::string>()).trimmed();
  return HubPayload(payload).string("saleRefId").trimmed();
}

}  // namespace

// Names the answer that ends the wait for a request, which is also the key in slaveTimers_.
// "GetSuspendedSale" and "SelectSuspendedSale" share "SaleSuspended", so the later one replaces
// the earlier one's timer and one answer settles both. An empty result means no answer is awaited,
// as for "BringPaymentDeviceToForeground".
QString SalesPersistentHubEvents::slaveResultTypeOf(const QString& requestType) {
  if (requestType == QLatin1String("CancelSale")) return QStringLiteral("CommittedCancelSale");
  if (requestType == QLatin1String("CancelSuspendedSale")) return QStringLiteral("CommittedCancelSuspendedSale");
  if (requestType == QLatin1String("GetSuspendedSale") || requestType == QLatin1String("SelectSuspendedSale")) {
    return QStringLiteral("SaleSuspended");
  }
  return {};
}

// A push carries the past-tense name, while the executor and the request policy are given the
// request's name. "GetSuspendedSale" is the same in both and falls through unchanged.
QString SalesPersistentHubEvents::relayedRequestTypeOf(const QString& pushType) {
  if (pushType == QLatin1String("CancelledSale")) return QStringLiteral("CancelSale");
  if (pushType == QLatin1String("SelectedSuspendedSale")) return QStringLiteral("SelectSuspendedSale");
  if (pushType == QLatin1String("CancelledSuspendedSale")) return QStringLiteral("CancelSuspendedSale");
  return pushType;
}

// ---------------------------------------------------------------- linked till

void SalesPersistentHubEvents::armSlaveRequestTimeout(const QString& requestType, const Json& payload) {
  const QString key = slaveResultTypeOf(requestType);
  if (key.isEmpty()) return;
  const qint64 wait = requestType == QLatin1String("GetSuspendedSale") ? kSuspendedListAnswerMs : kSlaveAnswerMs;
  std::weak_ptr<int> alive = alive_;
  // Assigning cancels the timer an earlier request left under the key.
  slaveTimers_[key] = timers_.singleShot(wait, [this, alive, key, requestType, payload] {
    if (!alive.expired()) onSlaveRequestTimeout(key, requestType, payload);
  });
}

void SalesPersistentHubEvents::onSlaveRequestTimeout(const QString& key, const QString& requestType, const Json& payload) {
  // The entry leaves the map before the failure is dispatched, because dispatchRelayedMessage
  // calls resolveSlaveRequest and must not find the timer that is running now. The handle is
  // detached first: key, requestType and payload refer to captures of this very callback and are
  // still read below.
  if (auto timer = slaveTimers_.find(key); timer != slaveTimers_.end()) {
    timer->second.detach();
    slaveTimers_.erase(timer);
  }
  ProjectLogger::info(lcHubs(), kLog + requestType + QStringLiteral(" için master cevabı gelmedi"));
  SalesRelayMessage event = SalesRequestPolicy::failureEvent(SalesRelayMessage{requestType, payload});
  if (requestType == QLatin1String("GetSuspendedSale")) {
    event.payload["error"] = hub_texts::relayedSuspendedListUnavailable().toStdString();
  }
  // The screens see a failed cancel, or an error in the list.
  dispatchRelayedMessage(event.type, event.payload);
}

void SalesPersistentHubEvents::resolveSlaveRequest(const QString& type) {
  // Both receive and dispatchRelayedMessage come here with whatever type arrived, so finding no
  // timer is normal.
  if (auto timer = slaveTimers_.find(type); timer != slaveTimers_.end()) slaveTimers_.erase(timer);
}

bool SalesPersistentHubEvents::slaveRequestTimerActive(const QString& answerType) const {
  const auto timer = slaveTimers_.find(answerType);
  return timer != slaveTimers_.end() && timer->second.isActive();
}

// ---------------------------------------------------------------- master till

void SalesPersistentHubEvents::attachRelayListener() {
  // Reached from the constructor and again from initialize: a relay that did not exist at first is
  // picked up on a later call, while an existing subscription is kept, so no message comes in
  // twice.
  if (relayMessages_) return;
  const auto relay = tilllink::masterRelay();
  if (!relay) return;
  std::weak_ptr<int> alive = alive_;
  // The envelope is wrapped in an array because receive expects the hub's argument list and reads
  // its first element. The `true` marks it as relayed, which selects the relay's receipt and the
  // request routing.
  relayMessages_ = relay->deviceMessages([this, alive](const Json& envelope) {
    if (!alive.expired()) receive(Json::array({envelope}), true);
  });
  relayClosures_ = relay->pairingClosed([this, alive](const QString& pairingId) {
    if (!alive.expired()) unawaited(clearPairingIfMatches(pairingId));
  });
}

// Only the first joined pairing is served: with "p1" and "p2" joined the result is "p1". Without
// an active bridge, or with an empty first id, there is none and sendMasterRelayMessage reports
// false.
std::optional<QString> SalesPersistentHubEvents::bridgedPairingId() const {
  const auto relay = tilllink::masterRelay();
  if (!relay || !relay->bridgeActive()) return std::nullopt;
  const QStringList joined = relay->joinedPairingIds();
  if (joined.isEmpty() || joined.first().isEmpty()) return std::nullopt;
  return joined.first();
}

QCoro::Task<void> SalesPersistentHubEvents::clearPairingIfMatches(QString pairingId) {
  const auto settings = tilllink::settings();
  if (!settings) co_return;
  CurrentSalePairingStore store(settings);
  // A sale bound to another pairing must keep its record, or its ConfirmSale would no longer find
  // the way back over the relay.
  if (store.storedPairingId() != pairingId) co_return;
  co_await store.clear();
  ProjectLogger::info(lcHubs(), kLog + QStringLiteral("satış pairing kaydı kapanan pairing ile silindi: ") + pairingId);
}

// The payload is taken by value because dispatch does not wait for this task, and `value` below
// points into it.
QCoro::Task<void> SalesPersistentHubEvents::recordSalePairing(Json payload, bool relayed) {
  const auto settings = tilllink::settings();
  if (!settings) co_return;
  QString saleId;
  if (const auto parsed = StartSaleHubPayload::tryParse(payload)) saleId = parsed->id;
  if (saleId.isEmpty()) saleId = HubPayload(payload).string("id");
  std::optional<QString> pairingId;
  if (const Json* value = payload.is_object() ? camelOrPascal(payload, "pairingId", true) : nullptr;
      value && value->is_string() && !value->get_ref<const std::string&>().empty()) {
    pairingId = QString::fromStdString(value->get<std::string>());
  }
  CurrentSalePairingStore store(settings);
  // Two records are written: the current pairing, cleared once the ConfirmSale went out over the
  // relay, and the origin, which routeRelayedSlaveRequest asks later before it lets that till
  // cancel the sale.
  if (relayed && tilllink::masterRelay() && !saleId.trimmed().isEmpty() && pairingId) {
    co_await store.setSalePairingId(saleId, *pairingId);
    RelayedSaleOriginStore origins(settings);
    co_await origins.record(saleId, *pairingId);
    co_return;
  }
  // A plain StartSale forgets an earlier linked till's sale.
  co_await store.clear();
}

// False means the relay did not take the message, and confirmSale goes on over the hub. Only a
// RelaySendException counts as such a refusal; other exceptions reach the caller.
QCoro::Task<bool> SalesPersistentHubEvents::sendConfirmSaleToRelay(QString saleId, Json envelope) {
  const auto settings = tilllink::settings();
  const auto relay = tilllink::masterRelay();
  if (!settings || !relay) co_return false;
  CurrentSalePairingStore store(settings);
  const std::optional<QString> pairing = store.pairingIdFor(saleId);
  if (!pairing) co_return false;
  QString refused;
  try {
    const QString to = *pairing;
    co_await relay->sendMasterDeviceMessageToPairing(to, std::move(envelope));
  } catch (const RelaySendException& error) {
    refused = QString::fromUtf8(error.what());
  }
  if (!refused.isEmpty()) {
    ProjectLogger::info(lcHubs(), kLog + QStringLiteral("ConfirmSale relay ile gönderilemedi, hub ile gönderilecek: ") + refused);
    co_return false;
  }
  // Cleared only after the relay took the message: a refused send keeps the record, so a repeated
  // confirm tries the same pairing again.
  co_await store.clear();
  co_return true;
}

// What false means is up to the caller: commitCancelSale falls back to the hub,
// sendRelayedSlaveResult only logs it. Inside an active RelayRequestScope the relay is not tried
// at all.
QCoro::Task<bool> SalesPersistentHubEvents::sendMasterRelayMessage(SalesPersistentMessage message, QString label) {
  if (RelayRequestScope::active()) co_return false;
  const auto relay = tilllink::masterRelay();
  const std::optional<QString> pairing = bridgedPairingId();
  if (!relay || !pairing) co_return false;
  QString refused;
  try {
    const QString to = *pairing;
    Json envelope = message.toJson();
    co_await relay->sendMasterDeviceMessageToPairing(to, std::move(envelope));
  } catch (const RelaySendException& error) {
    refused = QString::fromUtf8(error.what());
  }
  if (!refused.isEmpty()) {
    ProjectLogger::info(lcHubs(), kLog + label + QStringLiteral(" relay ile gönderilemedi: ") + refused);
    co_return false;
  }
  ProjectLogger::info(lcHubs(), kLog + label + QStringLiteral(" relay ile gönderildi"));
  co_return true;
}

// receive starts this without waiting for it, so the arguments are its own copies, and a failure
// of the executor ends as an answer to the asking till rather than as an exception.
QCoro::Task<void> SalesPersistentHubEvents::routeRelayedSlaveRequest(SalesPersistentMessage message,
                                                                     std::optional<QString> pairingId) {
  std::weak_ptr<int> alive = alive_;
  const SalesRelayMessage request{relayedRequestTypeOf(message.type), message.payload.value_or(Json(nullptr))};
  if (message.type == QLatin1String("CancelledSale")) {
    // A cancel refunds money: only the linked till paired with this one may
    // ask for it, and only for a sale that till started here.
    const auto relay = tilllink::masterRelay();
    const auto settings = tilllink::settings();
    const QString saleRef = saleRefOf(request.payload);
    const bool joined = pairingId && relay && relay->joinedPairingIds().contains(*pairingId);
    // The order of the checks matters: `joined` proves that pairingId has a value before it is
    // dereferenced here.
    const bool started = joined && settings && RelayedSaleOriginStore(settings).startedBy(saleRef, *pairingId);
    if (!started) {
      ProjectLogger::error(lcHubs(), kLog + QStringLiteral("CancelledSale reddedildi (satış bu pairing'in değil): saleRefId=%1 pairingId=%2")
                                              .arg(saleRef.left(64), pairingId.value_or(QStringLiteral("null")).left(64)));
      // The asking till hears it when it is the one the answers reach.
      if (pairingId && pairingId == bridgedPairingId()) {
        SalesRelayMessage refusal = SalesRequestPolicy::failureEvent(request);
        co_await sendRelayedSlaveResult(std::move(refusal), request);
      }
      co_return;
    }
  }
  // C++ allows no co_await inside a catch block, so the error is kept and the failure answer is
  // sent after it.
  std::exception_ptr failure;
  try {
    const auto executor = tilllink::requestExecutor();
    // Throwing puts a missing executor on the same path as a failing one, so the linked till still
    // gets an answer.
    if (!executor) throw std::runtime_error("no sales request executor on this till");
    MasterSalesRequestExecutor::ResultSink answer = [this, alive, request](SalesRelayMessage result) -> QCoro::Task<void> {
      if (alive.expired()) return nothing();
      return sendRelayedSlaveResult(std::move(result), request);
    };
    co_await executor->handle(request, std::move(answer));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || alive.expired()) co_return;
  ProjectLogger::error(lcHubs(), kLog + message.type + QStringLiteral(" master işleme hatası: ") + exceptionText(failure));
  // Requests the policy counts as side-effecting get its failure event. The others get
  // "SaleSuspended" with an error, which sendRelayedSlaveResult turns into an error reply without
  // items.
  SalesRelayMessage answer = SalesRequestPolicy::isSideEffecting(request.type)
                                 ? SalesRequestPolicy::failureEvent(request)
                                 : SalesRelayMessage{QStringLiteral("SaleSuspended"), Json{{"error", "error"}}};
  try {
    co_await sendRelayedSlaveResult(std::move(answer), request);
  } catch (...) {
    ProjectLogger::error(lcHubs(), kLog + message.type + QStringLiteral(" hata cevabı gönderilemedi: ") +
                                       exceptionText(std::current_exception()));
  }
}

QCoro::Task<void> SalesPersistentHubEvents::sendRelayedSlaveResult(SalesRelayMessage result, SalesRelayMessage request) {
  const Json payload = result.payload.is_object() ? result.payload : Json::object();
  const HubPayload read(payload);
  const std::optional<QString> correlation = correlationId ? correlationId() : std::nullopt;
  const Json* success = read.raw("isSuccess");
  // A missing or non-boolean flag counts as a failed cancel; boolOrNull would throw on a wrong
  // type.
  const bool isSuccess = success && success->is_boolean() && success->get<bool>();
  std::optional<SalesPersistentMessage> answer;
  if (result.type == QLatin1String("CommittedCancelSale")) {
    answer = SalesPersistentMessage::commitCancelSale(read.string("saleId"), isSuccess, correlation);
  } else if (result.type == QLatin1String("CommittedCancelSuspendedSale")) {
    answer = SalesPersistentMessage::commitCancelSuspendedSale(read.string("saleId"), isSuccess,
                                                               HubPayload(request.payload).stringOrNull("orderNo"),
                                                               correlation);
  } else if (result.type == QLatin1String("SaleSuspended")) {
    if (const std::optional<QString> error = read.stringOrNull("error")) {
      answer = SalesPersistentMessage::setSuspendedSale({}, correlation, error);
    } else {
      // The list is read from the suspended-sales controller at this moment, not from the result.
      // A sale that yields no item is left out, so the reply may be an empty list without an
      // error.
      std::vector<Json> items;
      for (const PavoSuspendedSale& sale : PavoSuspendedSalesController::instance().state().sales) {
        if (std::optional<Json> item = sale.toSetSuspendedSaleItem()) items.push_back(std::move(*item));
      }
      answer = SalesPersistentMessage::setSuspendedSale(std::move(items), correlation, std::nullopt);
    }
  }
  if (!answer) co_return;
  SalesPersistentMessage out = std::move(*answer);
  const QString label = result.type;
  const bool relayed = co_await sendMasterRelayMessage(std::move(out), label);
  if (!relayed) ProjectLogger::info(lcHubs(), kLog + result.type + QStringLiteral(" slave cihaza iletilemedi"));
}

}  // namespace oklavo::hub
