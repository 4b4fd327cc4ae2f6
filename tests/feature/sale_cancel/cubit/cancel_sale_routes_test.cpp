// The five cancel routes of the sale cancel, each with its success,
// not-completed and failure outcome, the commit's channel, the ids it
// remembers and the pending record.

#include <gtest/gtest.h>

#include "core/cache/key_value_store.h"
#include "core/service/cache_service.h"
#include "feature/sale_cancel/service/refund_request_store.h"
#include "tests/feature/sale_cancel/cubit/sale_cancel_fakes.h"
#include "tests/support/async.h"
#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::CancelWorld;
using testing::FakePaymentGateway;
using testing::saleDetail;
using Commit = testing::FakeSaleCancelHub::Commit;

// Expected wherever a cancel ends with the sale still valid. That outcome is a state of its own,
// apart from the errors, so the two are compared with different texts.
const QString kNotCompleted = QStringLiteral("İptal tamamlanmadı, satış hâlâ geçerli.");

TEST(CancelSaleRoutesTest, EmptySaleIdReachesNothing) {
  for (auto client : {ClientType::POS, ClientType::ExternalDevice}) {
    CancelWorld w(client, PosIntegrationType::kpay);
    // The original id is filled in on purpose: it must not stand in for the missing sale id.
    awaitTask(w.cubit->requestCancel(QString(), QStringLiteral("s-1")));
    // The list has one entry, so the check comes before the committing state is published, and the
    // error is the first thing a screen sees.
    EXPECT_EQ(w.stateTexts(), QStringList{"CancelSaleState.error(message: Satış kimliği bulunamadı.)"});
    EXPECT_TRUE(w.kpay->calls().empty());
    EXPECT_TRUE(w.hub->commits.empty());
    EXPECT_TRUE(w.hub->cancels.empty());
    EXPECT_TRUE(w.backend->detailLookups.empty());
  }
}

TEST(CancelSaleRoutesTest, PavoCancelledCommitsOverTheHubAndRemembersBothIds) {
  CancelWorld w(ClientType::POS, PosIntegrationType::pavo);
  // For PAVO the answer "cancelled" means that the sale was cancelled, so this is the successful
  // outcome. KPay reads the same answer the other way round, as the card sales test further down
  // shows.
  w.pavo->script({FakePaymentGateway::Answer::cancelled});
  awaitTask(w.cubit->requestCancel("t-9", QStringLiteral("s-42"),
                                   {.invoiceNo = QStringLiteral(" INV-1 "), .providerSaleId = 77}));
  EXPECT_EQ(w.stateTexts(),
            (QStringList{"CancelSaleState.committing(saleId: t-9)", "CancelSaleState.cancelled(saleId: t-9)"}));
  // The cancelled state is short-lived: once 300 ms have passed on the fake clock, the cubit goes
  // back to idle by itself.
  w.clock.advance(300);
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.idle()");

  ASSERT_EQ(w.pavo->requests.size(), 1u);
  const auto& r = w.pavo->requests[0];
  EXPECT_EQ(r.saleId, "t-9");
  EXPECT_EQ(r.providerSaleId, 77);
  EXPECT_EQ(r.saleNumber, QStringLiteral("s-42"));  // no sale number: the original id
  EXPECT_EQ(r.orderNo, QStringLiteral("t-9"));      // no order number: the sale id
  // The caller passed this number with a blank on both sides, so the route trims it before it
  // reaches the terminal.
  EXPECT_EQ(r.invoiceNo, QStringLiteral("INV-1"));
  EXPECT_FALSE(r.rrn);
  EXPECT_EQ(r.cancelReason, "Satış iptali");
  EXPECT_TRUE(r.extraData.isEmpty());

  // The fields are the sale id, the correlation id, the success flag and the original id. Both ids
  // travel with the commit, and both are remembered for the echo checked below.
  EXPECT_EQ(w.hub->commits, (std::vector<Commit>{{"t-9", QStringLiteral("corr-1"), true, QStringLiteral("s-42")}}));
  EXPECT_TRUE(w.backend->commits.empty());
  // A successful cancel leaves no pending record behind.
  EXPECT_FALSE(w.cubit->getPendingCancelSaleIdSafe());

  // The hub's echo names one of the two ids; the other still stops a second
  // cancel of the same sale at once.
  EXPECT_TRUE(w.cubit->consumeIfCommittedByApp("s-42"));
  // Consuming an id removes it, so one remembered commit swallows one echo. Here "s-42" is used
  // up, while "t-9" is still remembered.
  EXPECT_FALSE(w.cubit->consumeIfCommittedByApp("s-42"));
  w.states.clear();
  // The remembered "t-9" answers this call. The sale is reported cancelled without a committing
  // state, and the terminal and the hub keep the single request and commit they had before.
  awaitTask(w.cubit->requestCancel("t-9", std::nullopt));
  EXPECT_EQ(w.stateTexts(), QStringList{"CancelSaleState.cancelled(saleId: t-9)"});
  EXPECT_EQ(w.pavo->requests.size(), 1u);
  EXPECT_EQ(w.hub->commits.size(), 1u);
}

