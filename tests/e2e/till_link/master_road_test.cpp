// The master till as a real process of this build (link_till_child with the
// developer option that makes it a master) and a linked till that speaks the
// link's protocol from the test: the master's cashier pastes the till's code
// into the pairing scan, the till pairs over the LAN and signs in, and its
// payments run on the master's own payment flow and PAVO terminal, booked in the
// simulated back-end's ledger once. The master is killed with SIGKILL while
// its terminal holds such a payment and started again on the same profile:
// the sale is settled once by the master's own recovery, and the linked
// till's request, sent again with its id, is never paid a second time.

#include <gtest/gtest.h>

#include "core/enum/payment_type.h"
#include "core/till_link/link_payload_records.h"
#include "tests/e2e/till_link/linked_tills.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::kPatience;
using testing::LinkedTillsWorld;
using testing::TestSlave;
using testing::waitUntil;

// The payment request of the whole basket, by card or in cash.
Json paymentOf(const std::pair<QString, double>& basket, PaymentType type) {
  PaymentRequestPayload request;
  request.basketId = basket.first;
  request.paymentType = wireValue(type);
  request.totalAmount = basket.second;
  if (type == PaymentType::cash) {
    request.cashAmount = basket.second;
    request.changeAmount = 0;
  }
  return request.toJson();
}

// The next frame of `type` the master sends the till; other frames (its
// pings, status) are passed over.
std::optional<LocalMessageEnvelope> nextOf(TestSlave& till, LocalMessageType type,
                                           std::chrono::milliseconds timeout = kPatience) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    std::optional<LocalMessageEnvelope> frame = till.next(std::max(left, 1ms));
    if (!frame) return std::nullopt;
    if (frame->type == type) return frame;
  }
  return std::nullopt;
}

// The next frame of `type`, time passing on the master meanwhile: its clock
// moves on by `step` each half second of the wait.
std::optional<LocalMessageEnvelope> nextAsTimePasses(TestSlave& till, LocalMessageType type, testing::Till& master,
                                                     std::chrono::milliseconds step) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < until && !till.ended) {
    if (std::optional<LocalMessageEnvelope> frame = nextOf(till, type, 500ms)) return frame;
    master.tell("advance " + QByteArray::number(qint64(step.count())));
  }
  return std::nullopt;
}

class MasterRoad : public ::testing::Test {
 protected:
  // The till's payment of `basket` under request ids from `requestId`: a
  // master that did not start it (busy: it counted itself offline for a
  // moment at start-up) is asked again, once it is online, as the cashier
  // presses pay again. The answer that ended it, and its request id.
  std::pair<std::optional<PaymentResultPayload>, std::string> pay(TestSlave& till, const std::pair<QString, double>& basket,
                                                                  PaymentType type, const std::string& requestId) {
    std::optional<PaymentResultPayload> result;
    std::string id;
    for (int press = 1; press <= 5; ++press) {
      EXPECT_TRUE(world.master.waitOnline());
      id = requestId + "-" + std::to_string(press);
      till.send(LocalMessageType::paymentRequest, paymentOf(basket, type), id);
      if (type == PaymentType::creditCard) return {std::nullopt, id};
      const auto answer = nextOf(till, LocalMessageType::paymentResult);
      if (!answer) break;
      result = PaymentResultPayload::tryParse(answer->payload);
      if (!result || result->outcome != PaymentOutcome::busy) break;
      testing::waitUntil([] { return false; }, 1s);
    }
    return {result, id};
  }

  // The paired till, signed in on a new connection; its counter goes on
  // from `counter`.
  std::unique_ptr<TestSlave> signIn(const testing::PeerPairing& pairing, std::int64_t counter = 1) {
    auto till = std::make_unique<TestSlave>(pairing.qr.deviceId, pairing.key, counter);
    till->connect(world.masterAddress());
    till->auth();
    const auto signedIn = nextOf(*till, LocalMessageType::authOk, 30s);
    EXPECT_TRUE(signedIn.has_value()) << "the master never signed the till in";
    if (!signedIn) return nullptr;
    return till;
  }

  LinkedTillsWorld world;
};

