/*
 * Answers HTTP requests on the loopback address from a table of handlers, with scripted replies
 * able to step in first. A request that no QHttpServer route takes reaches dispatch, which copies
 * it into a SimRequest, logs it, refuses an oversized body, then looks for a drop or a queued
 * script before it asks answer for the route's reply. Held and delayed requests keep their
 * responder and are finished later, by release or by a timer, through the same write. TLS has to
 * be set up before listen.
 */
#include "testing/backend/backend_server.h"

#include <QUuid>

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

#include "core/utils/json_limits.h"

namespace oklavo::sim {

namespace {

QString methodName(QHttpServerRequest::Method method) {
  switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Connect: return QStringLiteral("CONNECT");
    case QHttpServerRequest::Method::Trace: return QStringLiteral("TRACE");
    default: return QStringLiteral("UNKNOWN");
  }
}

// Copies what the handlers need out of the Qt request, so a held or delayed one can be answered
// after the Qt object is gone. The path is kept twice: decoded for the log, the scripts and
// dropping, encoded for answer, which must tell a "/" inside a segment from a separator.
SimRequest readRequest(const QHttpServerRequest& request) {
  SimRequest out;
  out.method = methodName(request.method());
  out.path = request.url().path(QUrl::FullyDecoded);
  out.encodedPath = request.url().path(QUrl::FullyEncoded);
  for (const auto& [key, value] : request.query().queryItems(QUrl::FullyDecoded)) out.query.emplace_back(key, value);
  for (const auto& [key, value] : request.headers()) {
    out.headers.emplace_back(QString::fromLatin1(key), QString::fromUtf8(value));
  }
  out.body = request.body();
  // A body of exactly kMaxRequestBodyBytes is still accepted. Above that the flag is all that
  // remains of it, and dispatch turns the flag into the 413.
  if (out.body.size() > BackendServer::kMaxRequestBodyBytes) {
    out.body.clear();
    out.bodyTooLarge = true;
  }
  if (!out.body.isEmpty()) {
    out.json = parseJsonLimited<Json>(std::string_view(out.body.constData(), static_cast<std::size_t>(out.body.size())));
  }
  return out;
}

// Empty parts are skipped, so "/App//Party/" and "/App/Party" give the same two segments.
QStringList splitPath(const QString& path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

bool isParameter(const QString& segment) {
  // A bare "{}" is a plain segment, as there is no name to store a value under.
  return segment.size() > 2 && segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}'));
}

}  // namespace

// A request waiting for release. The QPointer turns null once the socket object is deleted, which
// is how release can tell that the client has gone.
struct BackendServer::Held {
  std::shared_ptr<QHttpServerResponder> responder;
  QPointer<QTcpSocket> socket;
  SimRequest request;
  std::optional<SimResponse> response;
};

ScriptedReply ScriptedReply::respond(SimResponse response) {
  return ScriptedReply{Kind::Respond, std::move(response), std::chrono::milliseconds(0)};
}

ScriptedReply ScriptedReply::delayed(std::chrono::milliseconds delay, std::optional<SimResponse> response) {
  return ScriptedReply{Kind::Delay, std::move(response), delay};
}

ScriptedReply ScriptedReply::held(std::optional<SimResponse> response) {
  return ScriptedReply{Kind::Hold, std::move(response), std::chrono::milliseconds(0)};
}

ScriptedReply ScriptedReply::drop() { return ScriptedReply{Kind::Drop, std::nullopt, std::chrono::milliseconds(0)}; }

BackendServer::BackendServer(SimData data, QObject* parent) : QObject(parent), data_(std::move(data)) {
  // The ordinary endpoints are not registered with QHttpServer, so they fall through to this
  // handler; that lets the log and the scripts see a request before its route is looked up.
  server_.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    dispatch(request, std::move(responder));
  });
}

BackendServer::~BackendServer() {
  // What hangs on the server (the hubs' sockets among them) goes before the
  // HTTP server that accepted their connections.
  const QObjectList children = this->children();
  // The loop runs over a copy because a deleted child takes itself out of the QObject's own list.
  // server_ is a member, so it is destroyed only after this body ends.
  for (QObject* child : children) delete child;
}

