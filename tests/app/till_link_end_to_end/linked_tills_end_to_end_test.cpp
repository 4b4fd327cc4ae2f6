// Two linked tills in one process against one simulated back-end on
// loopback. The linked till is the program's own registry (its master link,
// pairing flow, session modes, shared HTTP client with its routing, API
// session and session bootstrapper, started by the start-up's own runtime
// call); the master is the real session server with its pairing service and
// API forwarder behind its LAN listener, over a link database of its own.
// The master's relay client and registrar reach the same back-end's relay
// and standby hubs as the linked till. Only the DNS-SD browse is replaced:
// the flow's LAN pass is told where the loopback master listens (a browse
// never offers a loopback address).

#include <gtest/gtest.h>

#include <QTcpSocket>
#include <memory>
#include <optional>
#include <vector>

#include "app/composition/till_link_slave_wiring.h"
#include "core/cache/token_cache.h"
#include "core/http/http_client.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/master/local_master_server.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/till_link/master/master_api_forwarder.h"
#include "core/till_link/master/master_payment_request_handler.h"
#include "core/till_link/master/master_lan_listener.h"
#include "core/till_link/master/master_pairing_service.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/master_relay_coordinator.h"
#include "core/till_link/master_relay_registrar.h"
#include "core/till_link/message_signer.h"
#include "core/till_link/pairing_qr_payload.h"
#include "core/till_link/slave/local_network_slave_runtime.h"
#include "core/till_link/slave/slave_identity_store.h"
#include "core/till_link/slave/slave_master_link.h"
#include "core/till_link/slave/slave_pairing_flow.h"
#include "core/till_link/slave/slave_pairing_store.h"
#include "core/utils/completer.h"
#include "core/utils/unawaited.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/basket/model/basket_requests.h"
#include "feature/sales/cubit/sales_cubit.h"
#include "feature/sales/cubit/sales_error_recovery.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "feature/link_slave/cubit/slave_pairing_cubit.h"
#include "feature/point_of_sale_login/public/linked_till_side.h"
#include "kit/widgets/slave_reconnecting_overlay.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/catalogue_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/sim_relay_hub.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/core/till_link/master/master_test_world.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/support/manual_clock.h"
#include "tests/support/qml_window.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

template <typename T>
std::shared_ptr<T> registryGet() {
  return Locator::instance().get<T>();
}

// The master's own signed-in session on the back-end: what its token cache
// would give the forwarder.
class SignedInMasterSession final : public MasterSessionProvider {
 public:
  explicit SignedInMasterSession(QString token) : token_(std::move(token)) {}
  std::optional<SlaveSessionSnapshot> snapshot() const override {
    SlaveSessionSnapshot snapshot;
    snapshot.permissions = {QStringLiteral("Sale"), QStringLiteral("Basket")};
    snapshot.userId = QStringLiteral("master-user");
    snapshot.userName = QStringLiteral("Ayşe Kasa");
    return snapshot;
  }
  std::optional<QString> authorizationFor(const QString&) const override { return QStringLiteral("Bearer ") + token_; }
  QCoro::Task<bool> refresh() override { co_return false; }

 private:
  QString token_;
};

// The master's forwarder, with a gate the test can close: a call that
// reaches the master while it is closed waits there (the master busy with
// it when the link goes).
class GatedForwarder final : public MasterApiRequestHandler {
 public:
  explicit GatedForwarder(std::shared_ptr<MasterApiRequestHandler> real) : real_(std::move(real)) {}
  QCoro::Task<ApiResponsePayload> handle(ApiRequestPayload request) override {
    seen.push_back(request.method + QLatin1Char(' ') + request.path);
    if (!failingPath.isEmpty() && request.path.startsWith(failingPath)) {
      // The back-end behind the master fails this call.
      ApiResponsePayload failed{500, {}, QByteArray(), std::nullopt};
      co_return failed;
    }
    if (gate) {
      const Completer<bool> waiting = *gate;
      QCoro::Task<bool> opened = waiting.task();
      co_await std::move(opened);
    }
    const auto real = real_;
    ApiResponsePayload answer = co_await real->handle(std::move(request));
    co_return answer;
  }
  void close() { gate.emplace(); }
  void open() {
    if (gate) gate->complete(true);
    gate.reset();
  }

  std::vector<QString> seen;
  std::optional<Completer<bool>> gate;
  QString failingPath;

 private:
  std::shared_ptr<MasterApiRequestHandler> real_;
};

// The master's payment flow as the test scripts it: the answer it gives, or
// none (its terminal still holds the card).
class ScriptedMasterPayments final : public MasterPaymentRequestHandler {
 public:
  QCoro::Task<PaymentResultPayload> handle(PaymentRequestPayload request) override {
    seen.push_back(request);
    if (!answer) {
      const Completer<bool> never = held.emplace_back();
      QCoro::Task<bool> waiting = never.task();
      co_await std::move(waiting);
    }
    PaymentResultPayload copy = answer.value_or(PaymentResultPayload{});
    co_return copy;
  }
  std::vector<PaymentRequestPayload> seen;
  std::optional<PaymentResultPayload> answer;
  std::vector<Completer<bool>> held;
};

