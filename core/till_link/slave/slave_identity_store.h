#pragma once
// This linked till's own identity on the link: a device id (UUID v4, made
// once and never changed) and a display name (the pairing QR carries it).
//
// `load` makes and stores what is missing. Loads run one after another, so
// two first loads at once agree on one device id.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

#include "core/utils/task_chain.h"

namespace oklavo {

class CacheService;

struct SlaveIdentity {
  QString deviceId;
  QString name;
  bool operator==(const SlaveIdentity&) const = default;
};

struct SlaveIdentityNameSources {
  // The computer name the platform reports (Windows); empty when unknown.
  std::function<QString()> deviceModelName;
  // The local host name; empty when it cannot be read.
  std::function<QString()> hostname;
  // A new random UUID v4 without braces.
  std::function<QString()> newDeviceId;

  static SlaveIdentityNameSources platform();
};

class SlaveIdentityStore {
 public:
  static inline const QString kDeviceIdKey = QStringLiteral("local_network_slave_device_id");
  static inline const QString kNameKey = QStringLiteral("local_network_slave_name");
  static constexpr int kDefaultNameMaxLength = 64;

  explicit SlaveIdentityStore(std::shared_ptr<CacheService> settings,
                              SlaveIdentityNameSources sources = SlaveIdentityNameSources::platform());

  QCoro::Task<SlaveIdentity> load();

  // The name made for a till whose stored name is missing, blank or
  // "localhost": the computer name, else the host name, else "Oklavo-" and the
  // first four characters of the device id; at most 64 characters.
  QString defaultName(const QString& deviceId) const;

 private:
  struct Core {
    std::shared_ptr<CacheService> settings;
    SlaveIdentityNameSources sources;
    TaskChain loads;
  };
  static QCoro::Task<SlaveIdentity> loadOnChain(std::shared_ptr<Core> core);
  static QString defaultNameFor(const Core& core, const QString& deviceId);

  std::shared_ptr<Core> core_;
};

}  // namespace oklavo
