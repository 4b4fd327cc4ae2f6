#pragma once
// The message layer of the sales hub: every "ReceiveDeviceMessage" push is
// read as an envelope, acknowledged ("ConfirmReceipt"), checked against the
// ids seen in the last 600 s and handed by its type to one handler; sale
// operations go out as envelopes through `send`. A queue keeps tasks that
// must run after the next successful re-initialisation.
//
// Between linked tills (sales_hub_relay.cpp): a master till running the
// master relay takes its linked tills' device messages from it, runs their
// requests and answers them over the relay; a linked till waits for its
// master's answers with a timer of its own.
//
// The handlers of the sale operations are registered by the payment flow
// (`setMessageHandler`); a push of a known type whose handler is not
// registered is acknowledged, logged and left unmarked.
//
// A message whose boolean fields ("isCompletedSale", "isSuccessPayment",
// "isTerminal", "isSuccess") hold another kind than a boolean or null is a
// bad message: it is logged and dropped before it is acknowledged or marked
// seen, so a later correct copy is still handled.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/config/client_type.h"
#include "core/payment_device/commit_sale.h"
#include "core/hub/hub_messages.h"
#include "core/hub/persistent_hub_service.h"
#include "core/till_link/till_link_ports.h"

namespace oklavo::hub {

// A thin reader over a payload map: the camelCase key first, then its
// PascalCase twin. A payload that is not an object reads as empty.
class HubPayload {
 public:
  explicit HubPayload(const Json& payload);
  const Json* raw(const char* key) const;
  QString string(const char* key) const;
  std::optional<QString> stringOrNull(const char* key) const;
  // A boolean, or none for null and missing; another kind throws
  // `JsonReadError` (receivers check the flags before a handler runs).
  std::optional<bool> boolOrNull(const char* key) const;
  // An integer unchanged, another number truncated, a decimal text parsed.
  std::optional<int> intOrNull(const char* key) const;

 private:
  const Json* object_;
};

class SalesPersistentHubEvents {
 public:
  using MessageHandler = std::function<void(const Json& payload)>;
  using Task = std::function<QCoro::Task<void>()>;

  // The types of the dispatch table, in order.
  static const QStringList& messageTypes();
  // Requests a linked till hands to its master instead of the back-end.
  static const QStringList& relayTypes();

  // `clock` keeps the de-duplication window, `timers` the wait before a
  // repeated send; the process defaults when null.
  explicit SalesPersistentHubEvents(std::shared_ptr<SalesPersistentHubService> service,
                                    std::function<ClientType()> clientType = {}, Clock* clock = nullptr,
                                    TimerSource* timers = nullptr);

  QCoro::Task<void> initialize();
  // Listens to the master relay now, when one was registered after this
  // hub's receiver (the master runtime calls it once it registered one).
  void attachTillLinkListeners() { attachRelayListener(); }
  void scheduleOnReconnect(Task task);
  bool isConnected() const;
  int pendingReconnectTasks() const { return int(reconnectQueue_.size()); }

  // The user text for a failed hub request.
  static QString getErrorMessage(const QString& error, const QString& fallback);
  // Trimmed, one leading "s-" removed.
  static QString normalizeSaleId(const QString& saleId);

  // Registration point of a handler of the dispatch table.
  void setMessageHandler(const QString& type, MessageHandler handler);
  bool hasMessageHandler(const QString& type) const;
  // Sales events relayed by the master till (and the master's own
  // "BringPaymentDeviceToForeground"): handled like hub pushes, neither
  // acknowledged nor de-duplicated.
  void dispatchRelayedMessage(const QString& type, const Json& payload);
  // Sends one envelope; fails when it could not be handed on. On a linked
  // till the requests its master serves (`relayTypes`) go to the master: over
  // the local link, or over the hub bridge with a wait for the answer.
  QCoro::Task<void> send(SalesPersistentMessage message, QString label, bool forceInvoke = false);

  // Sale cancel. "CancelSale" for a sale reference; fails as `send` fails.
  QCoro::Task<void> cancelSale(QString saleRefId, std::optional<double> amount, std::optional<QString> correlationId);
  // "CommitCancelSale" for the original sale id when one is given, else the
  // sale id; offered to the master relay first.
  QCoro::Task<void> commitCancelSale(QString saleId, std::optional<QString> correlationId, bool isSuccess,
                                     std::optional<QString> originalId);
  // The relay part alone: true when the master relay took the message.
  QCoro::Task<bool> commitCancelSaleViaRelay(QString saleId, std::optional<QString> correlationId, bool isSuccess,
                                             std::optional<QString> originalId);

  // The external device reloads its active basket after a reconnect; set by
  // the composition root (the basket lives in its feature).
  Task refreshActiveBasket;

  // ---- the relay between linked tills

  // The wait of a linked till for its master's answer to a request bridged
  // over the relay: the suspended-sales list, and every other request.
  static constexpr qint64 kSuspendedListAnswerMs = 30000;
  static constexpr qint64 kSlaveAnswerMs = 300000;
  // The answer type a bridged request waits for; empty for none.
  static QString slaveResultTypeOf(const QString& requestType);
  // The request a relayed push of a linked till is run as on its master.
  static QString relayedRequestTypeOf(const QString& pushType);