// The commit has three possible channels: the hub, REST when the policy asks for it, and a
// relaying master, which makes both of the others unnecessary. The hub default is covered by the
// test above.
TEST(CancelSaleRoutesTest, CommitChannelFollowsTheRelayAndThePolicy) {
  {  // REST when the policy says so, with the id after the prefix
    CancelWorld w(ClientType::POS, PosIntegrationType::pavo);
    w.commitOverRest = true;
    w.pavo->script({FakePaymentGateway::Answer::cancelled});
    awaitTask(w.cubit->requestCancel("t-1", QStringLiteral("ab-cd-ef")));
    // REST gets the id that follows the first hyphen, so "ab-cd-ef" becomes "cd-ef" and the second
    // hyphen stays.
    EXPECT_EQ(w.backend->commits, QStringList{"cd-ef"});
    EXPECT_TRUE(w.hub->commits.empty());
  }
  {  // relayed by a master: nothing else is sent
    CancelWorld w(ClientType::POS, PosIntegrationType::pavo);
    w.hub->relays = true;
    // The REST policy is switched on as well, which shows that the relay is decided first: neither
    // channel records a commit.
    w.commitOverRest = true;
    w.pavo->script({FakePaymentGateway::Answer::cancelled});
    awaitTask(w.cubit->requestCancel("t-1", QStringLiteral("s-5")));
    EXPECT_TRUE(w.backend->commits.empty());
    EXPECT_TRUE(w.hub->commits.empty());
    EXPECT_TRUE(w.cubit->consumeIfCommittedByApp("s-5"));
    // A relayed commit is remembered under both ids just like one sent from here, so the echo is
    // still recognised as this till's own work.
    EXPECT_TRUE(w.cubit->consumeIfCommittedByApp("t-1"));
  }
}

TEST(CancelSaleRoutesTest, PavoSuccessLeavesTheSaleStanding) {
  CancelWorld w(ClientType::POS, PosIntegrationType::pavo);
  // A plain success from PAVO does not say that the sale was cancelled. The route therefore ends
  // in the not-cancelled state and reports a commit with its success flag off.
  w.pavo->script({FakePaymentGateway::Answer::success});
  awaitTask(w.cubit->requestCancel("t-9", QStringLiteral("s-42")));
  EXPECT_EQ(w.stateTexts(), (QStringList{"CancelSaleState.committing(saleId: t-9)",
                                         "CancelSaleState.notCancelled(message: " + kNotCompleted + ")"}));
  // The failure is told to the hub; a POS till warns of nothing itself.
  EXPECT_EQ(w.hub->commits, (std::vector<Commit>{{"t-9", QStringLiteral("corr-1"), false, QStringLiteral("s-42")}}));
  EXPECT_TRUE(w.warnings.isEmpty());
  EXPECT_FALSE(w.cubit->getPendingCancelSaleIdSafe());
  // The not-cancelled state runs out after 300 ms in the same way as the cancelled one.
  w.clock.advance(300);
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.idle()");

  // The hub echoes the failure this till reported: back to idle, no second warning.
  w.cubit->emit(CancelSaleError{"x"});
  // The error emitted just before gives the cubit a state to leave; otherwise idle here could
  // simply be the idle from before. The reported failure of "s-42" is remembered once, and this
  // echo uses it up.
  w.cubit->notifyCancelled("s-42", false);
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.idle()");
  // A later failure for the same id is news again.
  w.cubit->notifyCancelled("s-42", false);
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.notCancelled(message: " + kNotCompleted + ")");
  EXPECT_TRUE(w.warnings.isEmpty());
}

