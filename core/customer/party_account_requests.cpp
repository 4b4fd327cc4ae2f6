#include "core/customer/party_account_requests.h"

#include <nlohmann/json.hpp>

#include "core/model/basket_json.h"
#include "core/model/reply_meta_json.h"

namespace oklavo {

using namespace basketjson;

namespace {

std::vector<QString> idVector(const QStringList& ids) { return std::vector<QString>(ids.begin(), ids.end()); }

Json idList(const QStringList& ids) {
  Json out = Json::array();
  for (const QString& id : ids) out.push_back(str(id));
  return out;
}

// The keys the supplier payment and the bank-transfer collection share, in order.
Json paymentHead(const QString& accountId, const QString& date, double amount, const QString& description,
                 const QString& partyId, AccountType accountType) {
  Json out = Json::object();
  out["accountId"] = str(accountId);
  out["date"] = str(date);
  out["amount"] = amount;
  out["description"] = str(description);
  out["partyId"] = str(partyId);
  out["accountType"] = wireValue(accountType);
  return out;
}

}  // namespace

int wireValue(AccountType type) { return static_cast<int>(type); }

QString toString(AccountType type) {
  switch (type) {
    case AccountType::bankAccount: return QStringLiteral("AccountType.bankAccount");
    case AccountType::cashRegister: return QStringLiteral("AccountType.cashRegister");
    case AccountType::party: return QStringLiteral("AccountType.party");
  }
  return QString();
}

// ------------------------------------------------------------------ requests

Json AddPaymentRequest::toJson() const {
  return paymentHead(accountId, date, amount, description, partyId, accountType);
}

QString AddPaymentRequest::toString() const {
  return TextForm("AddPaymentRequest")
      .field("accountId", accountId)
      .field("date", date)
      .field("amount", amount)
      .field("description", description)
      .field("partyId", partyId)
      .field("accountType", accountType)
      .str();
}

Json RecordCustomerPaymentRequest::toJson() const {
  Json out = paymentHead(accountId, date, amount, description, partyId, accountType);
  out["collectionType"] = wireValue(collectionType);
  out["targetInvoiceIds"] = idList(targetInvoiceIds);
  return out;
}

QString RecordCustomerPaymentRequest::toString() const {
  return TextForm("RecordCustomerPaymentRequest")
      .field("accountId", accountId)
      .field("date", date)
      .field("amount", amount)
      .field("description", description)
      .field("partyId", partyId)
      .field("accountType", accountType)
      .field("collectionType", collectionType)
      .field("targetInvoiceIds", idVector(targetInvoiceIds))
      .str();
}

Json CashRecordCustomerPaymentRequest::toJson() const {
  Json out = Json::object();
  out["partyId"] = str(partyId);
  out["date"] = str(date);
  out["amount"] = amount;
  out["description"] = str(description);
  out["collectionType"] = wireValue(collectionType);
  out["targetInvoiceIds"] = idList(targetInvoiceIds);
  return out;
}

QString CashRecordCustomerPaymentRequest::toString() const {
  return TextForm("CashRecordCustomerPaymentRequest")
      .field("partyId", partyId)
      .field("date", date)
      .field("amount", amount)
      .field("description", description)
      .field("collectionType", collectionType)
      .field("targetInvoiceIds", idVector(targetInvoiceIds))
      .str();
}

Json InitiateInvoiceCollectionRequest::toJson() const {
  Json out = Json::object();
  out["partyId"] = str(partyId);
  out["collectionType"] = wireValue(collectionType);
  out["invoiceIds"] = idList(openInvoices);
  out["amount"] = amount;
  out["description"] = str(description);
  return out;
}

QString InitiateInvoiceCollectionRequest::toString() const {
  return TextForm("InitiateInvoiceCollectionRequest")
      .field("partyId", partyId)
      .field("collectionType", collectionType)
      .field("openInvoices", idVector(openInvoices))
      .field("amount", amount)
      .field("description", description)
      .str();
}

// ------------------------------------------------------------------ replies

AddPaymentResult AddPaymentResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "AddPaymentResult");
  AddPaymentResult out;
  out.transactionId = text(json, "transactionId");
  out.transactionDate = text(json, "transactionDate");
  out.amount = record<AmountInfo>(json, "amount", &AmountInfo::fromJson);
  out.balance = record<AmountInfo>(json, "balance", &AmountInfo::fromJson);
  out.description = text(json, "description");
  out.relatedAccountInfo = record<RelatedAccountInfo>(json, "relatedAccountInfo", &RelatedAccountInfo::fromJson);
  out.type = text(json, "type");
  return out;
}

Json AddPaymentResult::toJson() const {
  Json out = Json::object();
  out["transactionId"] = orNull(transactionId);
  out["transactionDate"] = orNull(transactionDate);
  out["amount"] = orNullRecord(amount);
  out["balance"] = orNullRecord(balance);
  out["description"] = orNull(description);
  out["relatedAccountInfo"] = orNullRecord(relatedAccountInfo);
  out["type"] = orNull(type);
  return out;
}

QString AddPaymentResult::toString() const {
  return TextForm("AddPaymentResult")
      .field("transactionId", transactionId)
      .field("transactionDate", transactionDate)
      .field("amount", amount)
      .field("balance", balance)
      .field("description", description)
      .field("relatedAccountInfo", relatedAccountInfo)
      .field("type", type)
      .str();
}

InitiateInvoiceCollectionResult InitiateInvoiceCollectionResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "InitiateInvoiceCollectionResult");
  return InitiateInvoiceCollectionResult{text(json, "id")};
}
Json InitiateInvoiceCollectionResult::toJson() const {
  Json out = Json::object();
  out["id"] = orNull(id);
  return out;
}
QString InitiateInvoiceCollectionResult::toString() const {
  return TextForm("InitiateInvoiceCollectionResult").field("id", id).str();
}

PrintReceiptResult PrintReceiptResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "PrintReceiptResult");
  return PrintReceiptResult{text(json, "documentUrl")};
}
Json PrintReceiptResult::toJson() const {
  Json out = Json::object();
  out["documentUrl"] = orNull(documentUrl);
  return out;
}
QString PrintReceiptResult::toString() const {
  return TextForm("PrintReceiptResult").field("documentUrl", documentUrl).str();
}

template <typename Result, const char* kName>
PartyReply<Result, kName> PartyReply<Result, kName>::fromJson(const Json& json) {
  return readReply<PartyReply>(json, kName);
}
template <typename Result, const char* kName>
Json PartyReply<Result, kName>::toJson() const {
  return replyJson(*this);
}
template <typename Result, const char* kName>
QString PartyReply<Result, kName>::toString() const {
  return replyTextForm(kName, *this);
}

template struct PartyReply<AddPaymentResult, kAddPaymentResponse>;
template struct PartyReply<AddPaymentResult, kRecordCustomerPaymentResponse>;
template struct PartyReply<InitiateInvoiceCollectionResult, kInitiateInvoiceCollectionResponse>;
template struct PartyReply<PrintReceiptResult, kPrintReceiptResponse>;

DeleteTransactionResponse DeleteTransactionResponse::fromJson(const Json& json) {
  jsonread::requireObject(json, "DeleteTransactionResponse");
  return DeleteTransactionResponse{record<ResponseMeta>(json, "meta", &ResponseMeta::fromJson)};
}
Json DeleteTransactionResponse::toJson() const {
  Json out = Json::object();
  out["meta"] = orNullRecord(meta);
  return out;
}
QString DeleteTransactionResponse::toString() const {
  return TextForm("DeleteTransactionResponse").field("meta", meta).str();
}

}  // namespace oklavo
