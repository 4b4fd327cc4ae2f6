// What the registry wires between parts that both exist, through the real
// registry against the simulated back-end: the sales hub's cancel pushes
// reach the sale cancel, an own StartSale gets its outcome without the
// back-end's "SaleStarted", the POS-intent uploads outlive a registry reset,
// and the catalogue's recovery listens to the network.

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "app/root/application_root.h"
#include "core/utils/rate_limit_message.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "l10n/app_localizations.h"
#include "core/diagnostics/network_path_monitor.h"
#include "core/diagnostics/network_status_cubit.h"
#include "testing/connectivity/scripted_connectivity.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/hub/slave_hub_channel.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/pos_intent/pos_intent_event.h"
#include "core/pos_intent/pos_intent_logger.h"
#include "core/pos_intent/pos_intent_queue.h"
#include "core/service/hub_connection_starter.h"
#include "core/till_link/slave/slave_device_message_channel.h"
#include "core/till_link/slave/slave_master_link.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"
#include "feature/sales/cubit/sales_error_recovery.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using oklavo::testing::awaitTask;
using oklavo::testing::waitUntil;

class RegistryWiringTest : public oklavo::testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    sim::registerLoginEndpoints(server);
    book = sim::registerBasketEndpoints(server);
    hubs = &sim::registerHubEndpoints(server, book);
    server.route(QStringLiteral("POST"), QStringLiteral("/App/Diagnostics/PosIntentEvents"), [this](const sim::SimRequest& r) {
      QString authorization;
      for (const auto& [name, value] : r.headers) {
        if (name.compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0) authorization = value;
      }
      uploadAuthorizations << authorization;
      return sim::SimResponse::json(200, sim::Json(true));
    });
    signInWithSession();
  }

  void signInWithSession() {
    const auto session = sim::SimSessions::of(server).issueUserSession(server.data().users.front().id);
    ASSERT_NO_FATAL_FAILURE(storeSessionTokens(session));
  }

  void connectHubs() {
    awaitTask(startAllPersistentHubs(Locator::instance().get<HubConnectionStarter>(), HubStartOrigin::login), 10s);
    ASSERT_TRUE(waitUntil([] { return Locator::instance().get<hub::SalesPersistentHubEvents>()->isConnected(); }, 10s));
  }

  static std::shared_ptr<CancelSaleCubit> cancels() { return Locator::instance().get<CancelSaleCubit>(); }

  std::shared_ptr<sim::SimBasketBook> book;
  sim::SimHubs* hubs = nullptr;
  QStringList uploadAuthorizations;
};

TEST_F(RegistryWiringTest, TheSalesHubsCancelPushesReachTheSaleCancel) {
  connectHubs();
  // This till is an external device: the back-end's word on a cancel ends it.
  struct Case {
    const char* type;
    sim::Json payload;
    bool cancelled;
  };
  const std::vector<Case> cases{
      {"CommittedCancelSale", sim::Json{{"saleId", "s-41"}, {"isSuccess", true}}, true},
      {"CancelledSale", sim::Json{{"saleRefId", "s-42"}}, true},
      {"CancelledSale", sim::Json("s-43"), true},
      // No "isSuccess": the cancel did not go through.
      {"CommittedCancelSale", sim::Json{{"saleId", "s-44"}}, false},
  };
  // The states pass (an outcome goes back to idle 300 ms later): keep them.
  std::vector<CancelSaleState> seen;
  QObject scope;
  QObject::connect(cancels().get(), &CubitCore::stateChanged, &scope, [&] { seen.push_back(cancels()->state()); });
  for (const Case& c : cases) {
    seen.clear();
    hubs->push(sim::SimHub::sales, QString(), QString::fromLatin1(c.type), c.payload);
    const bool reached = waitUntil(
        [&] {
          for (const auto& state : seen) {
            if (c.cancelled ? std::holds_alternative<CancelSaleCancelled>(state)
                            : std::holds_alternative<CancelSaleNotCancelled>(state))
              return true;
          }
          return false;
        },
        10s);
    EXPECT_TRUE(reached) << c.type << " " << c.payload.dump();
  }
}

