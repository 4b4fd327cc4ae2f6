// The sale REST calls against the simulated back-end, through the registry's
// HTTP client: the commit body as it reaches the back-end, the idempotent
// repeat, refusals, status reads, the invoice check and the cancel commits.

#include "core/service/payment_service.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/http/http_client.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_basket.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sale_ledger_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using sim::ScriptedReply;
using sim::SimResponse;
using testing::awaitTask;

class PaymentServiceTest : public testing::SaleLedgerSessionTest {
 protected:
  void SetUp() override {
    SaleLedgerSessionTest::SetUp();
  }

  // Fetched from the locator on each call, so the cases run the registered service together with
  // its registered HTTP client.
  std::shared_ptr<PaymentService> service() { return Locator::instance().get<PaymentService>(); }

  // One payment with its card details filled in. The commit test expects these fields in the body
  // in this order, with the status enum written as its number, 2.
  static std::vector<CommitSaleAddedPayment> cardPayment() {
    return {{.id = 11,
             .saleId = 900,
             .statusId = int(CommitSalePaymentStatus::completed),
             .paymentAmount = 100.0,
             .paymentTypeId = 2,
             .isExternal = false,
             .onlinePayment = CommitSaleOnlinePayment{.cardNo = QStringLiteral("545616******1234"),
                                                      .transactionNo = QStringLiteral("TX9"),
                                                      .authorizationCode = QStringLiteral("A1B2C3")},
             .currencyCode = QStringLiteral("TRY")}};
  }

};

TEST_F(PaymentServiceTest, CommitBodyReachesTheBackEndInWireFormAndBooksOnce) {
  const std::vector<CommitSaleFinancialDocument> documents = {
      {.id = 7, .invoiceNo = QStringLiteral("F-1"), .type = CommitSaleFinancialDocumentType{.id = 3}}};
  const auto first = awaitTask(service()->commitSaleForInvoice(true, QStringLiteral("s-123"), cardPayment(), documents,
                                                               false, CommitSaleStatus::completed));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->hasInvoice());

  const auto requests = server.requestsTo(QStringLiteral("/App/Sale/CommitSale"));
  ASSERT_EQ(requests.size(), 1u);
  // The whole text is compared, so key order and number form count too: 100.0 must not become 100.
  // The two "completed" values differ on the wire: the payment's is 2 and the sale's is 6.
  EXPECT_EQ(requests[0].json->dump(),
            R"({"saleId":"s-123","isSuccessPayment":true,"addedPayments":[{"id":11,"saleId":900,"statusId":2,)"
            R"("paymentAmount":100.0,"paymentTypeId":2,"isExternal":false,"onlinePayment":{"cardNo":"545616******1234",)"
            R"("transactionNo":"TX9","authorizationCode":"A1B2C3"},"currencyCode":"TRY"}],)"
            R"("financialDocuments":[{"id":7,"invoiceNo":"F-1","type":{"id":3}}],"status":6,"resolvedManually":false})");
  // The commit is not renewed and repeated on a 401.
  EXPECT_EQ(requests[0].header(QStringLiteral("Authorization")).has_value(), true);

  // The same outcome again: the first invoice, booked once.
  const auto repeat = awaitTask(service()->commitSaleForInvoice(true, QStringLiteral("s-123"), cardPayment(), documents));
  // The repeat leaves out the last two arguments and still counts as the same outcome, so it gets
  // the first answer back.
  EXPECT_EQ(repeat, first);
  ASSERT_NE(ledger->committed(QStringLiteral("s-123")), nullptr);
  // Both attempts reached the ledger, but just one was booked.
  EXPECT_EQ(ledger->committed(QStringLiteral("s-123"))->attempts, 2);
  EXPECT_EQ(ledger->bookedCount(), 1);

  // The other outcome is refused, and a refusal is a failure, not a commit.
  EXPECT_THROW(awaitTask(service()->commitSaleForInvoice(false, QStringLiteral("s-123"))), CommitSaleError);
  // The refused call must not overwrite the outcome recorded first.
  EXPECT_TRUE(ledger->committed(QStringLiteral("s-123"))->isSuccessPayment);
  EXPECT_EQ(ledger->bookedCount(), 1);
}

