// A linked till's card payment and card collection, end to end over the
// link: a till that speaks the protocol over a real web socket on loopback
// asks the master's session server; the master's own executors, as the
// registry builds them, charge the card on the KPay stand-in and book the
// outcome on the simulated back-end. Whether the till asks again in the same
// session, in a new one or after the master restarted, the card is charged
// once and the back-end books once. And a linked till's collection that the
// back-end pushes over the relay: charged once on the master's terminal
// however often the push comes, its outcome sent back over its pairing.

#include <nlohmann/json.hpp>

#include "app/composition/till_link_master_wiring.h"
#include "core/customer/party_account_requests.h"
#include "core/hub/collection_persistent_hub_events.h"
#include "core/router/app_router.h"
#include "core/till_link/card_collection_records.h"
#include "core/till_link/link_payload_records.h"
#include "core/till_link/master/local_master_server.h"
#include "core/till_link/master/master_api_request_handler.h"
#include "core/till_link/master/master_collection_request_handler.h"
#include "core/till_link/master/master_payment_request_handler.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/message_signer.h"
#include "testing/backend/customer_endpoints.h"
#include "tests/app/payment_flow/payment_flow_world.h"
#include "tests/core/till_link/master/master_test_peers.h"
#include "tests/core/till_link/master/master_test_world.h"
#include "tests/support/fake_master_relay.h"
#include "tests/support/kpay_terminal.h"
#include "tests/support/pavo_terminal.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::master_peers;

// How the linked till asks again for what it asked already.
enum class Again { sameSession, newSession, afterMasterRestart };

class MasterLinkCardRoad : public testing::PaymentFlowWorld {
 protected:
  void SetUp() override {
    PaymentFlowWorld::SetUp();
    if (HasFatalFailure()) return;
    // The registry's own KPay gateway over the stand-in terminal app.
    ASSERT_TRUE(awaitTask(tokens()->setPosIntegrationType(PosIntegrationType::kpay)));
    customers = sim::registerCustomerEndpoints(server);
    const auto router = Locator::instance().get<AppRouter>();
    if (router->count() == 0) router->start();
    ASSERT_GT(router->count(), 0);
    startMaster();
    const QString token = QStringLiteral("link-token-1");
    awaitTask(world.registry->registerDevice(QString::fromStdString(kTill), QStringLiteral("Kasa 2"), token));
    key = MessageSigner::deriveKey(kTill, masterId().toStdString(), token.toStdString());
    till = std::make_unique<TestSlave>(kTill, key);
    signIn();
  }
  void TearDown() override {
    till.reset();
    if (masterServer) awaitTask(masterServer->dispose(), 10s);
    PaymentFlowWorld::TearDown();
  }

  // The master's session server over its link database, with the request
  // services the registry built; again over the same file for a restart.
  void startMaster() {
    if (masterServer) awaitTask(masterServer->dispose(), 10s);
    world.reopen();
    auto& registry = Locator::instance();
    LocalMasterServer::Options options;
    options.registry = world.registry;
    options.settings = world.settings;
    options.deduplicator = std::make_shared<MasterRequestDeduplicator>(world.records, &world.clock, &world.clock);
    options.api = registry.get<MasterApiRequestHandler>();
    options.payment = registry.get<MasterPaymentRequestHandler>();
    options.collection = registry.get<MasterCollectionRequestHandler>();
    options.clock = &world.clock;
    options.timers = &world.clock;
    masterServer = std::make_shared<LocalMasterServer>(std::move(options));
  }
  QString masterId() { return awaitTask(world.settings->load()).masterId; }

  void signIn() {
    till->connect(listener.address());
    till->auth();
    const auto ok = till->next();
    ASSERT_TRUE(ok.has_value());
    ASSERT_EQ(ok->type, LocalMessageType::authOk);
  }

  // The master's answer to one request, of the given type and for that id.
  std::optional<LocalMessageEnvelope> ask(LocalMessageType type, Json payload, const std::string& requestId,
                                          LocalMessageType answer, std::chrono::milliseconds wait = 60s) {
    till->send(type, std::move(payload), requestId);
    while (const auto next = till->next(wait)) {
      if (next->type == answer && next->requestId == requestId) return next;
    }
    ADD_FAILURE() << "no answer to " << requestId;
    return std::nullopt;
  }

  void askAgainAfter(Again again) {
    switch (again) {
      case Again::sameSession:
        return;
      case Again::newSession:
        awaitTask(till->transport->close(), 10s);
        ASSERT_TRUE(waitUntil([&] { return till->ended; }, 10s));
        signIn();
        return;
      case Again::afterMasterRestart:
        startMaster();
        ASSERT_TRUE(waitUntil([&] { return till->ended; }, 10s));
        signIn();
        return;
    }
  }

