/*
 * Handles payment collection messages that arrive from the hub or, for linked tills, through the
 * relay, and sends collection requests and confirmations back out. Both sources end in `receive`,
 * which confirms a message, drops repeats and passes it on by type. An initiated collection leaves
 * its pairing id in the store, and `confirmCollection` later reads that id to choose between the
 * relay and the hub. When a pairing is reported closed or removed, its stored id is cleared. Much
 * of the work runs in coroutines nobody awaits, so they hold a weak pointer to `alive_` to notice
 * that the object is gone.
 */
#include "core/hub/collection_persistent_hub_events.h"

#include <nlohmann/json.hpp>

#include "core/hub/till_link_lookup.h"
#include "core/till_link/master_relay_registrar.h"
#include "core/till_link/till_link_ports.h"

#include "core/diagnostics/log_categories.h"
#include "core/model/json_read.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo::hub {

namespace {

const QString kName = QStringLiteral("CollectionPersistentHub");
const QString kPos = QStringLiteral("CollectionPersistentHub POS: ");

// What an InitiatedInvoiceCollection payload gave. An empty `id` means that there is nothing to
// collect; the other two stay unset when the payload lacks them or holds them in another form.
struct InitiatedCollection {
  QString id;
  std::optional<double> amount;
  std::optional<QString> pairingId;
};

InitiatedCollection parseInitiated(const Json& payload) {
  InitiatedCollection out;
  // The payload may be the bare id instead of an object: the string "abc" gives the id "abc", the
  // number 42 gives "42" through its JSON text, and null leaves the id empty, which
  // `handleInitiated` refuses.
  if (!payload.is_object()) {
    if (payload.is_string()) {
      out.id = QString::fromStdString(payload.get<std::string>());
    } else if (!payload.is_null()) {
      out.id = QString::fromStdString(payload.dump());
    }
    return out;
  }
  if (const Json* id = camelOrPascal(payload, "id", true)) out.id = jsonread::textForm(*id);
  // Only a JSON number counts. An amount sent as the text "12.5" stays unset, and the device flow
  // then starts with 0.0.
  if (const Json* amount = camelOrPascal(payload, "amount", true); amount && amount->is_number()) {
    out.amount = amount->get<double>();
  }
  // Read under this one spelling only, and an empty text counts as no pairing, so that an empty id
  // is never stored as one.
  if (auto it = payload.find("pairingId"); it != payload.end() && it->is_string() && !it->get<std::string>().empty()) {
    out.pairingId = QString::fromStdString(it->get<std::string>());
  }
  return out;
}

// Sends a message over the hub; a failure is logged with the message's name
// and goes on to the caller.
QCoro::Task<void> sendOrLogFailure(std::shared_ptr<CollectionPersistentHubService> service, QString name,
                                   Json envelope) {
  std::exception_ptr failure;
  try {
    co_await service->sendDeviceMessage(std::move(envelope));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    ProjectLogger::error(lcHubs(), QStringLiteral("CollectionPersistentHub: ") + name + QStringLiteral(" gönderilemedi: ") +
                                       exceptionText(failure));
    std::rethrow_exception(failure);
  }
}

}  // namespace

CollectionPersistentHubEvents::CollectionPersistentHubEvents(std::shared_ptr<CollectionPersistentHubService> service,
                                                             std::shared_ptr<CacheService> settings,
                                                             CollectionHubHooks hooks, Clock* clock)
    : service_(std::move(service)), store_(std::move(settings)), hooks_(std::move(hooks)), dedup_(clock) {
  // Listening starts with construction, so the object can receive before anyone calls
  // `initialize`.
  registerReceiver();
}

// Runs from the constructor and again from each `initialize`, so each step must bear being
// repeated. The repeat is what picks up a registrar or relay that was not there the first time.
void CollectionPersistentHubEvents::registerReceiver() {
  attachTillLinkListeners();
  // The service gets `alive_` along with callbacks that capture `this`. One of them is
  // `initialize`, which comes back here.
  service_->attachMessageLayer(
      alive_, [this](const Json& args) { receive(args, false); }, onConnectedInstalled_,
      [this] { return initialize(); });
}

void CollectionPersistentHubEvents::attachTillLinkListeners() {
  attachRegistrarListener();
  attachRelayListener();
}

