#pragma once
// Sessions the simulated back-end has handed out: till tokens from the till
// sign-in, user tokens with refresh tokens from the PIN sign-in, and the
// lock-out after repeated wrong PINs. One instance per server, created on
// first use and owned by it.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <map>
#include <optional>

#include "testing/backend/sim_http.h"

namespace oklavo::sim {

class BackendServer;

struct SimUserSession {
  QString userId;
  QString token;
  QString refreshToken;
  int expiresIn = 0;  // seconds
  // Set for a session handed to a linked till (SlaveLogin): the relay
  // pairing it was issued for. Such a session is not the user's own
  // sign-in, and ends with its pairing.
  QString linkedPairingId;
  // When the token stops being accepted (issued + expiresIn).
  QDateTime expiresAt;
};

class SimSessions : public QObject {
  Q_OBJECT

 public:
  // Wrong PINs in a row that lock a user out, and for how long.
  static constexpr int kMaxWrongPins = 5;
  static constexpr int kLockSeconds = 60;
  static constexpr int kUserTokenSeconds = 3600;

  static SimSessions& of(BackendServer& server);

  QString issueTillToken(const QString& salesPointNumber);
  // Takes a token made elsewhere (a test's fixed token) as one this back-end
  // handed out: a till's for the sales point, or a user's live session
  // without a refresh token.
  void adoptTillToken(const QString& token, const QString& salesPointNumber);
  void adoptUserToken(const QString& token, const QString& userId);
  bool isTillToken(const QString& token) const;

  SimUserSession issueUserSession(const QString& userId);
  // A session of `userId` for the linked till of a relay pairing.
  SimUserSession issueLinkedSession(const QString& userId, const QString& pairingId);
  // Whether the user has a live session of their own (not a linked till's).
  bool hasOwnSession(const QString& userId) const;
  // Ends every linked till's session of that pairing.
  void endLinkedSessions(const QString& pairingId);
  // The user of a live user token: one handed out here, neither ended nor
  // expired.
  std::optional<QString> userOfToken(const QString& token) const;
  // Whether the request's bearer is a live session handed out here, a till's
  // or a user's. A real back-end answers any other bearer (unknown, ended,
  // expired, missing) with 401.
  bool isLiveBearer(const SimRequest& request) const;
  // The same for the server's sessions; false without a server.
  static bool liveBearer(BackendServer* server, const SimRequest& request);
  // A new session for a known refresh token, which is used up; none otherwise.
  std::optional<SimUserSession> renew(const QString& refreshToken);
  // Ends the session of a user token; false when the token is unknown.
  bool endUserSession(const QString& token);
  // Lets the time of a user token run out now: it is refused from then on,
  // while its refresh token still renews the session. False when unknown.
  bool expireUserToken(const QString& token);

  // Seconds left of a user's lock-out, or none.
  std::optional<int> lockedFor(const QString& userId) const;
  void noteWrongPin(const QString& userId);
  void noteGoodPin(const QString& userId);

  // The token of an "Authorization: Bearer ..." header.
  static std::optional<QString> bearer(const SimRequest& request);

 private:
  explicit SimSessions(QObject* parent) : QObject(parent) {}
  static QString newToken(const QString& subject, const QString& kind);
  SimUserSession issue(const QString& userId, const QString& linkedPairingId);

  std::map<QString, QString> tillTokens_;  // token -> sales point number
  std::map<QString, SimUserSession> byToken_;
  std::map<QString, QString> refreshToToken_;
  std::map<QString, int> wrongPins_;
  std::map<QString, QDateTime> lockedUntil_;
};

}  // namespace oklavo::sim
