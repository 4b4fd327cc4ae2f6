// The till is killed (SIGKILL) at each step of a partner-app payment and
// started again on the same profile; the simulated back-end's ledger must
// then show the sale committed exactly once, with the outcome the partner
// app took. The till is a real child process (the application library's
// entry and start-up, offscreen, on a temporary profile); the partner app is
// the scriptable stand-in the till's URL launcher starts. Each step is
// reached by holding the back-end's answer at that step, or by ending the
// till from inside the back-end's handler; nothing waits on the clock.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "core/cache/key_value_store.h"
#include "core/partner_payment/partner_payment_callbacks.h"
#include "l10n/payment_flow_texts_tr.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/partner_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/e2e/partner_kill/kill_test_till.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::besideTests;
using testing::kCommit;
using testing::kDetail;
using testing::kPatience;
using testing::Till;
using testing::waitUntil;
using Outcome = sim::SimPartnerScript::Outcome;


// The line of the child for a warning shown to the cashier.
QString warningLine(const QString& text) { return QStringLiteral("STEP alert warning ") + text.simplified(); }

class PartnerKill : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(profile.isValid());
    ASSERT_TRUE(server.listen());
    sim::registerLoginEndpoints(server);
    book = sim::registerBasketEndpoints(server);
    partner = sim::registerPartnerEndpoints(server);
    // The sale endpoints answer from a back-end of their own, so that a
    // commit can be applied and the till ended before it hears the answer.
    ledger = sim::registerSaleEndpoints(sales);
    // One back-end, as strict as a real one: a booked sale settles its
    // basket's sale, a second StartSale names an unsettled earlier sale.
    sim::linkSalesToBaskets(ledger, book);
    for (const auto& [method, path] : {std::pair{"POST", kCommit}, std::pair{"GET", kDetail}}) {
      server.route(QString::fromLatin1(method), path, [this, path = path](const sim::SimRequest& request) {
        if (path == kCommit && commitsDown) {
          ++refusedWhileDown;
          return sim::SimBasketBook::refuse(QStringLiteral("Error.ServiceUnavailable"), 503,
                                            QStringLiteral("Servis geçici olarak kullanılamıyor."));
        }
        sim::SimResponse response = sales.handle(request);
        if (path == kCommit && killOnCommit) {
          killOnCommit = false;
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
    const QString program = besideTests(QStringLiteral("../testing/partner_app/oklavo_partner_app_sim"));
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
  }

  QString settingsPath() const { return profile.path() + QStringLiteral("/Oklavo/settings.json"); }
  // Whether the till's profile still holds its partner sale record.
  bool recordStored() const {
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    const auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    return json.is_object() && json.contains("partner_payment_pending");
  }
  void fillBasket() { testing::addOneProduct(*book, owner); }
  // Starts a paying till; answers the sale it handed to the partner app.
  QString startPaying(Outcome outcome, int deliverForMs = 0) {
    partner->scriptEvery({outcome, 0, {}, deliverForMs});
    fillBasket();
    till.start(profile.path(), server.baseUrl(), token);
    const auto launched = till.waitFor(QStringLiteral("STEP launched "));
    EXPECT_TRUE(launched) << "the till never opened the partner app";
    return launched ? launched->section(QLatin1Char(' '), 2) : QString();
  }
  void restart() {
    till.start(profile.path(), server.baseUrl(), std::nullopt);
    ASSERT_TRUE(till.waitFor(QStringLiteral("STEP ready")));
  }
  // A restart the cashier signs in to, and presses pay on at once.
  std::optional<QString> restartAndPayAgain() {
    till.start(profile.path(), server.baseUrl(), std::nullopt, {QStringLiteral("--token"), token});
    if (!till.waitFor(QStringLiteral("STEP ready"))) return std::nullopt;
    till.pressPay();
    return till.waitForNth(QStringLiteral("STEP payment "), 1);
  }
  std::size_t startSales() const { return server.requestsTo(QStringLiteral("/App/Sale/StartSale")).size(); }
  int paidSales() const {
    int paid = 0;
    for (const auto& commit : ledger->commits()) paid += commit.isSuccessPayment ? 1 : 0;
    return paid;
  }
  // The sale committed once with the partner app's outcome, nothing left on the till.
  void expectCommittedOnce(const QString& saleId, Outcome outcome, int salesSoFar) {
    ASSERT_TRUE(waitUntil([&] { return ledger->committed(saleId) != nullptr && !recordStored(); }, kPatience))
        << "sale " << saleId.toStdString() << " not settled";
    // The till has finished its start-up work: nothing more may come.
    ASSERT_TRUE(till.waitFor(QStringLiteral("STEP ready")));
    testing::drainEvents();
    const sim::SimSaleCommit* commit = ledger->committed(saleId);
    EXPECT_EQ(commit->attempts, 1) << "a sale committed more than once";
    EXPECT_EQ(commit->isSuccessPayment, outcome == Outcome::success);
    EXPECT_EQ(ledger->bookedCount(), salesSoFar) << "a sale lost or another booked";
  }
  static Outcome outcomeOfRun(int run) { return run % 2 == 0 ? Outcome::success : Outcome::failure; }

  QTemporaryDir profile;
  sim::BackendServer server;
  sim::BackendServer sales;
  std::shared_ptr<sim::SimBasketBook> book;
  std::shared_ptr<sim::SimSalesLedger> ledger;
  std::shared_ptr<sim::SimPartnerService> partner;
  QString token, owner;
  bool killOnCommit = false;
  // The back-end answers every commit with 503 (out of service).
  bool commitsDown = false;
  int refusedWhileDown = 0;
  Till till;
  static constexpr int kRuns = 3;
};

TEST_F(PartnerKill, AfterTheLaunchTheReturnLinkIsLostAndTheRestartedTillAsksTheBackEnd) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    server.script(sim::kPartnerLaunchPath, sim::ScriptedReply::held());
    const QString saleId = startPaying(outcomeOfRun(run));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount(sim::kPartnerLaunchPath) == 1; }, kPatience));
    till.kill();
    // The app finishes while no till runs: its return link reaches nobody.
    server.release(sim::kPartnerLaunchPath);
    ASSERT_TRUE(waitUntil([&] {
      const auto* c = partner->collection(saleId);
      return c && c->delivered == std::optional<bool>(false);
    }, kPatience));
    EXPECT_EQ(ledger->committed(saleId), nullptr);
    restart();
    expectCommittedOnce(saleId, outcomeOfRun(run), run + 1);
    till.kill();
  }
}

