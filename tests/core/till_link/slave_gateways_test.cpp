// A linked till's payments, card collections and sales requests through a
// master built from this code, on loopback and one manual clock: a payment
// sent again at 20, 25 and 30 s under one request id and run once; every
// answer and every link failure turned into the text the cashier sees; a
// collection the master never answers; a sales request on a link that is
// not up; and one basket never paid twice, across a restart of the linked
// till, a master that finished while the till was away, and a master that
// lost track of the payment.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/enum/payment_type.h"
#include "tests/core/till_link/linked_till_test_world.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::launch;
using testing::LinkedTillWorld;
using testing::waitUntil;

const QString kUncertainPayment =
    QStringLiteral("Ödeme durumu belirsiz. Tekrar denemeden önce Master cihazdan kontrol edin");
const QString kUncertainCollection =
    QStringLiteral("Tahsilat durumu belirsiz. Tekrar denemeden önce Master cihazdan kontrol edin");

PaymentRequestPayload basketPayment(const char* basket, double amount = 120.5) {
  PaymentRequestPayload p;
  p.basketId = QString::fromLatin1(basket);
  p.paymentType = wireValue(PaymentType::creditCard);
  p.totalAmount = amount;
  return p;
}

CardCollectionDeviceRequest collectionOf(double amount) {
  CardCollectionDeviceRequest r;
  r.collectionId = QStringLiteral("c-1");
  r.partyId = QStringLiteral("p-1");
  r.amount = amount;
  r.orderNo = QStringLiteral("o-1");
  r.description = QStringLiteral("Tahsilat");
  return r;
}

PaymentResultPayload failed(std::optional<QString> message) {
  return PaymentResultPayload{PaymentOutcome::failed, std::move(message), false};
}

using PaymentOnLink = std::shared_ptr<std::optional<PaymentResultPayload>>;

// The linked till started and connected, its payment of basket "b-1"
// running on the master.
void startPaying(LinkedTillWorld& w, PaymentOnLink& result) {
  w.startSlave();
  ASSERT_TRUE(w.slaveConnected());
  result = launch(w.gateway->payOnLink(basketPayment("b-1")));
  ASSERT_TRUE(waitUntil([&] { return w.paymentsStarted.size() == 1; }));
}

// The master's cashier finishes the sale paid: the till hears it completed.
void expectPaidOnMaster(LinkedTillWorld& w, const PaymentOnLink& result) {
  w.completeSale(true);
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  EXPECT_EQ(**result, (PaymentResultPayload{PaymentOutcome::completed, std::nullopt, true}));
}

TEST(SlaveGateways, APaymentIsSentAgainAt20_25And30SecondsUnderOneRequestIdAndRunsOnceOnTheMaster) {
  LinkedTillWorld w;
  PaymentOnLink result;
  ASSERT_NO_FATAL_FAILURE(startPaying(w, result));
  EXPECT_EQ(w.link->activity().inFlight(), 1) << "the payment holds off the session-loss grace";
  const auto firstId = w.requestIds(LocalMessageType::paymentRequest);
  ASSERT_EQ(firstId.size(), 1u);
  // The basket's open payment is on disk before the answer.
  EXPECT_EQ(w.openPaymentOf(QStringLiteral("b-1")), QString::fromStdString(firstId[0]));

  w.pass(19s);
  EXPECT_EQ(w.requestIds(LocalMessageType::paymentRequest).size(), 1u) << "sent again before 20 s";
  w.pass(11s);
  ASSERT_TRUE(waitUntil([&] { return w.requestIds(LocalMessageType::paymentRequest).size() == 4; }));
  std::vector<qint64> offsets;
  for (const auto& seen : w.seenRequests) {
    if (seen.type == LocalMessageType::paymentRequest) offsets.push_back(seen.atMs - w.seenRequests.front().atMs);
  }
  std::vector<qint64> sinceFirst;
  for (qint64 at : offsets) sinceFirst.push_back(at - offsets.front());
  EXPECT_EQ(sinceFirst, (std::vector<qint64>{0, 20000, 25000, 30000}));
  EXPECT_EQ(w.requestIds(LocalMessageType::paymentRequest), std::vector<std::string>(4, firstId[0]));
  EXPECT_FALSE(result->has_value());

  ASSERT_NO_FATAL_FAILURE(expectPaidOnMaster(w, result));
  EXPECT_EQ(w.paymentsStarted.size(), 1u) << "a repeat of the request ran the payment again";
  EXPECT_EQ(w.paymentsStarted[0].totalAmount, 120.5);
  EXPECT_EQ(w.link->activity().inFlight(), 0);
  EXPECT_FALSE(w.openPaymentOf(QStringLiteral("b-1"))) << "a settled payment keeps its basket";
}

