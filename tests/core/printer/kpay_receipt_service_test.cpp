// Receipts built from the live basket and from a sale's detail.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/printer/kpay_receipt_service.h"
#include "core/printer/sunmi_receipt_printer.h"
#include "core/utils/method_channel.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// lineTotal is what is left after discounts, and with quantity 1 the unit price is the same
// number. basketShare is the slice of discount that came from the basket: basketItem(90, 10, 4) is
// a line of 100 that lost 6 by itself and 4 through the basket.
ReceiptBasketItem basketItem(double lineTotal, double discount = 0, double basketShare = 0) {
  ReceiptBasketItem i;
  i.productName = QStringLiteral("Ürün");
  i.quantity = 1;
  i.unitPrice = lineTotal;
  i.lineTotal = lineTotal;
  i.discount = discount;
  i.basketLineDiscount = basketShare;
  return i;
}

TEST(KPayLiveReceipt, LinesFromTheBasket) {
  ReceiptBasketItem paid = basketItem(10);
  paid.isPaid = true;
  ReceiptBasketItem discounted = basketItem(90, 10, 4);
  discounted.discountPercentage = 10;
  // The expected VAT rate is 20, so it must come from the entry whose first field is 0, not from
  // whichever entry stands first.
  discounted.taxes = {{1, 5}, {0, 20}};
  ReceiptBasketItem changed = basketItem(50);
  changed.isOverriddenPrice = true;
  changed.originalUnitPrice = 60;
  changed.overriddenUnitPrice = 50;
  ReceiptBasketItem noOriginal = basketItem(7);
  noOriginal.unit = QStringLiteral("kg");
  // Leaving out the paid line shifts the indexes: lines[0] is discounted, lines[1] is changed,
  // lines[2] is noOriginal. For lines[0] the own discount is 10 - 4 = 6 and the total goes back up
  // to 90 + 6 + 4 = 100, while netTotal stays at 90.
  const auto lines = KPayReceiptService::linesFromBasket({paid, discounted, changed, noOriginal});
  ASSERT_EQ(lines.size(), 3u) << "a line paid in an earlier part is left out";
  EXPECT_EQ(lines[0].discountAmount, 6) << "own discount: the basket's share stays with the basket";
  EXPECT_EQ(lines[0].total, 100) << "line total + own discount + basket share";
  EXPECT_EQ(lines[0].discountPercent, 10);
  EXPECT_EQ(lines[0].vatRate, 20);
  EXPECT_EQ(lines[0].netTotal, 90);
  EXPECT_EQ(lines[1].unitPrice, 50);
  EXPECT_EQ(lines[1].originalUnitPrice, 60);
  EXPECT_EQ(lines[1].overriddenUnitPrice, 50);
  EXPECT_EQ(lines[2].unitPrice, 7) << "no catalogue price: the unit price";
  EXPECT_EQ(lines[2].originalUnitPrice, std::nullopt);
  EXPECT_EQ(lines[2].unit, QStringLiteral("kg"));
  EXPECT_EQ(lines[2].vatRate, std::nullopt);

  // The basket shares are 0, 4 and 1.004. Their sum of 5.004, taken to two decimals, is the 5.0
  // expected below.
  const auto [amount, percent] = KPayReceiptService::basketDiscountFromBasket(
      {paid, discounted, basketItem(20, 1, 1.004)}, ReceiptBasketDiscount{5, true});
  EXPECT_DOUBLE_EQ(amount, 5.0);
  EXPECT_EQ(percent, 5);
  EXPECT_EQ(KPayReceiptService::basketDiscountFromBasket({discounted}, ReceiptBasketDiscount{4, false}).second,
            std::nullopt)
      << "an amount discount has no percentage";
}