TEST_F(PaymentServiceTest, FailedPaymentWritesOnlyTheRequiredKeys) {
  const auto result = awaitTask(service()->commitSale(false, QStringLiteral("77"), std::vector<CommitSaleAddedPayment>{}));
  ASSERT_TRUE(result);
  const auto requests = server.requestsTo(QStringLiteral("/App/Sale/CommitSale"));
  ASSERT_EQ(requests.size(), 1u);
  // The empty payment list leaves no key behind, and neither do the arguments not given.
  // resolvedManually is written even when it is false.
  EXPECT_EQ(requests[0].json->dump(), R"({"saleId":"77","isSuccessPayment":false,"resolvedManually":false})");
  EXPECT_FALSE(ledger->committed(QStringLiteral("77"))->isSuccessPayment);
}

TEST_F(PaymentServiceTest, RefusedOrUnreachableCommitIsAFailure) {
  struct Case {
    const char* name;
    ScriptedReply reply;
  };
  // Covers a refusal in the back-end's own envelope as well as bare error statuses with an empty
  // object; all of them must end in the same exception type.
  const Case cases[] = {
      {"400 envelope", ScriptedReply::respond(sim::SimBasketBook::refuse(QStringLiteral("Error.ValidationError"), 400))},
      {"404", ScriptedReply::respond(SimResponse::json(404, sim::Json::object()))},
      {"500", ScriptedReply::respond(SimResponse::json(500, sim::Json::object()))},
  };
  for (const Case& c : cases) {
    server.script(QStringLiteral("/App/Sale/CommitSale"), c.reply);
    // Written as try and catch rather than EXPECT_THROW because the message is checked too;
    // reaching ADD_FAILURE means an error reply was taken for a commit.
    try {
      awaitTask(service()->commitSaleForInvoice(true, QStringLiteral("s-5")));
      ADD_FAILURE() << c.name << ": taken for a committed sale";
    } catch (const CommitSaleError& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Failed to commit sale: "))) << c.name;
    }
  }
  // The scripted replies stand in for the ledger, so a booking here would mean that a commit got
  // past them.
  EXPECT_EQ(ledger->bookedCount(), 0);
}

