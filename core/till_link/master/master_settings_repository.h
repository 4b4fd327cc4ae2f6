#pragma once
// The master till's own link settings, kept as one JSON object in the
// settings store under "local_network_master_settings":
//
//   {"masterId": text, "maxSlaves": integer, "port": integer or null,
//    "heldDeviceIds": [texts], "paymentButtonNames": {text: text}}
//
// The record is made, with a fresh master id, the first time anyone asks for
// it (an unreadable stored value is replaced the same way). Every operation
// runs through one serial queue, so a read never sees half an update and two
// updates never overwrite each other; a failed operation does not hold up or
// fail the ones queued after it.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/utils/json_fwd.h"
#include "core/utils/task_chain.h"

namespace oklavo {

class CacheService;

struct MasterSettings {
  QString masterId;
  int maxSlaves = 1;
  std::optional<int> port;
  QStringList heldDeviceIds;
  std::map<QString, QString> paymentButtonNames;

  Json toJson() const;
  // None when the value breaks the stored form's rules.
  static std::optional<MasterSettings> fromJson(const Json& json);
  bool operator==(const MasterSettings&) const = default;
};

class MasterSettingsPersistError : public std::runtime_error {
 public:
  MasterSettingsPersistError() : std::runtime_error("Master settings could not be persisted") {}
};

class MasterSettingsRepository {
 public:
  static inline const QString kSettingsKey = QStringLiteral("local_network_master_settings");

  explicit MasterSettingsRepository(std::shared_ptr<CacheService> settings);
  virtual ~MasterSettingsRepository() = default;

  // The stored record; created and stored when none can be read. Fails with
  // `MasterSettingsPersistError` when a new record cannot be stored.
  virtual QCoro::Task<MasterSettings> load();
  virtual QCoro::Task<bool> isHeld(QString deviceId);
  // Holds (appended once) or releases (first occurrence removed) a device;
  // the record is written even when nothing changed.
  virtual QCoro::Task<void> setHeld(QString deviceId, bool held);

 private:
  QCoro::Task<MasterSettings> loadOrCreate();
  QCoro::Task<void> persist(MasterSettings record);

  std::shared_ptr<CacheService> settings_;
  TaskChain queue_;
};

}  // namespace oklavo
