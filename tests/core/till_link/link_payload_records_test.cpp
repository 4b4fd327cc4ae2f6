// The link payload readers: each record written and read back unchanged,
// and the verdict on the payloads a peer could send that the reading rules
// refuse or cut down.

#include "core/till_link/link_payload_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "core/till_link/card_collection_records.h"

namespace oklavo {
namespace {

// Checks the payload records from both sides, writing and reading. The first test writes records
// and reads them back, the second fixes the exact text that is written, and the others feed
// hand-made JSON to the readers, where an empty optional means that the payload was refused. The
// readers treat a bad field in one of two ways: a field the record cannot do without refuses the
// whole payload, while some optional fields are dropped and the rest is kept. The tables show
// which field follows which rule.
Json parsed(const char* text) { return Json::parse(text); }

TEST(LinkPayloadRecordsTest, EveryRecordReadsBackWhatItWrote) {
  // The length 13 counts the 11 characters of the JSON text plus a zero byte and 0xff; without it
  // QByteArray would stop at the zero. These bytes are not valid UTF-8 and come through because
  // the body travels as Base64.
  const ApiRequestPayload request{QStringLiteral("POST"), QStringLiteral("/api/sales?x=1"),
                                  {{QStringLiteral("Accept"), {QStringLiteral("a"), QStringLiteral("b")}}},
                                  QByteArray("{\"total\":1}\x00\xff", 13)};
  EXPECT_EQ(ApiRequestPayload::tryParse(request.toJson()), request);
  const ApiResponsePayload response{201, {}, QByteArray("ok"), std::nullopt};
  EXPECT_EQ(ApiResponsePayload::tryParse(response.toJson()), response);
  // This record has no status, which the reader accepts only because an error is present; a null
  // status by itself is refused in ApiResponseReadingRules.
  const auto errorOnly = ApiResponsePayload::errorOnly(ApiGatewayErrorCode::UpstreamTimeout);
  EXPECT_EQ(ApiResponsePayload::tryParse(errorOnly.toJson()), errorOnly);
  // One part has a given amount and the other has none, so both forms make the trip. The amounts
  // are whole numbers, which a double holds exactly, so plain equality is sound.
  const PaymentRequestPayload payment{QStringLiteral("b-1"), 1, 100.0, QStringLiteral("c-1"), 150.0, 50.0,
                                      QStringList{QStringLiteral("l-1")}, {{60.0, 0, 100.0}, {40.0, 1, std::nullopt}}};
  EXPECT_EQ(PaymentRequestPayload::tryParse(payment.toJson()), payment);
  const PaymentResultPayload result{PaymentOutcome::completed, QStringLiteral("tamam"), true};
  EXPECT_EQ(PaymentResultPayload::tryParse(result.toJson()), result);
  const SalesRelayMessage sales{QStringLiteral("CancelSale"), Json{{"saleId", "s-1"}}};
  const auto salesBack = tryParseSalesRelayMessage(salesRelayMessageToJson(sales));
  ASSERT_TRUE(salesBack);
  EXPECT_EQ(salesBack->type, sales.type);
  EXPECT_EQ(salesBack->payload, sales.payload);
  // The list is written by hand: a status added to the enum is not covered until it is added here.
  for (const DeviceStatus status : {DeviceStatus::idle, DeviceStatus::awaitingPayment, DeviceStatus::offline}) {
    EXPECT_EQ(tryParseDeviceStatus(deviceStatusPayload(status)), status);
  }
  const SlaveSessionSnapshot snapshot{{QStringLiteral("sales")}, QStringLiteral("Connected"), QStringLiteral("Retail"),
                                      QStringLiteral("u-1"), QStringLiteral("Ayşe"), std::nullopt};
  EXPECT_EQ(SlaveSessionSnapshot::tryParse(snapshot.toJson()), snapshot);
  // The order number is empty but present, which is valid; CollectionRequestReadingRules shows
  // that a missing one is refused.
  const CardCollectionDeviceRequest collection{
      QStringLiteral("col-1"), QStringLiteral("party-1"), 12.5, QStringLiteral(""), QStringLiteral("açıklama"),
      {{QStringLiteral("F-1"), QDateTime(QDate(2026, 3, 14), QTime(10, 0, 0, 250), Qt::UTC)}},
      QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}}};
  // The text itself is checked because a round trip would also pass with any other date form that
  // the reader happens to accept. The 250 milliseconds must appear as three digits, followed by Z
  // for UTC.
  EXPECT_EQ(collection.toJson()["invoices"][0]["invoice_date"], "2026-03-14T10:00:00.250Z");
  EXPECT_EQ(CardCollectionDeviceRequest::tryParse(collection.toJson()), collection);
}

