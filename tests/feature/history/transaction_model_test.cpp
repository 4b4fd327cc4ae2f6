// The readers of the transaction history's wire records: times with and
// without a zone shown in the shop's zone, the tolerant activity row, the
// page and its filter groups, the strict meta, and the detail in its
// several shapes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/json_read.h"
#include "feature/history/model/transaction_model.h"
#include "tests/support/qt_print.h"
#include "tests/support/json_text.h"

namespace oklavo {
namespace {

using testing::parse;

// Each row is read into an instant and then written out in the row's own zone, day first and cut
// to the minute, so both steps are covered at once. The row for 04:15:30-03:00 is 07:15:30 UTC,
// and Istanbul, three hours ahead, shows 10:15.
TEST(ActivityTime, OffsetsAreKeptAndShownInTheShopZone) {
  // The zones are looked up by name in the platform's time zone data, so both are asserted first.
  // Without that data the rows below would fail for a reason that has nothing to do with the
  // reader.
  const QTimeZone istanbul(QByteArrayLiteral("Europe/Istanbul"));
  const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
  ASSERT_TRUE(istanbul.isValid());
  ASSERT_TRUE(berlin.isValid());
  struct Case {
    const char* text;
    QTimeZone zone;
    const char* shown;  // "" for no time
  } cases[] = {
      {"2024-05-01T10:15:30+03:00", istanbul, "01/05/2024 10:15"},
      {"2024-05-01T10:15:30.123+03:00", istanbul, "01/05/2024 10:15"},
      {"2024-05-01T07:15:30Z", istanbul, "01/05/2024 10:15"},
      {"2024-05-01T07:15:30.5Z", istanbul, "01/05/2024 10:15"},
      // No zone: the fields are UTC.
      {"2024-05-01T07:15:30", istanbul, "01/05/2024 10:15"},
      {"2024-05-01 07:15:30", istanbul, "01/05/2024 10:15"},
      {"2024-05-01T10:15:30+0300", istanbul, "01/05/2024 10:15"},
      {"2024-05-01T04:15:30-03:00", istanbul, "01/05/2024 10:15"},
      // The turn of a year, either way.
      {"2024-12-31T22:30:00Z", istanbul, "01/01/2025 01:30"},
      {"2025-01-01T01:30:00+03:00", istanbul, "01/01/2025 01:30"},
      {"2025-01-01T00:30:00+03:00", berlin, "31/12/2024 22:30"},
      // Across a clock change (Berlin: 31 March 2024, 02:00 -> 03:00).
      {"2024-03-31T00:30:00Z", berlin, "31/03/2024 01:30"},
      {"2024-03-31T01:30:00Z", berlin, "31/03/2024 03:30"},
      {"2024-10-27T00:30:00Z", berlin, "27/10/2024 02:30"},
      {"2024-10-27T01:30:00Z", berlin, "27/10/2024 02:30"},
      {"2024-01-31", istanbul, ""},
      {"2024-13-31T10:00:00Z", istanbul, ""},
      {"not a date at all!!", istanbul, ""},
  };
  // The two October rows for Berlin are different instants with the same text: 00:30 UTC is 02:30
  // in summer time (+2), and 01:30 UTC is 02:30 again in winter time (+1).
  for (const auto& c : cases) {
    const auto instant = transaction_json::dateTime(QString::fromLatin1(c.text));
    // An empty expected text marks a row whose input must give no instant. The loop moves on here,
    // because the lines below dereference the result.
    if (!*c.shown) {
      EXPECT_FALSE(instant) << c.text;
      continue;
    }
    // Fatal on purpose: dereferencing an empty optional on the next line would be undefined
    // behaviour.
    ASSERT_TRUE(instant) << c.text;
    EXPECT_EQ(activityTimeText(*instant, c.zone), QString::fromLatin1(c.shown)) << c.text;
  }
  // Two texts of one instant are one time.
  EXPECT_EQ(transaction_json::dateTime(QStringLiteral("2024-05-01T10:15:30+03:00")),
            transaction_json::dateTime(QStringLiteral("2024-05-01T07:15:30Z")));
}

// Each line feeds the row reader a tiny object and checks one rule: which key wins, which kinds
// are converted, and where tolerance ends and the reader throws.
TEST(ActivityRow, ReadsTolerantly) {
  using transaction_json::itemFromJson;
  // A null under the first spelling does not count as a value, so the reader goes on to the
  // capitalised key, and its text "2" becomes the number 2.
  EXPECT_EQ(itemFromJson(parse(R"j({"activityStatus": null, "ActivityStatus": "2"})j")).activityStatus, 2);
  // The plain "status" key serves as well, and a fraction is cut rather than rounded: 3.7 gives 3,
  // not 4.
  EXPECT_EQ(itemFromJson(parse(R"j({"status": 3.7})j")).activityStatus, 3);
  // With no employee in the row, the cashier id alone makes one: the number 17 becomes the text id
  // "17" and the name stays unset.
  const TransactionItem cashier = itemFromJson(parse(R"j({"cashierId": 17})j"));
  ASSERT_TRUE(cashier.employee);
  EXPECT_EQ(cashier.employee->id, QStringLiteral("17"));
  EXPECT_FALSE(cashier.employee->name);
  // An employee key that is present shuts out the cashier id even when its value is only a text.
  // The row then has no employee at all, and nothing is thrown.
  EXPECT_FALSE(itemFromJson(parse(R"j({"cashierId": 17, "employee": "Ayşe"})j")).employee);
  // A mistyped employee object is read again tolerantly.
  const auto tolerant = itemFromJson(parse(R"j({"employee": {"id": 5, "name": "Ayşe"}})j")).employee;
  ASSERT_TRUE(tolerant);
  // The numeric id 5 is what makes this object mistyped; the second reading turns it into text.
  EXPECT_EQ(tolerant->id, QStringLiteral("5"));
  EXPECT_EQ(itemFromJson(parse(R"j({"totalAmount": {"value": "12.5"}})j")).totalAmount->value, 12.5);
  // The key "amount" fills the total when "totalAmount" is absent.
  EXPECT_EQ(itemFromJson(parse(R"j({"amount": {"value": 7}})j")).totalAmount->value, 7.0);
  // Tolerance stops at a number that cannot be read. "12.5" above is accepted as text, but a
  // decimal comma makes the whole row throw, and the page reader relies on such a throw to drop
  // the row.
  EXPECT_THROW(itemFromJson(parse(R"j({"totalAmount": {"value": "12,5"}})j")), JsonReadError);
  // An invoice number by itself is enough to make an invoice, whose link then stays unset.
  const auto invoice = itemFromJson(parse(R"j({"invoiceNumber": "A-1"})j")).invoice;
  ASSERT_TRUE(invoice);
  EXPECT_EQ(invoice->invoiceNumber, QStringLiteral("A-1"));
  EXPECT_FALSE(invoice->url);
  // A status text may carry its number in brackets after the name and is still recognised.
  EXPECT_EQ(itemFromJson(parse(R"j({"paymentStatus": "Partial (20)"})j")).paymentStatus, InvoicePaymentStatus::partial);
  // A number that stands for no payment status leaves the field empty instead of failing the row.
  EXPECT_FALSE(itemFromJson(parse(R"j({"paymentStatus": 2})j")).paymentStatus);
  // The capitalised key is read here too, and a number written with a fraction of zero counts as
  // its whole number.
  EXPECT_EQ(itemFromJson(parse(R"j({"PaymentStatus": 30.0})j")).paymentStatus, InvoicePaymentStatus::paid);
  // Identifiers and types are kept as text, so the number 42 and the boolean true are turned into
  // "42" and "true".
  EXPECT_EQ(itemFromJson(parse(R"j({"id": 42, "type": true})j")).id, QStringLiteral("42"));
  EXPECT_EQ(itemFromJson(parse(R"j({"id": 42, "type": true})j")).type, QStringLiteral("true"));
  // A date without a time gives no instant, as in the time table above, and the row survives
  // without it.
  EXPECT_FALSE(itemFromJson(parse(R"j({"date": "2024-01-31"})j")).date);
}

// One bad entry must not cost the user the page. The reply mixes good and bad rows, numbers
// written as text or with a fraction, and filter groups of several shapes.
TEST(ActivityPage, DropsBadRowsAndReadsFilterGroups) {
  const TransactionResponse reply = TransactionResponse::fromJson(parse(R"j({
    "result": {"items": [{"id": "a"}, 5, {"id": "b", "totalAmount": {"value": "x"}}, {"id": "c"}],
               "totalCount": "31", "totalPageCount": 3.0, "currentPage": 1,
               "filters": [{"filterType": 4, "filterValues": [{"id": 1, "name": "Bekliyor"}, "bare"]},
                           {"filterType": 12}, {"filterType": "Staff"}, 7]},
    "meta": {"statusCode": 200.0, "messages": []}})j"));
  ASSERT_TRUE(reply.result && reply.result->items);
  // Of the four entries, the bare 5 is no object and row "b" has an unreadable total. Both are
  // dropped, so "a" and "c" close up and "c" sits at index 1.
  ASSERT_EQ(reply.result->items->size(), 2u);
  EXPECT_EQ((*reply.result->items)[1].id, QStringLiteral("c"));
  EXPECT_EQ(reply.result->totalCount, 31);
  EXPECT_EQ(reply.result->totalPageCount, 3);
  // Only the bare 7 is dropped. A group that has a type but no values is kept, so three of the
  // four entries remain.
  ASSERT_EQ(reply.result->filters.size(), 3u);
  // The numeric type 4 is turned into its name, while 12, which has none, is kept as the text "12"
  // further down.
  EXPECT_EQ(reply.result->filters[0].filterType, QStringLiteral("SaleStatus"));
  // The bare text among the values is dropped, and the numeric id of the other value becomes text.
  ASSERT_EQ(reply.result->filters[0].filterValues.size(), 1u);
  EXPECT_EQ(reply.result->filters[0].filterValues[0].id, QStringLiteral("1"));
  EXPECT_EQ(reply.result->filters[1].filterType, QStringLiteral("12"));
  EXPECT_EQ(reply.meta->statusCode, 200);

  // An "items" of the wrong kind reads as no list at all, which callers can tell from the empty
  // list of the next line.
  EXPECT_FALSE(TransactionResponse::fromJson(parse(R"j({"result": {"items": "x"}})j")).result->items);
  EXPECT_TRUE(TransactionResponse::fromJson(parse(R"j({"result": {"items": []}})j")).result->items->empty());
  // A meta of the wrong shape empties the whole reply.
  EXPECT_EQ(TransactionResponse::fromJson(parse(R"j({"result": {"items": []}, "meta": {"statusCode": "200"}})j")),
            TransactionResponse{});
  // A body that is not an object does not throw here; it gives the same reply as a
  // default-constructed one.
  EXPECT_EQ(TransactionResponse::fromJson(parse(R"j([1, 2])j")), TransactionResponse{});
}

// Covers both directions between people and filter groups: building the groups when the back-end
// sends none, and taking staff and sales points back out of groups.
TEST(ActivityFilters, FallbackGroupsAndStaffFromGroups) {
  const auto groups = defaultTransactionFiltersWhenEmpty({Employee{QString(), QStringLiteral("Boş")}}, {});
  // The groups come in a fixed order and number. The one employee given has an empty id and is
  // left out, yet the Staff group itself stays, in first place and without values.
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].filterType, QStringLiteral("Staff"));
  EXPECT_TRUE(groups[0].filterValues.empty());
  EXPECT_EQ(groups[1].filterValues.size(), 7u);
  EXPECT_EQ(groups[2].filterType, QStringLiteral("SaleStatus"));
  EXPECT_EQ(groups[3].filterValues.size(), 2u);

