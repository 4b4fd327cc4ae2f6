/*
 * Checks how the sales hub events treat incoming pushes and outgoing messages against a simulated
 * hub. A push passes from the hub through duplicate detection and payload checks to the handler
 * registered for its type, and is acknowledged unless its payload is malformed. In the other
 * direction, tasks queued while the hub is down run once it connects, and a send is repeated once
 * when no POS device is connected. The last tests need no hub: they cover the reading of payload
 * fields, the error texts and the form of sale ids.
 */
#include "core/hub/sales_persistent_hub_events.h"

#include <gtest/gtest.h>

#include "core/hub/pinging_web_socket_transport.h"
#include "core/model/json_read.h"
#include "tests/core/hub/hub_test_world.h"

namespace oklavo::hub {
namespace {

class SalesHubEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Redelivery runs in real time, so it is kept short enough for a test to see several rounds.
    world.hubs->redeliveryInterval = 30ms;
    const QString token = world.token;
    // The hub's own timers run on the system clock (nothing here waits for
    // them); the de-duplication window and the repeat wait run on the
    // manual clock.
    const PersistentHubEnvironment env = world.environment([token]() -> std::optional<QString> { return token; });
    service = std::make_shared<SalesPersistentHubService>(env);
    events = std::make_unique<SalesPersistentHubEvents>(service, [] { return ClientType::ExternalDevice; }, &clock, &clock);
    // SaleConfirmed is the one type given a handler here. The others stay without one, which the
    // test of unhandled types depends on.
    events->setMessageHandler("SaleConfirmed", [this](const Json& payload) { handled.push_back(payload); });
  }

  void connect() {
    awaitTask(service->connect(), 5s);
    ASSERT_TRUE(service->isConnected());
  }
  // How often the hub got an acknowledgement for this id, repeats included.
  int confirmations(const QString& id) const { return int(world.hubs->confirmedIds().count(id)); }

  HubWorld world;
  ManualClock clock;
  std::shared_ptr<SalesPersistentHubService> service;
  std::unique_ptr<SalesPersistentHubEvents> events;
  std::vector<Json> handled;
};

TEST_F(SalesHubEventsTest, AnUnconfirmedPushIsDeliveredAgainUntilConfirmed) {
  // Pushed while the till is away: it arrives with the connection.
  const QString id = world.hubs->push(SimHub::sales, world.owner(), "SaleConfirmed", {{"saleId", "s-1"}, {"isSuccessPayment", true}});
  connect();
  ASSERT_TRUE(waitUntil([&] { return world.hubs->unconfirmedCount() == 0; }));
  // At least one, since a redelivery may cross the acknowledgement and be confirmed again. The
  // handler count below must still be exactly one.
  EXPECT_GE(confirmations(id), 1);
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0]["saleId"], "s-1");
}

TEST_F(SalesHubEventsTest, DuplicatesAreAcknowledgedAndHandledOncePerWindow) {
  connect();
  // The keys are in Pascal case here, and the payload is accepted all the same.
  const Json envelope = sim::SimHubs::envelope("SaleConfirmed", {{"SaleId", "7"}, {"IsSuccessPayment", false}});
  const QString id = QString::fromStdString(envelope["messageId"].get<std::string>());
  world.hubs->pushEnvelope(SimHub::sales, world.owner(), envelope, false);
  world.hubs->pushEnvelope(SimHub::sales, world.owner(), envelope, false);
  ASSERT_TRUE(waitUntil([&] { return confirmations(id) == 2; }));
  EXPECT_EQ(handled.size(), 1u);
  // Still inside the window: the third copy is acknowledged, so the hub can forget it, but not
  // handled.
  clock.advance(599s);
  world.hubs->pushEnvelope(SimHub::sales, world.owner(), envelope, false);
  ASSERT_TRUE(waitUntil([&] { return confirmations(id) == 3; }));
  EXPECT_EQ(handled.size(), 1u);
  // After the window the same id is handled again.
  clock.advance(602s);
  // 1201 s after the first copy and 602 s after the third, so the window has passed from whichever
  // of them it is counted.
  world.hubs->pushEnvelope(SimHub::sales, world.owner(), envelope, false);
  ASSERT_TRUE(waitUntil([&] { return handled.size() == 2; }));
}

