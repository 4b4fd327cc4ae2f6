// Two tills of this build as real processes against one simulated back-end:
// a master (the developer option) with its PAVO terminal, and an ordinary
// till that becomes its linked till. The linked till's cashier opens the
// pairing panel, the master's cashier pastes its code into the pairing scan,
// the two pair over the LAN and the link signs in; the linked till's card
// payment runs on the master's terminal and is booked once. Then the kill
// cases of that road: the linked till killed with SIGKILL while the master's
// terminal holds its payment and started again (the cashier's press of pay
// joins the payment still running, nothing is paid twice), and the master
// killed while it holds the payment and started again (the linked till is
// told the outcome is open and to check on the master; the sale is booked
// once by the master's own recovery, and the next basket is paid as usual).

#include <gtest/gtest.h>

#include <QTimer>

#include "tests/e2e/till_link/linked_tills.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::kPatience;
using testing::LinkedTillsWorld;
using testing::waitUntil;

class LinkedTills : public ::testing::Test {
 protected:
  // Both tills up, the linked one paired with the master by its code.
  void pairBoth(int terminalHoldMs, bool terminalReleased = false) {
    world.setUp(true);
    world.scriptTerminal(terminalHoldMs, terminalReleased);
    world.startMaster();
    world.startLinked();
    ASSERT_TRUE(world.linked.waitFor(QStringLiteral("STEP link unpaired")));
    world.linked.tell("pair");
    const auto waiting = world.linked.waitFor(QStringLiteral("STEP pairing waiting "));
    ASSERT_TRUE(waiting) << "the pairing panel showed no code";
    const QString code = waiting->section(QLatin1Char(' '), 3);
    ASSERT_FALSE(code.isEmpty());
    world.master.tell("scan " + code.toUtf8());
    ASSERT_TRUE(world.master.waitFor(QStringLiteral("STEP scan completed"))) << world.master.transcript();
    ASSERT_TRUE(world.linked.waitFor(QStringLiteral("STEP pairing succeeded"))) << world.linked.transcript();
    ASSERT_TRUE(world.linked.waitFor(QStringLiteral("STEP link connected"))) << world.linked.transcript();
  }
  // The linked till's cashier presses pay (card) once the till counts
  // itself online; the sale the master opened its terminal for.
  QString payOnTheLinkedTill() {
    EXPECT_TRUE(world.linked.waitOnline());
    world.linked.tell("pay card");
    const auto launched = world.master.waitFor(QStringLiteral("STEP launched "));
    EXPECT_TRUE(launched) << "the master never opened its terminal; the linked till said:\n"
                          << world.linked.transcript();
    return launched ? launched->section(QLatin1Char(' '), 2) : QString();
  }
  // The linked till's cashier presses pay until the till takes the press:
  // a till that counts itself offline for a moment after its start refuses
  // it with "no internet", and the cashier presses again once it is back.
  // The press's "STEP payment" line.
  std::optional<QString> pressPayOnTheLinkedTill() {
    std::optional<QString> ended;
    const int before = world.linked.countLines(QStringLiteral("STEP payment "));
    for (int press = 1; press <= 5; ++press) {
      EXPECT_TRUE(world.linked.waitOnline());
      world.linked.tell("pay card");
      ended = world.linked.waitForNth(QStringLiteral("STEP payment "), before + press);
      if (!ended || *ended != QLatin1String("STEP payment refused")) break;
    }
    return ended;
  }
  // The linked till, started again on its profile, back on its master.
  void restartLinked() {
    world.startLinked();
    ASSERT_TRUE(world.linked.waitFor(QStringLiteral("STEP link connected"))) << world.linked.transcript();
  }

  LinkedTillsWorld world;
};

TEST_F(LinkedTills, PairedByItsCodeOverTheLanTheLinkedTillsCardSaleIsPaidOnTheMasterAndBookedOnce) {
  pairBoth(0);
  world.fillBasket();
  const QString saleId = payOnTheLinkedTill();
  ASSERT_FALSE(saleId.isEmpty());
  ASSERT_TRUE(world.linked.waitFor(QStringLiteral("STEP payment started"))) << world.linked.transcript();
  ASSERT_TRUE(waitUntil([&] { return world.ledger->committed(saleId) != nullptr; }, kPatience));
  testing::drainEvents();
  EXPECT_TRUE(world.ledger->committed(saleId)->isSuccessPayment);
  EXPECT_EQ(world.ledger->committed(saleId)->attempts, 1);
  EXPECT_EQ(world.ledger->bookedCount(), 1);
  EXPECT_EQ(world.terminalSales(), 1);
}

