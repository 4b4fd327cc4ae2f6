#include "core/scale/scale_settings_document.h"

#include <QHash>
#include <nlohmann/json.hpp>

#include "core/scale/scale_json.h"
#include "core/utils/log_text.h"

namespace oklavo {

namespace {

using namespace scale_json;

template <typename T>
std::optional<T> readSection(const Json& json, const char* key) {
  const Json* v = member(json, key);
  if (!v) return std::nullopt;
  if (!v->is_object()) fail(key, "not an object");
  return T::fromJson(*v);
}

template <typename T>
Json optionalSection(const std::optional<T>& value) {
  return value ? value->toJson() : Json(nullptr);
}

template <typename T>
QString optionalSectionForm(const std::optional<T>& value) {
  return value ? value->toString() : QStringLiteral("null");
}

}  // namespace

// ---- raw sample

ScaleRawSample ScaleRawSample::fromJson(const Json& json) {
  ScaleRawSample s;
  s.hexData = readOptionalText(json, "hexData");
  s.text = readOptionalText(json, "text");
  s.byteLength = readOptionalInt(json, "byteLength");
  s.capturedAt = readOptionalText(json, "capturedAt");
  return s;
}

Json ScaleRawSample::toJson() const {
  Json json = Json::object();
  json["hexData"] = optionalText(hexData);
  json["text"] = optionalText(text);
  json["byteLength"] = optionalInt(byteLength);
  json["capturedAt"] = optionalText(capturedAt);
  return json;
}

QString ScaleRawSample::toString() const {
  return QStringLiteral("ScaleRawSample(hexData: %1, text: %2, byteLength: %3, capturedAt: %4)")
      .arg(orNullText(hexData), orNullText(text), optionalIntForm(byteLength), orNullText(capturedAt));
}

// ---- serial section

ScaleSerialSection ScaleSerialSection::fromProfile(const ScaleProfile& profile, std::optional<ScaleRawSample> sample) {
  ScaleSerialSection s;
  s.device = profile.deviceRef;
  s.port = profile.serial;
  s.parser = profile.parser;
  s.stability = profile.stability;
  s.terminatorHex = profile.terminatorHex;
  s.pollCommandHex = profile.pollCommandHex;
  s.pollIntervalMs = profile.pollIntervalMs;
  s.maxFrameBytes = profile.maxFrameBytes;
  s.autoReconnect = profile.autoReconnect;
  s.rawSample = std::move(sample);
  return s;
}

ScaleSerialSection ScaleSerialSection::fromJson(const Json& json) {
  ScaleSerialSection s;
  if (const Json* v = member(json, "device")) s.device = ScaleDeviceRef::fromJson(*v);
  if (const Json* v = member(json, "port")) s.port = SerialPortSettings::fromJson(*v);
  if (const Json* v = member(json, "parser")) s.parser = ScaleParserConfig::fromJson(*v);
  if (const Json* v = member(json, "stability")) s.stability = ScaleStabilityConfig::fromJson(*v);
  readLineSettings(json, s);
  s.rawSample = readSection<ScaleRawSample>(json, "rawSample");
  return s;
}

Json ScaleSerialSection::toJson() const {
  Json json = Json::object();
  if (device) json["device"] = device->toJson();
  json["port"] = port.toJson();
  json["parser"] = parser.toJson();
  json["stability"] = stability.toJson();
  writeLineSettings(*this, json);
  if (rawSample) json["rawSample"] = rawSample->toJson();
  return json;
}

QString ScaleSerialSection::toString() const {
  return QStringLiteral(
             "ScaleSerialSection(device: %1, port: %2, parser: %3, stability: %4, terminatorHex: %5, "
             "pollCommandHex: %6, pollIntervalMs: %7, maxFrameBytes: %8, autoReconnect: %9, rawSample: %10)")
      .arg(optionalSectionForm(device), port.toString(), parser.toString(), stability.toString(), terminatorHex,
           pollCommandHex, QString::number(pollIntervalMs), QString::number(maxFrameBytes), boolText(autoReconnect))
      .arg(optionalSectionForm(rawSample));
}

// ---- PLU layout and section

ScalePluLayout ScalePluLayout::fromJson(const Json& json) {
  ScalePluLayout l;
  l.nameLength = readOptionalInt(json, "nameLength");
  l.pluLength = readOptionalInt(json, "pluLength");
  l.priceLength = readOptionalInt(json, "priceLength");
  l.paddingLength = readOptionalInt(json, "paddingLength");
  l.suffix = readOptionalText(json, "suffix");
  return l;
}

Json ScalePluLayout::toJson() const {
  Json json = Json::object();
  json["nameLength"] = optionalInt(nameLength);
  json["pluLength"] = optionalInt(pluLength);
  json["priceLength"] = optionalInt(priceLength);
  json["paddingLength"] = optionalInt(paddingLength);
  json["suffix"] = optionalText(suffix);
  return json;
}

QString ScalePluLayout::toString() const {
  return QStringLiteral("ScalePluLayout(nameLength: %1, pluLength: %2, priceLength: %3, paddingLength: %4, suffix: %5)")
      .arg(optionalIntForm(nameLength), optionalIntForm(pluLength), optionalIntForm(priceLength),
           optionalIntForm(paddingLength), orNullText(suffix));
}

ScalePluSection ScalePluSection::fromJson(const Json& json) {
  ScalePluSection p;
  p.format = readOptionalText(json, "format");
  p.fileName = readOptionalText(json, "fileName");
  p.priceDecimals = readOptionalInt(json, "priceDecimals");
  p.constantBlock = readOptionalText(json, "constantBlock");
  p.encoding = readOptionalText(json, "encoding");
  p.weightFlag = readOptionalText(json, "weightFlag");
  p.pieceFlag = readOptionalText(json, "pieceFlag");
  p.layout = readSection<ScalePluLayout>(json, "layout");
  return p;
}

Json ScalePluSection::toJson() const {
  Json json = Json::object();
  json["format"] = optionalText(format);
  json["fileName"] = optionalText(fileName);
  json["priceDecimals"] = optionalInt(priceDecimals);
  json["constantBlock"] = optionalText(constantBlock);
  json["encoding"] = optionalText(encoding);
  json["weightFlag"] = optionalText(weightFlag);
  json["pieceFlag"] = optionalText(pieceFlag);
  json["layout"] = optionalSection(layout);
  return json;
}

QString ScalePluSection::toString() const {
  return QStringLiteral(
             "ScalePluSection(format: %1, fileName: %2, priceDecimals: %3, constantBlock: %4, encoding: %5, "
             "weightFlag: %6, pieceFlag: %7, layout: %8)")
      .arg(orNullText(format), orNullText(fileName), optionalIntForm(priceDecimals),
           orNullText(constantBlock), orNullText(encoding), orNullText(weightFlag),
           orNullText(pieceFlag), optionalSectionForm(layout));
}

// ---- document

ScaleSettingsDocument ScaleSettingsDocument::fromJson(const Json& json) {
  ScaleSettingsDocument d;
  d.salesPointId = readOptionalText(json, "salesPointId");
  d.brand = readOptionalText(json, "brand");
  d.model = readOptionalText(json, "model");
  d.serial = readSection<ScaleSerialSection>(json, "serial");
  d.plu = readSection<ScalePluSection>(json, "plu");
  d.updatedAt = readOptionalText(json, "updatedAt");
  d.updatedBy = readOptionalText(json, "updatedBy");
  return d;
}

Json ScaleSettingsDocument::toJson() const {
  Json json = Json::object();
  json["salesPointId"] = optionalText(salesPointId);
  json["brand"] = optionalText(brand);
  json["model"] = optionalText(model);
  json["serial"] = optionalSection(serial);
  json["plu"] = optionalSection(plu);
  json["updatedAt"] = optionalText(updatedAt);
  json["updatedBy"] = optionalText(updatedBy);
  return json;
}

QString ScaleSettingsDocument::toString() const {
  return QStringLiteral(
             "ScaleSettingsDocument(salesPointId: %1, brand: %2, model: %3, serial: %4, plu: %5, updatedAt: %6, "
             "updatedBy: %7)")
      .arg(orNullText(salesPointId), orNullText(brand), orNullText(model),
           optionalSectionForm(serial), optionalSectionForm(plu), orNullText(updatedAt),
           orNullText(updatedBy));
}

std::size_t qHash(const ScaleRawSample& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const ScaleSerialSection& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const ScalePluLayout& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const ScalePluSection& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const ScaleSettingsDocument& value, std::size_t seed) { return hashJson(value, seed); }

}  // namespace oklavo
