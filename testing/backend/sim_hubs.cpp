/*
 * Simulates a push-hub server over WebSockets on top of BackendServer. A client first posts to a
 * hub's negotiate route for a connection token, then opens a socket with it, and accept() uses the
 * token up. onText() cuts incoming text into records, runs the handshake and passes later records
 * through onMessage() to invoke(), whose calls are answered by complete(). Pushes go out through
 * deliver(), and those kept in unconfirmed_ are sent again by a timer until ConfirmReceipt removes
 * them. Timers and socket signals hold client ids, not pointers, and look the client up when they
 * fire.
 */
#include "testing/backend/sim_hubs.h"

#include <QDateTime>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include "core/utils/json_limits.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

// Ends each record on the wire; one socket message may hold several records or only part of one.
constexpr char16_t kSeparator = 0x1E;
// A record longer than this closes the connection, as a server's message
// size limit does.
constexpr qsizetype kMaxRecordChars = 4 * 1024 * 1024;

// Gives nothing for a non-object, a missing key or a value that is not a string, so client JSON
// can be read without checking its shape first. The number 5 counts as absent, "" as present and
// empty.
std::optional<QString> textOf(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return toQString(*it);
}

// Ties a basket command to the HTTP method of its REST request and to the type of the push that
// reports its effect. restTwin() reads the method, basketCommand() the push type; a new command
// needs a row here and a path branch in restTwin().
struct BasketRoute {
  const char* type;
  const char* method;
  const char* pushType;
};

const BasketRoute kBasketRoutes[] = {
    {"GetActiveBasket", "GET", "ActiveBasketLoaded"},
    {"AddBasketItem", "POST", "AddedBasketItem"},
    {"DeleteBasketItem", "DELETE", "DeletedBasketItem"},
    {"UpdateQuantityBasketItem", "PUT", "UpdatedQuantityBasketItem"},
    {"UpdatePriceBasketItem", "PUT", "UpdatedPriceBasketItem"},
    {"ApplyDiscount", "PUT", "AppliedDiscount"},
    {"ApplyProductDiscount", "PUT", "AppliedProductDiscount"},
    {"CancelBasket", "DELETE", "CanceledBasket"},
    {"ActivateParkingBasket", "PUT", "ActivatedParkingBasket"},
    {"DeleteParkingBasket", "DELETE", "DeletedParkingBasket"},
    {"ListParkingBaskets", "GET", "ParkingBasketsLoaded"},
};

// The REST request that does what a basket command asks.
std::optional<SimRequest> restTwin(const QString& type, const Json& payload, const QString& owner) {
  const BasketRoute* route = nullptr;
  for (const auto& candidate : kBasketRoutes) {
    if (type == QLatin1String(candidate.type)) route = &candidate;
  }
  if (!route) return std::nullopt;
  SimRequest request;
  request.method = QString::fromLatin1(route->method);
  // The owner already has the form "Bearer abc", so it serves as the header value unchanged.
  request.headers.emplace_back(QStringLiteral("Authorization"), owner);
  // A payload that is not an object becomes an empty one, which leaves missing fields for the REST
  // side to judge.
  const Json body = payload.is_object() ? payload : Json::object();
  const auto text = [&](const char* key) { return textOf(body, key).value_or(QString()); };
  if (type == QLatin1String("GetActiveBasket")) {
    request.path = QStringLiteral("/App/Basket/GetActiveBasket");
  } else if (type == QLatin1String("AddBasketItem")) {
    request.path = QStringLiteral("/App/Basket/AddBasketItem");
  } else if (type == QLatin1String("DeleteBasketItem")) {
    request.path = QStringLiteral("/App/Basket/DeleteBasketItem/%1/%2").arg(text("basketId"), text("lineId"));
  } else if (type == QLatin1String("UpdateQuantityBasketItem")) {
    request.path = QStringLiteral("/App/Basket/UpdateQuantity");
  } else if (type == QLatin1String("UpdatePriceBasketItem")) {
    request.path = QStringLiteral("/App/Basket/UpdatePrice");
  } else if (type == QLatin1String("ApplyDiscount")) {
    request.path = QStringLiteral("/App/Basket/ApplyDiscount");
  } else if (type == QLatin1String("ApplyProductDiscount")) {
    request.path = QStringLiteral("/App/Basket/ApplyProductDiscount");
  } else if (type == QLatin1String("CancelBasket")) {
    request.path = QStringLiteral("/App/Basket/CancelBasket/%1").arg(text("id"));
  } else if (type == QLatin1String("ActivateParkingBasket")) {
    request.path = QStringLiteral("/App/Basket/ActivateParkingBasket");
  } else if (type == QLatin1String("DeleteParkingBasket")) {
    request.path = QStringLiteral("/App/Basket/DeleteParkingBasket");
    request.query.emplace_back(QStringLiteral("BasketId"), text("basketId"));
  } else if (type == QLatin1String("ListParkingBaskets")) {
    request.path = QStringLiteral("/App/Basket/ListParkingBaskets");
    if (auto term = textOf(body, "searchTerm")) request.query.emplace_back(QStringLiteral("searchTerm"), *term);
    // Missing or non-numeric paging values fall back to the default: {"page": 3} gives page=3 and
    // pageSize=20.
    auto number = [&](const char* key, int fallback) {
      auto it = body.find(key);
      return it != body.end() && it->is_number() ? QString::number(it->get<int>()) : QString::number(fallback);
    };
    request.query.emplace_back(QStringLiteral("page"), number("page", 1));
    request.query.emplace_back(QStringLiteral("pageSize"), number("pageSize", 20));
  }
  // Routes are matched on the encoded path, and no URL is parsed for this request, so it has to be
  // set by hand.
  request.encodedPath = request.path;
  // A SimRequest holds its body both parsed and as bytes; both are filled from the same payload so
  // that they agree. GET and DELETE commands carry their values in the path or query instead.
  if (request.method == QLatin1String("POST") || request.method == QLatin1String("PUT")) {
    request.json = body;
    request.body = QByteArray::fromStdString(body.dump());
  }
  return request;
}

}  // namespace

