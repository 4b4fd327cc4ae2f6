// The printer service over a scripted native side of its channel.

#include <gtest/gtest.h>

#include <deque>
#include <nlohmann/json.hpp>

#include "core/printer/sunmi_receipt_printer.h"
#include "core/utils/completer.h"
#include "core/utils/method_channel.h"
#include "tests/core/printer/receipt_fixtures.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// The native side: answers each method from a queue (the last answer again
// once the queue is down to one); a "hold" answer waits until released.
struct FakePrinter {
  // An answer with an error is thrown as a PlatformException instead of returning its value. With
  // hold set, either outcome comes after the release.
  struct Answer {
    QVariant value;
    std::optional<QString> error;
    bool hold = false;
  };
  std::map<QString, std::deque<Answer>> answers;
  std::vector<QString> calls;
  std::vector<Json> printed;
  // Copies of a Completer share their state: completing the one kept here resumes the handler that
  // awaits its local copy.
  std::vector<Completer<bool>> held;

  // The handler is registered by channel name, so a second FakePrinter made inside a test takes
  // the channel over from the fixture's one. The destructor removes whatever handler the channel
  // has then. The handler captures this, so the object must stay where it is.
  FakePrinter() {
    answers[QStringLiteral("isAvailable")] = {{true}};
    answers[QStringLiteral("paperWidth")] = {{58}};
    answers[QStringLiteral("printReceipt")] = {{true}};
    MethodChannelRegistry::instance().setHandler(QString::fromLatin1(SunmiReceiptPrinter::kChannel),
                                                 [this](const MethodCall& call) { return handle(call); });
  }
  ~FakePrinter() { MethodChannelRegistry::instance().removeHandler(QString::fromLatin1(SunmiReceiptPrinter::kChannel)); }

  // The call is taken by value because the coroutine may suspend, and a reference could outlive
  // its caller's object.
  QCoro::Task<QVariant> handle(MethodCall call) {
    calls.push_back(call.method);
    auto& queue = answers[call.method];
    // Copied before the pop, which destroys the front element. The queue must not be empty, so a
    // method that the printer calls needs at least one answer.
    const Answer answer = queue.front();
    if (queue.size() > 1) queue.pop_front();
    // Recorded on arrival, before a hold, so a print that is never answered counts as printed; one
    // that ends in an error does not.
    if (call.method == QLatin1String("printReceipt") && !answer.error) printed.push_back(call.arguments.value<Json>());
    if (answer.hold) {
      Completer<bool> release;
      held.push_back(release);
      co_await release.task();
    }
    if (answer.error) throw PlatformException(*answer.error);
    co_return answer.value;
  }
  int count(const char* method) const { return int(std::count(calls.begin(), calls.end(), QString::fromLatin1(method))); }
};

class SunmiReceiptPrinterTest : public ::testing::Test {
 protected:
  // Builds a printer whose timeouts run on the manual clock and whose preview gives a fixed
  // decision, where nullopt stands for a preview that ended without one. The logo loader records
  // the address and returns no logo, so no network is touched for it.
  std::shared_ptr<SunmiReceiptPrinter> make(bool preview = false,
                                            std::optional<ReceiptPreviewDecision> decision = std::nullopt) {
    SunmiReceiptPrinterDeps deps;
    deps.timers = &clock;
    deps.previewEnabled = [preview] { return preview; };
    deps.preview = [this, decision](Json, SunmiPaperWidth) -> QCoro::Task<std::optional<ReceiptPreviewDecision>> {
      ++previews;
      co_return decision;
    };
    deps.logos.businessLogo = [this](std::optional<QString> url) -> QCoro::Task<std::optional<QByteArray>> {
      logoUrls.push_back(url.value_or(QString()));
      co_return std::nullopt;
    };
    return std::make_shared<SunmiReceiptPrinter>(std::move(deps));
  }
  bool print(const std::shared_ptr<SunmiReceiptPrinter>& printer, const QString& saleId) {
    return awaitTask(printer->printIfAvailable(testing::fixedReceipt(), saleId));
  }

