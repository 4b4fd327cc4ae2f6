#include "core/payment_device/kpay/kpay_payment_response.h"

#include <nlohmann/json.hpp>

#include "core/payment_device/pavo/pavo_values.h"

namespace oklavo {

namespace {

std::optional<QString> text(const Json& json, const char* key) { return pavo::readText(pavo::entry(json, key)); }

std::optional<double> number(const Json& json, const char* key) {
  const Json* value = pavo::entry(json, key);
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_number()) return value->get<double>();
  if (value->is_string()) {
    bool ok = false;
    const double parsed = QString::fromStdString(value->get<std::string>()).trimmed().toDouble(&ok);
    if (ok) return parsed;
  }
  return std::nullopt;
}

std::optional<QString> nonBlank(const Json& json, const char* key) {
  const auto value = text(json, key);
  if (!value || value->trimmed().isEmpty()) return std::nullopt;
  return value->trimmed();
}

}  // namespace

KPayPaymentResponse KPayPaymentResponse::fromJson(const Json& json) {
  KPayPaymentResponse r;
  if (!json.is_object()) return r;
  r.isSuccessfull = pavo::readBool(pavo::entry(json, "isSuccessfull")).value_or(false);
  r.isCancelled = pavo::readBool(pavo::entry(json, "isCancelled")).value_or(false);
  r.message = text(json, "message");
  r.stan = text(json, "stan");
  r.tranNo = text(json, "tranNo");
  r.acquirerId = text(json, "acquirerId");
  r.acquirerName = text(json, "acquirerName");
  r.errorCode = text(json, "errorCode");
  r.rrn = text(json, "rrn");
  r.pan = text(json, "pan");
  r.cardHolderName = text(json, "cardHolderName");
  r.processingCode = text(json, "processingCode");
  r.amount = number(json, "amount");
  r.bankRefNo = text(json, "bankRefNo");
  r.entryMode = text(json, "entryMode");
  r.authCode = text(json, "authCode");
  return r;
}

KPayPaymentResponse KPayPaymentResponse::error(QString message) {
  KPayPaymentResponse r;
  r.message = std::move(message);
  return r;
}

CommitSaleOnlinePayment kpayCommitOnlinePayment(const KPayPaymentResponse& a) {
  CommitSaleOnlinePayment p;
  p.cardNo = a.pan;
  p.transactionNo = a.tranNo;
  p.batchNo = a.stan;
  p.authorizationCode = a.authCode;
  p.online = a.entryMode;
  p.acquirerTransaction = a.processingCode;
  p.acquirerName = a.acquirerName;
  p.acquirerId = a.acquirerId;
  p.responseCode = a.errorCode;
  p.additionalData = a.cardHolderName;
  return p;
}

std::vector<CommitSaleAddedPayment> kpayCommitAddedPayments(const KPayPaymentResponse& a) {
  CommitSaleAddedPayment p;
  const CommitSalePaymentStatus status = a.isSuccessfull ? CommitSalePaymentStatus::completed
                                         : a.isCancelled ? CommitSalePaymentStatus::cancelled
                                                         : CommitSalePaymentStatus::failed;
  p.statusId = static_cast<long long>(status);
  p.paymentAmount = a.amount;
  p.onlinePayment = kpayCommitOnlinePayment(a);
  p.mediatorPaymentReference = a.rrn;
  p.externalReference = a.bankRefNo;
  return {p};
}

std::optional<PaymentType> KPayRefundInfo::paymentTypeOf(const Json& payment) {
  if (!payment.is_object()) return std::nullopt;
  if (const Json* id = pavo::entry(payment, "paymentTypeId"); id && id->is_number_integer()) {
    if (const auto type = paymentTypeFromWire(int(id->get<long long>()))) return type;
  }
  const Json* name = pavo::entry(payment, "paymentType");
  if (!name || !name->is_string()) return std::nullopt;
  const QString t = QString::fromStdString(name->get<std::string>()).trimmed().toLower();
  if (t == QLatin1String("nakit") || t == QLatin1String("cash")) return PaymentType::cash;
  if (t == QStringLiteral("kredi kartı") || t == QLatin1String("kredi karti") || t == QLatin1String("creditcard")) {
    return PaymentType::creditCard;
  }
  if (t == QStringLiteral("yemek kartı") || t == QLatin1String("yemek karti") || t == QLatin1String("foodcard")) {
    return PaymentType::foodCard;
  }
  if (t == QLatin1String("cari hesap") || t == QStringLiteral("açık hesap") || t == QLatin1String("acik hesap") ||
      t == QLatin1String("currentaccount")) {
    return PaymentType::currentAccount;
  }
  return std::nullopt;
}

KPayRefundInfo KPayRefundInfo::fromSaleDetail(const Json& detail, const std::set<PaymentType>& deviceFreeTypes) {
  KPayRefundInfo info;
  const Json* payments = detail.is_object() ? pavo::entry(detail, "payments") : nullptr;
  if (!payments || !payments->is_array() || payments->empty()) return info;
  info.deviceless = true;
  for (const Json& payment : *payments) {
    if (!payment.is_object()) {
      info.deviceless = false;
      continue;
    }
    const auto type = paymentTypeOf(payment);
    if (!type || deviceFreeTypes.count(*type) == 0) info.deviceless = false;
    if (!info.rrn) info.rrn = nonBlank(payment, "providerRefId");
    if (!info.tranNo) info.tranNo = nonBlank(payment, "transactionReference");
  }
  return info;
}

}  // namespace oklavo
