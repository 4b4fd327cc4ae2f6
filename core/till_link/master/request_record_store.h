#pragma once
// The master's record of the money-moving and sale-changing requests it has
// begun for its linked tills (table `request_records` of the local database):
// a row is inserted, pending, when a run begins and gets the run's result as
// JSON when it ends, so that a repeat after a restart neither runs the
// request again nor pretends to know an outcome that was lost.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

namespace oklavo {

class LocalNetworkDatabase;

struct RequestRecord {
  QDateTime createdAt;
  std::optional<QString> resultJson;  // none while pending
};

class RequestRecordStore {
 public:
  virtual ~RequestRecordStore() = default;
  // Inserts the pending row unless one exists; true when it was inserted.
  virtual QCoro::Task<bool> tryBegin(QString kind, QString deviceId, QString requestId, QDateTime time) = 0;
  virtual QCoro::Task<std::optional<RequestRecord>> find(QString kind, QString deviceId, QString requestId) = 0;
  virtual QCoro::Task<void> complete(QString kind, QString deviceId, QString requestId, QString resultJson) = 0;
  virtual QCoro::Task<void> remove(QString kind, QString deviceId, QString requestId) = 0;
  // Deletes every row created before `before`, pending or not.
  virtual QCoro::Task<void> prune(QDateTime before) = 0;
};

class SqliteRequestRecordStore final : public RequestRecordStore {
 public:
  explicit SqliteRequestRecordStore(std::shared_ptr<LocalNetworkDatabase> database);

  QCoro::Task<bool> tryBegin(QString kind, QString deviceId, QString requestId, QDateTime time) override;
  QCoro::Task<std::optional<RequestRecord>> find(QString kind, QString deviceId, QString requestId) override;
  QCoro::Task<void> complete(QString kind, QString deviceId, QString requestId, QString resultJson) override;
  QCoro::Task<void> remove(QString kind, QString deviceId, QString requestId) override;
  QCoro::Task<void> prune(QDateTime before) override;

 private:
  std::shared_ptr<LocalNetworkDatabase> database_;
};

}  // namespace oklavo