TEST(KPayLiveReceipt, CustomerAndReceiptNumber) {
  // One customer is changed step by step, so the order of the checks matters: each check relies on
  // the fields the earlier steps left behind.
  CustomerModel company;
  company.id = QStringLiteral("c1");
  company.name = QStringLiteral(" Ali ");
  company.commercialTitle = QStringLiteral(" Ali Ltd. ");
  company.taxInfo = TaxInfo{QStringLiteral(" 1234567890 "), 0, QStringLiteral(" Moda ")};
  auto c = KPayReceiptService::customerFromSelected(company);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, QStringLiteral("Ali Ltd."));
  EXPECT_EQ(c->taxNumber, QStringLiteral("1234567890"));
  EXPECT_EQ(c->isCompany, false) << "tax type 0 is a private person";
  EXPECT_EQ(c->address, std::nullopt);
  company.address = QStringLiteral("  Moda Cad. 15 Kadıköy  ");
  EXPECT_EQ(KPayReceiptService::customerFromSelected(company)->address, QStringLiteral("Moda Cad. 15 Kadıköy"));
  company.address = QStringLiteral("   ");
  EXPECT_EQ(KPayReceiptService::customerFromSelected(company)->address, std::nullopt);
  // Without a tax type the length of the trimmed number decides: the 10 digits of 1234567890 give
  // a company, the 11 digits set next give a private person. With no tax info the answer stays
  // undecided, which is not the same as false.
  company.taxInfo->type.reset();
  EXPECT_EQ(KPayReceiptService::customerFromSelected(company)->isCompany, true);
  company.taxInfo->number = QStringLiteral("12345678901");
  EXPECT_EQ(KPayReceiptService::customerFromSelected(company)->isCompany, false);
  company.taxInfo.reset();
  EXPECT_EQ(KPayReceiptService::customerFromSelected(company)->isCompany, std::nullopt);
  company.commercialTitle = QStringLiteral("  ");
  company.name = QStringLiteral("");
  EXPECT_EQ(KPayReceiptService::customerFromSelected(company), std::nullopt);
  EXPECT_EQ(KPayReceiptService::customerFromSelected(std::nullopt), std::nullopt);

  // The prefix is added once, after trimming. Because "123" and "s-123" end up equal, a live
  // receipt and a later detail print can be recognised as the same sale.
  EXPECT_EQ(KPayReceiptService::saleRefCode(QStringLiteral(" 123 ")), QStringLiteral("s-123"));
  EXPECT_EQ(KPayReceiptService::saleRefCode(QStringLiteral("s-123")), QStringLiteral("s-123"));
}

// unitPrice is the price after the discount and discount is counted per unit, so item(45, 2, 5)
// had a gross of 2 x (45 + 5) = 100. The optional keys are left out when not given, since a
// missing percentage changes where the discount is shown.
Json item(double unitPrice, double quantity, std::optional<double> discount = {}, std::optional<double> percent = {}) {
  // A brace list of name and value pairs becomes a JSON object, so the additional braces around
  // the tax entry are what make taxes an array holding one object.
  Json i = {{"productName", "Gofret"}, {"quantity", quantity}, {"unitPrice", unitPrice},
            {"taxes", {{{"taxType", "vat"}, {"rate", 20}}}}};
  if (discount) i["discount"] = *discount;
  if (percent) i["discountPercentage"] = *percent;
  return i;
}

