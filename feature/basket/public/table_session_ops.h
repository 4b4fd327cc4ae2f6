#pragma once
// What the basket screen's table bill views need of the restaurant tables:
// the open table session and the table plan. The restaurant feature
// registers the implementations in the service registry; while none is
// registered the bill views see no open session and an unloaded plan.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace oklavo {

// One table operation's status: idle, loading, or error with its message.
struct TableOpState {
  enum class Kind { idle, loading, error };
  Kind kind = Kind::idle;
  QString message;

  static TableOpState idle() { return {}; }
  static TableOpState loading() { return {Kind::loading, {}}; }
  static TableOpState error(QString text) { return {Kind::error, std::move(text)}; }
  bool isLoading() const { return kind == Kind::loading; }
  bool isError() const { return kind == Kind::error; }
  bool operator==(const TableOpState&) const = default;
};

struct TableSessionSnapshot {
  std::optional<QString> sessionId;
  std::optional<QString> tableId;
  std::optional<QString> tableName;
  std::optional<QString> locationName;
  int guests = 0;
  std::optional<QString> waiterName;
  // Whole minutes since the session opened.
  int openMinutes = 0;
  // The highest line discount in percent allowed at this table.
  std::optional<double> lineDiscLimit;
  TableOpState updateGuestCountState;
  TableOpState moveTableState;
  TableOpState mergeTableState;
  TableOpState closeSessionState;

  bool hasOpenSession() const { return sessionId && tableId; }
  bool operator==(const TableSessionSnapshot&) const = default;
};

// The open table session. `changed` fires on every new session state.
class TableSessionOps : public QObject {
  Q_OBJECT
 public:
  ~TableSessionOps() override;
  virtual TableSessionSnapshot session() const = 0;
  virtual QCoro::Task<bool> updateGuestCount(int guests) = 0;
  virtual QCoro::Task<bool> moveTable(QString targetLocationName, QString targetTableId, QString targetTableName) = 0;
  virtual QCoro::Task<bool> mergeWith(int otherGuests, QString otherSessionId) = 0;
  virtual QCoro::Task<bool> closeSession() = 0;

  Q_SIGNAL void changed();
};

enum class TablePlanStatus { available, occupied, reserved };

struct TablePlanTableInfo {
  QString id;
  QString name;
  TablePlanStatus status = TablePlanStatus::available;
  int guests = 0;
  std::optional<QString> sessionId;
  bool operator==(const TablePlanTableInfo&) const = default;
};

struct TablePlanLocationInfo {
  QString id;
  QString name;
  std::vector<TablePlanTableInfo> tables;
  bool operator==(const TablePlanLocationInfo&) const = default;
};

struct TablePlanSnapshot {
  bool loaded = false;
  std::vector<TablePlanLocationInfo> locations;
  // "all" for every location.
  QString selectedLocationId = QStringLiteral("all");
  bool operator==(const TablePlanSnapshot&) const = default;
};

// The table plan. `changed` fires on every new plan state.
class TablePlanOps : public QObject {
  Q_OBJECT
 public:
  ~TablePlanOps() override;
  virtual TablePlanSnapshot plan() const = 0;
  // Reloads without showing a loading state.
  virtual QCoro::Task<void> refresh() = 0;
  virtual void selectLocation(const QString& locationId) = 0;

  Q_SIGNAL void changed();
};

}  // namespace oklavo
