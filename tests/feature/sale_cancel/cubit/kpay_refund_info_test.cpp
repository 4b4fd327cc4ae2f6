// When a KPay sale is refunded without the terminal, and which card
// references its detail gives.

#include <gtest/gtest.h>

#include "tests/feature/sale_cancel/cubit/sale_cancel_fakes.h"
#include "feature/sale_cancel/model/kpay_refund_info.h"
#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

// The terminal is skipped only when each entry of a payments array is recognised and its type is
// in the given set. One card payment, an unknown id such as 42, a bare string entry, an empty list
// or an object in place of the array turns the answer to false.
TEST(KPayRefundInfoTest, DevicelessOnlyWhenEveryPaymentIsOfADevicelessType) {
  const std::set<PaymentType> types{PaymentType::cash, PaymentType::currentAccount};
  const std::vector<std::pair<const char*, bool>> cases{
      {R"({"payments": [{"paymentTypeId": 0}, {"paymentTypeId": 3}]})", true},
      {R"({"payments": [{"paymentType": " NAKİT "}]})", false},  // dotted capital İ is not "nakit"
      {R"({"payments": [{"paymentType": "Nakit"}, {"paymentType": "açık hesap"}, {"paymentType": "acik hesap"}]})", true},
      {R"({"payments": [{"paymentType": "cari hesap"}, {"paymentType": "currentAccount"}]})", true},
      {R"({"payments": [{"paymentTypeId": 0}, {"paymentTypeId": 1}]})", false},
      {R"({"payments": [{"paymentTypeId": 0}, {"paymentType": "çek"}]})", false},
      {R"({"payments": [{"paymentTypeId": 0}, "nakit"]})", false},
      {R"({"payments": [{"paymentTypeId": 42}]})", false},
      {R"({"payments": []})", false},
      {R"({"payments": {"paymentTypeId": 0}})", false},
      {R"({"id": 1})", false},
  };
  for (const auto& [json, deviceless] : cases) {
    const Json detail = Json::parse(json);
    EXPECT_EQ(KPayRefundInfo::fromSaleDetail(&detail, types).deviceless, deviceless) << json;
  }
  // No detail at all also gives false, so a sale that could not be read is not refunded as a cash
  // one.
  EXPECT_FALSE(KPayRefundInfo::fromSaleDetail(nullptr, types).deviceless);
  const Json cashOnly = Json::parse(R"({"payments": [{"paymentTypeId": 0}]})");
  // The same cash sale gave true in the table above; with an empty set it gives false, so the
  // caller's set decides and there is no built-in default.
  EXPECT_FALSE(KPayRefundInfo::fromSaleDetail(&cashOnly, {}).deviceless);
}

TEST(KPayRefundInfoTest, FirstNonBlankReferences) {
  const Json detail = Json::parse(R"({"payments": [
      {"paymentTypeId": 1, "providerRefId": " ", "transactionReference": null},
      {"paymentTypeId": 1, "providerRefId": " R-1 ", "transactionReference": " 12 "},
      {"paymentTypeId": 1, "providerRefId": "R-2", "transactionReference": "13"}]})");
  // A reference that is blank or null is passed over and the chosen one is trimmed: the first
  // payment offers " " and null, so the second gives "R-1" and "12", and the third is not used.
  const auto info = KPayRefundInfo::fromSaleDetail(&detail, {PaymentType::cash});
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // commas inside the braces.
  EXPECT_EQ(info, (KPayRefundInfo{false, QStringLiteral("R-1"), QStringLiteral("12")}));
}

}  // namespace
}  // namespace oklavo