TEST_F(RegistryWiringTest, AnOwnStartSaleGetsItsOutcomeWithoutSaleStarted) {
  connectHubs();
  SaleConfirmedNotifier::resetForTesting();
  auto events = Locator::instance().get<hub::SalesPersistentHubEvents>();
  // A payment sent without the processing overlay: no time-out armed, and
  // the back-end's "SaleStarted" has not come.
  awaitTask(events->startSale(sim::Json{{"basketId", "b-9"}, {"totalAmount", 120.0}}), 10s);
  EXPECT_TRUE(events->ownStartSaleOutstanding());

  hubs->push(sim::SimHub::sales, QString(), QStringLiteral("SaleConfirmed"),
             sim::Json{{"saleId", "s-900"}, {"isCompletedSale", true}, {"isSuccessPayment", true}});
  ASSERT_TRUE(waitUntil([] {
    const SaleConfirmedRecord record = SaleConfirmedNotifier::value().value();
    return record && record->saleId == QStringLiteral("s-900");
  }, 10s));
  EXPECT_FALSE(events->ownStartSaleOutstanding());

  // Without a StartSale of its own the till leaves another sale's outcome alone.
  SaleConfirmedNotifier::resetForTesting();
  hubs->push(sim::SimHub::sales, QString(), QStringLiteral("SaleConfirmed"),
             sim::Json{{"saleId", "s-901"}, {"isCompletedSale", true}, {"isSuccessPayment", true}});
  hubs->push(sim::SimHub::sales, QString(), QStringLiteral("PaymentInProgress"), sim::Json{{"saleId", "marker"}});
  ASSERT_TRUE(waitUntil([] { return PaymentInProgressNotifier::value().value() != nullptr; }, 10s));
  EXPECT_EQ(SaleConfirmedNotifier::value().value(), nullptr);
}

TEST_F(RegistryWiringTest, ASecondSignInKeepsThePosIntentUploadsRunning) {
  ApplicationRoot root(ClientType::ExternalDevice, {});
  auto uploadQueued = [&](const QString& action) {
    PosIntentEvent event;
    event.correlationId = QStringLiteral("c-1");
    event.timestamp = QDateTime::currentDateTime();
    event.action = action;
    // An answered call: a call still waiting for its answer is held back.
    event.stage = PosIntentStage::received;
    awaitTask(Locator::instance().get<PosIntentQueue>()->add(event));
    // The till goes to the background: the root's coordinator uploads.
    const qsizetype before = uploadAuthorizations.size();
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationSuspended);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    return waitUntil([&] { return uploadAuthorizations.size() > before; }, 10s);
  };
  ASSERT_TRUE(uploadQueued(QStringLiteral("first")));

  // Sign-out (the registry reset), then a second sign-in.
  awaitTask(Locator::reset(), 10s);
  signInWithSession();
  ASSERT_TRUE(uploadQueued(QStringLiteral("second")));
  EXPECT_EQ(uploadAuthorizations.back(), QStringLiteral("Bearer ") + *tokens()->userToken());
}

// The catalogue's recovery listens to the network coming back, to the linked
// till's master being reached and to its device channel coming up; each
// source counts only its "back" event.
TEST_F(RegistryWiringTest, TheCatalogueRecoveryListensToTheNetworkAndToTheLinkedTillsMaster) {
  auto triggers = Locator::instance().get<SalesRecoveryTriggers>();
  ASSERT_EQ(triggers->sources.size(), 3u);
  std::vector<int> events(3, 0);
  std::vector<std::shared_ptr<void>> subscriptions;
  for (std::size_t i = 0; i < 3; ++i) {
    subscriptions.push_back(triggers->sources[i]->listen([&events, i] { ++events[i]; }));
  }
  auto network = Locator::instance().get<NetworkStatusCubit>();
  Q_EMIT network->networkEvent(NetworkEvent::networkChanged);
  Q_EMIT network->networkEvent(NetworkEvent::connectivityRestored);
  auto link = Locator::instance().get<SlaveMasterLink>();
  for (const SlaveLinkStatus status : {SlaveLinkStatus::connecting, SlaveLinkStatus::connected}) link->statuses().emit(status);
  auto channel = std::dynamic_pointer_cast<SlaveDeviceMessageChannel>(Locator::instance().get<hub::SlaveHubChannel>());
  ASSERT_TRUE(channel);
  for (const bool up : {false, true}) channel->connectionChanges().emit(up);
  EXPECT_EQ(events, (std::vector<int>{1, 1, 1}));
}

