#pragma once
// Every master this linked till has been paired with, which one is active,
// the device token shared with each (in the link secret store, never in the
// settings file) and the link's outbound counter floor.
//
// Settings keys (texts):
//   "local_network_slave_pairings"          JSON list of records, one per master id
//   "local_network_slave_active_master"     master id of the active pairing
//   "local_network_slave_outbound_counter"  the outbound counter floor
// Secret entries (the secret store adds its "local_network_token_" prefix):
//   <device id>_<master id>                 the device token
//   api_session_<device id>_<master id>     the slave API session of that master
//
// A pairing counts only when its record and its token both exist.
//
// Writes: every operation that changes something runs on the store's one
// write chain, one after another, so two read-modify-writes of the record
// list never interleave. A change of several steps (read the records, change
// one, write it back) runs as one with `writePairing`, whose operation is
// given a `Writer` (the same operations, already on the chain: calling the
// store's own write operations from inside would wait for ever).
//
// Failures of the secret store reach the caller; a failed settings write is
// the settings store's false result and is not checked here.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/till_link/slave/slave_identity_store.h"
#include "core/till_link/slave/slave_pairing_record.h"
#include "core/utils/task_chain.h"

namespace oklavo {

class CacheService;
class LocalNetworkSecretStore;

class SlavePairingStore {
 public:
  static inline const QString kPairingsKey = QStringLiteral("local_network_slave_pairings");
  static inline const QString kActiveMasterKey = QStringLiteral("local_network_slave_active_master");
  static inline const QString kOutboundCounterKey = QStringLiteral("local_network_slave_outbound_counter");

  // The secret-store key (without its prefix) of a device token.
  static QString tokenKey(const QString& deviceId, const QString& masterId);
  // The secret-store key (without its prefix) of a master's slave API session.
  static QString apiSessionKey(const QString& deviceId, const QString& masterId);

  SlavePairingStore(std::shared_ptr<CacheService> settings, std::shared_ptr<LocalNetworkSecretStore> secrets,
                    std::shared_ptr<SlaveIdentityStore> identity);

  // The active pairing with its token; none when no master is active, its
  // record is gone or its token is missing or empty.
  QCoro::Task<std::optional<SlavePairing>> load();
  // The stored records in stored order; empty when none or unreadable.
  QCoro::Task<std::vector<SlavePairingRecord>> loadAll();
  QCoro::Task<qint64> loadOutboundCounterFloor();

  // The write operations, without entering the chain. Only valid inside
  // `writePairing`.
  class Writer {
   public:
    // Deletes the master's old API session, writes the token, upserts the
    // record (keeping its place) and makes the master active.
    QCoro::Task<void> save(SlavePairing pairing);
    // Replaces the stored record of the same master; never adds one.
    QCoro::Task<void> saveRecord(SlavePairingRecord record);
    // Makes that master active when its record and token exist.
    QCoro::Task<std::optional<SlavePairing>> activate(QString masterId);
    // Deletes the master's token, API session and records; clears the active
    // master when it was this one.
    QCoro::Task<void> remove(QString masterId);
    QCoro::Task<void> saveOutboundCounterFloor(qint64 floor);

    // The store's shared state (defined with the store).
    struct Core;

   private:
    friend class SlavePairingStore;
    explicit Writer(std::shared_ptr<Core> core) : core_(std::move(core)) {}
    std::shared_ptr<Core> core_;
  };

  QCoro::Task<void> save(SlavePairing pairing);
  QCoro::Task<void> saveRecord(SlavePairingRecord record);
  QCoro::Task<std::optional<SlavePairing>> activate(QString masterId);
  QCoro::Task<void> remove(QString masterId);
  QCoro::Task<void> saveOutboundCounterFloor(qint64 floor);

  // Runs `operation` on the write chain as one change.
  template <typename Operation>
  auto writePairing(Operation operation) -> decltype(operation(std::declval<Writer&>())) {
    return runOnChain(core_, std::move(operation));
  }

 private:
  using Core = Writer::Core;

  template <typename Operation>
  static auto runOnChain(std::shared_ptr<Core> core, Operation operation)
      -> decltype(operation(std::declval<Writer&>())) {
    auto turn = chainOf(*core).enter();
    co_await turn.ready();
    Writer writer(core);
    co_return co_await operation(writer);
  }
  static TaskChain& chainOf(Core& core);

  std::shared_ptr<Core> core_;
};

}  // namespace oklavo
