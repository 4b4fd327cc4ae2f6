/*
 * Turns the scale settings records into JSON and text, hashes them, and reads them back from JSON.
 * One constant table per record ties each JSON key to a struct member and to the rule that reads
 * and writes its value; the member functions at the end only hand their record to its table. Enum
 * values travel as names looked up by position, so the name lists and the enums in the header must
 * change together. The profile's table nests the four other records and takes its remaining fields
 * from a shared list of line settings.
 */
#include "core/scale/scale_profile.h"

#include <QHash>
#include <array>
#include <nlohmann/json.hpp>

#include "core/scale/scale_json.h"

namespace oklavo {

namespace {

using namespace scale_json;

// The value's number is its index in the list: `SerialParity::even` is 2 and gives "even". A
// number outside the list, a negative one included because the cast makes it huge, gives an empty
// text instead of reading past the end.
template <typename E, std::size_t N>
QString enumName(E value, const std::array<const char*, N>& names) {
  const auto i = std::size_t(value);
  return i < N ? QString::fromLatin1(names[i]) : QString();
}

// Each list follows the order of its enum, since `enumName` goes from position to name and
// `Named::read` from name to position. Swapping two names would silently change what stored
// settings mean, and renaming one would make `read` throw on settings saved under the old name.
constexpr std::array<const char*, 3> kParserKinds{"regex", "delimiter", "substring"};
constexpr std::array<const char*, 2> kSeparators{"dot", "comma"};
constexpr std::array<const char*, 5> kParities{"none", "odd", "even", "mark", "space"};
constexpr std::array<const char*, 4> kFlowControls{"none", "xonXoff", "rtsCts", "dtrDsr"};
constexpr std::array<const char*, 4> kTransportKinds{"mock", "libSerial", "usbSerial", "tcp"};

// An enum written as its name in `Names`, the position of each name its value;
// a value that is not a text, or no name of the list, throws.
template <typename E, const auto& Names>
struct Named {
  // An absent value gives none, which leaves the outcome to the caller: the field's default, or
  // the error of `Required`. The comparison is exact, letter case included: "rtsCts" matches at
  // index 2 and becomes `SerialFlowControl::rtsCts`, while "RTSCTS" throws.
  std::optional<E> read(const Json& json, const char* key) const {
    const Json* v = member(json, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) fail(key, "not a text");
    const std::string& name = v->get_ref<const std::string&>();
    for (std::size_t i = 0; i < Names.size(); ++i) {
      if (name == Names[i]) return E(i);
    }
    fail(key, "unknown value");
  }
  // A value outside the list is written as an empty text, which `read` then rejects as unknown.
  Json write(E value) const { return Json(enumName(value, Names).toStdString()); }
};

// `Rule`, and a missing or null value throws.
template <typename Rule>
struct Required : Rule {
  // Hides the read of `Rule` but calls it first, so a wrong type or an unknown name still fails
  // with that rule's own message. Writing is inherited unchanged.
  auto read(const Json& json, const char* key) const {
    auto value = Rule::read(json, key);
    if (!value) fail(key, "missing");
    return value;
  }
};

// Only the kind is required: without it a stored device would quietly turn into the struct's
// default, `mock`. If both ids are missing they stay 0, which the device matcher treats as not
// known.
constexpr auto kDeviceRef = wire::model<ScaleDeviceRef>(
    "ScaleDeviceRef",
    wire::field("kind", &ScaleDeviceRef::kind, Required<Named<ScaleTransportKind, kTransportKinds>>{}),
    wire::field("vendorId", &ScaleDeviceRef::vendorId, integer),
    wire::field("productId", &ScaleDeviceRef::productId, integer),
    wire::field("serialNumber", &ScaleDeviceRef::serialNumber, text),
    wire::field("portName", &ScaleDeviceRef::portName, text));

constexpr auto kSerialPort = wire::model<SerialPortSettings>(
    "SerialPortSettings", wire::field("baudRate", &SerialPortSettings::baudRate, integer),
    wire::field("dataBits", &SerialPortSettings::dataBits, integer),
    wire::field("stopBits", &SerialPortSettings::stopBits, integer),
    wire::field("parity", &SerialPortSettings::parity, Named<SerialParity, kParities>{}),
    wire::field("flowControl", &SerialPortSettings::flowControl, Named<SerialFlowControl, kFlowControls>{}),
    wire::field("dtr", &SerialPortSettings::dtr, boolean), wire::field("rts", &SerialPortSettings::rts, boolean));

// The settings of the three parser kinds lie side by side in one record, so switching the kind
// keeps the values of the others. Missing keys take the struct's initial values: an object with
// only "kind": "delimiter" reads as weight index 2, status index 0 and unit index -1.
constexpr auto kParser = wire::model<ScaleParserConfig>(
    "ScaleParserConfig", wire::field("kind", &ScaleParserConfig::kind, Named<ScaleParserKind, kParserKinds>{}),
    wire::field("regexPattern", &ScaleParserConfig::regexPattern, text),
    wire::field("weightGroup", &ScaleParserConfig::weightGroup, text),
    wire::field("statusGroup", &ScaleParserConfig::statusGroup, text),
    wire::field("unitGroup", &ScaleParserConfig::unitGroup, text),
    wire::field("stableValue", &ScaleParserConfig::stableValue, text),
    wire::field("defaultUnit", &ScaleParserConfig::defaultUnit, text),
    wire::field("multiplier", &ScaleParserConfig::multiplier, real),
    wire::field("decimalSeparator", &ScaleParserConfig::decimalSeparator,
                Named<ScaleDecimalSeparator, kSeparators>{}),
    wire::field("delimiter", &ScaleParserConfig::delimiter, text),
    wire::field("weightIndex", &ScaleParserConfig::weightIndex, integer),
    wire::field("statusIndex", &ScaleParserConfig::statusIndex, integer),
    wire::field("unitIndex", &ScaleParserConfig::unitIndex, integer),
    wire::field("weightStart", &ScaleParserConfig::weightStart, integer),
    wire::field("weightLength", &ScaleParserConfig::weightLength, integer),
    wire::field("statusStart", &ScaleParserConfig::statusStart, integer),
    wire::field("statusLength", &ScaleParserConfig::statusLength, integer),
    wire::field("unitStart", &ScaleParserConfig::unitStart, integer),
    wire::field("unitLength", &ScaleParserConfig::unitLength, integer),
    wire::field("capacityKg", &ScaleParserConfig::capacityKg, real, wire::omitWhenAbsent));

constexpr auto kStability = wire::model<ScaleStabilityConfig>(
    "ScaleStabilityConfig", wire::field("tolerance", &ScaleStabilityConfig::tolerance, real),
    wire::field("minimumSamples", &ScaleStabilityConfig::minimumSamples, integer),
    wire::field("stableForMs", &ScaleStabilityConfig::stableForMs, integer));

// The nested records' own readers judge a value that is not an object.
constexpr auto kProfile = std::apply(
    [](auto... lineSettings) {
      // `std::apply` unpacks the tuple of shared line settings into arguments, so they follow the
      // nested records in the same table. Members without a field named here, such as
      // `terminatorHex`, reach the JSON only through that pack.
      return wire::model<ScaleProfile>(
          "ScaleProfile", wire::field("schemaVersion", &ScaleProfile::schemaVersion, integer),
          wire::field("deviceRef", &ScaleProfile::deviceRef, wire::Nested<ScaleDeviceRef>{}),
          wire::field("serial", &ScaleProfile::serial, wire::Nested<SerialPortSettings>{}),
          wire::field("parser", &ScaleProfile::parser, wire::Nested<ScaleParserConfig>{}),
          wire::field("stability", &ScaleProfile::stability, wire::Nested<ScaleStabilityConfig>{}), lineSettings...);
    },
    lineSettingsFields<ScaleProfile>());

}  // namespace

// These return the same names that the JSON holds, so editing a list entry changes both.
QString toString(ScaleParserKind value) { return enumName(value, kParserKinds); }
QString toString(ScaleDecimalSeparator value) { return enumName(value, kSeparators); }
QString toString(SerialParity value) { return enumName(value, kParities); }
QString toString(SerialFlowControl value) { return enumName(value, kFlowControls); }
QString toString(ScaleTransportKind value) { return enumName(value, kTransportKinds); }

ScaleDeviceRef ScaleDeviceRef::fromJson(const Json& json) { return readRecord(kDeviceRef, json); }
Json ScaleDeviceRef::toJson() const { return kDeviceRef.write(*this); }
QString ScaleDeviceRef::toString() const { return kDeviceRef.textForm(*this); }

SerialPortSettings SerialPortSettings::fromJson(const Json& json) { return readRecord(kSerialPort, json); }
Json SerialPortSettings::toJson() const { return kSerialPort.write(*this); }
QString SerialPortSettings::toString() const { return kSerialPort.textForm(*this); }

ScaleParserConfig ScaleParserConfig::fromJson(const Json& json) { return readRecord(kParser, json); }
Json ScaleParserConfig::toJson() const { return kParser.write(*this); }
QString ScaleParserConfig::toString() const { return kParser.textForm(*this); }

ScaleStabilityConfig ScaleStabilityConfig::fromJson(const Json& json) { return readRecord(kStability, json); }
Json ScaleStabilityConfig::toJson() const { return kStability.write(*this); }
QString ScaleStabilityConfig::toString() const { return kStability.textForm(*this); }

ScaleProfile ScaleProfile::fromJson(const Json& json) { return readRecord(kProfile, json); }
Json ScaleProfile::toJson() const { return kProfile.write(*this); }
QString ScaleProfile::toString() const { return kProfile.textForm(*this); }

std::size_t qHash(const ScaleDeviceRef& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const SerialPortSettings& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const ScaleParserConfig& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const ScaleStabilityConfig& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const ScaleProfile& value, std::size_t seed) { return hashJson(value, seed); }

}  // namespace oklavo