TEST(KPaySaleDetailReceipt, LinesTotalsAndTheDiscountThatReturnsToTheBasket) {
  const Json withPercent = {{"items", {item(45, 2, 5, 10)}}, {"paidAmount", {{"value", 90}}}};
  // A discount that has a percentage stays on its line: gross 100, discount 2 x 5 = 10, net 90.
  // The basket discount is therefore 0 and the total equals the paid 90.
  auto data = KPayReceiptService::receiptDataFromSaleDetail(withPercent);
  ASSERT_EQ(data.lines.size(), 1u);
  EXPECT_EQ(data.lines[0].total, 100);
  EXPECT_EQ(data.lines[0].discountAmount, 10);
  EXPECT_EQ(data.lines[0].discountPercent, 10);
  EXPECT_EQ(data.lines[0].netTotal, 90);
  EXPECT_EQ(data.lines[0].vatRate, 20);
  EXPECT_EQ(data.basketDiscount, 0);
  EXPECT_EQ(data.total, 90);

  // Without a percentage the 10 leaves the line and is weighed against the payment. Paid 90
  // against a gross of 100 gives a basket discount of 10, and paid 100 gives none. Paid 0 counts
  // as no paid amount, so the total is worked out as 100 - 10 = 90.
  const struct {
    Json paid;
    double basketDiscount;
    double total;
  } cases[] = {
      {{{"value", 90}}, 10, 90},
      {{{"value", 100}}, 0, 100},
      {{{"value", 0}}, 10, 90},
  };
  for (const auto& c : cases) {
    const Json detail = {{"items", {item(45, 2, 5)}}, {"paidAmount", c.paid}};
    data = KPayReceiptService::receiptDataFromSaleDetail(detail);
    EXPECT_EQ(data.lines[0].discountAmount, 0);
    EXPECT_EQ(data.basketDiscount, c.basketDiscount) << c.paid.dump();
    EXPECT_EQ(data.total, c.total) << c.paid.dump();
  }
  // With no paidAmount the total comes out as 10, which both the payments (6 + 4) and the single
  // line (10 x 1) support.
  const Json fromPayments = {{"items", {item(10, 1)}}, {"payments", {{{"amount", {{"value", 6}}}}, {{"amount", {{"value", 4}}}}}}};
  EXPECT_EQ(KPayReceiptService::receiptDataFromSaleDetail(fromPayments).total, 10);
  // An item without quantity and price, and an entry that is not an object, are passed over
  // without an error. A quantity of the wrong type or a negative discount throws instead, as the
  // next checks show.
  const Json skipped = {{"items", {{{"productName", "x"}}, 5, item(10, 1)}}};
  EXPECT_EQ(KPayReceiptService::receiptDataFromSaleDetail(skipped).lines.size(), 1u);
  EXPECT_THROW(KPayReceiptService::receiptDataFromSaleDetail({{"items", {{{"productName", "x"}, {"quantity", "2"}, {"unitPrice", 1}}}}}),
               std::exception);
  EXPECT_THROW(KPayReceiptService::receiptDataFromSaleDetail({{"items", {item(10, 1, -5, 10)}}}), std::exception);
}

TEST(KPaySaleDetailReceipt, PaymentLabelCashAndCustomer) {
  // The two amounts have different shapes, a bare number and an object with a value key, and both
  // must be read.
  const Json one = {{"payments", {{{"paymentType", " Nakit "}, {"cashReceivedAmount", 100}, {"changeAmount", {{"value", 12.6}}}}}}};
  EXPECT_EQ(KPayReceiptService::paymentLabelFromSaleDetail(one), QStringLiteral("Nakit"));
  // The pair holds the change first and the received cash second.
  const auto [change, received] = KPayReceiptService::cashFromSaleDetail(one);
  EXPECT_EQ(received, 100);
  EXPECT_EQ(change, 12.6);
  const Json two = {{"payments", {{{"paymentType", "Nakit"}, {"cashReceivedAmount", 100}}, {{"paymentType", "Kart"}}}}};
  EXPECT_EQ(KPayReceiptService::paymentLabelFromSaleDetail(two), QStringLiteral("Parçalı"));
  EXPECT_EQ(KPayReceiptService::cashFromSaleDetail(two).second, std::nullopt) << "no cash rows with two payments";
  EXPECT_EQ(KPayReceiptService::paymentLabelFromSaleDetail(Json::object()), QStringLiteral("Ödeme"));
  // A blank tax number and an address that is not a string both read as absent. With no tax number
  // left, isCompany stays undecided.
  const Json customer = {{"customerInfo", {{"name", " Deniz "}, {"taxNumber", " "}, {"address", 5}}}};
  const auto c = KPayReceiptService::customerFromSaleDetail(customer);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, QStringLiteral("Deniz"));
  EXPECT_EQ(c->taxNumber, std::nullopt);
  EXPECT_EQ(c->address, std::nullopt);
  EXPECT_EQ(c->isCompany, std::nullopt);
  EXPECT_EQ(KPayReceiptService::customerFromSaleDetail({{"customerInfo", {{"name", "  "}}}}), std::nullopt);
}

