// The till is killed (SIGKILL) at each step of a card collection on its own
// PAVO terminal and started again on the same profile: while the terminal
// holds the card, during the commit of the collection (held and never
// applied, applied but unanswered, refused once) and after it. Each step
// runs three times, paid and declined in turn. Afterwards the party's
// account on the simulated back-end must show the collection booked exactly
// once with the terminal's real outcome (the balance lowered once, or not at
// all for a declined card), no pending record may be left, and the
// cashier's next card collection against the same party is charged and
// booked once. The restarted till settles what it left as the program does:
// its start-up recovery and its reconciliation timer, nothing the test calls.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "testing/backend/account_endpoints.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/customer_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_accounts.h"
#include "testing/backend/sim_payment_hubs.h"
#include "tests/e2e/partner_kill/kill_test_till.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::besideTests;
using testing::kPatience;
using testing::Till;
using testing::waitUntil;

const QString kCommitCollection = QStringLiteral("/App/Party/CommitInvoiceCollection");
// A record still waiting for its terminal launch is settled by the timer
// only once it is older than a launch may last (240 s): the deadline of a
// settlement leaves room for that.
constexpr auto kSettlePatience = kPatience + 240s;

class CollectionKill : public ::testing::Test {
 protected:
  // What the back-end does with the next commit of a collection.
  enum class Commit { normal, killAfterApplying };

  static constexpr qint64 kAmountCents = 15000;
  static constexpr int kRuns = 3;

  void SetUp() override {
    ASSERT_TRUE(profile.isValid());
    ASSERT_TRUE(server.listen());
    server.data().salesPoint.posIntegrationType = 2;  // PAVO
    sim::registerLoginEndpoints(server);
    auto book = sim::registerBasketEndpoints(server);
    sim::SimHubs& hubs = sim::registerHubEndpoints(server, book);
    auto ledger = sim::registerSaleEndpoints(server);
    payments = &sim::registerPaymentHubs(server, hubs, book, ledger);
    customers = sim::registerCustomerEndpoints(server);
    accounts = sim::accountsOf(server);
    ASSERT_TRUE(accounts);
    // The account is booked first; the till is ended after, before it
    // hears the answer.
    payments->onCollectionBooked.push_back([this](const sim::SimCollection&) {
      if (commit != Commit::killAfterApplying) return;
      commit = Commit::normal;
      till.kill();
    });
    for (const sim::SimCustomer& c : customers->all()) {
      partyId = c.id;
      break;
    }
    ASSERT_FALSE(partyId.isEmpty());
    ASSERT_NE(accounts->account(partyId), nullptr);
    token = testing::prepareProfile(server, settingsPath());
    const QString program = besideTests(QStringLiteral("../testing/pavo_terminal/oklavo_pavo_terminal_sim"));
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    till.environment[QStringLiteral("OKLAVO_PAVO_TERMINAL_PROGRAM")] = program;
  }

