// The PAVO answer model, the sale data reader, the commit mapping, the
// request payloads and the gateway's classification: pure functions, driven
// by tables of answers.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/payment_device/pavo/pavo_payload_mapper.h"
#include "core/payment_device/pavo/pavo_payment_gateway.h"
#include "core/payment_device/pavo/pavo_payment_response.h"
#include "core/payment_device/pavo/pavo_suspended_sales.h"
#include "core/payment_device/pavo/pavo_values.h"
#include "core/payment_flow/pavo_suspended_sale_flow.h"
#include "tests/support/manual_clock.h"
#include "tests/support/json_text.h"

namespace oklavo {
namespace {

using testing::parse;
// Builds the response from the text as PAVO would send it, so the tables go through the real
// reader and not through hand-set fields.
PavoPaymentResponse answer(const char* text) { return PavoPaymentResponse::fromJson(parse(text)); }

// One answer with the value expected from each getter. No row has more than one getter true, and
// all four may be false: an error or an unknown status is neither failed nor pending, and callers
// have to handle that case.
struct RuleCase {
  const char* name;
  const char* json;
  bool successful;
  bool pending;
  bool abandoned;
  bool failed;
  // The name decisionRule() gives for the branch that decided. It separates rows whose getters are
  // all alike, such as hasError and repeatedOrderNo.
  const char* rule;
};

class PavoResponseRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PavoResponseRules, GettersAndRule) {
  const RuleCase& c = GetParam();
  const PavoPaymentResponse r = answer(c.json);
  EXPECT_EQ(r.isSuccessful(), c.successful);
  EXPECT_EQ(r.isPending(), c.pending);
  EXPECT_EQ(r.isAbandoned(), c.abandoned);
  EXPECT_EQ(r.isFailed(), c.failed);
  EXPECT_EQ(r.decisionRule().toStdString(), c.rule);
}

// A missing HasError counts as an error; the text "false" is accepted but "False" is not. A real
// status is cut, so 6.9 reads as 6. With status 2 the payments decide: 60 + 40 covers 100 and
// succeeds, 99.99 does not and stays pending, and a payment with status 5 adds nothing. Code 210
// without an error does not override a successful status. Data may also be JSON text, and
// unreadable text leaves no status at all.
INSTANTIATE_TEST_SUITE_P(
    Answers, PavoResponseRules,
    ::testing::Values(
        RuleCase{"NoHasErrorIsAnError", R"({"Data":{"StatusId":5}})", false, false, false, false, "hasError"},
        RuleCase{"HasErrorTextFalse", R"({"HasError":"false","Data":{"StatusId":5}})", true, false, false, false,
                 "successStatusId"},
        RuleCase{"HasErrorTextFalseCapitalIsMissing", R"({"HasError":"False","Data":{"StatusId":5}})", false, false,
                 false, false, "hasError"},
        RuleCase{"StatusIdAsText", R"({"HasError":false,"Data":{"StatusId":"6"}})", true, false, false, false,
                 "successStatusId"},
        RuleCase{"StatusIdAsReal", R"({"HasError":false,"Data":{"StatusId":6.9}})", true, false, false, false,
                 "successStatusId"},
        RuleCase{"DocumentInProgressCovered",
                 R"({"HasError":false,"Data":{"StatusId":2,"TotalPrice":100.00,"AddedPayments":[
                     {"StatusId":2,"PaymentAmount":60.00},{"StatusId":10,"PaymentAmount":40.00}]}})",
                 true, false, false, false, "documentInProgressWithCompletedPayment"},
        RuleCase{"DocumentInProgressNotCovered",
                 R"({"HasError":false,"Data":{"StatusId":2,"TotalPrice":100.00,"AddedPayments":[
                     {"StatusId":2,"PaymentAmount":99.99}]}})",
                 false, true, false, false, "documentInProgressButPaymentsDoNotCoverTotal"},
        RuleCase{"DocumentInProgressOnlyCancelledPayments",
                 R"({"HasError":false,"Data":{"StatusId":2,"TotalPrice":50,"AddedPayments":[{"StatusId":5,"PaymentAmount":50}]}})",
                 false, true, false, false, "documentInProgressButPaymentsDoNotCoverTotal"},
        RuleCase{"BusyPrintingSlip", R"({"HasError":true,"ErrorCode":"90"})", false, true, false, false,
                 "inProgressError"},
        RuleCase{"Uncompleted", R"({"HasError":false,"Data":{"StatusId":23}})", false, true, false, false,
                 "pendingStatusId"},
        RuleCase{"StatusMissing", R"({"HasError":false,"Data":{}})", false, false, false, false,
                 "unmatchedStatusId"},
        RuleCase{"MultiPaymentCancelCodeWithSuccess", R"({"HasError":false,"ErrorCode":"210","Data":{"StatusId":5}})",
                 true, false, false, false, "successStatusId"},
        RuleCase{"Repeated", R"({"HasError":true,"ErrorCode":"129"})", false, false, false, false, "repeatedOrderNo"},
        RuleCase{"Abandoned", R"({"HasError":false,"Data":{"StatusId":11}})", false, false, true, false,
                 "abandonedStatusId"},
        RuleCase{"Failed", R"({"HasError":false,"Data":{"StatusId":8}})", false, false, false, true, "failedStatusId"},
        RuleCase{"DataAsJsonText", R"({"HasError":false,"Data":"{\"StatusId\":6}"})", true, false, false, false,
                 "successStatusId"},
        RuleCase{"DataNotJson", R"({"HasError":false,"Data":"{oops"})", false, false, false, false, "statusIdNull"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PavoResponse, ErrorCodeRulesAndFoldedTexts) {
  // Code 129 counts as a repeated order number only together with HasError, whereas code 210 below
  // is recognised without it.
  EXPECT_TRUE(answer(R"({"HasError":true,"ErrorCode":"129"})").isRepeatedOrderNo());
  EXPECT_FALSE(answer(R"({"HasError":false,"ErrorCode":"129"})").isRepeatedOrderNo());
  EXPECT_TRUE(answer(R"({"HasError":false,"ErrorCode":"210"})").isMultiPaymentCancelled());

  EXPECT_TRUE(answer(R"({"HasError":true,"ErrorCode":"3","Message":"Satış iptal edildi, tekrar iptal edilemez."})")
                  .isAlreadyCancelledError());
  // "iptal edildi" alone only says that the sale was cancelled. The answer must also say that it
  // cannot be cancelled again before it reads as already cancelled.
  EXPECT_FALSE(answer(R"({"HasError":true,"ErrorCode":"3","Message":"Satış iptal edildi."})").isAlreadyCancelledError());
  // The two halves sit in separate entries of Data.Errors and there is no Message, so the texts
  // have to be gathered before they are searched.
  EXPECT_TRUE(answer(R"({"HasError":true,"ErrorCode":"3","Data":{"Errors":["Satış iptal edildi","tekrar iptal edilemez"]}})")
                  .isAlreadyCancelledError());

  // Zero ids and empty strings count as no identity. A not-found message together with a real
  // order number, as in the next check, is not trusted, because the answer does name a sale.
  EXPECT_TRUE(answer(R"({"HasError":true,"Message":"Satış bulunamadı","Data":{"Id":0,"StatusId":0,"OrderNo":"","SaleNumber":""}})")
                  .isSaleNotFound());
  EXPECT_FALSE(answer(R"({"HasError":true,"Message":"Satış bulunamadı","Data":{"OrderNo":"s-1"}})").isSaleNotFound());
  // The same message without HasError is not enough either.
  EXPECT_FALSE(answer(R"({"HasError":false,"Message":"Satış bulunamadı"})").isSaleNotFound());
  EXPECT_TRUE(answer(R"({"HasError":true,"Message":"sale does not exist"})").isSaleNotFound());

  // 0.125 is 12.5 minor units and rounds up to 13. The value has an exact binary form, so the
  // result depends on the rounding rule alone.
  EXPECT_EQ(pavo::toMinorUnits(0.125), 13);
  EXPECT_EQ(pavo::toMinorUnits(100), 10000);
  // A 600-character first argument forces the cut, and the finished line is exactly 500 long.
  const QString line = answer(R"({"HasError":true,"ErrorCode":"90"})").decisionLine(QString(600, QLatin1Char('x')), "o");
  EXPECT_EQ(line.size(), 500);
}

// PAVO mixes numbers, texts and JSON inside text. The reader takes what it can and leaves the rest
// empty, and the mapper then turns that model into what the back-end books.
TEST(PavoSaleData, LenientReadingAndCommitMapping) {
  // The first payment nests JSON three deep: OnlinePayment is text holding an object, whose
  // AdditionalData is text again. The second has OnlinePayment as a plain object, so both forms
  // are covered in one sale.
  const Json data = parse(R"({
    "Id": "41", "StatusId": "6", "SaleNumber": 12, "OrderNo": "s-9", "GrossPrice": "12,50", "TotalPrice": "12.50",
    "SaleInquieryLink": "https://sale/9",
    "AddedPayments": [
      {"Id": 1, "StatusId": 3, "PaymentAmount": 12.5,
       "OnlinePayment": "{\"CardNo\": \"4111 1111 1111 1111\", \"AuthorizationCode\": \"A1\", \"AdditionalData\": \"{ \\\"a\\\" : 1 }\"}"},
      {"Id": 2, "StatusId": 10, "ExternalReferenceText": "ext",
       "OnlinePayment": {"AdditionalData": "[1, 2]"}},
      "not a map"],
    "FinancialDocuments": [{"Id": 5, "InvoiceNo": "A1", "Type": {"Id": 1, "Name": "e-Arşiv", "Cancellable": "true"}},
                           {"Id": 6, "InvoiceNo": "A2"}]})");
  const PavoSaleData s = PavoSaleData::fromJson(data);
  EXPECT_EQ(s.id, 41);
  // Ids convert in both directions: the text "6" becomes a number here, and the numeric SaleNumber
  // 12 becomes text below.
  EXPECT_EQ(s.statusId, 6);
  EXPECT_EQ(s.saleNumber, QStringLiteral("12"));
  EXPECT_FALSE(s.grossPrice.has_value());  // a decimal comma is no number
  EXPECT_EQ(s.totalPrice, 12.5);
  // The third entry is a bare string. It is skipped without failing the sale or shifting the two
  // real payments.
  ASSERT_EQ(s.addedPayments.size(), 2u);
  // An unreadable status becomes 0, whereas an unreadable price stays empty.
  EXPECT_EQ(PavoSaleData::fromJson(parse(R"({"StatusId":"x"})")).statusId, 0);

  const auto payments = PavoCommitMapper::toCommitAddedPayments(s);
  EXPECT_EQ(payments[0].statusId, 3);
  EXPECT_EQ(payments[1].statusId, 10);
  EXPECT_EQ(payments[1].externalReference, QStringLiteral("ext"));
  ASSERT_TRUE(payments[0].onlinePayment);
  EXPECT_EQ(payments[0].onlinePayment->cardNo, QStringLiteral("***1111"));
  // AdditionalData that holds an object is written again in compact form, while the list in the
  // second payment keeps its text, space included.
  EXPECT_EQ(payments[0].onlinePayment->additionalData, QStringLiteral(R"({"a":1})"));
  EXPECT_EQ(payments[1].onlinePayment->additionalData, QStringLiteral("[1, 2]"));
  const auto docs = PavoCommitMapper::toCommitFinancialDocuments(s);
  ASSERT_EQ(docs.size(), 2u);
  // Neither document has a link of its own, so both take the link of the sale.
  EXPECT_EQ(docs[0].invoiceUrl, QStringLiteral("https://sale/9"));
  EXPECT_EQ(docs[1].invoiceUrl, QStringLiteral("https://sale/9"));
  ASSERT_TRUE(docs[0].type);
  EXPECT_EQ(docs[0].type->cancellable, true);
  // A document without a type keeps it empty; nothing is made up for the back-end.
  EXPECT_FALSE(docs[1].type);
}