  // A later Staff group replaces an earlier one instead of adding to it: u1 is gone and u2 and u3
  // remain. The type is compared with its case, otherwise the last group, "staff", would have left
  // x.
  const auto [staff, points] = employeesAndSalesPointsFromFilters(
      {{QStringLiteral("Staff"), {{QStringLiteral("u1"), {}}}},
       {QStringLiteral("Staff"), {}},
       {QStringLiteral("Staff"), {{QStringLiteral("u2"), {}}, {QStringLiteral("u3"), {}}}},
       {QStringLiteral("staff"), {{QStringLiteral("x"), {}}}}});
  ASSERT_EQ(staff.size(), 2u);
  EXPECT_EQ(staff[0].id, QStringLiteral("u2"));
  EXPECT_TRUE(points.empty());
}

// These lists do not convert as the activity row does: a numeric id, which a row turns into text,
// throws here, and so does a lone object in place of the list.
TEST(ActivityLists, StaffAndSalesPointsAreStrict) {
  EXPECT_EQ(EmployeeResponse::fromJson(parse(R"j({"result": [{"id": "u1", "name": "Ayşe"}]})j")).result.size(), 1u);
  EXPECT_THROW(EmployeeResponse::fromJson(parse(R"j({"result": [{"id": 1}]})j")), JsonReadError);
  EXPECT_THROW(SalesPointResponse::fromJson(parse(R"j({"result": {"salesPointId": "1"}})j")), JsonReadError);
}