// An acknowledgement and the memory of seen ids are separate. A message nobody handled is
// acknowledged so that it does not come back, but its id stays free for a later copy.
TEST_F(SalesHubEventsTest, UnknownTypesAndUnhandledOnesAreAcknowledgedButNotRemembered) {
  connect();
  const Json unknown = sim::SimHubs::envelope("SomethingNew", {{"a", 1}});
  world.hubs->pushEnvelope(SimHub::sales, world.owner(), unknown, false);
  ASSERT_TRUE(waitUntil([&] { return confirmations(QString::fromStdString(unknown["messageId"].get<std::string>())) == 1; }));
  // A type of the table whose handler the payment flow has not registered
  // yet: acknowledged, and a later copy is looked at again.
  const Json started = sim::SimHubs::envelope("SaleStarted", {{"saleId", "3"}});
  const QString id = QString::fromStdString(started["messageId"].get<std::string>());
  world.hubs->pushEnvelope(SimHub::sales, world.owner(), started, false);
  ASSERT_TRUE(waitUntil([&] { return confirmations(id) == 1; }));
  std::vector<Json> late;
  events->setMessageHandler("SaleStarted", [&](const Json& p) { late.push_back(p); });
  world.hubs->pushEnvelope(SimHub::sales, world.owner(), started, false);
  // The same envelope with the same id. Had the first copy been remembered, this one would be
  // dropped as a duplicate.
  ASSERT_TRUE(waitUntil([&] { return late.size() == 1; }));
  EXPECT_EQ(late[0]["saleId"], "3");
}

// isSuccessPayment decides whether a sale counts as paid, so a text in its place is not read as
// true or false; the whole message is refused and stays with the hub.
TEST_F(SalesHubEventsTest, AFlagOfTheWrongKindIsABadMessageNotASeenOne) {
  connect();
  Json envelope = sim::SimHubs::envelope("SaleConfirmed", {{"saleId", "9"}, {"isSuccessPayment", "yes"}});
  const QString id = QString::fromStdString(envelope["messageId"].get<std::string>());
  world.hubs->pushEnvelope(SimHub::sales, world.owner(), envelope, true);
  // Delivered again and again, never acknowledged nor handled.
  const auto before = world.hubs->confirmedIds().size();
  const int delivered = world.hubs->deliveryCount();
  // Three more deliveries show that the hub keeps repeating the message, so the missing
  // acknowledgement is no matter of timing.
  ASSERT_TRUE(waitUntil([&] { return world.hubs->deliveryCount() >= delivered + 3; }));
  EXPECT_EQ(world.hubs->unconfirmedCount(), 1);
  EXPECT_EQ(world.hubs->confirmedIds().size(), before);
  EXPECT_TRUE(handled.empty());
  // A correct copy of the same message still gets through.
  envelope["payload"]["isSuccessPayment"] = true;
  // Sent under the same messageId, so it reaches the handler only because the malformed copy was
  // not noted as seen.
  world.hubs->pushEnvelope(SimHub::sales, world.owner(), envelope, true);
  ASSERT_TRUE(waitUntil([&] { return handled.size() == 1 && world.hubs->unconfirmedCount() == 0; }));
  EXPECT_EQ(handled[0]["isSuccessPayment"], true);
  EXPECT_GE(confirmations(id), 1);
}

TEST_F(SalesHubEventsTest, AFailingTaskOnTheReconnectQueueDoesNotDropTheOthers) {
  std::vector<int> ran;
  events->scheduleOnReconnect([&]() -> QCoro::Task<void> {
    ran.push_back(1);
    co_return;
  });
  events->scheduleOnReconnect([&]() -> QCoro::Task<void> {
    ran.push_back(2);
    throw std::runtime_error("cancel could not be sent");
    // Not reached, but needed: it makes the lambda a coroutine, so the exception comes out of the
    // task when it is awaited and not out of the call that creates it.
    co_return;
  });
  events->scheduleOnReconnect([&]() -> QCoro::Task<void> {
    ran.push_back(3);
    co_return;
  });
  // While the hub is down the queue stays.
  awaitTask(events->initialize(), 5s);
  // Initialising without a connection neither runs the tasks nor loses them.
  EXPECT_EQ(events->pendingReconnectTasks(), 3);
  EXPECT_TRUE(ran.empty());
  // The successful connection re-initialises and drains it in order.
  connect();
  ASSERT_TRUE(waitUntil([&] { return ran.size() == 3; }));
  // Task 2 is in the list because it noted itself before it threw. Task 3 after it shows that the
  // drain went on.
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(events->pendingReconnectTasks(), 0);
}