void CollectionPersistentHubEvents::attachRegistrarListener() {
  // Attached once and kept. While no registrar is registered nothing is stored, so the next call
  // tries again.
  if (registrarRemovals_) return;
  const auto registrar = registeredOrNull<relay::MasterRelayRegistrar>();
  if (!registrar) return;
  std::weak_ptr<int> alive = alive_;
  registrarRemovals_ = registrar->pairingRemovals().listen([this, alive](const QString& pairingId) {
    if (!alive.expired()) unawaited(clearPairingIfMatches(pairingId));
  });
}

void CollectionPersistentHubEvents::attachRelayListener() {
  const auto relay = tilllink::masterRelay();
  // The relay can be replaced during the life of this object, so the check is for the same relay
  // and not for any relay. A new one overwrites both subscriptions below; the same one is skipped,
  // which keeps its messages from being subscribed to twice.
  if (!relay || attachedRelay_.lock() == relay) return;
  attachedRelay_ = relay;
  std::weak_ptr<int> alive = alive_;
  relayMessages_ = relay->deviceMessages([this, alive](const Json& envelope) {
    if (!alive.expired()) receiveRelayed(envelope);
  });
  relayClosures_ = relay->pairingClosed([this, alive](const QString& pairingId) {
    if (!alive.expired()) unawaited(clearPairingIfMatches(pairingId));
  });
}

// Makes sure that the listeners are attached and the hub is connected. A failed connection is
// logged and not thrown, so a caller that needs to know must ask the service.
QCoro::Task<void> CollectionPersistentHubEvents::initialize() {
  std::weak_ptr<int> alive = alive_;
  registerReceiver();
  if (!service_->isConnected()) {
    ProjectLogger::info(lcHubs(), QStringLiteral("CollectionPersistentHub: Not connected on initialize, attempting connect..."));
    // A local copy keeps the service alive across the await, even if this object is destroyed
    // while the connection is being made.
    std::shared_ptr<CollectionPersistentHubService> service = service_;
    std::exception_ptr failure;
    try {
      co_await service->connect();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      ProjectLogger::error(lcHubs(), QStringLiteral("CollectionPersistentHub: Reconnect failed: ") + exceptionText(failure));
      co_return;
    }
    // `connect` can return without an exception and still leave no connection, hence the second
    // check; if this object has gone meanwhile, there is nothing left to report.
    if (alive.expired()) co_return;
    if (!service->isConnected()) {
      ProjectLogger::error(lcHubs(), QStringLiteral("CollectionPersistentHub: Connection failed, cannot initialize"));
      co_return;
    }
  }
  ProjectLogger::info(lcHubs(), QStringLiteral("CollectionPersistentHub: Handlers registered"));
}

// Wrapped into a list of one, the shape in which the hub delivers its arguments, so both sources
// share the checks in `receive`.
void CollectionPersistentHubEvents::receiveRelayed(const Json& envelope) { receive(Json::array({envelope}), true); }

