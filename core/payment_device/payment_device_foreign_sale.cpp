#include "core/payment_device/payment_device_foreign_sale.h"

#include <nlohmann/json.hpp>
#include <string>

#include "core/model/json_read.h"
#include "core/payment_device/commit_sale.h"

namespace oklavo {

namespace {

QString requiredNonEmpty(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || !it->is_string() || it->get<std::string>().empty()) {
    throw JsonReadError(std::string(key) + " must be a non-empty string");
  }
  return QString::fromStdString(it->get<std::string>());
}

std::optional<double> optionalNumber(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (!it->is_number()) throw JsonReadError(std::string(key) + " must be a number");
  return it->get<double>();
}

QString isoLocal(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

}  // namespace

Json PaymentDeviceForeignSale::toJson() const {
  Json out = Json::object();
  out["originalSaleId"] = originalSaleId.toStdString();
  out["gatewayId"] = gatewayId.toStdString();
  out["orderNo"] = orderNo.toStdString();
  out["detectedAt"] = isoLocal(detectedAt).toStdString();
  if (originalOrderNo) out["originalOrderNo"] = originalOrderNo->toStdString();
  if (saleNumber) out["saleNumber"] = saleNumber->toStdString();
  if (providerSaleId) out["providerSaleId"] = *providerSaleId;
  if (invoiceNo) out["invoiceNo"] = invoiceNo->toStdString();
  if (amount) out["amount"] = *amount;
  if (originalAmount) out["originalAmount"] = *originalAmount;
  if (saleDate) out["saleDate"] = saleDate->toStdString();
  return out;
}

PaymentDeviceForeignSale PaymentDeviceForeignSale::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonReadError("foreignSale must be an object");
  PaymentDeviceForeignSale s;
  s.originalSaleId = requiredNonEmpty(json, "originalSaleId");
  s.gatewayId = requiredNonEmpty(json, "gatewayId");
  s.orderNo = requiredNonEmpty(json, "orderNo");
  const QString detected = requiredNonEmpty(json, "detectedAt");
  s.detectedAt = QDateTime::fromString(detected, Qt::ISODateWithMs);
  if (!s.detectedAt.isValid()) s.detectedAt = QDateTime::fromString(detected, Qt::ISODate);
  if (!s.detectedAt.isValid()) throw JsonReadError("detectedAt must be an ISO 8601 date-time");
  s.originalOrderNo = commitread::nullableString(json, "originalOrderNo");
  s.saleNumber = commitread::nullableString(json, "saleNumber");
  s.providerSaleId = commitread::nullableInt(json, "providerSaleId");
  s.invoiceNo = commitread::nullableString(json, "invoiceNo");
  s.amount = optionalNumber(json, "amount");
  s.originalAmount = optionalNumber(json, "originalAmount");
  s.saleDate = commitread::nullableString(json, "saleDate");
  return s;
}

}  // namespace oklavo
