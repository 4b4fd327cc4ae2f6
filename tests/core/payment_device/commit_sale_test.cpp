/*
 * Checks how the commit request, the payments and documents that go with it and the commit's
 * result are turned into JSON and read back. The written forms are compared as dumped text, so key
 * order and number format count as much as the values. The readers, called fromJson, raise
 * JsonReadError when a field has the wrong type. The tests share no state and need no back-end.
 */
#include "core/payment_device/commit_sale.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/json_read.h"

namespace oklavo {
namespace {

// An empty payment list and an unset status are left out, while resolvedManually is written even
// when nobody set it. The REST form differs from the other in leaving out correlationId.
TEST(CommitSaleRequestTest, WritesOnlyWhatIsThereInKeyOrder) {
  CommitSaleRequest request{.saleId = QStringLiteral("5"),
                            .isSuccessPayment = false,
                            .addedPayments = ReadOnlyList<CommitSaleAddedPayment>{},
                            .correlationId = QStringLiteral("c-1")};
  EXPECT_EQ(request.toJson().dump(),
            R"({"saleId":"5","isSuccessPayment":false,"correlationId":"c-1","resolvedManually":false})");
  EXPECT_EQ(request.toRestJson().dump(), R"({"saleId":"5","isSuccessPayment":false,"resolvedManually":false})");

  // status is assigned before addedPayments here but written after it: the order comes from the
  // writer. The status goes out as its number, uncompletedSale as 23.
  request.isSuccessPayment = true;
  request.status = CommitSaleStatus::uncompletedSale;
  request.addedPayments = ReadOnlyList<CommitSaleAddedPayment>{{.paymentAmount = 100.0, .isExternal = false}};
  EXPECT_EQ(request.toRestJson().dump(),
            R"({"saleId":"5","isSuccessPayment":true,"addedPayments":[{"paymentAmount":100.0,"isExternal":false}],)"
            R"("status":23,"resolvedManually":false})");
  EXPECT_TRUE(request.toString().startsWith(QStringLiteral("CommitSaleRequest(saleId: 5, isSuccessPayment: true, ")));
}

TEST(CommitSaleRecordsTest, StrictReaders) {
  const auto payment = CommitSaleAddedPayment::fromJson(Json::parse(R"({"paymentAmount":100})"));
  ASSERT_TRUE(payment.paymentAmount);
  // A whole number is accepted for an amount and held as a double, so 100 is written back as
  // 100.0.
  EXPECT_EQ(Json(*payment.paymentAmount).dump(), "100.0");
  struct Case {
    const char* json;
    // Chooses the reader: true for CommitSaleFinancialDocument, false for CommitSaleAddedPayment.
    bool document;
    const char* message;
  };
  // An id written as 1.0 is refused, though an amount may be a whole number. Where a payment has
  // two bad fields, the message shows that onlinePayment is read before id, whichever comes first
  // in the text: with "onlinePayment":"x" and "id":"y" the error names onlinePayment.
  const Case cases[] = {
      {R"({"paymentAmount":"100"})", false, "paymentAmount must be a finite number"},
      {R"({"id":1.0})", false, "id must be an integer"},
      {R"({"isExternal":"no"})", false, "isExternal must be a boolean"},
      {R"({"onlinePayment":{"cardNo":4}})", false, "cardNo must be a string"},
      {R"({"onlinePayment":"x","id":"y"})", false, "onlinePayment must be an object"},
      {R"({"id":"y","onlinePayment":{"cardNo":4}})", false, "cardNo must be a string"},
      {R"({"id":"y","type":{"name":3}})", true, "id is required"},
      {R"({"id":7,"type":{"id":1,"name":3}})", true, "name must be a string"},
      {"[]", false, "addedPayments item must be an object"},
      {"5", true, "financialDocuments item must be an object"},
      {R"({"invoiceNo":"1"})", true, "id is required"},
      {R"({"id":7,"type":3})", true, "type must be an object"},
      {R"({"id":7,"type":{}})", true, "id is required"},
  };
  for (const Case& c : cases) {
    try {
      if (c.document) {
        CommitSaleFinancialDocument::fromJson(Json::parse(c.json));
      } else {
        CommitSaleAddedPayment::fromJson(Json::parse(c.json));
      }
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "read without error: " << c.json;
    } catch (const JsonReadError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.json;
    }
  }
}

// Reads a record and writes it again; the text must come back unchanged. Json keeps keys in
// insertion order, so a field that the writer puts in another place fails here too.
TEST(CommitSaleRecordsTest, StoredFormKeepsKeyOrder) {
  const Json payment = Json::parse(
      R"({"id":1,"saleId":2,"statusId":3,"merchantId":4,"paymentAmount":5.5,"reservedText":"r","paymentTypeId":6,)"
      R"("paymentMediatorId":7,"operationTypeId":8,"isExternal":true,"onlinePayment":{"cardNo":"c","transactionNo":"t",)"
      R"("batchNo":"b","authorizationCode":"a","online":"o","acquirerTransaction":"at","acquirerName":"an",)"
      R"("acquirerId":"ai","responseCode":"rc","additionalData":"ad"},"currencyCode":"TRY","exchangeRate":1.0,)"
      R"("convertedTotal":5.5,"mediatorPaymentReference":"m","externalReference":"e"})");
  EXPECT_EQ(CommitSaleAddedPayment::fromJson(payment).toJson().dump(), payment.dump());
  const Json document = Json::parse(
      R"({"id":7,"invoiceNo":"F1","documentNo":"D1","invoiceUrl":"u","type":{"id":2,"name":"e","cancellable":false}})");
  EXPECT_EQ(CommitSaleFinancialDocument::fromJson(document).toJson().dump(), document.dump());
  // A field stored as null reads as absent and is then left out, so this form does not come back
  // unchanged.
  EXPECT_EQ(CommitSaleFinancialDocument::fromJson(Json::parse(R"({"id":7,"invoiceNo":null})")).toJson().dump(),
            R"({"id":7})");
}

TEST(CommitSaleResultTest, InvoiceAndReader) {
  // A number made only of spaces does not count as an invoice; an ettn alone does.
  EXPECT_FALSE((CommitSaleResult{.invoiceNumber = QStringLiteral("  ")}.hasInvoice()));
  EXPECT_TRUE((CommitSaleResult{.ettn = QStringLiteral("e")}.hasInvoice()));
  // This reader is looser about numbers than the ones above: 2.9 is cut to 2 instead of being
  // refused. A wrong type, such as a number for ettn, still raises.
  EXPECT_EQ(CommitSaleResult::fromJson(Json::parse(R"({"documentType":2.9})")).documentType, 2);
  EXPECT_THROW(CommitSaleResult::fromJson(Json::parse(R"({"ettn":5})")), JsonReadError);
  // The result writes its empty fields as null, where the records above leave them out.
  EXPECT_EQ(CommitSaleResult{}.toJson().dump(), R"({"invoiceNumber":null,"ettn":null,"pdfUrl":null,"documentType":null})");
  EXPECT_EQ(CommitSaleResult{.invoiceNumber = QStringLiteral("A")}.toString(),
            QStringLiteral("CommitSaleResult(invoiceNumber: A, ettn: null, pdfUrl: null, documentType: null)"));
  // A number without a status gives nullopt, not an error. The enumerator is signed_ because
  // signed is a C++ keyword; its name is written without the underscore.
  EXPECT_EQ(commitSaleStatusFromValue(24), std::nullopt);
  EXPECT_EQ(commitSaleStatusFromValue(18), CommitSaleStatus::signed_);
  EXPECT_EQ(commitSaleStatusName(CommitSaleStatus::signed_), QStringLiteral("signed"));
}

}  // namespace
}  // namespace oklavo
