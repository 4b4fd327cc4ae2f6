#pragma once
// The "Data" object of a PAVO answer: the sale as the terminal knows it (ids,
// status, amounts, the payments taken and the fiscal documents issued), read
// leniently, and its mapping into the commit records sent to the back-end.

#include <QString>
#include <optional>
#include <vector>

#include "core/payment_device/commit_sale.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

struct PavoOnlinePayment {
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

  static PavoOnlinePayment fromJson(const Json& map);
  // Empty: none; a JSON object re-encoded compactly; anything else unchanged.
  std::optional<QString> normalizedAdditionalData() const;
  bool operator==(const PavoOnlinePayment&) const = default;
};

struct PavoAddedPayment {
  std::optional<long long> id;
  std::optional<long long> saleId;
  std::optional<long long> statusId;
  std::optional<long long> merchantId;
  std::optional<double> paymentAmount;
  std::optional<QString> reservedText;
  std::optional<long long> paymentTypeId;
  std::optional<long long> paymentMediatorId;
  std::optional<long long> operationTypeId;
  std::optional<bool> isExternal;
  std::optional<PavoOnlinePayment> onlinePayment;
  std::optional<QString> currencyCode;
  std::optional<double> exchangeRate;
  std::optional<double> convertedTotal;
  std::optional<QString> mediatorPaymentReference;
  std::optional<QString> externalReference;

  static PavoAddedPayment fromJson(const Json& map);
  bool operator==(const PavoAddedPayment&) const = default;
};

struct PavoFinancialDocumentType {
  long long id = 0;
  std::optional<QString> name;
  std::optional<bool> cancellable;
  static PavoFinancialDocumentType fromJson(const Json& map);
  bool operator==(const PavoFinancialDocumentType&) const = default;
};

struct PavoFinancialDocument {
  long long id = 0;
  std::optional<QString> invoiceNo;
  std::optional<QString> documentNo;
  std::optional<PavoFinancialDocumentType> type;
  static PavoFinancialDocument fromJson(const Json& map);
  bool operator==(const PavoFinancialDocument&) const = default;
};

struct PavoSaleData {
  long long id = 0;
  long long statusId = 0;
  std::optional<QString> saleNumber;
  std::optional<QString> orderNo;
  std::optional<double> grossPrice;
  std::optional<double> totalPrice;
  std::optional<double> remainingPaymentAmount;
  std::optional<QString> saleInquiryLink;
  std::vector<PavoAddedPayment> addedPayments;
  std::vector<PavoFinancialDocument> financialDocuments;

  // The invoice number of the first document that has one that is not empty.
  std::optional<QString> firstInvoiceNo() const;

  static PavoSaleData fromJson(const Json& map);
  bool operator==(const PavoSaleData&) const = default;
};

class PavoCommitMapper {
 public:
  // One per added payment, same order. The card number keeps only its last
  // four digits: a full card number is never committed nor stored.
  static std::vector<CommitSaleAddedPayment> toCommitAddedPayments(const PavoSaleData& data);
  // One per document, each with the sale's inquiry link as invoice address.
  static std::vector<CommitSaleFinancialDocument> toCommitFinancialDocuments(const PavoSaleData& data);
  // PAVO payment status to the commit's: 2, 10, 5, 12 kept, every other id 3 (failed).
  static std::optional<long long> paymentStatus(std::optional<long long> pavoStatus);
  // The card number the back-end is sent: the terminal's own text when the
  // terminal already masked it (mask characters '*', 'X' or '•', at most
  // ten digits, no other characters than digits, mask characters, blanks
  // and '-'); otherwise "***" and the last four digits ("***" without four),
  // so that a full number never leaves the till.
  static QString maskedCardNumber(const QString& cardNo);
};

}  // namespace oklavo
