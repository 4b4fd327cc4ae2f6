// Reading and writing rules of the basket wire records and the derived
// values of the basket state.

#include <vector>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "feature/basket/model/basket_requests.h"
#include "feature/basket/model/basket_response.h"
#include "feature/basket/model/basket_state.h"
#include "feature/basket/view/basket_product_count.h"
#include "feature/basket/model/parking_baskets_response.h"
#include "feature/basket/model/start_sale_request.h"
#include "feature/basket/model/start_sale_response.h"
#include "tests/support/qt_print.h"
#include "tests/support/json_text.h"

using namespace oklavo;

namespace {

using oklavo::testing::parse;

// The fragment is pasted in right after a comma, so it must hold at least one member and no
// trailing comma; an empty one would make the parse throw. Passing "quantity": 1 gives a single
// line l1 of product p1 with that quantity, under a meta with status code 200.
Json basketWithItem(const char* itemFields) {
  return Json::parse(std::string(R"({"result": {"id": "b1", "items": [{"lineId": "l1", "productId": "p1", )") +
                     itemFields + R"(}]}, "meta": {"statusCode": 200}})");
}

}  // namespace

TEST(BasketResponseReading, FieldRules) {
  struct Case {
    const char* name;
    Json body;
    // Each check dereferences the parts its own body supplies, so a case added with less in its
    // body must test for presence first.
    std::function<void(const BasketResponse&)> check;
  };
  const std::vector<Case> cases = {
      {"null result with success meta", parse(R"({"result": null, "meta": {"statusCode": 200}})"),
       [](const BasketResponse& r) {
         // Success follows the status code in meta here: a 200 with no result still counts as a
         // success, so callers must look at the result separately.
         EXPECT_FALSE(r.result);
         EXPECT_TRUE(r.isSuccess());
       }},
      {"PascalCase envelope reads as empty", parse(R"({"Result": {"id": "b1"}, "Meta": {"StatusCode": 200}})"),
       [](const BasketResponse& r) {
         // Keys match by exact case. "Result" and "Meta" are treated like unknown keys, which
         // leaves both parts empty instead of raising a read error.
         EXPECT_FALSE(r.result);
         EXPECT_FALSE(r.meta);
       }},
      {"defaults of the two flags", parse(R"({"result": {"id": "b1", "basketDiscount": {"value": 5}}})"),
       [](const BasketResponse& r) {
         // The flag is not derived from the discount object: the body carries a discount of 5, yet
         // without its own key the flag stays false.
         EXPECT_FALSE(r.result->hasBasketDiscount);
         EXPECT_FALSE(r.result->basketDiscount->isPercentage);
         EXPECT_EQ(r.result->basketDiscount->value, 5.0);
       }},
      {"missing isPaid stays none", basketWithItem(R"("quantity": 1)"),
       [](const BasketResponse& r) { EXPECT_FALSE((*r.result->items)[0].isPaid.has_value()); }},
      {"integer unit price reads as double", basketWithItem(R"("unitPrice": 12)"),
       [](const BasketResponse& r) { EXPECT_EQ((*r.result->items)[0].unitPrice, 12.0); }},
      {"status code 200.0 and count 3.9", parse(R"({"result": {"summary": {"count": 3.9}}, "meta": {"statusCode": 200.0}})"),
       [](const BasketResponse& r) {
         // Whole-number fields accept a decimal form and drop the fraction, so 200.0 reads as 200
         // and 3.9 reads as 3, not 4.
         EXPECT_EQ(r.meta->statusCode, 200);
         EXPECT_EQ(r.result->summary->count, 3);
       }},
      {"status null is none", parse(R"({"result": {"status": null}})"),
       [](const BasketResponse& r) { EXPECT_FALSE(r.result->status); }},
      {"status 6 is draftSale", parse(R"({"result": {"status": 6}})"),
       [](const BasketResponse& r) { EXPECT_EQ(r.result->status, BasketSessionStatus::draftSale); }},
      {"empty items is an empty list", parse(R"({"result": {"items": []}})"),
       [](const BasketResponse& r) {
         // The assertion comes first because the next line dereferences the list. A list that is
         // present but empty must stay distinct from a missing one.
         ASSERT_TRUE(r.result->items);
         EXPECT_TRUE(r.result->items->empty());
       }},
      {"unknown keys ignored", parse(R"({"result": {"id": "b1", "extra": [1, 2]}, "other": 1})"),
       [](const BasketResponse& r) { EXPECT_EQ(r.result->id, QStringLiteral("b1")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(BasketResponse::fromJson(c.body));
  }
}

// One wrong kind anywhere, even deep inside a line, makes the top-level read throw, so a caller
// never receives a half-filled answer. Status is stricter than a count: 1.5 is refused, where a
// count of 3.9 is cut to 3. The huge values matter because converting a double outside the integer
// range is undefined in C++, so the range has to be settled before the conversion.
TEST(BasketResponseReading, WrongKindsFailTheWholeRead) {
  const std::vector<std::pair<const char*, Json>> cases = {
      {"unit price as text", basketWithItem(R"("unitPrice": "12")")},
      {"barcode list with null", basketWithItem(R"("barcodes": ["869", null])")},
      {"barcode list with number", basketWithItem(R"("barcodes": [869])")},
      {"isPaid as number", basketWithItem(R"("isPaid": 1)")},
      {"tax element not an object", basketWithItem(R"("taxes": [18])")},
      {"status 7", parse(R"({"result": {"status": 7}})")},
      {"status as text", parse(R"({"result": {"status": "0"}})")},
      {"status 1.5", parse(R"({"result": {"status": 1.5}})")},
      {"status far outside any integer", parse(R"({"result": {"status": 7.77e47}})")},
      {"status -1e300", parse(R"({"result": {"status": -1e300}})")},
      {"result as list", parse(R"({"result": []})")},
      {"meta status as text", parse(R"({"meta": {"statusCode": "200"}})")},
      {"message not an object", parse(R"({"meta": {"messages": ["x"]}})")},
      {"items not a list", parse(R"({"result": {"items": {}}})")},
      {"hasBasketDiscount as text", parse(R"({"result": {"hasBasketDiscount": "true"}})")},
      {"customer as text", parse(R"({"result": {"customer": "c1"}})")},
  };
  for (const auto& [name, body] : cases) {
    SCOPED_TRACE(name);
    // The exception type is part of the rule: an exception of the JSON library escaping from the
    // reader would fail this check too.
    EXPECT_THROW(BasketResponse::fromJson(body), JsonReadError);
  }
  // The root itself must be an object; an empty array is an error, not an answer without result
  // and meta.
  EXPECT_THROW(BasketResponse::fromJson(Json::array()), JsonReadError);
}

// A price, quantity or line total below zero, or beyond any finite number,
// makes the whole answer malformed: nothing of it is shown or payable.
TEST(BasketResponseReading, NegativeOrNonFiniteAmountsAreMalformed) {
  // The table holds fragments, not parsed bodies, because a number such as 1e400 lies above the
  // largest double (about 1.8e308) and may already throw while parsing. Parsing inside the loop
  // keeps that throw within its own case.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"negative unit price", R"("unitPrice": -999999.99)"},
      {"negative quantity", R"("quantity": -1)"},
      {"negative line total", R"("lineTotal": -0.01)"},
      {"negative original unit price", R"("originalUnitPrice": -5)"},
      {"negative overridden unit price", R"("overriddenUnitPrice": -5)"},
      {"unit price beyond double", R"("unitPrice": 1e400)"},
      {"quantity beyond double", R"("quantity": -1e400)"},
      {"discount beyond double", R"("discount": 1e999)"},
  };
  for (const auto& [name, fields] : cases) {
    SCOPED_TRACE(name);
    // Declared outside the try block so that the read below runs outside it: the catch then covers
    // the parsing step alone and cannot swallow a wrong exception from the reader.
    Json body;
    try {
      body = basketWithItem(fields);
    } catch (const Json::exception&) {
      continue;  // a reader that refuses the number itself refuses the answer too
    }
    EXPECT_THROW(BasketResponse::fromJson(body), JsonReadError);
  }
  // Zero and positive amounts, and a negative total the server sent (the
  // state then sums its lines), are read.
  const BasketResponse fine = BasketResponse::fromJson(
      basketWithItem(R"("unitPrice": 0, "quantity": 0.5, "lineTotal": 0, "discount": 0)"));
  // Zero is the accepted lower bound for price, line total and discount, and a fractional quantity
  // such as 0.5 is ordinary.
  ASSERT_TRUE(fine.result.has_value());
  EXPECT_NO_THROW(BasketResponse::fromJson(parse(R"({"result": {"summary": {"total": -5}}})")));
}

// A name with bidirectional controls shows as it reads, never reversed.
TEST(BasketResponseReading, NamesDropBidirectionalControls) {
  const BasketResponse read = BasketResponse::fromJson(basketWithItem(
      "\"productName\": \"\u202Eilb\u00e7\u2066 Tost\u2069\", \"unitPrice\": 5, \"quantity\": 1, \"lineTotal\": 5"));
  ASSERT_TRUE(read.result && read.result->items && !read.result->items->empty());
  // The letters keep their stored order and the space before the second word survives; just the
  // three control characters are gone.
  EXPECT_EQ(read.result->items->begin()->productName, std::optional<QString>(QStringLiteral("ilbç Tost")));
}

// Comparing the dumped text pins the key order as well as the values. Unset fields are written as
// null, while the discount flag, which is not optional, is written as false.
TEST(BasketResponseWriting, NullsWrittenAndStatusAsCode) {
  BasketResult result;
  result.id = QStringLiteral("b1");
  result.status = BasketSessionStatus::cancelled;
  const Json json = BasketResponse{result, std::nullopt}.toJson();
  EXPECT_EQ(json.dump(),
            R"({"result":{"id":"b1","currencyCode":null,"items":null,"summary":null,"basketDiscount":null,)"
            R"("hasBasketDiscount":false,"correlationId":null,"customer":null,"note":null,"status":4},"meta":null})");
  // Round trip of a full line.
  const Json full = basketWithItem(R"("productName": "Ayran", "unitPrice": 12.5, "taxes": [{"taxType": 1, "rate": 10}],
      "barcodes": ["8690000000011"], "isPaid": false, "isComplimentary": true, "note": "soğuk")");
  const BasketResponse read = BasketResponse::fromJson(full);
  // Records are compared instead of texts, since the source text leaves out members, such as the
  // quantity, that the record holds as unset.
  EXPECT_EQ(BasketResponse::fromJson(read.toJson()), read);
}

// Unset fields follow two conventions: most are written as null, but the customer of a draft
// conversion and the last field of a park request are left out entirely. The extra parentheses
// around some arguments keep the macro from splitting at commas inside braces.
TEST(BasketRequests, JsonShapes) {
  // The row merge flag is not passed, so the expected true comes from its default.
  EXPECT_EQ((AddBasketItemRequest{1.0, std::nullopt, std::nullopt, QStringLiteral("p1")}.toJson().dump()),
            R"({"quantity":1.0,"basketId":null,"barcode":null,"productId":"p1","allowRowMerge":true})");
  EXPECT_EQ((UpdateQuantityRequest{QStringLiteral("b"), QStringLiteral("l"), 2.5}.toJson().dump()),
            R"({"basketId":"b","lineId":"l","quantity":2.5})");
  EXPECT_EQ((ApplyDiscountRequest{std::nullopt, 10.0, true}.toJson().dump()),
            R"({"basketId":null,"discount":10.0,"isPercentage":true})");
  EXPECT_EQ(ConvertBasketToDraftRequest{}.toJson().dump(), "{}");
  EXPECT_EQ(ConvertBasketToDraftRequest{QStringLiteral("c1")}.toJson().dump(), R"({"customerId":"c1"})");
  EXPECT_EQ((ParkBasketRequest{QStringLiteral("b"), std::nullopt, QStringLiteral("k"), std::nullopt}.toJson().dump()),
            R"({"basketId":"b","basketName":null,"categoryId":"k"})");
  EXPECT_EQ((UpdateQuantityRequest{QStringLiteral("b"), QStringLiteral("l"), 2.5}.toString()),
            QStringLiteral("UpdateQuantityRequest(basketId: b, lineId: l, quantity: 2.5)"));
  // The text "true" is not converted to a boolean; it is a read error.
  EXPECT_THROW(ConvertBasketToDraftResponse::fromJson(parse(R"({"result": "true"})")), JsonReadError);
}

TEST(StartSaleRecords, RequestJson) {
  PlannedPayment card{PaymentType::creditCard, 125.5, std::nullopt, std::nullopt};
  // A null string and an unset optional are written differently: the basket id becomes an empty
  // text, while the customer id becomes null.
  StartSaleRequest request{QString(), SaleGroup{{}, {card}, std::nullopt}, std::nullopt, QStringLiteral("c-1")};
  EXPECT_EQ(request.toJson().dump(),
            R"({"basketId":"","saleGroup":{"items":[],"plannedPayments":[{"paymentType":1,"amount":125.5,)"
            R"("foodCard":null}],"lineIds":null},"customerId":null,"correlationId":"c-1"})");
  // The received cash appears in the JSON when it is set and is otherwise left out, unlike the
  // food card, which stays as null. Here 200.0 is received for an amount of 150.0.
  PlannedPayment cash{PaymentType::cash, 150.0, std::nullopt, 200.0};
  EXPECT_EQ(cash.toJson().dump(), R"({"paymentType":0,"amount":150.0,"foodCard":null,"cashReceivedAmount":200.0})");
  PlannedPayment food{PaymentType::foodCard, 80.0, FoodCardType::multinet, std::nullopt};
  // Food card code 0 is a real choice, so it must never be treated like the null of a payment
  // without a food card.
  EXPECT_EQ(food.toJson().dump(), R"({"paymentType":2,"amount":80.0,"foodCard":0})");
  SaleGroup lines{{}, {card}, ReadOnlyList<QString>{QStringLiteral("l1")}};
  EXPECT_EQ(lines.toJson()["lineIds"].dump(), R"(["l1"])");
}

TEST(StartSaleRecords, ResponseReading) {
  const auto ok = StartSaleResponse::fromJson(parse(
      R"({"result": {"id": "s1", "paymentProvider": 2.7, "saleExportDto": {"totalAmount": 10}, "pendingPaymentSaleId": null},
          "meta": {"statusCode": 200.0, "messages": [{"type": 1, "message": "ok"}]}})"));
  EXPECT_TRUE(ok.isSuccess());
  // The provider code is cut like the other whole numbers, 2.7 to 2, while the export object is
  // kept as JSON and read by key.
  EXPECT_EQ(ok.result->paymentProvider, 2);
  EXPECT_EQ((*ok.result->saleExportDto)["totalAmount"], 10);
  // The inner statusCode is spelled correctly, but it is never reached because the outer "Meta"
  // key does not match.
  const auto capital = StartSaleResponse::fromJson(parse(R"({"Result": {"id": "s1"}, "Meta": {"statusCode": 200}})"));
  EXPECT_FALSE(capital.result);
  EXPECT_FALSE(capital.meta);
  for (const char* bad : {R"({"meta": {"messages": [1]}})", R"({"meta": {"statusCode": "200"}})",
                          R"({"result": []})", R"({"result": {"saleExportDto": []}})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(StartSaleResponse::fromJson(parse(bad)), JsonReadError);
  }
}

TEST(ParkingRecords, Reading) {
  const auto list = ParkingBasketsResponse::fromJson(parse(
      R"({"result": {"items": [{"id": "pk1", "name": "Masa yanı", "itemCount": 2.9, "firstParkDate": "2024-05-01T10:00:00Z",
          "products": [{"productId": "p1", "quantity": 1.5}]}], "totalPageCount": 1},
          "meta": {"statusCode": 200}})"));
  const ParkingBasket& basket = (*list.result->items)[0];
  EXPECT_EQ(basket.itemCount, 2);
  // Quantities of a parked basket's products are whole numbers, so 1.5 reads as 1; a line of the
  // open basket keeps its fraction.
  EXPECT_EQ((*basket.products)[0].quantity, 1);
  EXPECT_TRUE(basket.firstParkDate->isValid());
  EXPECT_THROW(ParkingBasketsResponse::fromJson(parse(R"({"result": {"items": [{"totalPrice": "5"}]}})")), JsonReadError);
  // The result of a delete is a bare boolean, not an object.
  EXPECT_EQ(DeleteParkingBasketResponse::fromJson(parse(R"({"result": true})")).result, true);
}