// The overlay over every page, as the root window has it, on the process's
// alerts and toasts.
const QByteArray kOverlaySnippet = R"(
import QtQuick
import Oklavo.Kit
Rectangle {
    color: "white"
    OverlayHost {
        anchors.fill: parent
        alerts: processAlerts
        toasts: processToasts
    }
}
)";

// One back-end call made through the linked till's shared HTTP client.
struct Call {
  bool done = false;
  std::optional<int> status;
  QString failure;
};

QCoro::Task<void> runCall(std::shared_ptr<Call> call, QString method, QString path, std::optional<Json> body) {
  const auto client = registryGet<http::HttpClient>();
  try {
    // Named first: this compiler destroys a temporary inside co_await twice.
    QCoro::Task<http::Response> sending =
        method == QLatin1String("GET") ? client->get(path) : client->post(path, std::move(body));
    const http::Response response = co_await std::move(sending);
    call->status = response.statusCode;
  } catch (const http::HttpFailure& failure) {
    call->status = failure.statusCode();
    call->failure = failure.message();
  } catch (const std::exception& error) {
    call->failure = QString::fromUtf8(error.what());
  }
  call->done = true;
}

// One press of pay on the linked till, as its payment screen makes it.
struct Press {
  bool done = false;
  bool started = false;
  bool failed = false;
};

QCoro::Task<void> runPress(std::shared_ptr<Press> press, PaymentRequest request) {
  const auto handler = registryGet<PaymentHandlerService>();
  try {
    press->started = co_await handler->handlePayment({}, std::move(request));
  } catch (const std::exception&) {
    // The payment flow shows its own alert.
    press->failed = true;
  }
  press->done = true;
}

// The alert texts the window shows now.
QStringList alertsOnScreen(testing::QmlSnippetWindow& view) {
  view.frame();
  QStringList shown;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
      if (!child->isVisible() || child->opacity() <= 0) continue;
      if (child->objectName() == QStringLiteral("alertMessage")) shown << child->property("text").toString();
      walk(child);
    }
  };
  walk(view.window().contentItem());
  return shown;
}