// Each case gets a fresh world with one fault built in, and the loop then checks the shown message
// and what a failed cancel leaves behind: no pending record, nothing remembered as committed, and
// a report to the hub where one is expected.
TEST(CancelSaleRoutesTest, TerminalFailuresAndTheirMessages) {
  struct Case {
    PosIntegrationType integration;
    // Runs after the world is built and before the cancel is requested, so a case can script the
    // terminal, remove the gateways or make the commit fail.
    std::function<void(CancelWorld&)> arrange;
    QString message;
    QString logPrefix;
  };
  // A reason given by the terminal is shown as it is ("Kart reddedildi"). With an empty reason,
  // each integration falls back to its own text. A missing gateway gives PAVO that same fallback,
  // while KPay has a separate message for it.
  const std::vector<Case> cases{
      {PosIntegrationType::pavo, [](CancelWorld& w) { w.pavo->script({FakePaymentGateway::Answer::failed}); },
       "Kart reddedildi", "❌ PAVO"},
      {PosIntegrationType::pavo,
       [](CancelWorld& w) { w.pavo->scriptResult(PaymentDeviceResult::failed(QString(), PaymentDeviceOperation::cancelSale)); },
       "PAVO iade işlemi başlatılamadı. Lütfen tekrar deneyin.", "❌ PAVO"},
      {PosIntegrationType::pavo, [](CancelWorld& w) { w.gatewaysInstalled = false; },
       "PAVO iade işlemi başlatılamadı. Lütfen tekrar deneyin.", "❌ PAVO"},
      {PosIntegrationType::pavo, [](CancelWorld& w) { w.pavo->script({FakePaymentGateway::Answer::noAnswer}); },
       "Cihazdan yanıt alınamadı", "❌ PAVO"},
      {PosIntegrationType::kpay, [](CancelWorld& w) { w.gatewaysInstalled = false; }, "KPay iade cihaz entegrasyonu bulunamadı.",
       "❌ KPay"},
      {PosIntegrationType::kpay,
       [](CancelWorld& w) { w.kpay->scriptResult(PaymentDeviceResult::failed(QString(), PaymentDeviceOperation::cancelSale)); },
       "KPay satış iptali başarısız.", "❌ KPay"},
      {PosIntegrationType::kpay,
       [](CancelWorld& w) {
         // In this case the terminal succeeds and the commit is what fails. It shows that a hub
         // error after a good terminal answer still ends in the error state, with the hub's code
         // turned into a readable message.
         w.kpay->script({FakePaymentGateway::Answer::success});
         w.hub->commitFailure = QStringLiteral("HubException: SalesPoint.Error.SalesPointNotFound");
       },
       "Satış noktası bulunamadı. Lütfen tekrar bağlanın.", "❌ KPay"},
  };
  for (const auto& c : cases) {
    CancelWorld w(ClientType::POS, c.integration);
    c.arrange(w);
    awaitTask(w.cubit->requestCancel("t-3", QStringLiteral("s-3")));
    EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.error(message: " + c.message + ")") << c.message.toStdString();
    EXPECT_FALSE(w.cubit->getPendingCancelSaleIdSafe());
    // A failed cancel must not be remembered as committed, because a remembered id would make the
    // next request for the sale answer "cancelled" without asking the terminal.
    EXPECT_FALSE(w.cubit->consumeIfCommittedByApp("t-3"));
    const bool salesPointLost = c.message.startsWith("Satış noktası");
    // Losing the sales point makes the route initialize the hub once more; the other failures
    // leave the connection as it is. The case is told apart by the start of its expected message,
    // so a changed wording in the table has to be matched here.
    EXPECT_EQ(w.hub->initializeCalls, salesPointLost ? 1 : 0);
    if (!salesPointLost) {
      // The failure is reported to the hub, and its echo only brings back idle.
      ASSERT_EQ(w.hub->commits.size(), 1u);
      EXPECT_FALSE(w.hub->commits[0].isSuccess);
      w.cubit->notifyCancelled("s-3", false);
      EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.idle()");
    }
  }
}

// The KPay route reads the sale's detail first and decides from its payments whether the terminal
// is needed. The same detail supplies the card references for the terminal request.
TEST(CancelSaleRoutesTest, KPayDevicelessAndCardSales) {
  {  // cash and open account only: committed without the terminal
    CancelWorld w(ClientType::POS, PosIntegrationType::kpay);
    // One payment is recognised by its type id and the other by its name alone, so both ways of
    // marking a payment that needs no terminal are covered in one sale.
    w.backend->detail = saleDetail(R"([{"paymentTypeId": 0}, {"paymentType": "Açık Hesap"}])");
    awaitTask(w.cubit->requestCancel("t-4", QStringLiteral("s-4")));
    EXPECT_TRUE(w.kpay->requests.empty());
    // The detail is looked up by the original id when there is one. The next block passes none,
    // and there the sale id "t-5" is used.
    EXPECT_EQ(w.backend->detailLookups, QStringList{"s-4"});
    EXPECT_EQ(w.hub->commits.size(), 1u);
    EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.cancelled(saleId: t-4)");
  }
  {  // a card payment: the terminal with the card references
    CancelWorld w(ClientType::POS, PosIntegrationType::kpay);
    // The references come from two different payments. The blank providerRefId of the second one
    // is passed over, so the rrn is taken from the third, while the second still gives its trimmed
    // transaction reference, 881.
    w.backend->detail = saleDetail(
        R"([{"paymentTypeId": 0}, {"paymentTypeId": 1, "providerRefId": "  ", "transactionReference": " 881 "},
            {"paymentTypeId": 1, "providerRefId": "RRN-7"}])");
    w.kpay->script({FakePaymentGateway::Answer::success});
    awaitTask(w.cubit->requestCancel("t-5", std::nullopt, {.orderNo = QStringLiteral("O-5"), .saleNumber = QStringLiteral("N-5")}));
    EXPECT_EQ(w.backend->detailLookups, QStringList{"t-5"});
    ASSERT_EQ(w.kpay->requests.size(), 1u);
    const auto& r = w.kpay->requests[0];
    EXPECT_EQ(r.rrn, QStringLiteral("RRN-7"));
    EXPECT_EQ(r.extraData.value("tranNo").toString(), "881");
    EXPECT_EQ(r.orderNo, QStringLiteral("O-5"));
    EXPECT_EQ(r.saleNumber, QStringLiteral("N-5"));
    EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.cancelled(saleId: t-5)");
    // For KPay success is the answer that cancels the sale, so this commit carries the success
    // flag that the same answer from PAVO would not get.
    EXPECT_TRUE(w.hub->commits[0].isSuccess);
  }
  {  // the caller's transaction reference wins; KPay's cancelled leaves the sale standing
    CancelWorld w(ClientType::POS, PosIntegrationType::kpay);
    w.backend->detail = saleDetail(R"([{"paymentTypeId": 1, "transactionReference": "881"}])");
    w.kpay->script({FakePaymentGateway::Answer::cancelled});
    // The detail offers 881 and the caller 990; the terminal must receive 990.
    awaitTask(w.cubit->requestCancel("t-6", std::nullopt, {.transactionReference = QStringLiteral("990")}));
    EXPECT_EQ(w.kpay->requests.at(0).extraData.value("tranNo").toString(), "990");
    EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.notCancelled(message: " + kNotCompleted + ")");
  }
  {  // no references at all: no tranNo
    CancelWorld w(ClientType::POS, PosIntegrationType::kpay);
    awaitTask(w.cubit->requestCancel("t-7", std::nullopt));
    // The key has to be left out altogether, not sent with an empty value.
    EXPECT_FALSE(w.kpay->requests.at(0).extraData.contains("tranNo"));
  }
}

