// A sale over the sales hub against the simulated back-end: the external
// device's StartSale, the sales point's POS till taking the money (played by
// the back-end, or this till receiving the push), the outcome pushed back;
// and pushes this till must not act on.

#include "tests/app/payment_flow/payment_flow_world.h"

#include "core/hub/sales_persistent_hub_events.h"
#include "core/utils/completer.h"
#include "feature/basket/service/basket_links.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using sim::SimHub;
using testing::awaitTask;
using testing::waitUntil;

// Runs sales over the simulated sales hub from both of its ends. In the first fixture this till is
// the external device: pay() starts the sale, the simulated back-end plays the POS till, and the
// result comes back as a push collected in outcomes. In the second fixture this till receives a
// pushed StartSale and either confirms it over the hub or opens the partner app, which a recorder
// replaces. Checks that something did not happen first wait for an acknowledgement or a ledger
// entry and then drain the event loop, because a push is handled some time after it is sent.
class ExternalDeviceSale : public testing::PaymentFlowWorld {
 protected:
  ExternalDeviceSale() : PaymentFlowWorld(QStringLiteral("ExternalDevice")) {}
  void SetUp() override {
    PaymentFlowWorld::SetUp();
    startHubs();
  }
};

TEST_F(ExternalDeviceSale, ACashSaleRunsOverTheHubToItsOutcome) {
  const double total = fillBasket();
  PaymentRequest request = payment(PaymentType::cash, total);
  request.cashAmount = total + 20;
  const auto answer = pay(request);
  // std::get<QString> in the message is evaluated only when the assertion fails, so it does not
  // throw while the answer holds a bool.
  ASSERT_TRUE(std::holds_alternative<bool>(answer)) << std::get<QString>(answer).toStdString();
  EXPECT_TRUE(std::get<bool>(answer));
  EXPECT_TRUE(server.requestsTo(QStringLiteral("/App/Sale/StartSale")).empty()) << "no REST StartSale on this road";

  // The POS till takes the money; the outcome comes back over the hub.
  ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }, 10s));
  ASSERT_EQ(book->sales().size(), 1u);
  const QString saleId = book->sales().front().id;
  EXPECT_EQ(outcomes[0]->origin, SaleConfirmedOrigin::hub);
  EXPECT_EQ(outcomes[0]->saleId, saleId);
  EXPECT_EQ(outcomes[0]->isSuccessPayment, true);
  EXPECT_EQ(ledger->bookedCount(), 1);
  // One attempt means that the sale was committed once, not repeated until it succeeded.
  EXPECT_EQ(ledger->committed(saleId)->attempts, 1);
  EXPECT_FALSE(PaymentHandlerService::paymentLoadingActive());
  EXPECT_FALSE(ActiveSaleIdHolder::value().value().has_value()) << "the started sale is cleared by its outcome";
  ASSERT_TRUE(waitUntil([] { return alertShown(AppAlert::Kind::Success, QStringLiteral("Ödeme başarıyla tamamlandı.")); }, 5s));
  // The basket is refreshed from the back-end: the sold one is gone.
  ASSERT_TRUE(waitUntil([] { return basketCubit()->state().items.empty(); }, 5s));

  // The back-end repeats its outcome for the settled sale: nothing changes.
  hubs->push(SimHub::sales, QString(), QStringLiteral("SaleConfirmed"),
             sim::Json{{"saleId", saleId.toStdString()}, {"isCompletedSale", true}, {"isSuccessPayment", false}});
  // A count of 0 says that the till has acknowledged the repeat; the drain then gives its handlers
  // their turn. The repeat carries the opposite success flag, so acting on it would add a second
  // outcome.
  ASSERT_TRUE(waitUntil([&] { return hubs->unconfirmedCount() == 0; }, 5s));
  testing::drainEvents();
  EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(ExternalDeviceSale, AnUnpaidSaleKeepsTheBasketAndSaysSo) {
  // Has to be set before pay(), because the simulated POS till answers as soon as the sale reaches
  // it.
  payments->posAnswer = sim::SimPaymentHubs::PosAnswer::failed;
  const double total = fillBasket();
  // The answer holds a bool although the sale ends unpaid: it speaks for the start only, and the
  // result arrives later as an outcome.
  ASSERT_TRUE(std::holds_alternative<bool>(pay(payment(PaymentType::creditCard, total))));
  ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }, 10s));
  EXPECT_EQ(outcomes[0]->isSuccessPayment, false);
  ASSERT_TRUE(waitUntil([] { return alertShown(AppAlert::Kind::Warning, QStringLiteral("İşlem tamamlanamadı. Sepetiniz korundu.")); }, 5s));
  testing::drainEvents();
  // fillBasket leaves two lines. They are counted after the drain, so a refresh that emptied the
  // basket would be seen.
  EXPECT_EQ(basketCubit()->state().items.size(), 2u);
  EXPECT_FALSE(PaymentHandlerService::paymentLoadingActive());
}