TEST(LinkPayloadRecordsTest, WritersUseTheWireForms) {
  // Headers and body left at {} are written as null and not left out. The dump is compared as
  // text, so the order of the keys counts too.
  EXPECT_EQ(ApiRequestPayload({QStringLiteral("GET"), QStringLiteral("/x"), {}, {}}).toJson().dump(),
            R"({"method":"GET","path":"/x","headers":null,"body":null})");
  EXPECT_EQ(ApiResponsePayload::errorOnly(ApiGatewayErrorCode::GatewayUnavailable).toJson().dump(),
            R"({"status":null,"headers":null,"body":null,"error":"gateway_unavailable"})");
  // Amounts are written as floating-point numbers, also when integral.
  EXPECT_EQ(PaymentRequestPayload({QStringLiteral("b"), 0, 100, {}, {}, {}, {}, {}}).toJson().dump(),
            R"({"basket_id":"b","payment_type":0,"total_amount":100.0,"customer_id":null,"cash_amount":null,)"
            R"("change_amount":null,"line_ids":null,"parts":[]})");
  EXPECT_EQ(deviceStatusPayload(DeviceStatus::awaitingPayment).dump(), R"({"status":"awaiting_payment"})");
}

TEST(LinkPayloadRecordsTest, ApiRequestReadingRules) {
  struct Row {
    const char* payload;
    // No value here means that the reader must refuse the payload as a whole.
    std::optional<ApiRequestPayload> expected;
  };
  // The method is raised to upper case, and a path without its leading slash is refused. Headers
  // must be an object whose values are lists of texts, so "1", ["1",2] and [] all fail. A body
  // that is null, empty or missing reads the same. Otherwise it must be padded Base64 in the
  // standard alphabet: the two bytes of "hi" take four characters, "aGk=", so "aGk" is refused for
  // its missing padding, "a-k_" for the URL-safe characters and "a*k=" for the star.
  const std::vector<Row> rows = {
      {R"({"method":"get","path":"/a"})", ApiRequestPayload{QStringLiteral("GET"), QStringLiteral("/a"), {}, {}}},
      {R"({"method":"GET","path":"a"})", std::nullopt},
      {R"({"method":"","path":"/a"})", std::nullopt},
      {R"({"path":"/a"})", std::nullopt},
      {R"({"method":"GET","path":5})", std::nullopt},
      {R"({"method":"GET","path":"/a","headers":{"X":["1","2"]}})",
       ApiRequestPayload{QStringLiteral("GET"), QStringLiteral("/a"),
                         {{QStringLiteral("X"), {QStringLiteral("1"), QStringLiteral("2")}}}, {}}},
      {R"({"method":"GET","path":"/a","headers":{"X":"1"}})", std::nullopt},
      {R"({"method":"GET","path":"/a","headers":{"X":["1",2]}})", std::nullopt},
      {R"({"method":"GET","path":"/a","headers":[]})", std::nullopt},
      {R"({"method":"GET","path":"/a","body":null})", ApiRequestPayload{QStringLiteral("GET"), QStringLiteral("/a"), {}, {}}},
      {R"({"method":"GET","path":"/a","body":""})", ApiRequestPayload{QStringLiteral("GET"), QStringLiteral("/a"), {}, {}}},
      {R"({"method":"GET","path":"/a","body":"aGk="})",
       ApiRequestPayload{QStringLiteral("GET"), QStringLiteral("/a"), {}, QByteArray("hi")}},
      {R"({"method":"GET","path":"/a","body":"aGk"})", std::nullopt},
      {R"({"method":"GET","path":"/a","body":"a-k_"})", std::nullopt},
      {R"({"method":"GET","path":"/a","body":"a*k="})", std::nullopt},
      {R"({"method":"GET","path":"/a","body":12})", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.payload);
    // Two empty optionals compare equal, so this one line covers both accepted and refused rows.
    EXPECT_EQ(ApiRequestPayload::tryParse(parsed(row.payload)), row.expected);
  }
  // Looking up a text key in a JSON array throws, so the reader has to check for an object first.
  EXPECT_EQ(ApiRequestPayload::tryParse(Json::array()), std::nullopt);
}