class LinkedTillsEndToEnd : public testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    if (HasFatalFailure()) return;
    sim::registerLoginEndpoints(server);
    book = sim::registerBasketEndpoints(server);
    sim::registerCatalogueEndpoints(server, book);
    relayHub = &sim::SimRelayHub::of(sim::registerHubEndpoints(server, book));
    masterToken = sim::SimSessions::of(server).issueUserSession(server.data().users.front().id).token;

    // The flow's LAN pass finds the masters this test says are on the LAN.
    auto& registry = Locator::instance();
    registry.unregister<SlavePairingMasterFinder>();
    registry.registerLazySingleton<SlavePairingMasterFinder>([this] {
      return std::make_shared<SlavePairingMasterFinder>(
          SlavePairingMasterFinder{[this]() -> QCoro::Task<std::vector<SlavePairingCandidate>> {
            std::vector<SlavePairingCandidate> found;
            if (lanVisible && listener && listener->isListening()) found.push_back({masterId(), masterAddress()});
            co_return found;
          }});
    });
    startMaster();
    ASSERT_TRUE(listenOnLan(0));

    // What the start-up does at its end.
    till_link_slave_wiring::startRuntime();
    ASSERT_TRUE(waitUntil([] { return registryGet<LocalNetworkSlaveRuntime>()->started(); }, 10s));
    link = registryGet<SlaveMasterLink>();
  }

  void TearDown() override {
    if (forwarder) forwarder->open();
    for (Completer<bool>& held : payments->held) held.complete(true);
    if (pairingCubit) pairingCubit->close();
    pairingCubit.reset();
    link.reset();
    if (listener) listener->close();
    boundPairings.reset();
    if (coordinator) awaitTask(coordinator->stop(), 10s);
    if (registrar) awaitTask(registrar->stop(), 10s);
    if (masterServer) awaitTask(masterServer->dispose(), 10s);
    SimSessionTest::TearDown();
  }

  // The master's session server, pairing service and forwarder over its own
  // link database and settings; its relay registrar (with its user's token)
  // and relay client on the back-end.
  void startMaster() {
    awaitTask(relaySettings->init());
    relayBase = std::make_shared<relay::testworld::FixedBaseUrl>(server.baseUrl() + QStringLiteral("/"));
    const auto tokens = std::make_shared<relay::testworld::ScriptedTokenSource>(relay::RelayTokenGranted{masterToken, std::nullopt});
    relay::MasterRelayRegistrar::Options jobs;
    jobs.settings = relaySettings;
    jobs.pairings = relayPairings;
    jobs.openPairingClient = [this, tokens] { return std::make_shared<relay::HttpRelayRestClient>(relayBase, tokens); };
    registrar = std::make_shared<relay::MasterRelayRegistrar>(std::move(jobs));
    coordinator = relay::testworld::fastMasterCoordinator(relayBase, tokens, relayPairings);

    QrMasterPairingService::Deps deps;
    deps.registry = world.registry;
    deps.settings = world.settings;
    deps.registrar = registrar;
    deps.standbyWaker = [this] { return relay::testworld::standbyWakerOver(coordinator); };
    pairing = std::make_shared<QrMasterPairingService>(std::move(deps));
    auto baseUrl = std::make_shared<CachedMasterApiBaseUrlProvider>(world.cache, [this] { return server.baseUrl(); });
    forwarder = std::make_shared<GatedForwarder>(
        std::make_shared<MasterApiForwarder>(baseUrl, std::make_shared<SignedInMasterSession>(masterToken)));
    LocalMasterServer::Options options;
    options.registry = world.registry;
    options.settings = world.settings;
    options.pairing = pairing;
    options.api = forwarder;
    options.payment = payments;
    options.deduplicator = std::make_shared<MasterRequestDeduplicator>(world.records, &world.clock, &world.clock);
    masterServer = std::make_shared<LocalMasterServer>(std::move(options));
    // A relay pairing the registrar bound is joined by the master's relay client.
    boundPairings = registrar->changes().listen([this](const bool&) {
      unawaited(coordinator->startIfPaired(masterServer->relayPort()));
    });
    awaitTask(coordinator->startIfPaired(masterServer->relayPort()), 10s);
  }

  // The master's LAN listener (the master runtime's: /ws, /identity, /wake).
  bool listenOnLan(quint16 port) {
    MasterLanListener::Handlers handlers;
    handlers.serve = [this](std::shared_ptr<LinkTransport> transport) {
      served.push_back(transport);
      if (masterServer) masterServer->serveTransport(std::move(transport));
    };
    handlers.masterId = [settings = world.settings]() -> QCoro::Task<QString> {
      const MasterSettings current = co_await settings->load();
      co_return current.masterId;
    };
    handlers.wake = [this](const QString& deviceId) { return masterServer && masterServer->wakePending(deviceId); };
    listener = std::make_unique<MasterLanListener>(std::move(handlers));
    return listener->listen(QHostAddress::LocalHost, port);
  }

  // The master drops off the LAN: nothing listens at its address and every
  // connection of it ends.
  void dropOffLan() {
    listener->close();
    for (const auto& weak : served) {
      if (auto transport = weak.lock()) awaitTask(transport->close(1001), 5s);
    }
    served.clear();
  }

  QString masterId() { return awaitTask(world.settings->load()).masterId; }
  MasterAddress masterAddress() const { return {QStringLiteral("127.0.0.1"), int(listener->port())}; }
  QString deviceId() { return awaitTask(registryGet<SlaveIdentityStore>()->load()).deviceId; }
  QString masterAuthorization() const { return QStringLiteral("Bearer ") + masterToken; }

  // The panel's pairing: the QR it shows, scanned by the master (inspected
  // and approved as its scan screen does); waits for the flow to finish.
  void pairByQr() {
    pairingCubit = registryGet<SlavePairingCubit>();
    pairingCubit->initialize();
    pairingCubit->startPairing();
    std::optional<PairingQrPayload> shown;
    ASSERT_TRUE(waitUntil(
        [&] {
          if (const auto* waiting = std::get_if<SlavePairingWaiting>(&pairingCubit->state().pairing)) shown = waiting->qr;
          return shown.has_value();
        },
        10s));
    if (!lanVisible) {
      // Over the relay the master's wake finds the till in its standby room.
      ASSERT_TRUE(waitUntil([&] { return relayHub->standbyConnections() >= 1; }, 10s))
          << "the till did not wait in its standby room";
    }
    const PairingInspection inspection = awaitTask(pairing->inspect(QString::fromStdString(shown->encode())));
    const auto* inspected = std::get_if<PairingInspected>(&inspection);
    ASSERT_NE(inspected, nullptr) << "the master could not read the till's QR";
    EXPECT_EQ(QString::fromStdString(inspected->payload.deviceId), deviceId());
    pairing->approve(inspected->payload);
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SlavePairingSucceeded>(pairingCubit->state().pairing); },
                          30s));
    ASSERT_TRUE(waitUntil([&] { return link->status() == SlaveLinkStatus::connected; }, 20s))
        << "link " << slaveLinkStatusName(link->status()).toStdString();
  }

  // The sign-in's linked-till way: the till's sign-in state from its master.
  void signInFromMaster() {
    ASSERT_TRUE(awaitTask(registryGet<LinkedTillSide>()->establish(), 15s));
    ASSERT_TRUE(registryGet<TokenCache>()->isUserAuthenticated());
  }

  SessionMode mode() { return awaitTask(registryGet<SessionModeController>()->resolve()); }

  std::optional<QString> storedLinkToken() {
    return awaitTask(registryGet<LocalNetworkSecretStore>()->readToken(deviceId() + QLatin1Char('_') + masterId()));
  }

  std::shared_ptr<Call> call(QString method, QString path, std::optional<Json> body = std::nullopt) {
    auto made = std::make_shared<Call>();
    unawaited(runCall(made, std::move(method), std::move(path), std::move(body)));
    return made;
  }
  std::shared_ptr<Call> finished(QString method, QString path, std::optional<Json> body = std::nullopt) {
    auto made = call(std::move(method), std::move(path), std::move(body));
    EXPECT_TRUE(waitUntil([&] { return made->done; }, 45s));
    return made;
  }

  Json addItem(const QString& productId) {
    AddBasketItemRequest request;
    request.productId = productId;
    request.quantity = 1;
    return request.toJson();
  }
  QString pricedProduct(int skip = 0) {
    for (const auto& product : book->catalogue()) {
      if (product.price > 0 && product.unit == QLatin1String("ADET") && skip-- == 0) return product.id;
    }
    return {};
  }
  // The requests the back-end took on `path`, and the tokens they carried.
  std::vector<QString> authorizationsTo(const QString& path) const {
    std::vector<QString> seen;
    for (const auto& request : server.requestsTo(path)) {
      QString value;
      for (const auto& [name, v] : request.headers) {
        if (name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0) value = v;
      }
      seen.push_back(value);
    }
    return seen;
  }

  std::shared_ptr<sim::SimBasketBook> book;
  sim::SimRelayHub* relayHub = nullptr;
  QString masterToken;
  std::shared_ptr<CacheService> relaySettings = relay::testworld::memorySettings();
  std::shared_ptr<relay::StoredRelayPairingSource> relayPairings =
      std::make_shared<relay::StoredRelayPairingSource>(relaySettings);
  std::shared_ptr<relay::RelayBaseUrlSource> relayBase;
  std::shared_ptr<relay::MasterRelayRegistrar> registrar;
  std::shared_ptr<relay::HubMasterRelayCoordinator> coordinator;
  std::unique_ptr<EventSubscription> boundPairings;
  testing::MasterTestWorld world;
  std::shared_ptr<QrMasterPairingService> pairing;
  std::shared_ptr<GatedForwarder> forwarder;
  std::shared_ptr<ScriptedMasterPayments> payments = std::make_shared<ScriptedMasterPayments>();
  std::shared_ptr<LocalMasterServer> masterServer;
  std::unique_ptr<MasterLanListener> listener;
  std::vector<std::weak_ptr<LinkTransport>> served;
  bool lanVisible = true;
  std::shared_ptr<SlavePairingCubit> pairingCubit;
  std::shared_ptr<SlaveMasterLink> link;
};