// An external device can finish a refund that needs no terminal by itself. It commits over REST
// even though the policy flag is not set, and puts no cancel request on the hub for a POS till.
TEST(CancelSaleRoutesTest, ExternalDeviceDevicelessRefundGoesOverRest) {
  CancelWorld w(ClientType::ExternalDevice, PosIntegrationType::kpay);
  w.backend->detail = saleDetail(R"([{"paymentType": "nakit"}])");
  awaitTask(w.cubit->requestCancel("t-42", QStringLiteral("s-42")));
  // The commit id is cut from the original id "s-42", giving "42".
  EXPECT_EQ(w.backend->commits, QStringList{"42"});
  EXPECT_TRUE(w.hub->cancels.empty());
  EXPECT_EQ(w.stateTexts(),
            (QStringList{"CancelSaleState.committing(saleId: t-42)", "CancelSaleState.cancelled(saleId: t-42)"}));
  EXPECT_TRUE(w.cubit->consumeIfCommittedByApp("s-42"));
  EXPECT_TRUE(w.cubit->consumeIfCommittedByApp("t-42"));

  awaitTask(w.cubit->requestCancel("t-43", std::nullopt));
  EXPECT_EQ(w.backend->detailLookups, (QStringList{"s-42", "t-43"}));
  // Without an original id the sale id is sent whole. The prefix is cut from original ids only, so
  // "t-43" keeps its "t-".
  EXPECT_EQ(w.backend->commits.last(), "t-43");

  // A failed REST commit: error, no hub report, no sales-point check.
  w.backend->commitFailure = QStringLiteral("CommitCancelSale 3 denemede başarısız. SaleId: 44");
  awaitTask(w.cubit->requestCancel("44", std::nullopt));
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.error(message: CommitCancelSale 3 denemede başarısız. SaleId: 44)");
  EXPECT_TRUE(w.hub->commits.empty());
  EXPECT_FALSE(w.cubit->getPendingCancelSaleIdSafe());
}

TEST(CancelSaleRoutesTest, ExternalDeviceHubRequest) {
  CancelWorld w(ClientType::ExternalDevice, PosIntegrationType::kpay);
  w.backend->detail = saleDetail(R"([{"paymentTypeId": 1}])");  // a card sale: the POS till does it
  // Starting from an old error makes the idle check below meaningful: the route must clear that
  // error itself once the request has been handed to the hub.
  w.cubit->emit(CancelSaleError{"önceki"});
  awaitTask(w.cubit->requestCancel("t-8", QStringLiteral("s-8"), {.amount = 12.5}));
  ASSERT_EQ(w.hub->cancels.size(), 1u);
  // The hub request names the sale by its original id, not by the sale id "t-8" that the screen
  // passed.
  EXPECT_EQ(w.hub->cancels[0].saleRef, "s-8");
  EXPECT_EQ(w.hub->cancels[0].amount, 12.5);
  EXPECT_EQ(w.hub->cancels[0].correlationId, QStringLiteral("corr-1"));
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.idle()");
  EXPECT_FALSE(w.cubit->getPendingCancelSaleIdSafe());

  // The POS till's answer comes back through the hub.
  w.cubit->notifyCancelled("s-8", false);
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.notCancelled(message: " + kNotCompleted + ")");
  EXPECT_EQ(w.warnings, QStringList{kNotCompleted});
  w.clock.advance(300);
  // Without a second argument the notification means success. The published state carries the id
  // the hub named, "s-8".
  w.cubit->notifyCancelled("s-8");
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.cancelled(saleId: s-8)");
  w.clock.advance(300);
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.idle()");

  // Not an integration with a gateway: straight to the hub, no detail read.
  w.integration = PosIntegrationType::pavo;
  awaitTask(w.cubit->requestCancel("t-9", QStringLiteral("s-9")));
  // The one look-up is the earlier one for "s-8"; this request added none.
  EXPECT_EQ(w.backend->detailLookups.size(), 1);
  EXPECT_EQ(w.hub->cancels.size(), 2u);

  // Without the sale's reference nothing is put on the hub.
  awaitTask(w.cubit->requestCancel("t-10", QStringLiteral("  ")));
  EXPECT_EQ(w.hub->cancels.size(), 2u);
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.error(message: Satış kimliği bulunamadı.)");
}