// The service over a scripted sale detail and a scripted printer.
class KPayReceiptServiceTest : public ::testing::Test {
 protected:
  // The printer is real and the platform side is scripted. Each payload sent with printReceipt is
  // kept in printed, the paper width is answered as 58, and other methods get true. Preview is
  // off, so payloads go to the channel.
  void SetUp() override {
    MethodChannelRegistry::instance().setHandler(QString::fromLatin1(SunmiReceiptPrinter::kChannel),
                                                 [this](const MethodCall& call) -> QCoro::Task<QVariant> {
                                                   if (call.method == QLatin1String("printReceipt")) {
                                                     printed.push_back(call.arguments.value<Json>());
                                                   }
                                                   co_return call.method == QLatin1String("paperWidth") ? QVariant(58)
                                                                                                        : QVariant(true);
                                                 });
    SunmiReceiptPrinterDeps printerDeps;
    printerDeps.timers = &clock;
    printerDeps.previewEnabled = [] { return false; };
    printer = std::make_shared<SunmiReceiptPrinter>(printerDeps);
  }
  void TearDown() override {
    // The handler holds a pointer to this fixture while the registry lives on past the test, so it
    // has to be removed before the fixture is destroyed.
    MethodChannelRegistry::instance().removeHandler(QString::fromLatin1(SunmiReceiptPrinter::kChannel));
  }

  std::shared_ptr<KPayReceiptService> make(PosIntegrationType integration = PosIntegrationType::kpay) {
    // Each call builds a new service with its own memory of printed sales, but the clock, printer,
    // replies and recorded lists belong to the fixture and are shared. The callbacks point into
    // the fixture, so a service must not be used after it.
    KPayReceiptDeps deps;
    deps.integration = [integration] { return integration; };
    deps.loadIdentity = [this]() -> QCoro::Task<std::optional<ReceiptBusinessIdentity>> {
      ++identityLoads;
      ReceiptBusinessIdentity identity;
      identity.companyName = QStringLiteral("Oklavo Market");
      identity.logoUrl = QStringLiteral("https://logo.example/x.png");
      co_return identity;
    };
    deps.cashierName = [] { return std::optional<QString>(QStringLiteral("ayşe kaya")); };
    deps.printer = [this] { return printer; };
    deps.fetchSaleDetail = [this](QString) -> QCoro::Task<std::optional<Json>> {
      fetchTimes.push_back(clock.steadyMs());
      // The front reply is copied before it is erased. The last reply is kept and repeats, so a
      // single entry stands for a sale whose state no longer changes; an empty list answers as if
      // no detail was found.
      const std::optional<Json> next = replies.empty() ? std::nullopt : std::optional<Json>(replies.front());
      if (replies.size() > 1) replies.erase(replies.begin());
      co_return next;
    };
    deps.prefetchLogo = [this](QString url) { prefetched.push_back(url); };
    deps.warn = [this](QString message) { warnings.push_back(message); };
    deps.clock = &clock;
    deps.timers = &clock;
    return std::make_shared<KPayReceiptService>(deps);
  }

  // Runs a detail print, moving the clock in poll steps until it ends.
  bool printDetail(const std::shared_ptr<KPayReceiptService>& service, bool wait,
                   std::optional<CommitSaleResult> invoice = std::nullopt) {
    bool done = false;
    bool result = false;
    // The lambda has a name because its coroutine reads the captures through the lambda object,
    // which must still exist when the coroutine resumes.
    auto run = [&]() -> QCoro::Task<void> {
      result = co_await service->printFromSaleDetail(QStringLiteral("s-77"), wait, invoice);
      done = true;
    };
    auto task = run();
    // The task has already run up to its first wait, so the first fetch happens at time 0. Events
    // are drained before each step to let the resumed coroutine set its next timer; advancing
    // first would move time with no timer waiting. Forty steps are well above the nine fetches of
    // the longest poll.
    for (int i = 0; i < 40 && !done; ++i) {
      testing::drainEvents();
      if (!done) clock.advance(KPayReceiptService::kDetailPollMs);
    }
    testing::drainEvents();
    EXPECT_TRUE(done);
    return result;
  }