TEST(LinkPayloadRecordsTest, ApiResponseReadingRules) {
  struct Row {
    const char* payload;
    std::optional<ApiResponsePayload> expected;
  };
  // A known error wins over the rest: the status 200 and the body beside it are dropped, and the
  // result equals errorOnly. An error that is unknown, even if only by its case, or not a text
  // refuses the record despite a valid status, while null counts as no error and keeps the 404.
  // Without an error the status must be a JSON integer, so 200.0, "200" and null are refused.
  const std::vector<Row> rows = {
      {R"({"status":200,"body":"aGk=","error":"upstream_timeout"})",
       ApiResponsePayload::errorOnly(ApiGatewayErrorCode::UpstreamTimeout)},
      {R"({"status":200,"error":"Upstream_Timeout"})", std::nullopt},
      {R"({"status":200,"error":7})", std::nullopt},
      {R"({"status":404,"error":null})", ApiResponsePayload{404, {}, {}, std::nullopt}},
      {R"({"status":null})", std::nullopt},
      {R"({"status":200.0})", std::nullopt},
      {R"({"status":"200"})", std::nullopt},
      {R"({"status":200,"headers":{"A":"b"}})", std::nullopt},
      {R"({"status":200,"body":"%%%="})", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.payload);
    EXPECT_EQ(ApiResponsePayload::tryParse(parsed(row.payload)), row.expected);
  }
}

