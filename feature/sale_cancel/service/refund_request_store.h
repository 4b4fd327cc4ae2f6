#pragma once
// The refunds this till asked the sales point's POS till for over the sales
// hub, kept across restarts: a request is written before its "CancelSale"
// goes out and stays open until the hub or the back-end tells its outcome,
// so that the same sale is never asked for twice while the first request
// may still be carried out. A sale whose refund was confirmed is remembered
// too: a later failure report for it is not taken as the sale being valid.
//
// Sales are compared by the id the back-end commits them under (the text
// after the first "-" of a reference such as "s-41").

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace oklavo {

class CacheService;

struct RefundRequest {
  enum class State { sent, refunded };
  // The reference the request named.
  QString saleRef;
  QString saleId;
  QDateTime sentAt;
  State state = State::sent;
};

class RefundRequestStore : public std::enable_shared_from_this<RefundRequestStore> {
 public:
  static constexpr const char* kKey = "sale_cancel_refund_requests";
  // The newest records kept; older ones are dropped, the confirmed first.
  static constexpr int kMaxRecords = 50;

  // Without settings the records live in memory only. Held by a shared
  // pointer: a write under way keeps the store.
  explicit RefundRequestStore(std::shared_ptr<CacheService> settings = nullptr);

  std::optional<RefundRequest> find(const QString& saleRef) const;
  // Writes the record (replacing one of the same sale); false when it could
  // not be stored.
  QCoro::Task<bool> put(RefundRequest request);
  // Marks the sale's refund confirmed (a record is made when none exists).
  QCoro::Task<bool> markRefunded(QString saleRef);
  QCoro::Task<bool> remove(QString saleRef);

  static QString key(const QString& saleRef);

 private:
  std::vector<RefundRequest> readAll() const;
  QCoro::Task<bool> writeAll(std::vector<RefundRequest> records);

  std::shared_ptr<CacheService> settings_;
  std::vector<RefundRequest> memory_;
};

}  // namespace oklavo