TEST_F(PartnerKill, AfterTheLaunchTheAppReturnsToTheRestartedTill) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    server.script(sim::kPartnerLaunchPath, sim::ScriptedReply::held());
    const QString saleId = startPaying(outcomeOfRun(run), 30000);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount(sim::kPartnerLaunchPath) == 1; }, kPatience));
    till.kill();
    restart();
    // The partner app has reported nothing yet: the till waits.
    EXPECT_TRUE(recordStored());
    EXPECT_EQ(ledger->committed(saleId), nullptr);
    server.release(sim::kPartnerLaunchPath);
    expectCommittedOnce(saleId, outcomeOfRun(run), run + 1);
    EXPECT_TRUE(waitUntil([&] { return partner->collection(saleId)->delivered == std::optional<bool>(true); }, kPatience));
    till.kill();
  }
}

TEST_F(PartnerKill, AfterTheReturnLinkWhileTheTillAsksTheBackEnd) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    server.script(sim::kPartnerStatusPath, sim::ScriptedReply::held());
    const QString saleId = startPaying(outcomeOfRun(run), 30000);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount(sim::kPartnerStatusPath) == 1; }, kPatience));
    ASSERT_TRUE(waitUntil([&] { return partner->collection(saleId)->delivered == std::optional<bool>(true); }, kPatience));
    till.kill();
    server.release(sim::kPartnerStatusPath);
    EXPECT_EQ(ledger->committed(saleId), nullptr);
    restart();
    expectCommittedOnce(saleId, outcomeOfRun(run), run + 1);
    till.kill();
  }
}

