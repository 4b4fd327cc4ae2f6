// The till is killed (SIGKILL) at each step of a card sale on its own PAVO
// or KPay terminal and started again on the same profile: while the terminal
// holds the payment, during the commit (held and never applied, refused,
// applied but unanswered) and after it; on KPay also right after the launch,
// before the terminal decided. Each step runs three times, paid and declined
// in turn. Afterwards the simulated back-end's ledger must show the sale
// committed exactly once with the terminal's real outcome, no pending record
// may be left, and the cashier's next basket is paid on the terminal and
// booked once. The terminal is the scriptable stand-in program the till
// starts for each call of its channel; its memory (the sales it took) lives
// in a folder of the run, so the restarted till finds what it took. KPay
// cannot be asked what it took: where its answer was lost the till asks the
// cashier, who answers what the terminal really did.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "core/cache/key_value_store.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/e2e/partner_kill/kill_test_till.h"
#include "tests/support/async.h"
#include "tests/support/terminal_takings.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::besideTests;
using testing::kCommit;
using testing::kDetail;
using testing::kPatience;
using testing::Till;
using testing::waitUntil;
using Json = nlohmann::json;


enum class Terminal { pavo, kpay };

class TerminalKill : public ::testing::Test {
 protected:
  explicit TerminalKill(Terminal terminal = Terminal::pavo) : terminal_(terminal) {}
  bool kpay() const { return terminal_ == Terminal::kpay; }
  QString tillFlag() const { return kpay() ? QStringLiteral("--kpay") : QStringLiteral("--pavo"); }

  // What the back-end does with the next commit.
  enum class Commit { normal, killBeforeApplying, killAfterApplying, refuseOnce };

  void SetUp() override {
    ASSERT_TRUE(profile.isValid());
    ASSERT_TRUE(server.listen());
    server.data().salesPoint.posIntegrationType = kpay() ? 3 : 2;
    sim::registerLoginEndpoints(server);
    book = sim::registerBasketEndpoints(server);
    // The sale endpoints answer from a back-end of their own, so that a
    // commit can be applied, or not, and the till ended before it hears.
    ledger = sim::registerSaleEndpoints(sales);
    sim::linkSalesToBaskets(ledger, book);
    for (const auto& [method, path] : {std::pair{"POST", kCommit}, std::pair{"GET", kDetail}}) {
      server.route(QString::fromLatin1(method), path, [this, path = path](const sim::SimRequest& request) {
        if (path == kCommit && commit == Commit::killBeforeApplying) {
          commit = Commit::normal;
          till.kill();
          return sim::SimBasketBook::refuse(QStringLiteral("Error.ServiceUnavailable"), 503,
                                            QStringLiteral("Servis geçici olarak kullanılamıyor."));
        }
        if (path == kCommit && commit == Commit::refuseOnce) {
          commit = Commit::normal;
          ++refused;
          return sim::SimBasketBook::refuse(QStringLiteral("Error.Validation"), 400,
                                            QStringLiteral("İstek şu an işlenemedi."));
        }
        sim::SimResponse response = sales.handle(request);
        if (path == kCommit && commit == Commit::killAfterApplying) {
          commit = Commit::normal;
          till.kill();
        }
        return response;
      });
    }
    token = testing::prepareProfile(server, settingsPath());
    // One back-end: the sale endpoints' own server knows the session too.
    sim::SimSessions::of(sales).adoptUserToken(token, server.data().users.front().id);
    sim::SimSessions::of(sales).adoptTillToken(testing::kFakePosToken, server.data().salesPoint.number);
    owner = QStringLiteral("Bearer ") + token;
    const QString program =
        besideTests(kpay() ? QStringLiteral("../testing/kpay_terminal/oklavo_kpay_terminal_sim")
                           : QStringLiteral("../testing/pavo_terminal/oklavo_pavo_terminal_sim"));
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    till.environment[variable("PROGRAM")] = program;
  }