// The constructor derives both entry points of a hub from this path, for example
// "/basketPersistentHub" for the socket and "/basketPersistentHub/negotiate" for the POST.
QString simHubPath(SimHub hub) {
  switch (hub) {
    case SimHub::sales: return QStringLiteral("/salesPersistentHub");
    case SimHub::basket: return QStringLiteral("/basketPersistentHub");
    case SimHub::collection: return QStringLiteral("/collectionPersistentHub");
    case SimHub::relay: return QStringLiteral("/linkedDeviceRelayHub");
    case SimHub::standby: return QStringLiteral("/linkedDeviceStandbyHub");
  }
  return {};
}

// One socket connection, from an accepted upgrade until remove(). The socket's signal handlers are
// tied to context, so destroying it cuts them off. buffer keeps text whose separator has not come
// yet, and pings stays null until the handshake is done. owner is "Bearer " plus the token, or
// empty for an anonymous standby connection; deliver() compares it as a whole.
struct SimHubs::Client {
  int id = 0;
  SimHub hub = SimHub::sales;
  QString owner;
  QString connectionId;
  std::unique_ptr<QWebSocket> socket;
  std::unique_ptr<QObject> context;
  std::unique_ptr<QTimer> pings;
  QString buffer;
  bool handshaken = false;
};

SimHubs::SimHubs(BackendServer& server, std::shared_ptr<SimBasketBook> book, QObject* parent)
    : QObject(parent), server_(server), book_(std::move(book)) {
  // hub is captured by value because the loop variable is gone when the callbacks run.
  for (SimHub hub : {SimHub::sales, SimHub::basket, SimHub::collection, SimHub::relay, SimHub::standby}) {
    server_.route(QStringLiteral("POST"), simHubPath(hub) + QStringLiteral("/negotiate"),
                  [this, hub](const SimRequest& request) { return negotiate(hub, request); });
    server_.acceptWebSockets(simHubPath(hub), [this, hub](std::unique_ptr<QWebSocket> socket) {
      accept(hub, std::move(socket));
    });
  }
  uptime_.start();
  // This object is the timer's parent and the receiver of its signal, so deleting it ends
  // redelivery. The 20 ms tick sets how finely redeliveryInterval is kept.
  redeliveryContext_ = std::make_unique<QObject>();
  auto* timer = new QTimer(redeliveryContext_.get());
  timer->setInterval(20);
  connect(timer, &QTimer::timeout, redeliveryContext_.get(), [this] { redeliver(); });
  timer->start();
}

