/*
 * Maps the records of a party's account to JSON, from JSON and to text. A record has one constant
 * table of keys and members, and its fromJson, toJson and toString pass straight to that table's
 * read, write and textForm. Records nest through their member types, so reading a history row also
 * reads its amounts, its type and its payment splits. A new field therefore needs both a struct
 * member and a table entry; with the member alone it would be neither read, written nor printed.
 */
#include "core/customer/party_account.h"

#include "core/model/wire_fields.h"

namespace oklavo {

using wire::field;

namespace {

// The order of entries matters here and in the tables below: it is the key order the writers
// promise, so new entries belong at the place the member has in the struct.
constexpr auto kResponseMeta = wire::model<ResponseMeta>(
    "ResponseMeta", field("responseDateTime", &ResponseMeta::responseDateTime),
    field("elapsedTime", &ResponseMeta::elapsedTime), field("statusCode", &ResponseMeta::statusCode),
    field("messages", &ResponseMeta::messages), field("errorCode", &ResponseMeta::errorCode));

// A table per record name: BalanceInfo and AmountInfo share keys and members, but each instance
// gives the model its own name, which is what tells their text forms apart.
template <const char* kName>
constexpr auto kFormattedAmount = wire::model<FormattedAmount<kName>>(
    kName, field("value", &FormattedAmount<kName>::value),
    field("formattedValue", &FormattedAmount<kName>::formattedValue));

constexpr auto kMoneyDto =
    wire::model<MoneyDto>("MoneyDto", field("value", &MoneyDto::value), field("currency", &MoneyDto::currency),
                          field("formattedValue", &MoneyDto::formattedValue));

// Only category takes a value of whatever kind, so a 3 there is kept as "3". A text under id, by
// contrast, throws and fails the whole reply.
constexpr auto kTransactionTypeDto = wire::model<TransactionTypeDto>(
    "TransactionTypeDto", field("id", &TransactionTypeDto::id), field("name", &TransactionTypeDto::name, wire::name),
    field("category", &TransactionTypeDto::category, wire::anyAsText),
    field("isExpense", &TransactionTypeDto::isExpense), field("isIncome", &TransactionTypeDto::isIncome),
    field("affectsCashFlow", &TransactionTypeDto::affectsCashFlow));

// The amount is a bare number here, unlike the amount of CustomerTransaction, which is an object
// with a value and a display text.
constexpr auto kCustomerPaymentBreakdown = wire::model<CustomerPaymentBreakdown>(
    "CustomerPaymentBreakdown", field("paymentType", &CustomerPaymentBreakdown::paymentType),
    field("amount", &CustomerPaymentBreakdown::amount),
    field("maskedCardNumber", &CustomerPaymentBreakdown::maskedCardNumber));

// Amount and balance are BalanceInfo objects, and the payment splits are a list of nested records.
// A wrong kind inside one of them fails the row, and the reply with it.
constexpr auto kCustomerTransaction = wire::model<CustomerTransaction>(
    "CustomerTransaction", field("accountType", &CustomerTransaction::accountType),
    field("deletable", &CustomerTransaction::deletable), field("printable", &CustomerTransaction::printable),
    field("transactionId", &CustomerTransaction::transactionId),
    field("transactionDate", &CustomerTransaction::transactionDate), field("amount", &CustomerTransaction::amount),
    field("balance", &CustomerTransaction::balance), field("description", &CustomerTransaction::description, wire::name),
    field("relatedAccountInfo", &CustomerTransaction::relatedAccountInfo), field("type", &CustomerTransaction::type),
    field("paymentBreakdowns", &CustomerTransaction::paymentBreakdowns));

// Many keys match those of CustomerTransaction, but the shapes differ: amount, remainingAmount and
// balance are MoneyDto here and carry a currency. The two tables are therefore not
// interchangeable.
constexpr auto kOpenInvoiceItem = wire::model<OpenInvoiceItem>(
    "OpenInvoiceItem", field("id", &OpenInvoiceItem::id), field("invoiceNumber", &OpenInvoiceItem::invoiceNumber),
    field("amount", &OpenInvoiceItem::amount), field("remainingAmount", &OpenInvoiceItem::remainingAmount),
    field("invoiceDate", &OpenInvoiceItem::invoiceDate), field("balance", &OpenInvoiceItem::balance),
    field("transactionId", &OpenInvoiceItem::transactionId),
    field("transactionDate", &OpenInvoiceItem::transactionDate), field("description", &OpenInvoiceItem::description, wire::name),
    field("relatedAccountInfo", &OpenInvoiceItem::relatedAccountInfo), field("type", &OpenInvoiceItem::type),
    field("accountType", &OpenInvoiceItem::accountType), field("deletable", &OpenInvoiceItem::deletable),
    field("printable", &OpenInvoiceItem::printable), field("isPaid", &OpenInvoiceItem::isPaid),
    field("paymentDate", &OpenInvoiceItem::paymentDate));

constexpr auto kLocationInfo =
    wire::model<LocationInfo>("LocationInfo", field("id", &LocationInfo::id), field("name", &LocationInfo::name, wire::name));

}  // namespace

ResponseMeta ResponseMeta::fromJson(const Json& json) { return kResponseMeta.read(json); }
Json ResponseMeta::toJson() const { return kResponseMeta.write(*this); }
QString ResponseMeta::toString() const { return kResponseMeta.textForm(*this); }

// The three member templates are defined here rather than in the header because they use a table
// that is local to this source file. That is why the explicit instantiations below are needed.
template <const char* kName>
FormattedAmount<kName> FormattedAmount<kName>::fromJson(const Json& json) {
  return kFormattedAmount<kName>.read(json);
}
template <const char* kName>
Json FormattedAmount<kName>::toJson() const {
  return kFormattedAmount<kName>.write(*this);
}
template <const char* kName>
QString FormattedAmount<kName>::toString() const {
  return kFormattedAmount<kName>.textForm(*this);
}

// These two lines generate the members for the only two names in use, and they must come after the
// definitions. An alias with a third name would compile elsewhere, but calls to its fromJson,
// toJson or toString would not link until a line is added here.
template struct FormattedAmount<kBalanceInfo>;
template struct FormattedAmount<kAmountInfo>;

MoneyDto MoneyDto::fromJson(const Json& json) { return kMoneyDto.read(json); }
Json MoneyDto::toJson() const { return kMoneyDto.write(*this); }
QString MoneyDto::toString() const { return kMoneyDto.textForm(*this); }

// ------------------------------------------------------------------ TransactionTypeDto

std::optional<QString> transactionCategoryFromJson(const Json& value) {
  // Tested first, so that null means an absent category and is not passed on to be turned into
  // text.
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  // Numbers, booleans, lists and objects get here: 3 becomes "3" and true becomes "true".
  return jsonread::textForm(value);
}

// Worked out from id on each call and not stored, so it follows a changed id. The name, category
// and flags play no part.
std::optional<TransactionType> TransactionTypeDto::transactionType() const { return transactionTypeFromInt(id); }

TransactionTypeDto TransactionTypeDto::fromJson(const Json& json) { return kTransactionTypeDto.read(json); }
Json TransactionTypeDto::toJson() const { return kTransactionTypeDto.write(*this); }
QString TransactionTypeDto::toString() const { return kTransactionTypeDto.textForm(*this); }

// The payment type stays a plain integer: a 1.9 is read as 1, and no check is made that the index
// is a known one.
CustomerPaymentBreakdown CustomerPaymentBreakdown::fromJson(const Json& json) {
  return kCustomerPaymentBreakdown.read(json);
}
Json CustomerPaymentBreakdown::toJson() const { return kCustomerPaymentBreakdown.write(*this); }
QString CustomerPaymentBreakdown::toString() const { return kCustomerPaymentBreakdown.textForm(*this); }

// Either a complete row is returned or an exception leaves the call; absent keys are no failure
// and leave their members empty.
CustomerTransaction CustomerTransaction::fromJson(const Json& json) { return kCustomerTransaction.read(json); }
Json CustomerTransaction::toJson() const { return kCustomerTransaction.write(*this); }
QString CustomerTransaction::toString() const { return kCustomerTransaction.textForm(*this); }

// The reader does not check that the invoice is really open: isPaid and remainingAmount are
// carried as received, so callers that care have to test them.
OpenInvoiceItem OpenInvoiceItem::fromJson(const Json& json) { return kOpenInvoiceItem.read(json); }
Json OpenInvoiceItem::toJson() const { return kOpenInvoiceItem.write(*this); }
QString OpenInvoiceItem::toString() const { return kOpenInvoiceItem.textForm(*this); }

LocationInfo LocationInfo::fromJson(const Json& json) { return kLocationInfo.read(json); }
Json LocationInfo::toJson() const { return kLocationInfo.write(*this); }
QString LocationInfo::toString() const { return kLocationInfo.textForm(*this); }

}  // namespace oklavo