// Checks, parses, confirms, drops repeats and hands on, in that order. Arguments that are empty,
// not an object or not parseable are logged and left unconfirmed, as no message id has been read
// from them.
void CollectionPersistentHubEvents::receive(const Json& args, bool relayed) {
  const QString p = relayed ? QStringLiteral("Relay") : kName;
  if (!args.is_array() || args.empty()) {
    ProjectLogger::info(lcHubs(), p + QStringLiteral(": ReceiveDeviceMessage — args boş"));
    return;
  }
  const Json& first = args[0];
  if (!first.is_object()) {
    ProjectLogger::error(lcHubs(), p + QStringLiteral(": ReceiveDeviceMessage — beklenmeyen tip: ") + runtimeTypeName(first));
    return;
  }
  PersistentMessage message;
  try {
    message = PersistentMessage::fromJson(first);
  } catch (const std::exception& error) {
    ProjectLogger::error(lcHubs(), p + QStringLiteral(": ReceiveDeviceMessage parse hatası: ") + QString::fromUtf8(error.what()));
    return;
  }
  ProjectLogger::info(lcHubs(), p + QStringLiteral(": ReceiveDeviceMessage alındı - type: ") + message.type +
                                    QStringLiteral(", id: ") + message.messageId);
  // Confirmation comes before the check for repeats, so a message sent again because its first
  // confirmation was lost is confirmed again. It says that the message arrived, not that it was
  // handled.
  if (relayed) {
    // A linked till's message is acknowledged to the relay hub it came by.
    if (const auto relay = tilllink::masterRelay()) {
      // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame,
      // while captures would live in the lambda object, which is destroyed at the end of this
      // block while the coroutine may still be waiting. A failed confirmation is swallowed and
      // does not hold up the handling.
      auto confirm = [](std::shared_ptr<MasterRelayCoordinator> relay, QString id) -> QCoro::Task<void> {
        try {
          co_await relay->confirmReceipt(std::move(id));
        } catch (...) {
        }
      };
      confirm(relay, message.messageId);
    }
  } else {
    auto confirm = [](std::shared_ptr<CollectionPersistentHubService> service, QString id) -> QCoro::Task<void> {
      try {
        co_await service->confirmReceipt(std::move(id));
      } catch (...) {
      }
    };
    confirm(service_, message.messageId);
  }
  if (dedup_.hasSeen(message.messageId)) {
    ProjectLogger::info(lcHubs(), p + QStringLiteral(": Tekrarlanan mesaj atlandı - id:") + message.messageId +
                                      QStringLiteral(" type:") + message.type);
    return;
  }
  // Marked before the handling starts, so a repeat that arrives while the first is still being
  // worked on does not launch a second payment. It also means that a repeat does not retry a
  // handling that failed.
  dedup_.markSeen(message.messageId);
  // A message without a payload goes on as JSON null, which the handlers accept: it gives an empty
  // id or a confirmation with no fields set.
  const Json payload = message.payload.value_or(Json(nullptr));
  if (message.type == QLatin1String("InitiatedInvoiceCollection")) {
    unawaited(handleInitiated(payload, relayed));
  } else if (message.type == QLatin1String("CollectionConfirmed") && !relayed) {
    handleConfirmed(payload);
  } else {
    ProjectLogger::info(lcHubs(), p + QStringLiteral(": Bilinmeyen mesaj tipi: ") + message.type);
  }
}

QCoro::Task<void> CollectionPersistentHubEvents::handleInitiated(Json payload, bool relayed) {
  std::weak_ptr<int> alive = alive_;
  const InitiatedCollection collection = parseInitiated(payload);
  if (collection.id.isEmpty()) {
    ProjectLogger::error(lcHubs(), kPos + QStringLiteral("InitiatedInvoiceCollection — id boş"));
    co_return;
  }
  // The store keeps the pairing of the latest collection. One that came directly, or relayed
  // without a pairing id, clears it, so that its confirmation is not sent to the till of an
  // earlier collection.
  if (relayed && collection.pairingId) {
    co_await store_.setCollectionPairingId(collection.id, *collection.pairingId);
  } else {
    co_await store_.clearCollectionPairingId();
  }
  if (alive.expired()) co_return;
  // A copy, because the launches below are awaited and this object may be gone before they return.
  const CollectionHubHooks hooks = hooks_;
  const auto gateway = hooks.configuredGateway ? hooks.configuredGateway() : nullptr;
  // Without a configured gateway the payment goes to the partner app, otherwise to the local
  // device flow.
  if (!gateway) {
    ProjectLogger::info(lcHubs(), kPos + QStringLiteral("InitiatedInvoiceCollection - id: ") + collection.id +
                                      QStringLiteral(", Tesvo açılıyor"));
    std::exception_ptr failure;
    try {
      // Stored before the launch, so the id is already there once the app has taken over. A failed
      // launch takes it back below.
      co_await store_.setPendingCollectionId(collection.id);
      // Thrown inside the try so that a missing hook ends like a failed launch: the pending id is
      // cleared, the error logged and the loading display hidden.
      if (!hooks.launchPartnerApp) throw std::runtime_error("partner payment app is not available");
      co_await hooks.launchPartnerApp(collection.id);
      ProjectLogger::info(lcHubs(), kPos + QStringLiteral("Tesvo launched - id: ") + collection.id);
    } catch (...) {
      failure = std::current_exception();
    }
    // Handled after the catch block because C++ allows no co_await inside a handler; the exception
    // is carried out in `failure`.
    if (failure) {
      if (!alive.expired()) co_await store_.clearPendingCollectionId();
      ProjectLogger::error(lcHubs(), kPos + QStringLiteral("Failed to launch payment: ") + exceptionText(failure));
      if (hooks.hidePaymentLoading) hooks.hidePaymentLoading();
    }
    co_return;
  }
  ProjectLogger::info(lcHubs(), kPos + QStringLiteral("InitiatedInvoiceCollection - id: ") + collection.id +
                                    QStringLiteral(", ") + gateway->displayName() + QStringLiteral(" açılıyor"));
  std::exception_ptr failure;
  try {
    if (!hooks.launchDeviceCollection) throw std::runtime_error("local terminal flow is not available");
    // A collection without a usable amount is launched with 0.0, so the hook has to cope with that
    // value.
    co_await hooks.launchDeviceCollection(gateway, collection.id, collection.amount.value_or(0.0));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    ProjectLogger::error(lcHubs(), kPos + QStringLiteral("Failed to launch payment: ") + exceptionText(failure));
  }
}