// A refund asked for over the hub is kept on the till's settings until its
// outcome comes: asked for again, also by a till started again on them,
// nothing is sent and the back-end is asked instead; its late confirmation
// is told to the cashier whether a screen waits or not, and a refusal
// reported afterwards for the refunded sale does not make it valid.
TEST(CancelSaleRoutesTest, AnUnansweredHubRefundIsNeverSentTwice) {
  auto settings = std::make_shared<CacheService>([]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> {
    co_return std::make_shared<InMemoryKeyValueStore>();
  });
  awaitTask(settings->init());
  // Builds a new store over the same settings for each world. A world made later therefore finds
  // the requests an earlier one wrote, which is how a restart of the till is played out.
  const auto stored = [&] { return std::make_shared<RefundRequestStore>(settings); };
  auto first = std::make_unique<CancelWorld>(ClientType::ExternalDevice, PosIntegrationType::pavo, stored());
  awaitTask(first->cubit->requestCancel("t-8", QStringLiteral("s-8"), {.amount = 12.5}));
  ASSERT_EQ(first->hub->cancels.size(), 1u);
  // The hub accepted the request but nobody has answered it yet. This open status is what blocks a
  // second send below.
  EXPECT_EQ(first->cubit->requestStatus("t-8", QStringLiteral("s-8")), CancelSaleCubit::RequestStatus::open);

  struct Case {
    const char* name;
    bool restart;
  };
  for (const Case& c : {Case{"same run", false}, Case{"after a restart", true}}) {
    SCOPED_TRACE(c.name);
    // The new world has a new cubit and an empty fake hub. That is why the restarted case expects
    // 0 recorded cancels, while the same run still shows the 1 from the first request.
    if (c.restart) first = std::make_unique<CancelWorld>(ClientType::ExternalDevice, PosIntegrationType::pavo, stored());
    CancelWorld& w = *first;
    // With this status the look-up does not settle the request, so it stays open and the cashier
    // gets the error. The status 3 used further down does settle it.
    w.backend->detail = Json::parse(R"({"id": "s-8", "status": 2})");
    awaitTask(w.cubit->requestCancel("t-8", QStringLiteral("s-8"), {.amount = 12.5}));
    EXPECT_EQ(w.hub->cancels.size(), c.restart ? 0u : 1u) << "sent a second time";
    EXPECT_EQ(w.backend->detailLookups.last(), QStringLiteral("s-8"));
    EXPECT_TRUE(w.stateTexts().last().startsWith("CancelSaleState.error(message: Bu satış için gönderilen iade talebinin"))
        << w.stateTexts().last().toStdString();
    EXPECT_EQ(w.cubit->requestStatus("t-8", QStringLiteral("s-8")), CancelSaleCubit::RequestStatus::open);
  }

  // The POS till's confirmation, late: told once, and the request is done.
  CancelWorld& w = *first;
  w.cubit->notifyCancelled("s-8");
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.cancelled(saleId: s-8)");
  EXPECT_EQ(w.successes, QStringList{QStringLiteral("İade işlemi tamamlandı")});
  // The request is still found although the original id comes here without its prefix, as "8"
  // instead of "s-8".
  EXPECT_EQ(w.cubit->requestStatus("t-8", QStringLiteral("8")), CancelSaleCubit::RequestStatus::refunded);
  w.clock.advance(300);
  // A refusal reported for it later leaves it refunded.
  w.cubit->notifyCancelled("s-8", false);
  // The stored refund outranks the late refusal: the state stays idle and no warning appears.
  // Publishing the refusal would tell the cashier that an already refunded sale is valid.
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.idle()");
  EXPECT_TRUE(w.warnings.isEmpty()) << w.warnings.join('|').toStdString();
  // Asked for again: nothing is sent, the sale reads refunded.
  const size_t sent = w.hub->cancels.size();
  awaitTask(w.cubit->requestCancel("t-8", QStringLiteral("s-8")));
  EXPECT_EQ(w.hub->cancels.size(), sent);
  // The answer names the sale by the id just passed, "t-8", whereas the hub's confirmation above
  // was published under "s-8".
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.cancelled(saleId: t-8)");

  // An open request the back-end already holds as cancelled (its answer
  // was missed) is confirmed by the look-up.
  CancelWorld later(ClientType::ExternalDevice, PosIntegrationType::pavo, stored());
  awaitTask(later.cubit->requestCancel("t-9", QStringLiteral("s-9")));
  later.backend->detail = Json::parse(R"({"id": "s-9", "status": 3})");
  // Rechecking asks the back-end and sends nothing, so the hub still holds the single cancel of
  // the first request. A settled request is also published as cancelled, not just returned.
  EXPECT_EQ(awaitTask(later.cubit->recheckRequest("t-9", QStringLiteral("s-9"))), CancelSaleCubit::RequestStatus::refunded);
  EXPECT_EQ(later.stateTexts().last(), "CancelSaleState.cancelled(saleId: t-9)");
  EXPECT_EQ(later.hub->cancels.size(), 1u);

  // A refusal of an open request ends it: the sale may be asked for again.
  awaitTask(later.cubit->requestCancel("t-10", QStringLiteral("s-10")));
  later.cubit->notifyCancelled("s-10", false);
  EXPECT_EQ(later.warnings, QStringList{kNotCompleted});
  // A refusal removes the request instead of marking it as done, so the status is none and the
  // next request goes out as a new one.
  EXPECT_EQ(later.cubit->requestStatus("t-10", QStringLiteral("s-10")), CancelSaleCubit::RequestStatus::none);
  later.clock.advance(300);
  awaitTask(later.cubit->requestCancel("t-10", QStringLiteral("s-10")));
  // One cancel for "t-9" and two for "t-10", the second of them allowed because the first was
  // refused.
  EXPECT_EQ(later.hub->cancels.size(), 3u);
}