  QString settingsPath() const { return profile.path() + QStringLiteral("/Oklavo/settings.json"); }
  QString terminalFolder() const { return profile.path() + QStringLiteral("/terminal-%1").arg(run_); }
  QStringList collectArgs() const {
    return {QStringLiteral("--pavo"), QStringLiteral("--collect"), partyId,
            QString::number(double(kAmountCents) / 100.0, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','))};
  }
  qint64 balance() const { return accounts->account(partyId)->balanceCents(); }
  bool recordStored() const { return testing::pendingTerminalRecordStored(settingsPath()); }
  // Whether the terminal has taken (or declined) the card of its first call.
  bool terminalAnswered() const {
    const nlohmann::json state = testing::readJson(terminalFolder() + QStringLiteral("/state.json"));
    return state.is_object() && state.contains("consumed") && state["consumed"].value("currentSale", 0) >= 1;
  }
  const sim::SimCollection* collection(const QString& id) const {
    const auto it = payments->collections().find(id);
    return it == payments->collections().end() ? nullptr : &it->second;
  }
  // The outcome the back-end booked for a collection; none while it is open
  // (or unknown).
  std::optional<bool> booked(const QString& id) const {
    const sim::SimCollection* c = collection(id);
    return c ? c->isSuccessPayment : std::nullopt;
  }
  // The terminal of run `run`: its first card ends as `paid` says, after
  // `holdMs` (the card is charged, or declined, before it waits); every
  // later card is charged at once.
  void scriptTerminal(int run, bool paid, int holdMs) {
    run_ = run;
    nlohmann::json first = paid ? nlohmann::json{{"answer", "success"}} : nlohmann::json{{"answer", "status"}, {"statusId", 8}};
    if (holdMs > 0) first["delayMs"] = holdMs;
    testing::scriptTerminalStandIn(till, QStringLiteral("OKLAVO_PAVO_TERMINAL_"), terminalFolder(), "currentSale", first);
  }
  // A till that takes a card collection at once; the collection it opened
  // the terminal for.
  QString startCollecting() {
    till.start(profile.path(), server.baseUrl(), token, collectArgs());
    const auto launched = till.waitFor(QStringLiteral("STEP launched "));
    EXPECT_TRUE(launched) << "the till never opened the terminal";
    return launched ? launched->section(QLatin1Char(' '), 2) : QString();
  }
  void restart() {
    till.start(profile.path(), server.baseUrl(), std::nullopt,
               QStringList{QStringLiteral("--token"), token} + collectArgs());
    ASSERT_TRUE(till.waitFor(QStringLiteral("STEP ready")));
  }
  // The collection `collectionId` is settled once with the terminal's
  // outcome and no record is left; then the cashier takes the next card
  // collection against the same party, which is charged and booked once.
  // A collection the till turns down while the earlier one is still being
  // settled (busy) is taken again once the record is gone, as a cashier
  // told so would. While the restarted till settles the collection, time
  // passes on it by `timeStep` each half second (none when zero).
  void expectSettledOnceAndTheNextCollected(const QString& collectionId, bool paid, qint64 balanceBefore,
                                            std::chrono::milliseconds timeStep = 0ms) {
    const auto settled = [&] { return booked(collectionId).has_value() && !recordStored(); };
    ASSERT_TRUE(timeStep > 0ms ? till.waitAsTimePasses(settled, timeStep, kSettlePatience)
                               : waitUntil(settled, kSettlePatience))
        << "collection " << collectionId.toStdString() << " not settled, record left: " << recordStored()
        << "; the till said:\n"
        << till.transcript();
    testing::drainEvents();
    EXPECT_EQ(booked(collectionId), std::optional<bool>(paid)) << "the terminal's outcome was not booked";
    EXPECT_EQ(balance(), balanceBefore - (paid ? kAmountCents : 0)) << "the party's account does not show it once";

    const std::size_t known = payments->collections().size();
    int presses = 0;
    bool done = false;
    while (!done && presses < 4) {
      ASSERT_TRUE(waitUntil([&] { return !recordStored(); }, kPatience)) << "a record was left";
      till.pressPay();
      ++presses;
      const auto ended = till.waitForNth(QStringLiteral("STEP collected "), presses);
      ASSERT_TRUE(ended) << "the cashier's collection never ended";
      done = ended->endsWith(QLatin1String(" done"));
    }
    ASSERT_TRUE(done) << "the next collection was not taken after " << presses << " tries; the till said:\n"
                      << till.transcript();
    ASSERT_TRUE(waitUntil([&] { return !recordStored(); }, kPatience)) << "the next collection left a record";
    testing::drainEvents();
    ASSERT_EQ(payments->collections().size(), known + 1) << "one collection opened for the next one";
    const sim::SimCollection& next = std::prev(payments->collections().end())->second;
    EXPECT_NE(next.id, collectionId);
    EXPECT_EQ(next.isSuccessPayment, std::optional<bool>(true));
    EXPECT_EQ(next.commitAttempts, 1);
    EXPECT_EQ(balance(), balanceBefore - (paid ? 2 : 1) * kAmountCents) << "a collection lost or booked twice";
    // The earlier collection's outcome is never sent as another one.
    EXPECT_EQ(booked(collectionId), std::optional<bool>(paid));
  }

  static bool paidOnRun(int run) { return run % 2 == 0; }

  QTemporaryDir profile;
  sim::BackendServer server;
  sim::SimPaymentHubs* payments = nullptr;
  std::shared_ptr<sim::SimCustomers> customers;
  std::shared_ptr<sim::SimAccounts> accounts;
  QString token, partyId;
  Commit commit = Commit::normal;
  int run_ = 0;
  Till till;
};