TEST(SlaveGateways, TheMastersAnswersReachTheCashierAsTheyCameExceptAnUnknownOutcome) {
  struct Case {
    const char* name;
    // What the master's flow does with the payment.
    std::function<void(LinkedTillWorld&)> master;
    PaymentResultPayload expected;
  };
  const std::vector<Case> cases = {
      {"paid", [](LinkedTillWorld& w) { w.completeSale(true); },
       PaymentResultPayload{PaymentOutcome::completed, std::nullopt, true}},
      {"declined", [](LinkedTillWorld& w) { w.completeSale(false); },
       PaymentResultPayload{PaymentOutcome::completed, std::nullopt, false}},
      {"the flow refused it", [](LinkedTillWorld&) {}, PaymentResultPayload{PaymentOutcome::busy, std::nullopt, false}},
      // The master waited its whole bound for the sale and lost track of it.
      {"no sale in 15 minutes",
       [](LinkedTillWorld& w) { w.pass(std::chrono::milliseconds(MasterPaymentExecutor::kCompletionBoundMs)); },
       failed(kUncertainPayment)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkedTillWorld w;
    w.flowStarts = std::string(c.name) != "the flow refused it";
    PaymentOnLink result;
    ASSERT_NO_FATAL_FAILURE(startPaying(w, result));
    c.master(w);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(**result, c.expected);
    EXPECT_EQ(w.paymentsStarted.size(), 1u);
    EXPECT_FALSE(w.openPaymentOf(QStringLiteral("b-1")));
  }
}

TEST(SlaveGateways, APaymentResultOfAMasterThatSpeaksWronglyIsAFailedPayment) {
  struct Case {
    const char* name;
    Json payload;
    PaymentResultPayload expected;
  };
  const std::vector<Case> cases = {
      {"unknown outcome", Json{{"outcome", "refunded"}, {"is_successful", true}}, failed(std::nullopt)},
      {"not an outcome", Json{{"outcome", 1}}, failed(std::nullopt)},
      {"state unknown", Json{{"outcome", "failed"}, {"message", "request_state_unknown"}}, failed(kUncertainPayment)},
      {"a message of its own", Json{{"outcome", "failed"}, {"message", "Kart reddedildi"}},
       failed(QStringLiteral("Kart reddedildi"))},
      {"bad request", Json{{"outcome", "bad_request"}},
       PaymentResultPayload{PaymentOutcome::badRequest, std::nullopt, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SlaveLinkRig rig;
    rig.master->onRequest = [&](testing::TestMaster::Session& s, const LocalMessageEnvelope& e) {
      if (e.type == LocalMessageType::paymentRequest) rig.master->send(s, LocalMessageType::paymentResult, c.payload, e.requestId);
    };
    rig.startConnected();
    auto settings = std::make_shared<CacheService>(
        [file = std::make_shared<InMemoryKeyValueStore>()]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> {
          co_return file;
        });
    SlavePaymentGateway gateway(rig.link, std::make_shared<SettingsOpenPaymentStore>(settings));
    EXPECT_EQ(awaitTask(gateway.payOnLink(basketPayment("b-1"))), c.expected);
  }
}

TEST(SlaveGateways, EveryLinkFailureOfAPaymentOrACollectionHasItsText) {
  struct Case {
    LinkRequestFailure failure;
    bool sent;
    const char* payment;
    CardCollectionStatus collectionStatus;
    const char* collection;
  };
  const std::vector<Case> cases = {
      {LinkRequestFailure::timedOut, true, "Master cihazdan ödeme sonucu alınamadı", CardCollectionStatus::indeterminate,
       "Master cihazdan tahsilat sonucu alınamadı"},
      {LinkRequestFailure::connectionLost, true, "Master bağlantısı koptu", CardCollectionStatus::indeterminate,
       "Master bağlantısı koptu"},
      {LinkRequestFailure::notConnected, true, "Master bağlantısı koptu", CardCollectionStatus::indeterminate,
       "Master bağlantısı koptu"},
      {LinkRequestFailure::notConnected, false, "Master cihaza bağlı değil", CardCollectionStatus::unavailable,
       "Master cihaza bağlı değil"},
      {LinkRequestFailure::timedOut, false, "Ödeme emri Master cihaza iletilemedi", CardCollectionStatus::unavailable,
       "Tahsilat emri Master cihaza iletilemedi"},
      {LinkRequestFailure::connectionLost, false, "Ödeme emri Master cihaza iletilemedi",
       CardCollectionStatus::unavailable, "Tahsilat emri Master cihaza iletilemedi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(linkRequestFailureName(c.failure).toStdString() + (c.sent ? " sent" : " not sent"));
    const LinkRequestFailed failure{c.failure, c.sent};
    EXPECT_EQ(SlavePaymentGateway::failureResult(failure), failed(QString::fromUtf8(c.payment)));
    const CardCollectionOutcome collection = SlaveLinkCollectionGateway::failureOutcome(failure);
    EXPECT_EQ(collection.status, c.collectionStatus);
    EXPECT_EQ(collection.message, QString::fromUtf8(c.collection));
  }
}

TEST(SlaveGateways, ALinkTheCashierLeftFailsAPaymentAsNeverSentOrAsLostKeepingWhatTheMasterMayHave) {
  LinkedTillWorld w;
  w.startSlave();
  ASSERT_TRUE(w.slaveConnected());
  // Left before the payment: it never leaves this till and holds nothing.
  awaitTask(w.link->disconnect());
  EXPECT_EQ(awaitTask(w.gateway->payOnLink(basketPayment("b-1"))), failed(QStringLiteral("Master cihaza bağlı değil")));
  EXPECT_TRUE(w.requestIds(LocalMessageType::paymentRequest).empty());
  EXPECT_FALSE(w.openPaymentOf(QStringLiteral("b-1")));

  // Left while the master runs it: the link broke, and the basket's payment
  // stays open.
  awaitTask(w.link->connect());
  ASSERT_TRUE(w.slaveConnected());
  auto result = launch(w.gateway->payOnLink(basketPayment("b-2")));
  ASSERT_TRUE(waitUntil([&] { return w.paymentsStarted.size() == 1; }));
  awaitTask(w.link->disconnect());
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  EXPECT_EQ(**result, failed(QStringLiteral("Master bağlantısı koptu")));
  EXPECT_EQ(w.openPaymentOf(QStringLiteral("b-2")),
            QString::fromStdString(w.requestIds(LocalMessageType::paymentRequest).at(0)));
}

TEST(SlaveGateways, ACollectionEndsWithTheMastersOutcomeOrAsOpenOrUnavailable) {
  LinkedTillWorld w;
  w.startSlave();
  ASSERT_TRUE(w.slaveConnected());
  // Answered: unchanged, the uncertain marker replaced.
  w.collections->answer = CardCollectionOutcome{CardCollectionStatus::success, QStringLiteral("00"), std::nullopt};
  EXPECT_EQ(awaitTask(w.collection->collect(collectionOf(50))), *w.collections->answer);
  w.collections->answer =
      CardCollectionOutcome{CardCollectionStatus::indeterminate, std::nullopt, QStringLiteral("request_state_unknown")};
  EXPECT_EQ(awaitTask(w.collection->collect(collectionOf(50))),
            (CardCollectionOutcome{CardCollectionStatus::indeterminate, std::nullopt, kUncertainCollection}));

  // Never answered: open after 300 s, not before.
  w.collections->answer.reset();
  auto open = launch(w.collection->collect(collectionOf(75)));
  ASSERT_TRUE(waitUntil([&] { return w.collections->seen.size() == 3; }));
  w.pass(299s);
  EXPECT_FALSE(open->has_value());
  w.pass(1s);
  ASSERT_TRUE(waitUntil([&] { return open->has_value(); }));
  EXPECT_EQ(**open, (CardCollectionOutcome{CardCollectionStatus::indeterminate, std::nullopt,
                                           QStringLiteral("Master cihazdan tahsilat sonucu alınamadı")}));
  EXPECT_EQ(w.collections->seen.size(), 3u);

  // No master for 30 s: it never got there.
  w.stopMaster();
  ASSERT_TRUE(waitUntil([&] { return w.link->status() != SlaveLinkStatus::connected; }));
  auto unreachable = launch(w.collection->collect(collectionOf(20)));
  w.pass(30s);
  ASSERT_TRUE(waitUntil([&] { return unreachable->has_value(); }));
  EXPECT_EQ(**unreachable, (CardCollectionOutcome{CardCollectionStatus::unavailable, std::nullopt,
                                                  QStringLiteral("Master cihaza bağlı değil")}));
}

TEST(SlaveGateways, ASalesRequestGoesOnlyOverALiveLinkAndItsEventsComeBack) {
  LinkedTillWorld w;
  // No master yet: the link is connecting, and nothing is asked of it.
  w.stopMaster();
  w.startSlave();
  ASSERT_NE(w.link->status(), SlaveLinkStatus::connected);
  try {
    awaitTask(w.salesRelay->send(SalesRelayMessage{QStringLiteral("GetSuspendedSale"), nullptr}));
    ADD_FAILURE() << "sent on a link that is not up";
  } catch (const SlaveSalesRelayError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Master cihaza bağlı değil"));
  }
  EXPECT_FALSE(w.salesRelay->listening());

  w.startMaster();
  ASSERT_TRUE(w.reconnected());
  EXPECT_TRUE(w.requestIds(LocalMessageType::salesRequest).empty());
  w.sales->events = {{QStringLiteral("CommittedCancelSale"), Json{{"saleId", "s-9"}, {"isSuccess", true}}},
                     {QStringLiteral("SaleSuspended"), Json{{"sales", Json::array()}}}};
  awaitTask(w.salesRelay->send(SalesRelayMessage{QStringLiteral("CancelSale"), Json{{"saleRefId", "s-9"}}}));
  EXPECT_TRUE(w.salesRelay->listening());
  EXPECT_TRUE(w.link->activity().isBusy()) << "a sales request keeps the link busy for a while";
  ASSERT_TRUE(waitUntil([&] { return w.salesEvents.size() == 2; }));
  EXPECT_EQ(w.salesEvents[0].type, QStringLiteral("CommittedCancelSale"));
  EXPECT_EQ(w.salesEvents[0].payload, (Json{{"saleId", "s-9"}, {"isSuccess", true}}));
  EXPECT_EQ(w.salesEvents[1].type, QStringLiteral("SaleSuspended"));
  ASSERT_EQ(w.sales->seen.size(), 1u);
  EXPECT_EQ(w.sales->seen[0].payload, (Json{{"saleRefId", "s-9"}}));
  // Stopped, the listener hands on nothing more.
  w.salesRelay->stop();
  awaitTask(w.salesRelay->send(SalesRelayMessage{QStringLiteral("GetSuspendedSale"), nullptr}));
  ASSERT_TRUE(waitUntil([&] { return w.sales->seen.size() == 2; }));
  testing::drainEvents();
  EXPECT_GE(w.salesEvents.size(), 2u);
}

// ---------------------------------------------------------------- one basket, one payment

TEST(SlaveGateways, ATillRestartedMidPaymentAsksForTheSamePaymentAndTheMasterTakesItOnce) {
  LinkedTillWorld w;
  PaymentOnLink first;
  ASSERT_NO_FATAL_FAILURE(startPaying(w, first));
  const std::string requestId = w.requestIds(LocalMessageType::paymentRequest).at(0);

  // The till goes down while the master's cashier is at the terminal.
  w.stopSlave();
  ASSERT_TRUE(waitUntil([&] { return first->has_value(); }));
  EXPECT_EQ(**first, failed(QStringLiteral("Master bağlantısı koptu")));

  // Back up, the cashier pays the basket again (even with another amount).
  w.startSlave();
  ASSERT_TRUE(w.slaveConnected());
  auto again = launch(w.gateway->payOnLink(basketPayment("b-1", 99)));
  ASSERT_TRUE(waitUntil([&] { return w.requestIds(LocalMessageType::paymentRequest).size() == 2; }));
  EXPECT_EQ(w.requestIds(LocalMessageType::paymentRequest), std::vector<std::string>(2, requestId));
  EXPECT_FALSE(again->has_value()) << "answered before the master's payment ended";
  ASSERT_NO_FATAL_FAILURE(expectPaidOnMaster(w, again));
  ASSERT_EQ(w.paymentsStarted.size(), 1u) << "the basket was paid twice";
  EXPECT_EQ(w.paymentsStarted[0].totalAmount, 120.5);
  EXPECT_FALSE(w.openPaymentOf(QStringLiteral("b-1")));

  // Another basket is a payment of its own.
  auto other = launch(w.gateway->payOnLink(basketPayment("b-2")));
  ASSERT_TRUE(waitUntil([&] { return w.paymentsStarted.size() == 2; }));
  EXPECT_NE(w.requestIds(LocalMessageType::paymentRequest).back(), requestId);
  w.completeSale(true);
  ASSERT_TRUE(waitUntil([&] { return other->has_value(); }));
}

TEST(SlaveGateways, APaymentTheMasterFinishedWhileTheTillWasDownIsAnsweredFromItsRecord) {
  LinkedTillWorld w;
  PaymentOnLink first;
  ASSERT_NO_FATAL_FAILURE(startPaying(w, first));
  w.stopSlave();
  // The master's cashier finishes the sale with no till to tell.
  w.completeSale(true);
  testing::drainEvents();
  ASSERT_FALSE(w.payments->busy());

  // Three minutes later (past the master's memory of it) the till is back.
  w.pass(180s);
  w.startSlave();
  ASSERT_TRUE(w.slaveConnected());
  EXPECT_EQ(awaitTask(w.gateway->payOnLink(basketPayment("b-1"))),
            (PaymentResultPayload{PaymentOutcome::completed, std::nullopt, true}));
  EXPECT_EQ(w.paymentsStarted.size(), 1u) << "the basket was paid twice";
  EXPECT_FALSE(w.openPaymentOf(QStringLiteral("b-1")));
}

TEST(SlaveGateways, APaymentTheMasterLostInARestartIsUncertainAndOnlyThenFreesTheBasket) {
  LinkedTillWorld w;
  PaymentOnLink first;
  ASSERT_NO_FATAL_FAILURE(startPaying(w, first));
  const std::string requestId = w.requestIds(LocalMessageType::paymentRequest).at(0);

  // The master process ends mid-payment and starts again: its record of
  // the request is pending, its outcome gone. The till's request carries
  // over to the new session under the same id.
  w.restartMaster();
  ASSERT_TRUE(waitUntil([&] { return w.link->status() != SlaveLinkStatus::connected; }));
  ASSERT_TRUE(w.reconnected());
  ASSERT_TRUE(waitUntil([&] { return w.requestIds(LocalMessageType::paymentRequest).size() >= 2; }));
  w.pass(125s);
  ASSERT_TRUE(waitUntil([&] { return first->has_value(); }));
  EXPECT_EQ(**first, failed(kUncertainPayment));
  EXPECT_EQ(w.paymentsStarted.size(), 1u) << "the restarted master ran the payment again";
  for (const auto& id : w.requestIds(LocalMessageType::paymentRequest)) EXPECT_EQ(id, requestId);

  // The cashier checked on the master; paying again is a new payment.
  EXPECT_FALSE(w.openPaymentOf(QStringLiteral("b-1")));
  auto again = launch(w.gateway->payOnLink(basketPayment("b-1")));
  ASSERT_TRUE(waitUntil([&] { return w.paymentsStarted.size() == 2; }));
  EXPECT_NE(w.requestIds(LocalMessageType::paymentRequest).back(), requestId);
  ASSERT_NO_FATAL_FAILURE(expectPaidOnMaster(w, again));
}

}  // namespace
}  // namespace oklavo
