#pragma once
// The slave's ways to its master over the cloud relay. Each path pairs one
// relay client (slave role) with one standby session, because the slave's
// relay tokens come from the standby hub; the two always come and go
// together.
//
//  - `HubSlaveRelayLinkPath`: to the active saved master, from the stored
//    relay credentials. Its operations run one after another. A client that
//    halted is not built again for the same credentials: `open` gives none
//    until other credentials are stored. A revocation (of the client or of
//    the standby session) is reported through `onRevoked` unless the stored
//    pairing changed meanwhile.
//  - `HubSlaveRelayPairingPath`: for an explicit relay pairing and device
//    key (while a new pairing completes, and for the saved-master opener).
//  - `HubSavedMasterRelayOpener`: to any saved master, from the relay
//    entries stored for it in the link secret store.
//
// `open` waits at most `connectWait` for the hub connection; a time-out
// gives none (the client keeps trying in the background). The same open
// transport is handed out again while it is open.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/till_link/relay_hub_client.h"
#include "core/till_link/relay_hub_transport.h"
#include "core/till_link/relay_sources.h"
#include "core/utils/task_chain.h"

namespace oklavo {
class LocalNetworkSecretStore;
}

namespace oklavo::relay {

// What a standby session joins for a paired slave.
struct StandbyRelayJoin {
  QString slaveDeviceId;
  QString pairingId;
  QString deviceKey;
};

// The slave's session on the standby hub, as the relay paths use it.
class StandbyRelaySession {
 public:
  virtual ~StandbyRelaySession() = default;
  virtual void start() = 0;
  virtual QCoro::Task<void> dispose() = 0;
  // The relay tokens the session hands out.
  virtual std::shared_ptr<RelayTokenSource> tokens() = 0;
};
// Builds a session for the join; `onHalted` (may be empty) hears its halt.
using StandbyRelaySessionFactory = std::function<std::shared_ptr<StandbyRelaySession>(
    StandbyRelayJoin join, std::function<void(RelayHaltReason)> onHalted)>;

// The standby sessions every relay path builds unless it is given its own;
// until one is installed (open end "StandbyRelaySessionFactory") a path
// builds no client and `open` gives none.
void installStandbyRelaySessionFactory(StandbyRelaySessionFactory factory);
bool hasStandbyRelaySessionFactory();

// How the program's standby sessions reach the standby hub.
struct StandbyHubOptions {
  // The app environment's back-end address when unset.
  std::shared_ptr<RelayBaseUrlSource> baseUrls;
  // `SignalRRelayHubConnection::build` when unset.
  RelayHubConnectionFactory connections;
  RelayTimings timings;
  std::function<double()> random;
  Clock* clock = nullptr;
  TimerSource* timers = nullptr;
};
// Paired joins on the back-end's standby hub (`SlaveStandbySession`): the
// session hands out the relay tokens the hub gives it and reports its halt
// (a wrong key, a revoked pairing) to `onHalted`.
StandbyRelaySessionFactory standbyHubSessionFactory(StandbyHubOptions options = {});

struct SlaveRelayPathOptions {
  // The installed one when unset.
  StandbyRelaySessionFactory standby;
  // The app environment's base address when unset.
  std::shared_ptr<RelayBaseUrlSource> baseUrls;
  // `SignalRRelayHubConnection::build` when unset.
  RelayHubConnectionFactory connections;
  // The process's installed one when unset.
  RelayFrameReassemblerFactory reassembler;
  RelayTimings timings;
  std::function<double()> random;
  Clock* clock = nullptr;
  TimerSource* timers = nullptr;
  std::chrono::milliseconds connectWait{25000};
};

class SlaveRelayLinkPath {
 public:
  virtual ~SlaveRelayLinkPath() = default;
  // The relay transport to the active saved master, or none.
  virtual QCoro::Task<std::shared_ptr<RelayHubTransport>> open() = 0;
  // The (started) relay client for the stored credentials, or none.
  virtual QCoro::Task<std::shared_ptr<RelayHubClient>> ensureClient() = 0;
  // Releases the client and the standby session.
  virtual QCoro::Task<void> close() = 0;
  // Whether relay credentials are stored for the active saved pairing.
  virtual QCoro::Task<bool> hasIdentity() = 0;
  // Whether a client exists and has a hub connection.
  virtual bool isConnected() const = 0;
  // Installed by the master link: (master id, device token) of a pairing
  // the relay revoked.
  std::function<void(QString masterId, QString deviceToken)> onRevoked;
};

class HubSlaveRelayLinkPath final : public SlaveRelayLinkPath,
                                    public std::enable_shared_from_this<HubSlaveRelayLinkPath> {
 public:
  // Build with std::make_shared.
  HubSlaveRelayLinkPath(std::shared_ptr<SlaveRelayCredentialSource> credentials, SlaveRelayPathOptions options);

  QCoro::Task<std::shared_ptr<RelayHubTransport>> open() override;
  QCoro::Task<std::shared_ptr<RelayHubClient>> ensureClient() override;
  QCoro::Task<void> close() override;
  QCoro::Task<bool> hasIdentity() override;
  bool isConnected() const override { return client_ && client_->isConnected(); }

 private:
  struct Ensured {
    std::shared_ptr<RelayHubClient> client;
    QString pairingId;
  };
  QCoro::Task<std::optional<Ensured>> ensureOnChain();
  // A standby session and a client for these credentials; false without a
  // standby session factory. Not a coroutine: the callbacks it makes keep
  // copies of its arguments.
  bool build(const SlaveRelayCredentials& credentials, const QString& identity);
  QCoro::Task<void> release();
  QCoro::Task<void> reportRevocation(SlaveRelayCredentials revoked);

  std::shared_ptr<SlaveRelayCredentialSource> credentials_;
  SlaveRelayPathOptions options_;
  std::shared_ptr<RelayHubClient> client_;
  std::shared_ptr<StandbyRelaySession> session_;
  QString identity_;
  struct HaltRecord {
    QString identity;
    RelayHaltReason reason;
  };
  std::optional<HaltRecord> halt_;
  std::weak_ptr<RelayHubTransport> transport_;
  TaskChain operations_;
};

class HubSlaveRelayPairingPath final {
 public:
  explicit HubSlaveRelayPairingPath(SlaveRelayPathOptions options) : options_(std::move(options)) {}
  QCoro::Task<std::shared_ptr<RelayHubTransport>> open(QString slaveDeviceId, QString deviceKey, QString pairingId);
  QCoro::Task<void> close();

