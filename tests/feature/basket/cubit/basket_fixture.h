/*
 * Runs the engine against a real client and server while a test controls time. SetUp builds the
 * chain from the server up to the engine, and TearDown takes it apart starting with the engine. A
 * test usually changes the basket on the server side through `book`, has the engine fetch it or
 * send a command, and then compares three things: the engine's state, the requests the server saw
 * and the commands the fake hub recorded. Waits of the engine and time-outs of the client run on
 * two separate manual clocks, so neither elapses until a test advances that clock.
 */
#pragma once
// A basket engine wired to the simulated back-end over loopback, with
// recording doubles for the hub and the neighbours.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QString>
#include <memory>
#include <vector>

#include "core/cache/token_cache.h"
#include "core/config/error_message_config.h"
#include "core/config/locator.h"
#include "core/http/http_client.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/feature/support/session_fixture.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"
#include "tests/support/qt_print.h"
#include "tests/support/sim_product.h"

namespace oklavo {
// gtest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// BasketOperationState and not in basket_test. With it a failed comparison shows the state as text
// instead of raw bytes.
inline void PrintTo(const BasketOperationState& value, std::ostream* os) { *os << value.toString().toStdString(); }
}  // namespace oklavo

namespace oklavo::basket_test {

using namespace std::chrono_literals;
using oklavo::testing::awaitTask;
using oklavo::testing::waitUntil;
using sim::ScriptedReply;
using sim::SimBasketBook;

// Paths more than one basket test looks for.
inline const QString kActive = QStringLiteral("/App/Basket/GetActiveBasket");
inline const QString kStartSale = QStringLiteral("/App/Sale/StartSale");

// These two must agree: the session is adopted under the bare token, while the server basket is
// looked up by the full header value. If just one is changed, serverBasket() asks for a bearer the
// engine does not send.
inline const QString kUserToken = QStringLiteral("tok-ayse");
inline const QString kBearer = QStringLiteral("Bearer tok-ayse");

// One send as the hub saw it: the command name given to take() and the payload built for it.
struct HubCommand {
  QString type;
  Json payload;
};

// Records commands and answers none of them. No push follows a send, so a command that went over
// the hub leaves the engine waiting until the test feeds it a response or lets its clock run on.
// The payloads come from the basket_hub_payload builders, so a test that checks a payload checks
// those builders too.
class FakeHub : public BasketPersistentHubEvents {
 public:
  // False at the start, so a test works over REST until it sets this.
  bool ready = false;
  // Independent of `ready`: with both true the hub looks usable but each send throws, which is how
  // a test reaches the REST fallback.
  bool failSends = false;
  std::vector<HubCommand> commands;
  int resumed = 0;

  bool isReady() const override { return ready; }
  QCoro::Task<void> getActiveBasket() override { co_await take("GetActiveBasket", Json::object()); }
  QCoro::Task<void> addBasketItem(std::optional<QString> basketId, QString correlationId, double quantity,
                                  std::optional<QString> barcode, std::optional<QString> productId) override {
    co_await take("AddBasketItem", basket_hub_payload::addBasketItem(basketId, correlationId, quantity, barcode, productId));
  }
  QCoro::Task<void> deleteBasketItem(QString basketId, QString correlationId, QString lineId) override {
    co_await take("DeleteBasketItem", basket_hub_payload::deleteBasketItem(basketId, correlationId, lineId));
  }
  QCoro::Task<void> updateQuantityBasketItem(QString basketId, QString correlationId, QString lineId,
                                             double quantity) override {
    co_await take("UpdateQuantityBasketItem",
                  basket_hub_payload::updateQuantityBasketItem(basketId, correlationId, lineId, quantity));
  }
  QCoro::Task<void> updatePriceBasketItem(QString basketId, QString correlationId, QString lineId,
                                          double price) override {
    co_await take("UpdatePriceBasketItem", basket_hub_payload::updatePriceBasketItem(basketId, correlationId, lineId, price));
  }
  QCoro::Task<void> applyDiscount(std::optional<QString> basketId, QString correlationId, bool isPercentage,
                                  double discount) override {
    co_await take("ApplyDiscount", basket_hub_payload::applyDiscount(basketId, correlationId, isPercentage, discount));
  }
  QCoro::Task<void> applyProductDiscount(std::optional<QString> basketId, QString correlationId, QString lineId,
                                         std::optional<double> pct, std::optional<double> amount,
                                         std::optional<double> price) override {
    co_await take("ApplyProductDiscount",
                  basket_hub_payload::applyProductDiscount(basketId, correlationId, lineId, pct, amount, price));
  }
  QCoro::Task<void> cancelBasket(QString basketId, QString correlationId) override {
    co_await take("CancelBasket", basket_hub_payload::cancelBasket(basketId, correlationId));
  }
  QCoro::Task<void> activateParkingBasket(QString correlationId, QString parkingBasketId) override {
    co_await take("ActivateParkingBasket", basket_hub_payload::activateParkingBasket(correlationId, parkingBasketId));
  }
  void resumeHubBasketUpdates() override { ++resumed; }