void BackendServer::enableTls(const QSslCertificate& certificate, const QSslKey& key) {
  server_.sslSetup(certificate, key);
  tls_ = true;
}

bool BackendServer::listen(quint16 port) {
  // A failed listen leaves port_ at 0, so port() and baseUrl() are of use only after this has
  // returned true.
  port_ = server_.listen(QHostAddress::LocalHost, port);
  return port_ != 0;
}

QString BackendServer::baseUrl() const {
  return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port_);
}

void BackendServer::route(const QString& method, const QString& path, Handler handler) {
  const QString upper = method.toUpper();
  const QStringList segments = splitPath(path);
  for (auto& existing : routes_) {
    // Parameter names are part of the comparison: "/A/{id}" and "/A/{key}" are two routes, and the
    // one registered first takes the requests.
    if (existing.method == upper && existing.segments == segments) {
      existing.handler = std::move(handler);
      return;
    }
  }
  routes_.push_back(Route{upper, segments, std::move(handler)});
}

QStringList BackendServer::routeNames() const {
  QStringList names;
  for (const Route& r : routes_) names << r.method + QStringLiteral(" /") + r.segments.join(QLatin1Char('/'));
  return names;
}

void BackendServer::acceptWebSockets(const QString& path, SocketHandler onSocket) {
  // The signal is connected once, with the first path. The map has to be tested before the new
  // handler goes in at the end, or the connection would never be made.
  if (socketHandlers_.empty()) {
    connect(&server_, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
      while (server_.hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = server_.nextPendingWebSocketConnection();
        if (!socket) continue;
        auto handler = socketHandlers_.find(socket->requestUrl().path());
        if (handler == socketHandlers_.end()) {
          socket->abort();
          continue;
        }
        handler->second(std::move(socket));
      }
    });
  }
  socketHandlers_[path] = std::move(onSocket);
  // The upgrade is taken only for a path some route matches; its handler
  // writes nothing for the upgrade request.
  server_.route(path, [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) return;
    dispatch(request, std::move(responder));
  });
}

void BackendServer::script(const QString& path, ScriptedReply reply) { scripts_[path].push_back(std::move(reply)); }

std::vector<SimRequest> BackendServer::requestsTo(const QString& path) const {
  std::vector<SimRequest> out;
  for (const auto& request : requests_) {
    if (request.path == path) out.push_back(request);
  }
  return out;
}

SimResponse BackendServer::notFound(const SimRequest& request) {
  return SimResponse::refusal(QStringLiteral("Error.EndpointNotFound"), 404,
                              QStringLiteral("Adres bulunamadı: %1 %2").arg(request.method, request.path));
}

SimResponse BackendServer::answer(SimRequest request) const {
  QStringList segments;
  // A request built by hand for handle may carry no encoded path, so its decoded one is split.
  // Otherwise the split comes before the decoding: "/A/x%2Fy" gives "A" and "x/y", where decoding
  // first would give three segments.
  if (request.encodedPath.isEmpty()) {
    segments = splitPath(request.path);
  } else {
    for (const QString& segment : splitPath(request.encodedPath)) {
      segments << QUrl::fromPercentEncoding(segment.toUtf8());
    }
  }
  // The first match in order of registration wins, so a literal route has to be registered before
  // a "{name}" route that would also match. A wrong method ends in the same 404 as an unknown
  // path.
  for (const auto& candidate : routes_) {
    if (candidate.method != request.method || candidate.segments.size() != segments.size()) continue;
    std::map<QString, QString> params;
    bool matches = true;
    for (qsizetype i = 0; i < segments.size() && matches; ++i) {
      const QString& expected = candidate.segments[i];
      if (isParameter(expected)) {
        params[expected.mid(1, expected.size() - 2)] = segments[i];
      } else {
        matches = expected == segments[i];
      }
    }
    if (!matches) continue;
    request.pathParams = std::move(params);
    return candidate.handler(request);
  }
  return notFound(request);
}