TEST(BasketStateDerived, Values) {
  BasketState s;
  auto line = [](const char* id, const char* product, double qty, double total, bool paid = false, bool free = false) {
    BasketItem item;
    item.lineId = QString::fromLatin1(id);
    item.productId = QString::fromLatin1(product);
    item.quantity = qty;
    item.lineTotal = total;
    item.isPaid = paid;
    item.isComplimentary = free;
    return item;
  };
  s.items.insert(line("l1", "p1", 0.5, 10));
  s.items.insert(line("l2", "p1", 2.0, 20, true));
  s.items.insert(line("l3", "p2", 1.0, 5, false, true));
  // Paid and complimentary lines owe nothing: l2 (20) and l3 (5) drop out, leaving the 10 of l1.
  // The quantity below still counts all three lines, 0.5 + 2 + 1 = 3.5.
  EXPECT_EQ(s.totalAmount(), 10.0);
  EXPECT_EQ(s.totalQuantity(), 3.5);
  EXPECT_EQ(s.displayCount(), 4);  // 3.5 rounds away from zero
  // Values from the server take precedence over those computed from the lines: the count goes from
  // 4 to 1 here, and the total from 10 to 99 further down.
  s.serverCount = 1;
  EXPECT_EQ(s.displayCount(), 1);
  s.serverTotal = 99.0;
  EXPECT_EQ(s.totalAmount(), 99.0);
  // Two lines share product p1. The lookup gives the one inserted first, whereas the product
  // quantity adds both, 0.5 + 2.0 = 2.5, including the paid line.
  EXPECT_EQ(s.getProductItem(QStringLiteral("p1"))->lineId, QStringLiteral("l1"));
  EXPECT_EQ(s.getProductQuantity(QStringLiteral("p1")), 2.5);
  EXPECT_TRUE(s.hasPayableItems());
  // Currency codes match regardless of case, and one without a symbol of its own, such as GBP
  // here, falls back to the lira sign.
  s.currencyCode = QStringLiteral("usd");
  EXPECT_EQ(s.currencySymbol(), QStringLiteral("$"));
  s.currencyCode = QStringLiteral("GBP");
  EXPECT_EQ(s.currencySymbol(), QStringLiteral("₺"));
  // An unset status does not make the session stale; of the two statuses tried next, the draft
  // sale does and the pending payment does not.
  EXPECT_FALSE(s.isStaleTableSession());
  s.basketStatus = BasketSessionStatus::draftSale;
  EXPECT_TRUE(s.isStaleTableSession());
  s.basketStatus = BasketSessionStatus::paymentPending;
  EXPECT_FALSE(s.isStaleTableSession());
}