TEST_F(LinkedTills, ALinkedTillKilledMidPaymentJoinsThePaymentStillRunningWhenItsCashierPaysAgain) {
  // The terminal takes the card at once and answers only once the master
  // has joined the cashier's second press to the payment still running (its
  // log says so; at most 180 s later): the linked till is killed and back
  // before then.
  pairBoth(180000, true);
  world.fillBasket();
  const QString saleId = payOnTheLinkedTill();
  ASSERT_FALSE(saleId.isEmpty());
  world.linked.kill();
  restartLinked();

  // The cashier finds the basket still there and presses pay again: the
  // till hands the master the same payment, which joins the one running.
  QTimer joined;
  QObject::connect(&joined, &QTimer::timeout, [&] {
    if (!world.masterLogged(QStringLiteral("RelayDedup: devam eden istege katildi kind=payment"))) return;
    joined.stop();
    world.releaseTerminal();
  });
  joined.start(50);
  const auto pressed = pressPayOnTheLinkedTill();
  ASSERT_TRUE(pressed) << world.linked.transcript();
  EXPECT_EQ(*pressed, QStringLiteral("STEP payment started")) << world.linked.transcript();
  ASSERT_TRUE(waitUntil([&] { return world.ledger->committed(saleId) != nullptr; }, kPatience))
      << world.master.transcript();
  testing::drainEvents();
  EXPECT_EQ(world.terminalSales(), 1) << "the master's terminal was asked for a second payment";
  EXPECT_EQ(world.ledger->bookedCount(), 1) << "a sale lost or another booked";
  EXPECT_EQ(world.ledger->committed(saleId)->attempts, 1);
  EXPECT_TRUE(world.ledger->committed(saleId)->isSuccessPayment);
}

TEST_F(LinkedTills, AMasterKilledMidSaleLeavesTheLinkedTillWithTheOpenOutcomeAndTheSaleBookedOnce) {
  pairBoth(20000);
  world.fillBasket();
  const QString saleId = payOnTheLinkedTill();
  ASSERT_FALSE(saleId.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return world.terminalSales() == 1; }, kPatience));
  world.master.kill();
  EXPECT_EQ(world.ledger->committed(saleId), nullptr);

  // The master started again: its own recovery settles what its terminal
  // took; the linked till, back on the link, asks again with its request
  // and is told the outcome is open and to check on the master.
  world.startMaster();
  ASSERT_TRUE(waitUntil([&] { return world.ledger->committed(saleId) != nullptr; }, kPatience))
      << world.master.transcript();
  // The link lost its master and found it again on the LAN.
  ASSERT_TRUE(world.linked.waitForNth(QStringLiteral("STEP link connected"), 2)) << world.linked.transcript();
  // The master keeps the request waiting for the run that might still be
  // going, for as long as its clock allows; time passes on it meanwhile.
  const QString open = QStringLiteral("Ödeme durumu belirsiz. Tekrar denemeden önce Master cihazdan kontrol edin");
  std::optional<QString> told;
  ASSERT_TRUE(world.master.waitAsTimePasses([&] { return (told = world.linked.lineWith(open)).has_value(); }, 10s))
      << world.linked.transcript();
  EXPECT_TRUE(told->startsWith(QStringLiteral("STEP alert "))) << told->toStdString();
  // The press has run all its steps; the window still shows the answer,
  // until the cashier closes it.
  ASSERT_TRUE(world.linked.waitForNth(QStringLiteral("STEP payment "), 1)) << world.linked.transcript();
  world.linked.tell("look");
  const auto screen = world.linked.waitForNth(QStringLiteral("STEP screen"), 1);
  ASSERT_TRUE(screen) << world.linked.transcript();
  EXPECT_TRUE(screen->contains(QStringLiteral("Ödeme durumu belirsiz. Tekrar denemeden önce Master cihazdan kontrol edin")))
      << screen->toStdString();
  testing::drainEvents();
  EXPECT_EQ(world.ledger->bookedCount(), 1) << "a sale lost or another booked";
  EXPECT_EQ(world.ledger->committed(saleId)->attempts, 1);
  EXPECT_EQ(world.terminalSales(), 1);

  // What the master shows as sold is sold: the cashier's next basket is a
  // sale of its own, paid and booked once.
  world.fillBasket();
  ASSERT_TRUE(pressPayOnTheLinkedTill());
  ASSERT_TRUE(waitUntil([&] { return world.ledger->bookedCount() == 2; }, kPatience)) << world.linked.transcript();
  testing::drainEvents();
  EXPECT_EQ(world.terminalSales(), 2);
  EXPECT_NE(world.ledger->commits().back().saleId, saleId);
  EXPECT_EQ(world.ledger->commits().back().attempts, 1);
}

}  // namespace
}  // namespace oklavo