// When the hub itself rejects the request, the error is the first state published, with no
// committing state before it. A lost sales point additionally leads to one new initialization of
// the hub, as it does on the POS routes.
TEST(CancelSaleRoutesTest, ExternalDeviceHubFailures) {
  const std::vector<std::tuple<QString, QString, int>> cases{
      {"SalesPersistentHub not connected, cannot send CancelSale saleRefId:s-8", "Bağlantı kesildi. Lütfen tekrar deneyin.", 0},
      {"HubException: NotFoundConnectedDevice", "Bağlı cihaz bulunamadı. Lütfen tekrar deneyin.", 0},
      {"HubException: SalesPointNotFound", "Satış noktası bulunamadı. Lütfen tekrar bağlanın.", 1},
  };
  for (const auto& [failure, message, initializes] : cases) {
    CancelWorld w(ClientType::ExternalDevice, PosIntegrationType::tesvo);
    w.hub->cancelFailure = failure;
    awaitTask(w.cubit->requestCancel("t-8", QStringLiteral("s-8")));
    EXPECT_EQ(w.stateTexts(), QStringList{"CancelSaleState.error(message: " + message + ")"});
    EXPECT_EQ(w.hub->initializeCalls, initializes);
  }
}

// The partner app answers later through a callback, so this route ends its first half in the
// committing state and keeps a pending record. The callback completes the cancel and clears that
// record.
TEST(CancelSaleRoutesTest, PartnerAppRoute) {
  CancelWorld w(ClientType::POS, PosIntegrationType::tesvo);
  awaitTask(w.cubit->requestCancel("t-11", QStringLiteral("s-11")));
  EXPECT_EQ(w.partner->launches.size(), 1u);
  EXPECT_EQ(w.stateTexts(), QStringList{"CancelSaleState.committing(saleId: t-11)"});
  EXPECT_EQ(w.cubit->getPendingCancelSaleIdSafe(), QStringLiteral("t-11"));

  // The app answers success: committed with the pending original id.
  awaitTask(w.cubit->handleTesvoCancelCallback(true, QString(), "t-11"));
  EXPECT_EQ(w.hub->commits, (std::vector<Commit>{{"t-11", QStringLiteral("corr-1"), true, QStringLiteral("s-11")}}));
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.cancelled(saleId: t-11)");
  EXPECT_FALSE(w.cubit->getPendingCancelSaleIdSafe());

  // Failures of the app, with and without a reason, are told to the hub.
  for (const auto& [reason, message] : std::vector<std::pair<QString, QString>>{
           {"", "İade işlemi Tesvo tarafında tamamlanamadı."}, {"Kart limiti", "İade başarısız: Kart limiti"}}) {
    // Started without an original id, so the commit expected below has none either.
    awaitTask(w.cubit->startPosCancelSilently("t-12"));
    awaitTask(w.cubit->handleTesvoCancelCallback(false, reason, "t-12"));
    // An empty reason gives the fixed Tesvo text; a given one is put after "İade başarısız: ", as
    // in "İade başarısız: Kart limiti".
    EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.error(message: " + message + ")");
    EXPECT_EQ(w.hub->commits.back(), (Commit{"t-12", QStringLiteral("corr-1"), false, std::nullopt}));
    EXPECT_FALSE(w.cubit->getPendingCancelSaleIdSafe());
  }

  // The link does not open.
  w.partner->failure = QStringLiteral("İade bağlantısı açılamadı: no activity found");
  awaitTask(w.cubit->startPosCancelSilently("t-13"));
  // The technical part after the colon is dropped for the cashier. The pending record goes as
  // well, since no callback can follow an app that did not open.
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.error(message: İade bağlantısı açılamadı. POS iade uygulamasını kontrol edin.)");
  EXPECT_FALSE(w.cubit->getPendingCancelSaleIdSafe());
}

// The partner app has already refunded the sale when the connection drops, so the commit must not
// be lost. It is queued for the reconnect, and the state stays committing instead of turning into
// an error.
TEST(CancelSaleRoutesTest, PartnerSuccessWhileTheHubClosesWaitsForTheReconnect) {
  CancelWorld w(ClientType::POS, PosIntegrationType::tesvo);
  awaitTask(w.cubit->startPosCancelSilently("t-14", QStringLiteral("s-14")));
  w.hub->commitFailure = QStringLiteral("Invocation canceled due to the underlying connection being closed.");
  awaitTask(w.cubit->handleTesvoCancelCallback(true, QString(), "t-14"));
  EXPECT_EQ(w.stateTexts(), QStringList{"CancelSaleState.committing(saleId: t-14)"});
  // The pending record is gone before the queued commit runs, so the queued step has to carry both
  // ids itself.
  EXPECT_FALSE(w.cubit->getPendingCancelSaleIdSafe());
  ASSERT_EQ(w.hub->reconnectQueue.size(), 1u);
  w.hub->commitFailure.reset();
  // The fake hub does not run its queue, so the test plays the reconnect by calling the queued
  // step, after the failure has been lifted.
  awaitTask(w.hub->reconnectQueue[0]());
  EXPECT_EQ(w.hub->commits, (std::vector<Commit>{{"t-14", QStringLiteral("corr-1"), true, QStringLiteral("s-14")}}));

  // Another commit failure: reported and shown.
  awaitTask(w.cubit->startPosCancelSilently("t-15"));
  w.hub->commitFailure = QStringLiteral("HubException: 401 Unauthorized PAVO");
  awaitTask(w.cubit->handleTesvoCancelCallback(true, QString(), "t-15"));
  // This failure is no closing connection, so it is shown at once. The 401 decides the text,
  // although the message also names PAVO.
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.error(message: İptal yetkiniz yok.)");
}

