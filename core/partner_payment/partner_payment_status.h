#pragma once
// What the back-end knows of a payment taken in the partner payment app: the
// partner service reports each collection to the back-end, and the till asks
// for it before it counts a sale as paid (a return link alone is no proof).
//
//   GET /App/Sale/GetPartnerPaymentStatus?referenceCode=<sale id or c-<collection id>>
//   -> {"result": {"referenceCode", "status": "paid" | "failed" | "cancelled" | "pending" | "unknown", "reason"}}
//
// The lookup never fails: a back-end that cannot be reached, or an answer of
// another shape, is `unreachable`.

#include <QCoroTask>
#include <QString>
#include <memory>

namespace oklavo {

namespace http {
class HttpClient;
}

struct PartnerPaymentStatus {
  enum class Kind { paid, failed, cancelled, pending, unknown, unreachable };
  Kind kind = Kind::unreachable;
  QString reason;

  bool isPaid() const { return kind == Kind::paid; }
  bool isRefused() const { return kind == Kind::failed || kind == Kind::cancelled; }
  bool operator==(const PartnerPaymentStatus&) const = default;
};

QString toString(PartnerPaymentStatus::Kind kind);

class PartnerPaymentStatusService {
 public:
  static inline const QString kPath = QStringLiteral("/App/Sale/GetPartnerPaymentStatus");

  explicit PartnerPaymentStatusService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~PartnerPaymentStatusService() = default;

  virtual QCoro::Task<PartnerPaymentStatus> lookup(QString referenceCode);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