  // As the tests below use them, status 2 is a complete sale, 3 a cancelled one and 4 a state not
  // known yet. The line of 2 x 10 matches the paid 20, so no basket discount appears.
  static Json detail(int status, bool invoice = false) {
    Json d = {{"id", "S-77"}, {"status", status}, {"items", {item(10, 2)}}, {"paidAmount", {{"value", 20}}},
              {"employeeName", "mehmet öz"}, {"payments", {{{"paymentType", "Nakit"}, {"amount", {{"value", 20}}}}}}};
    if (invoice) d["invoiceEttn"] = "0f8fad5b-d9cb-469f-a165-70867728950e";
    return d;
  }

  // Declared first so that it is destroyed last: the printer keeps a pointer to this clock.
  testing::ManualClock clock;
  std::shared_ptr<SunmiReceiptPrinter> printer;
  std::vector<Json> printed;
  std::vector<Json> replies;
  std::vector<qint64> fetchTimes;
  std::vector<QString> prefetched;
  std::vector<QString> warnings;
  int identityLoads = 0;
};

// Takes just the first column of a row, so labels can be looked up here but amounts cannot. Other
// item types are skipped.
QStringList textsOf(const Json& payload) {
  QStringList out;
  for (const Json& i : payload["items"]) {
    if (i["type"] == "text") out << QString::fromStdString(i["text"].get<std::string>());
    if (i["type"] == "row") out << QString::fromStdString(i["cols"][0].get<std::string>());
  }
  return out;
}

TEST_F(KPayReceiptServiceTest, OtherIntegrationsDoNothing) {
  for (auto integration : {PosIntegrationType::pavo, PosIntegrationType::tesvo}) {
    auto service = make(integration);
    LiveReceiptRequest request;
    request.saleId = QStringLiteral("1");
    EXPECT_FALSE(awaitTask(service->print(request)));
    // This reply would print under the kpay integration, so the false result comes from the
    // integration check, which runs before the identity or the detail is loaded.
    replies = {detail(2, true)};
    EXPECT_FALSE(printDetail(service, true));
  }
  EXPECT_EQ(identityLoads, 0);
  EXPECT_TRUE(fetchTimes.empty());
  EXPECT_TRUE(printed.empty());
}

TEST_F(KPayReceiptServiceTest, TheLiveReceiptCarriesTheBasketAndTheOutcome) {
  auto service = make();
  LiveReceiptRequest request;
  request.lines = KPayReceiptService::linesFromBasket({basketItem(30), basketItem(12.5)});
  request.total = 42.5;
  request.paymentLabel = QStringLiteral("Nakit");
  request.saleId = QStringLiteral("77");
  request.cashReceived = 50;
  request.cashChange = 7.5;
  CommitSaleResult invoice;
  invoice.invoiceNumber = QStringLiteral("INV1");
  invoice.documentType = 1;
  request.commit = invoice;
  // The sale id "77" appears as "s-77", document type 1 as e-FATURA, and the cashier name from the
  // dependencies is masked to initials.
  EXPECT_TRUE(awaitTask(service->print(request)));
  ASSERT_EQ(printed.size(), 1u);
  const QStringList t = textsOf(printed[0]);
  EXPECT_TRUE(t.contains(QStringLiteral("OKLAVO MARKET")));
  EXPECT_TRUE(t.contains(QStringLiteral("FİŞ NO: s-77")));
  EXPECT_TRUE(t.contains(QStringLiteral("TÜR: e-FATURA")));
  EXPECT_TRUE(t.contains(QStringLiteral("FATURA NO: INV1")));
  EXPECT_TRUE(t.contains(QStringLiteral("ÖDEME: NAKİT")));
  EXPECT_TRUE(t.contains(QStringLiteral("PARA ÜSTÜ")));
  EXPECT_TRUE(t.contains(QStringLiteral("KASİYER: A***** K*****")));
  // The hub's confirmation of the same sale does not print it again.
  replies = {detail(2, true)};
  // It has to be the same service, since the memory of printed sales lives there. The detail is
  // asked for as "s-77", which equals the reference made from "77".
  EXPECT_FALSE(printDetail(service, true));
  EXPECT_EQ(printed.size(), 1u);
}

