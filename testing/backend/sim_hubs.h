#pragma once
// The simulated back-end's three persistent hubs ("/salesPersistentHub",
// "/basketPersistentHub", "/collectionPersistentHub") on the server's port,
// speaking the JSON hub protocol (version 1) as the real back-end does:
// negotiate (version 1) over HTTP, the web-socket upgrade with the
// connection token, the handshake, invocations with completions, server
// pings and close messages.
//
// Methods: "SendDeviceMessage" (an envelope), "ConfirmReceipt" (a message id),
// "Heartbeat". On the basket hub a device message is a basket command: it is
// answered by the same basket book the REST endpoints use and the changed
// basket is pushed back ("ReceiveDeviceMessage"). Pushes of the sales and
// collection hubs are delivered again every re-delivery interval, and to
// every new connection of their user, until "ConfirmReceipt" names them.
//
// Users are told apart by their "Authorization" value, as the REST endpoints
// do; the web socket also takes the token from "access_token" in the query.
// A negotiation without a live user token is refused with 401.
//
// Scriptable faults: refusing negotiations, a handshake error, closing with
// an error text ("Unauthorized"), dropping every socket without a close,
// not answering (no pings, no Heartbeat completions), delaying and failing
// completions.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWebSocket>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_basket.h"

namespace oklavo::sim {

// `relay` ("/linkedDeviceRelayHub") is served only once a handler is set
// (`setHandler`, see sim_relay_hub.h); until then it refuses every token.
// `standby` ("/linkedDeviceStandbyHub") is reached without a bearer token
// (its handler decides what each call may do) and is served only once a
// handler is set.
enum class SimHub { sales, basket, collection, relay, standby };
QString simHubPath(SimHub hub);

// One invocation on a hub that has a handler of its own.
struct SimHubCall {
  int clientId = 0;
  QString owner;  // "Bearer <token>"
  QString target;
  Json arguments;
  std::optional<QString> invocationId;
};

// Serves one hub's own methods over this server's protocol plumbing.
// "Heartbeat" is answered for it.
class SimHubHandler {
 public:
  virtual ~SimHubHandler() = default;
  virtual bool acceptsToken(const QString& token) const = 0;
  // After the handshake of a connection whose token it accepted.
  virtual void connected(int clientId, const QString& owner) = 0;
  // Must answer the call (`SimHubs::completeCall`) unless it has no id.
  virtual void invoke(const SimHubCall& call) = 0;
  virtual void disconnected(int clientId) = 0;
};

struct SimHubInvocation {
  SimHub hub;
  QString owner;
  QString target;
  Json arguments;
};

class SimHubs : public QObject {
  Q_OBJECT

 public:
  SimHubs(BackendServer& server, std::shared_ptr<SimBasketBook> book, QObject* parent = nullptr);
  ~SimHubs() override;

  // Which user tokens are live; the server's user sessions when unset (a
  // test of a restarted back-end accepts the tokens of the one before).
  std::function<bool(const QString& token)> tokenCheck;

  // Device messages of the sales and collection hubs: an error text fails
  // the invocation; none completes it. Unset: every one completes.
  std::function<std::optional<QString>(SimHub hub, const QString& owner, const Json& envelope)> onDeviceMessage;

  // Intervals; tests make them short.
  std::chrono::milliseconds keepAliveInterval{15000};
  std::chrono::milliseconds redeliveryInterval{5000};

  // Pushes one device message to the user's connections of the hub (every
  // connection when `owner` is empty); returns its message id. Sales and
  // collection pushes are kept until confirmed.
  QString push(SimHub hub, const QString& owner, const QString& type, Json payload);
  // Pushes an envelope exactly as given (for duplicates and odd envelopes).
  void pushEnvelope(SimHub hub, const QString& owner, Json envelope, bool keepUntilConfirmed);
  // Sends raw text frames to every connection of the hub.
  void sendRaw(SimHub hub, const QString& frame);