TEST_F(ExternalDeviceSale, AStartTheBackEndRefusesIsPublishedAsFailed) {
  const double total = fillBasket();
  std::vector<StartSaleFailedRecord> failures;
  // The notifier can also publish an empty record, so only filled ones are collected.
  StartSaleFailedNotifier::value().addListener([&](const StartSaleFailedRecord& r) {
    if (r) failures.push_back(r);
  });
  // The planned payment is 5 above the items, for example 45 for a basket of 40, which the
  // back-end refuses. pay() still answers with a bool, as the refusal comes through the notifier.
  ASSERT_TRUE(std::holds_alternative<bool>(pay(payment(PaymentType::cash, total + 5))));
  ASSERT_TRUE(waitUntil([&] { return !failures.empty(); }, 10s));
  EXPECT_EQ(failures[0]->reasonCode, QStringLiteral("Error.ItemsTotalNotEqualPaymentsTotal"));
  // The basket id ties the failure to this basket, as no sale was booked that could identify it.
  EXPECT_EQ(failures[0]->basketId, basketCubit()->state().basketId);
  EXPECT_TRUE(outcomes.empty());
  EXPECT_EQ(ledger->bookedCount(), 0);
}

TEST_F(ExternalDeviceSale, OutcomesForOtherSalesAndMalformedPushesChangeNothing) {
  const double total = fillBasket();
  // With a POS till that never answers, the sale stays open, so the pushes below meet a till that
  // is really waiting.
  payments->posAnswer = sim::SimPaymentHubs::PosAnswer::never;
  ASSERT_TRUE(std::holds_alternative<bool>(pay(payment(PaymentType::cash, total))));
  ASSERT_TRUE(waitUntil([] { return ActiveSaleIdHolder::value().value().has_value(); }, 10s));
  ASSERT_TRUE(PaymentHandlerService::paymentLoadingActive());

  const sim::Json pushes[] = {
      // A sale this till does not know.
      {{"saleId", "sale-999999"}, {"isCompletedSale", true}, {"isSuccessPayment", true}},
      // A flag of the wrong kind.
      {{"saleId", ActiveSaleIdHolder::value().value()->toStdString()}, {"isCompletedSale", "yes"}},
      // Not an object at all.
      sim::Json::array({1, 2}),
  };
  // The ids are kept in the order of pushes, which is why index 1 below is the flag of the wrong
  // kind.
  QStringList acknowledged;
  for (const auto& payload : pushes) acknowledged << hubs->push(SimHub::sales, QString(), QStringLiteral("SaleConfirmed"), payload);
  // The flag of the wrong kind is dropped before it is acknowledged.
  acknowledged.removeAt(1);
  // Written as a raw SignalR frame, with its closing \x1e, to get a plain string in as the
  // argument. It has no id from push() to wait for, so only the drain below covers it.
  hubs->sendRaw(SimHub::sales, QStringLiteral("{\"type\":1,\"target\":\"ReceiveDeviceMessage\",\"arguments\":[\"x\"]}\x1e"));
  // Looks for the two expected ids instead of unconfirmedCount() == 0, which the dropped push
  // would keep from being reached.
  ASSERT_TRUE(waitUntil([&] {
    for (const QString& id : acknowledged) {
      if (!hubs->confirmedIds().contains(id)) return false;
    }
    return true;
  }, 5s));
  testing::drainEvents();
  EXPECT_TRUE(outcomes.empty());
  EXPECT_TRUE(PaymentHandlerService::paymentLoadingActive()) << "the waiting goes on";
  EXPECT_TRUE(ActiveSaleIdHolder::value().value().has_value());
  EXPECT_EQ(basketCubit()->state().items.size(), 2u);
}

// ---------------------------------------------------------------- the POS till of the sales point

