/*
 * These tests pin the exact JSON of hub messages, the span for which a message id is remembered,
 * and how the payload of a start-sale push is judged. Messages are built or parsed as plain
 * values, and their dumps are compared as whole text, so key order and left-out keys count as much
 * as values. Time matters only to the id cache, which runs on a manual clock. The start-sale tests
 * push tables of payloads through tryParse: one looks at what is recognised, the other at whether
 * amounts are flagged although the payload was read.
 */
#include "core/hub/hub_messages.h"

#include <gtest/gtest.h>

#include <limits>

#include <QRegularExpression>

#include "core/model/json_read.h"
#include "tests/support/manual_clock.h"

namespace oklavo::hub {
namespace {

using namespace std::chrono_literals;

TEST(HubMessagesTest, EnvelopeReadingAndWriting) {
  const auto bare = SalesPersistentMessage::fromJson(Json::parse(R"({"type":"SaleConfirmed","payload":{"a":1}})"));
  // A missing messageId or timestamp reads as an empty text instead of failing.
  EXPECT_EQ(bare.messageId, QString());
  EXPECT_EQ(bare.timestamp, QString());
  EXPECT_EQ((*bare.payload)["a"], 1);
  // Microseconds in a time stamp are kept as sent.
  const auto micro = BasketPersistentMessage::fromJson(
      Json::parse(R"({"messageId":"m","type":"T","payload":null,"timestamp":"2026-01-05T09:30:12.345678Z"})"));
  EXPECT_EQ(micro.timestamp, "2026-01-05T09:30:12.345678Z");
  EXPECT_EQ(micro.toJson().dump(), R"({"messageId":"m","type":"T","payload":null,"timestamp":"2026-01-05T09:30:12.345678Z"})");
  // Absent fields are tolerated, but a messageId of 7 is refused, not turned into text.
  EXPECT_THROW(SalesPersistentMessage::fromJson(Json::parse(R"({"messageId":7,"type":"T"})")), JsonReadError);
  EXPECT_THROW(SalesPersistentMessage::fromJson(Json::parse(R"({"timestamp":true})")), JsonReadError);
  EXPECT_EQ(SalesPersistentMessage::getSuspendedSale().toJson()["payload"], nullptr);

  // A version 4 UUID in lower case: the third group starts with 4 and the fourth with 8, 9, a or
  // b. Many ids are drawn because a random digit in that last place would pass a single check one
  // time in four.
  const QRegularExpression pattern("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(pattern.match(PersistentMessage::generateMessageId()).hasMatch());

  const QDateTime time(QDate(2026, 1, 5), QTime(9, 30, 12, 345), Qt::UTC);
  EXPECT_EQ(PersistentMessage::timestampOf(time), "2026-01-05T09:30:12.345Z");
  // QDateTime stops at milliseconds, so the microseconds come separately: 345 ms and 678 µs give
  // .345678.
  EXPECT_EQ(PersistentMessage::timestampOf(time, 678), "2026-01-05T09:30:12.345678Z");
}

TEST(HubMessagesTest, SalesConstructorsWriteTheirPayloads) {
  // The id alone makes the payload a bare text. The longer call makes it an object, even when the
  // amount and correlation id are empty and therefore left out.
  EXPECT_EQ(SalesPersistentMessage::cancelSale("s-1").payload, Json("s-1"));
  EXPECT_EQ(SalesPersistentMessage::cancelSale("s-1", std::nullopt, QString()).payload->dump(), R"({"saleRefId":"s-1"})");
  EXPECT_EQ(SalesPersistentMessage::cancelSale("s-1", 12.5, "c").payload->dump(),
            R"({"saleRefId":"s-1","amount":12.5,"correlationId":"c"})");
  EXPECT_EQ(SalesPersistentMessage::paymentInProgress("1", "R", QString()).payload->dump(), R"({"saleId":"1","reasonCode":"R"})");
  // Unlike an empty correlation id, a missing saleId keeps its key and is written as null.
  EXPECT_EQ(SalesPersistentMessage::commitCancelSale(std::nullopt, true, QString()).payload->dump(),
            R"({"saleId":null,"isSuccess":true})");
  EXPECT_EQ(SalesPersistentMessage::setSuspendedSale({}, "c", QString()).payload->dump(), R"({"sales":[],"correlationId":"c"})");
  EXPECT_EQ(SalesPersistentMessage::commitCancelSuspendedSale("1", false, "o", QString()).payload->dump(),
            R"({"saleId":"1","isSuccess":false,"orderNo":"o"})");
  EXPECT_EQ(SalesPersistentMessage::selectSuspendedSale("1", QString(), "c").type, "SelectSuspendedSale");
}

TEST(MessageDedupCacheTest, RemembersIdsForTenMinutes) {
  oklavo::testing::ManualClock clock;
  MessageDedupCache cache(&clock);
  cache.markSeen("a");
  // An empty id is remembered like any other.
  cache.markSeen("");
  clock.advance(599s);
  EXPECT_TRUE(cache.hasSeen("a"));
  EXPECT_TRUE(cache.hasSeen(""));
  clock.advance(1s);
  // Exactly 600 s old stays.
  EXPECT_TRUE(cache.hasSeen("a"));
  clock.advance(1s);
  EXPECT_FALSE(cache.hasSeen("a"));
  // Both ids are gone at 601 s, though only "a" was looked up after the last advance.
  EXPECT_EQ(cache.size(), 0u);
}

TEST(StartSaleHubPayloadTest, ReadsTolerantly) {
  struct Case {
    const char* payload;
    bool parsed;
    std::optional<PaymentType> type;
    bool parts;
  };
  // A payment type of 1.0 counts as 1, and an unknown 7 leaves the type empty without failing the
  // parse. A card part of amount 0 beside 50 in cash leaves plain cash and no parts. Only a wrong
  // shape, such as a text for saleExportDto, fails.
  const std::vector<Case> cases = {
      {R"({"id":5,"saleExportDto":{"saleGroup":{"plannedPayments":[{"PaymentType":1.0,"amount":10}]}}})", true,
       PaymentType::creditCard, true},
      {R"({"saleExportDto":{"saleGroup":{"plannedPayments":[{"paymentType":7,"amount":10}]}}})", true, std::nullopt, false},
      {R"({"saleExportDto":{"saleGroup":{"plannedPayments":[{"paymentType":0,"amount":50},{"paymentType":1,"amount":0}]}}})",
       true, PaymentType::cash, false},
      {R"({"SaleExportDto":{"TotalAmount":12}})", true, std::nullopt, false},
      {R"({"saleExportDto":"x"})", false, std::nullopt, false},
      {R"([1])", false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto parsed = StartSaleHubPayload::tryParse(Json::parse(c.payload));
    ASSERT_EQ(parsed.has_value(), c.parsed) << c.payload;
    if (!parsed) continue;
    EXPECT_EQ(parsed->paymentType, c.type) << c.payload;
    EXPECT_EQ(parsed->partialParts.has_value(), c.parts) << c.payload;
  }
  // These checks pick rows by index, so new rows belong at the end of the table. The numeric id 5
  // comes out as the text "5".
  const auto first = StartSaleHubPayload::tryParse(Json::parse(cases[0].payload));
  EXPECT_EQ(first->id, "5");
  EXPECT_EQ(StartSaleHubPayload::tryParse(Json::parse(cases[3].payload))->totalAmount, 12);
}

// Nothing of a sale whose total or planned amounts are negative or not
// finite numbers may be paid; zero, missing and well-formed amounts pass.
TEST(StartSaleHubPayloadTest, NegativeOrNonFiniteAmountsMakeThePushUnpayable) {
  // JSON text holds no infinity; a reader's number may still be one.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* payload;
    bool malformed;
    const char* infinityAt = nullptr;  // where the number becomes `sign` × infinity
    double sign = 1;
  };
  // A single negative part is enough: 20 and -10 add up to the total of 10 and are still
  // malformed. A total sent as the text "12" is not.
  const Case cases[] = {
      {R"({"saleExportDto":{"totalAmount":42.5,"saleGroup":{"plannedPayments":[{"paymentType":0,"amount":42.5}]}}})", false},
      {R"({"saleExportDto":{"totalAmount":0}})", false},
      {R"({"saleExportDto":{}})", false},
      {R"({"saleExportDto":{"totalAmount":"12"}})", false},
      {R"({"saleExportDto":{"totalAmount":-0.01}})", true},
      {R"({"saleExportDto":{"TotalAmount":-999999.99}})", true},
      {R"({"saleExportDto":{"totalAmount":1}})", true, "/saleExportDto/totalAmount"},
      {R"({"saleExportDto":{"totalAmount":1}})", true, "/saleExportDto/totalAmount", -1},
      {R"({"saleExportDto":{"totalAmount":10,"saleGroup":{"plannedPayments":[{"paymentType":0,"amount":20},{"paymentType":1,"amount":-10}]}}})",
       true},
      {R"({"saleExportDto":{"totalAmount":10,"saleGroup":{"plannedPayments":[{"paymentType":1,"amount":10}]}}})", true,
       "/saleExportDto/saleGroup/plannedPayments/0/amount"},
      {R"({"saleExportDto":{"totalAmount":10,"saleGroup":{"plannedPayments":[{"paymentType":1,"Amount":-10}]}}})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    Json payload = Json::parse(c.payload);
    // The finite number in the text is only a placeholder; the pointer must name an existing path,
    // because this operator would otherwise create one and leave the amount unchanged.
    if (c.infinityAt) payload[Json::json_pointer(c.infinityAt)] = c.sign * inf;
    const auto parsed = StartSaleHubPayload::tryParse(payload);
    // Malformed amounts do not fail the parse, so a caller has to look at the flag as well.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->amountsMalformed, c.malformed);
  }
}

}  // namespace
}  // namespace oklavo::hub
