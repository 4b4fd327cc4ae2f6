/*
 * Gets, renews and keeps a linked till's API session. A request enters at the provider, which
 * resolves the active pairing, looks in the store and, when needed, passes through `singleFlight`
 * into `acquire`; that tries a refresh first if asked, then a login. The REST source turns HTTP
 * replies into either a granted session or a typed failure, and `acquire` alone turns such a
 * failure into the current issue, a cool-down or the removal of the stored session. `inFlight_`,
 * `currentIssue_` and `coolDownUntilMs_` are shared by overlapping calls, so the order in which
 * they change around each `co_await` matters.
 */
#include "core/till_link/slave/slave_api_session_provider.h"

#include <cxxabi.h>

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <typeinfo>

#include "core/diagnostics/log_categories.h"
#include "core/http/http_client.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/relay_sources.h"
#include "core/till_link/slave/slave_pairing_store.h"
#include "core/utils/json_limits.h"
#include "core/utils/project_logger.h"

namespace oklavo {

using std::chrono::seconds;

namespace {

void apiSessionLine(const QString& line) { ProjectLogger::info(lcTillLink(), line); }

// The bare class name of an error, for log lines (never its text).
QString apiSessionErrorName(const std::exception& error) {
  int status = 0;
  // The demangled text is allocated with malloc and belongs to the caller, hence the `free` below,
  // which also accepts the null of a failed call.
  char* demangled = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
  QString name = status == 0 && demangled ? QString::fromLatin1(demangled) : QString::fromLatin1(typeid(error).name());
  std::free(demangled);
  // Keeps what follows the last "::", so "oklavo::http::HttpFailure" is logged as "HttpFailure"; a
  // name without a namespace stays whole.
  const qsizetype last = name.lastIndexOf(QStringLiteral("::"));
  return last >= 0 ? name.mid(last + 2) : name;
}

// The first member whose name equals `name` in any letter case.
const Json* apiSessionMember(const Json& object, const char* name) {
  // Null for a non-object lets callers chain look-ups without checking the type of each level
  // first.
  if (!object.is_object()) return nullptr;
  const QString wanted = QString::fromLatin1(name);
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (QString::fromStdString(it.key()).compare(wanted, Qt::CaseInsensitive) == 0) return &it.value();
  }
  return nullptr;
}

// Accepts the null of a failed `apiSessionMember`, so a missing member and one of the wrong type
// both read as none.
std::optional<QString> apiSessionText(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

// A text that counts only when its trimmed form is not empty; kept untrimmed.
std::optional<QString> apiSessionFilledText(const Json* value) {
  auto text = apiSessionText(value);
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  return text;
}

// The type arrives as a text or as a number: 0 gives "Standalone", 1 gives "Connected". Another
// number, such as 2, or an empty text gives none, and `readSession` then keeps the earlier value.
std::optional<QString> apiSessionSalesPointType(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_string()) {
    auto text = QString::fromStdString(value->get<std::string>());
    if (text.isEmpty()) return std::nullopt;
    return text;
  }
  if (value->is_number_integer() || value->is_number_unsigned()) {
    const auto code = value->get<std::int64_t>();
    if (code == 0) return QStringLiteral("Standalone");
    if (code == 1) return QStringLiteral("Connected");
  }
  return std::nullopt;
}

// Reads meta.errorCode from a reply body; none when a level is missing or the code is not a text,
// which leaves `rejectionOf` to judge by status.
std::optional<QString> apiSessionErrorCode(const std::optional<Json>& body) {
  if (!body) return std::nullopt;
  const Json* meta = apiSessionMember(*body, "meta");
  if (!meta) return std::nullopt;
  return apiSessionText(apiSessionMember(*meta, "errorCode"));
}

}  // namespace

// ------------------------------------------------------------------ session

Json SlaveApiSession::toJson() const {
  // A missing refresh token is written as an explicit null, which `tryParse` reads back as none,
  // so a session survives the round trip.
  return Json{{"token", token.toStdString()},
              {"refreshToken", refreshToken ? Json(refreshToken->toStdString()) : Json(nullptr)},
              {"snapshot", snapshot.toJson()}};
}