SimHubs::~SimHubs() {
  // Handlers are children of the hubs and go with them.
  handlers_.clear();
  // The context goes first because it ends the signal connections: otherwise the disconnected
  // signal from abort() could call remove() and erase from clients_ in the middle of this loop.
  for (auto& client : clients_) {
    client->context.reset();
    client->pings.reset();
    if (client->socket) client->socket->abort();
  }
}

// Wraps a push payload. The fresh UUID in messageId is what ConfirmReceipt later names, and the
// timestamp is in UTC, unlike the local time in SimResponse::meta().
Json SimHubs::envelope(const QString& type, Json payload) {
  Json out = Json::object();
  out["messageId"] = toJson(QUuid::createUuid().toString(QUuid::WithoutBraces));
  out["type"] = toJson(type);
  out["payload"] = std::move(payload);
  out["timestamp"] = toJson(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
  return out;
}

// The scheme is matched in any letter case and outer spaces are dropped: " bearer  abc " gives
// "abc". Callers put "Bearer " back in front, so a token yields the same owner text however the
// client wrote the scheme.
std::optional<QString> SimHubs::bearerValue(const QString& authorization) {
  const QString trimmed = authorization.trimmed();
  if (!trimmed.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive)) return std::nullopt;
  const QString token = trimmed.mid(7).trimmed();
  if (token.isEmpty()) return std::nullopt;
  return token;
}

// The order decides who judges the token: a handler set for the hub comes first, and the relay hub
// has no other judge. The remaining hubs ask tokenCheck when it is set, and the server's sessions
// otherwise.
bool SimHubs::tokenIsLive(SimHub hub, const QString& token) const {
  if (auto handler = handlers_.find(hub); handler != handlers_.end()) return handler->second->acceptsToken(token);
  if (hub == SimHub::relay) return false;
  if (tokenCheck) return tokenCheck(token);
  return SimSessions::of(server_).userOfToken(token).has_value();
}

SimResponse SimHubs::negotiate(SimHub hub, const SimRequest& request) {
  // Counted before the checks, so refused attempts are included.
  ++negotiations_[hub];
  // A countdown shared by the hubs: at 2, the next two calls get refuseStatus_ and the third goes
  // through the normal checks.
  if (refuseNegotiations_ > 0) {
    --refuseNegotiations_;
    return SimResponse::raw(refuseStatus_, QByteArrayLiteral("Service unavailable"), "text/plain");
  }
  if (request.queryValue(QStringLiteral("negotiateVersion")) != QStringLiteral("1")) {
    return SimResponse::json(400, {{"error", "negotiateVersion 1 is required"}});
  }
  const auto token = bearerValue(request.header(QStringLiteral("Authorization")).value_or(QString()));
  if (hub == SimHub::standby) {
    // Anonymous: a standby client sends no token at all.
    if (!handlers_.count(hub)) return SimResponse::raw(404, QByteArray(), "text/plain");
  } else if (!token || !tokenIsLive(hub, *token)) {
    return SimResponse::raw(401, QByteArray(), "text/plain");
  }
  // nextId_ also numbers the clients in accept(), so the number in this text is not the client id.
  // The upgrade must present the connection token, not this id.
  const QString connectionId = QStringLiteral("conn-%1").arg(nextId_++);
  const QString connectionToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // The hub is stored with the token because accept() refuses a token negotiated for a different
  // hub.
  tokens_[connectionToken] = {hub, hub == SimHub::standby ? QString() : QStringLiteral("Bearer ") + *token};
  Json body = Json::object();
  body["negotiateVersion"] = 1;
  body["connectionId"] = toJson(connectionId);
  body["connectionToken"] = toJson(connectionToken);
  body["availableTransports"] = Json::array({Json{{"transport", "WebSockets"}, {"transferFormats", Json::array({"Text", "Binary"})}}});
  return SimResponse::json(200, body);
}

SimHubs::Client* SimHubs::findClient(int clientId) {
  for (auto& client : clients_) {
    if (client->id == clientId) return client.get();
  }
  return nullptr;
}