// A fixed wall-clock time in local time, so the expected timestamps show the same digits in
// whatever zone the test runs. The odd 42 ms makes zero padding visible.
QDateTime at() { return QDateTime(QDate(2026, 3, 14), QTime(10, 5, 7, 42), Qt::LocalTime); }

// The export travels in the metadata as JSON text, not as an object, so the mapper has to parse
// it. The default amount of 100 matters only where a test reads the payment amounts.
PaymentDeviceSaleRequest saleWithExport(const char* exportJson, double amount = 100) {
  PaymentDeviceSaleRequest r;
  r.saleId = QStringLiteral("s-77");
  r.orderNo = QStringLiteral("s-77");
  r.amount = amount;
  r.metadata.insert(QStringLiteral("saleExportDto"), QString::fromUtf8(exportJson));
  return r;
}

// What the back-end is sent as the card number: the terminal's masked text
// as it answered it, and never a full number.
TEST(PavoSaleData, TheCommittedCardNumberIsTheTerminalsMaskOrTheLastFour) {
  // A mask is passed on with its outer spaces trimmed and its inner ones kept. One star among
  // sixteen digits is no mask, nor is a text with foreign characters or the 45-character row;
  // those fall back to "***" and the last four digits. With fewer than four digits only "***"
  // remains, so that a short number is not shown whole.
  const std::vector<std::pair<QString, QString>> rows = {
      {QStringLiteral("411111******1111"), QStringLiteral("411111******1111")},
      {QStringLiteral(" 5456 16** **** 1234 "), QStringLiteral("5456 16** **** 1234")},
      {QStringLiteral("************1234"), QStringLiteral("************1234")},
      {QStringLiteral("4543XXXXXXXX0006"), QStringLiteral("4543XXXXXXXX0006")},
      // Full numbers, or ones that only look masked, keep the last four.
      {QStringLiteral("4111111111111111"), QStringLiteral("***1111")},
      {QStringLiteral("4111 1111 1111 1111"), QStringLiteral("***1111")},
      {QStringLiteral("4111111111*111111"), QStringLiteral("***1111")},
      {QStringLiteral("411111******1111<script>"), QStringLiteral("***1111")},
      {QStringLiteral("*") + QString(40, QLatin1Char('*')) + QStringLiteral("1234"), QStringLiteral("***1234")},
      {QStringLiteral("12"), QStringLiteral("***")},
      {QString(), QStringLiteral("***")},
  };
  for (const auto& [answered, sent] : rows) {
    EXPECT_EQ(PavoCommitMapper::maskedCardNumber(answered), sent) << answered.toStdString();
  }
}

