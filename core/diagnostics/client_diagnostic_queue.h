#pragma once
// Client diagnostic events and their local queue: a SQLite database,
// "client_diagnostic_events.db", in which events wait until the back-end has
// taken them, across restarts and a killed process. Each operation is one
// transaction: events added together are stored together or not at all, and
// a batch is marked sent, attempted or dead as a whole or not at all.
//
// The file stays bounded: past kMaxRows rows, each insert first removes the
// oldest dead rows, and only when there are none the oldest pending ones.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "core/diagnostics/client_diagnostic_logger.h"
#include "core/utils/clock.h"
#include "core/utils/json_fwd.h"

struct sqlite3;

namespace oklavo {

// The kind of a client diagnostic event; the values are the wire codes.
enum class ClientActivityType { auth = 1, appError = 2 };

QString clientActivityTypeName(ClientActivityType type);
std::optional<ClientActivityType> clientActivityTypeFromName(const QString& name);
std::optional<ClientDiagnosticStage> clientDiagnosticStageFromName(const QString& name);

struct ClientDiagnosticEvent {
  QString correlationId;
  QString deviceId;
  ClientActivityType activityType = ClientActivityType::auth;
  ClientDiagnosticStage stage = ClientDiagnosticStage::tokenExpired;
  qint64 elapsedMs = 0;
  QDateTime timestamp;
  std::optional<QString> reason;
  std::optional<QString> stackTrace;
  int count = 1;

  qint64 timestampMs() const { return timestamp.toMSecsSinceEpoch(); }
  // One member of the upload's "activities" list.
  Json toJson() const;
  bool operator==(const ClientDiagnosticEvent& other) const;
};

struct ClientDiagnosticQueuedEvent {
  qint64 id = 0;
  ClientDiagnosticEvent event;
};

class ClientDiagnosticQueue {
 public:
  virtual ~ClientDiagnosticQueue() = default;
  virtual QCoro::Task<void> add(ClientDiagnosticEvent event) = 0;
  // Stores the events in their order, in one transaction.
  virtual QCoro::Task<void> addAll(std::vector<ClientDiagnosticEvent> events) = 0;
  virtual QCoro::Task<int> pendingCount() = 0;
  // The oldest pending rows, at most kBatchSize.
  virtual QCoro::Task<std::vector<ClientDiagnosticQueuedEvent>> peekUnsent() = 0;
  // Deletes the delivered rows.
  virtual QCoro::Task<void> markSent(std::vector<qint64> ids) = 0;
  // Counts one more failed attempt; the rows stay pending.
  virtual QCoro::Task<void> markAttempted(std::vector<qint64> ids) = 0;
  // Gives the rows up, with the status that refused them.
  virtual QCoro::Task<void> markDead(std::vector<qint64> ids, std::optional<int> status) = 0;
  // Deletes every row, pending or dead, created longer than `age` ago.
  virtual QCoro::Task<void> purgeOlderThan(std::chrono::milliseconds age) = 0;
};

class SqliteClientDiagnosticQueue : public ClientDiagnosticQueue {
 public:
  static constexpr int kBatchSize = 50;
  static constexpr int kSchemaVersion = 4;
  static constexpr int kMaxRows = 5000;
  // How long a locked database is waited for before the operation fails.
  static constexpr int kBusyTimeoutMs = 250;
  static inline const QString kFileName = QStringLiteral("client_diagnostic_events.db");

  // `path` empty: kFileName in the application's data folder.
  explicit SqliteClientDiagnosticQueue(QString path = {}, Clock* clock = nullptr, int maxRows = kMaxRows);
  ~SqliteClientDiagnosticQueue() override;

  QCoro::Task<void> add(ClientDiagnosticEvent event) override;
  QCoro::Task<void> addAll(std::vector<ClientDiagnosticEvent> events) override;
  QCoro::Task<int> pendingCount() override;
  QCoro::Task<std::vector<ClientDiagnosticQueuedEvent>> peekUnsent() override;
  QCoro::Task<void> markSent(std::vector<qint64> ids) override;
  QCoro::Task<void> markAttempted(std::vector<qint64> ids) override;
  QCoro::Task<void> markDead(std::vector<qint64> ids, std::optional<int> status) override;
  QCoro::Task<void> purgeOlderThan(std::chrono::milliseconds age) override;

  static QString defaultPath();
  const QString& path() const { return path_; }

 private:
  // Opens on first use, creating or upgrading the table; throws on failure
  // (and tries again at the next operation).
  sqlite3* db();
  qint64 nowMs() const;
  void updateIds(const char* head, const std::vector<qint64>& ids, const std::vector<std::optional<qint64>>& before);
  void insertAll(const std::vector<ClientDiagnosticEvent>& events);

  QString path_;
  Clock* clock_;
  int maxRows_;
  sqlite3* db_ = nullptr;
  // The statements of an insert, prepared once on first use and finalised
  // before the connection closes.
  struct KeptStatements;
  std::unique_ptr<KeptStatements> kept_;
};

}  // namespace oklavo
