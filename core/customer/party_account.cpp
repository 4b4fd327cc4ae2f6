#include "core/customer/party_account.h"

#include <nlohmann/json.hpp>

#include "core/model/basket_json.h"

namespace oklavo {

using namespace basketjson;

namespace {

std::optional<int> integerField(const Json& json, const char* key) { return jsonread::optTruncatedInt(json, {key}); }

Json orNullInt(const std::optional<int>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

// ------------------------------------------------------------------ ResponseMeta

ResponseMeta ResponseMeta::fromJson(const Json& json) {
  jsonread::requireObject(json, "ResponseMeta");
  ResponseMeta out;
  out.responseDateTime = text(json, "responseDateTime");
  out.elapsedTime = text(json, "elapsedTime");
  out.statusCode = integerField(json, "statusCode");
  out.messages = texts(json, "messages");
  out.errorCode = text(json, "errorCode");
  return out;
}

Json ResponseMeta::toJson() const {
  Json out = Json::object();
  out["responseDateTime"] = orNull(responseDateTime);
  out["elapsedTime"] = orNull(elapsedTime);
  out["statusCode"] = orNullInt(statusCode);
  out["messages"] = messages ? textList(*messages) : Json(nullptr);
  out["errorCode"] = orNull(errorCode);
  return out;
}

QString ResponseMeta::toString() const {
  return TextForm("ResponseMeta")
      .field("responseDateTime", responseDateTime)
      .field("elapsedTime", elapsedTime)
      .field("statusCode", statusCode)
      .field("messages", messages)
      .field("errorCode", errorCode)
      .str();
}

// ------------------------------------------------------------------ BalanceInfo

template <const char* kName>
FormattedAmount<kName> FormattedAmount<kName>::fromJson(const Json& json) {
  jsonread::requireObject(json, kName);
  return FormattedAmount{number(json, "value"), text(json, "formattedValue")};
}

template <const char* kName>
Json FormattedAmount<kName>::toJson() const {
  Json out = Json::object();
  out["value"] = orNull(value);
  out["formattedValue"] = orNull(formattedValue);
  return out;
}

template <const char* kName>
QString FormattedAmount<kName>::toString() const {
  return TextForm(kName).field("value", value).field("formattedValue", formattedValue).str();
}

template struct FormattedAmount<kBalanceInfo>;
template struct FormattedAmount<kAmountInfo>;

// ------------------------------------------------------------------ MoneyDto

MoneyDto MoneyDto::fromJson(const Json& json) {
  jsonread::requireObject(json, "MoneyDto");
  return MoneyDto{number(json, "value"), text(json, "currency"), text(json, "formattedValue")};
}

Json MoneyDto::toJson() const {
  Json out = Json::object();
  out["value"] = orNull(value);
  out["currency"] = orNull(currency);
  out["formattedValue"] = orNull(formattedValue);
  return out;
}

QString MoneyDto::toString() const {
  return TextForm("MoneyDto")
      .field("value", value)
      .field("currency", currency)
      .field("formattedValue", formattedValue)
      .str();
}

// ------------------------------------------------------------------ TransactionTypeDto

std::optional<QString> transactionCategoryFromJson(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return jsonread::textForm(value);
}

std::optional<TransactionType> TransactionTypeDto::transactionType() const { return transactionTypeFromInt(id); }

TransactionTypeDto TransactionTypeDto::fromJson(const Json& json) {
  jsonread::requireObject(json, "TransactionTypeDto");
  TransactionTypeDto out;
  out.id = integerField(json, "id");
  out.name = text(json, "name");
  if (const auto it = json.find("category"); it != json.end()) out.category = transactionCategoryFromJson(*it);
  out.isExpense = boolean(json, "isExpense");
  out.isIncome = boolean(json, "isIncome");
  out.affectsCashFlow = boolean(json, "affectsCashFlow");
  return out;
}

Json TransactionTypeDto::toJson() const {
  Json out = Json::object();
  out["id"] = orNullInt(id);
  out["name"] = orNull(name);
  out["category"] = orNull(category);
  out["isExpense"] = orNull(isExpense);
  out["isIncome"] = orNull(isIncome);
  out["affectsCashFlow"] = orNull(affectsCashFlow);
  return out;
}

QString TransactionTypeDto::toString() const {
  return TextForm("TransactionTypeDto")
      .field("id", id)
      .field("name", name)
      .field("category", category)
      .field("isExpense", isExpense)
      .field("isIncome", isIncome)
      .field("affectsCashFlow", affectsCashFlow)
      .str();
}

// ------------------------------------------------------------------ CustomerPaymentBreakdown

CustomerPaymentBreakdown CustomerPaymentBreakdown::fromJson(const Json& json) {
  jsonread::requireObject(json, "CustomerPaymentBreakdown");
  return CustomerPaymentBreakdown{integerField(json, "paymentType"), number(json, "amount"),
                                  text(json, "maskedCardNumber")};
}

Json CustomerPaymentBreakdown::toJson() const {
  Json out = Json::object();
  out["paymentType"] = orNullInt(paymentType);
  out["amount"] = orNull(amount);
  out["maskedCardNumber"] = orNull(maskedCardNumber);
  return out;
}

QString CustomerPaymentBreakdown::toString() const {
  return TextForm("CustomerPaymentBreakdown")
      .field("paymentType", paymentType)
      .field("amount", amount)
      .field("maskedCardNumber", maskedCardNumber)
      .str();
}

// ------------------------------------------------------------------ CustomerTransaction

CustomerTransaction CustomerTransaction::fromJson(const Json& json) {
  jsonread::requireObject(json, "CustomerTransaction");
  CustomerTransaction out;
  out.accountType = integerField(json, "accountType");
  out.deletable = boolean(json, "deletable");
  out.printable = boolean(json, "printable");
  out.transactionId = text(json, "transactionId");
  out.transactionDate = text(json, "transactionDate");
  out.amount = record<BalanceInfo>(json, "amount", &BalanceInfo::fromJson);
  out.balance = record<BalanceInfo>(json, "balance", &BalanceInfo::fromJson);
  out.description = text(json, "description");
  out.relatedAccountInfo = record<RelatedAccountInfo>(json, "relatedAccountInfo", &RelatedAccountInfo::fromJson);
  out.type = record<TransactionTypeDto>(json, "type", &TransactionTypeDto::fromJson);
  out.paymentBreakdowns =
      records<CustomerPaymentBreakdown>(json, "paymentBreakdowns", &CustomerPaymentBreakdown::fromJson);
  return out;
}

Json CustomerTransaction::toJson() const {
  Json out = Json::object();
  out["accountType"] = orNullInt(accountType);
  out["deletable"] = orNull(deletable);
  out["printable"] = orNull(printable);
  out["transactionId"] = orNull(transactionId);
  out["transactionDate"] = orNull(transactionDate);
  out["amount"] = orNullRecord(amount);
  out["balance"] = orNullRecord(balance);
  out["description"] = orNull(description);
  out["relatedAccountInfo"] = orNullRecord(relatedAccountInfo);
  out["type"] = orNullRecord(type);
  out["paymentBreakdowns"] = orNullRecords(paymentBreakdowns);
  return out;
}

QString CustomerTransaction::toString() const {
  return TextForm("CustomerTransaction")
      .field("accountType", accountType)
      .field("deletable", deletable)
      .field("printable", printable)
      .field("transactionId", transactionId)
      .field("transactionDate", transactionDate)
      .field("amount", amount)
      .field("balance", balance)
      .field("description", description)
      .field("relatedAccountInfo", relatedAccountInfo)
      .field("type", type)
      .field("paymentBreakdowns", paymentBreakdowns)
      .str();
}

// ------------------------------------------------------------------ OpenInvoiceItem

OpenInvoiceItem OpenInvoiceItem::fromJson(const Json& json) {
  jsonread::requireObject(json, "OpenInvoiceItem");
  OpenInvoiceItem out;
  out.id = text(json, "id");
  out.invoiceNumber = text(json, "invoiceNumber");
  out.amount = record<MoneyDto>(json, "amount", &MoneyDto::fromJson);
  out.remainingAmount = record<MoneyDto>(json, "remainingAmount", &MoneyDto::fromJson);
  out.invoiceDate = text(json, "invoiceDate");
  out.balance = record<MoneyDto>(json, "balance", &MoneyDto::fromJson);
  out.transactionId = text(json, "transactionId");
  out.transactionDate = text(json, "transactionDate");
  out.description = text(json, "description");
  out.relatedAccountInfo = record<RelatedAccountInfo>(json, "relatedAccountInfo", &RelatedAccountInfo::fromJson);
  out.type = record<TransactionTypeDto>(json, "type", &TransactionTypeDto::fromJson);
  out.accountType = integerField(json, "accountType");
  out.deletable = boolean(json, "deletable");
  out.printable = boolean(json, "printable");
  out.isPaid = boolean(json, "isPaid");
  out.paymentDate = text(json, "paymentDate");
  return out;
}

Json OpenInvoiceItem::toJson() const {
  Json out = Json::object();
  out["id"] = orNull(id);
  out["invoiceNumber"] = orNull(invoiceNumber);
  out["amount"] = orNullRecord(amount);
  out["remainingAmount"] = orNullRecord(remainingAmount);
  out["invoiceDate"] = orNull(invoiceDate);
  out["balance"] = orNullRecord(balance);
  out["transactionId"] = orNull(transactionId);
  out["transactionDate"] = orNull(transactionDate);
  out["description"] = orNull(description);
  out["relatedAccountInfo"] = orNullRecord(relatedAccountInfo);
  out["type"] = orNullRecord(type);
  out["accountType"] = orNullInt(accountType);
  out["deletable"] = orNull(deletable);
  out["printable"] = orNull(printable);
  out["isPaid"] = orNull(isPaid);
  out["paymentDate"] = orNull(paymentDate);
  return out;
}

QString OpenInvoiceItem::toString() const {
  return TextForm("OpenInvoiceItem")
      .field("id", id)
      .field("invoiceNumber", invoiceNumber)
      .field("amount", amount)
      .field("remainingAmount", remainingAmount)
      .field("invoiceDate", invoiceDate)
      .field("balance", balance)
      .field("transactionId", transactionId)
      .field("transactionDate", transactionDate)
      .field("description", description)
      .field("relatedAccountInfo", relatedAccountInfo)
      .field("type", type)
      .field("accountType", accountType)
      .field("deletable", deletable)
      .field("printable", printable)
      .field("isPaid", isPaid)
      .field("paymentDate", paymentDate)
      .str();
}

// ------------------------------------------------------------------ LocationInfo

LocationInfo LocationInfo::fromJson(const Json& json) {
  jsonread::requireObject(json, "LocationInfo");
  return LocationInfo{integerField(json, "id"), text(json, "name")};
}

Json LocationInfo::toJson() const {
  Json out = Json::object();
  out["id"] = orNullInt(id);
  out["name"] = orNull(name);
  return out;
}

QString LocationInfo::toString() const { return TextForm("LocationInfo").field("id", id).field("name", name).str(); }

}  // namespace oklavo
