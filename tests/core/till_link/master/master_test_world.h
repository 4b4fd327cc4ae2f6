#pragma once
// The master's own parts over a database file in a temporary folder, an
// in-memory settings store and in-memory secure storage: what the registry,
// de-duplication and session server tests build on.

#include <QTemporaryDir>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>

#include "core/cache/key_value_store.h"
#include "core/cache/secure_storage.h"
#include "core/service/cache_service.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/master/local_network_database.h"
#include "core/till_link/master/local_network_master_runtime.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/master/master_settings_repository.h"
#include "core/till_link/master/paired_device_registry.h"
#include "core/till_link/master/paired_device_store.h"
#include "core/till_link/master/request_record_store.h"
#include "tests/support/manual_clock.h"

namespace oklavo::testing {

struct MasterTestWorld {
  MasterTestWorld() { reopen(); }

  QString databasePath() const { return dir.filePath(LocalNetworkDatabase::kFileName); }

  // A new database handle and registry over the same file, secrets and
  // settings: what a restarted master sees.
  void reopen() {
    registry.reset();
    devices.reset();
    records.reset();
    database = std::make_shared<LocalNetworkDatabase>(databasePath());
    devices = std::make_shared<SqlitePairedDeviceStore>(database);
    records = std::make_shared<SqliteRequestRecordStore>(database);
    registry = std::make_shared<PairedDeviceRegistry>(devices, secrets, settings, &clock);
  }

  // A master process that takes the till's frame with `inbound`, reserves
  // the counter of its answer (from `candidate`) and is killed with kill -9
  // before it sends it. The reserved counter; -1 when the process did not
  // end by the kill.
  qint64 killedMasterReserving(const QString& deviceId, qint64 inbound, qint64 candidate) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
      close(fds[0]);
      auto killed = std::make_shared<LocalNetworkDatabase>(databasePath());
      SqlitePairedDeviceStore store(killed);
      store.recordInboundCounterNow(deviceId, inbound);
      const qint64 reserved = store.reserveOutboundCounterNow(deviceId, candidate);
      if (write(fds[1], &reserved, sizeof reserved) != sizeof reserved) _exit(3);
      kill(getpid(), SIGKILL);
      _exit(4);
    }
    close(fds[1]);
    qint64 reserved = -1;
    if (read(fds[0], &reserved, sizeof reserved) != ssize_t(sizeof reserved)) reserved = -1;
    close(fds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) return -1;
    return reserved;
  }

  // A master runtime over this world whose role says master, listening on
  // loopback and timed by the world's clock; no advertiser and no relay.
  LocalNetworkMasterRuntime::Options masterRuntimeOptions() {
    LocalNetworkMasterRuntime::Options options;
    options.role = {[]() -> QCoro::Task<std::optional<LocalNetworkRole>> { co_return LocalNetworkRole::master; },
                    [] { return DeviceCapabilities{true}; }};
    options.server.registry = registry;
    options.server.settings = settings;
    options.server.deduplicator = std::make_shared<MasterRequestDeduplicator>(records, &clock, &clock);
    options.server.clock = &clock;
    options.server.timers = &clock;
    options.address = QHostAddress::LocalHost;
    return options;
  }

  QTemporaryDir dir;
  ManualClock clock;
  std::shared_ptr<InMemoryKeyValueStore> settingsStore = std::make_shared<InMemoryKeyValueStore>();
  std::shared_ptr<CacheService> cache = std::make_shared<CacheService>(
      [store = settingsStore]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return store; });
  std::shared_ptr<InMemorySecureStorage> secureStorage = std::make_shared<InMemorySecureStorage>();
  std::shared_ptr<SecureLocalNetworkSecretStore> secrets =
      std::make_shared<SecureLocalNetworkSecretStore>(secureStorage);
  std::shared_ptr<MasterSettingsRepository> settings = std::make_shared<MasterSettingsRepository>(cache);
  std::shared_ptr<LocalNetworkDatabase> database;
  std::shared_ptr<SqlitePairedDeviceStore> devices;
  std::shared_ptr<SqliteRequestRecordStore> records;
  std::shared_ptr<PairedDeviceRegistry> registry;
};

}  // namespace oklavo::testing