  QString variable(const char* what) const {
    return (kpay() ? QStringLiteral("OKLAVO_KPAY_TERMINAL_") : QStringLiteral("OKLAVO_PAVO_TERMINAL_")) +
           QLatin1String(what);
  }
  QString settingsPath() const { return profile.path() + QStringLiteral("/Oklavo/settings.json"); }
  QString terminalFolder() const { return profile.path() + QStringLiteral("/terminal-%1").arg(run_); }
  static Json readJson(const QString& path) { return testing::readJson(path); }
  // Whether the till's profile still holds a terminal payment record.
  bool recordStored() const { return testing::pendingTerminalRecordStored(settingsPath()); }
  // Whether the terminal has taken (or declined) the sale of its first call.
  bool terminalAnswered() const {
    const Json state = readJson(terminalFolder() + QStringLiteral("/state.json"));
    return state.is_object() && state.contains("consumed") &&
           state["consumed"].value(kpay() ? "startSale" : "completeSale", 0) >= 1;
  }
  // KPay: whether the terminal charged the card of its first sale (what the
  // cashier sees on it).
  bool kpayCharged() const {
    const Json state = readJson(terminalFolder() + QStringLiteral("/state.json"));
    if (!state.is_object() || !state.contains("sales")) return false;
    for (const Json& sale : state["sales"]) {
      if (sale.value("method", std::string()) == "startSale") return sale.value("outcome", std::string()) == "approved";
    }
    return false;
  }
  // KPay: whether the terminal was opened for the sale (its start call made).
  bool kpayLaunched() const {
    QFile journal(terminalFolder() + QStringLiteral("/calls.jsonl"));
    return journal.open(QIODevice::ReadOnly) && journal.readAll().contains("\"startSale\"");
  }
  // The terminal of run `run`: its first sale ends as `paid` says, after
  // `holdMs` (the money is taken, or not, before it waits); every later
  // sale is paid at once.
  void scriptTerminal(int run, bool paid, int holdMs) {
    run_ = run;
    QDir().mkpath(terminalFolder());
    Json first = paid    ? Json{{"answer", "success"}}
                 : kpay() ? Json{{"answer", "declined"}, {"errorCode", "51"}, {"message", "Yetersiz bakiye"}}
                          : Json{{"answer", "status"}, {"statusId", 8}};
    if (holdMs > 0) first["delayMs"] = holdMs;
    scriptFirstSale(run, first);
  }
  // The terminal of run `run` answers its first sale with `first`, every
  // later one paid at once.
  void scriptFirstSale(int run, const Json& first) {
    run_ = run;
    testing::scriptTerminalStandIn(till, variable(""), terminalFolder(), kpay() ? "startSale" : "completeSale", first);
  }
  void fillBasket() { testing::addOneProduct(*book, owner); }
  // A paying till; the sale it opened the terminal for.
  QString startPaying() {
    fillBasket();
    till.start(profile.path(), server.baseUrl(), token, {tillFlag()});
    const auto launched = till.waitFor(QStringLiteral("STEP launched "));
    EXPECT_TRUE(launched) << "the till never opened the terminal";
    return launched ? launched->section(QLatin1Char(' '), 2) : QString();
  }
  // On KPay the cashier answers the question about the lost payment with
  // what the terminal really did.
  void restart() {
    QStringList args{tillFlag(), QStringLiteral("--token"), token};
    if (kpay()) args << QStringLiteral("--cashier-says") << (kpayCharged() ? QStringLiteral("paid") : QStringLiteral("notpaid"));
    till.start(profile.path(), server.baseUrl(), std::nullopt, args);
    ASSERT_TRUE(till.waitFor(QStringLiteral("STEP ready")));
  }
  // On the restarted till the cashier presses pay (a fresh basket when the
  // last one was sold): the earlier sale is settled first, booked once with
  // the terminal's outcome, and a sale is then paid on the terminal and
  // booked once; no record is left. A press the till turns down while it is
  // still busy with the earlier sale is pressed again, as a cashier would.
  void expectSettledOnceAndTheNextSalePaid(const QString& saleId, bool paid, int bookedBefore) {
    int presses = 0;
    const auto press = [&] {
      if (book->activeBasketOf(owner).lines.empty()) fillBasket();
      till.pressPay();
      ++presses;
      return till.waitForNth(QStringLiteral("STEP payment "), presses).has_value();
    };
    ASSERT_TRUE(press()) << "the cashier's press of pay never ended";
    ASSERT_TRUE(waitUntil([&] { return ledger->committed(saleId) != nullptr && !recordStored(); }, kPatience))
        << "sale " << saleId.toStdString() << " not settled, record left: " << recordStored();
    testing::drainEvents();
    EXPECT_EQ(ledger->committed(saleId)->isSuccessPayment, paid) << "the terminal's outcome was not booked";
    // A declined sale leaves its basket to be paid; a paid one sold it, and
    // the cashier takes the next basket.
    while (ledger->bookedCount() < bookedBefore + 2 && presses < 4) {
      ASSERT_TRUE(press());
      ASSERT_TRUE(waitUntil([&] { return !recordStored(); }, kPatience)) << "a record was left";
      testing::drainEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return ledger->bookedCount() == bookedBefore + 2 && !recordStored(); }, kPatience))
        << "the next sale was not booked after " << presses << " presses; the till said:\n" << till.transcript();
    testing::drainEvents();
    const sim::SimSaleCommit& next = ledger->commits().back();
    EXPECT_NE(next.saleId, saleId);
    EXPECT_TRUE(next.isSuccessPayment);
    EXPECT_EQ(next.attempts, 1);
    EXPECT_EQ(ledger->committed(saleId)->attempts, 1) << "the first sale was committed more than once";
    EXPECT_EQ(ledger->bookedCount(), bookedBefore + 2) << "a sale lost or another booked";
  }
  // The steps, each over three runs.
  void whileTheTerminalHoldsThePayment() {
    for (int run = 0; run < kRuns; ++run) {
      SCOPED_TRACE(run);
      // The terminal decides at once and answers 20 s later: the till is
      // killed in between.
      scriptTerminal(run, paidOnRun(run), 20000);
      const int booked = ledger->bookedCount();
      const QString saleId = startPaying();
      ASSERT_FALSE(saleId.isEmpty()) << "no sale reached the terminal; nothing else to wait for";
      ASSERT_TRUE(waitUntil([&] { return terminalAnswered(); }, kPatience));
      till.kill();
      EXPECT_EQ(ledger->committed(saleId), nullptr);
      ASSERT_TRUE(recordStored());
      restart();
      expectSettledOnceAndTheNextSalePaid(saleId, paidOnRun(run), booked);
      if (kpay()) {
        // KPay cannot be asked: the cashier's word settled it.
        EXPECT_TRUE(till.waitFor(QStringLiteral("STEP answered "), 1s)) << "the cashier was never asked";
      }
      till.kill();
    }
  }

  void duringTheCommitBeforeTheBackEndAppliedIt() {
    for (int run = 0; run < kRuns; ++run) {
      SCOPED_TRACE(run);
      scriptTerminal(run, paidOnRun(run), 0);
      const int booked = ledger->bookedCount();
      commit = Commit::killBeforeApplying;
      const QString saleId = startPaying();
      ASSERT_FALSE(saleId.isEmpty()) << "no sale reached the terminal; nothing else to wait for";
      ASSERT_TRUE(waitUntil([&] { return commit == Commit::normal; }, kPatience));
      EXPECT_EQ(ledger->committed(saleId), nullptr);
      ASSERT_TRUE(recordStored());
      restart();
      expectSettledOnceAndTheNextSalePaid(saleId, paidOnRun(run), booked);
      till.kill();
    }
  }

  void duringTheCommitAfterTheBackEndAppliedItButBeforeTheTillHeard() {
    for (int run = 0; run < kRuns; ++run) {
      SCOPED_TRACE(run);
      scriptTerminal(run, paidOnRun(run), 0);
      const int booked = ledger->bookedCount();
      commit = Commit::killAfterApplying;
      const QString saleId = startPaying();
      ASSERT_FALSE(saleId.isEmpty()) << "no sale reached the terminal; nothing else to wait for";
      ASSERT_TRUE(waitUntil([&] { return commit == Commit::normal && ledger->committed(saleId) != nullptr; }, kPatience));
      ASSERT_TRUE(recordStored()) << "the till never heard that its commit went through";
      restart();
      expectSettledOnceAndTheNextSalePaid(saleId, paidOnRun(run), booked);
      till.kill();
    }
  }

  void afterTheBackEndRefusedTheCommit() {
    for (int run = 0; run < kRuns; ++run) {
      SCOPED_TRACE(run);
      scriptTerminal(run, paidOnRun(run), 0);
      const int booked = ledger->bookedCount();
      commit = Commit::refuseOnce;
      const int refusedBefore = refused;
      const QString saleId = startPaying();
      ASSERT_FALSE(saleId.isEmpty()) << "no sale reached the terminal; nothing else to wait for";
      ASSERT_TRUE(waitUntil([&] { return refused == refusedBefore + 1; }, kPatience));
      // The till keeps the terminal's answer; it is ended there.
      ASSERT_TRUE(till.waitFor(QStringLiteral("STEP payment ")));
      EXPECT_EQ(ledger->committed(saleId), nullptr);
      ASSERT_TRUE(recordStored()) << "a refused commit must keep the charged card's answer";
      till.kill();
      restart();
      expectSettledOnceAndTheNextSalePaid(saleId, paidOnRun(run), booked);
      till.kill();
    }
  }

  void afterTheCommit() {
    for (int run = 0; run < kRuns; ++run) {
      SCOPED_TRACE(run);
      scriptTerminal(run, paidOnRun(run), 0);
      const int booked = ledger->bookedCount();
      const QString saleId = startPaying();
      ASSERT_FALSE(saleId.isEmpty()) << "no sale reached the terminal; nothing else to wait for";
      ASSERT_TRUE(waitUntil([&] { return ledger->committed(saleId) != nullptr && !recordStored(); }, kPatience));
      till.kill();
      const auto detailsBefore = server.requestsTo(kDetail).size();
      restart();
      testing::drainEvents();
      EXPECT_EQ(server.requestsTo(kDetail).size(), detailsBefore) << "nothing left to settle after a restart";
      expectSettledOnceAndTheNextSalePaid(saleId, paidOnRun(run), booked);
      till.kill();
    }
  }

  static bool paidOnRun(int run) { return run % 2 == 0; }

  // PAVO answers the first sale busy (a receipt still printing, "90") and
  // takes none; the cashier presses pay again, on the same till or (odd
  // runs) after it was killed and started again. The earlier sale is booked
  // not paid, the cashier is never told that it was paid (on the same till:
  // told that it was not taken), and the retry is paid on the terminal: each
  // sale once.
  void aBusyAnswerThenARetryPaysTheSecondTime() {
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      scriptFirstSale(run, Json{{"answer", "error"}, {"code", "90"}});
      const int booked = ledger->bookedCount();
      const QString saleId = startPaying();
      ASSERT_FALSE(saleId.isEmpty()) << "no sale reached the terminal; nothing else to wait for";
      ASSERT_TRUE(till.waitFor(QStringLiteral("STEP alert warning PAVO'da yarım kalan bir fiş yazdırma işlemi var.")))
          << till.transcript();
      ASSERT_TRUE(till.waitFor(QStringLiteral("STEP payment ")));
      EXPECT_EQ(ledger->committed(saleId), nullptr);
      if (run % 2 == 1) {
        till.kill();
        restart();
      }
      const int presses = run % 2 == 1 ? 1 : 2;
      till.pressPay();
      ASSERT_TRUE(till.waitForNth(QStringLiteral("STEP payment "), presses));
      ASSERT_TRUE(waitUntil([&] { return ledger->bookedCount() == booked + 2 && !recordStored(); }, kPatience))
          << "the retry was not booked; the till said:\n" << till.transcript();
      testing::drainEvents();
      ASSERT_TRUE(ledger->committed(saleId));
      EXPECT_FALSE(ledger->committed(saleId)->isSuccessPayment) << "the busy sale was booked as paid";
      EXPECT_EQ(ledger->committed(saleId)->attempts, 1);
      const sim::SimSaleCommit& next = ledger->commits().back();
      EXPECT_NE(next.saleId, saleId);
      EXPECT_TRUE(next.isSuccessPayment);
      EXPECT_EQ(next.attempts, 1);
      // On the same till the press settles it and says so; a restarted till
      // settles it at start-up, before the press.
      if (run % 2 == 0) {
        EXPECT_TRUE(till.waitFor(QStringLiteral("STEP toast warning Önceki ödeme alınmadı"), 5s)) << till.transcript();
      }
      EXPECT_FALSE(till.waitFor(QStringLiteral("STEP alert warning Önceki ödeme tamamlanmış"), 1s))
          << "the unpaid sale was announced as paid";
      till.kill();
    }
  }

  // The terminal approves another amount than the sale's, less or more than
  // asked in turn; the till keeps what it took and tells the cashier, and is
  // killed. Started again, the cashier's next press of pay offers to void the
  // approval on the terminal (the cashier does): the sale is booked once as
  // not paid, the basket is paid on the terminal and booked once. On PAVO a
  // third run keeps ₺1,00 as a part instead and takes the difference: the
  // sale is booked once as paid. The terminal keeps exactly what the
  // back-end booked as paid.
  void anApprovalForAnotherAmountThenAKill() {
    for (int run = 0; run < (kpay() ? 2 : 3); ++run) {
      SCOPED_TRACE(run);
      const double price = firstProductPrice();
      ASSERT_GT(price, 1.0);
      const bool keep = run == 2;
      const double approved = run == 1 ? price + 10.0 : 1.0;
      scriptFirstSale(run, Json{{"answer", "success"}, {"approvedAmount", approved}});
      const int booked = ledger->bookedCount();
      const long long paidBefore = testing::bookedPaidKurus(*ledger);
      const QString saleId = startPaying();
      ASSERT_FALSE(saleId.isEmpty()) << "no sale reached the terminal; nothing else to wait for";
      const QString told = run == 1 ? QStringLiteral("₺10,00 fazla alındı. Satış ödenmiş sayılmadı.")
                                    : QStringLiteral("alınmadı. Satış ödenmiş sayılmadı.");
      const auto shown = till.waitFor(QStringLiteral("STEP alert warning Ödeme cihazı "));
      ASSERT_TRUE(shown) << till.transcript();
      EXPECT_TRUE(shown->contains(told)) << shown->toStdString();
      ASSERT_TRUE(waitUntil([&] { return keptApproval(); }, kPatience)) << "what the terminal took is not kept";
      till.kill();
      EXPECT_EQ(ledger->committed(saleId), nullptr);
      EXPECT_EQ(terminalKept(), std::llround(approved * 100));

      till.start(profile.path(), server.baseUrl(), std::nullopt,
                 {tillFlag(), QStringLiteral("--token"), token, QStringLiteral("--cashier-says"),
                  keep ? QStringLiteral("keep") : QStringLiteral("void")});
      ASSERT_TRUE(till.waitFor(QStringLiteral("STEP ready")));
      expectSettledOnceAndTheNextSalePaid(saleId, keep, booked);
      const auto asked = till.waitFor(QStringLiteral("STEP alert confirm Ödeme cihazı "), 1s);
      ASSERT_TRUE(asked) << "the cashier was never offered the void";
      EXPECT_TRUE(asked->contains(QStringLiteral("\"Cihazda İptal Et\""))) << asked->toStdString();
      EXPECT_EQ(asked->contains(QStringLiteral("\"Farkı Al\"")), !kpay() && approved < price) << asked->toStdString();
      EXPECT_TRUE(till.waitFor(keep ? QStringLiteral("STEP answered keepPart") : QStringLiteral("STEP answered void"), 1s));
      EXPECT_EQ(terminalKept(), testing::bookedPaidKurus(*ledger) - paidBefore) << "doubled or lost";
      // The sale (kept and completed) and the next basket, or the next
      // basket alone.
      EXPECT_EQ(terminalKept(), std::llround(price * 100) * (keep ? 2 : 1));
      till.kill();
    }
  }
  double firstProductPrice() const {
    for (const auto& product : book->catalogue()) {
      if (product.price > 0 && product.unit == QLatin1String("ADET")) return product.price;
    }
    return 0;
  }
  // Whether the stored record keeps the terminal's approval.
  bool keptApproval() const {
    const Json settings = readJson(settingsPath());
    return settings.is_object() && settings.contains("payment_device_pending_sale") &&
           settings["payment_device_pending_sale"].get<std::string>().find("anotherApproval") != std::string::npos;
  }
  long long terminalKept() const {
    return kpay() ? testing::kpayKeptKurus(terminalFolder()) : testing::pavoKeptKurus(terminalFolder());
  }

  QTemporaryDir profile;
  sim::BackendServer server;
  sim::BackendServer sales;
  std::shared_ptr<sim::SimBasketBook> book;
  std::shared_ptr<sim::SimSalesLedger> ledger;
  QString token, owner;
  Commit commit = Commit::normal;
  int refused = 0;
  int run_ = 0;
  Terminal terminal_;
  Till till;
  static constexpr int kRuns = 3;
};

