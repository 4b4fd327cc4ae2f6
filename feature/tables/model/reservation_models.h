#pragma once
// The records of table reservations, as they travel between the till and
// the back-end's reservation endpoints. Reading rules as for the table plan:
// camelCase keys only, absent or null takes the default, a number fits an
// integer field (fraction dropped), a value of another JSON kind throws
// `JsonReadError`.

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "core/model/json_read.h"

namespace oklavo {

enum class ReservationStatus { pending, confirmed, arrived, cancelled };

// Absent, null, 0, an unknown integer or text, or another kind: pending;
// 1/2/3 and the texts (any letter case) give the other statuses.
ReservationStatus readReservationStatus(const Json& value);
// "Pending", "Confirmed", "Arrived", "Cancelled".
QString reservationStatusWire(ReservationStatus status);
QString toString(ReservationStatus status);

struct ReservationDto {
  QString id;
  std::optional<QString> templateId;
  std::optional<QString> tableId;
  QString name;
  QString phone;
  int guests = 0;
  QString date;
  QString time;
  std::optional<QString> note;
  ReservationStatus status = ReservationStatus::pending;
  std::optional<QString> createdAt;

  // "19:30:00" -> "19:30"; a text shorter than 5 characters unchanged.
  QString normalizedTime() const { return time.size() < 5 ? time : time.left(5); }

  static ReservationDto fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ReservationDto&) const = default;
};

struct ReservationPagedResult {
  std::vector<ReservationDto> items;
  int totalCount = 0;
  int totalPageCount = 0;
  int currentPage = 1;

  static ReservationPagedResult fromJson(const Json& json);
  QString toString() const;
  bool operator==(const ReservationPagedResult&) const = default;
};

struct UpdateReservationRequest {
  std::optional<QString> tableId;
  QString name;
  QString phone;
  int guests = 1;
  QString date;
  QString time;
  std::optional<QString> note;
  Json toJson() const;
};

// A new reservation: its template and the fields a change sends.
struct CreateReservationRequest {
  QString templateId;
  UpdateReservationRequest fields;
  Json toJson() const;
};

struct UpdateReservationStatusRequest {
  QString status;
  static UpdateReservationStatusRequest toRequest(ReservationStatus status) { return {reservationStatusWire(status)}; }
  Json toJson() const;
};

struct ReservationActionResult {
  static ReservationActionResult fromJson(const Json&) { return {}; }
  QString toString() const { return QStringLiteral("ReservationActionResult()"); }
  bool operator==(const ReservationActionResult&) const = default;
};

// The API's day: "YYYY-MM-DD" from the date's own fields (year padded to four digits).
QString formatApiDate(const QDate& date);

}  // namespace oklavo
