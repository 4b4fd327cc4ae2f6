#include "core/payment_device/commit_sale.h"

#include <array>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "core/model/json_read.h"
#include "core/model/text_form.h"

namespace oklavo {

namespace {

constexpr std::array<const char*, 23> kCommitSaleStatusNames = {
    "suspended",          "paymentWaiting",      "documentCreating",   "documentPending",
    "documentCreated",    "completed",           "abandoned",          "documentFailed",
    "signing",            "signingFailed",       "cancelled",          "paymentCancelling",
    "paymentCancelled",   "paymentCancelFailed", "documentCancelling", "documentCancelFailed",
    "documentCancelPending", "signed",           "erpProcessing",      "documentApproved",
    "documentNotApproved", "inspectionPending",  "uncompletedSale"};

[[noreturn]] void fail(const char* key, const char* reason) {
  throw JsonReadError(std::string(key) + reason);
}

const Json* present(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

using jsonwrite::putPresent;
template <typename T>
void putValue(Json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

void requireObject(const Json& json, const char* what) {
  if (!json.is_object()) throw JsonReadError(std::string(what) + " must be an object");
}

}  // namespace

std::optional<CommitSaleStatus> commitSaleStatusFromValue(std::optional<long long> value) {
  if (!value || *value < 1 || *value > 23) return std::nullopt;
  return CommitSaleStatus(int(*value));
}

QString commitSaleStatusName(CommitSaleStatus status) {
  return QLatin1String(kCommitSaleStatusNames[std::size_t(int(status) - 1)]);
}

QString toString(CommitSaleStatus status) {
  return QStringLiteral("CommitSaleStatus.") + commitSaleStatusName(status);
}

namespace commitread {

std::optional<long long> nullableInt(const Json& object, const char* key) {
  const Json* v = present(object, key);
  if (!v) return std::nullopt;
  if (v->is_number_integer()) {
    if (v->is_number_unsigned() && v->get<unsigned long long>() > (unsigned long long)LLONG_MAX) {
      fail(key, " must be an integer");
    }
    return v->get<long long>();
  }
  fail(key, " must be an integer");
}

std::optional<double> nullableDouble(const Json& object, const char* key) {
  const Json* v = present(object, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) fail(key, " must be a finite number");
  const double d = v->get<double>();
  if (!std::isfinite(d)) fail(key, " must be a finite number");
  return d;
}

std::optional<QString> nullableString(const Json& object, const char* key) {
  const Json* v = present(object, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) fail(key, " must be a string");
  return QString::fromStdString(v->get<std::string>());
}

std::optional<bool> nullableBool(const Json& object, const char* key) {
  const Json* v = present(object, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) fail(key, " must be a boolean");
  return v->get<bool>();
}

const Json* nullableMap(const Json& object, const char* key) {
  const Json* v = present(object, key);
  if (!v) return nullptr;
  if (!v->is_object()) fail(key, " must be an object");
  return v;
}

long long requiredId(const Json& object) {
  const std::optional<long long> id = nullableInt(object, "id");
  if (!id) throw JsonReadError("id is required");
  return *id;
}

}  // namespace commitread

using namespace commitread;

Json CommitSaleOnlinePayment::toJson() const {
  Json out = Json::object();
  putPresent(out, "cardNo", cardNo);
  putPresent(out, "transactionNo", transactionNo);
  putPresent(out, "batchNo", batchNo);
  putPresent(out, "authorizationCode", authorizationCode);
  putPresent(out, "online", online);
  putPresent(out, "acquirerTransaction", acquirerTransaction);
  putPresent(out, "acquirerName", acquirerName);
  putPresent(out, "acquirerId", acquirerId);
  putPresent(out, "responseCode", responseCode);
  putPresent(out, "additionalData", additionalData);
  return out;
}

CommitSaleOnlinePayment CommitSaleOnlinePayment::fromJson(const Json& json) {
  requireObject(json, "onlinePayment");
  CommitSaleOnlinePayment p;
  p.cardNo = nullableString(json, "cardNo");
  p.transactionNo = nullableString(json, "transactionNo");
  p.batchNo = nullableString(json, "batchNo");
  p.authorizationCode = nullableString(json, "authorizationCode");
  p.online = nullableString(json, "online");
  p.acquirerTransaction = nullableString(json, "acquirerTransaction");
  p.acquirerName = nullableString(json, "acquirerName");
  p.acquirerId = nullableString(json, "acquirerId");
  p.responseCode = nullableString(json, "responseCode");
  p.additionalData = nullableString(json, "additionalData");
  return p;
}

Json CommitSaleAddedPayment::toJson() const {
  Json out = Json::object();
  putValue(out, "id", id);
  putValue(out, "saleId", saleId);
  putValue(out, "statusId", statusId);
  putValue(out, "merchantId", merchantId);
  putValue(out, "paymentAmount", paymentAmount);
  putPresent(out, "reservedText", reservedText);
  putValue(out, "paymentTypeId", paymentTypeId);
  putValue(out, "paymentMediatorId", paymentMediatorId);
  putValue(out, "operationTypeId", operationTypeId);
  putValue(out, "isExternal", isExternal);
  if (onlinePayment) out["onlinePayment"] = onlinePayment->toJson();
  putPresent(out, "currencyCode", currencyCode);
  putValue(out, "exchangeRate", exchangeRate);
  putValue(out, "convertedTotal", convertedTotal);
  putPresent(out, "mediatorPaymentReference", mediatorPaymentReference);
  putPresent(out, "externalReference", externalReference);
  return out;
}

CommitSaleAddedPayment CommitSaleAddedPayment::fromJson(const Json& json) {
  requireObject(json, "addedPayments item");
  CommitSaleAddedPayment p;
  if (const Json* online = nullableMap(json, "onlinePayment")) {
    p.onlinePayment = CommitSaleOnlinePayment::fromJson(*online);
  }
  p.id = nullableInt(json, "id");
  p.saleId = nullableInt(json, "saleId");
  p.statusId = nullableInt(json, "statusId");
  p.merchantId = nullableInt(json, "merchantId");
  p.paymentAmount = nullableDouble(json, "paymentAmount");
  p.reservedText = nullableString(json, "reservedText");
  p.paymentTypeId = nullableInt(json, "paymentTypeId");
  p.paymentMediatorId = nullableInt(json, "paymentMediatorId");
  p.operationTypeId = nullableInt(json, "operationTypeId");
  p.isExternal = nullableBool(json, "isExternal");
  p.currencyCode = nullableString(json, "currencyCode");
  p.exchangeRate = nullableDouble(json, "exchangeRate");
  p.convertedTotal = nullableDouble(json, "convertedTotal");
  p.mediatorPaymentReference = nullableString(json, "mediatorPaymentReference");
  p.externalReference = nullableString(json, "externalReference");
  return p;
}

Json CommitSaleFinancialDocumentType::toJson() const {
  Json out = Json::object();
  out["id"] = id;
  putPresent(out, "name", name);
  putValue(out, "cancellable", cancellable);
  return out;
}

CommitSaleFinancialDocumentType CommitSaleFinancialDocumentType::fromJson(const Json& json) {
  requireObject(json, "type");
  CommitSaleFinancialDocumentType t;
  t.id = requiredId(json);
  t.name = nullableString(json, "name");
  t.cancellable = nullableBool(json, "cancellable");
  return t;
}

Json CommitSaleFinancialDocument::toJson() const {
  Json out = Json::object();
  out["id"] = id;
  putPresent(out, "invoiceNo", invoiceNo);
  putPresent(out, "documentNo", documentNo);
  putPresent(out, "invoiceUrl", invoiceUrl);
  if (type) out["type"] = type->toJson();
  return out;
}

CommitSaleFinancialDocument CommitSaleFinancialDocument::fromJson(const Json& json) {
  requireObject(json, "financialDocuments item");
  CommitSaleFinancialDocument d;
  if (const Json* type = nullableMap(json, "type")) {
    d.type = CommitSaleFinancialDocumentType::fromJson(*type);
  }
  d.id = requiredId(json);
  d.invoiceNo = nullableString(json, "invoiceNo");
  d.documentNo = nullableString(json, "documentNo");
  d.invoiceUrl = nullableString(json, "invoiceUrl");
  return d;
}

namespace {
template <typename T>
std::optional<Json> listToJson(const std::optional<ReadOnlyList<T>>& list) {
  if (!list || list->empty()) return std::nullopt;
  Json out = Json::array();
  for (const T& item : *list) out.push_back(item.toJson());
  return out;
}

Json commitBody(const CommitSaleRequest& r, bool withCorrelationId) {
  Json out = Json::object();
  out["saleId"] = r.saleId.toStdString();
  out["isSuccessPayment"] = r.isSuccessPayment;
  if (auto payments = listToJson(r.addedPayments)) out["addedPayments"] = std::move(*payments);
  if (auto documents = listToJson(r.financialDocuments)) out["financialDocuments"] = std::move(*documents);
  if (r.status) out["status"] = commitSaleStatusValue(*r.status);
  if (withCorrelationId && r.correlationId) out["correlationId"] = r.correlationId->toStdString();
  out["resolvedManually"] = r.resolvedManually;
  return out;
}

QString listSummary(const Json& list) { return jsonread::textForm(list); }
}  // namespace

Json CommitSaleRequest::toJson() const { return commitBody(*this, true); }
Json CommitSaleRequest::toRestJson() const { return commitBody(*this, false); }

QString CommitSaleRequest::toString() const {
  const auto listText = [](const auto& list) {
    if (!list) return QStringLiteral("null");
    Json out = Json::array();
    for (const auto& item : *list) out.push_back(item.toJson());
    return listSummary(out);
  };
  return QStringLiteral("CommitSaleRequest(saleId: %1, isSuccessPayment: %2, addedPayments: %3, financialDocuments: %4, "
                        "status: %5, correlationId: %6, resolvedManually: %7)")
      .arg(saleId, textForm(isSuccessPayment), listText(addedPayments), listText(financialDocuments),
           status ? oklavo::toString(*status) : QStringLiteral("null"), textForm(correlationId),
           textForm(resolvedManually));
}

bool CommitSaleResult::hasInvoice() const {
  if (invoiceNumber && !invoiceNumber->trimmed().isEmpty()) return true;
  return ettn && !ettn->trimmed().isEmpty();
}

Json CommitSaleResult::toJson() const {
  Json out = Json::object();
  out["invoiceNumber"] = jsonwrite::orNull(invoiceNumber);
  out["ettn"] = jsonwrite::orNull(ettn);
  out["pdfUrl"] = jsonwrite::orNull(pdfUrl);
  out["documentType"] = jsonwrite::orNull(documentType);
  return out;
}

CommitSaleResult CommitSaleResult::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonReadError("CommitSaleResult must be an object");
  CommitSaleResult r;
  r.invoiceNumber = jsonread::optText(json, {"invoiceNumber"});
  r.ettn = jsonread::optText(json, {"ettn"});
  r.pdfUrl = jsonread::optText(json, {"pdfUrl"});
  r.documentType = jsonread::optTruncatedInt(json, {"documentType"});
  return r;
}

QString CommitSaleResult::toString() const {
  return QStringLiteral("CommitSaleResult(invoiceNumber: %1, ettn: %2, pdfUrl: %3, documentType: %4)")
      .arg(textForm(invoiceNumber), textForm(ettn), textForm(pdfUrl), textForm(documentType));
}

}  // namespace oklavo