// Member names must match exactly here, unlike in server replies, because this reads the form that
// `toJson` writes.
std::optional<SlaveApiSession> SlaveApiSession::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto tokenIt = value.find("token");
  if (tokenIt == value.end() || !tokenIt->is_string() || tokenIt->get<std::string>().empty()) return std::nullopt;
  const auto snapshotIt = value.find("snapshot");
  if (snapshotIt == value.end()) return std::nullopt;
  auto snapshot = SlaveSessionSnapshot::tryParse(*snapshotIt);
  // A token without a readable snapshot counts as no session at all, so `current` goes on to a
  // login instead of returning half a session.
  if (!snapshot) return std::nullopt;
  SlaveApiSession session;
  session.token = QString::fromStdString(tokenIt->get<std::string>());
  session.snapshot = std::move(*snapshot);
  const auto refreshIt = value.find("refreshToken");
  if (refreshIt != value.end() && refreshIt->is_string() && !refreshIt->get<std::string>().empty()) {
    session.refreshToken = QString::fromStdString(refreshIt->get<std::string>());
  }
  return session;
}

// ------------------------------------------------------------------ retry policy

std::optional<seconds> SlaveApiSessionRetryPolicy::delayFor(const std::optional<SlaveApiSessionIssue>& issue,
                                                            int attempt) {
  // The server's wait takes precedence over the attempt count and is capped: 120 s stays 120 s,
  // 900 s becomes 300 s, and no given wait becomes 30 s.
  if (issue && issue->failure == SlaveApiSessionFailure::rateLimited) {
    return std::min(issue->retryAfter.value_or(kDefaultRateLimitWait), kMaxRateLimitWait);
  }
  if (issue && !isTransientSlaveApiSessionFailure(issue->failure)) return std::nullopt;
  // Doubles from 3 s: attempts 0 to 4 wait 3, 6, 12, 24 and 48 s, and attempt 5 would be 96 s but
  // is cut to 60 s. The clamp keeps the shift valid for negative or very large attempts.
  const int exponent = std::clamp(attempt, 0, 10);
  const seconds delay(kBaseDelay.count() * (qint64(1) << exponent));
  return std::min(delay, kMaxBackoff);
}

// ------------------------------------------------------------------ HTTP client

SlaveApiSessionHttpClient::SlaveApiSessionHttpClient(std::unique_ptr<http::Transport> transport, Clock* clock)
    : clock_(clockOr(clock)) {
  client_ = transport ? std::make_shared<http::HttpClient>(QString(), std::move(transport))
                      : std::make_shared<http::HttpClient>(QString());
  client_->setTimeouts(kConnectTimeout, kReceiveTimeout, kReceiveTimeout);
}

SlaveApiSessionHttpClient::~SlaveApiSessionHttpClient() = default;

// "120" gives 120 s, "-5" gives none, and a date 90 s after `now` gives 90 s. The number is tried
// first, so only a text that is no integer is read as a date.
std::optional<seconds> SlaveApiSessionHttpClient::parseRetryAfter(const QString& value, const QDateTime& now) {
  const QString text = value.trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool number = false;
  const qlonglong whole = text.toLongLong(&number);
  if (number) {
    if (whole < 0) return std::nullopt;
    return seconds(whole);
  }
  const QDateTime at = QDateTime::fromString(text, Qt::RFC2822Date);
  if (!at.isValid()) return std::nullopt;
  return seconds(std::max<qint64>(0, now.secsTo(at)));
}

