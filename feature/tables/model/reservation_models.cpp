/*
 * Translates reservation records between their C++ structs and JSON. Two constant field tables
 * pair JSON keys with struct members, and the members of ReservationDto and
 * UpdateReservationRequest hand their work to them; the page, the creation body and the status
 * body are put together by hand. A status is read leniently from a number or a text but is written
 * as one fixed text, so both directions meet in the two status functions below. The creation body
 * reuses the JSON of the change body, which means a field added to a change also reaches a
 * creation.
 */
#include "feature/tables/model/reservation_models.h"

#include "core/model/wire_fields.h"

namespace oklavo {

namespace {

using jsonread::optText;
using jsonread::optTruncatedInt;

Json text(const QString& value) { return Json(value.toStdString()); }

}  // namespace

ReservationStatus readReservationStatus(const Json& value) {
  // This tests for a JSON integer, not for any number: 2 gives arrived, while 2.0 is held as a
  // float, skips both branches and ends as pending.
  if (value.is_number_integer()) {
    switch (value.get<qint64>()) {
      case 1: return ReservationStatus::confirmed;
      case 2: return ReservationStatus::arrived;
      case 3: return ReservationStatus::cancelled;
      default: return ReservationStatus::pending;
    }
  }
  if (value.is_string()) {
    // Lowering the case once allows plain comparisons, so "ARRIVED" matches. Spaces are not
    // trimmed, so " arrived" falls through to pending.
    const QString name = QString::fromStdString(value.get<std::string>()).toLower();
    if (name == QLatin1String("confirmed")) return ReservationStatus::confirmed;
    if (name == QLatin1String("arrived")) return ReservationStatus::arrived;
    if (name == QLatin1String("cancelled")) return ReservationStatus::cancelled;
  }
  return ReservationStatus::pending;
}

QString reservationStatusWire(ReservationStatus status) {
  switch (status) {
    case ReservationStatus::confirmed: return QStringLiteral("Confirmed");
    case ReservationStatus::arrived: return QStringLiteral("Arrived");
    case ReservationStatus::cancelled: return QStringLiteral("Cancelled");
    // Leaving the switch here lets the last return serve pending and also a value outside the
    // enumerators, so the function returns a text on each path.
    case ReservationStatus::pending: break;
  }
  return QStringLiteral("Pending");
}

// Built from the wire text, so a changed wire text changes this one too: arrived gives "Arrived",
// then "ReservationStatus.arrived".
QString toString(ReservationStatus status) { return QStringLiteral("ReservationStatus.") + reservationStatusWire(status).toLower(); }

namespace {

using wire::field;

ReservationStatus statusFromJson(const Json& value) { return readReservationStatus(value); }
// The number form does not survive a round trip: a status read from 1 is written back as
// "Confirmed".
Json statusText(ReservationStatus status) { return text(reservationStatusWire(status)); }

// Reading, writing and the text form share this one table, so a member added to ReservationDto
// also needs an entry here to take part in them.
constexpr auto kReservation = wire::model<ReservationDto>(
    "ReservationDto", field("id", &ReservationDto::id),
    field("templateId", &ReservationDto::templateId),
    field("tableId", &ReservationDto::tableId),
    field("name", &ReservationDto::name, wire::name),
    field("phone", &ReservationDto::phone),
    field("guests", &ReservationDto::guests),
    field("date", &ReservationDto::date),
    field("time", &ReservationDto::time),
    field("note", &ReservationDto::note),
    field("status", &ReservationDto::status, wire::Custom<statusFromJson, statusText>{}),
    field("createdAt", &ReservationDto::createdAt));
// Has no templateId entry, because CreateReservationRequest adds that key itself around the JSON
// written from this table.
constexpr auto kUpdateRequest = wire::model<UpdateReservationRequest>(
    "UpdateReservationRequest", field("tableId", &UpdateReservationRequest::tableId),
    field("name", &UpdateReservationRequest::name),
    field("phone", &UpdateReservationRequest::phone),
    field("guests", &UpdateReservationRequest::guests),
    field("date", &UpdateReservationRequest::date),
    field("time", &UpdateReservationRequest::time),
    field("note", &UpdateReservationRequest::note));

}  // namespace

ReservationDto ReservationDto::fromJson(const Json& json) { return kReservation.read(json); }
Json ReservationDto::toJson() const { return kReservation.write(*this); }
QString ReservationDto::toString() const { return kReservation.textForm(*this); }

ReservationPagedResult ReservationPagedResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "ReservationPagedResult");
  ReservationPagedResult out;
  // Without items the list stays empty and the counts are still read. An exception from one entry
  // leaves the function, so no partly filled page is returned.
  if (const Json* items = jsonread::firstPresent(json, {"items"})) {
    if (!items->is_array()) throw JsonReadError("ReservationPagedResult: items is not a list");
    for (const Json& item : *items) out.items.push_back(ReservationDto::fromJson(item));
  }
  out.totalCount = optTruncatedInt(json, {"totalCount"}).value_or(0);
  out.totalPageCount = optTruncatedInt(json, {"totalPageCount"}).value_or(0);
  // Falls back to 1, unlike the two counts, to agree with the default in the struct.
  out.currentPage = optTruncatedInt(json, {"currentPage"}).value_or(1);
  return out;
}

QString ReservationPagedResult::toString() const {
  return RecordTextForm("ReservationPagedResult")
      .field("items", items)
      .field("totalCount", totalCount)
      .field("totalPageCount", totalPageCount)
      .field("currentPage", currentPage)
      .str();
}

Json CreateReservationRequest::toJson() const {
  // The template first, then the fields a change sends, in their order.
  Json out = Json::object();
  out["templateId"] = text(templateId);
  const Json rest = fields.toJson();
  // The copy puts the fields beside templateId in one flat object. A key of the same name in rest
  // would replace the value set above, so the change table must not gain a templateId.
  for (auto it = rest.begin(); it != rest.end(); ++it) out[it.key()] = it.value();
  return out;
}

Json UpdateReservationRequest::toJson() const { return kUpdateRequest.write(*this); }

Json UpdateReservationStatusRequest::toJson() const { return Json{{"status", text(status)}}; }

// Zero padding keeps the widths fixed: 9 March 2025 becomes "2025-03-09". A null QDate reports 0
// for its three parts and gives "0000-00-00" instead of an error.
QString formatApiDate(const QDate& date) {
  return QStringLiteral("%1-%2-%3")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace oklavo