TEST_F(PaymentServiceTest, SaleStatusAcceptsOnlyTheRequestedSale) {
  ledger->setStatus(QStringLiteral("123"), 2);
  const SaleStatusSnapshot completed = awaitTask(service()->getSaleStatus(QStringLiteral("123")));
  // A sale id has two forms: the snapshot carries "s-123" although "123" was asked for, while the
  // query below sends the bare number.
  EXPECT_EQ(completed.requestedSaleId, QStringLiteral("s-123"));
  EXPECT_EQ(completed.status, SaleBackendStatus::completed);
  EXPECT_TRUE(completed.isTerminal());
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Sale/GetSaleDetail")).back().queryValue(QStringLiteral("id")),
            QStringLiteral("123"));

  struct Case {
    const char* name;
    sim::Json detail;
    SaleBackendStatus status;
    std::optional<QString> backendId;
  };
  // A status counts only when the answer names the requested sale and gives a known number. "9" is
  // not "s-9", so its status 2 does not make the sale completed; the text "5" is unresolved, while
  // the number 5 means suspendedCancelled.
  const Case cases[] = {
      {"bare id back", {{"id", "9"}, {"status", 2}}, SaleBackendStatus::unresolved, QStringLiteral("9")},
      {"status as text", {{"id", "s-9"}, {"status", "5"}}, SaleBackendStatus::unresolved, QStringLiteral("s-9")},
      {"status 5", {{"id", "s-9"}, {"status", 5}}, SaleBackendStatus::suspendedCancelled, QStringLiteral("s-9")},
      {"status 6", {{"id", "s-9"}, {"status", 6}}, SaleBackendStatus::unresolved, QStringLiteral("s-9")},
      {"PascalCase", {{"Id", "s-9"}, {"Status", 4}}, SaleBackendStatus::suspended, QStringLiteral("s-9")},
  };
  for (const Case& c : cases) {
    server.script(QStringLiteral("/App/Sale/GetSaleDetail"),
                  ScriptedReply::respond(SimResponse::json(200, sim::Json{{"result", c.detail}})));
    const SaleStatusSnapshot s = awaitTask(service()->getSaleStatus(QStringLiteral("s-9")));
    EXPECT_EQ(s.status, c.status) << c.name;
    // The id the back-end gave is kept even when the status is unresolved.
    EXPECT_EQ(s.backendSaleId, c.backendId) << c.name;
  }
  // Clears the earlier requests, so the empty list below proves that "s-", a prefix with no
  // number, is answered without asking the back-end.
  server.clearRequests();
  EXPECT_EQ(awaitTask(service()->getSaleStatus(QStringLiteral("s-"))).status, SaleBackendStatus::unresolved);
  EXPECT_EQ(awaitTask(service()->fetchSaleDetail(QStringLiteral("s-"))), std::nullopt);
  EXPECT_TRUE(server.requestsTo(QStringLiteral("/App/Sale/GetSaleDetail")).empty());
}

TEST_F(PaymentServiceTest, InvoiceValidation) {
  EXPECT_EQ(awaitTask(service()->validateSaleInvoice(QStringLiteral("1"))), SaleInvoiceValidationResult::valid());
  ledger->refuseInvoice(QStringLiteral("2"), QStringLiteral("Error.CustomerTaxNumberMissing"));
  const auto refused = awaitTask(service()->validateSaleInvoice(QStringLiteral("2")));
  EXPECT_EQ(refused.kind, SaleInvoiceValidationResult::Kind::invalid);
  EXPECT_EQ(refused.errorCode, QStringLiteral("Error.CustomerTaxNumberMissing"));
  // A 400 that carries no error code says nothing about the invoice, so it is unavailable; the
  // coded refusal above is invalid.
  server.script(QStringLiteral("/App/Sale/ValidateSaleInvoice"),
                ScriptedReply::respond(SimResponse::json(400, sim::Json{{"result", nullptr}})));
  EXPECT_EQ(awaitTask(service()->validateSaleInvoice(QStringLiteral("3"))).kind,
            SaleInvoiceValidationResult::Kind::unavailable);

  const auto parse = [](const char* text) { return PaymentService::parseSaleInvoiceValidation(Json::parse(text)); };
  // The text "true" is not the boolean true, so the invoice is not valid. No code came with it,
  // and the general one is filled in.
  EXPECT_EQ(parse(R"({"result":{"isValid":"true"}})"),
            SaleInvoiceValidationResult::invalid(QStringLiteral("Error.InvoiceValidationFailed")));
  // Messages are filtered: " a " is trimmed, the empty one and the number 3 are dropped, and "a"
  // and "b" remain in order.
  EXPECT_EQ(parse(R"({"meta":{"errorCode":"Error.X","messages":[" a ","",3,"b"]}})"),
            SaleInvoiceValidationResult::invalid(QStringLiteral("Error.X"), {QStringLiteral("a"), QStringLiteral("b")}));
  // This code is the exception among error codes: it means the check could not be made, not that
  // the invoice is bad.
  EXPECT_EQ(parse(R"({"meta":{"errorCode":"Error.InvoiceValidationUnavailable"}})"),
            SaleInvoiceValidationResult::unavailable());
  EXPECT_EQ(parse("[]"), SaleInvoiceValidationResult::unavailable());
}

