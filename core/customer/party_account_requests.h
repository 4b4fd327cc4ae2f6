#pragma once
// The bodies and replies of the party account calls (customer_detail_service.h).
// Request writers emit every key, always, in the order declared; reply
// readers follow the rules of party_account.h.

#include <QString>
#include <QStringList>
#include <optional>

#include "core/customer/party_account.h"
#include "core/enum/collection_type.h"
#include "core/payment_device/recovery_route_calls.h"

namespace oklavo {

// The kind of the financial account a collection or payment goes to.
enum class AccountType { bankAccount = 0, cashRegister = 1, party = 2 };
int wireValue(AccountType type);
// "AccountType.bankAccount".
QString toString(AccountType type);

// Body of POST /App/Party/RecordSupplierPayment.
struct AddPaymentRequest {
  QString accountId;
  // ISO-8601 date and time, as the caller formats it.
  QString date;
  double amount = 0;
  QString description;
  QString partyId;
  AccountType accountType = AccountType::bankAccount;

  Json toJson() const;
  QString toString() const;
  bool operator==(const AddPaymentRequest&) const = default;
};

// Body of POST /App/Party/RecordCustomerPayment (a bank-transfer collection).
struct RecordCustomerPaymentRequest {
  QString accountId;
  QString date;
  double amount = 0;
  QString description;
  QString partyId;
  // Always a bank account.
  AccountType accountType = AccountType::bankAccount;
  CollectionType collectionType = CollectionType::collection;
  // `OpenInvoiceItem::id`s the collection settles; may be empty.
  QStringList targetInvoiceIds;

  Json toJson() const;
  QString toString() const;
  bool operator==(const RecordCustomerPaymentRequest&) const = default;
};

// Body of POST /App/Party/CashRecordCustomerPayment.
struct CashRecordCustomerPaymentRequest {
  QString partyId;
  QString date;
  double amount = 0;
  QString description;
  CollectionType collectionType = CollectionType::collection;
  QStringList targetInvoiceIds;

  Json toJson() const;
  QString toString() const;
  bool operator==(const CashRecordCustomerPaymentRequest&) const = default;
};

// Body of POST /App/Party/InitiateInvoiceCollection (start of a card
// collection). `openInvoices` goes out under "invoiceIds".
struct InitiateInvoiceCollectionRequest {
  QString partyId;
  CollectionType collectionType = CollectionType::collection;
  QStringList openInvoices;
  double amount = 0;
  QString description;

  Json toJson() const;
  QString toString() const;
  bool operator==(const InitiateInvoiceCollectionRequest&) const = default;
};

// The recorded movement: its transaction, the amount and the party's
// balance after it.
struct AddPaymentResult {
  std::optional<QString> transactionId;
  std::optional<QString> transactionDate;
  std::optional<AmountInfo> amount;
  std::optional<AmountInfo> balance;
  std::optional<QString> description;
  std::optional<RelatedAccountInfo> relatedAccountInfo;
  // A plain text here.
  std::optional<QString> type;

  static AddPaymentResult fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const AddPaymentResult&) const = default;
};

struct InitiateInvoiceCollectionResult {
  // The collection id the back-end assigned.
  std::optional<QString> id;

  static InitiateInvoiceCollectionResult fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const InitiateInvoiceCollectionResult&) const = default;
};

struct PrintReceiptResult {
  std::optional<QString> documentUrl;

  static PrintReceiptResult fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const PrintReceiptResult&) const = default;
};

// A reply {result, meta}; `kName` is its record name in the text form.
template <typename Result, const char* kName>
struct PartyReply {
  std::optional<Result> result;
  std::optional<ResponseMeta> meta;

  static PartyReply fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const PartyReply&) const = default;
};

inline constexpr char kAddPaymentResponse[] = "AddPaymentResponse";
inline constexpr char kRecordCustomerPaymentResponse[] = "RecordCustomerPaymentResponse";
inline constexpr char kInitiateInvoiceCollectionResponse[] = "InitiateInvoiceCollectionResponse";
inline constexpr char kPrintReceiptResponse[] = "PrintReceiptResponse";
using AddPaymentResponse = PartyReply<AddPaymentResult, kAddPaymentResponse>;
using RecordCustomerPaymentResponse = PartyReply<AddPaymentResult, kRecordCustomerPaymentResponse>;
using InitiateInvoiceCollectionResponse = PartyReply<InitiateInvoiceCollectionResult, kInitiateInvoiceCollectionResponse>;
using PrintReceiptResponse = PartyReply<PrintReceiptResult, kPrintReceiptResponse>;

struct DeleteTransactionResponse {
  std::optional<ResponseMeta> meta;

  static DeleteTransactionResponse fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const DeleteTransactionResponse&) const = default;
};

}  // namespace oklavo