// Answers none when the payload does not say clearly, which callers must keep apart from false.
// The first key in the list that is present and not null decides: {"isSuccessPayment": null,
// "IsSuccess": false} gives false, while {"isSuccessPayment": "true", "isSuccess": true} gives
// none, because the text ends the search.
std::optional<bool> CollectionPersistentHubEvents::resolveCollectionConfirmedSuccess(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  for (const char* key : {"isSuccessPayment", "IsSuccessPayment", "isSuccess", "IsSuccess"}) {
    auto it = payload.find(key);
    if (it != payload.end() && !it->is_null()) {
      if (it->is_boolean()) return it->get<bool>();
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Never refuses a payload: one that is not an object gives a confirmation with all fields unset,
// and an id that is empty or not a text is left unset.
CollectionConfirmation CollectionConfirmation::fromPayload(const Json& payload) {
  CollectionConfirmation out;
  out.success = CollectionPersistentHubEvents::resolveCollectionConfirmedSuccess(payload);
  if (!payload.is_object()) return out;
  auto text = [&](const char* camel) -> std::optional<QString> {
    const Json* value = camelOrPascal(payload, camel, true);
    if (!value || !value->is_string() || value->get<std::string>().empty()) return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
  };
  out.collectionId = text("collectionId");
  out.requestMessageId = text("requestMessageId");
  return out;
}

void CollectionPersistentHubEvents::handleConfirmed(const Json& payload) {
  const CollectionConfirmation confirmation = CollectionConfirmation::fromPayload(payload);
  ProjectLogger::info(lcHubs(), QStringLiteral("CollectionPersistentHub ExternalDevice: CollectionConfirmed alındı - id: ") +
                                    confirmation.collectionId.value_or(QStringLiteral("-")));
  // Without a hook the confirmation ends with the log line above. The hook is also called when
  // success is unknown, so it has to deal with that case.
  if (hooks_.collectionConfirmed) hooks_.collectionConfirmed(confirmation);
}

// Asks over the hub for a collection of the given invoices and answers the id of the message sent.
// It throws when the hub is not connected or the sending fails, so an id that comes back means the
// send went through without an error.
QCoro::Task<QString> CollectionPersistentHubEvents::initiateInvoiceCollection(QStringList invoiceIds, CollectionType type,
                                                                           std::optional<QString> description,
                                                                           QString partyId, double amount) {
  if (!service_->isConnected()) {
    ProjectLogger::info(lcHubs(), QStringLiteral("CollectionPersistentHub: ") + kNotConnectedInitiate);
    throw HubError(kNotConnectedInitiate);
  }
  Json payload = Json::object();
  Json ids = Json::array();
  for (const QString& id : invoiceIds) ids.push_back(id.toStdString());
  payload["invoiceIds"] = ids;
  payload["collectionType"] = wireValue(type);
  // An empty description or party id is left out of the payload altogether, while the amount is
  // always sent, even when it is 0.
  if (description && !description->isEmpty()) payload["description"] = description->toStdString();
  payload["amount"] = amount;
  if (!partyId.isEmpty()) payload["partyId"] = partyId.toStdString();
  const PersistentMessage message = PersistentMessage::create(QStringLiteral("InitiateInvoiceCollection"), payload);
  const QString name = QStringLiteral("InitiateInvoiceCollection");
  Json envelope = message.toJson();
  co_await sendOrLogFailure(service_, name, std::move(envelope));
  ProjectLogger::info(lcHubs(), QStringLiteral("CollectionPersistentHub: InitiateInvoiceCollection gönderildi - %1 fatura")
                                    .arg(invoiceIds.size()));
  co_return message.messageId;
}

// Confirms a collection by the way it came: through the relay when the store has a pairing for
// this collection id, with REST as the fallback, and otherwise over the hub. The hub way has no
// fallback and throws when there is no connection.
QCoro::Task<void> CollectionPersistentHubEvents::confirmCollection(CommitInvoiceCollectionRequest request) {
  std::weak_ptr<int> alive = alive_;
  const PersistentMessage message = PersistentMessage::create(QStringLiteral("ConfirmCollection"), request.toJson());
  if (const auto pairing = store_.pairingIdFor(request.collectionId)) {
    std::exception_ptr relayFailure;
    try {
      // Thrown inside the try so that a missing relay hook leads to the REST fallback like any
      // failed send.
      if (!hooks_.sendToPairing) throw RelaySendException(RelaySendException::Reason::notConnected);
      co_await hooks_.sendToPairing(*pairing, message.toJson());
      ProjectLogger::info(lcHubs(), QStringLiteral("CollectionPersistentHub: ConfirmCollection relay ile gönderildi"));
    } catch (...) {
      relayFailure = std::current_exception();
    }
    if (relayFailure) {
      ProjectLogger::info(lcHubs(), QStringLiteral("CollectionPersistentHub: ConfirmCollection relay ile gönderilemedi, REST ile onaylanacak: ") +
                                        exceptionText(relayFailure));
      // An exception from here leaves the method before the pairing is cleared, so a later attempt
      // for the same collection still finds it and tries the relay first.
      co_await commitViaRestTreatingFinalizedAsSuccess(request);
    }
    // Reached once the relay or REST has taken the confirmation; the pairing has then served its
    // purpose.
    if (!alive.expired()) co_await store_.clearCollectionPairingId();
    co_return;
  }
  if (!service_->isConnected()) {
    ProjectLogger::info(lcHubs(), QStringLiteral("CollectionPersistentHub: ") + kNotConnectedConfirm);
    throw HubError(kNotConnectedConfirm);
  }
  const QString name = QStringLiteral("ConfirmCollection");
  Json envelope = message.toJson();
  co_await sendOrLogFailure(service_, name, std::move(envelope));
  ProjectLogger::info(lcHubs(), QStringLiteral("CollectionPersistentHub: ConfirmCollection gönderildi"));
}

// Commits over REST and counts "already finalized" as success, since the collection is then
// settled, for instance by an earlier attempt that got through although it was reported as failed.
// Any other error goes on to the caller.
QCoro::Task<void> CollectionPersistentHubEvents::commitViaRestTreatingFinalizedAsSuccess(
    CommitInvoiceCollectionRequest request) {
  std::exception_ptr failure;
  QString text;
  try {
    if (!hooks_.commitOverRest) throw std::runtime_error("collection commit over REST is not available");
    co_await hooks_.commitOverRest(request);
    ProjectLogger::info(lcHubs(), QStringLiteral("CollectionPersistentHub: ConfirmCollection REST ile onaylandı"));
  } catch (const std::exception& e) {
    failure = std::current_exception();
    text = QString::fromUtf8(e.what());
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // Recognised by the text of the error alone, so `kAlreadyFinalized` has to keep matching the
  // wording that the hook's exception carries. An exception not derived from std::exception leaves
  // no text to search.
  if (text.contains(kAlreadyFinalized)) {
    ProjectLogger::info(lcHubs(), QStringLiteral("CollectionPersistentHub: Tahsilat zaten sonuçlandırılmış, başarı sayıldı"));
    co_return;
  }
  std::rethrow_exception(failure);
}

QCoro::Task<void> CollectionPersistentHubEvents::clearPairingIfMatches(QString pairingId) {
  // Only the pairing the stored collection belongs to may clear it: with "A" stored, the closing
  // of "B" changes nothing, and the confirmation still goes to "A".
  if (store_.storedCollectionPairingId() != pairingId) co_return;
  co_await store_.clearCollectionPairingId();
  ProjectLogger::info(lcHubs(), QStringLiteral("CollectionPersistentHub: Pairing kapandi, temizlendi"));
}

}  // namespace oklavo::hub