class PosTillSale : public testing::PaymentFlowWorld {
 protected:
  void SetUp() override {
    PaymentFlowWorld::SetUp();
    auto& r = Locator::instance();
    // In place of the registry's own partner app launcher.
    r.unregister<PartnerPaymentLauncher>();
    // The factory hands out the fixture's own recorder, so the launches the flow makes are the
    // ones the tests read.
    r.registerSingleton<PartnerPaymentLauncher>([this] { return partner; });
    // The hubs start last, so no push can arrive while the registry still holds its own launcher.
    startHubs();
  }

  // Notes the sale id instead of opening an app. Both entry points write to one list, so its size
  // counts the openings by either way.
  struct RecordingPartner : PartnerPaymentLauncher {
    std::vector<QString> launched;
    QCoro::Task<void> launchPaymentApp(QString saleId, PaymentType) override {
      launched.push_back(saleId);
      co_return;
    }
    QCoro::Task<void> launchPaymentAppWithoutContext(QString id) override {
      launched.push_back(id);
      // Only this entry point turns the waiting on by itself; launchPaymentApp records the id and
      // leaves the loading state to its caller.
      PaymentHandlerService::showPaymentLoading();
      co_return;
    }
  };

  // A sale started by an external device of the same sales point, pushed
  // to this till.
  QString pushStartSale(PaymentType type, double amount) {
    // The sale goes into the book first, so that the pushed id belongs to a sale the back-end
    // knows when a confirm for it comes back.
    sim::SimSale sale;
    sale.basketId = book->activeBasketOf(owner).id;
    // The amounts passed in here convert exactly: 42.5 gives 4250 and 80 gives 8000.
    sale.amountKurus = qint64(amount * 100);
    const QString saleId = book->addSale(sale).id;
    sim::Json planned = sim::Json::array();
    // One planned payment covers the whole amount, so the total and the sum of the parts agree.
    planned.push_back(sim::Json{{"paymentType", wireValue(type)}, {"amount", amount}});
    sim::Json exportDto = sim::Json::object();
    exportDto["totalAmount"] = amount;
    exportDto["saleGroup"] = sim::Json{{"plannedPayments", planned}};
    sim::Json payload = sim::Json::object();
    payload["id"] = saleId.toStdString();
    payload["saleExportDto"] = exportDto;
    payload["paymentProvider"] = nullptr;
    // Null means that no earlier payment has to be recovered first; the recovery test puts an id
    // here.
    payload["pendingPaymentSaleId"] = nullptr;
    hubs->push(SimHub::sales, owner, QStringLiteral("StartSale"), payload);
    return saleId;
  }

  // Created with the fixture, before SetUp registers it, and shared so that the registry and the
  // test hold the same object.
  std::shared_ptr<RecordingPartner> partner = std::make_shared<RecordingPartner>();
};

TEST_F(PosTillSale, ACashSaleOnKPayIsConfirmedOverTheHubAtOnce) {
  // The integration is set before the push, as it decides what the till does with the sale when it
  // arrives.
  useIntegration(PosIntegrationType::kpay);
  const QString saleId = pushStartSale(PaymentType::cash, 42.5);
  ASSERT_TRUE(waitUntil([&] { return ledger->committed(saleId) != nullptr; }, 10s));
  EXPECT_TRUE(ledger->committed(saleId)->isSuccessPayment);
  EXPECT_EQ(ledger->committed(saleId)->status, 6);
  // Cash needs no terminal, so the gateway must stay untouched.
  EXPECT_TRUE(kpay->calls().empty());
  // The back-end's answer matches the confirm this till sent.
  ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }, 10s));
  EXPECT_EQ(outcomes[0]->isSuccessPayment, true);
  // The back-end's answer was matched to the confirm and emptied the attempt; one left behind
  // would still be waiting for its answer.
  EXPECT_FALSE(Locator::instance().get<hub::SalesPersistentHubEvents>()->pendingConfirmAttempt().has_value());
  const auto confirms = hubs->invocationsOf(SimHub::sales, QStringLiteral("SendDeviceMessage"));
  int confirmCount = 0;
  // SendDeviceMessage is not tied to one kind of message, so the confirms are picked out by the
  // type in the first argument.
  for (const auto& c : confirms) {
    if (c.arguments[0]["type"] == "ConfirmSale") ++confirmCount;
  }
  EXPECT_EQ(confirmCount, 1);
}

