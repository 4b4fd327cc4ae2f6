/*
 * Loads, creates and updates the master's settings record, converting it to and from JSON on the
 * way to the settings store. Each public operation takes a turn in the queue and holds it to its
 * end, then works through `loadOrCreate` and `persist`, which take no turn themselves. Nothing is
 * cached in the object, so each call goes back to the store.
 */
#include "core/till_link/master/master_settings_repository.h"

#include <QUuid>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/service/cache_service.h"

namespace oklavo {

namespace {

// Thrown by `truncatedNumber` and caught in `fromJson`, where one bad number makes the whole
// record unreadable.
struct Unreadable {};

// Cuts towards zero: 3.9 gives 3 and -2.7 gives -2. The result always holds a value, because
// anything unusable throws, which is why `fromJson` may dereference it without a test.
std::optional<int> truncatedNumber(const Json& value) {
  if (value.is_number_integer()) return int(value.get<std::int64_t>());
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d)) throw Unreadable{};
    return int(std::trunc(d));
  }
  throw Unreadable{};
}

}  // namespace

Json MasterSettings::toJson() const {
  Json held = Json::array();
  for (const QString& id : heldDeviceIds) held.push_back(id.toStdString());
  Json names = Json::object();
  for (const auto& [key, value] : paymentButtonNames) names[key.toStdString()] = value.toStdString();
  Json out = Json::object();
  out["masterId"] = masterId.toStdString();
  out["maxSlaves"] = maxSlaves;
  out["port"] = port ? Json(*port) : Json(nullptr);
  out["heldDeviceIds"] = std::move(held);
  out["paymentButtonNames"] = std::move(names);
  return out;
}

// Only "masterId" is required. Other members that are absent or null keep their defaults, but one
// of the wrong type rejects the record: {"masterId": "a", "maxSlaves": 2.9} reads as 2 slaves and
// no port, while a "port" given as text yields none.
std::optional<MasterSettings> MasterSettings::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  try {
    MasterSettings out;
    const auto id = json.find("masterId");
    if (id == json.end() || !id->is_string()) return std::nullopt;
    out.masterId = QString::fromStdString(id->get<std::string>());
    if (const auto max = json.find("maxSlaves"); max != json.end() && !max->is_null()) {
      out.maxSlaves = *truncatedNumber(*max);
    }
    if (const auto port = json.find("port"); port != json.end() && !port->is_null()) {
      out.port = truncatedNumber(*port);
    }
    if (const auto held = json.find("heldDeviceIds"); held != json.end() && !held->is_null()) {
      if (!held->is_array()) return std::nullopt;
      for (const Json& item : *held) {
        if (!item.is_string()) return std::nullopt;
        out.heldDeviceIds.append(QString::fromStdString(item.get<std::string>()));
      }
    }
    if (const auto names = json.find("paymentButtonNames"); names != json.end() && !names->is_null()) {
      if (!names->is_object()) return std::nullopt;
      for (const auto& [key, value] : names->items()) {
        if (!value.is_string()) return std::nullopt;
        out.paymentButtonNames[QString::fromStdString(key)] = QString::fromStdString(value.get<std::string>());
      }
    }
    return out;
  } catch (const Unreadable&) {
    return std::nullopt;
  }
}

MasterSettingsRepository::MasterSettingsRepository(std::shared_ptr<CacheService> settings)
    : settings_(std::move(settings)) {}

QCoro::Task<MasterSettings> MasterSettingsRepository::load() {
  auto turn = queue_.enter();
  co_await turn.ready();
  co_return co_await loadOrCreate();
}

QCoro::Task<bool> MasterSettingsRepository::isHeld(QString deviceId) {
  auto turn = queue_.enter();
  co_await turn.ready();
  // Asking can itself create and store the record, so this query too can fail with
  // `MasterSettingsPersistError`.
  const MasterSettings record = co_await loadOrCreate();
  co_return record.heldDeviceIds.contains(deviceId);
}

QCoro::Task<void> MasterSettingsRepository::setHeld(QString deviceId, bool held) {
  auto turn = queue_.enter();
  co_await turn.ready();
  // Reading, changing and writing all happen within one turn; releasing it in between would let
  // another update be overwritten.
  MasterSettings record = co_await loadOrCreate();
  const bool present = record.heldDeviceIds.contains(deviceId);
  if (held && !present) record.heldDeviceIds.append(deviceId);
  if (!held && present) record.heldDeviceIds.removeOne(deviceId);
  co_await persist(record);
}

QCoro::Task<MasterSettings> MasterSettingsRepository::loadOrCreate() {
  co_await settings_->init();
  const auto stored = settings_->getObject<std::optional<MasterSettings>>(
      kSettingsKey, [](const Json& json) { return MasterSettings::fromJson(json); });
  // Both layers must hold a value: the outer one comes from the store lookup, the inner one from
  // `fromJson`. Otherwise a new record replaces what was there, and its new master id changes the
  // keys the paired-device registry derives.
  if (stored && *stored) co_return **stored;
  MasterSettings fresh;
  fresh.masterId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Stored before it is returned, so no caller ever works with a master id that was not saved.
  co_await persist(fresh);
  co_return fresh;
}

QCoro::Task<void> MasterSettingsRepository::persist(MasterSettings record) {
  const bool stored = co_await settings_->cacheObject(kSettingsKey, record.toJson());
  if (!stored) throw MasterSettingsPersistError();
}

}  // namespace oklavo