  std::vector<QString> types() const {
    std::vector<QString> out;
    for (const auto& c : commands) out.push_back(c.type);
    return out;
  }

 private:
  // The check comes before the push_back, so a failed send leaves no entry in `commands`. The
  // exception is thrown inside the coroutine and reaches the caller where the task is awaited. The
  // co_return is what makes this function a coroutine, since it awaits nothing itself.
  QCoro::Task<void> take(const char* type, Json payload) {
    if (failSends) throw std::runtime_error("BasketPersistentHub not connected");
    commands.push_back({QString::fromLatin1(type), std::move(payload)});
    co_return;
  }
};

class FakeSales : public SalesBasketSync {
 public:
  int cleared = 0;
  int synced = 0;
  void clearSelection() override { ++cleared; }
  void syncWithBasket() override { ++synced; }
};

// Holds one selection. Id and name are set together and reset together, so no name is left over
// from an earlier customer; the counters tell a repeated call from a single one.
class FakeCustomers : public SelectedCustomerLink {
 public:
  std::optional<QString> id;
  std::optional<QString> name;
  int selects = 0;
  int clears = 0;
  std::optional<QString> selectedCustomerId() const override { return id; }
  void selectCustomer(const QString& customerId, const std::optional<QString>& customerName) override {
    id = customerId;
    name = customerName;
    ++selects;
  }
  void clearCustomer() override {
    id.reset();
    name.reset();
    ++clears;
  }
};

// Stores the providers without calling them, so a test can call one when it wants to see the
// current answer. beginSubAction() reports success each time, and `ended` keeps the flag handed
// back at each end, in order, to be matched against `begun`.
class FakeReports : public ErrorReportLink {
 public:
  std::map<QString, std::function<Json()>> providers;
  std::function<std::optional<QString>()> correlation;
  int begun = 0;
  std::vector<bool> ended;
  void registerStateProvider(const QString& name, std::function<Json()> provider) override { providers[name] = provider; }
  void setCorrelationIdProvider(std::function<std::optional<QString>()> provider) override { correlation = provider; }
  bool beginSubAction() override {
    ++begun;
    return true;
  }
  void endSubAction(bool started) override { ended.push_back(started); }
};


class BasketFixture : public ::testing::Test {
 public:
  // The base URL is read after listen(), and the token is stored before the engine is built. A
  // failed ASSERT here skips the test body, but gtest still calls TearDown, which therefore has to
  // cope with an engine that was not created.
  void SetUp() override {
    book = sim::registerBasketEndpoints(server);
    ASSERT_TRUE(server.listen());
    // The cashier's token is a session the back-end handed out: it refuses
    // any other bearer.
    sim::SimSessions::of(server).adoptUserToken(kUserToken, server.data().users.front().id);
    client = std::make_shared<http::HttpClient>(server.baseUrl(),
                                                std::make_unique<http::QtNetworkTransport>(http::TransportLimits{}, &network));
    client->setTimeouts(2s, 2s, 2s);
    transactions = std::make_shared<TransactionService>(client);
    tokens = session.tokens;
    ASSERT_TRUE(awaitTask(tokens->setUserToken(kUserToken)));
    // The locator is shared by the whole process and the factories capture `this`. They have to be
    // cleared before this fixture goes away, or a later test could reach a dead object through
    // them.
    Locator& locator = Locator::instance();
    locator.registerSingleton<SalesBasketSync>([this] { return sales; });
    locator.registerSingleton<SelectedCustomerLink>([this] { return customers; });
    locator.registerSingleton<ErrorReportLink>([this] { return reports; });
    cubit = std::make_unique<BasketCubit>(transactions, tokens, beep, hub, timings());
  }