// Runs `task` while the manual clock is moved on in steps, so retries that
// wait on it go through; gives up after `steps` steps.
template <typename Task>
std::exception_ptr driveWithClock(Task task, testing::ManualClock& clock, int steps = 10) {
  // Both are written by the coroutine below through references and read by the loop and the final
  // checks.
  bool done = false;
  std::exception_ptr error;
  // Named, so its captures outlive the coroutine.
  auto body = [&]() -> QCoro::Task<void> {
    try {
      co_await std::move(task);
    } catch (...) {
      // Kept rather than rethrown, so the caller can test for null on success and inspect the
      // exception on failure.
      error = std::current_exception();
    }
    done = true;
  };
  auto runner = body();
  for (int i = 0; i < steps && !done; ++i) {
    // Waits for either outcome, since the task may finish without setting a timer. Moving the
    // clock before the timer exists would wake nothing.
    testing::waitUntil([&] { return done || clock.pendingTimers() > 0; }, 5s);
    // Checked again because the wait may have ended with the task finished; one more advance would
    // then distort the elapsed time a caller measures.
    if (!done) clock.advance(PaymentService::kCancelRetryDelayMs);
  }
  // The last advance may have released one more request, whose reply still needs the event loop.
  testing::waitUntil([&] { return done; }, 5s);
  EXPECT_TRUE(done);
  return error;
}

TEST_F(PaymentServiceTest, CancelCommitCountsEvery2xxYesAndRetriesTheRest) {
  testing::ManualClock clock;
  // Built directly instead of through the locator, so that the pauses between retries run on the
  // manual clock.
  PaymentService payments(Locator::instance().get<http::HttpClient>(), &clock);

  // 201 with true is the back-end's yes: one request, no retry.
  server.script(QStringLiteral("/App/Sale/CommitCancelSale"), ScriptedReply::respond(SimResponse::json(201, sim::Json(true))));
  EXPECT_EQ(driveWithClock(payments.commitCancelSale(QStringLiteral("s-1")), clock), nullptr);
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Sale/CommitCancelSale")).size(), 1u);

  // false three times: three tries, 2 s apart, then the three-tries failure.
  server.clearRequests();
  // Each scripted reply is used up by one request, so three are needed for three tries.
  for (int i = 0; i < 3; ++i) {
    server.script(QStringLiteral("/App/Sale/CommitCancelSale"), ScriptedReply::respond(SimResponse::json(200, sim::Json(false))));
  }
  const qint64 start = clock.steadyMs();
  const std::exception_ptr error = driveWithClock(payments.commitCancelSale(QStringLiteral("s-2")), clock);
  ASSERT_NE(error, nullptr);
  try {
    std::rethrow_exception(error);
  } catch (const CommitCancelError& e) {
    EXPECT_STREQ(e.what(), "CommitCancelSale 3 denemede başarısız. SaleId: s-2");
  }
  // Three tries have two pauses between them, 2 × 2000 = 4000, with no further wait after the last
  // one.
  EXPECT_EQ(clock.steadyMs() - start, 4000);
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Sale/CommitCancelSale")).size(), 3u);

  // The simulated back-end books the cancel; the suspended cancel answers 204.
  EXPECT_EQ(driveWithClock(payments.commitCancelSale(QStringLiteral("s-3")), clock), nullptr);
  // With no script left, the request reaches the ledger, which counts a single cancel.
  EXPECT_EQ(ledger->cancelCount(QStringLiteral("s-3")), 1);
  // An answer of 204 has no body to hold a true, so here the status alone has to count as the yes.
  EXPECT_EQ(driveWithClock(payments.commitCancelSuspendedSale(QStringLiteral("s-4")), clock), nullptr);
  EXPECT_EQ(ledger->suspendedCancelCount(QStringLiteral("s-4")), 1);
}

}  // namespace
}  // namespace oklavo
