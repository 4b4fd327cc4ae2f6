#pragma once
// The whole set-up of one weighing scale: which device, the serial line, how
// the byte stream is cut into frames and parsed, when a weight is stable,
// polling and reconnecting. Stored as JSON under "scale_profile" and copied
// into the back-end's scale settings document.

#include <QString>
#include <cstdint>
#include <optional>

#include "core/utils/json_fwd.h"

namespace oklavo {

enum class ScaleParserKind { regex, delimiter, substring };
enum class ScaleDecimalSeparator { dot, comma };
// The positions are libserialport's parity and flow-control codes.
enum class SerialParity { none, odd, even, mark, space };
enum class SerialFlowControl { none, xonXoff, rtsCts, dtrDsr };
// mock: a simulated scale; libSerial: a serial port through libserialport;
// usbSerial: a USB serial adapter served by native code; tcp: a TCP endpoint.
enum class ScaleTransportKind { mock, libSerial, usbSerial, tcp };

QString toString(ScaleParserKind value);
QString toString(ScaleDecimalSeparator value);
QString toString(SerialParity value);
QString toString(SerialFlowControl value);
QString toString(ScaleTransportKind value);

// Thrown by the readers below for a value they cannot take.
struct ScaleProfileFormatError : std::exception {
  explicit ScaleProfileFormatError(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

struct ScaleDeviceRef {
  ScaleTransportKind kind = ScaleTransportKind::mock;
  std::int64_t vendorId = 0;
  std::int64_t productId = 0;
  std::optional<QString> serialNumber;
  // The port's name as the system lists it; "host:port" for the tcp kind.
  std::optional<QString> portName;

  bool operator==(const ScaleDeviceRef&) const = default;
  static ScaleDeviceRef fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

struct SerialPortSettings {
  std::int64_t baudRate = 9600;
  std::int64_t dataBits = 8;
  std::int64_t stopBits = 1;
  SerialParity parity = SerialParity::none;
  SerialFlowControl flowControl = SerialFlowControl::none;
  bool dtr = false;
  bool rts = false;

  bool operator==(const SerialPortSettings&) const = default;
  static SerialPortSettings fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

struct ScaleParserConfig {
  static inline const QString kDefaultPattern =
      QStringLiteral(R"(^(?<status>[A-Z]{2}),[A-Z]{2},(?<weight>[+-]?\s*\d+(?:[.,]\d+)?)\s*(?<unit>[A-Za-z]+)?)");

  ScaleParserKind kind = ScaleParserKind::regex;
  QString regexPattern = kDefaultPattern;
  QString weightGroup = QStringLiteral("weight");
  QString statusGroup = QStringLiteral("status");
  QString unitGroup = QStringLiteral("unit");
  QString stableValue = QStringLiteral("ST");
  QString defaultUnit = QStringLiteral("kg");
  double multiplier = 1.0;
  ScaleDecimalSeparator decimalSeparator = ScaleDecimalSeparator::dot;
  QString delimiter = QStringLiteral(",");
  std::int64_t weightIndex = 2;
  std::int64_t statusIndex = 0;
  std::int64_t unitIndex = -1;
  std::int64_t weightStart = 6;
  std::int64_t weightLength = 8;
  std::int64_t statusStart = 0;
  std::int64_t statusLength = 2;
  std::int64_t unitStart = -1;
  std::int64_t unitLength = 2;
  // The most the scale weighs, in kilograms, when its profile says; a
  // heavier reading is refused. Without it `kDefaultCapacityKg` holds.
  std::optional<double> capacityKg;
  static constexpr double kDefaultCapacityKg = 1000.0;

  bool operator==(const ScaleParserConfig&) const = default;
  static ScaleParserConfig fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

struct ScaleStabilityConfig {
  double tolerance = 0.0;
  std::int64_t minimumSamples = 3;
  std::int64_t stableForMs = 500;

  bool operator==(const ScaleStabilityConfig&) const = default;
  static ScaleStabilityConfig fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

struct ScaleProfile {
  std::int64_t schemaVersion = 1;
  std::optional<ScaleDeviceRef> deviceRef;
  SerialPortSettings serial;
  ScaleParserConfig parser;
  ScaleStabilityConfig stability;
  QString terminatorHex = QStringLiteral("0D0A");
  QString pollCommandHex;
  std::int64_t pollIntervalMs = 500;
  std::int64_t maxFrameBytes = 256;
  bool autoReconnect = true;

  bool operator==(const ScaleProfile&) const = default;
  // Equal device and line settings: the open link can stay.
  bool sameConnectionAs(const ScaleProfile& other) const {
    return deviceRef == other.deviceRef && serial == other.serial;
  }
  // Throws `ScaleProfileFormatError` (or nlohmann's errors) on a value it
  // cannot take; missing and null keys take their defaults.
  static ScaleProfile fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

std::size_t qHash(const ScaleDeviceRef& value, std::size_t seed = 0);
std::size_t qHash(const SerialPortSettings& value, std::size_t seed = 0);
std::size_t qHash(const ScaleParserConfig& value, std::size_t seed = 0);
std::size_t qHash(const ScaleStabilityConfig& value, std::size_t seed = 0);
std::size_t qHash(const ScaleProfile& value, std::size_t seed = 0);

}  // namespace oklavo