TEST_F(PartnerKill, DuringTheCommitWhileTheBackEndHoldsIt) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    server.script(kCommit, sim::ScriptedReply::held());
    const QString saleId = startPaying(outcomeOfRun(run), 30000);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount(kCommit) == 1; }, kPatience));
    ASSERT_TRUE(recordStored());
    till.kill();
    // Whether the back-end applies the request of a till that is gone or
    // not, the restarted till must end with one commit.
    server.release(kCommit);
    restart();
    expectCommittedOnce(saleId, outcomeOfRun(run), run + 1);
    till.kill();
  }
}

TEST_F(PartnerKill, DuringTheCommitThatNeverReachedTheBackEnd) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    // Every connection of the commit is closed, the HTTP stack's own resends
    // included.
    server.dropEvery(kCommit);
    const QString saleId = startPaying(outcomeOfRun(run), 30000);
    // The commit failed; the till keeps the outcome and is ended there.
    ASSERT_TRUE(till.waitFor(QStringLiteral("STEP settled %1 ").arg(int(PartnerPaymentCallbacks::Settlement::commitFailed))));
    EXPECT_EQ(ledger->committed(saleId), nullptr);
    EXPECT_FALSE(server.requestsTo(kCommit).empty()) << "the commit never reached the back-end";
    ASSERT_TRUE(recordStored());
    till.kill();
    server.stopDropping(kCommit);
    restart();
    expectCommittedOnce(saleId, outcomeOfRun(run), run + 1);
    till.kill();
  }
}

TEST_F(PartnerKill, DuringTheCommitAfterTheBackEndAppliedItButBeforeTheTillHeard) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    killOnCommit = true;
    const QString saleId = startPaying(outcomeOfRun(run), 30000);
    ASSERT_TRUE(waitUntil([&] { return ledger->committed(saleId) != nullptr && !killOnCommit; }, kPatience));
    ASSERT_TRUE(recordStored()) << "the till never heard that its commit went through";
    restart();
    expectCommittedOnce(saleId, outcomeOfRun(run), run + 1);
    till.kill();
  }
}

TEST_F(PartnerKill, AfterTheCommit) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    const QString saleId = startPaying(outcomeOfRun(run), 30000);
    ASSERT_TRUE(till.waitFor(QStringLiteral("STEP settled ")));
    ASSERT_TRUE(waitUntil([&] { return ledger->committed(saleId) != nullptr && !recordStored(); }, kPatience));
    till.kill();
    const auto detailsBefore = server.requestsTo(kDetail).size();
    restart();
    expectCommittedOnce(saleId, outcomeOfRun(run), run + 1);
    EXPECT_EQ(server.requestsTo(kDetail).size(), detailsBefore) << "nothing left to settle after a restart";
    till.kill();
  }
}

// Killed while the partner app holds the payment; on the restarted till the
// cashier presses pay again: the till checks the earlier sale and refuses
// (nothing new is started), and when the first app finishes that one sale is
// committed, once.
TEST_F(PartnerKill, TheCashierPaysAgainAfterARestartWhileTheAppStillHolds) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    server.script(sim::kPartnerLaunchPath, sim::ScriptedReply::held());
    const QString saleId = startPaying(outcomeOfRun(run), 120000);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount(sim::kPartnerLaunchPath) == 1; }, kPatience));
    till.kill();
    const auto startsBefore = startSales();
    const auto attempt = restartAndPayAgain();
    ASSERT_TRUE(attempt) << "the cashier's press of pay never ended";
    EXPECT_EQ(*attempt, QStringLiteral("STEP payment refused"));
    EXPECT_TRUE(till.waitFor(warningLine(paymentflowtexts::earlierPaymentStillOpen())))
        << "the cashier was not told why";
    EXPECT_EQ(startSales(), startsBefore) << "a second sale of the basket was started";
    // The app was opened once, for the first sale (its launch still held).
    EXPECT_EQ(server.requestsTo(sim::kPartnerLaunchPath).size(), std::size_t(run + 1));
    EXPECT_TRUE(recordStored());
    server.release(sim::kPartnerLaunchPath);
    expectCommittedOnce(saleId, outcomeOfRun(run), run + 1);
    EXPECT_EQ(paidSales(), 1) << "one paid sale in all, the first run's";
    till.kill();
  }
}

