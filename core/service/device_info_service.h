#pragma once
// The till's identity towards the back-end.
//
//  - `getDeviceSerial`: the device's own stable id, kept in the secure
//    storage. On first use it takes over the id an older version kept in the
//    settings store, or generates one: the SHA-256 of the native device
//    information when the native side answers, else of a random value.
//  - `getLoginSerial`: the serial sent with a user sign-in and a device
//    registration. On the PAVO-terminal edition the serial the PAVO app
//    reports (kept in the secure storage once read), on the KPay-terminal
//    edition the native hardware serial, otherwise the stable id.
//
// One instance per process (an eager singleton of the registry). Create it
// with std::make_shared: running calls keep it alive.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "core/model/json_read.h"

namespace oklavo {

class CacheService;
class SecureStorage;

// Which terminal hardware the build is made for.
enum class DeviceEdition { ordinary, pavo, kpay };

// The edition of this build's flavour name (see PosFlavor).
DeviceEdition buildDeviceEdition();

// Reads the PAVO app's device-information answer: the raw answer object, or
// none when the app cannot be asked or answered with an error. Never throws
// for a failure of the query.
using PavoDeviceInfoReader = std::function<QCoro::Task<std::optional<Json>>()>;

class DeviceInfoService : public std::enable_shared_from_this<DeviceInfoService> {
 public:
  static inline const QString kStableSerialKey = QStringLiteral("oklavo_stable_device_serial_v2");
  static inline const QString kPavoSerialKey = QStringLiteral("oklavo_pavo_device_serial_v1");
  // Settings-store key of the id older versions wrote; read once and moved.
  static inline const QString kLegacySerialKey = QStringLiteral("oklavo_stable_device_serial_v1");
  static inline const QString kChannel = QStringLiteral("com.oklavo.oklavo_mobile/device_info");

  // The native device-information keys the fingerprint is built from, in order.
  static const QStringList& fingerprintKeys();

  // The secure storage of the device identity: the credential store when one
  // runs, else an owner-only file of its own (not shared with the session
  // tokens' file). One per process.
  static std::shared_ptr<SecureStorage> platformSecureStorage();

  // `pavoReader` empty: the PAVO app is asked through the payment-device
  // intent channel (`readPavoDeviceInfoPayload`).
  DeviceInfoService(std::shared_ptr<SecureStorage> secure, std::shared_ptr<CacheService> settings,
                    DeviceEdition edition = buildDeviceEdition(), PavoDeviceInfoReader pavoReader = {});

  DeviceEdition edition() const { return edition_; }

  // Never fails on storage problems.
  QCoro::Task<QString> getDeviceSerial();
  // A failure of the native side that is not reported as "not available"
  // reaches the caller.
  QCoro::Task<QString> getLoginSerial();
  // The native build fingerprint, trimmed, when valid.
  QCoro::Task<std::optional<QString>> readBuildFingerprint();
  // On the PAVO-terminal edition reads the login serial ahead of sign-in;
  // on every other edition does nothing.
  QCoro::Task<void> warmUpLoginSerial();

  // The last device-information answer of the PAVO app, kept for the
  // process; set only when a PAVO serial was read from the app.
  static std::optional<Json> lastPavoDeviceInfo();
  static void resetLastPavoDeviceInfoForTesting();

  // Present, not blank, and (trimmed, lower-cased) none of "unknown", "null",
  // "undefined", "n/a", "na".
  static bool isValidIdentifier(const std::optional<QString>& text);
  // The valid values of `fingerprintKeys` in `info`, trimmed, joined by "|".
  static QString buildRawFingerprint(const QVariantMap& info);
  // The serial in a PAVO answer, searched depth-first: a map's own
  // "serialnumber" / "serinumber" entries (any letter case) with a non-blank
  // text first, then its values in order; a list's elements in order.
  static std::optional<QString> findPavoSerialNumber(const Json& value);

 private:
  QCoro::Task<std::optional<QString>> readSecure(QString key);
  QCoro::Task<void> writeSecure(QString key, QString value);
  QCoro::Task<std::optional<QString>> takeOverLegacySerial();
  QCoro::Task<QString> generateStableDeviceId();
  QCoro::Task<QVariantMap> readNativeDeviceInfo();
  QCoro::Task<std::optional<QString>> readHardwareSerial();
  QCoro::Task<std::optional<QString>> readPavoSerial();
  QCoro::Task<std::optional<QString>> fetchAndStorePavoSerial();

  struct InFlight;

  std::shared_ptr<SecureStorage> secure_;
  std::shared_ptr<CacheService> settings_;
  DeviceEdition edition_;
  PavoDeviceInfoReader pavoReader_;
  std::shared_ptr<InFlight> pavoSerialInFlight_;
};

// Asks the PAVO app for its device information over "oklavo/payment_device_intent":
// nothing when the app cannot take the request, when it answers with an
// error or with no object; any failure of the query is logged as
// "PAVO getDeviceInfo okunamadi: <error>" and gives nothing.
QCoro::Task<std::optional<Json>> readPavoDeviceInfoPayload();

}  // namespace oklavo
