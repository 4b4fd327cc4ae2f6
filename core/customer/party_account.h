#pragma once
// The records of one party's account as GET /App/Party/GetDetail describes
// it: the balance, the open invoices and the rows of the account history,
// with the meta record every party account reply carries.
//
// Reading rules, the same for every record here: camelCase keys only; a key
// that is missing or null leaves the field absent (no defaults: an absent
// text or list stays absent); an integer field takes any JSON number, the
// fraction dropped towards zero; a value of the wrong JSON kind throws
// `JsonReadError` and fails the whole reply. Writers emit every key in the
// order below, absent values as null.

#include <QString>
#include <optional>

#include "core/enum/transaction_type.h"
#include "core/model/json_read.h"
#include "core/model/read_only_list.h"
#include "core/model/related_account_info.h"

namespace oklavo {

// {"responseDateTime", "elapsedTime", "statusCode", "messages", "errorCode"}.
struct ResponseMeta {
  std::optional<QString> responseDateTime;
  std::optional<QString> elapsedTime;
  // 200 means success to the callers that test it.
  std::optional<int> statusCode;
  // Texts only; a null element fails the reader.
  std::optional<ReadOnlyList<QString>> messages;
  // "Error.<Name>".
  std::optional<QString> errorCode;

  static ResponseMeta fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ResponseMeta&) const = default;
};

// An amount with the server's display text: {"value", "formattedValue"};
// `kName` is its record name in the text form.
template <const char* kName>
struct FormattedAmount {
  std::optional<double> value;
  std::optional<QString> formattedValue;

  static FormattedAmount fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const FormattedAmount&) const = default;
};

inline constexpr char kBalanceInfo[] = "BalanceInfo";
inline constexpr char kAmountInfo[] = "AmountInfo";
// The party's balance, and the amount and running balance of a history row.
using BalanceInfo = FormattedAmount<kBalanceInfo>;
// The amount and balance of a recorded collection or payment.
using AmountInfo = FormattedAmount<kAmountInfo>;

// {"value", "currency", "formattedValue"}.
struct MoneyDto {
  std::optional<double> value;
  std::optional<QString> currency;
  std::optional<QString> formattedValue;

  static MoneyDto fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const MoneyDto&) const = default;
};

// The kind of an account transaction as the server names it.
struct TransactionTypeDto {
  std::optional<int> id;
  std::optional<QString> name;
  // Never fails: a text is taken unchanged, any other non-null value becomes
  // its text form (3 -> "3", true -> "true").
  std::optional<QString> category;
  std::optional<bool> isExpense;
  std::optional<bool> isIncome;
  std::optional<bool> affectsCashFlow;

  // The kind whose back-end id is `id`; none when absent or unknown.
  std::optional<TransactionType> transactionType() const;

  static TransactionTypeDto fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const TransactionTypeDto&) const = default;
};

// The tolerant reader of `TransactionTypeDto::category`.
std::optional<QString> transactionCategoryFromJson(const Json& value);

// How a payment was split: {"paymentType", "amount", "maskedCardNumber"}.
struct CustomerPaymentBreakdown {
  // The payment type index (0 cash, 1 card, ...).
  std::optional<int> paymentType;
  std::optional<double> amount;
  std::optional<QString> maskedCardNumber;

  static CustomerPaymentBreakdown fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const CustomerPaymentBreakdown&) const = default;
};

// One row of the party's account history.
struct CustomerTransaction {
  // Account kind code, carried uninterpreted.
  std::optional<int> accountType;
  std::optional<bool> deletable;
  std::optional<bool> printable;
  std::optional<QString> transactionId;
  std::optional<QString> transactionDate;
  std::optional<BalanceInfo> amount;
  // The running balance after this row.
  std::optional<BalanceInfo> balance;
  std::optional<QString> description;
  std::optional<RelatedAccountInfo> relatedAccountInfo;
  std::optional<TransactionTypeDto> type;
  std::optional<ReadOnlyList<CustomerPaymentBreakdown>> paymentBreakdowns;

  static CustomerTransaction fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const CustomerTransaction&) const = default;
};

// An invoice that still has an unpaid remainder.
struct OpenInvoiceItem {
  // Sent among the target invoice ids of a collection.
  std::optional<QString> id;
  std::optional<QString> invoiceNumber;
  std::optional<MoneyDto> amount;
  std::optional<MoneyDto> remainingAmount;
  std::optional<QString> invoiceDate;
  std::optional<MoneyDto> balance;
  std::optional<QString> transactionId;
  std::optional<QString> transactionDate;
  std::optional<QString> description;
  std::optional<RelatedAccountInfo> relatedAccountInfo;
  std::optional<TransactionTypeDto> type;
  // Account kind code, carried uninterpreted.
  std::optional<int> accountType;
  std::optional<bool> deletable;
  std::optional<bool> printable;
  std::optional<bool> isPaid;
  std::optional<QString> paymentDate;

  static OpenInvoiceItem fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const OpenInvoiceItem&) const = default;
};

// {"id", "name"} of a city or district.
struct LocationInfo {
  std::optional<int> id;
  std::optional<QString> name;

  static LocationInfo fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const LocationInfo&) const = default;
};

}  // namespace oklavo