void SimHubs::accept(SimHub hub, std::unique_ptr<QWebSocket> socket) {
  const QNetworkRequest upgrade = socket->request();
  const QUrlQuery query(socket->requestUrl());
  const QString connectionToken = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
  QString authorization = QString::fromUtf8(upgrade.rawHeader("Authorization"));
  // Recorded before the checks and from the header alone, so a client that sends its token only as
  // access_token leaves an empty entry.
  upgradeAuthorizations_ << authorization;
  // The header wins over the query item. The added prefix lets bearerValue() read both forms the
  // same way.
  if (authorization.isEmpty() && query.hasQueryItem(QStringLiteral("access_token"))) {
    authorization = QStringLiteral("Bearer ") + query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
  }
  auto known = tokens_.find(connectionToken);
  const auto token = bearerValue(authorization);
  const bool anonymous = hub == SimHub::standby && handlers_.count(hub);
  // The bearer token is judged again here, since it may have ended after negotiate() accepted it.
  if (known == tokens_.end() || known->second.first != hub ||
      (!anonymous && (!token || !tokenIsLive(hub, *token)))) {
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Unauthorized"));
    // No Client owns this socket yet, so remove() cannot clean it up; it is released to be deleted
    // by the event loop.
    socket.release()->deleteLater();
    return;
  }
  auto client = std::make_unique<Client>();
  client->id = nextId_++;
  client->hub = hub;
  client->owner = anonymous ? QString() : QStringLiteral("Bearer ") + *token;
  client->connectionId = connectionToken;
  // A connection token opens one connection: a second upgrade with the same id is refused. A
  // refused upgrade returns earlier and leaves the token in place.
  tokens_.erase(known);
  client->socket = std::move(socket);
  client->context = std::make_unique<QObject>();
  const int id = client->id;
  // Text and binary frames feed the same buffer, so a record may even be split across both kinds.
  // If the client is already gone, findClient() gives null and the frame is dropped.
  connect(client->socket.get(), &QWebSocket::textMessageReceived, client->context.get(), [this, id](const QString& text) {
    if (Client* c = findClient(id)) onText(*c, text);
  });
  connect(client->socket.get(), &QWebSocket::binaryMessageReceived, client->context.get(), [this, id](const QByteArray& bytes) {
    if (Client* c = findClient(id)) onText(*c, QString::fromUtf8(bytes));
  });
  connect(client->socket.get(), &QWebSocket::disconnected, client->context.get(), [this, id] { remove(id); });
  clients_.push_back(std::move(client));
}

void SimHubs::remove(int clientId) {
  for (auto it = clients_.begin(); it != clients_.end(); ++it) {
    if ((*it)->id != clientId) continue;
    std::unique_ptr<Client> client = std::move(*it);
    // Must leave the list before the steps below: abort() may emit disconnected, which calls
    // remove() again with this id, and that inner call has to find nothing. It also means that a
    // completeCall() made from the handler's disconnected() is dropped.
    clients_.erase(it);
    // The handler is told of a removed client even if its handshake never finished, so
    // disconnected() can come without an earlier connected().
    if (auto handler = handlers_.find(client->hub); handler != handlers_.end()) handler->second->disconnected(clientId);
    // Possibly inside a signal of the socket or the context: both go later.
    client->pings.reset();
    if (client->socket) {
      client->socket->disconnect(this);
      client->socket->abort();
      client->socket.release()->deleteLater();
    }
    if (client->context) client->context.release()->deleteLater();
    return;
  }
}

// Adds the separator that ends a record: {"type":6} goes out as that text plus one character.
// Messages built as JSON go through here, while sendRaw() bypasses it.
void SimHubs::sendRecord(Client& client, const Json& message) {
  if (!client.socket) return;
  client.socket->sendTextMessage(QString::fromStdString(message.dump()) + QChar(kSeparator));
}

