/*
 * Finds the serial texts that identify a till, trying stored values first and falling back step by
 * step. getLoginSerial picks a source by edition and otherwise ends in getDeviceSerial, which goes
 * from the secure storage to the legacy settings entry and then to a newly hashed id. Texts read
 * from storage or from the device must pass isValidIdentifier, so a placeholder moves the search
 * on. Native values arrive as QVariant and the PAVO answer as JSON; scalarText and jsonScalarText
 * reduce both to text. Concurrent PAVO reads of one service share pavoSerialInFlight_, while the
 * last PAVO payload sits in a process-wide slot.
 */
#include "core/service/device_info_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <array>
#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/cache/secure_storage.h"
#include "core/enum/pos_flavor.h"
#include "core/service/cache_service.h"
#include "core/utils/app_directories.h"
#include "core/utils/completer.h"
#include "core/utils/method_channel.h"
#include "core/utils/json_limits.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

const QString kPaymentDeviceIntentChannel = QStringLiteral("oklavo/payment_device_intent");
const QString kPavoDeviceInfoAction = QStringLiteral("pavopay.intent.action.get.device.info");
const QString kPavoDeviceInfoResultAction = QStringLiteral("pavopay.intent.action.get.device.info.result");

// Returns a reference to one slot for the whole process, so callers assign and reset the payload
// itself, whichever service instance they belong to.
std::optional<Json>& lastPavoPayload() {
  static std::optional<Json> payload;
  return payload;
}

QString sha256Hex(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The text form of a native scalar; none for a value without one.
std::optional<QString> scalarText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  // A value such as a QVariantMap has no text conversion and gives none here.
  if (!value.canConvert<QString>()) return std::nullopt;
  return value.toString();
}

// A PAVO answer's text form of a scalar JSON value; none for maps and lists.
std::optional<QString> jsonScalarText(const Json& value) {
  // Strings are taken out first because dump would put them in quotes; the number 42 reaches the
  // last line and becomes the text 42.
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null() || value.is_object() || value.is_array()) return std::nullopt;
  return QString::fromStdString(value.dump());
}

// Each call gives a different id, so the result is stable only once the caller has stored it. It
// hashes the current microseconds together with 128 random bits (four 32-bit words) into 64 hex
// digits.
QString buildFallbackDeviceId() {
  std::array<quint32, 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  QByteArray bytes;
  for (quint32 word : words) {
    // Takes the lowest byte first: the word 0x11223344 is appended as 44 33 22 11, whatever the
    // byte order of the machine.
    for (int shift = 0; shift < 32; shift += 8) bytes.append(char((word >> shift) & 0xFF));
  }
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return sha256Hex(QStringLiteral("oklavo|fallback_device|") + QString::number(micros) + QLatin1Char('|') +
                   QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding)));
}

// PAVO's lenient boolean: a boolean, or the text "true" / "false"; anything
// else (missing included) counts as true for "HasError".
bool pavoHasError(const Json& answer) {
  auto it = answer.find("HasError");
  if (it == answer.end()) return true;
  if (it->is_boolean()) return it->get<bool>();
  // The comparison is exact: the text "False" and the number 0 both fall through and count as an
  // error.
  if (it->is_string() && it->get<std::string>() == "false") return false;
  return true;
}

QVariantMap pavoDeviceInfoQuery() { return QVariantMap{{QStringLiteral("action"), kPavoDeviceInfoAction}}; }

// The launch arguments of the PAVO device-information request.
QVariantMap pavoDeviceInfoLaunch() {
  // The JSON library reads a list of pairs that start with a text as an object, so these braces
  // give an AdditionalInfo object with five true flags.
  const Json deviceInfo = {{"AdditionalInfo",
                            {{"serialNumber", true},
                             {"fingerPrint", true},
                             {"networkStatus", true},
                             {"terminalSettings", true},
                             {"listTerminals", true}}}};
  // The request travels in two forms: jsonData holds it wrapped under DeviceInfo, while inputKey
  // and inputJson carry that name and the inner object separately.
  const Json payload = {{"DeviceInfo", deviceInfo}};
  return QVariantMap{
      {QStringLiteral("action"), kPavoDeviceInfoAction},
      {QStringLiteral("resultAction"), kPavoDeviceInfoResultAction},
      {QStringLiteral("jsonData"), QString::fromStdString(payload.dump())},
      {QStringLiteral("foregroundOnBusy"), false},
      {QStringLiteral("inputKey"), QStringLiteral("DeviceInfo")},
      {QStringLiteral("inputJson"), QString::fromStdString(deviceInfo.dump())},
  };
}

}  // namespace