TEST_F(LinkedTillsEndToEnd, PairingByTheQrOverTheLanOrTheRelayLinksTheTillToTheMasterThatScannedIt) {
  const struct {
    const char* road;
    bool masterOnTheLan;
    SessionMode linkedMode;
  } roads[] = {
      {"over the LAN", true, SessionMode::SlaveLocalMode},
      {"over the relay, the master nowhere on the LAN", false, SessionMode::SlaveRelayMode},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    EXPECT_EQ(link->status(), SlaveLinkStatus::unpaired);
    EXPECT_EQ(mode(), SessionMode::PosMode);
    lanVisible = road.masterOnTheLan;

    pairByQr();
    if (HasFatalFailure()) return;
    // Both sides hold the same pairing: the master lists the till, the till
    // keeps the master and its token in secure storage, not in the settings.
    EXPECT_EQ(link->activeMasterId(), masterId());
    EXPECT_TRUE(masterServer->connectedDeviceIds().contains(deviceId()));
    const std::optional<QString> token = storedLinkToken();
    ASSERT_TRUE(token.has_value());
    EXPECT_FALSE(token->isEmpty());
    const std::optional<DeviceCredentials> onMaster = awaitTask(world.registry->credentialsFor(deviceId()));
    ASSERT_TRUE(onMaster.has_value());
    EXPECT_EQ(onMaster->currentKey, MessageSigner::deriveKey(deviceId().toStdString(), masterId().toStdString(),
                                                             token->toStdString()))
        << "the till keeps another token than the master granted";
    EXPECT_EQ(mode(), road.linkedMode);
    const std::vector<SlavePairingRecord> saved = awaitTask(link->savedPairings());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().host.isEmpty(), !road.masterOnTheLan);

    // The till also keeps a relay pairing, in secure storage too: claimed
    // before pairing over the relay, or, paired over the LAN, from the wake
    // the master still sends to the standby room the till keeps open.
    const auto secrets = registryGet<LocalNetworkSecretStore>();
    const QString relayPairingKey = QStringLiteral("relay_pairing_id_") + masterId();
    EXPECT_TRUE(waitUntil([&] { return awaitTask(secrets->readToken(relayPairingKey)).has_value(); }, 30s))
        << "no relay pairing to fall back on";

    // Forgotten: nothing of the link is left in secure storage, and the till
    // is unpaired for the next road.
    pairingCubit->close();
    pairingCubit.reset();
    awaitTask(link->forgetSaved(masterId()), 15s);
    ASSERT_TRUE(waitUntil([&] { return link->status() == SlaveLinkStatus::unpaired; }, 15s));
    EXPECT_EQ(storedLinkToken(), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return !awaitTask(secrets->readToken(relayPairingKey)).has_value(); }, 15s))
        << "the relay pairing outlived the forgotten master";
    ASSERT_TRUE(awaitTask(world.registry->remove(deviceId())));
  }
}