// The detail arrives in several shapes, and the reader fills the missing parts from those present.
// `d` is replaced as a whole for each shape, so nothing carries over from one to the next.
TEST(ActivityDetailReader, ReadsItsShapes) {
  // Products from "items"; the reply's group is ignored.
  auto d = TransactionDetailResult::fromJson(parse(R"j({"items": [{"productName": "Çay", "quantity": "1.5"},
      {"productName": "Simit"}], "saleGroup": {"items": [{"productName": "other"}]}})j"));
  ASSERT_EQ(d.items.size(), 2u);
  EXPECT_EQ(d.items[0].quantity, 1.5);
  ASSERT_TRUE(d.saleGroup);
  // The group is made from the top-level items, so it holds the same two products and not the
  // single "other" that the reply's own group lists.
  EXPECT_EQ(d.saleGroup->items.size(), 2u);

  // Payments from the group's planned payments.
  d = TransactionDetailResult::fromJson(parse(R"j({"saleGroup": {"plannedPayments": [{"paymentType": 1, "amount": 50}]}})j"));
  ASSERT_EQ(d.paymentBreakdowns.size(), 1u);
  // The planned payment's number 1 becomes its label, and its bare amount 50 becomes a money value
  // without a currency.
  EXPECT_EQ(d.paymentBreakdowns[0].paymentType, QStringLiteral("Kredi Kartı"));
  EXPECT_EQ(d.paymentBreakdowns[0].amount->value, 50.0);
  EXPECT_FALSE(d.paymentBreakdowns[0].amount->currency);
  // The detail's payment type is a list, collected from the breakdowns just built.
  EXPECT_EQ(d.paymentType.toVector(), std::vector<QString>{QStringLiteral("Kredi Kartı")});

  // Breakdowns: a text cut at its first blank.
  d = TransactionDetailResult::fromJson(
      parse(R"j({"items": [{"productName": "Çay"}], "paymentBreakdowns": [{"paymentType": "CreditCard (1)", "amount": 5}]})j"));
  EXPECT_EQ(d.paymentBreakdowns[0].paymentType, QStringLiteral("CreditCard"));
  // The group's planned payment is derived from the breakdown: the name left after the cut is
  // mapped back to the number 1.
  EXPECT_EQ(d.saleGroup->plannedPayments[0].paymentType, 1);
  d = TransactionDetailResult::fromJson(
      parse(R"j({"items": [{"productName": "Çay"}], "paymentBreakdowns": [{"paymentType": "Kredi Kartı"}]})j"));
  // The cut applies to a label with a blank in it as well. The remaining first word matches no
  // payment type, so the derived planned payment has none.
  EXPECT_EQ(d.paymentBreakdowns[0].paymentType, QStringLiteral("Kredi"));
  EXPECT_FALSE(d.saleGroup->plannedPayments[0].paymentType);

  // Kinds.
  struct Kind {
    // "type" takes precedence over "activityType", as number, numeric text or object with a name.
    // An "activityType" text is matched by the name before its bracket, and the unlisted number 9
    // gives an empty text, not an error.
    const char* json;
    const char* type;
  } kinds[] = {{R"j({"type": 3, "activityType": 4})j", "Avans Tahsilatı"},
               {R"j({"type": "3", "activityType": 4})j", "Avans Tahsilatı"},
               {R"j({"type": {"name": "Sale"}})j", "Sale"},
               {R"j({"activityType": "DirectCashCollection (5)"})j", "Ödeme"},
               {R"j({"activityType": 9})j", ""}};
  for (const auto& k : kinds) {
    EXPECT_EQ(TransactionDetailResult::fromJson(parse(k.json)).type, QString::fromUtf8(k.type)) << k.json;
  }
  EXPECT_EQ(TransactionDetailResult::fromJson(parse(R"j({"status": "Cancelled (3)"})j")).status, SalesStatus::cancelled);
  // A bare number 4 sets no status and does not throw, whereas the text form above is matched.
  EXPECT_FALSE(TransactionDetailResult::fromJson(parse(R"j({"status": 4})j")).status);

  // Totals.
  d = TransactionDetailResult::fromJson(parse(R"j({"discountedTotal": {"value": 90, "currency": "TRY"}})j"));
  // Without a total of its own, the detail takes the value from the discounted total but leaves
  // the formatted text unset. A total read from "amount", below, gets its text composed of value
  // and currency.
  EXPECT_EQ(d.totalAmount->value, 90.0);
  EXPECT_FALSE(d.totalAmount->formattedValue);
  // The extra parentheses keep the comma inside the braces from being taken as a macro argument
  // separator.
  EXPECT_EQ(d.discountedTotal, (Money{90.0, QStringLiteral("TRY")}));
  d = TransactionDetailResult::fromJson(parse(R"j({"amount": {"value": 100, "currency": "TRY"}})j"));
  EXPECT_EQ(d.totalAmount->value, 100.0);
  EXPECT_EQ(d.totalAmount->formattedValue, QStringLiteral("100 TRY"));

  // What fails the whole detail.
  for (const char* bad : {R"j({"customer": {"id": 5}})j", R"j({"invoice": "A-1", "invoiceNumber": "A-1"})j",
                          R"j({"employee": "Ayşe"})j", R"j({"items": [{"quantity": "1,5"}]})j",
                          R"j({"payments": [{"amount": 5}]})j"}) {
    // An amount that is a bare number is refused under "payments", although "plannedPayments"
    // above takes one. An employee given as text fails only while no separate employee name
    // accompanies it, as the next check shows.
    EXPECT_THROW(TransactionDetailResult::fromJson(parse(bad)), JsonReadError) << bad;
  }
  EXPECT_NO_THROW(TransactionDetailResult::fromJson(parse(R"j({"employee": "Ayşe", "employeeName": "Ayşe"})j")));
}

