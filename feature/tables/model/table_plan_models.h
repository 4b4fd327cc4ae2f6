#pragma once
// The records of the table plan and of table sessions, as they travel
// between the till and the back-end's table endpoints.
//
// Reading rules: camelCase keys only; a missing key or null takes the
// field's default; a number fits every numeric field (an integer field drops
// the fraction towards zero); a value of another JSON kind throws
// `JsonReadError`, so a reply of the wrong shape is not used at all.

#include <QString>
#include <optional>
#include <vector>

#include "core/model/json_read.h"

namespace oklavo {

enum class TableStatus { available = 0, occupied = 1, reserved = 2 };

// An integer (1 occupied, 2 reserved, else available), a text compared
// without regard to case ("occupied", "reserved", else available), and
// available for any other value.
TableStatus readTableStatus(const Json& value);
QString toString(TableStatus status);

struct TablePlanRules {
  bool askGuests = false;
  bool complimentaryApproval = false;
  bool allowMerge = false;
  bool allowMove = false;
  std::optional<double> lineDiscLimit;

  static TablePlanRules fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const TablePlanRules&) const = default;
};

struct TablePlanSummary {
  std::optional<int> openTableCount;
  std::optional<double> openTotal;
  std::optional<int> tableCount;
  std::optional<double> occupancyRate;

  static TablePlanSummary fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const TablePlanSummary&) const = default;
};

struct TablePlanTable {
  QString id;
  QString name;
  std::optional<int> capacity;
  TableStatus status = TableStatus::available;
  int guests = 0;
  int openMinutes = 0;
  std::optional<QString> waiterName;
  std::optional<QString> sessionId;
  std::optional<QString> basketId;
  std::optional<double> total;
  std::optional<QString> reservationName;
  // Kept as the back-end sent it.
  std::optional<QString> reservationTime;

  static TablePlanTable fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const TablePlanTable&) const = default;
};

struct TablePlanLocation {
  QString id;
  QString name;
  std::vector<TablePlanTable> tables;

  static TablePlanLocation fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const TablePlanLocation&) const = default;
};

struct TablePlanResult {
  std::optional<QString> templateId;
  std::optional<QString> templateName;
  std::optional<TablePlanRules> rules;
  std::optional<TablePlanSummary> summary;
  std::vector<TablePlanLocation> locations;

  static TablePlanResult fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const TablePlanResult&) const = default;
};

struct OpenTableSessionRequest {
  QString tableId;
  int guests = 1;
  Json toJson() const;
};

struct OpenTableSessionResult {
  std::optional<QString> sessionId;
  std::optional<QString> basketId;

  static OpenTableSessionResult fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const OpenTableSessionResult&) const = default;
};

struct MoveTableSessionRequest {
  QString targetTableId;
  Json toJson() const;
};

struct MergeTableSessionsRequest {
  QString survivingSessionId;
  QString closingSessionId;
  Json toJson() const;
};

struct CloseTableSessionRequest {
  bool force = false;
  Json toJson() const;
};

struct UpdateGuestCountRequest {
  int guests = 0;
  Json toJson() const;
};

// The reply of move, merge, close and guest count: no fields; success is
// decided by the meta status alone.
struct TableSessionActionResult {
  static TableSessionActionResult fromJson(const Json&) { return {}; }
  QString toString() const { return QStringLiteral("TableSessionActionResult()"); }
  bool operator==(const TableSessionActionResult&) const = default;
};

}  // namespace oklavo
