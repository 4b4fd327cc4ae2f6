#pragma once
// The linked till's own API session with the back-end, for a till whose
// master is reached through the cloud relay: such a till calls the back-end
// directly, but signs no user in. It logs in with its relay pairing
// credentials ("SlaveLogin"), receives a bearer token, a refresh token and a
// snapshot of the master's session, keeps that in the link secret store per
// pairing, refreshes it with the refresh token and reports problems as
// issues.
//
// `SlaveApiSessionProvider` is the one owner: at most one login or refresh
// runs at a time (callers share its result), a rate limit starts a
// cool-down, and a final failure stops further logins until `clearIssue`
// or a new grant. `RestSlaveApiSessionSource` makes the two REST calls
// through `SlaveApiSessionHttpClient`; `SlaveApiSessionStore` persists.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <variant>

#include "core/till_link/link_payload_records.h"
#include "core/till_link/relay_hub_client.h"
#include "core/till_link/slave/slave_api_session_issue.h"
#include "core/till_link/slave/slave_pairing_record.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

namespace http {
class HttpClient;
class Transport;
}  // namespace http
namespace relay {
class RelayBaseUrlSource;
class SlaveRelayCredentialSource;
}  // namespace relay
class LocalNetworkSecretStore;
class SlavePairingStore;

struct SlaveApiSession {
  QString token;  // never empty
  std::optional<QString> refreshToken;
  SlaveSessionSnapshot snapshot;

  // "Bearer " followed by the token.
  QString authorization() const { return QStringLiteral("Bearer ") + token; }
  // {"token", "refreshToken", "snapshot"}.
  Json toJson() const;
  // None unless an object with a non-empty "token" text and a readable
  // "snapshot"; a "refreshToken" that is not a non-empty text reads as none.
  static std::optional<SlaveApiSession> tryParse(const Json& value);
  bool operator==(const SlaveApiSession&) const = default;
};

struct SlaveApiSessionGranted {
  SlaveApiSession session;
};
struct SlaveApiSessionRejected {
  SlaveApiSessionFailure failure = SlaveApiSessionFailure::rejected;
  std::optional<std::chrono::seconds> retryAfter;
};
using SlaveApiSessionResult = std::variant<SlaveApiSessionGranted, SlaveApiSessionRejected>;

struct SlaveApiHttpReply {
  int status = 0;  // 0 when the reply had none
  std::optional<Json> body;  // an object, or none
  std::optional<std::chrono::seconds> retryAfter;
};

struct SlaveApiSessionRetryPolicy {
  static constexpr std::chrono::seconds kBaseDelay{3};
  static constexpr std::chrono::seconds kMaxBackoff{60};
  static constexpr std::chrono::seconds kDefaultRateLimitWait{30};
  static constexpr std::chrono::seconds kMaxRateLimitWait{300};

  // How long to wait before attempt `attempt` (0 first) after `issue`; none
  // after a final failure (do not retry).
  static std::optional<std::chrono::seconds> delayFor(const std::optional<SlaveApiSessionIssue>& issue, int attempt);
};

// One POST; every status is an answer, only transport problems throw.
class SlaveApiSessionHttp {
 public:
  virtual ~SlaveApiSessionHttp() = default;
  virtual QCoro::Task<SlaveApiHttpReply> post(QString url, Json body) = 0;
};

// Its own client without the app's interceptors: 10 s to connect, 15 s to
// receive.
class SlaveApiSessionHttpClient final : public SlaveApiSessionHttp {
 public:
  static constexpr std::chrono::milliseconds kConnectTimeout{10000};
  static constexpr std::chrono::milliseconds kReceiveTimeout{15000};

  explicit SlaveApiSessionHttpClient(std::unique_ptr<http::Transport> transport = nullptr, Clock* clock = nullptr);
  ~SlaveApiSessionHttpClient() override;
  QCoro::Task<SlaveApiHttpReply> post(QString url, Json body) override;

  // The "retry-after" value: whole seconds, or an HTTP date (the time from
  // `now` to it, zero when past); none for anything else.
  static std::optional<std::chrono::seconds> parseRetryAfter(const QString& value, const QDateTime& now);
  // An object body as is; a text decoding to an object; else none.
  static std::optional<Json> readBody(const QByteArray& body);

 private:
  std::shared_ptr<http::HttpClient> client_;
  Clock& clock_;
};

class SlaveApiSessionSource {
 public:
  virtual ~SlaveApiSessionSource() = default;
  virtual QCoro::Task<SlaveApiSessionResult> login(std::optional<SlaveSessionSnapshot> previous) = 0;
  virtual QCoro::Task<SlaveApiSessionResult> refresh(SlaveApiSession session) = 0;
};