 private:
  SlaveRelayPathOptions options_;
  std::shared_ptr<RelayHubClient> client_;
  std::shared_ptr<StandbyRelaySession> session_;
  QString pairingId_;
  std::weak_ptr<RelayHubTransport> transport_;
};

// Opens a relay transport to any saved master (the link's wake polls).
class SavedMasterRelayOpener {
 public:
  virtual ~SavedMasterRelayOpener() = default;
  virtual QCoro::Task<std::shared_ptr<RelayHubTransport>> open(QString slaveDeviceId, QString masterId) = 0;
  virtual QCoro::Task<void> close() = 0;
};

class HubSavedMasterRelayOpener final : public SavedMasterRelayOpener {
 public:
  HubSavedMasterRelayOpener(std::shared_ptr<LocalNetworkSecretStore> secrets, SlaveRelayPathOptions options)
      : secrets_(std::move(secrets)), path_(std::move(options)) {}
  // The relay transport to that saved master, or none when its relay
  // entries are not both stored.
  QCoro::Task<std::shared_ptr<RelayHubTransport>> open(QString slaveDeviceId, QString masterId) override;
  QCoro::Task<void> close() override { return path_.close(); }

 private:
  std::shared_ptr<LocalNetworkSecretStore> secrets_;
  HubSlaveRelayPairingPath path_;
};

}  // namespace oklavo::relay