TEST_F(LinkedTillsEndToEnd, ASalesBasketCallsOnTheLinkedTillAreMadeByTheMasterWithItsOwnSession) {
  pairByQr();
  if (HasFatalFailure()) return;
  signInFromMaster();
  if (HasFatalFailure()) return;
  // The sign-in asked the master for its session; the master answered it itself.
  EXPECT_EQ(forwarder->seen, std::vector<QString>{QStringLiteral("GET /__oklavo/session")});
  forwarder->seen.clear();
  const QString tillMarker = registryGet<TokenCache>()->userAuthorizationHeader().value_or(QString());
  EXPECT_FALSE(tillMarker.isEmpty());

  // The linked till's basket calls, as the sales screen makes them.
  const auto opened = finished(QStringLiteral("GET"), QStringLiteral("/App/Basket/GetActiveBasket"));
  EXPECT_EQ(opened->status, 200) << opened->failure.toStdString();
  for (const QString& product : {pricedProduct(0), pricedProduct(1)}) {
    const auto added = finished(QStringLiteral("POST"), QStringLiteral("/App/Basket/AddBasketItem"), addItem(product));
    EXPECT_EQ(added->status, 200) << added->failure.toStdString();
  }

  // Each went over the link to the master once, and the back-end took each
  // once, with the master's token and never the till's.
  EXPECT_EQ(forwarder->seen, (std::vector<QString>{QStringLiteral("GET /App/Basket/GetActiveBasket"),
                                                   QStringLiteral("POST /App/Basket/AddBasketItem"),
                                                   QStringLiteral("POST /App/Basket/AddBasketItem")}));
  for (const QString& path : {QStringLiteral("/App/Basket/GetActiveBasket"), QStringLiteral("/App/Basket/AddBasketItem")}) {
    SCOPED_TRACE(path.toStdString());
    const std::vector<QString> seen = authorizationsTo(path);
    EXPECT_EQ(seen, std::vector<QString>(path.endsWith(QLatin1String("Item")) ? 2 : 1, masterAuthorization()));
  }
  for (const auto& request : server.requests()) {
    for (const auto& [name, value] : request.headers) {
      if (!tillMarker.isEmpty()) EXPECT_FALSE(value.contains(tillMarker.mid(7))) << "the till's own marker reached the back-end";
    }
  }
  // The lines are in the master user's basket on the back-end, once each.
  EXPECT_EQ(book->activeBasketOf(masterAuthorization()).lines.size(), 2u);
}

