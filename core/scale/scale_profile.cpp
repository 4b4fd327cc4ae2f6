#include "core/scale/scale_profile.h"

#include <QHash>
#include <QStringList>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/scale/scale_json.h"
#include "core/utils/log_text.h"

namespace oklavo {

namespace {

using namespace scale_json;

template <typename E, std::size_t N>
QString enumName(E value, const std::array<const char*, N>& names) {
  const auto i = std::size_t(value);
  return i < N ? QString::fromLatin1(names[i]) : QString();
}

constexpr std::array<const char*, 3> kParserKinds{"regex", "delimiter", "substring"};
constexpr std::array<const char*, 2> kSeparators{"dot", "comma"};
constexpr std::array<const char*, 5> kParities{"none", "odd", "even", "mark", "space"};
constexpr std::array<const char*, 4> kFlowControls{"none", "xonXoff", "rtsCts", "dtrDsr"};
constexpr std::array<const char*, 4> kTransportKinds{"mock", "libSerial", "usbSerial", "tcp"};

template <typename E, std::size_t N>
E readEnum(const Json& json, const char* key, E fallback, const std::array<const char*, N>& names) {
  const Json* v = member(json, key);
  if (!v) return fallback;
  if (!v->is_string()) fail(key, "not a text");
  const std::string text = v->get<std::string>();
  for (std::size_t i = 0; i < N; ++i) {
    if (text == names[i]) return E(i);
  }
  fail(key, "unknown value");
}

QString realText(double value) { return QString::number(value, 'g', 17); }

}  // namespace

QString toString(ScaleParserKind value) { return enumName(value, kParserKinds); }
QString toString(ScaleDecimalSeparator value) { return enumName(value, kSeparators); }
QString toString(SerialParity value) { return enumName(value, kParities); }
QString toString(SerialFlowControl value) { return enumName(value, kFlowControls); }
QString toString(ScaleTransportKind value) { return enumName(value, kTransportKinds); }

ScaleDeviceRef ScaleDeviceRef::fromJson(const Json& json) {
  if (!member(json, "kind")) fail("kind", "missing");
  ScaleDeviceRef ref;
  ref.kind = readEnum(json, "kind", ScaleTransportKind::mock, kTransportKinds);
  ref.vendorId = readInt(json, "vendorId", 0);
  ref.productId = readInt(json, "productId", 0);
  ref.serialNumber = readOptionalText(json, "serialNumber");
  ref.portName = readOptionalText(json, "portName");
  return ref;
}

Json ScaleDeviceRef::toJson() const {
  Json json = Json::object();
  json["kind"] = oklavo::toString(kind).toStdString();
  json["vendorId"] = vendorId;
  json["productId"] = productId;
  json["serialNumber"] = optionalText(serialNumber);
  json["portName"] = optionalText(portName);
  return json;
}

QString ScaleDeviceRef::toString() const {
  return QStringLiteral("ScaleDeviceRef(kind: %1, vendorId: %2, productId: %3, serialNumber: %4, portName: %5)")
      .arg(oklavo::toString(kind))
      .arg(vendorId)
      .arg(productId)
      .arg(orNullText(serialNumber), orNullText(portName));
}

SerialPortSettings SerialPortSettings::fromJson(const Json& json) {
  SerialPortSettings s;
  s.baudRate = readInt(json, "baudRate", s.baudRate);
  s.dataBits = readInt(json, "dataBits", s.dataBits);
  s.stopBits = readInt(json, "stopBits", s.stopBits);
  s.parity = readEnum(json, "parity", s.parity, kParities);
  s.flowControl = readEnum(json, "flowControl", s.flowControl, kFlowControls);
  s.dtr = readBool(json, "dtr", s.dtr);
  s.rts = readBool(json, "rts", s.rts);
  return s;
}

Json SerialPortSettings::toJson() const {
  Json json = Json::object();
  json["baudRate"] = baudRate;
  json["dataBits"] = dataBits;
  json["stopBits"] = stopBits;
  json["parity"] = oklavo::toString(parity).toStdString();
  json["flowControl"] = oklavo::toString(flowControl).toStdString();
  json["dtr"] = dtr;
  json["rts"] = rts;
  return json;
}

QString SerialPortSettings::toString() const {
  return QStringLiteral("SerialPortSettings(baudRate: %1, dataBits: %2, stopBits: %3, parity: %4, flowControl: %5, dtr: %6, rts: %7)")
      .arg(baudRate)
      .arg(dataBits)
      .arg(stopBits)
      .arg(oklavo::toString(parity), oklavo::toString(flowControl), boolText(dtr), boolText(rts));
}

ScaleParserConfig ScaleParserConfig::fromJson(const Json& json) {
  ScaleParserConfig c;
  c.kind = readEnum(json, "kind", c.kind, kParserKinds);
  c.regexPattern = readText(json, "regexPattern", c.regexPattern);
  c.weightGroup = readText(json, "weightGroup", c.weightGroup);
  c.statusGroup = readText(json, "statusGroup", c.statusGroup);
  c.unitGroup = readText(json, "unitGroup", c.unitGroup);
  c.stableValue = readText(json, "stableValue", c.stableValue);
  c.defaultUnit = readText(json, "defaultUnit", c.defaultUnit);
  c.multiplier = readReal(json, "multiplier", c.multiplier);
  c.decimalSeparator = readEnum(json, "decimalSeparator", c.decimalSeparator, kSeparators);
  c.delimiter = readText(json, "delimiter", c.delimiter);
  c.weightIndex = readInt(json, "weightIndex", c.weightIndex);
  c.statusIndex = readInt(json, "statusIndex", c.statusIndex);
  c.unitIndex = readInt(json, "unitIndex", c.unitIndex);
  c.weightStart = readInt(json, "weightStart", c.weightStart);
  c.weightLength = readInt(json, "weightLength", c.weightLength);
  c.statusStart = readInt(json, "statusStart", c.statusStart);
  c.statusLength = readInt(json, "statusLength", c.statusLength);
  c.unitStart = readInt(json, "unitStart", c.unitStart);
  c.unitLength = readInt(json, "unitLength", c.unitLength);
  return c;
}

Json ScaleParserConfig::toJson() const {
  Json json = Json::object();
  json["kind"] = oklavo::toString(kind).toStdString();
  json["regexPattern"] = regexPattern.toStdString();
  json["weightGroup"] = weightGroup.toStdString();
  json["statusGroup"] = statusGroup.toStdString();
  json["unitGroup"] = unitGroup.toStdString();
  json["stableValue"] = stableValue.toStdString();
  json["defaultUnit"] = defaultUnit.toStdString();
  json["multiplier"] = multiplier;
  json["decimalSeparator"] = oklavo::toString(decimalSeparator).toStdString();
  json["delimiter"] = delimiter.toStdString();
  json["weightIndex"] = weightIndex;
  json["statusIndex"] = statusIndex;
  json["unitIndex"] = unitIndex;
  json["weightStart"] = weightStart;
  json["weightLength"] = weightLength;
  json["statusStart"] = statusStart;
  json["statusLength"] = statusLength;
  json["unitStart"] = unitStart;
  json["unitLength"] = unitLength;
  return json;
}

QString ScaleParserConfig::toString() const {
  QStringList parts{
      QStringLiteral("kind: ") + oklavo::toString(kind),
      QStringLiteral("regexPattern: ") + regexPattern,
      QStringLiteral("weightGroup: ") + weightGroup,
      QStringLiteral("statusGroup: ") + statusGroup,
      QStringLiteral("unitGroup: ") + unitGroup,
      QStringLiteral("stableValue: ") + stableValue,
      QStringLiteral("defaultUnit: ") + defaultUnit,
      QStringLiteral("multiplier: ") + realText(multiplier),
      QStringLiteral("decimalSeparator: ") + oklavo::toString(decimalSeparator),
      QStringLiteral("delimiter: ") + delimiter,
      QStringLiteral("weightIndex: %1").arg(weightIndex),
      QStringLiteral("statusIndex: %1").arg(statusIndex),
      QStringLiteral("unitIndex: %1").arg(unitIndex),
      QStringLiteral("weightStart: %1").arg(weightStart),
      QStringLiteral("weightLength: %1").arg(weightLength),
      QStringLiteral("statusStart: %1").arg(statusStart),
      QStringLiteral("statusLength: %1").arg(statusLength),
      QStringLiteral("unitStart: %1").arg(unitStart),
      QStringLiteral("unitLength: %1").arg(unitLength),
  };
  return QStringLiteral("ScaleParserConfig(") + parts.join(QStringLiteral(", ")) + u')';
}

ScaleStabilityConfig ScaleStabilityConfig::fromJson(const Json& json) {
  ScaleStabilityConfig c;
  c.tolerance = readReal(json, "tolerance", c.tolerance);
  c.minimumSamples = readInt(json, "minimumSamples", c.minimumSamples);
  c.stableForMs = readInt(json, "stableForMs", c.stableForMs);
  return c;
}

Json ScaleStabilityConfig::toJson() const {
  Json json = Json::object();
  json["tolerance"] = tolerance;
  json["minimumSamples"] = minimumSamples;
  json["stableForMs"] = stableForMs;
  return json;
}

QString ScaleStabilityConfig::toString() const {
  return QStringLiteral("ScaleStabilityConfig(tolerance: %1, minimumSamples: %2, stableForMs: %3)")
      .arg(realText(tolerance))
      .arg(minimumSamples)
      .arg(stableForMs);
}

ScaleProfile ScaleProfile::fromJson(const Json& json) {
  ScaleProfile p;
  p.schemaVersion = readInt(json, "schemaVersion", p.schemaVersion);
  if (const Json* v = member(json, "deviceRef")) p.deviceRef = ScaleDeviceRef::fromJson(*v);
  if (const Json* v = member(json, "serial")) p.serial = SerialPortSettings::fromJson(*v);
  if (const Json* v = member(json, "parser")) p.parser = ScaleParserConfig::fromJson(*v);
  if (const Json* v = member(json, "stability")) p.stability = ScaleStabilityConfig::fromJson(*v);
  readLineSettings(json, p);
  return p;
}

Json ScaleProfile::toJson() const {
  Json json = Json::object();
  json["schemaVersion"] = schemaVersion;
  json["deviceRef"] = deviceRef ? deviceRef->toJson() : Json(nullptr);
  json["serial"] = serial.toJson();
  json["parser"] = parser.toJson();
  json["stability"] = stability.toJson();
  writeLineSettings(*this, json);
  return json;
}

QString ScaleProfile::toString() const {
  return QStringLiteral(
             "ScaleProfile(schemaVersion: %1, deviceRef: %2, serial: %3, parser: %4, stability: %5, terminatorHex: %6, "
             "pollCommandHex: %7, pollIntervalMs: %8, maxFrameBytes: %9, autoReconnect: %10)")
      .arg(QString::number(schemaVersion), deviceRef ? deviceRef->toString() : QStringLiteral("null"),
           serial.toString(), parser.toString(), stability.toString(), terminatorHex, pollCommandHex,
           QString::number(pollIntervalMs), QString::number(maxFrameBytes))
      .arg(boolText(autoReconnect));
}

std::size_t qHash(const ScaleDeviceRef& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const SerialPortSettings& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const ScaleParserConfig& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const ScaleStabilityConfig& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const ScaleProfile& value, std::size_t seed) { return hashJson(value, seed); }

}  // namespace oklavo