TEST_F(KPayReceiptServiceTest, TheDetailIsPolledUntilTheSaleIsCompleteWithItsInvoice) {
  auto service = make();
  // The unknown state and the complete sale without an invoice each cost one more poll; the third
  // reply ends the wait.
  replies = {detail(4), detail(2), detail(2, true)};
  EXPECT_TRUE(printDetail(service, true));
  EXPECT_EQ(fetchTimes, (std::vector<qint64>{0, 500, 1000}));
  ASSERT_EQ(printed.size(), 1u);
  const QStringList t = textsOf(printed[0]);
  // The number comes from the detail's own id, with its capital S, not from the "s-77" that was
  // asked for.
  EXPECT_TRUE(t.contains(QStringLiteral("FİŞ NO: S-77")));
  EXPECT_TRUE(t.contains(QStringLiteral("KASİYER: M***** Ö*****"))) << "the detail's cashier";
  EXPECT_TRUE(t.contains(QStringLiteral("ETTN:")));
  // One prefetch, although the detail was fetched three times.
  EXPECT_EQ(prefetched, (std::vector<QString>{QStringLiteral("https://logo.example/x.png")}));
}

TEST_F(KPayReceiptServiceTest, CompleteWithoutAnInvoiceIsPrintedAfterTheLastPoll) {
  auto service = make();
  replies = {detail(2)};
  EXPECT_TRUE(printDetail(service, true));
  // Nine fetches 500 ms apart run from 0 to 8 x 500 = 4000.
  EXPECT_EQ(fetchTimes.size(), 9u);
  EXPECT_EQ(fetchTimes.back(), 4000);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_FALSE(textsOf(printed[0]).contains(QStringLiteral("ETTN:")));
}

TEST_F(KPayReceiptServiceTest, AKnownInvoicePrintsTheFirstCompleteReply) {
  auto service = make();
  replies = {detail(2)};
  CommitSaleResult invoice;
  invoice.ettn = QStringLiteral("11111111-2222-3333-4444-555555555555");
  EXPECT_TRUE(printDetail(service, true, invoice));
  // The invoice passed in removes the reason to wait, even though the reply has no ETTN; the
  // printed one is the caller's.
  EXPECT_EQ(fetchTimes.size(), 1u);
  EXPECT_TRUE(textsOf(printed.at(0)).contains(QStringLiteral("11111111-2222-3333-4444-555555555555")));
}

TEST_F(KPayReceiptServiceTest, ACancelledSaleIsNotPrinted) {
  auto service = make();
  // The first reply is complete but lacks an invoice, so polling goes on and sees the
  // cancellation. That ends it at once, without a warning.
  replies = {detail(2), detail(3)};
  EXPECT_FALSE(printDetail(service, true));
  EXPECT_EQ(fetchTimes.size(), 2u);
  EXPECT_TRUE(printed.empty());
  EXPECT_TRUE(warnings.empty());
}

TEST_F(KPayReceiptServiceTest, AStatusStillUnknownAfterTheLastPollIsNotPrintedAndTheCashierIsTold) {
  for (bool wait : {true, false}) {
    auto service = make();
    replies = {detail(4)};
    // The fetch times are cleared for each round but the warnings are not, so the two warnings
    // expected at the end are one per round.
    fetchTimes.clear();
    EXPECT_FALSE(printDetail(service, wait));
    EXPECT_EQ(fetchTimes.size(), wait ? 9u : 1u);
  }
  EXPECT_TRUE(printed.empty());
  EXPECT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings.front(), QStringLiteral("Satışın durumu henüz bilinmiyor, fiş basılmadı."));
}

TEST_F(KPayReceiptServiceTest, NoDetailOrNoLinesPrintsNothing) {
  auto service = make();
  replies = {};
  EXPECT_FALSE(printDetail(service, false));
  // This detail is complete and has its invoice, so the empty item list is the one thing that
  // stops the print.
  Json empty = detail(2, true);
  empty["items"] = Json::array();
  replies = {empty};
  EXPECT_FALSE(printDetail(service, false));
  Json broken = detail(2, true);
  // The quantity is text, which makes reading the detail throw. The service turns that into a
  // false result and gives no warning.
  broken["items"] = {{{"productName", "x"}, {"quantity", "iki"}, {"unitPrice", 1}}};
  replies = {broken};
  EXPECT_FALSE(printDetail(service, false));
  EXPECT_TRUE(printed.empty());
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace oklavo
