#pragma once
// The records of a sale commit: what the till tells the back-end about a paid
// (or definitely failed) sale, over the sales hub's ConfirmSale and over POST
// "/App/Sale/CommitSale", and the invoice the back-end answers with. The same
// payment and document records are stored inside the durable pending payment,
// so their readers are strict: a value of the wrong kind is a `JsonReadError`
// naming the key, and no reader fills a default.

#include <QString>
#include <optional>
#include <vector>

#include "core/model/read_only_list.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

// The status of a sale on the terminal and in the back-end; the integer is
// the wire value and the terminal's status id.
enum class CommitSaleStatus {
  suspended = 1,
  paymentWaiting,
  documentCreating,
  documentPending,
  documentCreated,
  completed,
  abandoned,
  documentFailed,
  signing,
  signingFailed,
  cancelled,
  paymentCancelling,
  paymentCancelled,
  paymentCancelFailed,
  documentCancelling,
  documentCancelFailed,
  documentCancelPending,
  signed_,
  erpProcessing,
  documentApproved,
  documentNotApproved,
  inspectionPending,
  uncompletedSale,
};

inline int commitSaleStatusValue(CommitSaleStatus status) { return int(status); }
// None for null or an integer outside 1..23.
std::optional<CommitSaleStatus> commitSaleStatusFromValue(std::optional<long long> value);
// The member name ("completed", "signed").
QString commitSaleStatusName(CommitSaleStatus status);
QString toString(CommitSaleStatus status);

// The status of one payment of a sale (`statusId` of an added payment).
enum class CommitSalePaymentStatus {
  completed = 2,
  failed = 3,
  cancelled = 5,
  completePayment = 10,
  completeCancel = 12,
};

struct CommitSaleOnlinePayment {
  std::optional<QString> cardNo;
  std::optional<QString> transactionNo;
  std::optional<QString> batchNo;
  std::optional<QString> authorizationCode;
  std::optional<QString> online;
  std::optional<QString> acquirerTransaction;
  std::optional<QString> acquirerName;
  std::optional<QString> acquirerId;
  std::optional<QString> responseCode;
  std::optional<QString> additionalData;

  Json toJson() const;
  static CommitSaleOnlinePayment fromJson(const Json& json);
  bool operator==(const CommitSaleOnlinePayment&) const = default;
};

struct CommitSaleAddedPayment {
  std::optional<long long> id;
  // The terminal's own sale id (an integer, unlike the request's sale id).
  std::optional<long long> saleId;
  std::optional<long long> statusId;
  std::optional<long long> merchantId;
  std::optional<double> paymentAmount;
  std::optional<QString> reservedText;
  std::optional<long long> paymentTypeId;
  std::optional<long long> paymentMediatorId;
  std::optional<long long> operationTypeId;
  std::optional<bool> isExternal;
  std::optional<CommitSaleOnlinePayment> onlinePayment;
  std::optional<QString> currencyCode;
  std::optional<double> exchangeRate;
  std::optional<double> convertedTotal;
  std::optional<QString> mediatorPaymentReference;
  std::optional<QString> externalReference;

  Json toJson() const;
  static CommitSaleAddedPayment fromJson(const Json& json);
  bool operator==(const CommitSaleAddedPayment&) const = default;
};

struct CommitSaleFinancialDocumentType {
  long long id = 0;
  std::optional<QString> name;
  std::optional<bool> cancellable;

  Json toJson() const;
  static CommitSaleFinancialDocumentType fromJson(const Json& json);
  bool operator==(const CommitSaleFinancialDocumentType&) const = default;
};

struct CommitSaleFinancialDocument {
  long long id = 0;
  std::optional<QString> invoiceNo;
  std::optional<QString> documentNo;
  std::optional<QString> invoiceUrl;
  std::optional<CommitSaleFinancialDocumentType> type;

  Json toJson() const;
  static CommitSaleFinancialDocument fromJson(const Json& json);
  bool operator==(const CommitSaleFinancialDocument&) const = default;
};

// The outcome of a sale for the back-end: the sales hub's ConfirmSale payload
// and, without `correlationId`, the body of POST "/App/Sale/CommitSale".
// Only ever written.
struct CommitSaleRequest {
  QString saleId;
  bool isSuccessPayment = false;
  std::optional<ReadOnlyList<CommitSaleAddedPayment>> addedPayments;
  std::optional<ReadOnlyList<CommitSaleFinancialDocument>> financialDocuments;
  std::optional<CommitSaleStatus> status;
  std::optional<QString> correlationId;
  // An operator settled an unresolved payment by hand.
  bool resolvedManually = false;

  // The hub form: lists only when not empty, `status` as its integer code.
  Json toJson() const;
  // The REST form: the hub form without `correlationId`.
  Json toRestJson() const;
  // "CommitSaleRequest(saleId: 1, isSuccessPayment: true, ...)".
  QString toString() const;
  bool operator==(const CommitSaleRequest&) const = default;
};

// The invoice the back-end issued for a committed sale.
struct CommitSaleResult {
  std::optional<QString> invoiceNumber;
  // The e-invoice's universal identifier.
  std::optional<QString> ettn;
  std::optional<QString> pdfUrl;
  std::optional<int> documentType;

  // An invoice number, or else an ettn, that is not blank.
  bool hasInvoice() const;
  // All four keys, null when absent.
  Json toJson() const;
  // Texts must be texts; `documentType` any number, truncated.
  static CommitSaleResult fromJson(const Json& json);
  QString toString() const;
  bool operator==(const CommitSaleResult&) const = default;
};

// The strict field readers of the stored payment records. Each throws
// `JsonReadError` with the key followed by the reason (" must be an integer",
// " must be a finite number", " must be a string", " must be a boolean",
// " must be an object"); `requiredId` throws "id is required" for a missing id,
// `nonEmptyString` " must be a non-empty string" for a missing, null or empty
// text or another kind.
namespace commitread {
std::optional<long long> nullableInt(const Json& object, const char* key);
std::optional<double> nullableDouble(const Json& object, const char* key);
std::optional<QString> nullableString(const Json& object, const char* key);
std::optional<bool> nullableBool(const Json& object, const char* key);
const Json* nullableMap(const Json& object, const char* key);
long long requiredId(const Json& object);
QString nonEmptyString(const Json& object, const char* key);
}  // namespace commitread

}  // namespace oklavo