TEST(PavoPayload, SaleLinesDiscountsAndTaxes) {
  // Four lines go in and three come out, because the complimentary one is not sold. The others
  // total 18 + 9 + 6 = 33, which is the amount passed as the second argument.
  Json p = PavoSalePayloadMapper::completeSale(saleWithExport(R"({"saleGroup":{"items":[
      {"productName":"Çay","quantity":2,"unitPrice":10,"lineTotal":18,"barcodes":["869"],"unitId":" KGM ",
       "taxes":[{"taxType":"vat","rate":0.6}]},
      {"productName":"Su","quantity":1,"unitPrice":10,"lineTotal":9,"manualDiscountPercentage":10,
       "taxes":[{"taxType":0,"rate":8}]},
      {"productName":"Simit","quantity":1,"unitPrice":5,"lineTotal":6},
      {"productName":"İkram","isComplimentary":true,"quantity":1,"unitPrice":5,"basketLineDiscount":1}]}})", 33),
                                                      at());
  EXPECT_EQ(p["RequestTime"], "2026-03-14T10:05:07.042");
  const Json& sale = p["Sale"];
  EXPECT_EQ(sale["OrderNo"], "s-77");
  ASSERT_EQ(sale["AddedSaleItems"].size(), 3u);
  const Json& tea = sale["AddedSaleItems"][0];
  EXPECT_EQ(tea["Barcode"], "869");
  EXPECT_EQ(tea["UnitCode"], "KGM");
  // Both forms of the tax type, the text "vat" and the number 0, are read as VAT. The rate 0.6
  // lands in KDV1, and the rate 8 on the second line lands in KDV20.
  EXPECT_EQ(tea["TaxGroupCode"], "KDV1");
  // 2 × 10 gives a gross of 20. The line total is 18, and the difference of 2 becomes the line's
  // price effect.
  EXPECT_EQ(tea["GrossPriceAmount"], 20);
  EXPECT_EQ(tea["TotalPriceAmount"], 18);
  EXPECT_EQ(tea["PriceEffect"], parse(R"({"Type":1,"Amount":2.0})"));
  EXPECT_EQ(sale["AddedSaleItems"][1]["TaxGroupCode"], "KDV20");
  // A manual percentage is sent as a rate, although the line's own numbers would also give an
  // amount of 10 - 9 = 1.
  EXPECT_EQ(sale["AddedSaleItems"][1]["PriceEffect"], parse(R"({"Type":1,"Rate":10})"));
  // The line total of 6 is above the 5 of its unit price, so this is an increase and gets a
  // different type from the two discounts.
  EXPECT_EQ(sale["AddedSaleItems"][2]["PriceEffect"]["Type"], 4);
  // The complimentary line's basket share still counts for the sale's discount.
  EXPECT_EQ(sale["PriceEffect"], parse(R"({"Type":2,"Amount":1.0})"));
  EXPECT_EQ(sale["PaymentInformations"][0]["Mediator"], 2);
  // The key is left out for a sale without parts; the two-part sale in the next test carries it
  // with the value false.
  EXPECT_FALSE(sale.contains("ManuelPaymentSelection"));
}