  static constexpr const char* kTill = "till-card-1";
  testing::MasterTestWorld world;
  std::shared_ptr<sim::SimCustomers> customers;
  std::shared_ptr<LocalMasterServer> masterServer;
  testing::LoopbackMasterListener listener{[this] { return masterServer; }};
  LinkKey key{};
  std::unique_ptr<TestSlave> till;
};

const struct {
  const char* what;
  Again again;
} kAgain[] = {
    {"asked again in the same session", Again::sameSession},
    {"asked again in a new session", Again::newSession},
    {"asked again after the master restarted", Again::afterMasterRestart},
};

TEST_F(MasterLinkCardRoad, ALinkedTillsCardPaymentIsChargedOnTheMastersTerminalAndBookedOnce) {
  testing::KPayTerminal terminal;
  terminal.install(Json{{"steps", {{"startSale", Json::array({Json{{"answer", "success"}}})}}}});
  int n = 0;
  for (const auto& row : kAgain) {
    SCOPED_TRACE(row.what);
    // The linked till's basket on the back-end, not on the master's screen:
    // the executor loads it.
    const double total = putProductsInBasket(2, 1);
    const QString basketId = book->activeBasketOf(owner).id;
    PaymentRequestPayload request;
    request.basketId = basketId;
    request.paymentType = wireValue(PaymentType::creditCard);
    request.totalAmount = total;
    const std::size_t salesBefore = server.requestsTo(QStringLiteral("/App/Sale/StartSale")).size();
    const std::string requestId = "pay-" + std::to_string(++n);

    const auto first = ask(LocalMessageType::paymentRequest, request.toJson(), requestId, LocalMessageType::paymentResult);
    ASSERT_TRUE(first.has_value());
    const auto paid = PaymentResultPayload::tryParse(first->payload);
    ASSERT_TRUE(paid.has_value());
    EXPECT_EQ(paid->outcome, PaymentOutcome::completed);
    EXPECT_TRUE(paid->isSuccessful);
    ASSERT_EQ(server.requestsTo(QStringLiteral("/App/Sale/StartSale")).size(), salesBefore + 1);
    const QString saleId = book->sales().back().id;
    ASSERT_TRUE(waitUntil([&] { return ledger->committed(saleId) != nullptr; }, 30s));
    EXPECT_TRUE(ledger->committed(saleId)->isSuccessPayment);
    EXPECT_EQ(terminal.sent("startSale").size(), std::size_t(n));
    EXPECT_EQ(terminal.sent("startSale").back()["amount"], total);

    askAgainAfter(row.again);
    if (HasFatalFailure()) return;
    const auto again = ask(LocalMessageType::paymentRequest, request.toJson(), requestId, LocalMessageType::paymentResult);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(PaymentResultPayload::tryParse(again->payload), paid);
    testing::drainEvents();
    EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Sale/StartSale")).size(), salesBefore + 1) << "a second sale";
    EXPECT_EQ(terminal.sent("startSale").size(), std::size_t(n)) << "the card charged twice";
    EXPECT_EQ(ledger->committed(saleId)->attempts, 1);
    EXPECT_FALSE(handler()->paymentInFlight());
  }
}

