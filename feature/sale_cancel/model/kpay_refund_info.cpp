/*
 * Reduces a sale's payments in one pass to what a refund must know: whether the terminal can be
 * left out, and which references it would need. paymentTypeOf resolves each payment's type for the
 * check against the caller's set, and nonBlankText supplies the references. A payment that cannot
 * be understood counts against the deviceless answer instead of being skipped.
 */
#include "feature/sale_cancel/model/kpay_refund_info.h"

#include <nlohmann/json.hpp>

namespace oklavo {
namespace {

// The payment's type: "paymentTypeId" as a wire code first, else the
// "paymentType" name in Turkish or English.
std::optional<PaymentType> paymentTypeOf(const Json& payment) {
  // An integer id settles the type alone: 9 gives none even if "paymentType" says "cash". An id of
  // another JSON kind, such as the text "1", falls through to the name.
  if (const auto id = payment.find("paymentTypeId"); id != payment.end() && id->is_number_integer()) {
    // Range-checked before the cast, since narrowing 4294967296 to int first could give 0 and
    // pass.
    const auto value = id->get<long long>();
    if (value >= 0 && value <= 6) return paymentTypeFromWire(int(value));
    return std::nullopt;
  }
  const auto name = payment.find("paymentType");
  if (name == payment.end() || !name->is_string()) return std::nullopt;
  const QString n = QString::fromStdString(name->get<std::string>()).trimmed().toLower();
  if (n == QStringLiteral("nakit") || n == QStringLiteral("cash")) return PaymentType::cash;
  if (n == QStringLiteral("kredi kartı") || n == QStringLiteral("kredi karti") || n == QStringLiteral("creditcard"))
    return PaymentType::creditCard;
  if (n == QStringLiteral("yemek kartı") || n == QStringLiteral("yemek karti") || n == QStringLiteral("foodcard"))
    return PaymentType::foodCard;
  if (n == QStringLiteral("cari hesap") || n == QStringLiteral("açık hesap") || n == QStringLiteral("acik hesap") ||
      n == QStringLiteral("currentaccount"))
    return PaymentType::currentAccount;
  return std::nullopt;
}

std::optional<QString> nonBlankText(const Json& payment, const char* key) {
  const auto it = payment.find(key);
  if (it == payment.end() || !it->is_string()) return std::nullopt;
  const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

KPayRefundInfo KPayRefundInfo::fromSaleDetail(const Json* saleDetail, const std::set<PaymentType>& devicelessTypes) {
  KPayRefundInfo info;
  if (!saleDetail || !saleDetail->is_object()) return info;
  const auto payments = saleDetail->find("payments");
  if (payments == saleDetail->end() || !payments->is_array() || payments->empty()) return info;
  // Can only be lowered from here on, so an empty list has to return before this point.
  bool allDeviceless = true;
  for (const Json& payment : *payments) {
    if (!payment.is_object()) {
      allDeviceless = false;
      continue;
    }
    const auto type = paymentTypeOf(payment);
    if (!type || devicelessTypes.count(*type) == 0) allDeviceless = false;
    // Each reference is filled on its own, so the two may come from different payments.
    if (!info.rrn) info.rrn = nonBlankText(payment, "providerRefId");
    if (!info.tranNo) info.tranNo = nonBlankText(payment, "transactionReference");
  }
  info.deviceless = allDeviceless;
  return info;
}

}  // namespace oklavo