// The only line is complimentary, so nothing would be left to sell. A single generic line takes
// its place, which keeps the sale from going out without items.
TEST(PavoPayload, GenericLinePartsAndCustomer) {
  PaymentDeviceSaleRequest r = saleWithExport(R"({"saleGroup":{"items":[{"isComplimentary":true}]},
      "customer":{"customerType":0,"title":"","name":"Ada","taxNumber":" 1234567890 ","phone":{"phoneNumber":"5551112233"},
                  "address":"Moda Cd. 1","city":"İstanbul","town":"Kadıköy"}})");
  // Each part holds an amount, a type and the cash handed over. Here 50 is given for a part of 40,
  // so the given amount has to be sent for the change to be worked out.
  r.partialParts = {{60, PaymentType::creditCard, {}}, {40, PaymentType::cash, 50.0}};
  const Json sale = PavoSalePayloadMapper::completeSale(r, at())["Sale"];
  ASSERT_EQ(sale["AddedSaleItems"].size(), 1u);
  EXPECT_EQ(sale["AddedSaleItems"][0]["Name"], "Satış");
  // The generic line has no list price to compare with, so there is no discount between the two
  // totals.
  EXPECT_EQ(sale["GrossPrice"], sale["TotalPrice"]);
  ASSERT_EQ(sale["PaymentInformations"].size(), 2u);
  EXPECT_EQ(sale["PaymentInformations"][1]["Mediator"], 1);
  EXPECT_EQ(sale["PaymentInformations"][1]["GivenAmount"], 50.0);
  EXPECT_EQ(sale["ManuelPaymentSelection"], false);
  const Json& party = sale["CustomerParty"];
  EXPECT_EQ(party["CustomerType"], 2);
  // The empty title falls back to the name, which is then sent as the company name, and FirstName
  // stays empty. An empty title must not reach the device as an empty company.
  EXPECT_EQ(party["CompanyName"], "Ada");
  EXPECT_EQ(party["FirstName"], "");
  // Spaces around the tax number are trimmed, just as they are for the unit code of a line.
  EXPECT_EQ(party["TaxNumber"], "1234567890");
  EXPECT_EQ(party["Phone"], "5551112233");
  EXPECT_EQ(party["District"], "Kadıköy");

  PaymentDeviceSaleRequest cash = saleWithExport("{}");
  cash.partialParts = {{100, PaymentType::cash, 100.0}};
  // The given amount equals the 100 owed, so there is no change and the field is left out.
  EXPECT_FALSE(PavoSalePayloadMapper::completeSale(cash, at())["Sale"]["PaymentInformations"][0].contains("GivenAmount"));
  // A name alone is not enough for a customer party. The result is empty, and no half-filled party
  // is sent.
  EXPECT_FALSE(PavoSalePayloadMapper::customerParty(parse(R"({"name":"Can"})")).has_value());
}