// Card collections run on PAVO (KPay takes none).
TEST_F(MasterLinkCardRoad, ALinkedTillsCardCollectionIsChargedOnTheMastersTerminalAndBookedOnce) {
  ASSERT_TRUE(awaitTask(tokens()->setPosIntegrationType(PosIntegrationType::pavo)));
  testing::PavoTerminal terminal;
  terminal.install();
  const QString party = customers->all().front().id;
  std::size_t chargedBefore = 0;
  int n = 0;
  for (const auto& row : kAgain) {
    SCOPED_TRACE(row.what);
    const double amount = 40.0 + (++n);
    // The till opens the collection on the back-end through the master.
    InitiateInvoiceCollectionRequest start;
    start.partyId = party;
    start.collectionType = CollectionType::advance;
    start.amount = amount;
    start.description = QStringLiteral("Kredi kartı tahsilatı");
    const ApiRequestPayload open{QStringLiteral("POST"), QStringLiteral("/App/Party/InitiateInvoiceCollection"),
                                 {{QStringLiteral("Content-Type"), {QStringLiteral("application/json")}}},
                                 QByteArray::fromStdString(start.toJson().dump())};
    const auto opened = ask(LocalMessageType::apiRequest, open.toJson(), "open-" + std::to_string(n),
                            LocalMessageType::apiResponse, 10s);
    ASSERT_TRUE(opened.has_value());
    const auto reply = ApiResponsePayload::tryParse(opened->payload);
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->status, 200) << reply->body.toStdString();
    const Json body = Json::parse(reply->body.toStdString(), nullptr, false);
    ASSERT_TRUE(body.contains("result") && body["result"].contains("id")) << reply->body.toStdString();
    const QString collectionId = QString::fromStdString(body["result"]["id"].get<std::string>());

    CardCollectionDeviceRequest request;
    request.collectionId = collectionId;
    request.partyId = party;
    request.amount = amount;
    request.orderNo = QStringLiteral("T-%1").arg(n);
    request.description = start.description;
    const std::string requestId = "collect-" + std::to_string(n);
    const auto first = ask(LocalMessageType::collectionRequest, request.toJson(), requestId, LocalMessageType::collectionResult);
    ASSERT_TRUE(first.has_value());
    const auto outcome = CardCollectionOutcome::fromJson(first->payload);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->status, CardCollectionStatus::success) << outcome->message.value_or(QString()).toStdString();
    EXPECT_FALSE(outcome->chargeNotBooked);
    const sim::SimCollection& booked = payments->collections().at(collectionId);
    EXPECT_EQ(booked.isSuccessPayment, true);
    EXPECT_EQ(booked.commitAttempts, 1);
    const std::size_t charges = terminal.launches().size();
    EXPECT_GT(charges, chargedBefore);

    askAgainAfter(row.again);
    if (HasFatalFailure()) return;
    const auto again = ask(LocalMessageType::collectionRequest, request.toJson(), requestId, LocalMessageType::collectionResult);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(CardCollectionOutcome::fromJson(again->payload), outcome);
    testing::drainEvents();
    EXPECT_EQ(terminal.launches().size(), charges) << "the card charged twice";
    chargedBefore = charges;
    EXPECT_EQ(payments->collections().at(collectionId).commitAttempts, 1);
  }
}

TEST_F(MasterLinkCardRoad, ALinkedTillsCollectionOverTheRelayIsChargedOnceAndConfirmedBackOverItsPairing) {
  ASSERT_TRUE(awaitTask(tokens()->setPosIntegrationType(PosIntegrationType::pavo)));
  testing::PavoTerminal terminal;
  terminal.install();
  auto& registry = Locator::instance();
  auto relay = std::make_shared<testing::FakeMasterRelay>();
  registry.registerSingleton<MasterRelayCoordinator>([relay] { return relay; });
  till_link_master_wiring::attachHubsToMasterRelay();

  // The back-end opened the collection for the linked till and pushes it.
  const QString collectionId = payments->openCollection(owner, 55);
  const Json pushed = hub::PersistentMessage::create(
                          QStringLiteral("InitiatedInvoiceCollection"),
                          Json{{"id", collectionId.toStdString()}, {"amount", 55.0}, {"pairingId", "p2"}})
                          .toJson();
  const QString messageId = QString::fromStdString(pushed["messageId"].get<std::string>());
  relay->deliverEnvelope(pushed);
  ASSERT_TRUE(waitUntil([&] { return relay->sentOfType("ConfirmCollection").size() == 1; }, 30s));
  EXPECT_EQ(relay->sent.back().first, QStringLiteral("p2"));
  EXPECT_EQ(relay->sent.back().second["payload"],
            (Json{{"CollectionId", collectionId.toStdString()}, {"IsSuccessPayment", true}}));
  const std::size_t charges = terminal.launches().size();
  EXPECT_GT(charges, 0u);
  const auto events = registry.get<hub::CollectionPersistentHubEvents>();
  EXPECT_FALSE(events->store().storedCollectionPairingId().has_value());

  // The relay hub delivers it again: both hubs acknowledge it each time,
  // nothing is charged or confirmed again.
  relay->deliverEnvelope(pushed);
  ASSERT_TRUE(waitUntil([&] { return std::count(relay->confirmed.begin(), relay->confirmed.end(), messageId) == 4; }, 10s));
  // A second run would confirm again within this wait.
  testing::waitUntil([&] { return relay->sentOfType("ConfirmCollection").size() > 1; }, 3s);
  EXPECT_EQ(terminal.launches().size(), charges) << "the card charged twice";
  EXPECT_EQ(relay->sentOfType("ConfirmCollection").size(), 1u);
  EXPECT_TRUE(server.requestsTo(QStringLiteral("/App/Party/CommitInvoiceCollection")).empty());
  EXPECT_TRUE(hubs->invocationsOf(sim::SimHub::collection, QStringLiteral("SendDeviceMessage")).empty());
  registry.unregister<MasterRelayCoordinator>();
}

}  // namespace
}  // namespace oklavo