// The app never answers. The partner service ends its session; the cashier,
// on the restarted till, presses pay: the earlier sale is settled as failed
// (nothing was charged), and only then the basket is paid, once.
TEST_F(PartnerKill, AnAppThatNeverAnswersIsEndedAndTheBasketIsPaidOnce) {
  const QString first = startPaying(Outcome::never);
  ASSERT_TRUE(waitUntil([&] { return partner->collection(first) != nullptr; }, kPatience));
  till.kill();
  restart();
  // The restarted till keeps the open sale and does not start another.
  EXPECT_TRUE(recordStored());
  EXPECT_EQ(ledger->committed(first), nullptr);
  till.kill();

  partner->endSession(first);
  partner->scriptEvery({Outcome::success, 0, {}, 30000});
  const auto startsBefore = startSales();
  const auto attempt = restartAndPayAgain();
  ASSERT_TRUE(attempt);
  EXPECT_EQ(*attempt, QStringLiteral("STEP payment started"));
  ASSERT_TRUE(ledger->committed(first));
  EXPECT_FALSE(ledger->committed(first)->isSuccessPayment);
  EXPECT_EQ(startSales(), startsBefore + 1);
  ASSERT_TRUE(waitUntil([&] { return paidSales() == 1 && !recordStored(); }, kPatience));
  ASSERT_TRUE(till.waitFor(QStringLiteral("STEP settled ")));
  testing::drainEvents();
  EXPECT_EQ(ledger->bookedCount(), 2) << "the ended sale failed, the new one paid";
  EXPECT_EQ(paidSales(), 1);
  for (const auto& commit : ledger->commits()) EXPECT_EQ(commit.attempts, 1) << commit.saleId.toStdString();
}