// The text of the read error `read` throws for `body`, or "" when it reads.
template <typename Read>
std::string readError(Read read, const char* body) {
  // Just the read error is caught, so an exception of another type still fails the test that
  // called this.
  try {
    read(parse(body));
  } catch (const JsonReadError& e) {
    // The text is copied into the returned string, so it outlives the exception.
    return e.what();
  }
  return {};
}

// Compares the written text exactly, which pins the order of the keys and the nulls as well as the
// values: absent fields are written as null, absent messages as an empty list.
TEST(ActivityMeta, ReadsStrictlyAndWritesEveryKey) {
  const struct {
    const char* body;
    const char* written;
  } cases[] = {
      {R"j({})j", R"j({"responseDateTime":null,"elapsedTime":null,"statusCode":null,"messages":[],"errorCode":null})j"},
      {R"j({"responseDateTimeOffset":"b","statusCode":200.7,"messages":[{"type":3,"message":"m"},{}],"errorCode":"E"})j",
       R"j({"responseDateTime":"b","elapsedTime":null,"statusCode":200,)j"
       R"j("messages":[{"type":"3","message":"m"},{"type":null,"message":null}],"errorCode":"E"})j"},
      {R"j({"responseDateTime":"a","responseDateTimeOffset":"b","elapsedTime":"1ms","statusCode":1e30})j",
       R"j({"responseDateTime":"a","elapsedTime":"1ms","statusCode":null,"messages":[],"errorCode":null})j"},
  };
  // Traced rows: the status 200.7 is cut to 200, and 1e30, too large for an integer, is written as
  // null. The offset spelling of the time is used only when the plain key is absent, so "b" loses
  // to "a", and the result goes out under the plain key.
  for (const auto& c : cases) EXPECT_EQ(TransactionMeta::fromJson(parse(c.body)).toJson().dump(), c.written) << c.body;

  const struct {
    const char* body;
    // The expected texts name the key and both kinds, so a changed wording in the reader shows up
    // here.
    const char* error;
  } refused[] = {
      {R"j([])j", "TransactionMeta: expected object, got array"},
      {R"j({"statusCode":"200"})j", "statusCode: expected number, got string"},
      {R"j({"messages":{}})j", "messages: expected array, got object"},
      {R"j({"messages":[1]})j", "messages[]: expected object, got number"},
      {R"j({"messages":[{"message":1}]})j", "message: expected text, got number"},
      {R"j({"responseDateTimeOffset":1})j", "responseDateTimeOffset: expected text, got number"},
  };
  for (const auto& r : refused) EXPECT_EQ(readError(&TransactionMeta::fromJson, r.body), r.error) << r.body;
  // Lists of staff and of sales points let the error through, while the transaction reply checked
  // next swallows it.
  EXPECT_EQ(readError(&EmployeeResponse::fromJson, R"j({"result":[1]})j"), "result[]: expected object, got number");
  EXPECT_EQ(readError(&SalesPointResponse::fromJson, R"j({"meta":[]})j"), "TransactionMeta: expected object, got array");
  // The readable total count of 3 is lost along with the bad meta.
  EXPECT_EQ(TransactionResponse::fromJson(parse(R"j({"result":{"totalCount":3},"meta":{"statusCode":"x"}})j")),
            TransactionResponse{})
      << "a meta of the wrong shape empties the whole reply";
}