void SimHubs::onText(Client& client, const QString& text) {
  const int id = client.id;
  client.buffer.append(text);
  // Measured on the whole buffer before it is cut, so complete records that arrive together count
  // as one towards the 4,194,304 characters.
  if (client.buffer.size() > kMaxRecordChars) {
    remove(id);
    return;
  }
  while (true) {
    // Looked up again on each round because handling the previous record may have removed the
    // client. With S as separator, "aSbSc" handles a, then b, and keeps c for the next frame.
    Client* current = findClient(id);
    if (!current) return;
    const qsizetype end = current->buffer.indexOf(QChar(kSeparator));
    if (end < 0) return;
    const QString record = current->buffer.left(end);
    // Cut out before the record is handled, so the next round starts at the following one.
    current->buffer.remove(0, end + 1);
    const QByteArray bytes = record.toUtf8();
    // maxBytes is one above the record's own size, so of the two limits only the depth can refuse
    // a record here.
    auto parsed = parseJsonLimited<Json>(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                         JsonLimits{.maxDepth = 64, .maxBytes = std::size_t(bytes.size()) + 1});
    // The first record has to be the handshake, such as {"protocol":"json","version":1}. Success
    // is answered with an empty object, failure with an "error" member and a close.
    if (!current->handshaken) {
      if (!parsed || !parsed->is_object() || textOf(*parsed, "protocol") != QStringLiteral("json")) {
        sendRecord(*current, {{"error", "Requested protocol is not available."}});
        current->socket->close();
        return;
      }
      // Used up by one handshake; the next connection is greeted normally.
      if (handshakeError_) {
        sendRecord(*current, {{"error", handshakeError_->toStdString()}});
        handshakeError_.reset();
        current->socket->close();
        return;
      }
      current->handshaken = true;
      sendRecord(*current, Json::object());
      current->pings = std::make_unique<QTimer>();
      current->pings->setInterval(int(keepAliveInterval.count()));
      connect(current->pings.get(), &QTimer::timeout, current->context.get(), [this, id] {
        Client* c = findClient(id);
        // While silent_ is set the timer runs on without sending, so the client sees an open
        // socket with no pings.
        if (c && !silent_) sendRecord(*c, {{"type", 6}});
      });
      current->pings->start();
      if (auto handler = handlers_.find(current->hub); handler != handlers_.end()) {
        handler->second->connected(current->id, current->owner);
        // The handler may drop the client inside connected(), which would leave current dangling
        // for the loop below.
        if (!findClient(id)) return;
      }
      // Pushes this user has not confirmed yet reach the new connection.
      for (const auto& [messageId, stored] : unconfirmed_) {
        // An empty stored owner matches every user of the hub. sentAtMs is not renewed here, so
        // redeliver() may soon send the same push again and the client can see one messageId
        // twice.
        if (stored.hub == current->hub && (stored.owner.isEmpty() || stored.owner == current->owner)) {
          sendRecord(*current, {{"type", 1}, {"target", "ReceiveDeviceMessage"}, {"arguments", Json::array({stored.envelope})}});
        }
      }
      continue;
    }
    if (!parsed || !parsed->is_object()) {
      sendRecord(*current, {{"type", 7}, {"error", "Connection closed with an error."}, {"allowReconnect", false}});
      current->socket->close();
      return;
    }
    onMessage(*current, *parsed);
  }
}

void SimHubs::onMessage(Client& client, const Json& message) {
  // The protocol's invocation id is a text (or null for no answer): any
  // other kind makes the record unreadable as a protocol message, which a
  // server answers as the protocol says, with a close message carrying the
  // error, and ends the connection. The invocation is not run.
  if (const auto id = message.find("invocationId"); id != message.end() && !id->is_string() && !id->is_null()) {
    // Copied first because sending may end the connection and destroy client.
    const int clientId = client.id;
    sendRecord(client, {{"type", 7},
                        {"error", "Connection closed with an error. InvalidDataException: Reading 'invocationId' as String failed."},
                        {"allowReconnect", false}});
    if (Client* c = findClient(clientId)) {
      // Nothing after it on this connection is read.
      c->buffer.clear();
      c->socket->close();
    }
    return;
  }
  // A record the server cannot read that still names an invocation is
  // answered with a completion error, never left waiting.
  const std::optional<QString> invocationId = textOf(message, "invocationId");
  // Without an invocation id complete() does nothing, so such a record is dropped and the
  // connection stays open.
  auto unreadable = [&](const QString& why) {
    if (invocationId) complete(client, QString(), invocationId, nullptr, QStringLiteral("Failed to invoke: ") + why);
  };
  auto type = message.find("type");
  // Both 1.5 and the text "1" are treated as a missing type.
  if (type == message.end() || !type->is_number_integer()) {
    unreadable(QStringLiteral("the message has no type."));
    return;
  }
  switch (type->get<int>()) {
    case 1: {
      const auto target = textOf(message, "target");
      auto args = message.find("arguments");
      if (!target || target->isEmpty()) {
        unreadable(QStringLiteral("the invocation names no target."));
        return;
      }
      if (args != message.end() && !args->is_array()) {
        unreadable(QStringLiteral("the invocation's arguments are not a list."));
        return;
      }
      // A missing argument list is taken as an empty one.
      invoke(client, *target, args != message.end() ? *args : Json::array(), invocationId);
      return;
    }
    case 6:
      ++clientPings_[client.hub];
      return;
    case 7:
      // Destroys client, so nothing may use the reference after this call.
      remove(client.id);
      return;
    case 2:  // stream items, completions and cancels name no invocation of the client's to answer
    case 3:
    case 5:
      return;
    default:
      unreadable(QStringLiteral("message type %1 is not supported.").arg(type->get<int>()));
      return;
  }
}

