#pragma once
// The linked till's connection to the back-end's standby hub
// ("<base>/linkedDeviceStandbyHub", reached without a bearer token).
//
// A till waiting to be paired joins the standby room derived from its pairing
// QR secret, receives the master's STANDBY_WAKE frames and then claims the
// relay pairing the master registered, proving itself with the claim
// verifier. A paired till joins with its relay pairing id and relay device
// key and receives its relay tokens, which feed its relay hub client; the hub
// also tells it when the pairing was revoked.
//
// `SlaveStandbySession` keeps one such connection, reconnecting with the
// relay client's back-off, until it is stopped or halted (a wrong key, a
// revoked pairing). As a `RelayTokenSource` one acquisition asks the hub at
// most once and otherwise waits for a pushed token, a reconnect, a halt or
// the stop. Token requests are at least the standby renewal gap apart.
//
// `StandbyWakeFrameVerifier` decides which wake frames a waiting till
// believes: signed with the standby-wake key, for this device, sent within
// five minutes of now, with a nonce not seen before.
//
// Log lines carry no token, device key, verifier, frame or error text.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

#include "core/till_link/message_signer.h"
#include "core/till_link/relay_hub_client.h"
#include "core/till_link/relay_hub_connection.h"
#include "core/till_link/relay_sources.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "core/utils/json_fwd.h"

namespace oklavo::relay {

struct StandbyRoomJoin {
  QString roomId;
};
struct StandbyPairedJoin {
  QString pairingId;
  QString deviceKey;
};
struct StandbyJoin {
  QString deviceId;
  std::variant<StandbyRoomJoin, StandbyPairedJoin> how;

  bool isRoom() const { return std::holds_alternative<StandbyRoomJoin>(how); }
};

QString relayTokenStatusName(RelayTokenStatus status);

struct RelayTokenMessage {
  RelayTokenStatus status = RelayTokenStatus::waiting;
  std::optional<QString> token;
  std::optional<qint64> expiresInSeconds;
  std::optional<QString> removalProof;

  // None for anything but an object whose "status" is one of the three
  // (any letter case).
  static std::optional<RelayTokenMessage> tryParse(const Json& value);
};

struct StandbyClaim {
  QString pairingId;
  QString deviceKey;
};

enum class StandbyFailure { notConnected, rateLimited, rejected };
QString standbyFailureName(StandbyFailure failure);

class StandbyException : public std::runtime_error {
 public:
  explicit StandbyException(StandbyFailure failure);
  StandbyFailure failure() const { return failure_; }
  QString toString() const { return QStringLiteral("StandbyException(%1)").arg(standbyFailureName(failure_)); }

 private:
  StandbyFailure failure_;
};

class SlaveStandbySession final : public RelayTokenSource, public std::enable_shared_from_this<SlaveStandbySession> {
 public:
  static inline const QString kHubPath = QStringLiteral("/linkedDeviceStandbyHub");

  struct Options {
    StandbyJoin join;
    // The app environment's back-end address when unset.
    std::shared_ptr<RelayBaseUrlSource> baseUrls;
    std::function<void(RelayHaltReason)> onHalted;
    // `SignalRRelayHubConnection::build` when unset.
    RelayHubConnectionFactory connectionFactory;
    RelayTimings timings;
    // Uniform in [0, 1); the process's random source when unset.
    std::function<double()> random;
    Clock* clock = nullptr;
    TimerSource* timers = nullptr;
  };

  // "<base without one trailing '/'>/linkedDeviceStandbyHub".
  static QString hubUrlFor(const QString& baseUrl);

  // Build with std::make_shared.
  explicit SlaveStandbySession(Options options);
  ~SlaveStandbySession() override;
  SlaveStandbySession(const SlaveStandbySession&) = delete;
  SlaveStandbySession& operator=(const SlaveStandbySession&) = delete;

  void start();
  QCoro::Task<void> stop();
  // `stop`, then closes the wake stream.
  QCoro::Task<void> dispose();

  // The received STANDBY_WAKE frame texts.
  RelayStream<QString>& wakes() { return wakes_; }

  QCoro::Task<RelayTokenResult> acquire() override;
  // Room joins only: the pairing the master registered for this till.
  QCoro::Task<StandbyClaim> claim(QString verifier);

  bool isRunning() const { return running_; }
  bool isJoined() const { return joined_; }
  std::optional<RelayHaltReason> haltReason() const { return halt_; }
  const StandbyJoin& join() const { return options_.join; }

 private:
  bool runs(quint64 generation) const { return running_ && generation == generation_; }
  QCoro::Task<void> runLoop(quint64 generation);
  QCoro::Task<bool> connectAttempt(quint64 generation);
  QCoro::Task<void> joinOn(std::shared_ptr<RelayHubConnection> connection);
  QCoro::Task<std::optional<RelayTokenMessage>> requestToken();
  QCoro::Task<Json> call(std::shared_ptr<RelayHubConnection> connection, QString method, Json args);
  QCoro::Task<void> stopConnection(std::shared_ptr<RelayHubConnection> connection);
  QCoro::Task<void> waitChange();
  void onWake(const Json& args);
  void onToken(const Json& args);
  void onRevoked(const Json& args);
  void setJoined(bool joined);
  void fireChange();
  void haltWith(RelayHaltReason reason);
  void diagnostic(const QString& text) const;

  Options options_;
  Clock& clock_;
  TimerSource& timers_;
  RelayHubConnectionFactory factory_;
  RelayStream<QString> wakes_;
  std::shared_ptr<RelayHubConnection> current_;
  bool running_ = false;
  bool joined_ = false;
  bool loopActive_ = false;
  quint64 generation_ = 0;
  Completer<bool> runDone_;
  Completer<bool> connectionEnd_;
  Completer<bool> sleep_;
  TimerHandle sleepTimer_;
  Completer<bool> change_;
  std::optional<RelayTokenMessage> pending_;
  std::optional<RelayHaltReason> halt_;
  std::optional<qint64> lastTokenRequestMs_;  // steady clock
};

class StandbyWakeFrameVerifier {
 public:
  static constexpr qint64 kWindowMs = 300'000;
  static constexpr std::size_t kRememberedNonces = 64;

  StandbyWakeFrameVerifier(const QString& deviceId, const QString& qrSecret, Clock* clock = nullptr);
  bool accept(const QString& frame);

 private:
  std::string deviceId_;
  LinkKey key_;
  Clock& clock_;
  std::deque<std::string> nonces_;
};

}  // namespace oklavo::relay