  // Faults.
  void refuseNegotiations(int count, int status = 503) { refuseNegotiations_ = count, refuseStatus_ = status; }
  void failNextHandshake(const QString& error) { handshakeError_ = error; }
  // Sends a close message with `error` to every connection of the hub and
  // closes the sockets.
  void closeAll(SimHub hub, const QString& error);
  // Ends every socket of every hub without a close message or frame.
  void dropAll();
  // While on, the hubs send no pings and complete no invocation.
  void setSilent(bool silent) { silent_ = silent; }
  // The next invocation of `target` completes only after `delay`.
  void delayNextCompletion(const QString& target, std::chrono::milliseconds delay) { delays_[target].push_back(delay); }
  // The next invocation of `target` completes with this error.
  void failNextCompletion(const QString& target, const QString& error) { failures_[target].push_back(error); }

  // What the hubs saw.
  int connectionCount(SimHub hub) const;
  int negotiationCount(SimHub hub) const { return negotiations_.count(hub) ? negotiations_.at(hub) : 0; }
  int clientPings(SimHub hub) const { return clientPings_.count(hub) ? clientPings_.at(hub) : 0; }
  const std::vector<SimHubInvocation>& invocations() const { return invocations_; }
  std::vector<SimHubInvocation> invocationsOf(SimHub hub, const QString& target) const;
  QStringList confirmedIds() const { return confirmed_; }
  // Device messages sent to a connection, re-deliveries included.
  int deliveryCount() const { return deliveries_; }
  int unconfirmedCount() const { return int(unconfirmed_.size()); }
  // The upgrade requests' "Authorization" values, in order.
  QStringList upgradeAuthorizations() const { return upgradeAuthorizations_; }

  // Hub handlers: one per hub, not owned; none removes it.
  void setHandler(SimHub hub, SimHubHandler* handler);
  void completeCall(const SimHubCall& call, Json result, std::optional<QString> error = std::nullopt);
  // A server-to-client invocation (no answer asked) to one connection.
  void sendEvent(int clientId, const QString& target, Json arguments);
  // Ends one connection without a close message.
  void dropClient(int clientId) { remove(clientId); }

  // A new envelope {messageId, type, payload, timestamp}.
  static Json envelope(const QString& type, Json payload);

 private:
  struct Client;
  struct Stored {
    SimHub hub;
    QString owner;
    Json envelope;
    qint64 sentAtMs = 0;
  };

  SimResponse negotiate(SimHub hub, const SimRequest& request);
  void accept(SimHub hub, std::unique_ptr<QWebSocket> socket);
  void onText(Client& client, const QString& text);
  void onMessage(Client& client, const Json& message);
  void invoke(Client& client, const QString& target, const Json& arguments, const std::optional<QString>& invocationId);
  void complete(Client& client, const QString& target, const std::optional<QString>& invocationId, Json result,
                std::optional<QString> error);
  void basketCommand(Client& client, const Json& envelope, const std::optional<QString>& invocationId);
  void deliver(const Stored& stored);
  void redeliver();
  void sendRecord(Client& client, const Json& message);
  void remove(int clientId);
  Client* findClient(int clientId);
  static std::optional<QString> bearerValue(const QString& authorization);
  bool tokenIsLive(SimHub hub, const QString& token) const;

  BackendServer& server_;
  std::shared_ptr<SimBasketBook> book_;
  std::vector<std::unique_ptr<Client>> clients_;
  // connection token -> hub, owner
  std::map<QString, std::pair<SimHub, QString>> tokens_;
  std::map<QString, Stored> unconfirmed_;
  std::map<SimHub, int> negotiations_;
  std::map<SimHub, int> clientPings_;
  int deliveries_ = 0;
  std::vector<SimHubInvocation> invocations_;
  QStringList confirmed_;
  QStringList upgradeAuthorizations_;
  int refuseNegotiations_ = 0;
  int refuseStatus_ = 503;
  std::optional<QString> handshakeError_;
  bool silent_ = false;
  std::map<QString, std::deque<std::chrono::milliseconds>> delays_;
  std::map<QString, std::deque<QString>> failures_;
  std::map<SimHub, SimHubHandler*> handlers_;
  int nextId_ = 1;
  std::unique_ptr<QObject> redeliveryContext_;
  QElapsedTimer uptime_;
};

}  // namespace oklavo::sim