// The summaries count a line sold by weight or another measure as one
// product; lines sold by the piece add their quantities.
TEST(BasketStateDerived, ProductCountCountsAMeasuredLineAsOne) {
  struct Line {
    const char* unit;
    double quantity;
  };
  // Units are compared without regard to case or surrounding spaces. In the fourth row "Kg", " gr
  // " and "LT" count one each, giving 3 and not 253.5; in the last row 12.5 of "m2" counts as one,
  // plus one piece, giving 2.
  const struct {
    std::vector<Line> lines;
    double products;
  } cases[] = {
      {{}, 0.0},
      {{{"ADET", 2}, {"ADET", 3}}, 5.0},
      {{{"ADET", 2}, {"KG", 0.25}}, 3.0},
      {{{"Kg", 1.5}, {" gr ", 250}, {"LT", 2}}, 3.0},
      {{{"", 1.5}, {"Paket", 2}}, 3.5},
      {{{"m2", 12.5}, {"adet", 1}}, 2.0},
  };
  for (const auto& c : cases) {
    BasketState s;
    int n = 0;
    double total = 0;
    for (const Line& l : c.lines) {
      BasketItem item;
      item.lineId = QString::number(++n);
      item.productId = item.lineId;
      item.unit = QString::fromUtf8(l.unit);
      item.quantity = l.quantity;
      total += l.quantity;
      s.items.insert(item);
    }
    // Exact comparison of doubles works because quantities such as 0.25, 1.5 and 12.5 have exact
    // binary forms. New rows should keep to such values.
    EXPECT_EQ(basketProductCount(s), c.products) << n;
    EXPECT_EQ(s.totalQuantity(), total) << "the sum of the quantities stays as it was";
  }
}

