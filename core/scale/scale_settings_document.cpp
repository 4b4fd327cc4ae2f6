/*
 * Ties the scale settings records to their JSON form through one constexpr field table per record.
 * Reading, writing and the text form of a record go through the same table, so a key, its member
 * and its value type are stated once and cannot drift apart. Records nest by calling each other's
 * fromJson, which lets a document pull in its sections, the PLU section its layout and the serial
 * section its raw sample. The serial section can also be filled from a scale profile, which is how
 * the till's own settings enter the document.
 */
#include "core/scale/scale_settings_document.h"

#include <QHash>
#include <nlohmann/json.hpp>

#include "core/scale/scale_json.h"

namespace oklavo {

namespace {

using namespace scale_json;

// A section: a nested record under its key; a value that is not an object
// throws naming the key.
template <typename R>
struct Section : wire::Nested<R> {
  // Hides the read inherited from wire::Nested, so the object check applies to reading alone. A
  // missing section stays nullopt instead of becoming a record of defaults, which keeps "not set"
  // apart from "set to the defaults".
  std::optional<R> read(const Json& json, const char* key) const {
    const Json* v = member(json, key);
    if (!v) return std::nullopt;
    // Checked before the nested reader runs so that the error names the section: {"plu": 5} fails
    // on "plu", not on a field inside it.
    if (!v->is_object()) fail(key, "not an object");
    return R::fromJson(*v);
  }
};

constexpr auto kRawSample = wire::model<ScaleRawSample>(
    "ScaleRawSample", wire::field("hexData", &ScaleRawSample::hexData, text),
    wire::field("text", &ScaleRawSample::text, text), wire::field("byteLength", &ScaleRawSample::byteLength, integer),
    wire::field("capturedAt", &ScaleRawSample::capturedAt, text));

// The profile's records are read by their own readers, which judge a value
// that is not an object.
constexpr auto kSerialSection = std::apply(
    [](auto... lineSettings) {
      // The tuple from lineSettingsFields is unpacked into this call, between the stability and
      // rawSample fields. The members from terminatorHex to autoReconnect are not named in this
      // table, so it relies on that tuple for them. An absent device or raw sample leaves its key
      // out.
      return wire::model<ScaleSerialSection>(
          "ScaleSerialSection",
          wire::field("device", &ScaleSerialSection::device, wire::Nested<ScaleDeviceRef>{}, wire::omitWhenAbsent),
          wire::field("port", &ScaleSerialSection::port, wire::Nested<SerialPortSettings>{}),
          wire::field("parser", &ScaleSerialSection::parser, wire::Nested<ScaleParserConfig>{}),
          wire::field("stability", &ScaleSerialSection::stability, wire::Nested<ScaleStabilityConfig>{}),
          lineSettings...,
          wire::field("rawSample", &ScaleSerialSection::rawSample, Section<ScaleRawSample>{}, wire::omitWhenAbsent));
    },
    lineSettingsFields<ScaleSerialSection>());

constexpr auto kPluLayout = wire::model<ScalePluLayout>(
    "ScalePluLayout", wire::field("nameLength", &ScalePluLayout::nameLength, integer),
    wire::field("pluLength", &ScalePluLayout::pluLength, integer),
    wire::field("priceLength", &ScalePluLayout::priceLength, integer),
    wire::field("paddingLength", &ScalePluLayout::paddingLength, integer),
    wire::field("suffix", &ScalePluLayout::suffix, text));

// Only the layout goes through Section, so a layout that is not an object fails under its own key.
// The other values are plain text or integers, each free to be missing.
constexpr auto kPluSection = wire::model<ScalePluSection>(
    "ScalePluSection", wire::field("format", &ScalePluSection::format, text),
    wire::field("fileName", &ScalePluSection::fileName, text),
    wire::field("priceDecimals", &ScalePluSection::priceDecimals, integer),
    wire::field("constantBlock", &ScalePluSection::constantBlock, text),
    wire::field("encoding", &ScalePluSection::encoding, text),
    wire::field("weightFlag", &ScalePluSection::weightFlag, text),
    wire::field("pieceFlag", &ScalePluSection::pieceFlag, text),
    wire::field("layout", &ScalePluSection::layout, Section<ScalePluLayout>{}));

// updatedAt and updatedBy are in the table because they are read from replies, and toJson goes
// through the same table. They stay out of requests because ScaleSettingsRepository builds its
// bodies from single sections, not from a whole document.
constexpr auto kDocument = wire::model<ScaleSettingsDocument>(
    "ScaleSettingsDocument", wire::field("salesPointId", &ScaleSettingsDocument::salesPointId, text),
    wire::field("brand", &ScaleSettingsDocument::brand, text),
    wire::field("model", &ScaleSettingsDocument::model, text),
    wire::field("serial", &ScaleSettingsDocument::serial, Section<ScaleSerialSection>{}),
    wire::field("plu", &ScaleSettingsDocument::plu, Section<ScalePluSection>{}),
    wire::field("updatedAt", &ScaleSettingsDocument::updatedAt, text),
    wire::field("updatedBy", &ScaleSettingsDocument::updatedBy, text));

}  // namespace

ScaleRawSample ScaleRawSample::fromJson(const Json& json) { return readRecord(kRawSample, json); }
Json ScaleRawSample::toJson() const { return kRawSample.write(*this); }
QString ScaleRawSample::toString() const { return kRawSample.textForm(*this); }

// Copies member by member, so a setting added to both the profile and the section must be added
// here too; otherwise the section silently keeps its default, such as 256 for maxFrameBytes. The
// sample comes separately from the caller.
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

ScaleSerialSection ScaleSerialSection::fromJson(const Json& json) { return readRecord(kSerialSection, json); }
Json ScaleSerialSection::toJson() const { return kSerialSection.write(*this); }
QString ScaleSerialSection::toString() const { return kSerialSection.textForm(*this); }

ScalePluLayout ScalePluLayout::fromJson(const Json& json) { return readRecord(kPluLayout, json); }
Json ScalePluLayout::toJson() const { return kPluLayout.write(*this); }
QString ScalePluLayout::toString() const { return kPluLayout.textForm(*this); }

ScalePluSection ScalePluSection::fromJson(const Json& json) { return readRecord(kPluSection, json); }
Json ScalePluSection::toJson() const { return kPluSection.write(*this); }
QString ScalePluSection::toString() const { return kPluSection.textForm(*this); }

ScaleSettingsDocument ScaleSettingsDocument::fromJson(const Json& json) { return readRecord(kDocument, json); }
Json ScaleSettingsDocument::toJson() const { return kDocument.write(*this); }
QString ScaleSettingsDocument::toString() const { return kDocument.textForm(*this); }

// Equality compares member by member while these go through hashJson. QHash needs equal values to
// give equal hashes, so a change to either side has to keep that true.
std::size_t qHash(const ScaleRawSample& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const ScaleSerialSection& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const ScalePluLayout& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const ScalePluSection& value, std::size_t seed) { return hashJson(value, seed); }
std::size_t qHash(const ScaleSettingsDocument& value, std::size_t seed) { return hashJson(value, seed); }

}  // namespace oklavo