TEST_F(SalesHubEventsTest, NoConnectedPosDeviceIsTriedOnceMoreTwoSecondsLater) {
  connect();
  // Counts the invocations of the whole test, so the numbers below keep adding up.
  const auto sends = [&] { return world.hubs->invocationsOf(SimHub::sales, "SendDeviceMessage").size(); };
  world.hubs->failNextCompletion("SendDeviceMessage", "HubException: NotFoundConnectedDevice");
  bool done = false;
  auto sending = [&]() -> QCoro::Task<void> {
    co_await events->send(SalesPersistentMessage::getSuspendedSale(), "GetSuspendedSale");
    done = true;
  };
  // The lambda has a name because its coroutine still uses the captures after the first
  // suspension, and they live in the lambda object.
  auto running = sending();
  // The repeat timer must be armed before the clock moves; time advanced earlier would not count
  // towards the two seconds.
  ASSERT_TRUE(waitUntil([&] { return sends() == 1 && clock.pendingTimers() > 0; }));
  clock.advance(1999ms);
  oklavo::testing::drainEvents();
  EXPECT_EQ(sends(), 1u);
  clock.advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(sends(), 2u);

  // A second refusal reaches the caller; other failures are not repeated.
  world.hubs->failNextCompletion("SendDeviceMessage", "HubException: NotFoundConnectedDevice");
  world.hubs->failNextCompletion("SendDeviceMessage", "HubException: NotFoundConnectedDevice");
  auto twice = events->send(SalesPersistentMessage::getSuspendedSale(), "GetSuspendedSale");
  ASSERT_TRUE(waitUntil([&] { return sends() == 3 && clock.pendingTimers() > 0; }));
  clock.advance(2s);
  EXPECT_THROW(awaitTask(std::move(twice), 5s), std::exception);
  // Two more sends, the first try and its one repeat. The second refusal is not followed by a
  // third try.
  EXPECT_EQ(sends(), 4u);
  world.hubs->failNextCompletion("SendDeviceMessage", "HubException: SaleException");
  EXPECT_THROW(awaitTask(events->send(SalesPersistentMessage::getSuspendedSale(), "GetSuspendedSale"), 5s), std::exception);
  // One send more: SaleException is passed on at once, with no timer to wait for.
  EXPECT_EQ(sends(), 5u);
  // Not connected: the send fails at once with its label.
  awaitTask(service->disconnect(), 5s);
  try {
    awaitTask(events->send(SalesPersistentMessage::getSuspendedSale(), "GetSuspendedSale"), 5s);
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "SalesPersistentHub not connected, cannot send GetSuspendedSale");
  }
}

TEST(HubPayloadTest, ReadsCamelCaseFirstThenPascalCase) {
  // Each key stands for one rule: a name in both spellings, names in Pascal case alone, a number
  // as text, a fraction, a flag of the wrong kind and an empty text.
  const Json payload = Json::parse(R"({"saleId":"1","SaleId":"2","IsSuccess":true,"status":"17","Code":2.9,"flag":"yes","empty":""})");
  const HubPayload reader(payload);
  EXPECT_EQ(reader.string("saleId"), "1");
  EXPECT_EQ(reader.boolOrNull("isSuccess"), true);
  EXPECT_EQ(reader.intOrNull("status"), 17);
  // Found as Code, and 2.9 is cut to 2 rather than rounded to 3.
  EXPECT_EQ(reader.intOrNull("code"), 2);
  EXPECT_EQ(reader.stringOrNull("empty"), std::nullopt);
  EXPECT_EQ(reader.stringOrNull("missing"), std::nullopt);
  EXPECT_EQ(reader.boolOrNull("missing"), std::nullopt);
  // A missing flag reads as no value, but one of the wrong kind throws. This is what makes the hub
  // refuse a confirm whose flag is "yes".
  EXPECT_THROW(reader.boolOrNull("flag"), JsonReadError);
  // A payload that is not an object reads as empty.
  const Json text = "s-1";
  EXPECT_EQ(HubPayload(text).string("saleId"), QString());
}

TEST(SalesHubEventsTextTest, ErrorMessagesAndSaleIds) {
  EXPECT_EQ(SalesPersistentHubEvents::getErrorMessage("HubException: NotFoundConnectedDevice", "x"),
            "POS cihazı bağlı değil. Lütfen POS cihazını açıp bağlayın.");
  EXPECT_EQ(SalesPersistentHubEvents::getErrorMessage("SalesPointNotFound", "x"), "Satış noktası bulunamadı.");
  EXPECT_EQ(SalesPersistentHubEvents::getErrorMessage("SaleException", "x"), "Satış oluşturulamadı. Lütfen tekrar deneyin.");
  // An error without a text of its own gives back the caller's fallback.
  EXPECT_EQ(SalesPersistentHubEvents::getErrorMessage("other", "x"), "x");
  EXPECT_EQ(SalesPersistentHubEvents::normalizeSaleId("  s-42 "), "42");
  // One prefix is taken off and no more, so s-s-1 becomes s-1. Normalising an id twice can
  // therefore change it again.
  EXPECT_EQ(SalesPersistentHubEvents::normalizeSaleId("s-s-1"), "s-1");
}

}  // namespace
}  // namespace oklavo::hub