// The PAVO test comes first and wins should both flavour tests hold.
DeviceEdition buildDeviceEdition() {
  if (PosFlavor::isPavoEdition()) return DeviceEdition::pavo;
  if (PosFlavor::isKpayEdition()) return DeviceEdition::kpay;
  return DeviceEdition::ordinary;
}

// One running PAVO read. The caller that started it completes the result once, with none if the
// read threw, and later callers await the same result.
struct DeviceInfoService::InFlight {
  Completer<std::optional<QString>> result;
};

// Both the set and the order of these keys feed the hashed device id. Changing either gives a
// different id for the same device wherever the id has to be generated again; ids already stored
// stay as they are.
const QStringList& DeviceInfoService::fingerprintKeys() {
  static const QStringList keys{QStringLiteral("serialNumber"), QStringLiteral("androidId"),
                                QStringLiteral("buildFingerprint"), QStringLiteral("brand"),
                                QStringLiteral("model"), QStringLiteral("manufacturer"),
                                QStringLiteral("device"), QStringLiteral("product"),
                                QStringLiteral("hardware"), QStringLiteral("board")};
  return keys;
}

// The storage is built on the first call and reused afterwards, so the application name must be
// set before that call. A name set later has no effect here.
std::shared_ptr<SecureStorage> DeviceInfoService::platformSecureStorage() {
  static const std::shared_ptr<SecureStorage> storage = [] {
    QString service = QCoreApplication::applicationName();
    if (service.isEmpty()) service = QStringLiteral("Oklavo");
    return std::make_shared<PlatformSecureStorage>(
        service, QStringList{kStableSerialKey, kPavoSerialKey},
        QDir(AppDirectories::applicationSupport()).filePath(QStringLiteral("device_identity_store.json")));
  }();
  return storage;
}

// An empty pavoReader is replaced by readPavoDeviceInfoPayload, which lets fetchAndStorePavoSerial
// call pavoReader_ without testing it.
DeviceInfoService::DeviceInfoService(std::shared_ptr<SecureStorage> secure, std::shared_ptr<CacheService> settings,
                                     DeviceEdition edition, PavoDeviceInfoReader pavoReader)
    : secure_(std::move(secure)),
      settings_(std::move(settings)),
      edition_(edition),
      pavoReader_(pavoReader ? std::move(pavoReader) : PavoDeviceInfoReader(readPavoDeviceInfoPayload)) {}

bool DeviceInfoService::isValidIdentifier(const std::optional<QString>& text) {
  if (!text) return false;
  const QString normalized = text->trimmed().toLower();
  if (normalized.isEmpty()) return false;
  static const QStringList placeholders{QStringLiteral("unknown"), QStringLiteral("null"),
                                        QStringLiteral("undefined"), QStringLiteral("n/a"), QStringLiteral("na")};
  // The whole text is compared, not a part of it: " N/A " is rejected, while "NA-100" is accepted.
  return !placeholders.contains(normalized);
}

// Skipped values leave no gap or extra separator. With serialNumber " A1 ", brand "unknown" and
// model "X5" the result is "A1|X5"; with no valid value it is empty, which generateStableDeviceId
// takes as the sign to use the random fallback.
QString DeviceInfoService::buildRawFingerprint(const QVariantMap& info) {
  QStringList parts;
  for (const QString& key : fingerprintKeys()) {
    auto it = info.constFind(key);
    if (it == info.constEnd()) continue;
    const std::optional<QString> text = scalarText(*it);
    if (!text) continue;
    const QString trimmed = text->trimmed();
    if (isValidIdentifier(trimmed)) parts << trimmed;
  }
  return parts.join(QLatin1Char('|'));
}