TEST(PavoPayload, IdentifiedSalesAndCollections) {
  PaymentDeviceCancelRequest onlyId;
  onlyId.saleId = QStringLiteral("s-5");
  // Without an order number the sale id takes its place as OrderNo.
  EXPECT_EQ(PavoSalePayloadMapper::cancelSale(onlyId, at())["Sale"]["OrderNo"], "s-5");
  PaymentDeviceCancelRequest withProvider = onlyId;
  withProvider.providerSaleId = 77;
  const Json c = PavoSalePayloadMapper::cancelSale(withProvider, at())["Sale"];
  EXPECT_EQ(c["Id"], 77);
  // With the provider's own id the order number is dropped, so the device gets one identifier and
  // not two that might disagree.
  EXPECT_FALSE(c.contains("OrderNo"));

  PaymentDeviceCollectionRequest collection;
  collection.collectionId = QStringLiteral("c-1");
  collection.orderNo = QStringLiteral("o-1");
  collection.amount = 25;
  const Json s = PavoSalePayloadMapper::currentSale(collection, at())["Sale"];
  // A collection refers to its order as an invoice: the number comes from orderNo, not from
  // collectionId, and the date is the day of the request time.
  EXPECT_EQ(s["InvoiceData"], parse(R"([{"InvoiceNo":"o-1","InvoiceDate":"2026-03-14"}])"));
  EXPECT_EQ(s["IntegrationSaleType"], 3);

  const Json list = PavoSalePayloadMapper::listPendingSaleWithDetail(at());
  // Listing pending sales is about no particular sale, so the request has no Sale object at all.
  EXPECT_FALSE(list.contains("Sale"));
  EXPECT_EQ(PavoSalePayloadMapper::abandonSuspendedSale(QStringLiteral("s-3"), at())["Sale"]["CancelReason"],
            "Suspended Satıştan Vazgeçildi.");
}

// One answer, the operation it answers, and the result expected from it. The operation is an input
// because the same answer can mean different things for a sale and for a cancel.
struct ClassifyCase {
  const char* name;
  const char* json;
  PaymentDeviceOperation operation;
  PaymentDeviceStatus status;
  // Compared with an empty text when the result has no code, so an expected "" would stand for
  // none.
  const char* rawCode;
  const char* message;  // empty: not checked
};

class PavoClassify : public ::testing::TestWithParam<ClassifyCase> {};

// classify() also has to leave resolvedManually false in each row, since nothing read from the
// device is a decision by a person.
TEST_P(PavoClassify, StatusCodeAndText) {
  const ClassifyCase& c = GetParam();
  const PaymentDeviceResult r = PavoPaymentGateway::classify(answer(c.json), QStringLiteral("s-1"), QStringLiteral("s-1"),
                                                             c.operation);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.rawCode.value_or(QString()).toStdString(), c.rawCode);
  if (*c.message) {
    EXPECT_EQ(r.message.value_or(QString()).toStdString(), c.message);
  }
  EXPECT_FALSE(r.resolvedManually);
}