class RestSlaveApiSessionSource final : public SlaveApiSessionSource {
 public:
  static inline const QString kLoginPath = QStringLiteral("/App/SalesPoint/LinkedDevice/SlaveLogin");
  static inline const QString kRefreshPath = QStringLiteral("/App/User/PinRefreshLogin");

  RestSlaveApiSessionSource(std::shared_ptr<relay::SlaveRelayCredentialSource> credentials,
                            std::shared_ptr<relay::RelayBaseUrlSource> baseUrl,
                            std::shared_ptr<SlaveApiSessionHttp> http);

  QCoro::Task<SlaveApiSessionResult> login(std::optional<SlaveSessionSnapshot> previous) override;
  QCoro::Task<SlaveApiSessionResult> refresh(SlaveApiSession session) override;

  // The session in a reply body ("result"), with the fallbacks of `previous`
  // and `previousRefreshToken`; none without a usable token.
  static std::optional<SlaveApiSession> readSession(const Json& body, const std::optional<SlaveSessionSnapshot>& previous,
                                                    const std::optional<QString>& previousRefreshToken);

 private:
  QCoro::Task<std::optional<QString>> urlFor(QString path);
  QCoro::Task<SlaveApiSessionRejected> rejectionOf(SlaveApiHttpReply reply, QString pairingId);

  std::shared_ptr<relay::SlaveRelayCredentialSource> credentials_;
  std::shared_ptr<relay::RelayBaseUrlSource> baseUrl_;
  std::shared_ptr<SlaveApiSessionHttp> http_;
};

// The session of a pairing, in the link secret store under
// "api_session_" + device id + "_" + master id.
class SlaveApiSessionStore {
 public:
  explicit SlaveApiSessionStore(std::shared_ptr<LocalNetworkSecretStore> secrets) : secrets_(std::move(secrets)) {}
  virtual ~SlaveApiSessionStore() = default;

  static QString keyFor(const QString& deviceId, const QString& masterId);

  // None for a missing or empty entry or a text that is not a session;
  // secret-store failures propagate.
  virtual QCoro::Task<std::optional<SlaveApiSession>> read(SlavePairing pairing);
  virtual QCoro::Task<void> write(SlavePairing pairing, SlaveApiSession session);
  virtual QCoro::Task<void> remove(SlavePairing pairing);

 private:
  std::shared_ptr<LocalNetworkSecretStore> secrets_;
};

class SlaveApiSessionProvider : public std::enable_shared_from_this<SlaveApiSessionProvider> {
 public:
  // The active pairing, or none (`SlavePairingStore::load`).
  using ActivePairing = std::function<QCoro::Task<std::optional<SlavePairing>>()>;

  // Build with std::make_shared.
  SlaveApiSessionProvider(ActivePairing activePairing, std::shared_ptr<SlaveApiSessionStore> store,
                          std::shared_ptr<SlaveApiSessionSource> source, Clock* clock = nullptr);
  SlaveApiSessionProvider(std::shared_ptr<SlavePairingStore> pairings, std::shared_ptr<SlaveApiSessionStore> store,
                          std::shared_ptr<SlaveApiSessionSource> source, Clock* clock = nullptr);
  ~SlaveApiSessionProvider();

  // The stored session of the active pairing, else a new login (unless a
  // final failure stands); none without an active pairing or a session.
  QCoro::Task<std::optional<SlaveApiSession>> current();
  // Forces a refresh (or a new login); true when a session came back.
  QCoro::Task<bool> renew();
  // The stored session of the active pairing, without the network.
  QCoro::Task<std::optional<SlaveApiSession>> stored();
  // Sets the current issue to none (emitting none when there was one).
  void clearIssue();
  // Each change of the issue, none for "cleared"; nothing is replayed.
  relay::RelayStream<std::optional<SlaveApiSessionIssue>>& issues() { return issues_; }
  const std::optional<SlaveApiSessionIssue>& currentIssue() const { return currentIssue_; }

 private:
  QCoro::Task<std::optional<SlaveApiSession>> singleFlight(SlavePairing pairing, bool refresh);
  QCoro::Task<std::optional<SlaveApiSession>> acquire(SlavePairing pairing, bool refresh);
  QCoro::Task<std::optional<SlaveApiSession>> refreshStored(SlavePairing pairing, SlaveApiSession session);
  void setIssue(std::optional<SlaveApiSessionIssue> issue);

  ActivePairing activePairing_;
  std::shared_ptr<SlaveApiSessionStore> store_;
  std::shared_ptr<SlaveApiSessionSource> source_;
  Clock& clock_;
  relay::RelayStream<std::optional<SlaveApiSessionIssue>> issues_;
  std::optional<Completer<std::optional<SlaveApiSession>>> inFlight_;
  std::optional<SlaveApiSessionIssue> currentIssue_;
  std::optional<qint64> coolDownUntilMs_;
};

}  // namespace oklavo