TEST_F(CollectionKill, WhileTheTerminalHoldsTheCard) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    // The terminal decides at once and answers 20 s later: the till is
    // killed in between.
    scriptTerminal(run, paidOnRun(run), 20000);
    const qint64 before = balance();
    const QString collectionId = startCollecting();
    ASSERT_TRUE(waitUntil([&] { return terminalAnswered(); }, kPatience));
    till.kill();
    ASSERT_NE(collection(collectionId), nullptr) << "the collection was never opened on the back-end";
    EXPECT_FALSE(booked(collectionId).has_value());
    ASSERT_TRUE(recordStored());
    restart();
    // A declined card the terminal keeps no sale for: the restarted till
    // cannot learn it there and settles the record once it is older than a
    // launch may last, which the passing time brings in seconds.
    expectSettledOnceAndTheNextCollected(collectionId, paidOnRun(run), before, 20s);
    till.kill();
  }
}

TEST_F(CollectionKill, DuringTheCommitBeforeTheBackEndAppliedIt) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    scriptTerminal(run, paidOnRun(run), 0);
    const qint64 before = balance();
    // The commit is held, the till ended while it waits; it is never answered.
    const std::size_t held = server.heldCount(kCommitCollection);
    server.script(kCommitCollection, sim::ScriptedReply::held());
    const QString collectionId = startCollecting();
    ASSERT_TRUE(waitUntil([&] { return server.heldCount(kCommitCollection) == held + 1; }, kPatience));
    till.kill();
    ASSERT_NE(collection(collectionId), nullptr);
    EXPECT_FALSE(booked(collectionId).has_value());
    EXPECT_EQ(balance(), before);
    ASSERT_TRUE(recordStored());
    restart();
    expectSettledOnceAndTheNextCollected(collectionId, paidOnRun(run), before);
    till.kill();
  }
}

TEST_F(CollectionKill, DuringTheCommitAfterTheBackEndAppliedItButBeforeTheTillHeard) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    scriptTerminal(run, paidOnRun(run), 0);
    const qint64 before = balance();
    commit = Commit::killAfterApplying;
    const QString collectionId = startCollecting();
    ASSERT_TRUE(waitUntil([&] { return commit == Commit::normal; }, kPatience));
    ASSERT_TRUE(booked(collectionId).has_value());
    ASSERT_TRUE(recordStored()) << "the till never heard that its commit went through";
    restart();
    expectSettledOnceAndTheNextCollected(collectionId, paidOnRun(run), before);
    till.kill();
  }
}

TEST_F(CollectionKill, AfterTheBackEndRefusedTheCommit) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    scriptTerminal(run, paidOnRun(run), 0);
    const qint64 before = balance();
    const std::size_t commits = server.requestsTo(kCommitCollection).size();
    server.script(kCommitCollection,
                  sim::ScriptedReply::respond(sim::SimBasketBook::refuse(
                      QStringLiteral("Error.Validation"), 400, QStringLiteral("İstek şu an işlenemedi."))));
    const QString collectionId = startCollecting();
    // The collection is left open on the form: the charge is not booked yet.
    const auto ended = till.waitFor(QStringLiteral("STEP collected "));
    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, QStringLiteral("STEP collected open"));
    till.kill();
    EXPECT_GE(server.requestsTo(kCommitCollection).size(), commits + 1) << "the commit was never sent";
    // The running till's reconciliation may have sent it again in the
    // moment before the kill; then it is booked.
    ASSERT_TRUE(recordStored() || booked(collectionId).has_value())
        << "a refused commit must keep the terminal's answer";
    restart();
    expectSettledOnceAndTheNextCollected(collectionId, paidOnRun(run), before);
    till.kill();
  }
}

TEST_F(CollectionKill, AfterTheCommit) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    scriptTerminal(run, paidOnRun(run), 0);
    const qint64 before = balance();
    const QString collectionId = startCollecting();
    ASSERT_TRUE(till.waitFor(QStringLiteral("STEP collected ")));
    ASSERT_TRUE(waitUntil([&] { return !recordStored(); }, kPatience));
    till.kill();
    ASSERT_TRUE(booked(collectionId).has_value());
    const auto commitsBefore = server.requestsTo(kCommitCollection).size();
    restart();
    testing::drainEvents();
    expectSettledOnceAndTheNextCollected(collectionId, paidOnRun(run), before);
    // Only the next collection was committed after the restart.
    EXPECT_EQ(server.requestsTo(kCommitCollection).size(), commitsBefore + 1) << "a settled collection was sent again";
    till.kill();
  }
}

}  // namespace
}  // namespace oklavo