// The partner app never answers and the partner service keeps the payment
// pending. The till is killed and started again: the pending sale holds back
// only its own basket (another basket is paid at once); on its own basket the
// cashier reads when it started, and once it has stayed open past its bound
// ends the wait: the partner service is asked again, the sale is booked not
// paid, and the same basket is then paid. Nothing was charged for the first
// sale and the ledger shows each sale once.
TEST_F(PartnerKill, AnAppThatNeverAnswersHoldsOnlyItsBasketUntilTheCashierEndsTheWait) {
  const QString first = startPaying(Outcome::never);
  ASSERT_TRUE(waitUntil([&] { return partner->collection(first) != nullptr; }, kPatience));
  const QString firstBasket = book->activeBasketOf(owner).id;
  till.kill();
  EXPECT_EQ(partner->statusOf(first), QStringLiteral("pending"));

  // Restarted and signed in; the cashier takes another basket at once.
  till.start(profile.path(), server.baseUrl(), std::nullopt, {QStringLiteral("--token"), token});
  ASSERT_TRUE(till.waitFor(QStringLiteral("STEP ready")));
  EXPECT_TRUE(recordStored()) << "the pending sale is kept";
  partner->scriptEvery({Outcome::success, 0, {}, 30000});
  book->startNewBasketOf(owner);
  fillBasket();
  const QString otherBasket = book->activeBasketOf(owner).id;
  ASSERT_NE(otherBasket, firstBasket);
  till.pressPay();
  const auto other = till.waitForNth(QStringLiteral("STEP payment "), 1);
  ASSERT_TRUE(other);
  EXPECT_EQ(*other, QStringLiteral("STEP payment started")) << "another basket was refused:\n" << till.transcript();
  ASSERT_TRUE(waitUntil([&] { return paidSales() == 1; }, kPatience)) << till.transcript();
  EXPECT_EQ(ledger->committed(first), nullptr);

  // Back on the first basket: still open, and the cashier is told since when.
  book->setActive(owner, firstBasket);
  till.pressPay();
  const auto refused = till.waitForNth(QStringLiteral("STEP payment "), 2);
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, QStringLiteral("STEP payment refused"));
  EXPECT_TRUE(till.waitFor(warningLine(paymentflowtexts::earlierPaymentStillOpen() + QStringLiteral(" Ödemenin başladığı saat: "))));
  EXPECT_EQ(ledger->committed(first), nullptr);

  // Ten minutes on, the cashier is offered the way out and takes it.
  till.tell(QByteArrayLiteral("advance ") + QByteArray::number(PartnerPaymentCallbacks::kWaitEndableMs + 1000));
  ASSERT_TRUE(till.waitFor(QStringLiteral("STEP advanced ")));
  till.tell("answer confirm");
  const auto statusAsks = server.requestsTo(sim::kPartnerStatusPath).size();
  till.pressPay();
  ASSERT_TRUE(till.waitFor(QStringLiteral("STEP alert confirm Bu sepetin saat ")));
  ASSERT_TRUE(till.waitFor(QStringLiteral("STEP answered confirm")));
  const auto ended = till.waitForNth(QStringLiteral("STEP payment "), 3);
  ASSERT_TRUE(ended);
  EXPECT_EQ(*ended, QStringLiteral("STEP payment refused")) << "no payment goes on in the press that ends the wait";
  EXPECT_TRUE(till.waitFor(QStringLiteral("STEP alert warning Önceki ödeme alınmadı. Bu sepetin saat ")));
  EXPECT_GT(server.requestsTo(sim::kPartnerStatusPath).size(), statusAsks) << "the partner service was not asked again";
  ASSERT_TRUE(ledger->committed(first));
  EXPECT_FALSE(ledger->committed(first)->isSuccessPayment);
  EXPECT_FALSE(recordStored());

  // The same basket is paid now, once.
  till.pressPay();
  const auto again = till.waitForNth(QStringLiteral("STEP payment "), 4);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, QStringLiteral("STEP payment started"));
  ASSERT_TRUE(waitUntil([&] { return paidSales() == 2 && !recordStored(); }, kPatience)) << till.transcript();
  testing::drainEvents();
  EXPECT_NE(partner->statusOf(first), QStringLiteral("paid")) << "money was taken for the ended sale";
  EXPECT_EQ(ledger->bookedCount(), 3) << "the ended sale failed, the two others paid";
  for (const auto& commit : ledger->commits()) EXPECT_EQ(commit.attempts, 1) << commit.saleId.toStdString();
  EXPECT_EQ(book->find(firstBasket)->status, sim::SimBasketStatus::completed);
  till.kill();
}

