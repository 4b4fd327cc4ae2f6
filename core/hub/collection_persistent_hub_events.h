#pragma once
// The message layer of the collection hub. An external device sends
// "InitiateInvoiceCollection"; the back-end pushes
// "InitiatedInvoiceCollection" to the POS till, which takes the money on its
// terminal or in the partner payment app and commits the outcome with
// "ConfirmCollection" (or over REST when the collection came through a
// linked till's relay that is gone); the back-end then pushes
// "CollectionConfirmed" and the result is shown.
//
// Every push is acknowledged, checked against the ids seen in the last
// 600 s and handed by its type; an unknown type is recorded as seen too.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/cache/payment_pairing_stores.h"
#include "core/enum/collection_type.h"
#include "core/hub/hub_messages.h"
#include "core/hub/persistent_hub_service.h"
#include "core/payment_device/recovery_route_calls.h"
#include "core/utils/event_channel.h"

namespace oklavo {
class MasterRelayCoordinator;
class PaymentDeviceGateway;
}

namespace oklavo::hub {

// A "CollectionConfirmed" push: the success flag (none when it carries
// none), the collection id ("collectionId" or "CollectionId") and the message
// id of the "InitiateInvoiceCollection" it answers ("requestMessageId" or
// "RequestMessageId"), each none when absent.
struct CollectionConfirmation {
  std::optional<bool> success;
  std::optional<QString> collectionId;
  std::optional<QString> requestMessageId;
  static CollectionConfirmation fromPayload(const Json& payload);
};

// What the collection flow needs of the payment side; the composition root
// fills it in. Unset functions do nothing (or fail, where a result is needed).
struct CollectionHubHooks {
  // The terminal gateway of the stored integration; none for the partner app.
  std::function<std::shared_ptr<const PaymentDeviceGateway>()> configuredGateway;
  std::function<QCoro::Task<void>(QString collectionId)> launchPartnerApp;
  std::function<QCoro::Task<void>(std::shared_ptr<const PaymentDeviceGateway> gateway, QString collectionId,
                                  double amount)>
      launchDeviceCollection;
  // Ends the payment loading state.
  std::function<void()> hidePaymentLoading;
  // POST /App/Party/CommitInvoiceCollection; fails with the refusal's error
  // code in its text.
  std::function<QCoro::Task<void>(CommitInvoiceCollectionRequest)> commitOverRest;
  // Sends an envelope back over a linked till's relay pairing; unset: no relay.
  std::function<QCoro::Task<void>(QString pairingId, Json envelope)> sendToPairing;
  // The outcome pushed by the back-end: success, failure or unknown, and the
  // collection it names.
  std::function<void(CollectionConfirmation confirmation)> collectionConfirmed;
};

class CollectionPersistentHubEvents {
 public:
  static inline const QString kNotConnectedInitiate =
      QStringLiteral("CollectionPersistentHub not connected, cannot initiate collection");
  static inline const QString kNotConnectedConfirm =
      QStringLiteral("CollectionPersistentHub not connected, cannot confirm collection");
  static inline const QString kAlreadyFinalized = QStringLiteral("Error.CollectionAttemptAlreadyFinalized");

  CollectionPersistentHubEvents(std::shared_ptr<CollectionPersistentHubService> service,
                                std::shared_ptr<CacheService> settings, CollectionHubHooks hooks = {},
                                Clock* clock = nullptr);

  QCoro::Task<void> initialize();
  // Fails when the hub is not connected or the send fails; gives the message
  // id of the sent message, which the back-end's confirmation names.
  QCoro::Task<QString> initiateInvoiceCollection(QStringList invoiceIds, CollectionType type,
                                              std::optional<QString> description, QString partyId, double amount);
  // Over the relay pairing the collection came from (REST when that fails),
  // else over the hub.
  QCoro::Task<void> confirmCollection(CommitInvoiceCollectionRequest request);
  // The first present of isSuccessPayment, IsSuccessPayment, isSuccess,
  // IsSuccess; none when none is a boolean.
  static std::optional<bool> resolveCollectionConfirmedSuccess(const Json& payload);

  // A relayed device message from a linked till (the master's relay).
  void receiveRelayed(const Json& envelope);
  // Listens to the till link of a master till, where its parts are
  // registered: the relay registrar's removed pairings and the master
  // relay's device messages and closed pairings. Each is listened to once
  // (the relay again only when another one was registered since); runs at
  // construction, at every `initialize` and when the master runtime
  // registers its relay.
  void attachTillLinkListeners();
  // Clears the stored pairing when it is this one.
  QCoro::Task<void> clearPairingIfMatches(QString pairingId);

  void setHooks(CollectionHubHooks hooks) { hooks_ = std::move(hooks); }
  CurrentCollectionPaymentStore& store() { return store_; }

 private:
  void registerReceiver();
  void receive(const Json& args, bool relayed);
  QCoro::Task<void> handleInitiated(Json payload, bool relayed);
  void handleConfirmed(const Json& payload);
  QCoro::Task<void> commitViaRestTreatingFinalizedAsSuccess(CommitInvoiceCollectionRequest request);

  void attachRegistrarListener();
  void attachRelayListener();

  std::shared_ptr<CollectionPersistentHubService> service_;
  CurrentCollectionPaymentStore store_;
  CollectionHubHooks hooks_;
  bool onConnectedInstalled_ = false;
  MessageDedupCache dedup_;
  std::unique_ptr<EventSubscription> registrarRemovals_;
  std::weak_ptr<MasterRelayCoordinator> attachedRelay_;
  std::unique_ptr<EventSubscription> relayMessages_;
  std::unique_ptr<EventSubscription> relayClosures_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo::hub
