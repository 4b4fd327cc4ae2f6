#pragma once
// The master's relay pairings on the back end, kept as durable jobs.
//
// Before a linked till can reach its master through the cloud relay the back
// end must open a relay pairing between them; when the master forgets a
// linked till the back end must remove it. Both are REST calls made with the
// signed-in user's token, and both must survive a missing network and a
// restart: `MasterRelayRegistrar` keeps them as jobs in the settings
// ("linked_device_relay_jobs"), sends them one by one in stored order, binds
// the pairing id the back end returns to the linked till's device id and
// tells listeners about new bindings (`changes`) and removed pairings
// (`pairingRemovals`).
//
// Every operation that touches the jobs runs on one chain, one at a time and
// in call order; a failure inside one is written to the diagnostic file and
// the chain goes on. An open-pairing job is given up 24 h after it was made;
// a removal job is kept until the back end answers it.
//
// Tokens come from the token cache (secure storage) and never reach a log
// line, nor does a verifier or a removal proof.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/till_link/relay_hub_client.h"
#include "core/till_link/relay_sources.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "core/utils/json_fwd.h"

namespace oklavo {
class CacheService;
namespace http {
class HttpClient;
class Transport;
}  // namespace http
}  // namespace oklavo

namespace oklavo::relay {

enum class RelayJobKind { openPairing, removePairing };
QString relayJobKindName(RelayJobKind kind);
std::optional<RelayJobKind> relayJobKindFromName(const QString& name);

struct RelayJob {
  RelayJobKind kind = RelayJobKind::openPairing;
  QString deviceId;
  qint64 createdAtMs = 0;
  std::map<QString, QString> data;

  QString value(const QString& key) const {
    const auto it = data.find(key);
    return it == data.end() ? QString() : it->second;
  }
  bool operator==(const RelayJob&) const = default;
};

// The stored job list. An unreadable list, or one with a single invalid
// job, loads as empty (and is overwritten by the next save).
class PrefsRelayJobStore {
 public:
  static inline const QString kKey = QStringLiteral("linked_device_relay_jobs");

  explicit PrefsRelayJobStore(std::shared_ptr<CacheService> settings) : settings_(std::move(settings)) {}
  QCoro::Task<std::vector<RelayJob>> load();
  // False when the settings could not be written.
  QCoro::Task<bool> save(std::vector<RelayJob> jobs);

  static std::vector<RelayJob> parse(const QString& text);
  static QString write(const std::vector<RelayJob>& jobs);

 private:
  std::shared_ptr<CacheService> settings_;
};

// One answer of the back end, whatever its status.
struct RelayRestResponse {
  int status = 0;  // 0 when the reply had none
  std::optional<Json> body;  // an object, or none

  // The body's "result" member (any letter case), when it is an object.
  std::optional<Json> result() const;
  // "meta" -> "errorCode" (any letter case), when it is a text.
  std::optional<QString> errorCode() const;
};

// The call could not be made: "noBaseUrl", "noToken" or the name of the
// transport failure.
class RelayRestUnavailable : public std::runtime_error {
 public:
  explicit RelayRestUnavailable(QString reason);
  const QString& reason() const { return reason_; }
  QString toString() const { return QStringLiteral("RelayRestUnavailable(%1)").arg(reason_); }

 private:
  QString reason_;
};

class RelayRestClient {
 public:
  virtual ~RelayRestClient() = default;
  // The answer of any status; throws `RelayRestUnavailable`.
  virtual QCoro::Task<RelayRestResponse> post(QString path, Json body) = 0;
};

class HttpRelayRestClient final : public RelayRestClient {
 public:
  static constexpr std::chrono::milliseconds kConnectTimeout{10000};
  static constexpr std::chrono::milliseconds kReceiveTimeout{15000};

  // The platform transport when none is given.
  HttpRelayRestClient(std::shared_ptr<RelayBaseUrlSource> baseUrls, std::shared_ptr<RelayTokenSource> tokens,
                      std::unique_ptr<http::Transport> transport = nullptr);
  ~HttpRelayRestClient() override;

  QCoro::Task<RelayRestResponse> post(QString path, Json body) override;

 private:
  std::shared_ptr<RelayBaseUrlSource> baseUrls_;
  std::shared_ptr<RelayTokenSource> tokens_;
  std::shared_ptr<http::HttpClient> client_;
};

class MasterRelayRegistrar {
 public:
  static constexpr std::chrono::milliseconds kRetryPeriod{30000};
  static constexpr qint64 kOpenPairingExpiryMs = 86'400'000;

  using ClientFactory = std::function<std::shared_ptr<RelayRestClient>()>;

  struct Options {
    std::shared_ptr<CacheService> settings;
    std::shared_ptr<StoredRelayPairingSource> pairings;
    // Made on first use: the open-pairing client (the signed-in user's
    // token) and the remove-pairing client (the user's, else the till's).
    ClientFactory openPairingClient;
    ClientFactory removePairingClient;
    Clock* clock = nullptr;
    TimerSource* timers = nullptr;
  };

  explicit MasterRelayRegistrar(Options options);
  ~MasterRelayRegistrar();
  MasterRelayRegistrar(const MasterRelayRegistrar&) = delete;
  MasterRelayRegistrar& operator=(const MasterRelayRegistrar&) = delete;

  // Replaces the linked till's open-pairing job and sends the jobs;
  // completes when that queued operation has run.
  QCoro::Task<void> enroll(QString slaveDeviceId, QString masterId, QString slaveName, QString verifier);
  // Queues a send of the stored jobs.
  QCoro::Task<void> kick();
  QCoro::Task<void> stop();
  QCoro::Task<std::vector<RelayJob>> pendingJobs();

  // While started, kept jobs are sent again every retry period.
  void setStarted(bool started) { started_ = started; }
  bool isStarted() const { return started_; }
  bool retryScheduled() const { return retryTimer_.isActive(); }

  // Fired after a send that bound at least one pairing.
  RelayStream<bool>& changes() { return changes_; }
  // Relay pairing ids the back end removed or no longer knows.
  RelayStream<QString>& pairingRemovals() { return pairingRemovals_; }

 private:
  enum class Outcome { done, retry, dropped, boundPairing };

  QCoro::Task<void> enqueue(std::function<QCoro::Task<void>()> operation);
  QCoro::Task<void> runQueued(Completer<bool> previous, Completer<bool> mine,
                              std::function<QCoro::Task<void>()> operation);
  QCoro::Task<void> drain();
  void unawaitedKick();
  QCoro::Task<Outcome> process(RelayJob job);
  bool expired(const RelayJob& job) const;
  void publishRemoval(const RelayJob& job);
  RelayRestClient& clientFor(RelayJobKind kind);

  Options options_;
  Clock& clock_;
  TimerSource& timers_;
  PrefsRelayJobStore store_;
  std::shared_ptr<RelayRestClient> openClient_;
  std::shared_ptr<RelayRestClient> removeClient_;
  Completer<bool> chainTail_;
  TimerHandle retryTimer_;
  bool started_ = false;
  RelayStream<bool> changes_;
  RelayStream<QString> pairingRemovals_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo::relay