TEST(CancelSaleRoutesTest, PendingRecordNeverCapturesALaterPartnerReturn) {
  // A terminal cancel that succeeded leaves nothing behind that a partner
  // app's return could be matched with.
  CancelWorld w(ClientType::POS, PosIntegrationType::pavo);
  w.pavo->script({FakePaymentGateway::Answer::cancelled});
  awaitTask(w.cubit->requestCancel("t-16", QStringLiteral("s-16")));
  EXPECT_FALSE(w.cubit->getPendingCancelSaleIdSafe());
  // The same cubit goes on with the other terminal integration, so the KPay route is held to the
  // same rule: a finished cancel leaves no pending record.
  w.integration = PosIntegrationType::kpay;
  w.backend->detail = saleDetail(R"([{"paymentTypeId": 3}])");
  awaitTask(w.cubit->requestCancel("t-17", std::nullopt));
  EXPECT_EQ(w.stateTexts().last(), "CancelSaleState.cancelled(saleId: t-17)");
  EXPECT_FALSE(w.cubit->getPendingCancelSaleIdSafe());
}

// The cubit keeps one pending record, while two cancels can be under way at once. Each route must
// therefore work with the ids it was started with and not read them back from the shared record.
TEST(CancelSaleRoutesTest, OverlappingRoutesKeepTheirOwnIdsAndRecords) {
  CancelWorld w(ClientType::POS, PosIntegrationType::pavo);
  auto held = std::make_shared<testing::HeldGateway>();
  w.pavoOverride = held;
  // The task is not awaited yet: it runs up to the held terminal answer and waits there, which
  // leaves room for the second cancel.
  auto terminal = w.cubit->requestCancel("t-1", QStringLiteral("s-1"));
  // While the terminal works, a partner-app cancel of another sale starts.
  awaitTask(w.cubit->startPosCancelSilently("t-2", QStringLiteral("s-2")));
  EXPECT_EQ(w.cubit->getPendingCancelSaleIdSafe(), QStringLiteral("t-2"));
  held->answer->complete(PaymentDeviceResult::cancelled(QStringLiteral("iptal"), PaymentDeviceOperation::cancelSale));
  awaitTask(std::move(terminal));
  // The terminal cancel commits its own sale, and leaves the newer record alone.
  EXPECT_EQ(w.hub->commits, (std::vector<Commit>{{"t-1", QStringLiteral("corr-1"), true, QStringLiteral("s-1")}}));
  // The terminal route may clear the record only while it is still its own. Clearing it here would
  // lose "s-2", which the partner callback below still needs for its commit.
  EXPECT_EQ(w.cubit->getPendingCancelSaleIdSafe(), QStringLiteral("t-2"));
  awaitTask(w.cubit->handleTesvoCancelCallback(true, QString(), "t-2"));
  EXPECT_EQ(w.hub->commits.back(), (Commit{"t-2", QStringLiteral("corr-1"), true, QStringLiteral("s-2")}));
}

// The cancel is suspended in the terminal call when its cubit goes away. Once the answer arrives,
// the resumed route has to notice this before it commits or publishes.
TEST(CancelSaleRoutesTest, ACubitDestroyedWhileTheTerminalWorksCommitsNothing) {
  for (auto type : {PosIntegrationType::pavo, PosIntegrationType::kpay}) {
    SCOPED_TRACE(type == PosIntegrationType::pavo ? "PAVO" : "KPay");
    CancelWorld w(ClientType::POS, type);
    w.backend->detail = saleDetail(R"([{"paymentTypeId": 1, "providerRefId": "RRN-1"}])");
    auto held = std::make_shared<testing::HeldGateway>(QStringLiteral("kpay"), QStringLiteral("KPay"),
                                                       FakePaymentGateway::kpayLikeCapabilities());
    if (type == PosIntegrationType::pavo) {
      held = std::make_shared<testing::HeldGateway>();
      w.pavoOverride = held;
    } else {
      w.kpayOverride = held;
    }
    auto terminal = w.cubit->requestCancel("t-1", QStringLiteral("s-1"));
    // The task has not been awaited, yet the committing state is already out. This proves that the
    // route has started and is waiting for the terminal before the cubit is destroyed.
    EXPECT_EQ(w.stateTexts(), QStringList{"CancelSaleState.committing(saleId: t-1)"});
    // The answers given next are the ones that lead to a commit, cancelled for PAVO and success
    // for KPay. The missing commit is thus due to the destroyed cubit and not to the answer.
    w.cubit = nullptr;
    // Each terminal's answer for a cancelled sale.
    held->answer->complete(
        type == PosIntegrationType::pavo
            ? PaymentDeviceResult::cancelled(QStringLiteral("iptal"), PaymentDeviceOperation::cancelSale)
            : PaymentDeviceResult::success(PaymentDeviceOperation::cancelSale, std::nullopt, std::nullopt));
    awaitTask(std::move(terminal));
    EXPECT_TRUE(w.hub->commits.empty());
    EXPECT_TRUE(w.backend->commits.empty());
    // The single state is the committing one from before the cubit was destroyed.
    EXPECT_EQ(w.states.size(), 1u);
  }
}

