#include "feature/tables/model/reservation_models.h"

#include <nlohmann/json.hpp>

#include "core/model/text_form.h"

namespace oklavo {

namespace {

using jsonread::optText;
using jsonread::optTruncatedInt;

Json text(const QString& value) { return Json(value.toStdString()); }

}  // namespace

ReservationStatus readReservationStatus(const Json& value) {
  if (value.is_number_integer()) {
    switch (value.get<qint64>()) {
      case 1: return ReservationStatus::confirmed;
      case 2: return ReservationStatus::arrived;
      case 3: return ReservationStatus::cancelled;
      default: return ReservationStatus::pending;
    }
  }
  if (value.is_string()) {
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
    case ReservationStatus::pending: break;
  }
  return QStringLiteral("Pending");
}

QString toString(ReservationStatus status) { return QStringLiteral("ReservationStatus.") + reservationStatusWire(status).toLower(); }

ReservationDto ReservationDto::fromJson(const Json& json) {
  jsonread::requireObject(json, "ReservationDto");
  ReservationDto out;
  out.id = optText(json, {"id"}).value_or(QString());
  out.templateId = optText(json, {"templateId"});
  out.tableId = optText(json, {"tableId"});
  out.name = optText(json, {"name"}).value_or(QString());
  out.phone = optText(json, {"phone"}).value_or(QString());
  out.guests = optTruncatedInt(json, {"guests"}).value_or(0);
  out.date = optText(json, {"date"}).value_or(QString());
  out.time = optText(json, {"time"}).value_or(QString());
  out.note = optText(json, {"note"});
  if (const Json* status = jsonread::firstPresent(json, {"status"})) out.status = readReservationStatus(*status);
  out.createdAt = optText(json, {"createdAt"});
  return out;
}

Json ReservationDto::toJson() const {
  Json out = Json::object();
  out["id"] = text(id);
  out["templateId"] = jsonwrite::orNull(templateId);
  out["tableId"] = jsonwrite::orNull(tableId);
  out["name"] = text(name);
  out["phone"] = text(phone);
  out["guests"] = guests;
  out["date"] = text(date);
  out["time"] = text(time);
  out["note"] = jsonwrite::orNull(note);
  out["status"] = text(reservationStatusWire(status));
  out["createdAt"] = jsonwrite::orNull(createdAt);
  return out;
}

QString ReservationDto::toString() const {
  return RecordTextForm("ReservationDto")
      .field("id", id)
      .field("templateId", templateId)
      .field("tableId", tableId)
      .field("name", name)
      .field("phone", phone)
      .field("guests", guests)
      .field("date", date)
      .field("time", time)
      .field("note", note)
      .field("status", status)
      .field("createdAt", createdAt)
      .str();
}

ReservationPagedResult ReservationPagedResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "ReservationPagedResult");
  ReservationPagedResult out;
  if (const Json* items = jsonread::firstPresent(json, {"items"})) {
    if (!items->is_array()) throw JsonReadError("ReservationPagedResult: items is not a list");
    for (const Json& item : *items) out.items.push_back(ReservationDto::fromJson(item));
  }
  out.totalCount = optTruncatedInt(json, {"totalCount"}).value_or(0);
  out.totalPageCount = optTruncatedInt(json, {"totalPageCount"}).value_or(0);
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
  const Json rest = UpdateReservationRequest{tableId, name, phone, guests, date, time, note}.toJson();
  for (auto it = rest.begin(); it != rest.end(); ++it) out[it.key()] = it.value();
  return out;
}

Json UpdateReservationRequest::toJson() const {
  Json out = Json::object();
  out["tableId"] = jsonwrite::orNull(tableId);
  out["name"] = text(name);
  out["phone"] = text(phone);
  out["guests"] = guests;
  out["date"] = text(date);
  out["time"] = text(time);
  out["note"] = jsonwrite::orNull(note);
  return out;
}

Json UpdateReservationStatusRequest::toJson() const { return Json{{"status", text(status)}}; }

QString formatApiDate(const QDate& date) {
  return QStringLiteral("%1-%2-%3")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace oklavo