std::optional<QString> DeviceInfoService::findPavoSerialNumber(const Json& value) {
  if (value.is_object()) {
    // Looks at this map's own entries before going deeper, so an outer serial wins over a nested
    // one. For {"a": {"SerialNumber": "111"}, "serialNumber": "222"} the result is 222.
    for (const auto& [key, entry] : value.items()) {
      const QString name = QString::fromStdString(key).toLower();
      if (name != QLatin1String("serialnumber") && name != QLatin1String("serinumber")) continue;
      const std::optional<QString> text = jsonScalarText(entry);
      // Only blank text is passed over here. A placeholder such as "unknown" ends the search and
      // is rejected later by fetchAndStorePavoSerial.
      if (text && !text->trimmed().isEmpty()) return text->trimmed();
    }
    // The second pass also enters matching entries that gave no text, such as a serialNumber that
    // holds a map. Scalars end the recursion with none.
    for (const auto& [key, entry] : value.items()) {
      if (auto hit = findPavoSerialNumber(entry)) return hit;
    }
    return std::nullopt;
  }
  if (value.is_array()) {
    for (const Json& element : value) {
      if (auto hit = findPavoSerialNumber(element)) return hit;
    }
  }
  return std::nullopt;
}

std::optional<Json> DeviceInfoService::lastPavoDeviceInfo() { return lastPavoPayload(); }

void DeviceInfoService::resetLastPavoDeviceInfoForTesting() { lastPavoPayload().reset(); }

// ------------------------------------------------------------ secure storage