TEST_F(PosTillSale, ASaleOnThePartnerAppOpensItForTheSale) {
  useIntegration(PosIntegrationType::tesvo);
  const QString saleId = pushStartSale(PaymentType::creditCard, 80);
  ASSERT_TRUE(waitUntil([&] { return !partner->launched.empty(); }, 10s));
  EXPECT_EQ(partner->launched, std::vector<QString>{saleId});
  EXPECT_TRUE(PaymentHandlerService::paymentLoadingActive());
  // The pushed sale also becomes the basket's start response, just as if this till had started it.
  EXPECT_EQ(basketCubit()->state().startSaleResponse->result->id, saleId);
  // A push without any sale id, or one that is a list, opens nothing.
  hubs->push(SimHub::sales, owner, QStringLiteral("StartSale"), sim::Json{{"totalAmount", 5}});
  hubs->push(SimHub::sales, owner, QStringLiteral("StartSale"), sim::Json::array({"sale-1"}));
  // Both malformed pushes are still acknowledged, so here the count does reach 0.
  ASSERT_TRUE(waitUntil([&] { return hubs->unconfirmedCount() == 0; }, 5s));
  testing::drainEvents();
  EXPECT_EQ(partner->launched.size(), 1u);
}

// A pushed sale whose total or planned amount is negative is not paid on
// this till: no partner app or terminal opens and nothing is confirmed, on a
// sales point that would otherwise confirm a cash sale at once as on one
// that opens the partner app; a well-formed push after it still runs.
TEST_F(PosTillSale, ASaleWithANegativeAmountOpensNothingAndConfirmsNothing) {
  // total and part are separate because either one alone must stop the sale: the last case has a
  // total of 10 with a part of -10.
  struct Case {
    const char* name;
    PosIntegrationType integration;
    PaymentType type;
    double total;
    double part;
  };
  const Case cases[] = {
      {"negative cash sale, confirmed at once otherwise", PosIntegrationType::kpay, PaymentType::cash, -42.5, -42.5},
      {"negative card sale on the partner app", PosIntegrationType::tesvo, PaymentType::creditCard, -80, -80},
      {"positive total, a negative planned payment", PosIntegrationType::kpay, PaymentType::cash, 10, -10},
  };
  std::vector<QString> refused;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useIntegration(c.integration);
    // Built by hand, since pushStartSale uses one amount for both the total and the planned
    // payment.
    sim::SimSale sale;
    sale.basketId = book->activeBasketOf(owner).id;
    const QString saleId = book->addSale(sale).id;
    sim::Json planned = sim::Json::array();
    planned.push_back(sim::Json{{"paymentType", wireValue(c.type)}, {"amount", c.part}});
    sim::Json payload = sim::Json::object();
    payload["id"] = saleId.toStdString();
    payload["saleExportDto"] = sim::Json{{"totalAmount", c.total}, {"saleGroup", {{"plannedPayments", planned}}}};
    payload["paymentProvider"] = nullptr;
    payload["pendingPaymentSaleId"] = nullptr;
    hubs->push(SimHub::sales, owner, QStringLiteral("StartSale"), payload);
    ASSERT_TRUE(waitUntil([&] { return hubs->unconfirmedCount() == 0; }, 5s));
    testing::drainEvents();
    EXPECT_EQ(ledger->committed(saleId), nullptr);
    // The launch list is never cleared between the cases, so it must stay empty through the whole
    // loop.
    EXPECT_TRUE(partner->launched.empty());
    EXPECT_TRUE(kpay->calls().empty());
    EXPECT_FALSE(PaymentHandlerService::paymentLoadingActive());
    refused.push_back(saleId);
  }
  // Pushes are handled in order: once this one is booked, the ones before
  // it have had their turn.
  useIntegration(PosIntegrationType::kpay);
  const QString good = pushStartSale(PaymentType::cash, 42.5);
  ASSERT_TRUE(waitUntil([&] { return ledger->committed(good) != nullptr; }, 10s));
  EXPECT_TRUE(ledger->committed(good)->isSuccessPayment);
  // Looks again at each refused sale, since the check inside the loop could have come before a
  // slow handler had finished.
  for (const QString& saleId : refused) EXPECT_EQ(ledger->committed(saleId), nullptr) << saleId.toStdString();
}