std::optional<Json> SlaveApiSessionHttpClient::readBody(const QByteArray& body) {
  if (body.trimmed().isEmpty()) return std::nullopt;
  // Text that does not parse, or parses to an array or a bare value, becomes none, so callers may
  // treat a present body as an object.
  auto parsed = parseJsonLimited<Json>(std::string_view(body.constData(), std::size_t(body.size())));
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

QCoro::Task<SlaveApiHttpReply> SlaveApiSessionHttpClient::post(QString url, Json body) {
  // The local copy keeps the HTTP client alive while the request is suspended. This object must
  // outlive the call too, since `clock_` is read after the wait; the REST source ensures that by
  // holding its own shared pointer.
  auto client = client_;
  http::RequestOptions request;
  request.method = QStringLiteral("POST");
  request.path = url;
  request.body = std::move(body);
  std::optional<http::Response> response;
  try {
    response = co_await client->fetch(std::move(request));
  } catch (const http::HttpFailure& failure) {
    // Every status is an answer here; only a reply without one is an error.
    if (!failure.response() || !failure.response()->statusCode) throw;
    // A 401 or 429 thrown by the client thus continues like a normal reply, and its body and retry
    // header are still read for `rejectionOf`.
    response = *failure.response();
  }
  SlaveApiHttpReply reply;
  // Zero lies outside 200 to 299, so a reply without a status can never pass as a success.
  reply.status = response->statusCode.value_or(0);
  reply.body = readBody(response->body);
  if (auto header = response->headers.get(QStringLiteral("retry-after"))) {
    // A date form is measured against the wall clock at arrival, which turns it into a plain
    // duration before it leaves this class.
    reply.retryAfter = parseRetryAfter(*header, clock_.now());
  }
  co_return reply;
}

// ------------------------------------------------------------------ REST source

RestSlaveApiSessionSource::RestSlaveApiSessionSource(std::shared_ptr<relay::SlaveRelayCredentialSource> credentials,
                                                     std::shared_ptr<relay::RelayBaseUrlSource> baseUrl,
                                                     std::shared_ptr<SlaveApiSessionHttp> http)
    : credentials_(std::move(credentials)), baseUrl_(std::move(baseUrl)), http_(std::move(http)) {}

// Starts from the previous snapshot and overwrites just the fields the reply fills usefully.
// `login` passes no earlier refresh token, while `refresh` passes both the old snapshot and the
// old token.
std::optional<SlaveApiSession> RestSlaveApiSessionSource::readSession(
    const Json& body, const std::optional<SlaveSessionSnapshot>& previous,
    const std::optional<QString>& previousRefreshToken) {
  const Json* result = apiSessionMember(body, "result");
  if (!result || !result->is_object()) return std::nullopt;
  auto token = apiSessionText(apiSessionMember(*result, "token"));
  if (!token || token->isEmpty()) return std::nullopt;

  SlaveApiSession session;
  session.token = *token;
  auto refresh = apiSessionText(apiSessionMember(*result, "refreshToken"));
  // A refresh reply may omit a new refresh token; keeping the old one leaves the session
  // renewable.
  session.refreshToken = refresh && !refresh->isEmpty() ? refresh : previousRefreshToken;

  SlaveSessionSnapshot snapshot = previous.value_or(SlaveSessionSnapshot{});
  // Without an earlier snapshot the list starts empty, so no default permissions are granted when
  // the reply carries none.
  if (!previous) snapshot.permissions.clear();
  // An empty array replaces the earlier list, so withdrawn permissions disappear; a missing or
  // non-array member leaves the list as it was. Entries that are not texts are skipped.
  if (const Json* permissions = apiSessionMember(*result, "permissions"); permissions && permissions->is_array()) {
    QStringList list;
    for (const Json& item : *permissions) {
      if (item.is_string()) list << QString::fromStdString(item.get<std::string>());
    }
    snapshot.permissions = list;
  }
  if (auto type = apiSessionSalesPointType(apiSessionMember(*result, "salesPointType"))) snapshot.salesPointType = type;
  if (auto business = apiSessionText(apiSessionMember(*result, "businessType")); business && !business->isEmpty()) {
    snapshot.businessType = business;
  }
  // Blank user fields do not erase known ones: a `fullName` of spaces keeps the earlier name. A
  // value that counts is stored with its outer spaces.
  if (auto id = apiSessionFilledText(apiSessionMember(*result, "userId"))) snapshot.userId = id;
  if (auto name = apiSessionFilledText(apiSessionMember(*result, "fullName"))) snapshot.userName = name;
  if (auto image = apiSessionFilledText(apiSessionMember(*result, "imageUrl"))) snapshot.userImageUrl = image;
  session.snapshot = std::move(snapshot);
  return session;
}

// Resolves the base address for each request instead of caching it here. None means that no
// address is known.
QCoro::Task<std::optional<QString>> RestSlaveApiSessionSource::urlFor(QString path) {
  auto baseUrl = baseUrl_;
  std::optional<QString> base = co_await baseUrl->resolve();
  if (!base || base->isEmpty()) co_return std::nullopt;
  QString url = *base;
  // The paths begin with a slash, so one trailing slash of the base is dropped to avoid a double
  // one at the joint.
  if (url.endsWith(QLatin1Char('/'))) url.chop(1);
  co_return url + path;
}

QCoro::Task<SlaveApiSessionResult> RestSlaveApiSessionSource::login(std::optional<SlaveSessionSnapshot> previous) {
  auto credentialSource = credentials_;
  auto http = http_;
  std::optional<relay::SlaveRelayCredentials> credentials = co_await credentialSource->load();
  // Missing credentials count as a final failure: the provider records the issue and `current`
  // stops trying to log in. A missing base address below is final as well, as `rejected`.
  if (!credentials) co_return SlaveApiSessionRejected{SlaveApiSessionFailure::keyInvalid, std::nullopt};
  std::optional<QString> url = co_await urlFor(kLoginPath);
  if (!url) co_return SlaveApiSessionRejected{SlaveApiSessionFailure::rejected, std::nullopt};

  Json body{{"pairingId", credentials->pairingId.toStdString()},
            {"deviceId", credentials->slaveDeviceId.toStdString()},
            {"deviceKey", credentials->deviceKey.toStdString()}};
  SlaveApiHttpReply reply;
  try {
    reply = co_await http->post(*url, std::move(body));
  } catch (const std::exception& error) {
    apiSessionLine(QStringLiteral("SlaveLogin: istek hatası ") + apiSessionErrorName(error));
    // A request that got no answer is transient, so a stored session is kept and a later call may
    // try again.
    co_return SlaveApiSessionRejected{SlaveApiSessionFailure::unavailable, std::nullopt};
  }
  if (reply.status < 200 || reply.status > 299) {
    // Passes on the pairing id that was sent, because the stored credentials may have changed
    // while the request was under way.
    SlaveApiSessionRejected rejection = co_await rejectionOf(std::move(reply), credentials->pairingId);
    co_return rejection;
  }
  std::optional<SlaveApiSession> session =
      reply.body ? readSession(*reply.body, previous, std::nullopt) : std::nullopt;
  // A success status without a usable token is treated as final, not as a passing fault.
  if (!session) {
    apiSessionLine(QStringLiteral("SlaveLogin: yanıtta oturum bilgisi yok"));
    co_return SlaveApiSessionRejected{SlaveApiSessionFailure::rejected, std::nullopt};
  }
  co_return SlaveApiSessionGranted{std::move(*session)};
}

// Maps a failed login reply to a failure. The error code is checked before the status, so a 429
// carrying a keyInvalid code yields `keyInvalid` and starts no cool-down. Codes are matched as
// lower-case substrings, which tolerates a prefix or suffix around them.
QCoro::Task<SlaveApiSessionRejected> RestSlaveApiSessionSource::rejectionOf(SlaveApiHttpReply reply,
                                                                           QString pairingId) {
  auto credentialSource = credentials_;
  const QString code = apiSessionErrorCode(reply.body).value_or(QString()).toLower();
  if (code.contains(QStringLiteral("pairingrevoked"))) {
    std::optional<relay::SlaveRelayCredentials> now = co_await credentialSource->load();
    // The pairing is removed only if it is still the one the server refused. If the till was
    // paired anew during the request, the answer concerns the old pairing, so the new one is left
    // alone and the transient failure lets a later call log in with it.
    if (now && now->pairingId == pairingId) {
      const QString masterId = now->masterId;
      co_await credentialSource->removePairing(masterId);
      co_return SlaveApiSessionRejected{SlaveApiSessionFailure::pairingRevoked, std::nullopt};
    }
    co_return SlaveApiSessionRejected{SlaveApiSessionFailure::unavailable, std::nullopt};
  }
  if (code.contains(QStringLiteral("mastersessionended"))) {
    co_return SlaveApiSessionRejected{SlaveApiSessionFailure::masterSessionEnded, std::nullopt};
  }
  if (code.contains(QStringLiteral("keyinvalid"))) {
    co_return SlaveApiSessionRejected{SlaveApiSessionFailure::keyInvalid, std::nullopt};
  }
  if (reply.status == 429) co_return SlaveApiSessionRejected{SlaveApiSessionFailure::rateLimited, reply.retryAfter};
  // Timeouts and server errors, such as 408 or 503, are transient and do not cost the till its
  // stored session.
  if (reply.status == 408 || reply.status >= 500) {
    co_return SlaveApiSessionRejected{SlaveApiSessionFailure::serverUnavailable, std::nullopt};
  }
  // What remains is final, for example a 404 without a known code.
  apiSessionLine(QStringLiteral("SlaveLogin: sunucu reddetti status=") + QString::number(reply.status));
  co_return SlaveApiSessionRejected{SlaveApiSessionFailure::rejected, std::nullopt};
}

QCoro::Task<SlaveApiSessionResult> RestSlaveApiSessionSource::refresh(SlaveApiSession session) {
  auto http = http_;
  std::optional<QString> url = co_await urlFor(kRefreshPath);
  // Checked before sending: without a refresh token there is nothing to exchange. The failure
  // kinds returned here do not reach the issue, because `refreshStored` treats each of them as "no
  // session" and `acquire` then logs in.
  if (!url || !session.refreshToken) co_return SlaveApiSessionRejected{SlaveApiSessionFailure::rejected, std::nullopt};
  Json body{{"refreshToken", session.refreshToken->toStdString()}};
  SlaveApiHttpReply reply;
  try {
    reply = co_await http->post(*url, std::move(body));
  } catch (const std::exception& error) {
    apiSessionLine(QStringLiteral("SlaveRefresh: istek hatası ") + apiSessionErrorName(error));
    co_return SlaveApiSessionRejected{SlaveApiSessionFailure::unavailable, std::nullopt};
  }
  if (reply.status < 200 || reply.status > 299) {
    co_return SlaveApiSessionRejected{SlaveApiSessionFailure::keyInvalid, std::nullopt};
  }
  // The old snapshot and refresh token serve as fallbacks, so a reply that holds just a new token
  // still gives a complete session.
  std::optional<SlaveApiSession> renewed =
      reply.body ? readSession(*reply.body, session.snapshot, session.refreshToken) : std::nullopt;
  if (!renewed) co_return SlaveApiSessionRejected{SlaveApiSessionFailure::rejected, std::nullopt};
  co_return SlaveApiSessionGranted{std::move(*renewed)};
}

// ------------------------------------------------------------------ store

QString SlaveApiSessionStore::keyFor(const QString& deviceId, const QString& masterId) {
  // The key is built by the pairing store, so both classes agree on where a pairing's session
  // lives.
  return SlavePairingStore::apiSessionKey(deviceId, masterId);
}

QCoro::Task<std::optional<SlaveApiSession>> SlaveApiSessionStore::read(SlavePairing pairing) {
  auto secrets = secrets_;
  std::optional<QString> text = co_await secrets->readToken(keyFor(pairing.deviceId, pairing.record.masterId));
  if (!text || text->isEmpty()) co_return std::nullopt;
  const QByteArray bytes = text->toUtf8();
  auto parsed = parseJsonLimited<Json>(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  // Damaged text reads as "nothing stored", so a login can replace it instead of the error
  // blocking the till.
  if (!parsed) co_return std::nullopt;
  co_return SlaveApiSession::tryParse(*parsed);
}

QCoro::Task<void> SlaveApiSessionStore::write(SlavePairing pairing, SlaveApiSession session) {
  auto secrets = secrets_;
  // The dumped JSON holds the bearer and refresh tokens in clear text, so it belongs in the secret
  // store and not in a log line.
  const QString text = QString::fromStdString(session.toJson().dump());
  co_await secrets->writeToken(keyFor(pairing.deviceId, pairing.record.masterId), text);
}

QCoro::Task<void> SlaveApiSessionStore::remove(SlavePairing pairing) {
  auto secrets = secrets_;
  co_await secrets->deleteToken(keyFor(pairing.deviceId, pairing.record.masterId));
}

// ------------------------------------------------------------------ provider

SlaveApiSessionProvider::SlaveApiSessionProvider(ActivePairing activePairing,
                                                 std::shared_ptr<SlaveApiSessionStore> store,
                                                 std::shared_ptr<SlaveApiSessionSource> source, Clock* clock)
    : activePairing_(std::move(activePairing)),
      store_(std::move(store)),
      source_(std::move(source)),
      clock_(clockOr(clock)) {}

SlaveApiSessionProvider::SlaveApiSessionProvider(std::shared_ptr<SlavePairingStore> pairings,
                                                 std::shared_ptr<SlaveApiSessionStore> store,
                                                 std::shared_ptr<SlaveApiSessionSource> source, Clock* clock)
    : SlaveApiSessionProvider(
          [pairings]() -> QCoro::Task<std::optional<SlavePairing>> {
            // The lambda is a coroutine and reaches `pairings` through its closure, which lives in
            // `activePairing_`. The closure must outlast the wait, which callers ensure by holding
            // `self`.
            std::optional<SlavePairing> pairing = co_await pairings->load();
            co_return pairing;
          },
          std::move(store), std::move(source), clock) {}

SlaveApiSessionProvider::~SlaveApiSessionProvider() { issues_.close(); }

QCoro::Task<std::optional<SlaveApiSession>> SlaveApiSessionProvider::current() {
  // Keeps the provider alive across the waits even if its last outside owner lets go. It requires
  // ownership by a shared pointer, hence the need for `make_shared`.
  auto self = shared_from_this();
  std::optional<SlavePairing> pairing = co_await activePairing_();
  if (!pairing) co_return std::nullopt;
  std::optional<SlaveApiSession> stored = co_await store_->read(*pairing);
  // Returned as stored, with no check that the server still accepts the token; `renew` is the way
  // to replace it.
  if (stored) co_return stored;
  // A final issue blocks the login without a request. A transient one does not, though a cool-down
  // can still stop the attempt in `singleFlight`.
  if (currentIssue_ && !isTransientSlaveApiSessionFailure(currentIssue_->failure)) co_return std::nullopt;
  std::optional<SlaveApiSession> acquired = co_await singleFlight(*pairing, false);
  co_return acquired;
}

// Does not look at the current issue, so unlike `current` it can reach the server after a final
// failure. The cool-down still applies and gives false.
QCoro::Task<bool> SlaveApiSessionProvider::renew() {
  auto self = shared_from_this();
  std::optional<SlavePairing> pairing = co_await activePairing_();
  if (!pairing) co_return false;
  std::optional<SlaveApiSession> acquired = co_await singleFlight(*pairing, true);
  co_return acquired.has_value();
}

// Reads past `singleFlight`, so it neither waits for a running login nor changes the issue.
QCoro::Task<std::optional<SlaveApiSession>> SlaveApiSessionProvider::stored() {
  auto self = shared_from_this();
  std::optional<SlavePairing> pairing = co_await activePairing_();
  if (!pairing) co_return std::nullopt;
  std::optional<SlaveApiSession> session = co_await store_->read(*pairing);
  co_return session;
}

void SlaveApiSessionProvider::clearIssue() { setIssue(std::nullopt); }

void SlaveApiSessionProvider::setIssue(std::optional<SlaveApiSessionIssue> issue) {
  // Clearing what is already clear stays silent. The field is set before the emit, so a listener
  // that reads `currentIssue` sees the new value.
  if (!currentIssue_ && !issue) return;
  currentIssue_ = issue;
  issues_.emit(issue);
}

// Lets one caller do the work while others wait for its result. A joining caller gets the running
// attempt's outcome whatever its own `refresh` flag says, so a `renew` that arrives during a login
// shares that login.
QCoro::Task<std::optional<SlaveApiSession>> SlaveApiSessionProvider::singleFlight(SlavePairing pairing,
                                                                                  bool refresh) {
  auto self = shared_from_this();
  if (inFlight_) {
    // Copied because the owner resets `inFlight_` before it completes, while this caller is still
    // suspended.
    Completer<std::optional<SlaveApiSession>> pending = *inFlight_;
    std::optional<SlaveApiSession> shared = co_await pending.task();
    co_return shared;
  }
  // During the cool-down nothing is sent and the issue stays as it was. The steady clock keeps the
  // wait independent of changes to the system time.
  if (coolDownUntilMs_ && clock_.steadyMs() < *coolDownUntilMs_) co_return std::nullopt;
  Completer<std::optional<SlaveApiSession>> done;
  // Set without a `co_await` since the check above, so another coroutine on the same thread cannot
  // slip in and start a second attempt.
  inFlight_ = done;
  std::optional<SlaveApiSession> result;
  try {
    result = co_await acquire(std::move(pairing), refresh);
  } catch (...) {
    // Reset comes before completion: a waiter that resumes and asks again must start a new
    // attempt, not join the finished one. Waiters receive none, while the exception goes to the
    // caller that started the work.
    inFlight_.reset();
    done.complete(std::nullopt);
    throw;
  }
  inFlight_.reset();
  done.complete(result);
  co_return result;
}

QCoro::Task<std::optional<SlaveApiSession>> SlaveApiSessionProvider::acquire(SlavePairing pairing, bool refresh) {
  auto self = shared_from_this();
  std::optional<SlaveApiSession> stored = co_await store_->read(pairing);
  // A failed refresh is not the end: the code falls through to a full login, which decides the
  // outcome and the issue.
  if (refresh && stored) {
    std::optional<SlaveApiSession> renewed = co_await refreshStored(pairing, *stored);
    if (renewed) co_return renewed;
  }
  // Hands the old snapshot to the login so that fields missing from the reply keep their known
  // values.
  std::optional<SlaveSessionSnapshot> previous =
      stored ? std::optional<SlaveSessionSnapshot>(stored->snapshot) : std::nullopt;
  // Starts as a failure because a default-built variant would hold a grant with an empty token.
  SlaveApiSessionResult result = SlaveApiSessionRejected{SlaveApiSessionFailure::unavailable, std::nullopt};
  try {
    result = co_await source_->login(std::move(previous));
  } catch (const std::exception& error) {
    apiSessionLine(QStringLiteral("SlaveLogin: istek hatası ") + apiSessionErrorName(error));
    result = SlaveApiSessionRejected{SlaveApiSessionFailure::unavailable, std::nullopt};
  }
  if (auto* granted = std::get_if<SlaveApiSessionGranted>(&result)) {
    SlaveApiSession session = granted->session;
    // Stored before the issue is cleared, so a listener woken by the clearing can already read the
    // session. If the write throws, issue and cool-down stay unchanged.
    co_await store_->write(pairing, session);
    coolDownUntilMs_.reset();
    setIssue(std::nullopt);
    co_return session;
  }
  const auto rejected = std::get<SlaveApiSessionRejected>(result);
  // A final failure such as `masterSessionEnded` drops the stored session, or `current` would keep
  // returning it. After a transient one such as `serverUnavailable` it remains usable.
  if (!isTransientSlaveApiSessionFailure(rejected.failure)) co_await store_->remove(pairing);
  SlaveApiSessionIssue issue{rejected.failure, rejected.retryAfter, pairing.record.masterId};
  if (rejected.failure == SlaveApiSessionFailure::rateLimited) {
    // The attempt number has no effect for a rate limit. Without a server wait this gives 30 s, so
    // the cool-down ends 30000 ms from now.
    const seconds wait = SlaveApiSessionRetryPolicy::delayFor(issue, 0).value_or(seconds(0));
    coolDownUntilMs_ = clock_.steadyMs() + qint64(wait.count()) * 1000;
  } else {
    // Another kind of failure ends an earlier cool-down, so the next call is not held back by it.
    coolDownUntilMs_.reset();
  }
  setIssue(issue);
  co_return std::nullopt;
}

// Tries the refresh token and returns none on any refusal or request error, without raising an
// issue, since the login that follows reports the real state. A store failure in the write below
// still propagates.
QCoro::Task<std::optional<SlaveApiSession>> SlaveApiSessionProvider::refreshStored(SlavePairing pairing,
                                                                                   SlaveApiSession session) {
  auto self = shared_from_this();
  if (!session.refreshToken) co_return std::nullopt;
  SlaveApiSessionResult result = SlaveApiSessionRejected{};
  try {
    result = co_await source_->refresh(std::move(session));
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  auto* granted = std::get_if<SlaveApiSessionGranted>(&result);
  if (!granted) co_return std::nullopt;
  SlaveApiSession renewed = granted->session;
  // The reply may have brought a new refresh token, so the renewed session must replace the stored
  // one before it is handed out.
  co_await store_->write(pairing, renewed);
  setIssue(std::nullopt);
  co_return renewed;
}

}  // namespace oklavo