  void TearDown() override {
    // The engine goes first, while the locator can still hand out the doubles and the clocks still
    // exist.
    cubit.reset();
    awaitTask(Locator::instance().clear());
    // A request still under way holds its time-outs on `network`: it runs
    // out here, while the clock and the server are still there, so that
    // nothing of it reaches the next test.
    oklavo::testing::drainEvents();
    if (network.pendingTimers() > 0) {
      // An hour is far beyond the 2s limits set on the client, so the pending time-outs all fall
      // due in one step. The wait that follows is in real time and lets their handlers finish.
      network.advance(std::chrono::hours(1));
      EXPECT_TRUE(oklavo::testing::waitUntil([&] { return network.pendingTimers() == 0; }, 5s));
    }
  }

  // The engine's waits run on `clock`: a test moves it forward.
  virtual BasketCubitTimings timings() const { return BasketCubitTimings{60ms, 200ms, 400ms, &clock, &clock}; }

  const BasketState& state() const { return cubit->state(); }

  // A line of a demo product in the user's active basket on the server.
  const sim::SimProduct& product(int index) const { return book->catalogue().at(std::size_t(index)); }
  // A reference to the server's own basket: a test may edit its lines directly, and the engine
  // sees the edit with its next answer from the server.
  sim::SimBasket& serverBasket() { return book->activeBasketOf(kBearer); }
  // Works on the server side alone, so call load() afterwards to bring the line into the engine's
  // state. A value returned by addLine means the line was refused and fails the test.
  void seed(int productIndex, double quantity) {
    ASSERT_FALSE(book->addLine(serverBasket(), product(productIndex), quantity, true));
  }
  Product catalogueProduct(int index) const { return testing::tillProduct(product(index)); }
  void load() { awaitTask(cubit->getActiveBasket()); }
  // Reads the engine's state, not the server, so the basket must have been loaded. A product
  // without a line gives an empty string.
  QString lineOf(int productIndex) const {
    const auto item = state().getProductItem(product(productIndex).id);
    return item ? item->lineId : QString();
  }
  std::size_t requestsTo(const QString& path) const { return server.requestsTo(path).size(); }
  // The server holds the reply to `path` until the client's receive limit
  // (`receive`) runs out on the network clock; false when it never got there.
  bool receiveLimitPasses(const QString& path, std::chrono::milliseconds receive) {
    // Both conditions are needed. The held count shows that the request has arrived, and the due
    // time shows that the nearest timer is the full receive limit, with none of it used up.
    // Advancing sooner could let a different limit run out and test another failure.
    if (!oklavo::testing::waitUntil(
            [&] { return server.heldCount(path) == 1 && network.nextDueIn() == receive.count(); }, 5s)) {
      return false;
    }
    oklavo::testing::drainEvents();  // the client has seen its request go out
    network.advance(receive);
    return true;
  }
  // The pushed form of the server's current basket.
  Json push(const sim::SimBasket& basket) const { return book->basketJson(basket); }

  // Mutable because timings() is const yet hands out the address of this clock. Both clocks are
  // declared before the client and the engine that point to them: members are destroyed in reverse
  // order, so the clocks outlive their users.
  mutable oklavo::testing::ManualClock clock;
  // The HTTP client's time-outs run on their own clock.
  oklavo::testing::ManualClock network;
  oklavo::testing::SessionFixture session;
  sim::BackendServer server;
  std::shared_ptr<sim::SimBasketBook> book;
  std::shared_ptr<http::HttpClient> client;
  std::shared_ptr<TransactionService> transactions;
  std::shared_ptr<TokenCache> tokens;
  std::shared_ptr<FakeHub> hub = std::make_shared<FakeHub>();
  std::shared_ptr<FakeSales> sales = std::make_shared<FakeSales>();
  std::shared_ptr<FakeCustomers> customers = std::make_shared<FakeCustomers>();
  std::shared_ptr<FakeReports> reports = std::make_shared<FakeReports>();
  std::shared_ptr<SilentSoundService> beep = std::make_shared<SilentSoundService>();
  std::unique_ptr<BasketCubit> cubit;
};

}  // namespace oklavo::basket_test