TEST(CancelSaleRoutesTest, NothingIsPublishedAfterClose) {
  CancelWorld w(ClientType::POS, PosIntegrationType::pavo);
  w.pavo->script({FakePaymentGateway::Answer::cancelled});
  awaitTask(w.cubit->requestCancel("t-18", std::nullopt));
  w.cubit->close();
  // Taken while the 300 ms step back to idle is still due, so the clock advance below would add a
  // state if closing did not stop it.
  const auto count = w.states.size();
  w.clock.advance(300);
  w.cubit->notifyCancelled("t-18");
  EXPECT_EQ(w.states.size(), count);
  // The 300 ms step of a destroyed cubit does nothing either.
  w.cubit = nullptr;
  w.clock.advance(300);
}

// The order of the checks matters because one message can match several of them. "status 401 PAVO"
// must read as missing permission and not as a PAVO start failure, and "PAVO iade için satış
// kimliği bulunamadı." must pass unchanged although it looks like the PAVO messages that are
// replaced.
TEST(CancelSaleMappingTest, ErrorTextsInTheirOrder) {
  // A message that mentions this host is taken as a link that did not open. The case below writes
  // part of it in capitals, so the comparison ignores case.
  const QString host = QStringLiteral("iade.partner.example");
  const std::vector<std::pair<QString, QString>> cases{
      {"System.InternalError", "Sunucu hatası oluştu. Lütfen tekrar deneyin."},
      {"HTTP 500 Internal Error", "Sunucu hatası oluştu. Lütfen tekrar deneyin."},
      {"status 401 PAVO", "İptal yetkiniz yok."},
      {"Forbidden", "İptal yetkiniz yok."},
      {"İşlem için YETKİ yok", "İptal yetkiniz yok."},
      {"HubException: Error.CannotCancelCompletedOrCancelled", "Bu satış cihazdan iptal edilemiyor.\n\nOlası nedenler:\n• Satışın üzerinden 8 gün geçmiş "
                                       "olabilir.\n• E-fatura karşı tarafa iletilmiş olabilir. Bu durumda fatura iptal "
                                       "edilemez; karşı taraftan iade faturası kesmesini talep edebilirsiniz."},
      {"Error.EInvoiceCancelNotSupported: e-fatura", "Bu satış cihazdan iptal edilemiyor.\n\nOlası nedenler:\n• Satışın üzerinden 8 gün "
                                       "geçmiş olabilir.\n• E-fatura karşı tarafa iletilmiş olabilir. Bu durumda fatura "
                                       "iptal edilemez; karşı taraftan iade faturası kesmesini talep edebilirsiniz."},
      // The words alone decide nothing: a message without the code is shown as it came.
      {"Satış iptal edilemez durumda", "Satış iptal edilemez durumda"},
      {"SalesPoint.Error.SalesPointNotFound", "Satış noktası bulunamadı. Lütfen tekrar bağlanın."},
      {"PAVO iade için satış kimliği bulunamadı.", "PAVO iade için satış kimliği bulunamadı."},
      {"PAVO uygulaması bu cihazda bulunamadı.", "PAVO iade işlemi başlatılamadı. Lütfen tekrar deneyin."},
      {"PAVO iade cihaz entegrasyonu bulunamadı.", "PAVO iade işlemi başlatılamadı. Lütfen tekrar deneyin."},
      {"ACTIVITY_NOT_FOUND", "İade bağlantısı açılamadı. POS iade uygulamasını kontrol edin."},
      {"could not open https://IADE.partner.example/x", "İade bağlantısı açılamadı. POS iade uygulamasını kontrol edin."},
      {"NotFoundConnectedDevice", "Bağlı cihaz bulunamadı. Lütfen tekrar deneyin."},
      {"BasketPersistentHub Not Connected", "Bağlantı kesildi. Lütfen tekrar deneyin."},
      {"KPay uygulaması bu cihazda bulunamadı.", "KPay uygulaması bu cihazda bulunamadı."},
  };
  for (const auto& [failure, message] : cases)
    EXPECT_EQ(CancelSaleCubit::mapCancelError(failure, host), message) << failure.toStdString();
}

// The original id is trimmed and cut after its first hyphen, unless that hyphen is the first or
// last character: "s-123" gives "123", but "-12" and "12-" stay whole. A blank or absent original
// id falls back to the sale id, here "t".
TEST(CancelSaleMappingTest, SaleIdForCommit) {
  const std::vector<std::tuple<QString, std::optional<QString>, QString>> cases{
      {"t", QStringLiteral("s-123"), "123"}, {"t", QStringLiteral("ab-cd-ef"), "cd-ef"}, {"t", QStringLiteral("-12"), "-12"},
      {"t", QStringLiteral("12-"), "12-"},  {"t", QStringLiteral(" 77 "), "77"},         {"t", QStringLiteral("  "), "t"},
      {"t", std::nullopt, "t"},
  };
  for (const auto& [saleId, originalId, expected] : cases)
    EXPECT_EQ(CancelSaleCubit::saleIdForCommit(saleId, originalId), expected) << originalId.value_or("<none>").toStdString();
}

}  // namespace
}  // namespace oklavo