// The same wait, but when the cashier ends it the partner service cannot be
// reached: past the bound the sale is booked not paid all the same, and the
// basket is then paid once the partner service is back.
TEST_F(PartnerKill, PastTheBoundAnUnreachablePartnerServiceStillLetsTheCashierEndTheWait) {
  const QString first = startPaying(Outcome::never);
  ASSERT_TRUE(waitUntil([&] { return partner->collection(first) != nullptr; }, kPatience));
  till.kill();
  till.start(profile.path(), server.baseUrl(), std::nullopt, {QStringLiteral("--token"), token});
  ASSERT_TRUE(till.waitFor(QStringLiteral("STEP ready")));
  till.tell(QByteArrayLiteral("advance ") + QByteArray::number(PartnerPaymentCallbacks::kWaitEndableMs + 1000));
  ASSERT_TRUE(till.waitFor(QStringLiteral("STEP advanced ")));
  till.tell("answer confirm");
  server.dropEvery(sim::kPartnerStatusPath);
  const auto droppedBefore = server.requestsTo(sim::kPartnerStatusPath).size();
  till.pressPay();
  ASSERT_TRUE(till.waitFor(QStringLiteral("STEP answered confirm")));
  const auto ended = till.waitForNth(QStringLiteral("STEP payment "), 1);
  ASSERT_TRUE(ended);
  EXPECT_EQ(*ended, QStringLiteral("STEP payment refused"));
  EXPECT_TRUE(till.waitFor(QStringLiteral("STEP alert warning Önceki ödeme alınmadı. Bu sepetin saat ")))
      << till.transcript();
  EXPECT_GT(server.requestsTo(sim::kPartnerStatusPath).size(), droppedBefore) << "the partner service was not tried";
  ASSERT_TRUE(ledger->committed(first));
  EXPECT_FALSE(ledger->committed(first)->isSuccessPayment);

  server.stopDropping(sim::kPartnerStatusPath);
  partner->scriptEvery({Outcome::success, 0, {}, 30000});
  till.pressPay();
  const auto again = till.waitForNth(QStringLiteral("STEP payment "), 2);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, QStringLiteral("STEP payment started"));
  ASSERT_TRUE(waitUntil([&] { return paidSales() == 1 && !recordStored(); }, kPatience)) << till.transcript();
  testing::drainEvents();
  EXPECT_EQ(ledger->bookedCount(), 2);
  for (const auto& commit : ledger->commits()) EXPECT_EQ(commit.attempts, 1) << commit.saleId.toStdString();
  till.kill();
}

// The outcome is known but the back-end is out of service: the commit is
// kept and sent again, across a restart; while it is not booked the cashier
// cannot pay the basket again, and once the back-end is back it is booked
// exactly once.
TEST_F(PartnerKill, ACommitMadeWhileTheBackEndIsDownIsBookedOnceWhenItIsBack) {
  commitsDown = true;
  const QString saleId = startPaying(Outcome::success, 30000);
  ASSERT_TRUE(till.waitFor(QStringLiteral("STEP settled %1 ").arg(int(PartnerPaymentCallbacks::Settlement::commitFailed))));
  ASSERT_TRUE(recordStored());
  till.kill();
  const auto startsBefore = startSales();
  const int refusedBefore = refusedWhileDown;
  const auto attempt = restartAndPayAgain();
  ASSERT_TRUE(attempt);
  EXPECT_EQ(*attempt, QStringLiteral("STEP payment refused"));
  EXPECT_TRUE(till.waitFor(warningLine(paymentflowtexts::earlierPaymentStillOpen())));
  EXPECT_GT(refusedWhileDown, refusedBefore) << "the restarted till sent the kept commit again";
  EXPECT_EQ(startSales(), startsBefore);
  EXPECT_EQ(ledger->committed(saleId), nullptr);

  commitsDown = false;
  till.pressPay();
  const auto second = till.waitForNth(QStringLiteral("STEP payment "), 2);
  ASSERT_TRUE(second);
  // The kept commit went through first; the basket was paid by it.
  ASSERT_TRUE(waitUntil([&] { return ledger->committed(saleId) != nullptr && !recordStored(); }, kPatience));
  EXPECT_EQ(*second, QStringLiteral("STEP payment refused"));
  EXPECT_TRUE(till.waitFor(warningLine(paymentflowtexts::earlierPaymentFinalized())));
  testing::drainEvents();
  EXPECT_EQ(ledger->committed(saleId)->attempts, 1);
  EXPECT_TRUE(ledger->committed(saleId)->isSuccessPayment);
  EXPECT_EQ(ledger->bookedCount(), 1);
  EXPECT_EQ(startSales(), startsBefore) << "the paid basket was not started again";
  till.kill();
}