// Answers an invocation. Queued failures and delays let a test shape the answer, but not the work,
// which callers do beforehand or go on with afterwards: a basket command that meets a queued
// failure still runs and still sends its push. Without an invocation id, or while silent_ is set,
// the method returns before it touches either queue.
void SimHubs::complete(Client& client, const QString& target, const std::optional<QString>& invocationId, Json result,
                       std::optional<QString> error) {
  if (!invocationId || silent_) return;
  if (auto failure = failures_.find(target); failure != failures_.end() && !failure->second.empty()) {
    // One entry is spent per answer, and it overrides the caller's result or the caller's own
    // error alike.
    error = failure->second.front();
    failure->second.pop_front();
  }
  Json completion = {{"type", 3}, {"invocationId", invocationId->toStdString()}};
  if (error) {
    completion["error"] = error->toStdString();
  } else {
    completion["result"] = std::move(result);
  }
  if (auto delay = delays_.find(target); delay != delays_.end() && !delay->second.empty()) {
    const auto wait = delay->second.front();
    delay->second.pop_front();
    const int id = client.id;
    // Other answers are not held up: if the first of two quick calls draws a 300 ms delay and the
    // second none, the second is answered first. The client is looked up when the wait ends, as it
    // may have left.
    QTimer::singleShot(wait, this, [this, id, completion] {
      if (Client* c = findClient(id)) sendRecord(*c, completion);
    });
    return;
  }
  sendRecord(client, completion);
}

// The order of the branches matters. Heartbeat is answered here on every hub; a set handler then
// takes the other targets and has to answer them itself through completeCall(). The built-in
// methods below serve only hubs without a handler.
void SimHubs::invoke(Client& client, const QString& target, const Json& arguments, const std::optional<QString>& invocationId) {
  // Recorded before the target is examined, so unknown and failing calls show up in
  // invocationsOf() too.
  invocations_.push_back(SimHubInvocation{client.hub, client.owner, target, arguments});
  if (target.compare(QLatin1String("Heartbeat"), Qt::CaseInsensitive) == 0) {
    complete(client, target, invocationId, nullptr, std::nullopt);
    return;
  }
  if (auto handler = handlers_.find(client.hub); handler != handlers_.end()) {
    handler->second->invoke(SimHubCall{client.id, client.owner, target, arguments, invocationId});
    return;
  }
  if (target.compare(QLatin1String("ConfirmReceipt"), Qt::CaseInsensitive) == 0) {
    if (!arguments.empty() && arguments[0].is_string()) {
      const QString messageId = toQString(arguments[0]);
      confirmed_ << messageId;
      // Ends redelivery of this push; an unknown or already confirmed id changes nothing.
      unconfirmed_.erase(messageId);
    }
    complete(client, target, invocationId, nullptr, std::nullopt);
    return;
  }
  if (target.compare(QLatin1String("SendDeviceMessage"), Qt::CaseInsensitive) == 0) {
    if (arguments.empty() || !arguments[0].is_object()) {
      complete(client, target, invocationId, nullptr,
               QStringLiteral("An unexpected error occurred invoking 'SendDeviceMessage' on the server."));
      return;
    }
    if (client.hub == SimHub::basket) {
      basketCommand(client, arguments[0], invocationId);
      return;
    }
    // The callback returns a text to refuse the message and nothing to accept it. With no callback
    // set, the message is accepted.
    std::optional<QString> refused;
    if (onDeviceMessage) refused = onDeviceMessage(client.hub, client.owner, arguments[0]);
    complete(client, target, invocationId, nullptr,
             refused ? std::optional<QString>(QStringLiteral("An unexpected error occurred invoking 'SendDeviceMessage' on the server. HubException: ") + *refused)
                     : std::nullopt);
    return;
  }
  complete(client, target, invocationId, nullptr,
           QStringLiteral("Failed to invoke '%1' due to an error on the server. HubException: Method does not exist.").arg(target));
}

