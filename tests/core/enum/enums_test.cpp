/*
 * Pins the numbers and texts by which the payment, transaction and sales point enums are exchanged
 * and stored. Most enums are tested in both directions, from member to wire value or name and
 * back. The lookups differ in how they treat unknown input: some return nullopt, while the backend
 * lookups for sales points and POS integrations fall back to a default member. Changing a value, a
 * name or a fallback here changes how existing data is read.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/enum/collection_type.h"
#include "core/enum/food_card_type.h"
#include "core/enum/payment_type.h"
#include "core/enum/pos_flavor.h"
#include "core/enum/pos_integration_type.h"
#include "core/enum/sales_point_type.h"
#include "core/enum/transaction_side.h"
#include "core/enum/transaction_type.h"

namespace oklavo {
namespace {

// Members listed in declaration order: the wire value is the position.
template <typename E, typename FromWire>
void expectPositional(const char* enumName, std::initializer_list<std::pair<E, const char*>> members,
                      FromWire fromWire) {
  int position = 0;
  for (const auto& [member, name] : members) {
    // With PaymentType, cash is checked against 0, creditCard against 1 and so on, so a member
    // inserted in the middle shifts all those after it and fails here.
    EXPECT_EQ(wireValue(member), position);
    EXPECT_EQ(fromWire(position), member);
    EXPECT_EQ(toString(member), QLatin1String(enumName) + QLatin1Char('.') + QLatin1String(name));
    ++position;
  }
  // The first number past the list must be unknown. For the seven payment types that is 7, so a
  // member added at the end of the enum and its lookup fails here until it is listed too.
  EXPECT_EQ(fromWire(position), std::nullopt);
  EXPECT_EQ(fromWire(-1), std::nullopt);
}

TEST(PaymentEnums, WireValuesAndTextForms) {
  expectPositional<PaymentType>("PaymentType",
                                {{PaymentType::cash, "cash"},
                                 {PaymentType::creditCard, "creditCard"},
                                 {PaymentType::foodCard, "foodCard"},
                                 {PaymentType::currentAccount, "currentAccount"},
                                 {PaymentType::partial, "partial"},
                                 {PaymentType::bankTransfer, "bankTransfer"},
                                 {PaymentType::linkPayment, "linkPayment"}},
                                paymentTypeFromWire);
  expectPositional<FoodCardType>("FoodCardType",
                                 {{FoodCardType::multinet, "multinet"},
                                  {FoodCardType::setcard, "setcard"},
                                  {FoodCardType::edenred, "edenred"},
                                  {FoodCardType::tokenflex, "tokenflex"},
                                  {FoodCardType::pluxee, "pluxee"},
                                  {FoodCardType::metropol, "metropol"},
                                  {FoodCardType::paye, "paye"}},
                                 foodCardTypeFromWire);
}

TEST(CollectionType, WireValuesAndLabels) {
  // These values start at 1, so the positional helper does not fit, and 0 must be unknown.
  EXPECT_EQ(wireValue(CollectionType::collection), 1);
  EXPECT_EQ(wireValue(CollectionType::advance), 2);
  // label() gives the Turkish wording, while toString() gives the enum and member name and is
  // independent of it.
  EXPECT_EQ(label(CollectionType::collection), QStringLiteral("Fatura Tahsilatı"));
  EXPECT_EQ(label(CollectionType::advance), QStringLiteral("Avans Tahsilatı"));
  EXPECT_EQ(toString(CollectionType::advance), QStringLiteral("CollectionType.advance"));
  EXPECT_EQ(collectionTypeFromWire(1), CollectionType::collection);
  EXPECT_EQ(collectionTypeFromWire(0), std::nullopt);
}

TEST(TransactionSide, FromJson) {
  struct Case {
    const char* json;
    std::optional<TransactionSide> expected;
  };
  // Only a JSON integer counts, either bare or under "id"; other keys are ignored. 1.0 parses as a
  // floating-point number and "1" as a string, so both are refused, as are an object without "id"
  // and an array.
  const Case cases[] = {
      {"0", TransactionSide::credit},       {"1", TransactionSide::debt},
      {R"({"id": 1})", TransactionSide::debt}, {R"({"id": 0, "name": "x"})", TransactionSide::credit},
      {R"("1")", std::nullopt},             {"2", std::nullopt},
      {"1.0", std::nullopt},                {"null", std::nullopt},
      {R"({"id": "1"})", std::nullopt},     {R"({})", std::nullopt},
      {"[1]", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(transactionSideFromJson(Json::parse(c.json)), c.expected) << c.json;
  EXPECT_EQ(label(TransactionSide::credit), QStringLiteral("Alacağı"));
  EXPECT_EQ(label(TransactionSide::debt), QStringLiteral("Borcu"));
  EXPECT_EQ(toString(TransactionSide::debt), QStringLiteral("TransactionSide.debt"));
}

TEST(TransactionType, IdsLabelsAndLookup) {
  const auto& all = allTransactionTypes();
  // The first fifteen members have the ids 0 to 14, equal to their position. posSalesInvoice
  // breaks the pattern: it is last in the list but has id 16.
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(wireValue(all[i]), int(i));
  EXPECT_EQ(all.back(), TransactionType::posSalesInvoice);
  // Goes through the whole list, so a member missing from the lookup is found even if its id is
  // not its position.
  for (TransactionType t : all) EXPECT_EQ(transactionTypeFromInt(wireValue(t)), t);

  EXPECT_EQ(transactionTypeFromInt(16), TransactionType::posSalesInvoice);
  // 15 is a gap between the positional ids and 16. A lookup that used the id as an index into the
  // list would get this wrong.
  EXPECT_EQ(transactionTypeFromInt(15), std::nullopt);
  EXPECT_EQ(transactionTypeFromInt(-1), std::nullopt);
  EXPECT_EQ(transactionTypeFromInt(std::nullopt), std::nullopt);

  EXPECT_EQ(label(TransactionType::transfer), QStringLiteral("Para Transferi"));
  EXPECT_EQ(label(TransactionType::paymentCancellation), QStringLiteral("Ödeme İptali"));
  EXPECT_EQ(label(TransactionType::posSalesInvoice), QStringLiteral("Cari Satış"));
  EXPECT_EQ(toString(TransactionType::customerCollection), QStringLiteral("TransactionType.customerCollection"));
  EXPECT_EQ(toString(TransactionType::posSalesInvoice), QStringLiteral("TransactionType.posSalesInvoice"));
}

TEST(SalesPointType, NamesAndBackendMapping) {
  EXPECT_EQ(memberName(SalesPointType::standalone), QStringLiteral("standalone"));
  EXPECT_EQ(memberName(SalesPointType::compact), QStringLiteral("compact"));
  EXPECT_EQ(toString(SalesPointType::compact), QStringLiteral("SalesPointType.compact"));
  EXPECT_EQ(salesPointTypeFromName(QStringLiteral("compact")), SalesPointType::compact);
  // The lookup by name is exact, including case, and reports an unknown name as nullopt.
  EXPECT_EQ(salesPointTypeFromName(QStringLiteral("Compact")), std::nullopt);
  EXPECT_EQ(salesPointTypeFromName(QStringLiteral("retail")), std::nullopt);

  // The backend has its own word for compact, "Connected", matched without regard to case. Any
  // other text tried here gives standalone, even "compact", so the two lookups cannot stand in for
  // each other.
  EXPECT_EQ(salesPointTypeFromBackend(QStringLiteral("Connected")), SalesPointType::compact);
  EXPECT_EQ(salesPointTypeFromBackend(QStringLiteral("CONNECTED")), SalesPointType::compact);
  EXPECT_EQ(salesPointTypeFromBackend(QStringLiteral("Standalone")), SalesPointType::standalone);
  EXPECT_EQ(salesPointTypeFromBackend(QStringLiteral("kiosk")), SalesPointType::standalone);
  EXPECT_EQ(salesPointTypeFromBackend(QStringLiteral("compact")), SalesPointType::standalone);
}

TEST(PosIntegrationType, FromBackendAndFromString) {
  struct Case {
    const char* json;
    PosIntegrationType expected;
  };
  // Numbers are cut to whole ones, so 2.9 becomes 2 and gives pavo. Text is trimmed and compared
  // without case against the name or the digit: " PAVO " and "2" match, but "2.0" as text does
  // not. Whatever fits neither way, including null, true and an object, gives tesvo, so an unknown
  // integration looks the same as a real tesvo.
  const Case cases[] = {
      {"2", PosIntegrationType::pavo},        {"2.0", PosIntegrationType::pavo},
      {"2.9", PosIntegrationType::pavo},      {"3", PosIntegrationType::kpay},
      {"1", PosIntegrationType::tesvo},       {"0", PosIntegrationType::tesvo},
      {"-2", PosIntegrationType::tesvo},      {"null", PosIntegrationType::tesvo},
      {R"(" PAVO ")", PosIntegrationType::pavo}, {R"("2")", PosIntegrationType::pavo},
      {R"("KPay")", PosIntegrationType::kpay}, {R"(" 3 ")", PosIntegrationType::kpay},
      {R"("tesvo")", PosIntegrationType::tesvo}, {R"("2.0")", PosIntegrationType::tesvo},
      {"true", PosIntegrationType::tesvo},    {R"({"id": 2})", PosIntegrationType::tesvo},
  };
  for (const Case& c : cases) EXPECT_EQ(posIntegrationTypeFromBackend(Json::parse(c.json)), c.expected) << c.json;

  EXPECT_EQ(posIntegrationTypeFromString(std::nullopt), PosIntegrationType::tesvo);
  // Trimming covers tabs and line breaks as well as blanks.
  EXPECT_EQ(posIntegrationTypeFromString(QStringLiteral("\tpavo\n")), PosIntegrationType::pavo);
  EXPECT_EQ(memberName(PosIntegrationType::kpay), QStringLiteral("kpay"));
  EXPECT_EQ(toString(PosIntegrationType::tesvo), QStringLiteral("PosIntegrationType.tesvo"));
  // Stored by member name: the name reads back to the member.
  for (auto t : {PosIntegrationType::tesvo, PosIntegrationType::pavo, PosIntegrationType::kpay}) {
    // pavo and kpay prove the round trip; tesvo would pass through the fallback as well.
    EXPECT_EQ(posIntegrationTypeFromString(memberName(t)), t);
  }
}

TEST(PosFlavor, EditionChecks) {
  EXPECT_TRUE(PosFlavor::name().isEmpty());
  EXPECT_FALSE(PosFlavor::isKpayEdition());
  EXPECT_FALSE(PosFlavor::isPavoEdition());
  EXPECT_TRUE(PosFlavor::isKpayEdition(QStringLiteral("prodKpay")));
  EXPECT_TRUE(PosFlavor::isPavoEdition(QStringLiteral("pavo")));
  // Containing the edition's name is not enough: "prodKpay" passes the other check, but
  // "pavoProd", with the name in front, does not pass this one.
  EXPECT_FALSE(PosFlavor::isPavoEdition(QStringLiteral("pavoProd")));
  EXPECT_FALSE(PosFlavor::isKpayEdition(QStringLiteral("prodPavo")));
}

}  // namespace
}  // namespace oklavo