// The partner app is held at its launch: the partner service has seen
// nothing. Ten minutes on, the cashier presses pay on the same basket: the
// till decides nothing by itself, offers the way out, and the cashier ends
// the wait: the sale is booked not paid and nothing else is charged. Just
// after, the app finishes and charges the customer, once with the till
// running and once while it is killed and started again: the cashier is
// shown the payment taken after all and refunds it through the partner's
// refund link. The cashier's next press then pays the basket once. In all:
// one charge refunded, one charge booked, each sale booked once.
TEST_F(PartnerKill, AnAppThatFinishesJustAfterTheCashierEndedTheWaitIsRefundedNeverChargedTwice) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed and started again" : "running");
    server.script(sim::kPartnerLaunchPath, sim::ScriptedReply::held());
    const auto startsBefore = startSales();
    const int bookedBefore = ledger->bookedCount();
    const QString first = startPaying(Outcome::success, 30000);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount(sim::kPartnerLaunchPath) == 1; }, kPatience));
    EXPECT_EQ(partner->statusOf(first), QStringLiteral("unknown"));

    till.tell(QByteArrayLiteral("advance ") + QByteArray::number(PartnerPaymentCallbacks::kWaitEndableMs + 1000));
    ASSERT_TRUE(till.waitFor(QStringLiteral("STEP advanced ")));
    till.tell("answer confirm");
    till.tell("late confirm");
    till.pressPay();
    ASSERT_TRUE(till.waitFor(QStringLiteral("STEP alert confirm Bu sepetin saat "))) << "the till decided without the cashier";
    ASSERT_TRUE(till.waitFor(QStringLiteral("STEP answered confirm")));
    // The first line is the payment that handed the sale to the app.
    const auto ended = till.waitForNth(QStringLiteral("STEP payment "), 2);
    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, QStringLiteral("STEP payment refused")) << "a payment went on in the press that ended the wait";
    ASSERT_TRUE(ledger->committed(first));
    EXPECT_FALSE(ledger->committed(first)->isSuccessPayment);
    EXPECT_EQ(startSales(), startsBefore + 1);

    if (killed) till.kill();
    // The app finishes now and takes the money.
    server.release(sim::kPartnerLaunchPath);
    ASSERT_TRUE(waitUntil([&] { return partner->statusOf(first) == QStringLiteral("paid"); }, kPatience));
    if (killed) {
      till.start(profile.path(), server.baseUrl(), std::nullopt, {QStringLiteral("--token"), token});
      ASSERT_TRUE(till.waitFor(QStringLiteral("STEP ready")));
      till.tell("late confirm");
    }
    ASSERT_TRUE(till.waitFor(QStringLiteral("STEP alert confirm Beklemesi sonlandırılıp ödenmedi olarak kaydedilen ₺")))
        << "the cashier was not told:\n" << till.transcript();
    ASSERT_TRUE(till.waitFor(QStringLiteral("STEP answered late confirm")));
    // The refund link opens the app again, which gives the money back.
    ASSERT_TRUE(waitUntil([&] { return partner->collection(first)->refunds == 1; }, kPatience)) << till.transcript();
    ASSERT_TRUE(till.waitForText(QStringLiteral("ödeme müşteriye iade edildi."))) << till.transcript();

    // The cashier's next press pays the basket, once.
    till.pressPay();
    const auto again = till.waitForNth(QStringLiteral("STEP payment "), killed ? 1 : 3);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, QStringLiteral("STEP payment started")) << till.transcript();
    ASSERT_TRUE(waitUntil([&] { return ledger->bookedCount() == bookedBefore + 2 && !recordStored(); }, kPatience))
        << till.transcript();
    testing::drainEvents();
    const sim::SimPartnerCollection* charged = partner->collection(first);
    EXPECT_EQ(charged->charges, 1);
    EXPECT_EQ(charged->refunds, 1);
    EXPECT_FALSE(ledger->committed(first)->isSuccessPayment);
    EXPECT_EQ(startSales(), startsBefore + 2);
    for (const auto& commit : ledger->commits()) EXPECT_EQ(commit.attempts, 1) << commit.saleId.toStdString();
    till.kill();
  }
  EXPECT_EQ(paidSales(), 2) << "one paid sale per basket";
}

}  // namespace
}  // namespace oklavo
