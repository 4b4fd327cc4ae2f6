/*
 * Checks the texts PaymentWithoutDevice builds for an invoice and its bounded wait for an overlay
 * to close. The text functions are static and run on plain values, while the wait runs on a
 * ManualClock, so no real time passes. Each wait test starts the wait, moves the clock by hand and
 * reads a done flag that is set once the wait returns. The final awaitTask comes after the last
 * clock step because the wait's timers move only with that clock.
 */
#include "core/payment_flow/payment_without_device.h"

#include <gtest/gtest.h>

#include "core/config/error_message_config.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

CommitSaleResult invoice(std::optional<QString> number, std::optional<QString> ettn, std::optional<int> type) {
  CommitSaleResult r;
  r.invoiceNumber = std::move(number);
  r.ettn = std::move(ettn);
  r.documentType = type;
  return r;
}

// The number is trimmed before use, and a blank one without an ettn gives the same failure text as
// no answer. Above eight characters the text is cut to eight plus an ellipsis: GIB20260000123
// becomes GIB20260…, while 12345678 stays whole. Type 7, like a missing type, adds no document
// name.
TEST(PaymentWithoutDeviceInvoiceLine, ShortensTheNumberAndNamesTheDocument) {
  const QString ettn36 = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
  struct Case {
    std::optional<CommitSaleResult> answer;
    QString line;
  } cases[] = {
      {std::nullopt, QStringLiteral("Fatura oluşturulamadı, arka planda tekrar denenecek")},
      {invoice(QStringLiteral("  "), std::nullopt, 1), QStringLiteral("Fatura oluşturulamadı, arka planda tekrar denenecek")},
      {invoice(std::nullopt, ettn36, std::nullopt), QStringLiteral("Fatura: 0f8fad5b…")},
      {invoice(QStringLiteral(" GIB2026 "), ettn36, 0), QStringLiteral("Fatura: GIB2026 (Fatura)")},
      {invoice(QStringLiteral("GIB20260000123"), std::nullopt, 1), QStringLiteral("Fatura: GIB20260… (e-Fatura)")},
      {invoice(QStringLiteral("12345678"), std::nullopt, 2), QStringLiteral("Fatura: 12345678 (e-Arşiv)")},
      {invoice(QStringLiteral("A1"), std::nullopt, 7), QStringLiteral("Fatura: A1")},
  };
  for (const auto& c : cases) EXPECT_EQ(PaymentWithoutDevice::invoiceLine(c.answer), c.line);
}

TEST(PaymentWithoutDeviceInvoiceLine, RefusalShowsTheTableTextAndTwoMessages) {
  const QString generic = ErrorMessageConfig::genericMessage();
  EXPECT_EQ(PaymentWithoutDevice::invoiceInvalidMessage(QStringLiteral("Error.NoSuchCodeAtAll"),
                                                        {QStringLiteral("bir"), QStringLiteral("iki"), QStringLiteral("üç")}),
            generic + QStringLiteral("\nbir\niki"));
  // With no messages the generic text stands alone, without a trailing newline.
  EXPECT_EQ(PaymentWithoutDevice::invoiceInvalidMessage(QStringLiteral("Error.NoSuchCodeAtAll"), {}), generic);
}

TEST(PaymentWithoutDeviceOverlay, AnOverlayThatNeverClosesDelaysByOneAndAHalfSeconds) {
  testing::ManualClock clock;
  int asked = 0;
  PaymentWithoutDeviceHooks hooks;
  hooks.overlayShowing = [&asked] {
    ++asked;
    return true;
  };
  PaymentWithoutDevice payment(nullptr, hooks, &clock);
  auto wait = payment.waitOverlayClosed();
  bool done = false;
  auto watcher = [&]() -> QCoro::Task<void> {
    co_await std::move(wait);
    done = true;
  }();
  // 59 polls of 25 ms make 1475 ms; the sixtieth reaches 1500 and ends the wait although the
  // overlay still shows.
  for (int i = 0; i < 59; ++i) clock.advance(PaymentWithoutDevice::kOverlayPollMs);
  EXPECT_FALSE(done);
  clock.advance(PaymentWithoutDevice::kOverlayPollMs);
  EXPECT_TRUE(done);
  // One check before the first timer, then one after each of the 60 polls.
  EXPECT_EQ(asked, 61);
  EXPECT_EQ(clock.pendingTimers(), 0);
  testing::awaitTask(std::move(watcher));
}

TEST(PaymentWithoutDeviceOverlay, StopsWaitingOnceTheOverlayCloses) {
  testing::ManualClock clock;
  int asked = 0;
  PaymentWithoutDeviceHooks hooks;
  // Showing at 0 and 25 ms, closed at the third check, at 50 ms.
  hooks.overlayShowing = [&asked] { return ++asked < 3; };
  PaymentWithoutDevice payment(nullptr, hooks, &clock);
  bool done = false;
  auto watcher = [&]() -> QCoro::Task<void> {
    co_await payment.waitOverlayClosed();
    done = true;
  }();
  clock.advance(25);
  EXPECT_FALSE(done);
  clock.advance(25);
  EXPECT_TRUE(done);
  testing::awaitTask(std::move(watcher));
}

}  // namespace
}  // namespace oklavo
