#pragma once
// REST client of a sale's end of life: committing a paid or failed sale,
// reading a sale's detail and status back, checking that the sale can be
// invoiced, and committing the cancellation of a sale or a suspended sale.
// It holds only the shared HTTP client (a new one per registry request).
//
// Sale ids come bare ("123") or in the persisted form with the prefix "s-"
// (the terminal's order number). Detail reads send the bare id; commits,
// cancellations and the invoice check send the id as the caller gives it.
//
// A commit fails when it did not reach the back-end, and also when the
// back-end refused it (any status of 400 and above): a refused commit is not
// a committed sale, and the caller keeps its pending record for recovery.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/payment_device/commit_sale.h"
#include "core/utils/clock.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

namespace http {
class HttpClient;
}

enum class SaleBackendStatus { payment, failed, completed, cancelled, suspended, suspendedCancelled, unresolved };

bool isTerminal(SaleBackendStatus status);
// "SaleBackendStatus.completed".
QString toString(SaleBackendStatus status);
// Throws `JsonReadError` ("Sale status must be an integer.", "Unknown sale status: 6").
SaleBackendStatus saleBackendStatusFromJson(const Json& value);

struct SaleStatusSnapshot {
  // The requested id in its "s-" form.
  QString requestedSaleId;
  std::optional<QString> backendSaleId;
  SaleBackendStatus status = SaleBackendStatus::unresolved;

  bool isTerminal() const { return oklavo::isTerminal(status); }
  bool operator==(const SaleStatusSnapshot&) const = default;
};

struct SaleInvoiceValidationResult {
  enum class Kind { valid, invalid, unavailable };
  Kind kind = Kind::unavailable;
  // invalid: looked up in the error-message table by the caller.
  QString errorCode;
  QStringList messages;

  static SaleInvoiceValidationResult valid() { return {Kind::valid, {}, {}}; }
  static SaleInvoiceValidationResult invalid(QString code, QStringList messages = {}) {
    return {Kind::invalid, std::move(code), std::move(messages)};
  }
  static SaleInvoiceValidationResult unavailable() { return {}; }
  bool operator==(const SaleInvoiceValidationResult&) const = default;
};

// A commit that did not reach the back-end or that it refused.
class CommitSaleError : public std::runtime_error {
 public:
  explicit CommitSaleError(const QString& message, std::optional<int> statusCode = std::nullopt)
      : std::runtime_error(message.toStdString()), statusCode_(statusCode) {}
  // The back-end's answer status when it answered (none when it could not
  // be reached).
  std::optional<int> statusCode() const { return statusCode_; }

 private:
  std::optional<int> statusCode_;
};

// A cancellation commit that did not succeed in three tries.
class CommitCancelError : public std::runtime_error {
 public:
  explicit CommitCancelError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class PaymentService {
 public:
  static constexpr int kCancelTries = 3;
  static constexpr qint64 kCancelRetryDelayMs = 2000;

  explicit PaymentService(std::shared_ptr<http::HttpClient> client, TimerSource* timers = nullptr);

  // The decoded answer body when it is a JSON object (read by the basket's
  // answer reader), else none.
  QCoro::Task<std::optional<Json>> commitSale(bool isSuccessPayment, QString saleId,
                                              std::optional<std::vector<CommitSaleAddedPayment>> addedPayments = {},
                                              std::optional<std::vector<CommitSaleFinancialDocument>> financialDocuments = {});
  // The issued invoice, or none when the answer carries no readable one.
  QCoro::Task<std::optional<CommitSaleResult>> commitSaleForInvoice(
      bool isSuccessPayment, QString saleId, std::optional<std::vector<CommitSaleAddedPayment>> addedPayments = {},
      std::optional<std::vector<CommitSaleFinancialDocument>> financialDocuments = {}, bool resolvedManually = false,
      std::optional<CommitSaleStatus> status = {});

  // Never fail.
  QCoro::Task<std::optional<Json>> fetchSaleDetail(QString saleId);
  QCoro::Task<SaleStatusSnapshot> getSaleStatus(QString saleId);
  QCoro::Task<SaleInvoiceValidationResult> validateSaleInvoice(QString saleId);
  static SaleInvoiceValidationResult parseSaleInvoiceValidation(const Json& body);

  // Three tries, two seconds apart; then `CommitCancelError`.
  QCoro::Task<void> commitCancelSale(QString saleId);
  QCoro::Task<void> commitCancelSuspendedSale(QString saleId);

  // "s-" + id unless it already starts so.
  static QString normalizePersistedSaleId(const QString& saleId);

 private:
  static QCoro::Task<std::optional<Json>> postCommitSale(std::shared_ptr<http::HttpClient> client,
                                                         CommitSaleRequest request);
  static bool hasErrorCode(const Json& body);
  // The cancel commits' rule: `attempt` for tries 1 to `kCancelTries`, the
  // later ones `kCancelRetryDelayMs` apart on `timers`, until one answers
  // true; false when none did. What `attempt` throws ends the tries.
  static QCoro::Task<bool> tryThreeTimes(TimerSource& timers, std::function<QCoro::Task<bool>(int)> attempt);

  std::shared_ptr<http::HttpClient> client_;
  TimerSource* timers_;
};

}  // namespace oklavo
