/*
 * Pins how the sign-in reply and the models around it are read from JSON, and how some are written
 * back as text. Strict fields throw JsonReadError on a wrong kind, lenient ones become nullopt,
 * and an unknown posIntegrationType text falls back to a fixed value. The tables hold raw JSON
 * text rather than built values, which keeps kinds such as 3600 and 3600.0 apart, and a failing
 * case prints its text.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/model/user_data.h"
#include "core/model/user_info.h"
#include "feature/login/model/sales_point_user.h"
#include "feature/point_of_sale_login/model/sales_point_identity_info.h"

namespace oklavo {
namespace {

// Text that is not JSON at all would throw the parser's own error here, so the failing cases below
// use valid JSON of the wrong kind.
UserData read(const char* text) { return UserData::fromJson(Json::parse(text)); }

TEST(LoginSalesPointType, ReadsExactWireTextsAndNumbers) {
  struct Case {
    const char* json;
    std::optional<LoginSalesPointType> expected;
  };
  // Text has to match to the letter, including case and spaces, while numbers are compared by
  // value: 0.0 is the same as 0 and gives standalone, 0.5 matches nothing. The quoted "0" is text,
  // so it is not read as a number.
  const Case cases[] = {
      {R"("Standalone")", LoginSalesPointType::standalone},
      {R"(0)", LoginSalesPointType::standalone},
      {R"(0.0)", LoginSalesPointType::standalone},
      {R"("Connected")", LoginSalesPointType::connected},
      {R"(1)", LoginSalesPointType::connected},
      {R"("connected")", std::nullopt},
      {R"("CONNECTED")", std::nullopt},
      {R"(" Connected")", std::nullopt},
      {R"(2)", std::nullopt},
      {R"(0.5)", std::nullopt},
      {R"("0")", std::nullopt},
      {R"(null)", std::nullopt},
      {R"(true)", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loginSalesPointTypeFromJson(Json::parse(c.json)), c.expected) << c.json;
  }
  // The written texts are the capitalised forms that the table above shows being read back.
  EXPECT_EQ(wireName(LoginSalesPointType::connected), QStringLiteral("Connected"));
  EXPECT_EQ(wireName(LoginSalesPointType::standalone), QStringLiteral("Standalone"));
}

TEST(BusinessType, TryParseTrimsAndIgnoresCase) {
  struct Case {
    const char* json;
    std::optional<BusinessType> expected;
  };
  // Unlike LoginSalesPointType, this reader trims and ignores case, so "  retail " gives retail.
  // It takes text only: the number 2 gives none, and so does a list holding a valid name.
  const Case cases[] = {
      {R"("Basic")", BusinessType::basic},
      {R"("  retail ")", BusinessType::retail},
      {R"("RESTAURANT")", BusinessType::restaurant},
      {R"("service")", BusinessType::service},
      {R"("Kiosk")", BusinessType::kiosk},
      {R"("shop")", std::nullopt},
      {R"("")", std::nullopt},
      {R"(2)", std::nullopt},
      {R"(null)", std::nullopt},
      {R"(["Retail"])", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(businessTypeTryParse(Json::parse(c.json)), c.expected) << c.json;
  }
  EXPECT_EQ(wireName(BusinessType::restaurant), QStringLiteral("Restaurant"));
}

TEST(UserData, ReadsAFullReply) {
  const UserData data = read(R"({
    "token": "fake-user-token", "refreshToken": "fake-refresh-token",
    "salesPointType": "Connected", "posIntegrationType": 2, "expiresIn": 3600,
    "permissions": ["A.B.C", 7, "D.E.F", null, "A.B.C"], "businessType": " restaurant ",
    "user": {"id": "u1", "name": "Ayşe", "imageUrl": null},
    "salesPoint": {"name": "Kasa 1", "number": "0042"}
  })");
  EXPECT_EQ(data.token, QStringLiteral("fake-user-token"));
  EXPECT_EQ(data.refreshToken, QStringLiteral("fake-refresh-token"));
  EXPECT_EQ(data.salesPointType, LoginSalesPointType::connected);
  // The number 2 in the reply selects pavo; the lenient cases further down cover the text form of
  // this field.
  EXPECT_EQ(data.posIntegrationType, PosIntegrationType::pavo);
  EXPECT_EQ(data.expiresIn, 3600);
  ASSERT_TRUE(data.permissions);
  // Entries that are not text are skipped one by one without spoiling the list. Order and
  // duplicates stay, so the five entries sent leave three, with A.B.C at both ends.
  EXPECT_EQ(data.permissions->toVector(),
            (std::vector<QString>{QStringLiteral("A.B.C"), QStringLiteral("D.E.F"), QStringLiteral("A.B.C")}));
  EXPECT_EQ(data.businessType, BusinessType::restaurant);
  EXPECT_EQ(data.user, (LoginUser{QStringLiteral("u1"), QStringLiteral("Ayşe"), std::nullopt}));
  EXPECT_EQ(data.salesPoint, (LoginSalesPoint{QStringLiteral("Kasa 1"), QStringLiteral("0042")}));
}

// Names the sign-in screens show arrive without bidirectional embedding,
// override and isolate controls (U+202A..U+202E, U+2066..U+2069), so that
// none shows reversed: the sign-in reply's user and sales point, the user
// list, the sales point's identity.
TEST(UserData, ShownNamesLoseBidirectionalControls) {
  // These cover an override, an isolate and the two characters that close such spans, so openers
  // and closers are both shown to go.
  const std::string rlo = "\u202E", isolate = "\u2067", pop = "\u202C\u2069";
  const QString plain = QStringLiteral("TERSNUL");
  const Json reply = {{"user", {{"id", "u1"}, {"name", rlo + "TERSNUL"}}},
                      {"salesPoint", {{"name", isolate + "TERSNUL" + pop}, {"number", "0042"}}}};
  const UserData data = UserData::fromJson(reply);
  ASSERT_TRUE(data.user && data.salesPoint);
  EXPECT_EQ(data.user->name, plain);
  EXPECT_EQ(data.salesPoint->name, plain);

  // The title is cleaned as well as the name, since both are shown in the user list.
  const SalesPointUser user = SalesPointUser::fromJson(
      {{"id", "u1"}, {"name", rlo + "TERSNUL"}, {"title", rlo + "TERSNUL"}, {"imageUrl", nullptr}});
  EXPECT_EQ(user.name, plain);
  EXPECT_EQ(user.title, plain);

  // The company name has an embedding mark at its start and the closing mark at its end, so
  // removal is checked at both edges.
  const SalesPointIdentityInfoResult identity = SalesPointIdentityInfoResult::fromJson(
      {{"salesPointName", rlo + "TERSNUL"}, {"companyName", "\u202A" "TERSNUL" "\u202C"}});
  EXPECT_EQ(identity.salesPointName, plain);
  EXPECT_EQ(identity.companyName, plain);
  // Other marks and the letters of right-to-left scripts stay.
  EXPECT_EQ(SalesPointUser::fromJson({{"id", "u2"}, {"name", "\u200F" "مرحبا"}}).name, QString::fromUtf8("\u200F" "مرحبا"));
}

TEST(UserData, LenientFieldsGiveNone) {
  struct Case {
    const char* json;
    // A predicate instead of an expected value, because the cases look at different fields.
    std::function<bool(const UserData&)> holds;
  };
  // An empty permissions list stays an engaged optional, so "no permissions" can be told from "not
  // sent", which gives nullopt. A posIntegrationType that is null or absent gives none, but the
  // unknown text "x" gives tesvo. A user or sales point with a required part missing or of the
  // wrong kind is dropped whole: the number 42 loses the sales point although its name is fine.
  const Case cases[] = {
      // camelCase only
      {R"({"Token": "x", "ExpiresIn": 1, "Permissions": []})",
       [](const UserData& d) { return !d.token && !d.expiresIn && !d.permissions; }},
      {R"({"permissions": "A.B.C"})", [](const UserData& d) { return !d.permissions; }},
      {R"({"permissions": null})", [](const UserData& d) { return !d.permissions; }},
      {R"({"permissions": []})", [](const UserData& d) { return d.permissions && d.permissions->empty(); }},
      {R"({"posIntegrationType": null})", [](const UserData& d) { return !d.posIntegrationType; }},
      {R"({})", [](const UserData& d) { return !d.posIntegrationType && !d.salesPointType; }},
      {R"({"posIntegrationType": " KPAY"})",
       [](const UserData& d) { return d.posIntegrationType == PosIntegrationType::kpay; }},
      {R"({"posIntegrationType": "x"})",
       [](const UserData& d) { return d.posIntegrationType == PosIntegrationType::tesvo; }},
      {R"({"user": {"id": 1, "name": "A"}})", [](const UserData& d) { return !d.user; }},
      {R"({"user": {"id": "1"}})", [](const UserData& d) { return !d.user; }},
      {R"({"user": "u1"})", [](const UserData& d) { return !d.user; }},
      {R"({"salesPoint": {"name": "x", "number": 42}})", [](const UserData& d) { return !d.salesPoint; }},
      {R"({"businessType": 2})", [](const UserData& d) { return !d.businessType; }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.holds(read(c.json))) << c.json;
  }
}

TEST(UserData, StrictFieldsOfTheWrongKindFail) {
  // The value 3600.0 fails although it is whole, because expiresIn takes only an integer. An
  // imageUrl of the wrong kind throws, whereas a bad id or name merely drops the user. A reply
  // that is not an object fails as a whole.
  for (const char* bad : {R"({"token": 5})", R"({"refreshToken": {}})", R"({"expiresIn": "3600"})",
                          R"({"expiresIn": 3600.0})", R"({"user": {"id": "1", "name": "A", "imageUrl": 5}})",
                          R"([])", R"("x")"}) {
    EXPECT_THROW(read(bad), JsonReadError) << bad;
  }
  // Null counts as absent for the strict fields too; only a value of another kind throws.
  EXPECT_NO_THROW(read(R"({"token": null, "refreshToken": null, "expiresIn": null})"));
}

TEST(UserData, TextFormListsFieldsButNotTheTokens) {
  const UserData data = read(R"({"token": "fake-user-token", "refreshToken": "fake-refresh-token",
                                 "expiresIn": 60, "businessType": "Retail"})");
  const QString text = data.toString();
  EXPECT_FALSE(text.contains(QStringLiteral("fake-user-token")));
  EXPECT_FALSE(text.contains(QStringLiteral("fake-refresh-token")));
  // A token that is set prints as ***, a missing one as null, so the text still tells whether
  // there was one without giving its value.
  EXPECT_TRUE(text.startsWith(QStringLiteral("UserData(token: ***, refreshToken: ***, salesPointType: null, ")))
      << text.toStdString();
  // The enum prints under its C++ name, not as the wire text "Retail" that was read.
  EXPECT_TRUE(text.contains(QStringLiteral("expiresIn: 60, permissions: null, businessType: BusinessType.retail")))
      << text.toStdString();
  EXPECT_TRUE(UserData{}.toString().startsWith(QStringLiteral("UserData(token: null, refreshToken: null")));
}

TEST(UserInfo, RoundTripsAndRejectsWrongKinds) {
  const UserInfo info{QStringLiteral("u1"), QStringLiteral("Ayşe"), std::nullopt, QStringLiteral("https://img")};
  // Comparing the dumped text also fixes the key order, and shows that a missing email is written
  // as null instead of being left out.
  EXPECT_EQ(info.toJson().dump(), R"({"id":"u1","name":"Ayşe","email":null,"imageUrl":"https://img"})");
  EXPECT_EQ(UserInfo::fromJson(info.toJson()), info);
  // Absent keys read as empty fields, just as the null email does in the round trip above.
  EXPECT_EQ(UserInfo::fromJson(Json::object()), UserInfo{});
  for (const char* bad : {R"({"id": 1})", R"({"email": false})", R"({"imageUrl": []})", R"([])"}) {
    EXPECT_THROW(UserInfo::fromJson(Json::parse(bad)), JsonReadError) << bad;
  }
}

}  // namespace
}  // namespace oklavo