// The registry's network-status holder and path monitor listen to the
// process's connectivity platform: a loss makes the holder offline (after
// its second of grace) and the next connection, of another kind, online
// again with the restored event and one path signal marked suspect. After a
// reset the closed holder listens no more; the new one does.
TEST_F(RegistryWiringTest, TheNetworkHoldersListenToTheConnectivityPlatform) {
  auto platform = std::dynamic_pointer_cast<oklavo::testing::ScriptedConnectivity>(ConnectivityPlatform::current());
  ASSERT_TRUE(platform) << "the test programs' stand-in";
  const ConnectionKinds before = platform->kinds();
  struct Restore {
    std::shared_ptr<oklavo::testing::ScriptedConnectivity> platform;
    ConnectionKinds kinds;
    ~Restore() { platform->set(kinds); }
  } restore{platform, before};

  auto& registry = Locator::instance();
  const auto status = registry.get<NetworkStatusCubit>();
  const auto monitor = registry.get<NetworkPathMonitor>();
  monitor->start();
  std::vector<NetworkEvent> events;
  std::vector<NetworkPathSignal> signals;
  QObject::connect(status.get(), &NetworkStatusCubit::networkEvent, [&](NetworkEvent e) { events.push_back(e); });
  QObject::connect(monitor.get(), &NetworkPathMonitor::pathSignal, [&](const NetworkPathSignal& s) { signals.push_back(s); });
  const int listening = platform->listenerCount();
  EXPECT_GE(listening, 2);

  platform->lose();
  ASSERT_TRUE(waitUntil([&] { return status->isOffline(); }, 10s));
  platform->set({ConnectionKind::wifi});
  ASSERT_TRUE(waitUntil([&] { return !status->isOffline() && !signals.empty(); }, 10s));
  EXPECT_EQ(events, std::vector<NetworkEvent>{NetworkEvent::connectivityRestored});
  ASSERT_EQ(signals.size(), 1u);
  EXPECT_TRUE(signals[0].suspect);
  EXPECT_EQ(signals[0].source, NetworkPathSource::connectivityChange);

  awaitTask(Locator::reset(), 10s);
  EXPECT_TRUE(status->isClosed());
  const auto renewed = Locator::instance().get<NetworkStatusCubit>();
  ASSERT_NE(renewed, status);
  platform->lose();
  ASSERT_TRUE(waitUntil([&] { return renewed->isOffline(); }, 10s));
  EXPECT_FALSE(status->isOffline()) << "the closed holder heard nothing";
}

// The back-end throttles a basket add (HTTP 429): the add ends as a failure,
// the basket keeps no line of it, and the shared client's notice tells the
// cashier to wait.
TEST_F(RegistryWiringTest, AThrottledBasketAddFailsAndTheCashierIsToldToWait) {
  const sim::SimProduct* priced = nullptr;
  for (const auto& product : book->catalogue()) {
    if (product.price > 0) {
      priced = &product;
      break;
    }
  }
  ASSERT_NE(priced, nullptr);
  Product product;
  product.id = priced->id;
  product.name = priced->name;
  product.salesPrice = priced->price;
  server.script(QStringLiteral("/App/Basket/AddBasketItem"),
                sim::ScriptedReply::respond(sim::SimBasketBook::refuse(QStringLiteral("Error.TooManyRequests"), 429)));
  auto basket = Locator::instance().get<BasketCubit>();
  AppScaffoldMessenger& toasts = AppNavigator::toasts();
  // As when the window shows the toasts.
  toasts.setHostAttached(true);
  awaitTask(basket->addProduct(product, 1), 20s);
  EXPECT_TRUE(basket->state().addProductState.isError());
  EXPECT_FALSE(basket->state().addingProductId);
  EXPECT_TRUE(basket->state().items.empty());
  EXPECT_FALSE(basket->state().hasPayableItems());
  ASSERT_TRUE(toasts.hasToast());
  EXPECT_EQ(toasts.message(), RateLimitMessage::combined(AppLocalizationsProvider::current(), std::nullopt));
  EXPECT_EQ(toasts.kindName(), QStringLiteral("warning"));
  toasts.setHostAttached(false);
}

}  // namespace
}  // namespace oklavo
