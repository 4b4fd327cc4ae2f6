/*
 * Pins down the JSON and display text of small payment and login models by parsing literals,
 * comparing fields and checking the dumped result. The dumps are compared as whole strings, so key
 * order matters, as does whether an absent value becomes null or loses its key. Phone, TaxInfo and
 * RelatedAccountInfo throw JsonReadError on a wrongly typed field, whereas the pending sales list
 * drops entries it can't use and still returns. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/model/foreign_sale_modal_opened_request.h"
#include "core/model/pending_payment_sales.h"
#include "core/model/phone.h"
#include "core/model/related_account_info.h"
#include "core/model/tax_info.h"
#include "core/model/user_login_request.h"

namespace oklavo {
namespace {

TEST(Phone, FormattedPhoneNumber) {
  struct Case {
    std::optional<QString> prefix;
    QString number;
    QString expected;
  };
  // Grouping as 3-3-2-2 applies only when exactly ten digits remain after punctuation is removed:
  // "(555) 123-45 67" becomes "555 123 45 67". Nine or eleven digits, or "555-123", keep their
  // original text. A blank prefix adds no leading space, and "-" appears only when both parts are
  // blank.
  const Case cases[] = {
      {QStringLiteral("+90"), QStringLiteral("5551234567"), QStringLiteral("+90 555 123 45 67")},
      {QStringLiteral("+90"), QStringLiteral("(555) 123-45 67"), QStringLiteral("+90 555 123 45 67")},
      {QStringLiteral("+90"), QStringLiteral("555123456"), QStringLiteral("+90 555123456")},
      {QStringLiteral("+90"), QStringLiteral("05551234567"), QStringLiteral("+90 05551234567")},
      {std::nullopt, QString(), QStringLiteral("-")},
      {QString(), QStringLiteral("5551234567"), QStringLiteral("555 123 45 67")},
      {std::nullopt, QStringLiteral("555-123"), QStringLiteral("555-123")},
      {QStringLiteral("+90"), QString(), QStringLiteral("+90")},
      {QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("-")},
  };
  for (const Case& c : cases) {
    // The outer parentheses are needed because the preprocessor would otherwise split the macro
    // arguments at the comma inside the braces.
    EXPECT_EQ((Phone{c.number, c.prefix}.formattedPhoneNumber()), c.expected) << c.number.toStdString();
  }
}

TEST(Phone, ReadsAndWrites) {
  const Phone phone = Phone::fromJson(Json::parse(R"({"phoneNumber": "5551234567", "phoneNumberPrefix": "+90"})"));
  EXPECT_EQ(phone, (Phone{QStringLiteral("5551234567"), QStringLiteral("+90")}));
  EXPECT_EQ(phone.toJson().dump(), R"({"phoneNumber":"5551234567","phoneNumberPrefix":"+90"})");
  // A missing prefix is written as null, so the key stays in the output.
  EXPECT_EQ(Phone{QStringLiteral("1")}.toJson().dump(), R"({"phoneNumber":"1","phoneNumberPrefix":null})");

  for (const char* bad : {R"({})", R"({"phoneNumber": null})", R"({"phoneNumber": 5551234567})",
                          R"({"phoneNumber": "1", "phoneNumberPrefix": 90})", R"([])"}) {
    EXPECT_THROW(Phone::fromJson(Json::parse(bad)), JsonReadError) << bad;
  }
}

TEST(TaxInfo, ReadsWritesAndFails) {
  // Fractions are truncated: rounding 1.9 would give 2.
  EXPECT_EQ(TaxInfo::fromJson(Json::parse(R"({"type": 1.9})")).type, 1);
  const TaxInfo info = TaxInfo::fromJson(Json::parse(R"({"number": "123", "type": 1, "taxOffice": "Kadıköy"})"));
  EXPECT_EQ(info.toJson().dump(), R"({"number":"123","type":1,"taxOffice":"Kadıköy"})");
  // Unlike the two text fields, an unset type loses its key altogether, although toString still
  // prints it as null.
  EXPECT_EQ(TaxInfo{}.toJson().dump(), R"({"number":null,"taxOffice":null})");
  EXPECT_EQ(info.toString(), QStringLiteral("TaxInfo(number: 123, type: 1, taxOffice: Kadıköy)"));
  EXPECT_EQ(TaxInfo{}.toString(), QStringLiteral("TaxInfo(number: null, type: null, taxOffice: null)"));
  for (const char* bad : {R"({"number": 123})", R"({"type": "1"})", R"({"taxOffice": false})"}) {
    EXPECT_THROW(TaxInfo::fromJson(Json::parse(bad)), JsonReadError) << bad;
  }
}

TEST(RelatedAccountInfo, ReadsWritesAndFails) {
  const auto info = RelatedAccountInfo::fromJson(Json::parse(R"({"accountType": 2.7, "accountId": "a1"})"));
  EXPECT_EQ(info, (RelatedAccountInfo{2, QStringLiteral("a1"), std::nullopt}));
  // accountType comes before accountId, which alphabetical sorting would reverse, so Json has to
  // keep insertion order.
  EXPECT_EQ(info.toJson().dump(), R"({"accountType":2,"accountId":"a1","name":null})");
  EXPECT_EQ(info.toString(), QStringLiteral("RelatedAccountInfo(accountType: 2, accountId: a1, name: null)"));
  for (const char* bad : {R"({"accountType": "2"})", R"({"accountId": 1})", R"({"name": []})"}) {
    EXPECT_THROW(RelatedAccountInfo::fromJson(Json::parse(bad)), JsonReadError) << bad;
  }
}

TEST(ForeignSaleModalOpenedRequest, WritesIdsInOrder) {
  // The ids are out of sorted order on purpose, so a writer that sorted them would fail here.
  const ForeignSaleModalOpenedRequest request{{QStringLiteral("s2"), QStringLiteral("s1")}};
  EXPECT_EQ(request.toJson().dump(), R"({"saleIds":["s2","s1"]})");
  EXPECT_EQ(ForeignSaleModalOpenedRequest{}.toJson().dump(), R"({"saleIds":[]})");
  EXPECT_EQ(request.toString(), QStringLiteral("ForeignSaleModalOpenedRequest(saleIds: [s2, s1])"));
  EXPECT_NE(request, (ForeignSaleModalOpenedRequest{{QStringLiteral("s1"), QStringLiteral("s2")}}));
}

TEST(UserLoginRequest, WritesEveryKeyInOrderAndHidesThePin) {
  const UserLoginRequest login{QStringLiteral("u1"), QStringLiteral("1234"), QStringLiteral("POS"), QString(), false};
  EXPECT_EQ(login.toJson().dump(),
            R"({"userId":"u1","pinCode":"1234","clientType":"POS","deviceSerial":"","haveRefreshToken":false})");
  // Only the display text masks the PIN; toJson must carry the real one for the login to work. The
  // mask is three characters for a four-digit PIN, so it doesn't mirror the length.
  EXPECT_EQ(login.toString(), QStringLiteral("UserLoginRequest(userId: u1, pinCode: ***, clientType: POS, "
                                             "deviceSerial: , haveRefreshToken: false)"));
  EXPECT_EQ(RefreshLoginRequest{QStringLiteral("r")}.toJson().dump(), R"({"refreshToken":"r"})");
}

TEST(PendingPaymentSales, ReadsTolerantly) {
  const auto pascal =
      ListPendingPaymentSalesResponse::fromJson(Json::parse(R"({"Result": [{"SaleId": 42, "PaymentProvider": 2}, "x"]})"));
  // ASSERT stops the test here, since indexing items after a wrong size would read out of bounds.
  ASSERT_EQ(pascal.items.size(), 1u);
  EXPECT_EQ(pascal.items[0].id, QStringLiteral("42"));
  EXPECT_TRUE(pascal.items[0].isPavo());

  // Five entries give three items, because null and 5 aren't objects. "id" wins over "Id", and a
  // null "Id" falls through to "saleId". Provider 2.4 truncates to 2, but the text "2" counts as
  // no provider. An object without any id is kept with an empty one.
  const auto mixed = ListPendingPaymentSalesResponse::fromJson(Json::parse(R"({"result": [
      {"id": "s-1", "Id": "ignored", "paymentProvider": 2.4, "basketId": "b", "totalAmount": {"value": 5}},
      {"Id": null, "saleId": "s-2", "paymentProvider": "2"},
      {"paymentProvider": 3},
      null, 5]})"));
  ASSERT_EQ(mixed.items.size(), 3u);
  EXPECT_EQ(mixed.items[0], (PendingPaymentSaleItem{QStringLiteral("s-1"), 2}));
  EXPECT_TRUE(mixed.items[0].isPavo());
  EXPECT_EQ(mixed.items[1], (PendingPaymentSaleItem{QStringLiteral("s-2"), std::nullopt}));
  EXPECT_FALSE(mixed.items[1].isPavo());
  EXPECT_EQ(mixed.items[2], (PendingPaymentSaleItem{QString(), 3}));
  EXPECT_FALSE(mixed.items[2].isPavo());

  // A lone object under "result" isn't taken as a one-item list, and a root that isn't an object
  // gives an empty list instead of throwing.
  for (const char* empty : {R"({"result": {"SaleId": 1}})", R"({"result": null})", R"({})", R"([])", R"("x")"}) {
    EXPECT_TRUE(ListPendingPaymentSalesResponse::fromJson(Json::parse(empty)).items.empty()) << empty;
  }
}

}  // namespace
}  // namespace oklavo
