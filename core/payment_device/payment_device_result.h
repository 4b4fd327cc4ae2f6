#pragma once
// What a payment terminal answered to one operation, and the payment and
// document data that must later be committed to the back-end. Both are
// stored inside the durable pending payment, so they have a JSON form whose
// reader is strict: a bad field is a `JsonReadError` with its message.

#include <QString>
#include <optional>
#include <vector>

#include "core/payment_device/commit_sale.h"
#include "core/payment_device/payment_device_foreign_sale.h"
#include "core/payment_device/payment_device_types.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

struct PaymentDeviceCommitData {
  std::vector<CommitSaleAddedPayment> addedPayments;
  std::vector<CommitSaleFinancialDocument> financialDocuments;

  Json toJson() const;
  static PaymentDeviceCommitData fromJson(const Json& json);
  bool operator==(const PaymentDeviceCommitData&) const = default;
};

// Optional fields of the result factories.
struct PaymentDeviceSuccessExtras {
  std::optional<QString> transactionId;
  std::optional<QString> rawCode;
  std::optional<PaymentDeviceCommitData> commitData;
  std::optional<CommitSaleStatus> commitStatusCode;
  bool resolvedManually = false;
};
struct PaymentDeviceFailureExtras {
  std::optional<QString> rawCode;
  std::optional<QString> rawError;
  std::optional<PaymentDeviceCommitData> commitData;
  std::optional<CommitSaleStatus> commitStatusCode;
  bool resolvedManually = false;
};

struct PaymentDeviceResult {
  PaymentDeviceStatus status = PaymentDeviceStatus::pending;
  PaymentDeviceOperation operation = PaymentDeviceOperation::unknown;
  // The terminal's transaction reference (for PAVO the sale number).
  std::optional<QString> transactionId;
  std::optional<QString> saleId;
  std::optional<QString> orderNo;
  std::optional<QString> message;
  std::optional<QString> rawCode;
  std::optional<QString> rawError;
  std::optional<PaymentDeviceCommitData> commitData;
  std::optional<CommitSaleStatus> commitStatusCode;
  // Confirmed by the cashier rather than read from a device or the back-end.
  bool resolvedManually = false;
  std::optional<PaymentDeviceForeignSale> foreignSale;

  using SuccessExtras = PaymentDeviceSuccessExtras;
  using FailureExtras = PaymentDeviceFailureExtras;

  static PaymentDeviceResult success(PaymentDeviceOperation operation, std::optional<QString> orderNo,
                                     std::optional<QString> saleId, std::optional<QString> message = {},
                                     SuccessExtras extras = {});
  static PaymentDeviceResult failed(QString message, PaymentDeviceOperation operation,
                                    FailureExtras extras = {});
  // Never resolved manually; a raw error is not taken.
  static PaymentDeviceResult cancelled(QString message, PaymentDeviceOperation operation,
                                       FailureExtras extras = {});
  static PaymentDeviceResult unsupported(QString message, PaymentDeviceOperation operation);

  // Everything but `pending` is a final answer.
  bool isTerminal() const { return status != PaymentDeviceStatus::pending; }

  Json toJson() const;
  static PaymentDeviceResult fromJson(const Json& json);
  bool operator==(const PaymentDeviceResult&) const = default;
};

// What the terminal approved: the sum of the completed payments of the
// answer's commit data; none when no completed payment names an amount
// above zero.
std::optional<double> approvedAmount(const PaymentDeviceResult& result);
// The approved amount of a success read from the terminal when it differs
// from `requested` by a kuruş or more; none otherwise (also for an answer
// that names no amount, or one the cashier gave).
std::optional<double> approvedAnotherAmount(const PaymentDeviceResult& result, double requested);

}  // namespace oklavo