QCoro::Task<std::optional<QString>> DeviceInfoService::readSecure(QString key) {
  // The coroutine frame holds this reference across each suspension, so the service survives even
  // if its owner lets go meanwhile. It requires that a shared_ptr already owns the object.
  auto self = shared_from_this();
  try {
    // A storage that does not load looks the same to the caller as a missing key.
    if (!co_await secure_->load()) co_return std::nullopt;
    co_return secure_->read(key);
  } catch (const std::logic_error&) {
    // Logic errors mark programming mistakes and are passed on. This handler must stand before the
    // one for std::exception, their base class, which would otherwise swallow them.
    throw;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

QCoro::Task<void> DeviceInfoService::writeSecure(QString key, QString value) {
  auto self = shared_from_this();
  try {
    // The result of the write is not passed on, so callers carry on with the value they hold
    // whether or not it was stored.
    co_await secure_->write(key, value);
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception&) {
  }
}

// ------------------------------------------------------------ stable serial

QCoro::Task<QString> DeviceInfoService::getDeviceSerial() {
  auto self = shared_from_this();
  const std::optional<QString> stored = co_await readSecure(kStableSerialKey);
  // A stored placeholder or blank text is treated like a missing id and is replaced by the steps
  // below.
  if (isValidIdentifier(stored)) co_return stored->trimmed();

  if (const std::optional<QString> legacy = co_await takeOverLegacySerial()) co_return *legacy;

  const QString generated = co_await generateStableDeviceId();
  // The generated id is returned even if it could not be stored. The next call then generates
  // again, and gets the same id only when it comes from an unchanged fingerprint.
  co_await writeSecure(kStableSerialKey, generated);
  co_return generated;
}

// The legacy key is removed only once the id is safe under the secure key;
// while the secure storage cannot take it, the id stays where it was.
QCoro::Task<std::optional<QString>> DeviceInfoService::takeOverLegacySerial() {
  auto self = shared_from_this();
  try {
    co_await settings_->init();
    const std::optional<QString> legacy = settings_->getString(kLegacySerialKey);
    if (!isValidIdentifier(legacy)) co_return std::nullopt;
    const QString id = legacy->trimmed();
    bool secured = false;
    if (co_await secure_->load()) secured = co_await secure_->write(kStableSerialKey, id);
    // Without a confirmed write the settings entry stays. The next getDeviceSerial finds no secure
    // id, reads the entry again and repeats the move.
    if (secured) co_await settings_->remove(kLegacySerialKey);
    co_return id;
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

QCoro::Task<QString> DeviceInfoService::generateStableDeviceId() {
  auto self = shared_from_this();
  const QString fingerprint = buildRawFingerprint(co_await readNativeDeviceInfo());
  // The same device values always give the same id: the fingerprint "A1|X5" is hashed as
  // "oklavo|stable_device|A1|X5". The prefix is part of the hashed text, so editing it changes
  // newly generated ids.
  if (!fingerprint.isEmpty()) co_return sha256Hex(QStringLiteral("oklavo|stable_device|") + fingerprint);
  ProjectLogger::info(lcDevice(), 
      QStringLiteral("Native device fingerprint bos geldi. Kalici fallback device id uretilecek."));
  co_return buildFallbackDeviceId();
}

namespace {
void logNoNativeSide() {
  ProjectLogger::info(lcDevice(), QStringLiteral("getDeviceInfo kanali bulunamadi. Native bilgi okunamadi."));
}
}  // namespace

QCoro::Task<QVariantMap> DeviceInfoService::readNativeDeviceInfo() {
  // Where the platform has no native side for the channel the answer is the
  // one of its MissingPluginException below, without throwing and unwinding
  // for it at every start.
  if (!MethodChannelRegistry::instance().handler(kChannel)) {
    logNoNativeSide();
    co_return QVariantMap();
  }
  try {
    const QVariant answer = co_await MethodChannel(kChannel).invokeMethod(QStringLiteral("getDeviceInfo"));
    // An answer that is not a map converts to an empty one, so callers see it just like a failed
    // call.
    co_return answer.toMap();
  } catch (const PlatformException& error) {
    ProjectLogger::info(lcDevice(), QStringLiteral("getDeviceInfo cagrisinda platform hatasi: ") + error.message());
  } catch (const MissingPluginException&) {
    logNoNativeSide();
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception&) {
  }
  co_return QVariantMap();
}

QCoro::Task<std::optional<QString>> DeviceInfoService::readBuildFingerprint() {
  auto self = shared_from_this();
  const QVariantMap info = co_await readNativeDeviceInfo();
  // A missing key gives an invalid QVariant, which scalarText turns into none, so it needs no test
  // of its own.
  const std::optional<QString> fingerprint = scalarText(info.value(QStringLiteral("buildFingerprint")));
  if (!isValidIdentifier(fingerprint)) co_return std::nullopt;
  co_return fingerprint->trimmed();
}

// -------------------------------------------------------------- login serial

QCoro::Task<QString> DeviceInfoService::getLoginSerial() {
  auto self = shared_from_this();
  if (edition_ == DeviceEdition::pavo) {
    // A valid stored serial ends the call here: the PAVO app is not asked, and the slot behind
    // lastPavoDeviceInfo is not refilled.
    const std::optional<QString> stored = co_await readSecure(kPavoSerialKey);
    if (isValidIdentifier(stored)) co_return stored->trimmed();
    if (const std::optional<QString> read = co_await readPavoSerial()) co_return *read;
  } else if (edition_ == DeviceEdition::kpay) {
    // This serial is not stored, so each call asks the native side again.
    if (const std::optional<QString> hardware = co_await readHardwareSerial()) co_return *hardware;
  }
  // Reached when the edition's own source gave nothing valid. The stable id is not written under
  // the PAVO key, so a later call on that edition tries the app again.
  co_return co_await getDeviceSerial();
}

QCoro::Task<void> DeviceInfoService::warmUpLoginSerial() {
  auto self = shared_from_this();
  if (edition_ != DeviceEdition::pavo) co_return;
  // The returned text is dropped; what counts is the side effect, a serial left in the secure
  // storage for the next getLoginSerial.
  co_await getLoginSerial();
}

QCoro::Task<std::optional<QString>> DeviceInfoService::readHardwareSerial() {
  try {
    // Only the two channel exceptions below become none. Anything else leaves through
    // getLoginSerial, unlike in readNativeDeviceInfo, which also absorbs other runtime failures.
    const QVariant answer = co_await MethodChannel(kChannel).invokeMethod(QStringLiteral("getHardwareSerial"));
    const std::optional<QString> serial = scalarText(answer);
    if (isValidIdentifier(serial)) co_return serial->trimmed();
  } catch (const PlatformException&) {
  } catch (const MissingPluginException&) {
  }
  co_return std::nullopt;
}

// One read of the PAVO app at a time; concurrent callers share it.
QCoro::Task<std::optional<QString>> DeviceInfoService::readPavoSerial() {
  auto self = shared_from_this();
  // The local copy keeps the flight alive after the starting caller clears the member. Nothing
  // suspends between this test and the assignment below, so on one thread two callers cannot both
  // start a read.
  if (auto running = pavoSerialInFlight_) co_return co_await running->result.task();
  auto flight = std::make_shared<InFlight>();
  pavoSerialInFlight_ = flight;
  std::optional<QString> serial;
  try {
    serial = co_await fetchAndStorePavoSerial();
  } catch (...) {
    // Waiting callers must be released on failure too, or they would never resume. They receive
    // none and go on to the stable id, while the starting caller gets the exception.
    flight->result.complete(std::nullopt);
    if (pavoSerialInFlight_ == flight) pavoSerialInFlight_.reset();
    throw;
  }
  flight->result.complete(serial);
  // The comparison makes a call clear only the flight it registered itself. Once the member is
  // empty, the next caller starts a new read.
  if (pavoSerialInFlight_ == flight) pavoSerialInFlight_.reset();
  co_return serial;
}

QCoro::Task<std::optional<QString>> DeviceInfoService::fetchAndStorePavoSerial() {
  auto self = shared_from_this();
  const std::optional<Json> payload = co_await pavoReader_();
  if (!payload) co_return std::nullopt;
  // The payload is kept before the serial is looked up, so an answer without a usable serial also
  // replaces the previous one.
  lastPavoPayload() = *payload;
  const std::optional<QString> serial = findPavoSerialNumber(*payload);
  if (!isValidIdentifier(serial)) co_return std::nullopt;
  const QString trimmed = serial->trimmed();
  co_await writeSecure(kPavoSerialKey, trimmed);
  co_return trimmed;
}

// ------------------------------------------------------------ PAVO channel

QCoro::Task<std::optional<Json>> readPavoDeviceInfoPayload() {
  const MethodChannel channel(kPaymentDeviceIntentChannel);
  try {
    bool available = false;
    try {
      const QVariant answer = co_await channel.invokeMethod(QStringLiteral("canResolveIntent"), pavoDeviceInfoQuery());
      // Only a real boolean true counts; the text "true" or the number 1 means not available.
      available = answer.typeId() == QMetaType::Bool && answer.toBool();
    } catch (const PlatformException&) {
      // A platform error in this first query just means the app is unavailable and is not logged,
      // whereas a missing plugin passes to the outer handler and is.
      available = false;
    }
    if (!available) co_return std::nullopt;

    const QVariant reply = co_await channel.invokeMethod(QStringLiteral("launchIntent"), pavoDeviceInfoLaunch());
    // A null reply becomes an empty object, which parses but has no HasError entry. pavoHasError
    // then reports an error and the result is none.
    const std::string text = reply.isNull() ? std::string("{}") : reply.toString().toStdString();
    std::optional<Json> answer = parseJsonLimited<Json>(text);
    if (!answer || !answer->is_object() || pavoHasError(*answer)) co_return std::nullopt;
    co_return std::move(*answer);
  } catch (const MissingPluginException& error) {
    ProjectLogger::info(lcDevice(), QStringLiteral("PAVO getDeviceInfo okunamadi: ") + error.message());
  } catch (const PlatformException& error) {
    ProjectLogger::info(lcDevice(), QStringLiteral("PAVO getDeviceInfo okunamadi: ") + error.toString());
  } catch (const std::exception& error) {
    // Logic errors end here as well, logged and turned into none, unlike in the storage helpers,
    // which pass them on.
    ProjectLogger::info(lcDevice(), QStringLiteral("PAVO getDeviceInfo okunamadi: ") + QString::fromUtf8(error.what()));
  }
  co_return std::nullopt;
}

}  // namespace oklavo
