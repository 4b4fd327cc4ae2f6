#pragma once
// The back-end's scale settings document of a sales point: the serial section
// (how this till reaches and reads its scale, written by the scale set-up),
// the PLU section (the layout of the scales' PLU file) and the scale's brand
// and model. Keys are camelCase; a JSON null counts as missing; a value of the
// wrong JSON type throws ScaleProfileFormatError.

#include <QString>
#include <cstdint>
#include <optional>

#include "core/scale/scale_profile.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

// One frame as the scale sent it.
struct ScaleRawSample {
  // Two upper-case hex digits a byte, no separator.
  std::optional<QString> hexData;
  // The bytes as Latin-1.
  std::optional<QString> text;
  std::optional<std::int64_t> byteLength;
  // Receive time in UTC, ISO-8601 ending in "Z".
  std::optional<QString> capturedAt;

  bool operator==(const ScaleRawSample&) const = default;
  static ScaleRawSample fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

struct ScaleSerialSection {
  std::optional<ScaleDeviceRef> device;
  SerialPortSettings port;
  ScaleParserConfig parser;
  ScaleStabilityConfig stability;
  QString terminatorHex = QStringLiteral("0D0A");
  QString pollCommandHex;
  std::int64_t pollIntervalMs = 500;
  std::int64_t maxFrameBytes = 256;
  bool autoReconnect = true;
  std::optional<ScaleRawSample> rawSample;

  // The profile's settings (its schema version is not carried).
  static ScaleSerialSection fromProfile(const ScaleProfile& profile,
                                        std::optional<ScaleRawSample> sample = std::nullopt);

  bool operator==(const ScaleSerialSection&) const = default;
  static ScaleSerialSection fromJson(const Json& json);
  // "device" and "rawSample" only when present.
  Json toJson() const;
  QString toString() const;
};

struct ScalePluLayout {
  std::optional<std::int64_t> nameLength;
  std::optional<std::int64_t> pluLength;
  std::optional<std::int64_t> priceLength;
  std::optional<std::int64_t> paddingLength;
  std::optional<QString> suffix;

  bool operator==(const ScalePluLayout&) const = default;
  static ScalePluLayout fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

struct ScalePluSection {
  std::optional<QString> format;
  std::optional<QString> fileName;
  std::optional<std::int64_t> priceDecimals;
  std::optional<QString> constantBlock;
  std::optional<QString> encoding;
  std::optional<QString> weightFlag;
  std::optional<QString> pieceFlag;
  std::optional<ScalePluLayout> layout;

  bool operator==(const ScalePluSection&) const = default;
  static ScalePluSection fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

struct ScaleSettingsDocument {
  std::optional<QString> salesPointId;
  std::optional<QString> brand;
  std::optional<QString> model;
  std::optional<ScaleSerialSection> serial;
  std::optional<ScalePluSection> plu;
  // Stored as received; never sent.
  std::optional<QString> updatedAt;
  std::optional<QString> updatedBy;

  bool operator==(const ScaleSettingsDocument&) const = default;
  static ScaleSettingsDocument fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

std::size_t qHash(const ScaleRawSample& value, std::size_t seed = 0);
std::size_t qHash(const ScaleSerialSection& value, std::size_t seed = 0);
std::size_t qHash(const ScalePluLayout& value, std::size_t seed = 0);
std::size_t qHash(const ScalePluSection& value, std::size_t seed = 0);
std::size_t qHash(const ScaleSettingsDocument& value, std::size_t seed = 0);

}  // namespace oklavo