TEST(BasketStateValues, EqualityAndTextForms) {
  // The message takes part in equality, so two different errors in a row count as a change of
  // state.
  EXPECT_NE(BasketOperationState::error(QStringLiteral("a")), BasketOperationState::error(QStringLiteral("b")));
  EXPECT_EQ(BasketOperationState::error(QStringLiteral("a")).toString(),
            QStringLiteral("BasketOperationState.error(message: a)"));
  EXPECT_EQ(BasketOperationState::idle().toString(), QStringLiteral("BasketOperationState.idle()"));
  EXPECT_EQ(BasketState::initial(), BasketState());
  // Line maps compare by entries, not by order.
  BasketItem a;
  a.lineId = QStringLiteral("a");
  BasketItem b;
  b.lineId = QStringLiteral("b");
  BasketItems first;
  first.insert(a);
  first.insert(b);
  BasketItems second;
  second.insert(b);
  second.insert(a);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(BasketItem{}.toString().startsWith(QStringLiteral("BasketItem(lineId: ")));
  EXPECT_EQ((Tax{1, 18.0}.toString()), QStringLiteral("Tax(taxType: 1, rate: 18.0)"));
  // Equality of these alerts ignores the product and the last number: x has no product and 1.0, y
  // has one and 3.0, yet they are equal because the first two fields match.
  ZeroPriceAlertItem x{QStringLiteral("p"), QStringLiteral("n"), std::nullopt, 1.0};
  ZeroPriceAlertItem y{QStringLiteral("p"), QStringLiteral("n"), Product{}, 3.0};
  EXPECT_EQ(x, y);
}