// First a detail is read and written again, to show which keys are its own and what it derives;
// then come the shapes that are refused, each with its exact message.
TEST(ActivityDetailReader, WritesItsOwnKeysAndRefusesABadGroup) {
  const TransactionDetailResult d = TransactionDetailResult::fromJson(parse(R"j({"id":"t1","originalId":"o1",
      "operationId":"op","items":[{"productName":"Çay","quantity":2,"unitPrice":"5"}],
      "payments":[{"paymentType":"Nakit","amount":{"value":10,"currency":"TRY"},"info":"x"}],
      "customer":{"id":"c1","name":"Ayşe"},"operationDate":"2024-05-01T10:00:00+03:00","tableName":"M1",
      "discountedTotal":{"value":10,"currency":"TRY"},"status":2})j"));
  // The output differs from the input on purpose: "originalId" and "status" are not written,
  // "payments" comes out as "paymentBreakdowns", and 10:00 at +03:00 is written as 07:00 UTC with
  // milliseconds. The sale group, the total and the customer name are derived, with the payment's
  // info placed in the planned payment's "foodCard".
  EXPECT_EQ(d.toJson().dump(),
            R"j({"id":"t1","operationId":"op","items":[{"productId":null,"productName":"Çay","unit":null,"unitPrice":5.0,)j"
            R"j("originalUnitPrice":null,"quantity":2.0,"discount":null,"discountPercentage":null,"imageUrl":null,)j"
            R"j("lineTotal":null,"taxRate":null}],"paymentBreakdowns":[{"paymentType":"Nakit",)j"
            R"j("amount":{"value":10.0,"currency":"TRY"},"info":"x","transactionReference":null}],)j"
            R"j("customer":{"id":"c1","name":"Ayşe"},"employeeName":null,"salesPointName":null,"invoiceNumber":null,)j"
            R"j("invoiceUrl":null,"discountedTotal":{"value":10.0,"currency":"TRY"},"originalTotal":null,)j"
            R"j("operationDate":"2024-05-01T07:00:00.000Z","type":null,"saleGroup":{"items":[{"productId":null,)j"
            R"j("productName":"Çay","unit":null,"unitPrice":5.0,"originalUnitPrice":null,"quantity":2.0,"discount":null,)j"
            R"j("discountPercentage":null,"imageUrl":null,"lineTotal":null,"taxRate":null}],)j"
            R"j("plannedPayments":[{"paymentType":0,"amount":10.0,"foodCard":"x"}]},"totalAmount":{"value":10.0,)j"
            R"j("formattedValue":null,"originalValue":null,"discountAmount":null,"discountPercentage":null},)j"
            R"j("customerName":"Ayşe","paymentType":["Nakit"],"tableName":"M1","locationName":null})j");

  const struct {
    const char* body;
    const char* error;
  } refused[] = {
      {R"j({"saleGroup":[]})j", "saleGroup: expected object, got array"},
      {R"j({"saleGroup":{"items":{}}})j", "saleGroup.items: expected array, got object"},
      {R"j({"saleGroup":{"items":[1]}})j", "saleGroup.items[]: expected object, got number"},
      {R"j({"saleGroup":{"plannedPayments":[[]]}})j", "saleGroup.plannedPayments[]: expected object, got array"},
      {R"j({"saleGroup":{"plannedPayments":[{"amount":"5"}]}})j", "amount: expected number, got string"},
      {R"j({"payments":[{"amount":5}]})j", "payments[].amount: expected object, got number"},
      {R"j({"payments":[{"info":5}]})j", "info: expected text, got number"},
  };
  // Wrong containers are reported with their path, such as saleGroup.items[], while a wrong field
  // inside an entry may be reported by its bare key.
  for (const auto& r : refused) EXPECT_EQ(readError(&TransactionDetailResult::fromJson, r.body), r.error) << r.body;
  // The item reader itself gives an empty item for a value that is no object, so the refusal of a
  // bare entry in the list above comes from the group's reader.
  EXPECT_EQ(SaleItem::fromJson(parse(R"j("Çay")j")), SaleItem{});
  EXPECT_EQ(TransactionDetailResponse::fromJson(parse(R"j({"result":"x"})j")), TransactionDetailResponse{});
  // Unlike the activity page's reply, which is emptied by a bad meta, the detail's reply throws. A
  // bad result alone, one line up, just leaves it empty.
  EXPECT_EQ(readError(&TransactionDetailResponse::fromJson, R"j({"meta":[]})j"),
            "TransactionMeta: expected object, got array");
}

TEST(ActivityDetailReader, PaymentTypeNamesRoundTrip) {
  using namespace transaction_detail_json;
  // Numbers without a label, such as 17 and -2, must survive as well, so the text made for them
  // has to carry the number.
  for (qint64 n : {0, 1, 2, 3, 4, 17, -2}) EXPECT_EQ(paymentTypeStringToInt(paymentTypeIntToString(n)), n) << n;
  EXPECT_EQ(paymentTypeStringToInt(QStringLiteral(" Kredi Kartı ")), 1);
  // An unknown name gives no number rather than 0, which would be read as cash.
  EXPECT_FALSE(paymentTypeStringToInt(QStringLiteral("Havale")));
}

}  // namespace
}  // namespace oklavo