// Turns a basket command into its REST request and runs it in-process through server_.handle(), so
// that both ways in share one implementation. The caller gets an empty completion; the basket
// itself travels in the push that follows.
void SimHubs::basketCommand(Client& client, const Json& envelope, const std::optional<QString>& invocationId) {
  const QString type = textOf(envelope, "type").value_or(QString());
  const Json payload = envelope.contains("payload") ? envelope["payload"] : Json(nullptr);
  const auto request = restTwin(type, payload, client.owner);
  const QString target = QStringLiteral("SendDeviceMessage");
  if (!request || !book_) {
    complete(client, target, invocationId, nullptr,
             QStringLiteral("An unexpected error occurred invoking 'SendDeviceMessage' on the server. HubException: Unknown message type"));
    return;
  }
  const SimResponse answer = server_.handle(*request);
  auto body = parseJsonLimited<Json>(std::string_view(answer.body.constData(), std::size_t(answer.body.size())));
  const Json* meta = body && body->is_object() && body->contains("meta") ? &(*body)["meta"] : nullptr;
  if (answer.status >= 400 || !body || !body->is_object()) {
    QString code = QStringLiteral("Error");
    if (meta && meta->is_object() && meta->contains("errorCode") && (*meta)["errorCode"].is_string()) {
      code = toQString((*meta)["errorCode"]);
    }
    complete(client, target, invocationId, nullptr,
             QStringLiteral("An unexpected error occurred invoking 'SendDeviceMessage' on the server. HubException: ") + code);
    return;
  }
  Json result = body->contains("result") ? (*body)["result"] : Json(nullptr);
  QString pushType;
  // restTwin() has already found type in this table, so a push type is set here.
  for (const auto& route : kBasketRoutes) {
    if (type == QLatin1String(route.type)) pushType = QString::fromLatin1(route.pushType);
  }
  if (type == QLatin1String("DeleteParkingBasket") || type == QLatin1String("CancelBasket")) {
    // The push carries the basket the user now works on: after a cancel a
    // new empty one, after a parked receipt's removal the active one.
    result = book_->basketJson(book_->activeBasketOf(client.owner));
  }
  // Copied because complete() writes to the socket, and client may not outlive that.
  const QString owner = client.owner;
  complete(client, target, invocationId, nullptr, std::nullopt);
  // The effect arrives after the completion, as a push to the user's basket hubs.
  push(SimHub::basket, owner, pushType, std::move(result));
}

// Basket pushes are sent once, while those of other hubs are kept until confirmed. The id is read
// before message is moved away, and is returned so that the caller can match it with a later
// confirmation.
QString SimHubs::push(SimHub hub, const QString& owner, const QString& type, Json payload) {
  Json message = envelope(type, std::move(payload));
  const QString id = toQString(message["messageId"]);
  pushEnvelope(hub, owner, std::move(message), hub != SimHub::basket);
  return id;
}

// A kept push is stored even when nobody is connected, and the owner's next handshake on that hub
// delivers it. An envelope whose messageId is already stored replaces the earlier one.
void SimHubs::pushEnvelope(SimHub hub, const QString& owner, Json message, bool keepUntilConfirmed) {
  Stored stored{hub, owner, std::move(message), uptime_.elapsed()};
  if (keepUntilConfirmed) {
    const QString id = textOf(stored.envelope, "messageId").value_or(QString());
    unconfirmed_[id] = stored;
  }
  deliver(stored);
}