  // This till runs as a linked till (slave mode); unset: never.
  std::function<bool()> slaveModeOn;
  // The current basket's correlation id for the answers to linked tills.
  std::function<std::optional<QString>()> correlationId;

  // Sends a message to the linked till over the master relay's bridged
  // pairing; false (not relayed) without a master relay or a bridged
  // pairing, inside a relayed request, or when the relay refused it.
  QCoro::Task<bool> sendMasterRelayMessage(SalesPersistentMessage message, QString label);
  bool slaveRequestTimerActive(const QString& answerType) const;

  // ---- start and confirm of a sale

  // The one ConfirmSale this till sent and waits a "SaleConfirmed" for.
  struct PendingConfirmAttempt {
    QString saleId;  // normalised
    std::optional<bool> expectedSuccess;
    QString messageId;
    std::shared_ptr<const int> token;
  };
  static constexpr qint64 kSaleResultTimeoutMs = 300000;

  // Sends "StartSale" with the StartSale record; on a linked till bridged
  // over the relay, arms the sale-result timer. Fails as `send` fails.
  QCoro::Task<void> startSale(Json startSaleRecord);
  // Sends "ConfirmSale" and remembers it as the pending attempt (replacing
  // an earlier one). With `forceInvoke` the hub's connection check is skipped
  // and the send is bounded by `invokeTimeout`. A failure empties the slot
  // when it still holds this attempt, and reaches the caller.
  QCoro::Task<void> confirmSale(CommitSaleRequest request, bool forceInvoke = false,
                                std::chrono::milliseconds invokeTimeout = std::chrono::seconds(10));
  // Tells that the terminal is busy with this sale; never fails.
  QCoro::Task<void> sendPaymentInProgress(QString saleId, QString reasonCode, QString message);

  const std::optional<PendingConfirmAttempt>& pendingConfirmAttempt() const { return pendingConfirm_; }
  // The pending attempt a "SaleConfirmed" answers (by operation id, else
  // message id, else sale id), taken out of the slot; none when it answers
  // none.
  std::optional<PendingConfirmAttempt> takeMatchingAttempt(const std::optional<QString>& messageId,
                                                           const std::optional<QString>& operationId,
                                                           const std::optional<QString>& saleId);

  // Whether this till is a linked till bridged over the relay (the only one
  // that arms the sale-result timer); what runs when the timer expires.
  std::function<bool()> bridgedOverRelay;
  std::function<void()> onSaleResultTimeout;
  // This till serves linked tills (their payment-in-progress notices are
  // broadcast to them); unset: never.
  std::function<bool()> servesLinkedTills;
  std::function<void(const QString& type, const Json& payload)> broadcastToLinkedTills;
  void cancelSaleResultTimeout();
  bool saleResultTimerActive() const { return saleResultTimer_.isActive(); }
  // A StartSale this till sent whose outcome has not come yet: the till
  // knows the sale is its own from its own request, before (or without) the
  // back-end's "SaleStarted". Set when the StartSale was handed on; cleared
  // by the sale's outcome, its failure or the result time-out.
  bool ownStartSaleOutstanding() const { return ownStartSale_; }
  void clearOwnStartSale() { ownStartSale_ = false; }

 private:
  void registerReceiver();
  void receive(const Json& args, bool relayed);
  void dispatch(const SalesPersistentMessage& message, const Json& payload, bool relayed);
  // The relay between linked tills (sales_hub_relay.cpp).
  void attachRelayListener();
  QCoro::Task<void> recordSalePairing(Json payload, bool relayed);
  QCoro::Task<void> clearPairingIfMatches(QString pairingId);
  QCoro::Task<bool> sendConfirmSaleToRelay(QString saleId, Json envelope);
  QCoro::Task<void> routeRelayedSlaveRequest(SalesPersistentMessage message, std::optional<QString> pairingId);
  QCoro::Task<void> sendRelayedSlaveResult(SalesRelayMessage result, SalesRelayMessage request);
  void armSlaveRequestTimeout(const QString& requestType, const Json& payload);
  void onSlaveRequestTimeout(const QString& key, const QString& requestType, const Json& payload);
  void resolveSlaveRequest(const QString& type);
  std::optional<QString> bridgedPairingId() const;
  QCoro::Task<void> drainReconnectQueue();
  QCoro::Task<void> refreshAfterReconnect();

  std::shared_ptr<SalesPersistentHubService> service_;
  std::function<ClientType()> clientType_;
  bool handlersRegistered_ = false;
  bool onConnectedInstalled_ = false;
  std::map<QString, MessageHandler> handlers_;
  std::deque<Task> reconnectQueue_;
  MessageDedupCache dedup_;
  TimerSource& timers_;
  std::optional<PendingConfirmAttempt> pendingConfirm_;
  TimerHandle saleResultTimer_;
  bool ownStartSale_ = false;
  std::map<QString, TimerHandle> slaveTimers_;
  std::unique_ptr<EventSubscription> relayMessages_;
  std::unique_ptr<EventSubscription> relayClosures_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo::hub
