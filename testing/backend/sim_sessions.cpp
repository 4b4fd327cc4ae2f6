/*
 * Issues tokens, resolves the bearer of a request to a live session and counts wrong PINs per
 * user. A user session lives in two maps, by its token and by its refresh token; issue fills both,
 * and whatever ends a session has to clear both. Till tokens sit in a map of their own and have no
 * expiry. The PIN methods just record and report: a caller has to ask lockedFor itself, as issuing
 * a session does not look at the lock.
 */
#include "testing/backend/sim_sessions.h"

#include <QRandomGenerator>

#include "testing/backend/backend_server.h"

namespace oklavo::sim {

namespace {
QByteArray base64Url(const QByteArray& data) {
  return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
}  // namespace

// The server is the parent of the new object, so it is found again as a direct child on the next
// call and destroyed together with the server.
SimSessions& SimSessions::of(BackendServer& server) {
  if (auto* existing = server.findChild<SimSessions*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
  return *new SimSessions(&server);
}

QString SimSessions::newToken(const QString& subject, const QString& kind) {
  // JWT-shaped: header.payload.random signature; the content means nothing.
  QByteArray random(24, Qt::Uninitialized);
  QRandomGenerator::system()->generate(random.begin(), random.end());
  Json payload = Json::object();
  payload["sub"] = toJson(subject);
  payload["kind"] = toJson(kind);
  payload["iat"] = QDateTime::currentSecsSinceEpoch();
  // The random id keeps two tokens distinct even when they are made for the same user within the
  // same second.
  payload["jti"] = base64Url(random.left(8)).toStdString();
  const QByteArray header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
  return QString::fromLatin1(header + '.' + base64Url(QByteArray::fromStdString(payload.dump())) + '.' +
                             base64Url(random));
}

QString SimSessions::issueTillToken(const QString& salesPointNumber) {
  const QString token = newToken(salesPointNumber, QStringLiteral("till"));
  tillTokens_[token] = salesPointNumber;
  return token;
}

void SimSessions::adoptTillToken(const QString& token, const QString& salesPointNumber) {
  tillTokens_[token] = salesPointNumber;
}

// The session has an empty refresh token and gets no entry in refreshToToken_, so renew cannot
// reach it. Its hour starts at adoption.
void SimSessions::adoptUserToken(const QString& token, const QString& userId) {
  byToken_[token] = SimUserSession{userId, token, QString(), kUserTokenSeconds, QString(),
                                   QDateTime::currentDateTimeUtc().addSecs(kUserTokenSeconds)};
}

bool SimSessions::isTillToken(const QString& token) const { return tillTokens_.count(token) != 0; }

SimUserSession SimSessions::issueUserSession(const QString& userId) { return issue(userId, QString()); }

SimUserSession SimSessions::issueLinkedSession(const QString& userId, const QString& pairingId) {
  return issue(userId, pairingId);
}

bool SimSessions::hasOwnSession(const QString& userId) const {
  for (const auto& [token, session] : byToken_) {
    if (session.userId == userId && session.linkedPairingId.isEmpty()) return true;
  }
  return false;
}

void SimSessions::endLinkedSessions(const QString& pairingId) {
  for (auto it = byToken_.begin(); it != byToken_.end();) {
    // A user's own sessions have an empty pairing id, so without the first test an empty argument
    // would end them all.
    if (!pairingId.isEmpty() && it->second.linkedPairingId == pairingId) {
      // Goes before the erase below, which destroys the session that holds the refresh token.
      refreshToToken_.erase(it->second.refreshToken);
      it = byToken_.erase(it);
    } else {
      ++it;
    }
  }
}

SimUserSession SimSessions::issue(const QString& userId, const QString& linkedPairingId) {
  SimUserSession session{userId, newToken(userId, QStringLiteral("user")), newToken(userId, QStringLiteral("refresh")),
                         kUserTokenSeconds, linkedPairingId,
                         QDateTime::currentDateTimeUtc().addSecs(kUserTokenSeconds)};
  byToken_[session.token] = session;
  refreshToToken_[session.refreshToken] = session.token;
  return session;
}

std::optional<QString> SimSessions::userOfToken(const QString& token) const {
  auto it = byToken_.find(token);
  if (it == byToken_.end()) return std::nullopt;
  // The comparison includes the moment of expiry itself, so a token run out by expireUserToken is
  // refused at once.
  if (it->second.expiresAt.isValid() && QDateTime::currentDateTimeUtc() >= it->second.expiresAt) return std::nullopt;
  return it->second.userId;
}

bool SimSessions::isLiveBearer(const SimRequest& request) const {
  const std::optional<QString> token = bearer(request);
  return token && (isTillToken(*token) || userOfToken(*token).has_value());
}

bool SimSessions::liveBearer(BackendServer* server, const SimRequest& request) {
  return server && of(*server).isLiveBearer(request);
}

std::optional<SimUserSession> SimSessions::renew(const QString& refreshToken) {
  auto it = refreshToToken_.find(refreshToken);
  if (it == refreshToToken_.end()) return std::nullopt;
  const QString oldToken = it->second;
  // The refresh token is spent even when its session turns out to be gone.
  refreshToToken_.erase(it);
  auto session = byToken_.find(oldToken);
  if (session == byToken_.end()) return std::nullopt;
  // Copied out because the erase below invalidates the iterator. The pairing id must carry over,
  // or a linked till's session would become the user's own. Expiry is not checked: renewing an
  // expired session is the normal case.
  const QString userId = session->second.userId;
  const QString linkedPairingId = session->second.linkedPairingId;
  byToken_.erase(session);
  return issue(userId, linkedPairingId);
}

bool SimSessions::endUserSession(const QString& token) {
  auto it = byToken_.find(token);
  if (it == byToken_.end()) return false;
  refreshToToken_.erase(it->second.refreshToken);
  byToken_.erase(it);
  return true;
}

bool SimSessions::expireUserToken(const QString& token) {
  auto it = byToken_.find(token);
  if (it == byToken_.end()) return false;
  // The entry stays in both maps, so renew still finds the session.
  it->second.expiresAt = QDateTime::currentDateTimeUtc();
  return true;
}

std::optional<int> SimSessions::lockedFor(const QString& userId) const {
  auto it = lockedUntil_.find(userId);
  if (it == lockedUntil_.end()) return std::nullopt;
  // Whole seconds, rounded down: with less than one second left the user already counts as
  // unlocked.
  const qint64 left = QDateTime::currentDateTimeUtc().secsTo(it->second);
  if (left <= 0) return std::nullopt;
  return int(left);
}

void SimSessions::noteWrongPin(const QString& userId) {
  // The fifth wrong PIN in a row starts the 60 seconds and resets the count, so the next lock
  // takes another five.
  if (++wrongPins_[userId] >= kMaxWrongPins) {
    wrongPins_[userId] = 0;
    lockedUntil_[userId] = QDateTime::currentDateTimeUtc().addSecs(kLockSeconds);
  }
}

void SimSessions::noteGoodPin(const QString& userId) {
  wrongPins_.erase(userId);
  lockedUntil_.erase(userId);
}

std::optional<QString> SimSessions::bearer(const SimRequest& request) {
  const std::optional<QString> header = request.header(QStringLiteral("Authorization"));
  if (!header || !header->startsWith(QLatin1String("Bearer "))) return std::nullopt;
  // "Bearer " has 7 characters and is matched with its exact case; a header with blanks alone
  // after it counts as no token.
  const QString token = header->mid(7).trimmed();
  if (token.isEmpty()) return std::nullopt;
  return token;
}

}  // namespace oklavo::sim

#include "moc_sim_sessions.cpp"