// Ids are gathered first because sending may remove a client, which would break a loop over
// clients_. deliveries_ counts per connection: a push to a user with two open connections adds 2.
void SimHubs::deliver(const Stored& stored) {
  const Json record = {{"type", 1}, {"target", "ReceiveDeviceMessage"}, {"arguments", Json::array({stored.envelope})}};
  std::vector<int> ids;
  for (const auto& client : clients_) {
    // Connections still before their handshake are skipped; a kept push reaches them when it
    // completes.
    if (client->hub == stored.hub && client->handshaken && (stored.owner.isEmpty() || stored.owner == client->owner)) {
      ids.push_back(client->id);
    }
  }
  for (int id : ids) {
    if (Client* c = findClient(id)) {
      sendRecord(*c, record);
      ++deliveries_;
    }
  }
}

void SimHubs::redeliver() {
  // sentAtMs is left alone while silent, so overdue pushes go out on the first tick afterwards.
  if (silent_) return;
  const qint64 now = uptime_.elapsed();
  std::vector<Stored> due;
  for (auto& [id, stored] : unconfirmed_) {
    // With an interval of 100 ms, a push sent at 0 is passed over at 80, sent at 100 and next due
    // at 200. The clock restarts even if no connection received it.
    if (now - stored.sentAtMs < redeliveryInterval.count()) continue;
    stored.sentAtMs = now;
    due.push_back(stored);
  }
  // Sends from copies, so a change to unconfirmed_ during sending cannot break the loop.
  for (const auto& stored : due) deliver(stored);
}

// Sends the text exactly as given, even before the handshake. No separator is added, so the caller
// must include it to complete a record, and can leave it out to send a partial one.
void SimHubs::sendRaw(SimHub hub, const QString& frame) {
  for (const auto& client : clients_) {
    if (client->hub == hub && client->socket) client->socket->sendTextMessage(frame);
  }
}

// Ends the hub's connections with a close message that carries the error and tells clients not to
// reconnect. The ids are gathered first because closing can lead to remove().
void SimHubs::closeAll(SimHub hub, const QString& error) {
  std::vector<int> ids;
  for (const auto& client : clients_) {
    if (client->hub == hub) ids.push_back(client->id);
  }
  for (int id : ids) {
    Client* c = findClient(id);
    if (!c) continue;
    sendRecord(*c, {{"type", 7}, {"error", error.toStdString()}, {"allowReconnect", false}});
    // Pushes the close message out before the socket starts to close.
    c->socket->flush();
    c->socket->close();
  }
}

// Cuts every connection without a close message, as a network loss would; handlers still get
// disconnected().
void SimHubs::dropAll() {
  std::vector<int> ids;
  for (const auto& client : clients_) ids.push_back(client->id);
  for (int id : ids) remove(id);
}

// Besides taking over the calls, a handler becomes the judge of the hub's tokens, and the standby
// hub answers negotiation with 404 until it has one. Null removes the handler. Only the pointer is
// stored, so the handler must outlive its entry here.
void SimHubs::setHandler(SimHub hub, SimHubHandler* handler) {
  if (handler) {
    handlers_[hub] = handler;
  } else {
    handlers_.erase(hub);
  }
}

// A handler may answer long after invoke() returned; if the client has left by then, the answer is
// dropped.
void SimHubs::completeCall(const SimHubCall& call, Json result, std::optional<QString> error) {
  if (Client* client = findClient(call.clientId)) complete(*client, call.target, call.invocationId, std::move(result), std::move(error));
}

// Reaches one connection and is not stored: before the handshake or after the client has left, the
// event is lost.
void SimHubs::sendEvent(int clientId, const QString& target, Json arguments) {
  Client* client = findClient(clientId);
  if (!client || !client->handshaken) return;
  sendRecord(*client, {{"type", 1}, {"target", target.toStdString()}, {"arguments", std::move(arguments)}});
}

// Sockets that have not finished their handshake are not counted.
int SimHubs::connectionCount(SimHub hub) const {
  int count = 0;
  for (const auto& client : clients_) count += client->hub == hub && client->handshaken ? 1 : 0;
  return count;
}

// Gives copies in order of arrival. The target must match exactly, although invoke() ignores case
// for its built-in methods: a call to "heartbeat" is answered but not listed under "Heartbeat".
std::vector<SimHubInvocation> SimHubs::invocationsOf(SimHub hub, const QString& target) const {
  std::vector<SimHubInvocation> out;
  for (const auto& invocation : invocations_) {
    if (invocation.hub == hub && invocation.target == target) out.push_back(invocation);
  }
  return out;
}

}  // namespace oklavo::sim

#include "moc_sim_hubs.cpp"