TEST_F(PosTillSale, TheEarlierPaymentAPushNamesIsRecoveredFirstAndItsFailureBlocksNothing) {
  // Stands in for the recovery and notes how many launches had happened when it was asked, which
  // shows the order of the two steps.
  struct Recovery : PendingSaleRecovery {
    std::vector<QString> asked;
    std::vector<QString>* launched = nullptr;
    std::size_t launchedBefore = 0;
    QCoro::Task<void> recoverBySaleId(QString saleId) override {
      asked.push_back(saleId);
      launchedBefore = launched->size();
      throw std::runtime_error("terminal app not reachable");
      // Never reached, but it makes this function a coroutine. Without it the exception would
      // leave the call itself; with it the exception is kept in the task and thrown where the task
      // is awaited.
      co_return;
    }
  };
  auto recovery = std::make_shared<Recovery>();
  recovery->launched = &partner->launched;
  Locator::instance().unregister<PendingSaleRecovery>();
  // Replaced before the push, so that the flow gets this recovery when it looks one up.
  Locator::instance().registerSingleton<PendingSaleRecovery>([recovery]() -> std::shared_ptr<PendingSaleRecovery> { return recovery; });
  useIntegration(PosIntegrationType::tesvo);
  sim::SimSale sale;
  sale.basketId = book->activeBasketOf(owner).id;
  const QString saleId = book->addSale(sale).id;
  sim::Json payload = sim::Json::object();
  payload["id"] = saleId.toStdString();
  // There are no planned payments in this payload, and the partner app is still expected to open.
  payload["saleExportDto"] = sim::Json{{"totalAmount", 12.0}};
  payload["pendingPaymentSaleId"] = "sale-earlier";
  hubs->push(SimHub::sales, owner, QStringLiteral("StartSale"), payload);
  ASSERT_TRUE(waitUntil([&] { return !partner->launched.empty(); }, 10s));
  EXPECT_EQ(recovery->asked, std::vector<QString>{QStringLiteral("sale-earlier")});
  // 0 launches at the time of the recovery: asking after the launch would have given 1.
  EXPECT_EQ(recovery->launchedBefore, 0u) << "the new payment opens only after the recovery";
  EXPECT_EQ(partner->launched, std::vector<QString>{saleId});
}

TEST_F(PosTillSale, AConfirmThatCannotBeSentEmptiesItsAttempt) {
  auto events = Locator::instance().get<hub::SalesPersistentHubEvents>();
  // With outcomes on, the back-end's answer would match the second confirm and empty the attempt
  // before the test could read it.
  payments->pushSaleOutcomes = false;
  // Fails one completion only: the first confirm below throws and the second goes through.
  hubs->failNextCompletion(QStringLiteral("SendDeviceMessage"), QStringLiteral("HubException: boom"));
  CommitSaleRequest request;
  request.saleId = QStringLiteral("s-sale-000777");
  request.isSuccessPayment = true;
  // Captures nothing and takes its arguments by value, so they live in the coroutine's frame and
  // do not depend on the lambda object. An exception becomes false, which lets both runs be
  // checked alike.
  auto run = [](std::shared_ptr<hub::SalesPersistentHubEvents> e, CommitSaleRequest r) -> QCoro::Task<bool> {
    try {
      co_await e->confirmSale(std::move(r), true);
    } catch (const std::exception&) {
      co_return false;
    }
    co_return true;
  };
  EXPECT_FALSE(awaitTask(run(events, request), 15s));
  EXPECT_FALSE(events->pendingConfirmAttempt().has_value());
  // A confirm that went out is matched by its operation id, whatever form
  // the sale id takes.
  EXPECT_TRUE(awaitTask(run(events, request), 15s));
  ASSERT_TRUE(events->pendingConfirmAttempt().has_value());
  // The attempt holds the id without its leading s-: s-sale-000777 is kept as sale-000777.
  EXPECT_EQ(events->pendingConfirmAttempt()->saleId, QStringLiteral("sale-000777"));
  const QString messageId = events->pendingConfirmAttempt()->messageId;
  // The right sale id does not help when the first id is a foreign one, and the attempt stays. The
  // message id then matches in spite of another sale id, and taking the attempt empties it.
  EXPECT_FALSE(events->takeMatchingAttempt(QStringLiteral("another"), std::nullopt, QStringLiteral("sale-000777")));
  EXPECT_TRUE(events->takeMatchingAttempt(std::nullopt, messageId, QStringLiteral("s-other")).has_value());
  EXPECT_FALSE(events->pendingConfirmAttempt().has_value());
}

}  // namespace
}  // namespace oklavo