TEST_F(LinkedTillsEndToEnd, AMasterLostMidRequestIsLookedForUnderTheCoverAndUsedAgainWhenItIsBackOnTheLan) {
  pairByQr();
  if (HasFatalFailure()) return;
  signInFromMaster();
  if (HasFatalFailure()) return;
  forwarder->seen.clear();
  std::vector<SlaveLinkStatus> statuses;
  const auto watching = link->statuses().listen([&](const SlaveLinkStatus& status) { statuses.push_back(status); });
  // The cover's model samples on a clock of the test's.
  testing::ManualClock coverClock;
  std::unique_ptr<SlaveReconnectingOverlayModel> cover;
  {
    DefaultTimeOverride onTestClock(coverClock, coverClock);
    cover = std::make_unique<SlaveReconnectingOverlayModel>();
  }
  cover->start();
  coverClock.advance(1000);
  EXPECT_FALSE(cover->shown());

  // Two calls reach the master and it is busy with them when it drops off
  // the LAN: a read (safe to repeat) and a basket change (not safe).
  forwarder->close();
  const auto read = call(QStringLiteral("GET"), QStringLiteral("/App/Basket/GetActiveBasket"));
  const auto change = call(QStringLiteral("POST"), QStringLiteral("/App/Basket/AddBasketItem"), addItem(pricedProduct()));
  ASSERT_TRUE(waitUntil([&] { return forwarder->seen.size() == 2; }, 10s));
  const quint16 port = listener->port();
  dropOffLan();

  ASSERT_TRUE(waitUntil([&] { return link->status() != SlaveLinkStatus::connected; }, 10s));
  EXPECT_TRUE(link->status() == SlaveLinkStatus::connecting || link->status() == SlaveLinkStatus::masterNotFound)
      << slaveLinkStatusName(link->status()).toStdString();
  // The change fails as one whose outcome is open; the read waits to be sent again.
  ASSERT_TRUE(waitUntil([&] { return change->done; }, 15s));
  EXPECT_EQ(change->failure, QStringLiteral("api_gateway_gateway_unavailable"));
  EXPECT_FALSE(change->status.has_value());
  EXPECT_FALSE(read->done);
  EXPECT_EQ(mode(), SessionMode::SlaveLocalMode) << "a short loss ended the linked mode";
  // Three seconds looking for the master bring the cover.
  for (int second = 0; second < 4; ++second) coverClock.advance(1000);
  EXPECT_TRUE(cover->shown());

  // The master is back at its address: the link finds it again, the read is
  // sent again on the new session and answered, the cover goes.
  ASSERT_TRUE(listenOnLan(port));
  forwarder->open();
  ASSERT_TRUE(waitUntil([&] { return link->status() == SlaveLinkStatus::connected; }, 40s))
      << slaveLinkStatusName(link->status()).toStdString();
  ASSERT_TRUE(waitUntil([&] { return read->done; }, 20s));
  EXPECT_EQ(read->status, 200) << read->failure.toStdString();
  coverClock.advance(1000);
  EXPECT_FALSE(cover->shown());
  EXPECT_TRUE(std::find(statuses.begin(), statuses.end(), SlaveLinkStatus::connecting) != statuses.end());
  EXPECT_EQ(statuses.back(), SlaveLinkStatus::connected);

  // Each call reached the back-end once: the read sent again joined the one
  // the master held, and the change the till was told may have happened
  // happened once.
  testing::drainEvents();
  EXPECT_EQ(authorizationsTo(QStringLiteral("/App/Basket/GetActiveBasket")).size(), 1u);
  EXPECT_EQ(authorizationsTo(QStringLiteral("/App/Basket/AddBasketItem")).size(), 1u);
  EXPECT_EQ(book->activeBasketOf(masterAuthorization()).lines.size(), 1u);
  // Still the same master, and calls go through it again.
  EXPECT_EQ(link->activeMasterId(), masterId());
  const auto after = finished(QStringLiteral("GET"), QStringLiteral("/App/Basket/GetActiveBasket"));
  EXPECT_EQ(after->status, 200) << after->failure.toStdString();
  EXPECT_EQ(authorizationsTo(QStringLiteral("/App/Basket/GetActiveBasket")).size(), 2u);
  cover->stop();
}