  testing::ManualClock clock;
  FakePrinter native;
  int previews = 0;
  std::vector<QString> logoUrls;
};

TEST_F(SunmiReceiptPrinterTest, PrintsOncePerSaleWhateverItsPrefix) {
  auto printer = make();
  EXPECT_TRUE(print(printer, QStringLiteral("s-42")));
  EXPECT_FALSE(print(printer, QStringLiteral("42")));
  EXPECT_FALSE(print(printer, QStringLiteral("s-42")));
  EXPECT_TRUE(print(printer, QStringLiteral(" 42"))) << "an id with a leading blank is another sale";
  // The first and the last request printed. The expected payload has no logo because the fake
  // loader returns none.
  ASSERT_EQ(native.printed.size(), 2u);
  EXPECT_EQ(native.printed[0], SunmiReceiptPrinter::buildPayload(testing::fixedReceipt(), std::nullopt,
                                                                 SunmiPaperWidth::mm58(), std::nullopt));
  EXPECT_EQ(previews, 0) << "with the preview switch off no screen is shown";
}

TEST_F(SunmiReceiptPrinterTest, OverlappingRequestsForOneSalePrintOnce) {
  // The fields are value, error and hold. The first status call is held and the second is not, so
  // a second request that got past the claim on the sale would go on to print and raise the count
  // to 2. The claim must therefore be made before the first status answer arrives.
  native.answers[QStringLiteral("isAvailable")] = {{true, std::nullopt, true}, {true}};
  auto printer = make();
  auto first = printer->printIfAvailable(testing::fixedReceipt(), QStringLiteral("s-7"));
  auto second = printer->printIfAvailable(testing::fixedReceipt(), QStringLiteral("7"));
  testing::drainEvents();
  ASSERT_EQ(native.held.size(), 1u);
  native.held[0].complete(true);
  EXPECT_TRUE(awaitTask(std::move(first)));
  EXPECT_FALSE(awaitTask(std::move(second)));
  EXPECT_EQ(native.count("printReceipt"), 1);
}

TEST_F(SunmiReceiptPrinterTest, NoPrinterOrAFailedPrintGivesTheSaleBack) {
  // The status answers no, then null, then with an error; in the last row the printer is there but
  // the print itself fails. A queue of one repeats its answer, so that row needs a single status
  // entry for both attempts.
  const struct {
    std::deque<FakePrinter::Answer> available;
    std::deque<FakePrinter::Answer> print;
  } cases[] = {
      {{{false}, {true}}, {{true}}},
      {{{QVariant()}, {true}}, {{true}}},
      {{{QVariant(), QStringLiteral("NO_PRINTER")}, {true}}, {{true}}},
      {{{true}}, {{QVariant(), QStringLiteral("PAPER_OUT")}, {true}}},
  };
  for (const auto& c : cases) {
    FakePrinter fresh;
    fresh.answers[QStringLiteral("isAvailable")] = c.available;
    fresh.answers[QStringLiteral("printReceipt")] = c.print;
    auto printer = make();
    EXPECT_FALSE(print(printer, QStringLiteral("9")));
    EXPECT_TRUE(printer->takenSaleIds().empty());
    EXPECT_TRUE(print(printer, QStringLiteral("9"))) << "a later request tries again";
    EXPECT_EQ(fresh.printed.size(), 1u);
  }
}

TEST_F(SunmiReceiptPrinterTest, APrintWithoutAnAnswerInTimeIsNotPrintedAgain) {
  native.answers[QStringLiteral("printReceipt")] = {{true, std::nullopt, true}, {true}};
  auto printer = make();
  auto first = printer->printIfAvailable(testing::fixedReceipt(), QStringLiteral("11"));
  // Lets the request run up to the held print, so that its timeout is already waiting when the
  // clock moves.
  testing::drainEvents();
  ASSERT_EQ(native.held.size(), 1u);
  // A timeout differs from a reported failure: the receipt may already be on paper, so the sale is
  // not given back and a repeat would risk a second copy.
  clock.advance(SunmiReceiptPrinter::kPrintTimeoutMs);
  EXPECT_FALSE(awaitTask(std::move(first)));
  // The answer comes late; the sale stays taken.
  native.held[0].complete(true);
  testing::drainEvents();
  EXPECT_FALSE(print(printer, QStringLiteral("11")));
  EXPECT_EQ(native.printed.size(), 1u);
}