TEST(LinkPayloadRecordsTest, PaymentReadingRules) {
  // The total is an integer on purpose: the first row leaves this text unchanged and expects it to
  // be held as 100.0.
  const char* base = R"({"basket_id":"b-1","payment_type":1,"total_amount":100})";
  struct Row {
    const char* name;
    std::function<void(Json&)> edit;
    // A predicate instead of a whole expected record, so that a row checks only the fields it is
    // about. It must test the optional before using it, since a refused payload arrives here
    // empty.
    std::function<bool(const std::optional<PaymentRequestPayload>&)> holds;
  };
  const auto invalid = [](const auto& p) { return !p.has_value(); };
  // Basket, payment type and total are required, and a wrong type refuses the request. A wrong
  // customer, cash amount or line id is dropped and the rest is kept. Parts are stricter than line
  // ids: in the row with 50 and "50", dropping the bad part would leave 50 of a total of 100, so
  // the whole request is refused. A parts value that is not a list at all still reads as no parts.
  const std::vector<Row> rows = {
      {"integer total held as 100.0", [](Json&) {},
       [](const auto& p) { return p && p->totalAmount == 100.0 && p->parts.empty() && !p->lineIds; }},
      {"total as text", [](Json& j) { j["total_amount"] = "100"; }, invalid},
      {"no basket", [](Json& j) { j.erase("basket_id"); }, invalid},
      {"empty basket", [](Json& j) { j["basket_id"] = ""; }, invalid},
      {"payment type as real", [](Json& j) { j["payment_type"] = 1.0; }, invalid},
      {"customer as number dropped", [](Json& j) { j["customer_id"] = 5; },
       [](const auto& p) { return p && !p->customerId; }},
      {"cash as text dropped", [](Json& j) { j["cash_amount"] = "5"; }, [](const auto& p) { return p && !p->cashAmount; }},
      {"line ids keep only texts", [](Json& j) { j["line_ids"] = Json::array({"l-1", 2}); },
       [](const auto& p) { return p && p->lineIds == QStringList{QStringLiteral("l-1")}; }},
      {"line ids not a list", [](Json& j) { j["line_ids"] = "l-1"; }, [](const auto& p) { return p && !p->lineIds; }},
      {"one invalid part spoils all",
       [](Json& j) { j["parts"] = Json::array({{{"amount", 50}, {"method", 0}}, {{"amount", "50"}, {"method", 1}}}); },
       invalid},
      {"part that is not an object", [](Json& j) { j["parts"] = Json::array({1}); }, invalid},
      {"parts not a list means none", [](Json& j) { j["parts"] = "x"; }, [](const auto& p) { return p && p->parts.empty(); }},
      {"valid parts",
       [](Json& j) { j["parts"] = Json::array({{{"amount", 50}, {"method", 0}, {"given_amount", 60}}}); },
       [](const auto& p) { return p && p->parts == std::vector<PaymentPartPayload>{{50.0, 0, 60.0}}; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Parsed anew for each row because the edit changes the payload in place.
    Json payload = parsed(base);
    row.edit(payload);
    EXPECT_TRUE(row.holds(PaymentRequestPayload::tryParse(payload)));
  }

  struct ResultRow {
    const char* payload;
    std::optional<PaymentResultPayload> expected;
  };
  // Only the JSON value true counts as success: "true", 1 and a missing field all read as false,
  // even when the outcome is completed. A message that is not a text is dropped. The outcome alone
  // is required, and an unknown word such as "done" refuses the result.
  const std::vector<ResultRow> results = {
      {R"({"outcome":"completed","is_successful":true})", PaymentResultPayload{PaymentOutcome::completed, {}, true}},
      {R"({"outcome":"completed","is_successful":"true"})", PaymentResultPayload{PaymentOutcome::completed, {}, false}},
      {R"({"outcome":"completed","is_successful":1})", PaymentResultPayload{PaymentOutcome::completed, {}, false}},
      {R"({"outcome":"bad_request","message":3})", PaymentResultPayload{PaymentOutcome::badRequest, {}, false}},
      {R"({"outcome":"done"})", std::nullopt},
      {R"({"message":"x"})", std::nullopt},
  };
  for (const ResultRow& row : results) {
    SCOPED_TRACE(row.payload);
    EXPECT_EQ(PaymentResultPayload::tryParse(parsed(row.payload)), row.expected);
  }
  // An unknown state travels as a failed outcome with this message text, and must still be
  // recognised after reading.
  const auto unknown = PaymentResultPayload::tryParse(parsed(R"({"outcome":"failed","message":"request_state_unknown"})"));
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(unknown->stateUnknown());
}

TEST(LinkPayloadRecordsTest, CollectionRequestReadingRules) {
  const char* base =
      R"({"collection_id":"c","party_id":"p","amount":10.5,"order_no":"","description":"d",)"
      R"("invoices":[],"metadata":{}})";
  struct Row {
    const char* name;
    std::function<void(Json&)> edit;
    std::optional<std::size_t> invoices;  // none: invalid
  };
  // The amount must be a number above 0. An entry in invoices that is not an object is skipped, so
  // 5 beside one good invoice leaves a count of 1, but an object with a bad number or date refuses
  // the whole request. The number 20260314 is refused as well, since a date must be a text.
  // Invoices that are not a list count as none, and metadata of the wrong type does not refuse the
  // request.
  const std::vector<Row> rows = {
      {"as written", [](Json&) {}, 0},
      {"amount 0", [](Json& j) { j["amount"] = 0; }, std::nullopt},
      {"amount below 0", [](Json& j) { j["amount"] = -1.5; }, std::nullopt},
      {"amount as text", [](Json& j) { j["amount"] = "10"; }, std::nullopt},
      {"empty collection id", [](Json& j) { j["collection_id"] = ""; }, std::nullopt},
      {"order number missing", [](Json& j) { j.erase("order_no"); }, std::nullopt},
      {"a bare number among the invoices is skipped",
       [](Json& j) { j["invoices"] = Json::array({5, {{"invoice_no", "F-1"}, {"invoice_date", "2026-03-14T10:00:00.000Z"}}}); },
       1},
      {"invoice number not a text",
       [](Json& j) { j["invoices"] = Json::array({{{"invoice_no", 1}, {"invoice_date", "2026-03-14T10:00:00Z"}}}); },
       std::nullopt},
      {"invoice date not a date",
       [](Json& j) { j["invoices"] = Json::array({{{"invoice_no", "F"}, {"invoice_date", "yesterday"}}}); },
       std::nullopt},
      {"invoice date a number",
       [](Json& j) { j["invoices"] = Json::array({{{"invoice_no", "F"}, {"invoice_date", 20260314}}}); }, std::nullopt},
      {"invoices not a list", [](Json& j) { j["invoices"] = "x"; }, 0},
      {"metadata not an object", [](Json& j) { j["metadata"] = Json::array({1}); }, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json payload = parsed(base);
    row.edit(payload);
    const auto request = CardCollectionDeviceRequest::tryParse(payload);
    // Has to be an ASSERT: the invoice count is dereferenced below, which is valid only if both
    // optionals agree. A mismatch ends the test, so later rows do not run.
    ASSERT_EQ(request.has_value(), row.invoices.has_value());
    if (request) {
      EXPECT_EQ(request->invoices.size(), *row.invoices);
    }
  }
}

TEST(LinkPayloadRecordsTest, SalesStatusAndSnapshotReadingRules) {
  EXPECT_FALSE(tryParseSalesRelayMessage(parsed(R"({"type":"","payload":{}})")));
  EXPECT_FALSE(tryParseSalesRelayMessage(parsed(R"({"type":3})")));
  // Unlike the type, the payload may be missing; it then reads as null and the message is still
  // accepted.
  const auto nullPayload = tryParseSalesRelayMessage(parsed(R"({"type":"SaleConfirmed"})"));
  ASSERT_TRUE(nullPayload);
  EXPECT_TRUE(nullPayload->payload.is_null());

  // Status words are matched with their case: "idle" is the written form, so "Idle" is unknown.
  EXPECT_EQ(tryParseDeviceStatus(parsed(R"({"status":"Idle"})")), std::nullopt);
  EXPECT_EQ(tryParseDeviceStatus(parsed(R"({"status":1})")), std::nullopt);
  EXPECT_EQ(tryParseDeviceStatus(parsed(R"({})")), std::nullopt);

  // Permissions must be present and must be a list; a user id alone does not make a snapshot.
  EXPECT_FALSE(SlaveSessionSnapshot::tryParse(parsed(R"({"userId":"u"})")));
  EXPECT_FALSE(SlaveSessionSnapshot::tryParse(parsed(R"({"permissions":"sales"})")));
  EXPECT_FALSE(SlaveSessionSnapshot::tryParse(parsed(R"([])")));
  // Inside the list, entries that are not texts are left out, so ["a",1,"b"] gives a and b. The
  // user id 42 is dropped and not turned into the text "42", and the snapshot stays valid.
  const auto snapshot = SlaveSessionSnapshot::tryParse(parsed(R"({"permissions":["a",1,"b"],"userId":42,"userName":"Can"})"));
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->permissions, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(snapshot->userId, std::nullopt);
  EXPECT_EQ(snapshot->userName, QStringLiteral("Can"));
}

}  // namespace
}  // namespace oklavo