// What the master answers of a linked till's payment stays on the till's
// window once the payment flow has run all its steps, until the cashier
// closes it; the cashier's next press goes on from there.
TEST_F(LinkedTillsEndToEnd, WhatTheMasterAnswersOfAPaymentStaysOnTheTillsWindowUntilTheCashierClosesIt) {
  pairByQr();
  if (HasFatalFailure()) return;
  signInFromMaster();
  if (HasFatalFailure()) return;
  auto basket = registryGet<BasketCubit>();
  awaitTask(basket->getActiveBasket(), 45s);
  ASSERT_TRUE(basket->state().basketId.has_value());
  const struct {
    const char* name;
    QSize size;
    std::optional<PaymentResultPayload> answer;
    // The cashier presses "Bağlantıyı kopar" while the master holds the payment.
    bool cut;
    QString expected;
  } cases[] = {
      {"the master lost track of it", QSize(400, 800),
       PaymentResultPayload{PaymentOutcome::failed, QStringLiteral("request_state_unknown"), false}, false,
       QStringLiteral("Ödeme durumu belirsiz. Tekrar denemeden önce Master cihazdan kontrol edin")},
      {"the master refused it with a back-end code", QSize(1024, 768),
       PaymentResultPayload{PaymentOutcome::badRequest, QStringLiteral("Error.ItemsTotalNotEqualPaymentsTotal:"), false},
       false,
       QStringLiteral("Ürün toplamı ile ödeme toplamı eşleşmiyor. Lütfen ödeme tutarlarını sepet toplamına göre düzeltin.")},
      {"the cashier cut the link", QSize(1280, 800), std::nullopt, true, QStringLiteral("Master bağlantısı koptu")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::QmlSnippetWindow view(kOverlaySnippet, c.size, QStringLiteral("linked_till_overlay.qml"),
                                   testing::QmlSnippetWindow::kitTypes,
                                   {{QStringLiteral("processAlerts"), &AppNavigator::alerts()},
                                    {QStringLiteral("processToasts"), &AppNavigator::toasts()}});
    ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
    ASSERT_TRUE(waitUntil([&] { return link->status() == SlaveLinkStatus::connected; }, 30s));
    payments->answer = c.answer;
    const std::size_t asked = payments->seen.size();
    auto press = std::make_shared<Press>();
    unawaited(runPress(press, PaymentRequest{.paymentType = PaymentType::creditCard, .totalAmount = 12.5}));
    ASSERT_TRUE(waitUntil([&] { return payments->seen.size() == asked + 1; }, 30s)) << "the master was not asked";
    if (c.cut) {
      // Pay pressed again meanwhile is told where the payment runs.
      auto meanwhile = std::make_shared<Press>();
      unawaited(runPress(meanwhile, PaymentRequest{.paymentType = PaymentType::cash, .totalAmount = 12.5}));
      ASSERT_TRUE(waitUntil([&] { return meanwhile->done; }, 10s));
      EXPECT_FALSE(meanwhile->started);
      const QString running = QStringLiteral("Ödeme Master cihazda sürüyor. Master cihazı kontrol edin.");
      ASSERT_TRUE(waitUntil([&] { return alertsOnScreen(view).contains(running); }, 5s))
          << "on screen: " << alertsOnScreen(view).join(u'|').toStdString();
      view.click(testing::firstNamedItem(view.window().contentItem(), "alertButton_close"));
      ASSERT_TRUE(waitUntil([&] { return alertsOnScreen(view).isEmpty(); }, 5s));
      EXPECT_EQ(payments->seen.size(), asked + 1) << "the second press reached the master";
      awaitTask(link->disconnect(), 15s);
    }
    ASSERT_TRUE(waitUntil([&] { return press->done; }, 60s));
    // Every step of the payment has run (the basket reloaded, the loading
    // ended); the answer is what the window shows.
    testing::drainEvents();
    ASSERT_TRUE(waitUntil([&] { return alertsOnScreen(view).contains(c.expected); }, 5s))
        << "on screen: " << alertsOnScreen(view).join(u'|').toStdString();
    EXPECT_EQ(alertsOnScreen(view).size(), 1) << alertsOnScreen(view).join(u'|').toStdString();
    view.frame();
    EXPECT_TRUE(view.window().grabWindow().save(testing::screenshotDir() +
                                                QStringLiteral("/linked_till_payment_outcome_%1x%2.png")
                                                    .arg(c.size.width())
                                                    .arg(c.size.height())));

    // The cashier closes it.
    QQuickItem* close = testing::firstNamedItem(view.window().contentItem(), "alertButton_close");
    ASSERT_NE(close, nullptr);
    view.click(close);
    ASSERT_TRUE(waitUntil([&] { return alertsOnScreen(view).isEmpty(); }, 5s));

    if (c.cut) {
      // The cashier links the till again and pays: the till goes on selling.
      awaitTask(link->connect(), 15s);
      ASSERT_TRUE(waitUntil([&] { return link->status() == SlaveLinkStatus::connected; }, 30s));
      signInFromMaster();
      if (HasFatalFailure()) return;
      auto again = std::make_shared<Press>();
      unawaited(runPress(again, PaymentRequest{.paymentType = PaymentType::creditCard, .totalAmount = 12.5}));
      ASSERT_TRUE(waitUntil([&] { return !payments->held.empty(); }, 30s));
      payments->answer = PaymentResultPayload{PaymentOutcome::completed, std::nullopt, true};
      for (Completer<bool>& held : payments->held) held.complete(true);
      payments->held.clear();
      ASSERT_TRUE(waitUntil([&] { return again->done; }, 60s));
      EXPECT_TRUE(again->started);
    }
    EXPECT_TRUE(view.warnings().isEmpty()) << view.warnings().join(u'\n').toStdString();
  }
}

// Off the LAN the till runs over the relay with a basket of its own; back on
// the LAN it works on the basket the master holds again (no "basket not
// found" until a restart), and a catalogue in error reloads by itself once
// the master is reached again.
TEST_F(LinkedTillsEndToEnd, BackOnTheLanAfterTheRelayTheTillSellsIntoTheMastersBasketAndItsCatalogueComesBack) {
  pairByQr();
  if (HasFatalFailure()) return;
  signInFromMaster();
  if (HasFatalFailure()) return;
  const auto secrets = registryGet<LocalNetworkSecretStore>();
  ASSERT_TRUE(waitUntil([&] {
    return awaitTask(secrets->readToken(QStringLiteral("relay_pairing_id_") + masterId())).has_value();
  }, 30s)) << "no relay pairing to fall back on";
  auto basket = registryGet<BasketCubit>();
  awaitTask(basket->getActiveBasket(), 45s);
  const QString mastersBasket = book->activeBasketOf(masterAuthorization()).id;
  ASSERT_EQ(basket->state().basketId, std::optional<QString>(mastersBasket));

  // The master drops off the LAN: the link falls back to the relay, where
  // the till's calls carry its own session and its sales screen loads the
  // basket that session has.
  const quint16 port = listener->port();
  dropOffLan();
  ASSERT_TRUE(waitUntil([&] {
    return link->status() == SlaveLinkStatus::connected && link->transport() == SlaveLinkTransport::relay;
  }, 90s)) << slaveLinkStatusName(link->status()).toStdString();
  awaitTask(basket->getActiveBasket(), 45s);
  ASSERT_TRUE(basket->state().basketId.has_value());
  EXPECT_NE(*basket->state().basketId, mastersBasket) << "the relay gave the master's own basket";

  // Back on the LAN: the link returns to it and the till to the master's basket.
  ASSERT_TRUE(listenOnLan(port));
  ASSERT_TRUE(waitUntil([&] {
    return link->status() == SlaveLinkStatus::connected && link->transport() == SlaveLinkTransport::local;
  }, 90s)) << slaveLinkStatusName(link->status()).toStdString();
  ASSERT_TRUE(waitUntil([&] { return basket->state().basketId == std::optional<QString>(mastersBasket); }, 30s))
      << "the till kept the relay's basket " << basket->state().basketId.value_or(QString()).toStdString();
  // The cashier's next product goes into that basket.
  AddBasketItemRequest item;
  item.productId = pricedProduct();
  item.basketId = basket->state().basketId;
  const auto added = finished(QStringLiteral("POST"), QStringLiteral("/App/Basket/AddBasketItem"), item.toJson());
  EXPECT_EQ(added->status, 200) << added->failure.toStdString();
  EXPECT_EQ(book->activeBasketOf(masterAuthorization()).lines.size(), 1u);

  // The catalogue fails while the master's back-end does; once the master
  // is reached again it reloads by itself, as the sales screen's recovery has it.
  auto sales = registryGet<SalesCubit>();
  const std::unique_ptr<SalesErrorRecovery> recovery = SalesErrorRecovery::forCubit(sales);
  forwarder->failingPath = QStringLiteral("/App/Product");
  try {
    awaitTask(sales->loadProductsByCategory({.forceReload = true}), 60s);
  } catch (const std::exception&) {
    // The catalogue's state tells it.
  }
  ASSERT_TRUE(sales->state().isError());
  forwarder->failingPath.clear();
  forwarder->seen.clear();
  dropOffLan();
  ASSERT_TRUE(waitUntil([&] { return link->status() != SlaveLinkStatus::connected; }, 30s));
  ASSERT_TRUE(listenOnLan(port));
  ASSERT_TRUE(waitUntil([&] { return sales->state().isLoaded(); }, 90s))
      << "the catalogue stayed in its error; link " << slaveLinkStatusName(link->status()).toStdString()
      << ", the master was asked: " << QStringList(forwarder->seen.begin(), forwarder->seen.end()).join(u',').toStdString()
      << ", catalogue calls to the back-end: " << server.requestsTo(QStringLiteral("/App/Product/ListProductByCategory")).size();
  recovery->dispose();
}

// How a pairing ends: the master removes the till from its list, or the
// till forgets the master.
enum class Unpairing { removedOnMaster, forgottenOnTill };

class LinkedTillsUnpairing : public LinkedTillsEndToEnd, public ::testing::WithParamInterface<Unpairing> {};

TEST_P(LinkedTillsUnpairing, TheTillGoesBackToItsOwnModeWithoutTheLinksTokens) {
  pairByQr();
  if (HasFatalFailure()) return;
  signInFromMaster();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(storedLinkToken().has_value());
  const QString master = masterId();

  if (GetParam() == Unpairing::removedOnMaster) {
    ASSERT_TRUE(awaitTask(world.registry->remove(deviceId())));
    // The till learns it when it next signs in: the master refuses it as not
    // paired (4403), and after the third refusal the till drops the pairing.
    const quint16 port = listener->port();
    dropOffLan();
    ASSERT_TRUE(listenOnLan(port));
    ASSERT_TRUE(waitUntil([&] { return link->status() == SlaveLinkStatus::removed; }, 60s))
        << slaveLinkStatusName(link->status()).toStdString();
  } else {
    awaitTask(link->forgetSaved(master), 15s);
    ASSERT_TRUE(waitUntil([&] { return link->status() == SlaveLinkStatus::unpaired; }, 15s))
        << slaveLinkStatusName(link->status()).toStdString();
  }

  EXPECT_EQ(mode(), SessionMode::PosMode);
  EXPECT_FALSE(awaitTask(link->hasPairing()));
  EXPECT_TRUE(awaitTask(link->savedPairings()).empty());
  EXPECT_EQ(storedLinkToken(), std::nullopt) << "the link's token outlived the pairing";
  // Calls no longer go to the master.
  const std::size_t atMaster = forwarder->seen.size();
  finished(QStringLiteral("GET"), QStringLiteral("/App/Basket/GetActiveBasket"));
  EXPECT_EQ(forwarder->seen.size(), atMaster);
}

INSTANTIATE_TEST_SUITE_P(Ways, LinkedTillsUnpairing,
                         ::testing::Values(Unpairing::removedOnMaster, Unpairing::forgottenOnTill),
                         [](const ::testing::TestParamInfo<Unpairing>& info) {
                           return info.param == Unpairing::removedOnMaster ? "RemovedOnTheMaster"
                                                                           : "ForgottenOnTheTill";
                         });

}  // namespace
}  // namespace oklavo
