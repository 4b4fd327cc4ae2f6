/*
 * Opens a hub session in three steps (HTTP negotiation, web socket, handshake) and then turns
 * incoming frames into handler calls, answers to waiting callers or a close. A frame passes
 * through the record reader, then the handshake or message step, and callers it answered resume
 * when the whole frame is done. The `state_` value decides what each entry point may do, and
 * `transportStopped_` keeps a close from stopping a transport that is already down. An established
 * connection ends in `closeWith`, whoever ended it, while a failed start reports through its
 * exception and runs no close callbacks.
 */
#include "core/hub/hub_connection.h"

#include <QUrl>
#include <algorithm>
#include <charconv>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

#include "core/http/http_client.h"
#include "core/model/json_read.h"
#include "core/utils/json_limits.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"

namespace oklavo::hub {

namespace {

// Given to the invocations still pending when the connection closes.
const QString kClosedDuringInvocation =
    QStringLiteral("Invocation canceled due to the underlying connection being closed.");
const QString kStoppedDuringStart = QStringLiteral("The connection was stopped during negotiation.");

}  // namespace

// The return after the switch is reached only by a value outside the enum and gives a null string.
QString hubConnectionStateName(HubConnectionState state) {
  switch (state) {
    case HubConnectionState::Disconnected: return QStringLiteral("Disconnected");
    case HubConnectionState::Connecting: return QStringLiteral("Connecting");
    case HubConnectionState::Connected: return QStringLiteral("Connected");
    case HubConnectionState::Disconnecting: return QStringLiteral("Disconnecting");
  }
  return {};
}

// `options_` is declared first in the class, so it is filled before the members that are built
// from it. The transport is moved out of it, and `options_.transport` is null from then on.
HubConnection::HubConnection(HubConnectionOptions options)
    : options_(std::move(options)),
      transport_(std::move(options_.transport)),
      http_(options_.http),
      timers_(timersOr(options_.timers)),
      reader_(options_.maxRecordChars) {
  // The process default timers go with the process default clock.
  clock_ = options_.clock ? options_.clock : (options_.timers ? nullptr : &defaultClock());
  // The private client has an empty base address, which works because `negotiate` passes a full
  // URL as the request path.
  if (!http_) {
    http_ = std::make_shared<http::HttpClient>(QString(),
                                               std::make_unique<http::QtNetworkTransport>(http::TransportLimits{}, options_.timers));
  }
}

// The timer callbacks hold weak pointers and could not reach a destroyed object. The transport's
// hooks are emptied so that a transport reporting its end while it is torn down calls nothing
// here.
HubConnection::~HubConnection() {
  serverTimeoutTimer_.cancel();
  keepAliveTimer_.cancel();
  if (transport_) {
    transport_->onReceive = {};
    transport_->onClose = {};
  }
}

void HubConnection::log(const QString& line) const { ProjectLogger::info(lcHubs(), options_.logName + QStringLiteral(": ") + line); }

// With the limit of 50, messages 1 to 50 are logged one by one, the 51st writes the closing notice
// and later ones only raise the count. `start` sets the count back to zero.
void HubConnection::logDropped(const QString& line) {
  ++droppedMessages_;
  if (droppedMessages_ <= kDroppedMessagesLogged) {
    log(line);
  } else if (droppedMessages_ == kDroppedMessagesLogged + 1) {
    log(QStringLiteral("further dropped messages of this connection are counted, not logged"));
  }
}

// Registering a method again, in whatever case, replaces its earlier handler.
void HubConnection::on(const QString& method, Handler handler) { handlers_[method.toLower()] = std::move(handler); }

void HubConnection::off(const QString& method) { handlers_.erase(method.toLower()); }

// Gives the token that `start` puts in the web socket address, or throws `HubError` for any answer
// that can't lead to a text web socket.
QCoro::Task<QString> HubConnection::negotiate(QString token) {
  QUrl url(options_.url);
  QUrlQuery existing(url);
  url.setQuery(QString());
  url.setPath(url.path() + QStringLiteral("/negotiate"));
  http::RequestOptions request;
  request.method = QStringLiteral("POST");
  request.path = url.toString();
  for (const auto& [key, value] : existing.queryItems(QUrl::FullyDecoded)) request.query.emplace_back(key, value);
  request.query.emplace_back(QStringLiteral("negotiateVersion"), QStringLiteral("1"));
  if (!token.isEmpty()) request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
  request.connectTimeout = options_.httpTimeout;
  request.sendTimeout = options_.httpTimeout;
  request.receiveTimeout = options_.httpTimeout;
  request.deadline = options_.httpTimeout;
  request.extra[QStringLiteral("disableAuthRetry")] = true;

  http::Response response;
  try {
    response = co_await http_->fetch(std::move(request));
  } catch (const http::HttpFailure& failure) {
    // A failure with a status names it, so 401 ends in "Unauthorized: Status code '401'". One
    // without a status, where no answer came, carries the client's own message.
    if (const auto status = failure.statusCode()) {
      throw HubError(QStringLiteral("Failed to complete negotiation with the server: %1: Status code '%2'")
                         .arg(*status == 401 ? QStringLiteral("Unauthorized") : QStringLiteral("Error"))
                         .arg(*status));
    }
    throw HubError(QStringLiteral("Failed to complete negotiation with the server: ") + failure.message());
  }
  if (response.statusCode != 200) {
    throw HubError(QStringLiteral("Failed to complete negotiation with the server: Error: Status code '%1'")
                       .arg(response.statusCode.value_or(0)));
  }
  const std::optional<Json> body = response.json();
  if (!body || !body->is_object()) throw HubError(QStringLiteral("Negotiation answer is not a JSON object"));
  // An error text in the body decides before anything else is read, since such an answer need not
  // list transports.
  if (const auto error = jsonread::textIfText(*body, "error")) throw HubError(*error);
  if (body->contains("url")) throw HubError(QStringLiteral("Negotiation redirects are not supported"));
  // One entry must offer both the WebSockets transport and the Text format, as the records are
  // sent and read as text. Entries of another shape are passed over.
  bool webSockets = false;
  if (auto transports = body->find("availableTransports"); transports != body->end() && transports->is_array()) {
    for (const Json& entry : *transports) {
      if (!entry.is_object() || jsonread::textIfText(entry, "transport") != QStringLiteral("WebSockets")) continue;
      auto formats = entry.find("transferFormats");
      if (formats == entry.end() || !formats->is_array()) continue;
      for (const Json& format : *formats) {
        if (format.is_string() && format.get<std::string>() == "Text") webSockets = true;
      }
    }
  }
  if (!webSockets) throw HubError(QStringLiteral("None of the transports supported by the client are supported by the server."));
  connectionId_ = jsonread::textIfText(*body, "connectionId");
  int version = 0;
  if (auto v = body->find("negotiateVersion"); v != body->end() && v->is_number_integer()) version = v->get<int>();
  // From version 1 on the server gives a separate secret token beside the public connection id. A
  // version 0 answer, or one without a version, has just the id, which then serves as the token.
  const std::optional<QString> connectionToken = version >= 1 ? jsonread::textIfText(*body, "connectionToken") : connectionId_;
  // The token becomes part of an address, so its length is bounded: 1024 characters pass, 1025 are
  // refused.
  if (!connectionToken || connectionToken->isEmpty() || connectionToken->size() > 1024) {
    throw HubError(QStringLiteral("Negotiation answer has no connection token"));
  }
  co_return *connectionToken;
}

// Each wait in here lets other code run, `stop` included, so `checkStopped` follows each of them
// before the next step. `self` keeps the object alive across the waits.
QCoro::Task<void> HubConnection::start() {
  auto self = shared_from_this();
  if (state_ != HubConnectionState::Disconnected) {
    throw HubError(QStringLiteral("Cannot start a HubConnection that is not in the 'Disconnected' state."));
  }
  if (!transport_) throw HubError(QStringLiteral("The connection has no transport"));
  state_ = HubConnectionState::Connecting;
  stopRequested_ = false;
  handshakeDone_ = false;
  // From here on a failure has a transport to stop. The flag is true before the first start and
  // after a close.
  transportStopped_ = false;
  reader_ = HubRecordReader(options_.maxRecordChars);
  droppedMessages_ = 0;
  connectionId_.reset();
  // Made before the first wait, so that a `stop` during the negotiation already finds it.
  handshake_.emplace();
  const auto checkStopped = [this] {
    if (stopRequested_ || state_ != HubConnectionState::Connecting) throw HubError(kStoppedDuringStart);
  };
  try {
    QString token;
    if (options_.accessTokenFactory) token = co_await options_.accessTokenFactory();
    checkStopped();
    const QString connectionToken = co_await negotiate(token);
    checkStopped();
    // The token may hold characters such as "+" or "=", so it is percent-encoded: for an address
    // ending in "/hub?x=1" and the token "a+b" the result ends in "/hub?x=1&id=a%2Bb".
    const QString url = options_.url + (options_.url.contains(QLatin1Char('?')) ? QStringLiteral("&id=") : QStringLiteral("?id=")) +
                        QString::fromLatin1(QUrl::toPercentEncoding(connectionToken));
    // The connection owns the transport, so a strong pointer in the hooks would make a cycle and
    // neither would be freed. The hooks are set before connecting so that no early frame or close
    // is missed.
    std::weak_ptr<HubConnection> weak = self;
    transport_->onReceive = [weak](const QString& frame) {
      if (auto connection = weak.lock()) connection->onFrame(frame);
    };
    transport_->onClose = [weak](std::optional<QString> error) {
      if (auto connection = weak.lock()) connection->onTransportClosed(std::move(error));
    };
    co_await transport_->connect(url);
    checkStopped();
    co_await transport_->send(hubHandshakeRecord());
    // The copy shares its state with `handshake_`. Whichever comes first settles the wait: the
    // server's answer, the timer, a transport close or `stop`. An empty value means success, a
    // text is the reason of the failure.
    Completer<std::optional<QString>> handshake = *handshake_;
    TimerHandle timer = timers_.singleShot(options_.handshakeTimeout, [handshake]() mutable {
      handshake.complete(QStringLiteral("Server handshake timed out"));
    });
    const std::optional<QString> failure = co_await handshake.task();
    timer.cancel();
    if (failure) throw HubError(*failure);
    checkStopped();
  } catch (...) {
    log(QStringLiteral("start failed"));
    state_ = HubConnectionState::Disconnected;
    handshake_.reset();
    if (!transportStopped_) {
      transportStopped_ = true;
      transport_->onClose = {};
      transport_->onReceive = {};
      auto stopping = transport_->stop();
      Q_UNUSED(stopping);
    }
    throw;
  }
  handshake_.reset();
  // The state has to change before the time-out is set, as `resetServerTimeout` does nothing in
  // another state. Frames of the handshake phase therefore start no server time-out.
  state_ = HubConnectionState::Connected;
  resetServerTimeout();
  std::weak_ptr<HubConnection> weak = self;
  // An interval of zero or less turns the client's pings off.
  if (options_.keepAliveInterval.count() > 0) {
    keepAliveTimer_ = timers_.repeating(options_.keepAliveInterval, [weak] {
      if (auto connection = weak.lock(); connection && connection->state_ == HubConnectionState::Connected) {
        connection->sendRecord(hubPingRecord());
      }
    });
  }
  log(QStringLiteral("connected"));
}

QCoro::Task<void> HubConnection::stop() {
  auto self = shared_from_this();
  switch (state_) {
    case HubConnectionState::Disconnected:
    case HubConnectionState::Disconnecting:
      co_return;
    // Does not wait for the start to end. The completed handshake or the flag makes the pending
    // `start` throw at its next check, and its catch block does the cleaning up.
    case HubConnectionState::Connecting:
      stopRequested_ = true;
      if (handshake_) handshake_->complete(kStoppedDuringStart);
      // A web socket still opening is aborted, not left waiting.
      if (transport_ && !transportStopped_) {
        auto stopping = transport_->stop();
        Q_UNUSED(stopping);
      }
      co_return;
    case HubConnectionState::Connected:
      break;
  }
  // Set before the wait, so that a second `stop` returns at once and new invocations are refused
  // while the transport closes.
  state_ = HubConnectionState::Disconnecting;
  serverTimeoutTimer_.cancel();
  keepAliveTimer_.cancel();
  if (!transportStopped_) {
    transportStopped_ = true;
    transport_->onClose = {};
    transport_->onReceive = {};
    // A transport that fails to stop must not keep `closeWith` from running, or the pending
    // invocations would wait forever.
    try {
      co_await transport_->stop();
    } catch (...) {
    }
  }
  closeWith(std::nullopt);
}

// Sends without waiting, for pings and replies that nobody awaits; errors are swallowed.
void HubConnection::sendRecord(const QString& record) {
  if (!transport_ || transportStopped_) return;
  // The coroutine takes its data as parameters, which are copied into its frame. Captures would
  // live in the lambda object, which is gone when this function returns while the send may still
  // run.
  auto sending = [](std::weak_ptr<HubConnection> weak, QString data) -> QCoro::Task<void> {
    auto connection = weak.lock();
    if (!connection) co_return;
    try {
      co_await connection->transport_->send(std::move(data));
    } catch (...) {
    }
  };
  sending(weak_from_this(), record);
}

// Waits without a time limit of its own: it ends with the server's completion, a failed send or
// the close of the connection.
QCoro::Task<Json> HubConnection::invoke(QString method, Json arguments) {
  auto self = shared_from_this();
  if (state_ != HubConnectionState::Connected) {
    throw HubError(QStringLiteral("Cannot send data if the connection is not in the 'Connected' State."));
  }
  // A 64-bit number has at most 20 digits, so 24 characters are enough. The counter is not reset
  // by `start`, so the ids of one object don't repeat after a restart; the first is "1".
  char digits[24];
  const auto digitsEnd = std::to_chars(digits, digits + sizeof digits, ++nextInvocationId_).ptr;
  const std::string_view idText(digits, std::size_t(digitsEnd - digits));
  const QString id = QString::fromLatin1(idText.data(), qsizetype(idText.size()));
  QString record = hubInvocationRecord(idText, method, arguments);
  Completer<Outcome> done;
  // Registered before the send, since the completion may arrive while the send is still awaited.
  pending_.emplace(id, done);
  try {
    co_await transport_->send(std::move(record));
  } catch (...) {
    pending_.erase(id);
    throw;
  }
  Outcome outcome = co_await done.task();
  if (outcome.error) throw HubError(*outcome.error);
  // This task is the only one awaiting the outcome: its result is moved out.
  co_return outcome.result ? std::move(*outcome.result) : Json();
}

// The record carries no invocation id, which tells the server not to answer. Returning means the
// transport's send ended, not that the method ran.
QCoro::Task<void> HubConnection::send(QString method, Json arguments) {
  auto self = shared_from_this();
  if (state_ != HubConnectionState::Connected) {
    throw HubError(QStringLiteral("Cannot send data if the connection is not in the 'Connected' State."));
  }
  co_await transport_->send(hubInvocationRecord(std::nullopt, method, arguments));
}

// With the default 30000 ms and a connection made at 0, the timer falls due at 30000. A frame at
// 10000 moves the deadline to 40000 and leaves the timer alone. At 30000 it fires, finds 10000 ms
// left and is armed for those; with no further frame the connection closes at 40000.
void HubConnection::resetServerTimeout() {
  if (state_ != HubConnectionState::Connected || options_.serverTimeout.count() <= 0) return;
  if (!clock_) {
    std::weak_ptr<HubConnection> weak = weak_from_this();
    serverTimeoutTimer_ = timers_.singleShot(options_.serverTimeout, [weak] {
      if (auto connection = weak.lock()) {
        connection->closeWith(QStringLiteral("Server timeout elapsed without receiving a message from the server."));
      }
    });
    return;
  }
  // A frame moves the deadline on; the running timer stays unless it would
  // fall due after the new deadline (a shorter time-out set meanwhile).
  serverDeadlineMs_ = clock_->steadyMs() + qint64(options_.serverTimeout.count());
  // After `setServerTimeout` lowers the limit to 5000, a frame at 1000 gives the deadline 6000. A
  // timer due at 30000 would be too late, so it is replaced. The new limit takes effect with the
  // next frame, not at once.
  if (serverTimeoutTimer_.isActive() && serverTimerDueMs_ <= serverDeadlineMs_) return;
  armServerTimeout();
}

void HubConnection::armServerTimeout() {
  // The deadline may have just passed, so the wait is held at zero or above.
  const qint64 wait = std::max<qint64>(0, serverDeadlineMs_ - clock_->steadyMs());
  serverTimerDueMs_ = serverDeadlineMs_;
  std::weak_ptr<HubConnection> weak = weak_from_this();
  serverTimeoutTimer_ = timers_.singleShot(wait, [weak] {
    if (auto connection = weak.lock()) connection->onServerTimeoutDue();
  });
}

void HubConnection::onServerTimeoutDue() {
  if (clock_->steadyMs() < serverDeadlineMs_) {
    // The server spoke since the timer was started.
    armServerTimeout();
    return;
  }
  closeWith(QStringLiteral("Server timeout elapsed without receiving a message from the server."));
}

// Any frame counts as a sign of life, even one whose content is dropped. `self` keeps the object
// alive if a handler or a resumed caller releases the last outside reference.
void HubConnection::onFrame(const QString& frame) {
  auto self = shared_from_this();
  if (state_ == HubConnectionState::Disconnected) return;
  resetServerTimeout();
  try {
    readFrame(frame);
  } catch (...) {
    resumeAnswered();
    throw;
  }
  resumeAnswered();
}

void HubConnection::resumeAnswered() {
  // A caller may invoke again or stop the connection before the next one
  // resumes: the list is taken first, and `onFrame` holds the connection.
  auto answered = std::move(answered_);
  // A moved-from vector is valid but has unspecified content, so it is emptied explicitly.
  answered_.clear();
  for (auto& [done, outcome] : answered) done.completeNow(std::move(outcome));
}

void HubConnection::readFrame(const QString& frame) {
  // A frame that is exactly one record is read in place through a view. Others go through the
  // reader, which joins partial records and splits frames holding several.
  if (const std::optional<QStringView> record = reader_.wholeRecord(frame)) {
    onRecord(*record);
    return;
  }
  HubRecordReader::Result result = reader_.feed(frame);
  if (result.oversized > 0) log(QStringLiteral("%1 record(s) above the size limit dropped").arg(result.oversized));
  for (const QString& record : result.records) {
    // An earlier record of the same frame may have closed the connection; the rest is then
    // ignored.
    if (state_ == HubConnectionState::Disconnected) return;
    onRecord(record);
  }
}

void HubConnection::onRecord(QStringView record) {
  ++recordsReceived_;
  std::optional<Json> message = parseHubRecord(record);
  // The first record answers the handshake and is not a hub message: an object without an error
  // text, such as "{}", accepts it. With no handshake waiting, the record is ignored.
  if (!handshakeDone_) {
    if (!handshake_) return;
    if (!message || !message->is_object()) {
      handshake_->complete(QStringLiteral("Error parsing handshake response"));
      return;
    }
    if (const auto error = jsonread::textIfText(*message, "error")) {
      handshake_->complete(QStringLiteral("Server returned handshake error: ") + *error);
      return;
    }
    handshakeDone_ = true;
    handshake_->complete(std::nullopt);
    return;
  }
  if (!message || !message->is_object()) {
    logDropped(QStringLiteral("record that is not a JSON object dropped (%1 characters)").arg(record.size()));
    return;
  }
  onMessage(*message);
}

void HubConnection::onMessage(Json& message) {
  auto type = message.find("type");
  if (type == message.end() || !type->is_number_integer()) {
    logDropped(QStringLiteral("message without a type dropped"));
    return;
  }
  switch (HubMessageType(type->get<int>())) {
    case HubMessageType::invocation: {
      const std::optional<QString> target = jsonread::textIfText(message, "target");
      const std::optional<QString> invocationId = jsonread::textIfText(message, "invocationId");
      if (!target) {
        log(QStringLiteral("invocation without a target dropped"));
        return;
      }
      auto handler = handlers_.find(target->toLower());
      if (handler == handlers_.end()) {
        logDropped(QStringLiteral("no handler for the method '%1'").arg(networkLogText(*target)));
      } else {
        // The message is this call's own: its arguments are moved out, not copied.
        auto arguments = message.find("arguments");
        const Json args = arguments != message.end() && arguments->is_array() ? std::move(*arguments) : Json::array();
        // A handler may register or remove its own method while it runs, which would destroy the
        // function being executed; the copy survives that.
        Handler copy = handler->second;
        // An exception ends here, so the records behind this one are still read and the server
        // still gets its reply.
        try {
          copy(args);
        } catch (const std::exception& error) {
          log(QStringLiteral("handler of '%1' failed: %2")
                  .arg(networkLogText(*target), networkLogText(QString::fromUtf8(error.what()))));
        } catch (...) {
          log(QStringLiteral("handler of '%1' failed").arg(networkLogText(*target)));
        }
      }
      // An invocation id means the server waits for a completion, so it gets one whether or not a
      // handler ran. The state is checked again because the handler may have closed the
      // connection.
      if (invocationId && state_ == HubConnectionState::Connected) {
        // No method of this client returns a result to the server.
        Json completion = Json::object();
        completion["type"] = int(HubMessageType::completion);
        completion["invocationId"] = invocationId->toStdString();
        completion["error"] = "Client didn't provide a result.";
        sendRecord(hubRecord(completion));
      }
      return;
    }
    case HubMessageType::completion: {
      const std::optional<QString> invocationId = jsonread::textIfText(message, "invocationId");
      auto pending = invocationId ? pending_.find(*invocationId) : pending_.end();
      if (pending == pending_.end()) {
        logDropped(QStringLiteral("completion for an unknown invocation dropped"));
        return;
      }
      Completer<Outcome> done = pending->second;
      // Taken out at once, so a second completion with the same id counts as unknown and is
      // dropped.
      pending_.erase(pending);
      Outcome outcome;
      // A null error counts as none. An error that is not text is passed on as its JSON, so the
      // object {"code":5} becomes the text {"code":5}. With neither error nor result, `invoke`
      // gives a null value.
      if (auto error = message.find("error"); error != message.end() && !error->is_null()) {
        outcome.error = error->is_string() ? QString::fromStdString(error->get<std::string>())
                                           : QString::fromStdString(error->dump());
      } else if (auto result = message.find("result"); result != message.end()) {
        outcome.result = std::make_shared<Json>(std::move(*result));
      }
      // Leaving `pending_` for this list also shields the answer from a close message later in the
      // same frame: the caller still gets its result, not the closing error.
      answered_.emplace_back(std::move(done), std::move(outcome));
      return;
    }
    case HubMessageType::ping:
      return;
    case HubMessageType::close: {
      const std::optional<QString> error = jsonread::textIfText(message, "error");
      log(QStringLiteral("close message received") + (error ? QStringLiteral(": ") + networkLogText(*error) : QString()));
      closeWith(error ? std::optional<QString>(QStringLiteral("Server returned an error on close: ") + *error) : std::nullopt);
      return;
    }
    default:
      logDropped(QStringLiteral("message of unknown type %1 dropped").arg(type->get<int>()));
      return;
  }
}

void HubConnection::onTransportClosed(std::optional<QString> error) {
  // The transport ended by itself, so nothing needs to stop it any more.
  transportStopped_ = true;
  // `start` is still running and owns the failure; completing the handshake makes it throw.
  if (state_ == HubConnectionState::Connecting) {
    if (handshake_) handshake_->complete(error.value_or(QStringLiteral("The connection was closed before the handshake completed.")));
    return;
  }
  closeWith(std::move(error));
}

void HubConnection::closeWith(std::optional<QString> error) {
  // Gives null where `shared_from_this` would throw. When set, it holds the object through the
  // callbacks, which may release the last outside reference.
  auto self = weak_from_this().lock();
  if (state_ == HubConnectionState::Disconnected) return;
  if (state_ == HubConnectionState::Connecting) {
    if (handshake_) handshake_->complete(error.value_or(kStoppedDuringStart));
    return;
  }
  // Set before anyone is told, so a callback that calls `stop` returns at once instead of closing
  // again.
  state_ = HubConnectionState::Disconnected;
  serverTimeoutTimer_.cancel();
  keepAliveTimer_.cancel();
  // A half record of the closed connection is not kept.
  reader_ = HubRecordReader(options_.maxRecordChars);
  // Emptied before the callers are told, so the loop runs over a list that nothing else can
  // change.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [id, done] : pending) done.complete(Outcome{nullptr, kClosedDuringInvocation});
  if (!transportStopped_ && transport_) {
    transportStopped_ = true;
    transport_->onClose = {};
    transport_->onReceive = {};
    auto stopping = transport_->stop();
    Q_UNUSED(stopping);
  }
  log(QStringLiteral("closed") + (error ? QStringLiteral(": ") + networkLogText(*error) : QString()));
  // Iterates over a copy, since a callback may add another with `onClose`. One that throws doesn't
  // keep the others from running.
  const auto callbacks = closeCallbacks_;
  for (const auto& callback : callbacks) {
    try {
      callback(error);
    } catch (...) {
    }
  }
}

}  // namespace oklavo::hub
