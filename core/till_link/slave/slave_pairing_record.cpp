/*
 * Converts a pairing record to and from JSON, compares records and makes changed copies. Reading
 * is strict about types: a wrong one throws std::invalid_argument with the key's name, so a caller
 * gets a whole record or none. Optional fields are written as null, and an absent key reads the
 * same as null.
 */
#include "core/till_link/slave/slave_pairing_record.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace oklavo {
namespace {

Json optionalText(const std::optional<QString>& text) {
  return text ? Json(text->toStdString()) : Json(nullptr);
}

// An empty string passes; just a missing key or another type is refused.
QString requiredText(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || !it->is_string()) throw std::invalid_argument(key);
  return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> textOrNull(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::invalid_argument(key);
  return QString::fromStdString(it->get<std::string>());
}

// ISO-8601, read as local time; a zone in the text is honoured.
QDateTime parseDateTime(const QString& text) {
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) {
    // Microseconds (six digits) are more than Qt reads: keep the milliseconds.
    static const QRegularExpression fraction(QStringLiteral("^(.*T\\d\\d:\\d\\d:\\d\\d\\.\\d{3})\\d+(.*)$"));
    // Digits after the third are cut, not rounded, and a zone behind them is kept:
    // "2024-05-01T10:20:30.123987Z" becomes "2024-05-01T10:20:30.123Z".
    const QRegularExpressionMatch match = fraction.match(text);
    if (match.hasMatch()) parsed = QDateTime::fromString(match.captured(1) + match.captured(2), Qt::ISODateWithMs);
  }
  if (!parsed.isValid()) throw std::invalid_argument("lastSeenAt");
  // Changes the zone, not the instant.
  return parsed.toLocalTime();
}

}  // namespace

// Compares all the fields, so a change in lastSeenAt alone makes two records differ. QDateTime
// compares instants, so the same moment in two zones is equal.
bool SlavePairingRecord::operator==(const SlavePairingRecord& other) const {
  return masterId == other.masterId && host == other.host && port == other.port &&
         manuallyDisconnected == other.manuallyDisconnected && lastSeenAt == other.lastSeenAt &&
         masterName == other.masterName && masterNumber == other.masterNumber;
}

// Like the two methods below, returns a changed copy and leaves this record as it was.
SlavePairingRecord SlavePairingRecord::withHost(QString nextHost, int nextPort) const {
  SlavePairingRecord next = *this;
  next.host = std::move(nextHost);
  next.port = nextPort;
  return next;
}

SlavePairingRecord SlavePairingRecord::withManuallyDisconnected(bool value) const {
  SlavePairingRecord next = *this;
  next.manuallyDisconnected = value;
  return next;
}

// Passing nullopt clears the time.
SlavePairingRecord SlavePairingRecord::withLastSeenAt(std::optional<QDateTime> value) const {
  SlavePairingRecord next = *this;
  next.lastSeenAt = std::move(value);
  return next;
}

Json SlavePairingRecord::toJson() const {
  Json json = Json::object();
  json["masterId"] = masterId.toStdString();
  json["host"] = host.toStdString();
  json["port"] = port;
  json["manuallyDisconnected"] = manuallyDisconnected;
  // Written in local time with milliseconds and no offset, which matches how parseDateTime() reads
  // a text without a zone.
  json["lastSeenAt"] = lastSeenAt ? Json(lastSeenAt->toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                                             .toStdString())
                                  : Json(nullptr);
  json["masterName"] = optionalText(masterName);
  json["masterNumber"] = optionalText(masterNumber);
  return json;
}

SlavePairingRecord SlavePairingRecord::fromJson(const Json& json) {
  if (!json.is_object()) throw std::invalid_argument("record");
  SlavePairingRecord record;
  record.masterId = requiredText(json, "masterId");
  record.host = requiredText(json, "host");
  const auto port = json.find("port");
  if (port == json.end() || !port->is_number()) throw std::invalid_argument("port");
  // Takes whole and fractional numbers alike and cuts towards zero, so 8080.9 gives 8080.
  const double value = std::trunc(port->get<double>());
  // Has to come before the cast, because converting a double outside the range of int is undefined
  // behaviour in C++. NaN and infinity are refused here too.
  if (!std::isfinite(value) || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    throw std::invalid_argument("port");
  }
  record.port = int(value);
  const auto manual = json.find("manuallyDisconnected");
  // A missing or null flag leaves the record's default in place.
  if (manual != json.end() && !manual->is_null()) {
    if (!manual->is_boolean()) throw std::invalid_argument("manuallyDisconnected");
    record.manuallyDisconnected = manual->get<bool>();
  }
  // A text that is present but does not parse, an empty one included, fails the whole record.
  if (const std::optional<QString> seen = textOrNull(json, "lastSeenAt")) record.lastSeenAt = parseDateTime(*seen);
  record.masterName = textOrNull(json, "masterName");
  record.masterNumber = textOrNull(json, "masterNumber");
  return record;
}

}  // namespace oklavo