class KPayTerminalKill : public TerminalKill {
 protected:
  KPayTerminalKill() : TerminalKill(Terminal::kpay) {}
};

TEST_F(TerminalKill, WhileTheTerminalHoldsThePayment) { whileTheTerminalHoldsThePayment(); }
TEST_F(TerminalKill, DuringTheCommitBeforeTheBackEndAppliedIt) { duringTheCommitBeforeTheBackEndAppliedIt(); }
TEST_F(TerminalKill, DuringTheCommitAfterTheBackEndAppliedItButBeforeTheTillHeard) { duringTheCommitAfterTheBackEndAppliedItButBeforeTheTillHeard(); }
TEST_F(TerminalKill, AfterTheBackEndRefusedTheCommit) { afterTheBackEndRefusedTheCommit(); }
TEST_F(TerminalKill, AfterTheCommit) { afterTheCommit(); }
TEST_F(TerminalKill, ABusyAnswerThenARetryPaysTheSecondTime) { aBusyAnswerThenARetryPaysTheSecondTime(); }
TEST_F(TerminalKill, AnApprovalForAnotherAmountThenAKill) { anApprovalForAnotherAmountThenAKill(); }

TEST_F(KPayTerminalKill, WhileTheTerminalHoldsThePayment) { whileTheTerminalHoldsThePayment(); }
TEST_F(KPayTerminalKill, DuringTheCommitBeforeTheBackEndAppliedIt) { duringTheCommitBeforeTheBackEndAppliedIt(); }
TEST_F(KPayTerminalKill, DuringTheCommitAfterTheBackEndAppliedItButBeforeTheTillHeard) { duringTheCommitAfterTheBackEndAppliedItButBeforeTheTillHeard(); }
TEST_F(KPayTerminalKill, AfterTheBackEndRefusedTheCommit) { afterTheBackEndRefusedTheCommit(); }
TEST_F(KPayTerminalKill, AfterTheCommit) { afterTheCommit(); }
TEST_F(KPayTerminalKill, AnApprovalForAnotherAmountThenAKill) { anApprovalForAnotherAmountThenAKill(); }

// Right after the KPay app was opened, before the customer paid: the till
// cannot ask KPay, the cashier says it was not taken, and the sale is booked
// as not paid (never as paid); the next basket is paid.
TEST_F(KPayTerminalKill, AfterTheLaunchBeforeTheTerminalDecided) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    scriptFirstSale(run, Json{{"answer", "never"}});
    const int booked = ledger->bookedCount();
    const QString saleId = startPaying();
    ASSERT_FALSE(saleId.isEmpty()) << "no sale reached the terminal; nothing else to wait for";
    ASSERT_TRUE(waitUntil([&] { return kpayLaunched(); }, kPatience));
    till.kill();
    EXPECT_EQ(ledger->committed(saleId), nullptr);
    ASSERT_TRUE(recordStored());
    ASSERT_FALSE(kpayCharged());
    restart();
    expectSettledOnceAndTheNextSalePaid(saleId, false, booked);
    EXPECT_TRUE(till.waitFor(QStringLiteral("STEP answered cancel"), 1s)) << "the cashier was never asked";
    till.kill();
  }
}
}  // namespace
}  // namespace oklavo
