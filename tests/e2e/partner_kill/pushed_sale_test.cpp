// A sale started on another device of the sales point (an external device,
// played by the simulated back-end through its sales hub) is pushed by the
// back-end to the POS till, the till process with its own PAVO terminal
// (the scriptable stand-in): the till opens the terminal for the pushed
// sale and confirms its outcome over the sales hub, and the back-end's
// ledger books it once. Then the same road with the till killed (SIGKILL)
// while the terminal holds the card and started again on the same profile:
// the restarted till settles the sale with the terminal's real outcome,
// booked once, never twice, no pending record is left, and the next sale
// the external device starts is taken on the terminal and booked once.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_payment_hubs.h"
#include "testing/backend/sim_sessions.h"
#include "tests/e2e/partner_kill/kill_test_till.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::besideTests;
using testing::kPatience;
using testing::Till;
using testing::waitUntil;
using Json = nlohmann::json;

class PushedSale : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(profile.isValid());
    ASSERT_TRUE(server.listen());
    server.data().salesPoint.posIntegrationType = 2;  // PAVO
    sim::registerLoginEndpoints(server);
    book = sim::registerBasketEndpoints(server);
    hubs = &sim::registerHubEndpoints(server, book);
    ledger = sim::registerSaleEndpoints(server);
    sim::linkSalesToBaskets(ledger, book);
    payments = &sim::registerPaymentHubs(server, *hubs, book, ledger);
    // A real POS till is connected: the back-end hands it the sale.
    payments->posAnswer = sim::SimPaymentHubs::PosAnswer::forwardToTills;
    token = testing::prepareProfile(server, settingsPath());
    // The external device signs in on its own session of the same user.
    external = QStringLiteral("Bearer ") +
               sim::SimSessions::of(server).issueUserSession(server.data().users.front().id).token;
    const QString program = besideTests(QStringLiteral("../testing/pavo_terminal/oklavo_pavo_terminal_sim"));
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    till.environment[QStringLiteral("OKLAVO_PAVO_TERMINAL_PROGRAM")] = program;
  }

  QString settingsPath() const { return profile.path() + QStringLiteral("/Oklavo/settings.json"); }
  QString terminalFolder() const { return profile.path() + QStringLiteral("/terminal-%1").arg(run_); }
  bool recordStored() const { return testing::pendingTerminalRecordStored(settingsPath()); }
  // Whether the terminal has taken (or declined) the card of its first sale.
  bool terminalAnswered() const {
    const Json state = testing::readJson(terminalFolder() + QStringLiteral("/state.json"));
    return state.is_object() && state.contains("consumed") && state["consumed"].value("completeSale", 0) >= 1;
  }
  // The terminal of run `run`: its first sale ends as `paid` says, after
  // `holdMs` (the card is charged, or declined, before it waits); every
  // later sale is paid at once.
  void scriptTerminal(int run, bool paid, int holdMs) {
    run_ = run;
    Json first = paid ? Json{{"answer", "success"}} : Json{{"answer", "status"}, {"statusId", 8}};
    if (holdMs > 0) first["delayMs"] = holdMs;
    testing::scriptTerminalStandIn(till, QStringLiteral("OKLAVO_PAVO_TERMINAL_"), terminalFolder(), "completeSale",
                                   first);
  }
  // The POS till, signed in and connected to the sales hub.
  void startTill() {
    till.start(profile.path(), server.baseUrl(), std::nullopt,
               {QStringLiteral("--pavo"), QStringLiteral("--hubs"), QStringLiteral("--token"), token});
    ASSERT_TRUE(till.waitFor(QStringLiteral("STEP ready"), 30s));
    ASSERT_TRUE(waitUntil([&] { return hubs->connectionCount(sim::SimHub::sales) > 0; }, kPatience))
        << "the POS till never joined the sales hub; it said:\n" << till.transcript();
  }
  // The external device sells one product of its basket by card over the
  // sales hub; the sale the back-end started for it.
  QString externalDeviceSells() {
    sim::SimBasket& basket = book->activeBasketOf(external);
    if (basket.lines.empty()) testing::addOneProduct(*book, external);
    const double total = double(book->totals(basket).total) / 100.0;
    const std::size_t salesBefore = book->sales().size();
    const Json envelope = {
        {"type", "StartSale"},
        {"messageId", QStringLiteral("external-%1").arg(++messages_).toStdString()},
        {"payload",
         {{"basketId", basket.id.toStdString()},
          {"saleGroup",
           {{"items", Json::array()}, {"plannedPayments", Json::array({{{"paymentType", 1}, {"amount", total}}})},
            {"lineIds", Json::array()}}},
          {"customerId", nullptr},
          {"correlationId", basket.correlationId.toStdString()}}}};
    EXPECT_EQ(hubs->onDeviceMessage(sim::SimHub::sales, external, envelope), std::nullopt);
    EXPECT_EQ(book->sales().size(), salesBefore + 1) << "the back-end started no sale";
    return book->sales().size() > salesBefore ? book->sales().back().id : QString();
  }
  // The pushed sale is booked once with `paid` and the till keeps no record.
  void expectBookedOnce(const QString& saleId, bool paid, int bookedBefore) {
    ASSERT_TRUE(waitUntil([&] { return ledger->committed(saleId) != nullptr && !recordStored(); }, kPatience))
        << "sale " << saleId.toStdString() << " not settled, record left: " << recordStored()
        << "; the till said:\n" << till.transcript();
    testing::drainEvents();
    EXPECT_EQ(ledger->committed(saleId)->isSuccessPayment, paid) << "the terminal's outcome was not booked";
    EXPECT_EQ(ledger->committed(saleId)->attempts, 1) << "the sale was committed more than once";
    EXPECT_EQ(ledger->bookedCount(), bookedBefore + 1) << "a sale lost or another booked";
    const sim::SimSale* sale = book->findSale(saleId);
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(sale->state, paid ? sim::SimSale::State::paid : sim::SimSale::State::failed);
  }

  QTemporaryDir profile;
  sim::BackendServer server;
  std::shared_ptr<sim::SimBasketBook> book;
  sim::SimHubs* hubs = nullptr;
  std::shared_ptr<sim::SimSalesLedger> ledger;
  sim::SimPaymentHubs* payments = nullptr;
  QString token, external;
  int run_ = 0;
  int messages_ = 0;
  Till till;
};