void BackendServer::dispatch(const QHttpServerRequest& qRequest, QHttpServerResponder&& responder) {
  SimRequest request = readRequest(qRequest);
  // Making room before the push keeps the log within its limit: request 1001 pushes out the first.
  if (requests_.size() >= kRequestLogSize) requests_.erase(requests_.begin());
  const QByteArray correlation = correlationOf(request);
  request.correlationId = QString::fromLatin1(correlation);
  requests_.push_back(request);
  // Refused before the scripts are looked at, so an oversized request uses up no queued reply.
  if (request.bodyTooLarge) {
    write(responder, SimResponse::refusal(QStringLiteral("Error.RequestTooLarge"), 413,
                                          QStringLiteral("İstek gövdesi çok büyük")),
          correlation);
    return;
  }

  std::optional<ScriptedReply> scripted;
  // Dropping goes ahead of the queue and leaves it untouched, so queued replies are still there
  // after stopDropping.
  if (dropping_.count(request.path) != 0) scripted = ScriptedReply::drop();
  auto queue = scripts_.find(request.path);
  if (!scripted && queue != scripts_.end() && !queue->second.empty()) {
    scripted = std::move(queue->second.front());
    queue->second.pop_front();
  }

  if (!scripted) {
    write(responder, answer(std::move(request)), correlation);
    return;
  }
  switch (scripted->kind) {
    case ScriptedReply::Kind::Respond:
      write(responder, *scripted->response, correlation);
      return;
    case ScriptedReply::Kind::Drop:
      if (QTcpSocket* socket = responder.socket()) socket->disconnectFromHost();
      return;
    case ScriptedReply::Kind::Hold: {
      auto held = std::make_shared<Held>(Held{std::make_shared<QHttpServerResponder>(std::move(responder)), {},
                                              std::move(request), scripted->response});
      held->socket = held->responder->socket();
      const QString path = held->request.path;
      held_[path].push_back(std::move(held));
      return;
    }
    case ScriptedReply::Kind::Delay: {
      auto pending = std::make_shared<QHttpServerResponder>(std::move(responder));
      QPointer<QTcpSocket> socket = pending->socket();
      // Without a scripted response the route is asked when the timer fires, not on arrival, so
      // the reply shows changes made during the delay. With the server as context object, the
      // callback does not run once the server is destroyed.
      QTimer::singleShot(scripted->delay, this,
                         [this, pending, socket, request = std::move(request), reply = scripted->response,
                          correlation] {
                           // The client may have given up meanwhile.
                           if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
                           write(*pending, reply ? *reply : answer(request), correlation);
                         });
      return;
    }
  }
}

std::size_t BackendServer::heldCount(const QString& path) const {
  auto it = held_.find(path);
  return it == held_.end() ? 0 : it->second.size();
}

std::size_t BackendServer::release(const QString& path) {
  auto it = held_.find(path);
  if (it == held_.end()) return 0;
  // The queue leaves the map before anything is answered, so requests held from here on start a
  // new queue and wait for the next release.
  std::deque<std::shared_ptr<Held>> waiting = std::move(it->second);
  held_.erase(it);
  for (const auto& held : waiting) {
    // The client may have given up meanwhile.
    if (!held->socket || held->socket->state() != QAbstractSocket::ConnectedState) continue;
    write(*held->responder, held->response ? *held->response : answer(held->request), held->request.correlationId.toLatin1());
  }
  // Skipped requests count too: three waiting with one client gone still gives 3.
  return waiting.size();
}

QByteArray BackendServer::correlationOf(const SimRequest& request) {
  const std::optional<QString> sent = request.header(QStringLiteral("X-Correlation-Id"));
  // A blank header counts as none, and " a1 " is echoed as "a1".
  if (sent && !sent->trimmed().isEmpty()) return sent->trimmed().toUtf8();
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
}

void BackendServer::write(QHttpServerResponder& responder, const SimResponse& response,
                          const QByteArray& correlationId) {
  responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
  // Set when the reply already carries the header, in whatever case, so the reply's own value
  // stands and the header is not written twice.
  bool named = false;
  for (const auto& [name, value] : response.headers) {
    responder.writeHeader(name, value);
    named = named || name.compare("x-correlation-id", Qt::CaseInsensitive) == 0;
  }
  // Every reply names the call's correlation id: the one the request sent,
  // else one of its own.
  if (!named) responder.writeHeader("x-correlation-id", correlationId);
  responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
  responder.writeBody(response.body);
}

}  // namespace oklavo::sim

#include "moc_backend_server.cpp"