using Op = PaymentDeviceOperation;
using St = PaymentDeviceStatus;
// Code 90 is replaced by the common busy code, while other codes or the status id are kept as they
// came. Status 12 with a cancelled payment reads as cancelled when a cancel was asked for, but as
// pending for a sale. An answer without a status and one with the time-out code are pending, not
// failed, although the time-out has HasError set: in both the sale may still have gone through.
INSTANTIATE_TEST_SUITE_P(
    Answers, PavoClassify,
    ::testing::Values(
        ClassifyCase{"Busy90", R"({"HasError":true,"ErrorCode":"90"})", Op::sale, St::failed, "PAYMENT_DEVICE_BUSY",
                     "PAVO’da devam eden bir işlem var. Önce PAVO ekranındaki işlemi tamamlayın veya iptal edip Oklavo’ye dönün."},
        ClassifyCase{"PlatformBusy", R"({"HasError":true,"ErrorCode":"PAYMENT_DEVICE_BUSY"})", Op::sale, St::failed,
                     "PAYMENT_DEVICE_BUSY", ""},
        ClassifyCase{"Repeated", R"({"HasError":true,"ErrorCode":"129"})", Op::sale, St::failed, "129",
                     "Bu sipariş numarası PAVO’da daha önce kullanılmış. Satışı yenileyip tekrar deneyin."},
        ClassifyCase{"CancelledStatus11", R"({"HasError":false,"Data":{"StatusId":11}})", Op::cancelSale, St::cancelled,
                     "11", "PAVO işlemi iptal edildi."},
        ClassifyCase{"CancelStillCompleted", R"({"HasError":false,"Data":{"StatusId":6}})", Op::cancelSale, St::success,
                     "6", ""},
        ClassifyCase{"PaymentCancellingOnCancel",
                     R"({"HasError":false,"Data":{"StatusId":12,"AddedPayments":[{"StatusId":5}]}})", Op::cancelSale,
                     St::cancelled, "12", ""},
        ClassifyCase{"PaymentCancellingOnSale",
                     R"({"HasError":false,"Data":{"StatusId":12,"AddedPayments":[{"StatusId":5}]}})", Op::sale,
                     St::pending, "12", "PAVO işlemi hâlâ devam ediyor."},
        ClassifyCase{"MultiPaymentCancelled", R"({"HasError":true,"ErrorCode":"210"})", Op::sale, St::cancelled, "210", ""},
        ClassifyCase{"AlreadyCancelled",
                     R"({"HasError":true,"ErrorCode":"3","Message":"Satış iptal edildi, iptal edilemez"})", Op::cancelSale,
                     St::cancelled, "3", ""},
        ClassifyCase{"StatusMissing", R"({"HasError":false,"Data":{}})", Op::sale, St::pending, "0",
                     "PAVO işlem sonucu doğrulanamadı."},
        ClassifyCase{"TimeOut",
                     R"({"HasError":true,"ErrorCode":"PAYMENT_DEVICE_TIMEOUT","Message":"Ödeme cihazından zamanında yanıt alınamadı."})",
                     Op::sale, St::pending, "PAYMENT_DEVICE_TIMEOUT", "Ödeme cihazından zamanında yanıt alınamadı."},
        ClassifyCase{"Failed", R"({"HasError":false,"Data":{"StatusId":10}})", Op::sale, St::failed, "10",
                     "PAVO işlemi başarısız."},
        ClassifyCase{"Success", R"({"HasError":false,"Data":{"StatusId":6,"SaleNumber":"PV-1"}})", Op::sale, St::success,
                     "6", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PavoClassifyFields, SuccessCarriesIdentityAndCommitData) {
  // The answer names neither an order nor a sale number, so both identities come from the
  // arguments, and the provider's id 9 serves as the transaction id.
  const PaymentDeviceResult fallback =
      PavoPaymentGateway::classify(answer(R"({"HasError":false,"Data":{"StatusId":6,"Id":9}})"), QStringLiteral("o-1"),
                                   QStringLiteral("s-1"), Op::sale);
  EXPECT_EQ(fallback.orderNo, QStringLiteral("o-1"));
  EXPECT_EQ(fallback.saleId, QStringLiteral("s-1"));
  EXPECT_EQ(fallback.transactionId, QStringLiteral("9"));
  ASSERT_TRUE(fallback.commitData);
  EXPECT_EQ(fallback.commitStatusCode, CommitSaleStatus::completed);
  const PaymentDeviceResult busy = PavoPaymentGateway::classify(answer(R"({"HasError":true,"ErrorCode":"90"})"),
                                                                QStringLiteral("o"), QStringLiteral("s"), Op::sale);
  EXPECT_TRUE(PavoPaymentGateway::isSlipPrintingBusyResult(busy));
  // The raw error keeps PAVO's own 90 even though rawCode now holds the common busy code. This is
  // how the slip-printing case can still be told apart afterwards.
  EXPECT_EQ(busy.rawError, QStringLiteral("90"));
  const PaymentDeviceResult rule8 = PavoPaymentGateway::classify(answer(R"({"HasError":false,"Data":{}})"),
                                                                 QStringLiteral("o"), QStringLiteral("s"), Op::sale);
  // Without a status the outcome is unconfirmed, so there is no commit data that could be booked
  // by mistake.
  EXPECT_FALSE(rule8.commitData);
}

// One answer with the recovery outcome it should lead to. The busy flag is separate from the kind,
// because an occupied device and an unfinished sale are both pending.
struct LookupCase {
  const char* name;
  const char* json;
  PaymentDeviceRecoveryLookup::Kind kind;
  bool busy;
};

class PavoRecoveryFromResponse : public ::testing::TestWithParam<LookupCase> {};

TEST_P(PavoRecoveryFromResponse, Outcome) {
  const LookupCase& c = GetParam();
  const PavoPaymentResponse a = answer(c.json);
  // Takes the raw answer as well as its classification: details such as the remaining amount have
  // to be read from the answer, since the status alone does not settle the sale.
  const auto outcome = PavoPaymentGateway::recoveryLookupFromResponse(
      a, PavoPaymentGateway::classify(a, QStringLiteral("s-1"), QStringLiteral("s-1"), Op::getSaleResult));
  EXPECT_EQ(outcome.kind, c.kind);
  EXPECT_EQ(outcome.isBusy, c.busy);
}

using K = PaymentDeviceRecoveryLookup::Kind;
// "Remaining" has status 6, which is a success in the classification table, but 50 of its 100 is
// still open, so recovery must keep it pending. Status 23 has a kind of its own, which lets a
// caller resume the sale. A not-found answer is absent, which is a firm statement, while a missing
// status is merely unknown.
INSTANTIATE_TEST_SUITE_P(
    Answers, PavoRecoveryFromResponse,
    ::testing::Values(LookupCase{"Busy", R"({"HasError":true,"ErrorCode":"90"})", K::pending, true},
                      LookupCase{"NotFound", R"({"HasError":true,"Message":"Satış bulunamadı"})", K::absent, false},
                      LookupCase{"Uncompleted", R"({"HasError":false,"Data":{"StatusId":23,"OrderNo":"s-1","SaleNumber":"PV-2","RemainingPaymentAmount":5}})",
                                 K::uncompleted, false},
                      LookupCase{"Remaining",
                                 R"({"HasError":false,"Data":{"StatusId":6,"OrderNo":"s-1","TotalPrice":100,"RemainingPaymentAmount":50,"AddedPayments":[{"StatusId":2,"PaymentAmount":50}]}})",
                                 K::pending, false},
                      LookupCase{"Completed", R"({"HasError":false,"Data":{"StatusId":6,"OrderNo":"s-1"}})", K::terminal, false},
                      LookupCase{"StatusMissing", R"({"HasError":false,"Data":{"OrderNo":"s-1"}})", K::unknown, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers a device answer that belongs to another sale. The request asks for s-1 and the answer
// names s-9; the foreign record must describe the sale in the answer.
TEST(PavoIdentity, AForeignSaleNamesTheFirstInvoiceNumberThatIsNotEmpty) {
  const PavoPaymentGateway gateway(std::make_shared<PavoIntentClient>());
  PaymentDeviceSaleRequest request;
  request.saleId = QStringLiteral("s-1");
  request.amount = 80;
  // Wraps the given documents in an otherwise constant answer, so the two checks differ in nothing
  // but their invoice numbers.
  const auto foreign = [&](const char* documents) {
    const std::string text = std::string(R"({"HasError":false,"Data":{"StatusId":6,"OrderNo":"s-9","Id":4,"TotalPrice":12.5,)") +
                             R"("FinancialDocuments":)" + documents + "}}";
    return gateway.foreignSaleResult(request, answer(text.c_str())).foreignSale;
  };
  // The first document has no number and the second an empty one; both are passed over. F-3 is
  // taken and F-5 behind it is ignored.
  const auto named = foreign(R"([{"Id":1},{"Id":2,"InvoiceNo":""},{"Id":3,"InvoiceNo":"F-3"},{"Id":5,"InvoiceNo":"F-5"}])");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->invoiceNo, QStringLiteral("F-3"));
  EXPECT_EQ(named->orderNo, QStringLiteral("s-9"));
  EXPECT_EQ(named->providerSaleId, 4);
  // The amount comes from the answer's total of 12.5, not from the 80 that was requested.
  EXPECT_EQ(named->amount, 12.5);
  const auto unnamed = foreign(R"([{"Id":1,"InvoiceNo":""},{"Id":2}])");
  ASSERT_TRUE(unnamed);
  // When no document has a usable number the field stays empty; an empty string would look like a
  // real value to the reader of the stored record.
  EXPECT_FALSE(unnamed->invoiceNo.has_value());
}

TEST(PavoIdentity, MismatchRules) {
  PaymentDeviceSaleLookupRequest request;
  request.orderNo = QStringLiteral("s-1");
  // A look-up answer that names no sale counts as a mismatch, because it cannot confirm the
  // requested one. The raw payload and cancel checks below are milder: silence is no contradiction
  // there.
  EXPECT_TRUE(PavoPaymentGateway::hasIdentifierMismatch(request, answer(R"({"HasError":true})")));
  EXPECT_FALSE(PavoPaymentGateway::hasIdentifierMismatch(request, answer(R"({"HasError":false,"Data":{"OrderNo":"s-1"}})")));
  EXPECT_TRUE(PavoPaymentGateway::hasIdentifierMismatch(request, answer(R"({"HasError":false,"Data":{"OrderNo":"s-2"}})")));
  // From here both identifiers are requested and both have to agree. The order number still
  // matches in the next check, and the differing sale number alone is enough for a mismatch.
  request.saleNumber = QStringLiteral("PV-1");
  EXPECT_TRUE(PavoPaymentGateway::hasIdentifierMismatch(
      request, answer(R"({"HasError":false,"Data":{"OrderNo":"s-1","SaleNumber":"PV-2"}})")));
  EXPECT_FALSE(PavoPaymentGateway::rawPayloadIdentifierMismatch(answer(R"({"HasError":false,"Data":{}})"), "s-1"));

  PaymentDeviceCancelRequest cancel;
  cancel.saleId = QStringLiteral("s-1");
  cancel.orderNo = QStringLiteral("s-1");
  // Status 11 says that a sale was cancelled, but it was s-2 and not s-1. Taking it as success
  // would leave the requested sale uncancelled without anyone noticing.
  EXPECT_TRUE(PavoPaymentGateway::cancelAnswerNamesAnotherSale(
      cancel, answer(R"({"HasError":false,"Data":{"StatusId":11,"OrderNo":"s-2"}})")));
  EXPECT_FALSE(PavoPaymentGateway::cancelAnswerNamesAnotherSale(
      cancel, answer(R"({"HasError":false,"Data":{"StatusId":11,"OrderNo":"s-1"}})")));
  // An answer without an order number is accepted, since it does not point to a different sale.
  EXPECT_FALSE(PavoPaymentGateway::cancelAnswerNamesAnotherSale(cancel, answer(R"({"HasError":false,"Data":{"StatusId":11}})")));
}

// The blank value under "a" does not end the search, which goes on into the list under "b". Key
// names match in any letter case, and the value found is trimmed.
TEST(PavoSerial, DepthFirstSkipsBlankValues) {
  const Json v = parse(R"({"a":{"serialNumber":"  "},"b":[{"SeRiAlNuMbEr":"  PV123  "}]})");
  EXPECT_EQ(PavoIntentClient::findSerialNumber(v), QStringLiteral("PV123"));
}

}  // namespace
}  // namespace oklavo

namespace oklavo {
namespace {

// Suspended sales arrive in several shapes: wrapped in text, spread over several lists, or as a
// single sale object. All must lead to the same kind of list.
TEST(PavoSuspendedSales, ParsingAnswersAndPayloads) {
  // "Data" as JSON text holding "PendingSales".
  auto sales = parsePavoSuspendedSales(answer(
      R"({"HasError":false,"Data":"{\"PendingSales\":[{\"OrderNo\":\"s-12\",\"TotalPrice\":\"abc\",\"RemainingPaymentAmount\":5}]}"})"));
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_EQ(sales[0].saleId, QStringLiteral("s-12"));
  // The total "abc" is unreadable and stays empty, yet the sale is kept and the amount due comes
  // from the remaining 5.
  EXPECT_FALSE(sales[0].totalPrice);
  EXPECT_EQ(sales[0].amountDue(), 5);
  // The back-end knows the sale by its number without the "s-" prefix.
  EXPECT_EQ(sales[0].backendSaleId(), QStringLiteral("12"));

  // Both lists are collected, in key order; a sale without any identity is dropped.
  sales = parsePavoSuspendedSales(answer(
      R"({"HasError":false,"Data":{"Sales":[{"Id":7}],"items":[{"saleNumber":"PV-3"},{"StatusId":1}]}})"));
  ASSERT_EQ(sales.size(), 2u);
  // With no order number the sale takes its Id as identity, and failing that its sale number, as
  // the next entry shows.
  EXPECT_EQ(sales[0].saleId, QStringLiteral("7"));
  EXPECT_EQ(sales[1].saleId, QStringLiteral("PV-3"));
  // "PV-3" gives no back-end id, so there is nothing to report to the back-end for this sale.
  EXPECT_FALSE(sales[1].toSetSuspendedSaleItem());

  // A "Data" object without lists that looks like a sale.
  sales = parsePavoSuspendedSales(answer(R"({"HasError":false,"Data":{"OrderNo":"s-4","StatusId":1,"GrossPrice":9}})"));
  ASSERT_EQ(sales.size(), 1u);
  // The gross price fills in when no total price was sent.
  EXPECT_EQ(sales[0].totalPrice, 9);
  EXPECT_EQ(*sales[0].toSetSuspendedSaleItem(), parse(R"({"saleId":"4","orderNo":"s-4"})"));
  // An answer that is a list and not an object gives no sales and does not throw.
  EXPECT_TRUE(parsePavoSuspendedSales(answer(R"([])")).empty());
}

TEST(PavoSuspendedSales, CaseFallbackAndWrittenForm) {
  // The null under "OrderNo" does not hide the value under "orderNo"; the second spelling is tried
  // when the first holds nothing. The saleId is not in the input and is taken from the order
  // number.
  const PavoSuspendedSale sale = PavoSuspendedSale::fromJson(
      parse(R"({"OrderNo":null,"orderNo":"s-1","StatusId":"2","totalPrice":4.5,"SaleDate":"2026-03-14T10:00:00"})"));
  EXPECT_EQ(sale.toJson().dump(),
            R"({"saleId":"s-1","orderNo":"s-1","statusId":2,"totalPrice":4.5,"saleDate":"2026-03-14T10:00:00.000"})");
  // saleId is written even when empty, while the other fields are left out when they have no
  // value.
  EXPECT_EQ(PavoSuspendedSale{}.toJson().dump(), R"({"saleId":""})");
}

TEST(PavoSuspendedSales, ControllerLoadingEndsAfterItsLimit) {
  testing::ManualClock clock;
  // The controller takes its time from the manual clock, which is declared first so that it
  // outlives the controller.
  PavoSuspendedSalesController controller(&clock);
  controller.setSales({PavoSuspendedSale{QStringLiteral("s-1")}});
  controller.markLoading();
  EXPECT_TRUE(controller.state().isLoading);
  // Loading does not clear the earlier sales, so they can stay on screen while a new list is
  // awaited.
  EXPECT_EQ(controller.state().sales.size(), 1u);
  // After 8000 ms without an answer the wait ends, and the old sales go with it because they can
  // no longer be confirmed.
  clock.advance(8000);
  EXPECT_FALSE(controller.state().isLoading);
  EXPECT_TRUE(controller.state().sales.empty());
  controller.markLoading();
  controller.setError(QStringLiteral("olmadı"));
  // The error ended the loading that was started just before it. If that timer still fired here it
  // would wipe the message.
  clock.advance(8000);
  EXPECT_EQ(controller.state().errorMessage, QStringLiteral("olmadı"));
  EXPECT_TRUE(controller.consumeAutoRequestOnce());
  // The automatic request is granted once per controller; the second call is refused so that it is
  // not sent again.
  EXPECT_FALSE(controller.consumeAutoRequestOnce());
}

TEST(PavoSuspendedSales, FindSaleByIdOrderNumberOrBackEndId) {
  // The fields are sale id, sale number and order number. In the first sale all three differ, so a
  // match shows which field was used; the second has no sale number.
  const std::vector<PavoSuspendedSale> sales = {PavoSuspendedSale{QStringLiteral("7"), QStringLiteral("PV-1"), QStringLiteral("o-7")},
                                                PavoSuspendedSale{QStringLiteral("s-123"), {}, QStringLiteral("s-123")}};
  // Neither the sale id nor the order number equals "123"; the match is made through the back-end
  // id of "s-123".
  ASSERT_TRUE(PavoSuspendedSaleFlow::findSale(sales, QStringLiteral("123"), QStringLiteral("123")));
  EXPECT_EQ(PavoSuspendedSaleFlow::findSale(sales, QStringLiteral("123"), QStringLiteral("123"))->saleId,
            QStringLiteral("s-123"));
  // The "x" matches nothing, so the sale is found through its order number alone.
  ASSERT_TRUE(PavoSuspendedSaleFlow::findSale(sales, QStringLiteral("o-7"), QStringLiteral("x")));
  EXPECT_EQ(PavoSuspendedSaleFlow::findSale(sales, QStringLiteral("o-7"), QStringLiteral("x"))->saleId, QStringLiteral("7"));
  // The sale number is no key.
  EXPECT_FALSE(PavoSuspendedSaleFlow::findSale(sales, QStringLiteral("PV-1"), QStringLiteral("x")));
  EXPECT_FALSE(PavoSuspendedSaleFlow::findSale(sales, QStringLiteral("9"), QStringLiteral("9")));
}

}  // namespace
}  // namespace oklavo
