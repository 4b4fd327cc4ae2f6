#pragma once
// The local queue of POS-intent events: a SQLite table that pairs a "sent"
// event with its later answer in one row, hands out the oldest rows for
// upload and forgets rows once the back-end took them. A "sent" row younger
// than the answer window (240 s) is held back so its answer can still be
// merged into it.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <vector>

#include "core/pos_intent/pos_intent_event.h"
#include "core/utils/clock.h"

struct sqlite3;

namespace oklavo {

class PosIntentQueue {
 public:
  virtual ~PosIntentQueue() = default;
  virtual QCoro::Task<void> add(PosIntentEvent event) = 0;
  // Folds an answer into its "sent" row; false when there is none in the window.
  virtual QCoro::Task<bool> mergeIntoPendingSent(PosIntentEvent event) = 0;
  // The oldest uploadable rows, at most 50.
  virtual QCoro::Task<std::vector<PosIntentQueuedEvent>> peekUnsent() = 0;
  // Deletes the delivered rows.
  virtual QCoro::Task<void> markSent(std::vector<qint64> ids) = 0;
  virtual QCoro::Task<int> pendingCount() = 0;
  virtual QCoro::Task<void> purgeOlderThan(std::chrono::milliseconds age) = 0;
};

class SqlitePosIntentQueue : public PosIntentQueue {
 public:
  static constexpr qint64 kResponseWindowMs = 240 * 1000;
  static constexpr int kBatchSize = 50;
  static constexpr int kSchemaVersion = 2;
  static inline const QString kFileName = QStringLiteral("pos_intent_events.db");

  // `path` empty: "pos_intent_events.db" in the application's data folder.
  explicit SqlitePosIntentQueue(QString path = {}, Clock* clock = nullptr);
  ~SqlitePosIntentQueue() override;

  QCoro::Task<void> add(PosIntentEvent event) override;
  QCoro::Task<bool> mergeIntoPendingSent(PosIntentEvent event) override;
  QCoro::Task<std::vector<PosIntentQueuedEvent>> peekUnsent() override;
  QCoro::Task<void> markSent(std::vector<qint64> ids) override;
  QCoro::Task<int> pendingCount() override;
  QCoro::Task<void> purgeOlderThan(std::chrono::milliseconds age) override;

  static QString defaultPath();
  const QString& path() const { return path_; }

 private:
  // Opens on first use, creating or upgrading the table; throws on failure.
  sqlite3* db();
  qint64 nowMs() const;
  qint64 cutOffMs() const { return nowMs() - kResponseWindowMs; }

  QString path_;
  Clock* clock_;
  sqlite3* db_ = nullptr;
};

}  // namespace oklavo