TEST_F(SunmiReceiptPrinterTest, AStatusCallThatNeverAnswersMeansNoPrinter) {
  native.answers[QStringLiteral("isAvailable")] = {{true, std::nullopt, true}, {true}};
  auto printer = make();
  auto first = printer->printIfAvailable(testing::fixedReceipt(), QStringLiteral("12"));
  testing::drainEvents();
  // Nothing was sent to the printer yet, so this timeout does give the sale back and the next
  // request prints.
  clock.advance(SunmiReceiptPrinter::kStatusTimeoutMs);
  EXPECT_FALSE(awaitTask(std::move(first)));
  EXPECT_TRUE(print(printer, QStringLiteral("12")));
}

TEST_F(SunmiReceiptPrinterTest, PaperWidthIsKeptOnceReadAsFiftyEightOrEighty) {
  // 76 and the error both fall back to 58 mm without being kept, so the next call asks again. 80
  // is kept, the fourth call is served from it, and the queued 58 is never read: three native
  // calls in all.
  native.answers[QStringLiteral("paperWidth")] = {{76}, {QVariant(), QStringLiteral("ERR")}, {80}, {58}};
  auto printer = make();
  EXPECT_EQ(awaitTask(printer->paperWidth()), SunmiPaperWidth::mm58());
  EXPECT_EQ(awaitTask(printer->paperWidth()), SunmiPaperWidth::mm58());
  EXPECT_EQ(awaitTask(printer->paperWidth()), SunmiPaperWidth::mm80());
  EXPECT_EQ(awaitTask(printer->paperWidth()), SunmiPaperWidth::mm80());
  EXPECT_EQ(native.count("paperWidth"), 3);
  EXPECT_TRUE(print(printer, QStringLiteral("1")));
  // The print uses the kept 80 mm width, whose lines hold 48 columns.
  EXPECT_EQ(native.printed.back()["lineWidth"], 48);
}

TEST_F(SunmiReceiptPrinterTest, PreviewDecides) {
  const struct {
    std::optional<ReceiptPreviewDecision> decision;
    bool printed;
  } cases[] = {{ReceiptPreviewDecision::print, true},
               {ReceiptPreviewDecision::skip, false},
               {std::nullopt, false}};
  // The sale stays taken after all three outcomes, so the second request is refused whether the
  // first one printed, was skipped or got no decision.
  for (const auto& c : cases) {
    FakePrinter fresh;
    auto printer = make(true, c.decision);
    EXPECT_EQ(print(printer, QStringLiteral("5")), c.printed);
    EXPECT_EQ(fresh.printed.size(), c.printed ? 1u : 0u);
    // Skipped in the preview: not printed later in this process either.
    EXPECT_FALSE(print(printer, QStringLiteral("5")));
  }
  EXPECT_EQ(logoUrls.front(), testing::fixedReceipt().logoUrl.value_or(QString()));
}

TEST_F(SunmiReceiptPrinterTest, WithoutANativeSideNothingPrintsAndNothingThrows) {
  // With no handler on the channel the status call cannot succeed; the printer treats that as no
  // printer and gives the sale back.
  MethodChannelRegistry::instance().removeHandler(QString::fromLatin1(SunmiReceiptPrinter::kChannel));
  auto printer = make();
  EXPECT_FALSE(print(printer, QStringLiteral("3")));
  EXPECT_TRUE(printer->takenSaleIds().empty());
}

}  // namespace
}  // namespace oklavo