TEST_F(MasterRoad, AScannedTillPairsAndItsSaleIsPaidOnTheMastersTerminalAndBookedOnce) {
  world.setUp(true);
  world.scriptTerminal(0);
  world.startMaster();
  const auto pairing = testing::pairPeerWithMaster(world, "linked-till-1");
  ASSERT_TRUE(pairing) << world.master.transcript();
  ASSERT_TRUE(world.master.waitFor(QStringLiteral("STEP scan completed")));
  auto till = signIn(*pairing);
  ASSERT_TRUE(till);

  const auto basket = world.fillBasket();
  ASSERT_GT(basket.second, 0);
  const auto [result, requestId] = pay(*till, basket, PaymentType::cash, "pay-cash");
  ASSERT_TRUE(result) << world.master.transcript();
  EXPECT_EQ(result->outcome, PaymentOutcome::completed);
  EXPECT_TRUE(result->isSuccessful);
  ASSERT_EQ(world.ledger->bookedCount(), 1);
  const sim::SimSaleCommit sale = world.ledger->commits().front();
  EXPECT_TRUE(sale.isSuccessPayment);
  EXPECT_EQ(sale.attempts, 1);

  // The same request again (the till never heard the answer): answered
  // from the master's memory, nothing paid twice.
  till->send(LocalMessageType::paymentRequest, paymentOf(basket, PaymentType::cash), requestId);
  const auto again = nextOf(*till, LocalMessageType::paymentResult);
  ASSERT_TRUE(again);
  EXPECT_EQ(PaymentResultPayload::tryParse(again->payload), result);
  testing::drainEvents();
  EXPECT_EQ(world.ledger->bookedCount(), 1);
  EXPECT_EQ(world.ledger->commits().front().attempts, 1);
}

TEST_F(MasterRoad, AMasterKilledWhileItsTerminalHoldsTheTillsPaymentSettlesItOnceAndNeverPaysItAgain) {
  world.setUp(true);
  // The terminal decides at once and answers 20 s later: the master is
  // killed in between.
  world.scriptTerminal(20000);
  world.startMaster();
  const auto pairing = testing::pairPeerWithMaster(world, "linked-till-2");
  ASSERT_TRUE(pairing) << world.master.transcript();
  auto till = signIn(*pairing);
  ASSERT_TRUE(till);

  const auto basket = world.fillBasket();
  const std::string requestId = pay(*till, basket, PaymentType::creditCard, "pay-card").second;
  const auto launched = world.master.waitFor(QStringLiteral("STEP launched "));
  ASSERT_TRUE(launched) << "the master never opened its terminal for the till's sale";
  const QString saleId = launched->section(QLatin1Char(' '), 2);
  ASSERT_TRUE(waitUntil([&] { return world.terminalSales() == 1; }, kPatience));
  world.master.kill();
  EXPECT_EQ(world.ledger->committed(saleId), nullptr);
  const std::int64_t counter = till->counter;
  till.reset();

  // Started again: its own start-up settles what the terminal took.
  world.startMaster();
  ASSERT_TRUE(waitUntil([&] { return world.ledger->committed(saleId) != nullptr; }, kPatience))
      << "the held sale was never settled; the master said:\n" << world.master.transcript();
  EXPECT_TRUE(world.ledger->committed(saleId)->isSuccessPayment);

  // The till, back on the link, asks again with the same request id: the
  // master cannot tell it more than that the outcome is open (the till then
  // tells its cashier to check on the master), and takes no second payment.
  till = signIn(*pairing, counter + 10);
  ASSERT_TRUE(till);
  till->send(LocalMessageType::paymentRequest, paymentOf(basket, PaymentType::creditCard), requestId);
  const auto answer = nextAsTimePasses(*till, LocalMessageType::paymentResult, world.master, 10s);
  ASSERT_TRUE(answer) << world.master.transcript();
  const auto result = PaymentResultPayload::tryParse(answer->payload);
  ASSERT_TRUE(result);
  // The first run's record has no outcome: after the master's wait for a
  // run that might still be going, the outcome is open.
  EXPECT_TRUE(result->stateUnknown()) << "answered " << paymentOutcomeWire(result->outcome).toStdString() << " "
      << result->message.value_or(QString()).toStdString();
  testing::drainEvents();
  EXPECT_EQ(world.terminalSales(), 1) << "the terminal was asked for the sale a second time";
  EXPECT_EQ(world.ledger->bookedCount(), 1) << "a sale lost or another booked";
  EXPECT_EQ(world.ledger->committed(saleId)->attempts, 1);
}

}  // namespace
}  // namespace oklavo
