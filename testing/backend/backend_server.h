#pragma once
// The simulated back-end: real HTTP on 127.0.0.1, a routing table of
// handlers, scripted one-shot replies for tests and a request log.
//
// Adding an endpoint:
//   server.route("POST", "/App/Product/ToggleFavoriteProduct/{productId}",
//                [&](const SimRequest& r) { return SimResponse::envelope(...); });

#include <QHttpServer>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QWebSocket>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "testing/backend/sim_data.h"
#include "testing/backend/sim_http.h"

namespace oklavo::sim {

// One scripted reply for a path, used once, before the route's handler.
struct ScriptedReply {
  enum class Kind { Respond, Delay, Drop, Hold };
  Kind kind = Kind::Respond;
  // Respond: the reply. Delay and Hold: the reply when it is written; absent
  // for the route's own answer.
  std::optional<SimResponse> response;
  std::chrono::milliseconds delay{0};

  static ScriptedReply respond(SimResponse response);
  // Answers after `delay` without blocking the event loop.
  static ScriptedReply delayed(std::chrono::milliseconds delay,
                               std::optional<SimResponse> response = std::nullopt);
  // Closes the connection without writing a status line.
  static ScriptedReply drop();
  // Keeps the request unanswered until `BackendServer::release` is called
  // for its path: a test decides when the reply goes out, with no time
  // passing in between.
  static ScriptedReply held(std::optional<SimResponse> response = std::nullopt);
};

class BackendServer : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<SimResponse(const SimRequest&)>;

  explicit BackendServer(SimData data = SimData::demo(), QObject* parent = nullptr);
  ~BackendServer() override;

  // Serve HTTPS with this certificate; call before `listen`.
  void enableTls(const QSslCertificate& certificate, const QSslKey& key);
  // Listens on 127.0.0.1; port 0 picks a free port.
  bool listen(quint16 port = 0);
  quint16 port() const { return port_; }
  // "http://127.0.0.1:PORT" (https with TLS).
  QString baseUrl() const;

  // `path` is matched segment by segment; a segment "{name}" matches any one
  // segment and hands it over in `SimRequest::pathParams`. Registering the
  // same method and path again replaces the handler.
  void route(const QString& method, const QString& path, Handler handler);
  // Every route, "METHOD /path/{name}", in the order registered.
  QStringList routeNames() const;
  // Queues a one-shot reply for requests to `path` (any method); queued
  // replies are used in order.
  void script(const QString& path, ScriptedReply reply);
  // Drops the queued replies of `path` that no request has used yet.
  void clearScript(const QString& path) { scripts_.erase(path); }
  // Closes every connection that asks for `path`, unanswered, until
  // `stopDropping`: the network layer resends a request whose connection
  // closed once or twice, depending on whether the connection was a kept-alive
  // one, so a count of one-shot drops cannot stand for "the request is lost".
  void dropEvery(const QString& path) { dropping_.insert(path); }
  void stopDropping(const QString& path) { dropping_.erase(path); }
  // Requests to `path` held by a `ScriptedReply::held`, waiting for release.
  std::size_t heldCount(const QString& path) const;
  // Answers the held requests to `path`, oldest first (those whose client
  // has gone are skipped); returns how many were waiting.
  std::size_t release(const QString& path);

  // The last `kRequestLogSize` requests received, in order (older ones are
  // dropped, so a long run or a flood keeps the log bounded).
  static constexpr std::size_t kRequestLogSize = 1000;
  // A request body above this is refused with 413 and neither parsed nor
  // kept in the log.
  static constexpr qsizetype kMaxRequestBodyBytes = 4 * 1024 * 1024;
  const std::vector<SimRequest>& requests() const { return requests_; }
  std::vector<SimRequest> requestsTo(const QString& path) const;
  void clearRequests() { requests_.clear(); }

  SimData& data() { return data_; }

  // Web-socket upgrades of requests to `path`: the upgraded socket goes to
  // `onSocket` (with the upgrade request in `QWebSocket::request()`); other
  // requests to the path are answered as usual.
  using SocketHandler = std::function<void(std::unique_ptr<QWebSocket>)>;
  void acceptWebSockets(const QString& path, SocketHandler onSocket);
  // What the routes answer to a request, as if it had come over HTTP; not
  // logged and no scripted reply used.
  SimResponse handle(SimRequest request) const { return answer(std::move(request)); }

  // A refusal envelope for a path without a route.
  static SimResponse notFound(const SimRequest& request);

 private:
  struct Route {
    QString method;
    QStringList segments;
    Handler handler;
  };

  void dispatch(const QHttpServerRequest& request, QHttpServerResponder&& responder);
  SimResponse answer(SimRequest request) const;
  static void write(QHttpServerResponder& responder, const SimResponse& response, const QByteArray& correlationId);
  static QByteArray correlationOf(const SimRequest& request);

  QHttpServer server_;
  SimData data_;
  quint16 port_ = 0;
  bool tls_ = false;
  std::vector<Route> routes_;
  std::map<QString, std::deque<ScriptedReply>> scripts_;
  std::set<QString> dropping_;
  std::vector<SimRequest> requests_;
  std::map<QString, SocketHandler> socketHandlers_;
  struct Held;
  std::map<QString, std::deque<std::shared_ptr<Held>>> held_;
};

}  // namespace oklavo::sim