TEST_F(PushedSale, TheTillTakesItOnItsTerminalAndTheBackEndBooksItOnce) {
  scriptTerminal(0, true, 0);
  startTill();
  const QString saleId = externalDeviceSells();
  ASSERT_FALSE(saleId.isEmpty());
  expectBookedOnce(saleId, true, 0);
  EXPECT_EQ(payments->pushedCount(QStringLiteral("StartSale")), 1);
  // The terminal took the card; the outcome came back over the sales hub,
  // and both devices hear it.
  EXPECT_EQ(testing::readJson(terminalFolder() + QStringLiteral("/state.json"))["consumed"].value("completeSale", 0), 1);
  EXPECT_TRUE(waitUntil([&] { return payments->pushedCount(QStringLiteral("SaleConfirmed")) >= 2; }, kPatience));
  // A second sale of the device is taken the same way.
  const QString next = externalDeviceSells();
  ASSERT_FALSE(next.isEmpty());
  ASSERT_NE(next, saleId);
  expectBookedOnce(next, true, 1);
  EXPECT_EQ(ledger->committed(saleId)->attempts, 1);
}

// Killed while the terminal holds the card, paid and declined in turn.
TEST_F(PushedSale, KilledWhileTheTerminalHoldsThePayment) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const bool paid = run % 2 == 0;
    // The terminal decides at once and answers 20 s later: the till is
    // killed in between.
    scriptTerminal(run, paid, 20000);
    const int booked = ledger->bookedCount();
    startTill();
    const QString saleId = externalDeviceSells();
    ASSERT_FALSE(saleId.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return terminalAnswered(); }, kPatience))
        << "the till never opened the terminal; it said:\n" << till.transcript();
    ASSERT_TRUE(recordStored());
    till.kill();
    ASSERT_TRUE(waitUntil([&] { return hubs->connectionCount(sim::SimHub::sales) == 0; }, kPatience))
        << "the killed till's connection was never closed";
    EXPECT_EQ(ledger->committed(saleId), nullptr);
    startTill();
    expectBookedOnce(saleId, paid, booked);
    // The restarted till settled it on its own: the cashier is neither
    // asked about it nor told a wrong outcome.
    EXPECT_EQ(till.transcript().find("STEP alert"), std::string::npos) << till.transcript();
    EXPECT_EQ(till.transcript().find("STEP toast"), std::string::npos) << till.transcript();
    // The cashier of the POS till rings up a product of its own (the till
    // reads its basket again when it hears the device's next sale).
    testing::addOneProduct(*book, QStringLiteral("Bearer ") + token);
    // The device's next sale is taken on the terminal and booked once.
    const QString next = externalDeviceSells();
    ASSERT_FALSE(next.isEmpty());
    expectBookedOnce(next, true, booked + 1);
    // The cashier sells the till's own basket on the terminal: booked once.
    till.pressPay();
    ASSERT_TRUE(till.waitFor(QStringLiteral("STEP payment "))) << till.transcript();
    EXPECT_TRUE(till.waitFor(QStringLiteral("STEP payment started"), 1s)) << till.transcript();
    ASSERT_TRUE(waitUntil([&] { return ledger->bookedCount() == booked + 3 && !recordStored(); }, kPatience))
        << "the cashier's own sale was not booked; the till said:\n" << till.transcript();
    testing::drainEvents();
    EXPECT_TRUE(ledger->commits().back().isSuccessPayment);
    EXPECT_EQ(ledger->commits().back().attempts, 1);
    EXPECT_EQ(ledger->bookedCount(), booked + 3);
    EXPECT_EQ(ledger->committed(saleId)->attempts, 1) << "the first sale was committed again";
    till.kill();
    ASSERT_TRUE(waitUntil([&] { return hubs->connectionCount(sim::SimHub::sales) == 0; }, kPatience));
  }
}

}  // namespace
}  // namespace oklavo
