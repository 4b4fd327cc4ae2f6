#pragma once
// Two tills on loopback, both from this code: a master built from its own
// parts (LAN listener, session server, de-duplication over its database,
// the payment executor over a payment flow the test plays, collection and
// sales handlers the test scripts) and a linked till's master link with its
// gateways. One manual clock drives both. Either side can be restarted: the
// master over the same database and port, the linked till over the same
// pairing store and settings file.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <nlohmann/json.hpp>

#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/till_link/master/local_master_server.h"
#include "core/till_link/master/master_collection_request_handler.h"
#include "core/till_link/master/master_lan_listener.h"
#include "core/till_link/master/master_payment_executor.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/slave/slave_link_gateways.h"
#include "core/till_link/slave/slave_payment_gateway.h"
#include "tests/core/till_link/master/master_test_world.h"
#include "tests/core/till_link/slave_link_test_peers.h"

namespace oklavo::testing {

// A transport that shows the master every frame a till sent on it.
class FrameWatchingTransport final : public LinkTransport {
 public:
  FrameWatchingTransport(std::shared_ptr<LinkTransport> inner, std::function<void(const QString&)> seen)
      : inner_(std::move(inner)) {
    inner_->listen({[this, seen = std::move(seen)](const LinkFrame& frame) {
                      if (const auto* text = std::get_if<QString>(&frame)) seen(*text);
                      deliver(frame);
                    },
                    [this](const QString& error) { fail(error); }, [this] { finish(); }});
  }
  void send(const QString& frame) override { inner_->send(frame); }
  QCoro::Task<void> close(std::optional<int> code = std::nullopt) override {
    std::shared_ptr<LinkTransport> inner = inner_;
    co_await inner->close(code);
  }
  std::optional<int> closeCode() const override { return inner_->closeCode(); }
  std::optional<QString> closeReason() const override { return inner_->closeReason(); }

 private:
  std::shared_ptr<LinkTransport> inner_;
};

// Collections the test answers.
class ScriptedCollections final : public MasterCollectionRequestHandler {
 public:
  QCoro::Task<CardCollectionOutcome> handle(CardCollectionDeviceRequest request) override {
    seen.push_back(request);
    if (!answer) {
      // Never answered.
      Completer<bool> never;
      pending.push_back(never);
      co_await never.task();
    }
    CardCollectionOutcome out = answer.value_or(CardCollectionOutcome{});
    co_return out;
  }
  std::vector<CardCollectionDeviceRequest> seen;
  std::optional<CardCollectionOutcome> answer;
  std::vector<Completer<bool>> pending;
};

// Sales requests answered with the events the test lists.
class ScriptedSales final : public MasterSalesRequestExecutor {
 public:
  QCoro::Task<void> handle(SalesRelayMessage request, ResultSink onResult) override {
    seen.push_back(request);
    for (const SalesRelayMessage& event : events) {
      SalesRelayMessage copy = event;
      co_await onResult(std::move(copy));
    }
  }
  std::vector<SalesRelayMessage> seen;
  std::vector<SalesRelayMessage> events;
};

struct LinkedTillWorld {
  struct SeenRequest {
    LocalMessageType type;
    std::string requestId;
    qint64 atMs;
  };

  LinkedTillWorld() {
    resetSaleOutcomeNotifiersForTesting();
    masterId = awaitTask(master.settings->load()).masterId;
    awaitTask(master.registry->registerDevice(deviceId, QStringLiteral("Kasa 2"), token));
    startMaster();
    pairings->deviceId = deviceId;
    pairings->add({masterId, QStringLiteral("127.0.0.1"), int(port)}, token);
  }
  ~LinkedTillWorld() {
    stopSlave();
    stopMaster();
    resetSaleOutcomeNotifiersForTesting();
  }

  // ---- master

  void startMaster() {
    dedup = std::make_shared<MasterRequestDeduplicator>(master.records, &master.clock, &master.clock);
    MasterPaymentExecutorDeps d;
    d.screen = []() -> std::function<bool()> {
      return [] { return true; };
    };
    d.basketOnScreen = [this] { return basketOnScreen; };
    d.loadBasket = [this](QString id) -> QCoro::Task<void> {
      basketOnScreen = id;
      co_return;
    };
    // The master's payment flow: a sale starts, and is completed when the
    // test says so.
    d.pay = [this](std::function<bool()>, PaymentRequest request) -> QCoro::Task<bool> {
      paymentsStarted.push_back(request);
      const QString saleId = QStringLiteral("sale-%1").arg(paymentsStarted.size());
      if (request.onSaleStarted) request.onSaleStarted(saleId);
      co_return flowStarts;
    };
    d.timers = &master.clock;
    d.clock = &master.clock;
    payments = std::make_shared<MasterPaymentExecutor>(std::move(d));
    LocalMasterServer::Options options;
    options.registry = master.registry;
    options.settings = master.settings;
    options.payment = payments;
    options.collection = collections;
    options.sales = sales;
    options.deduplicator = dedup;
    options.clock = &master.clock;
    options.timers = &master.clock;
    server = std::make_shared<LocalMasterServer>(std::move(options));
    std::weak_ptr<LocalMasterServer> weak = server;
    MasterLanListener::Handlers handlers;
    handlers.serve = [this, weak](std::shared_ptr<LinkTransport> transport) {
      auto watched = std::make_shared<FrameWatchingTransport>(std::move(transport),
                                                              [this](const QString& frame) { noteFrame(frame); });
      if (auto s = weak.lock()) s->serveTransport(std::move(watched));
    };
    handlers.masterId = [this]() -> QCoro::Task<QString> {
      // A copy: returning the member itself would move it away.
      QString id = masterId;
      co_return id;
    };
    handlers.wake = [](const QString&) { return false; };
    handlers.waitingForAuth = [weak]() -> std::size_t {
      auto s = weak.lock();
      return s ? s->lanTransportsWaitingForAuth() : 0;
    };
    handlers.trimMemory = [this] { ++memoryTrims; };
    listener = std::make_unique<MasterLanListener>(std::move(handlers), &master.clock);
    ASSERT_TRUE(listener->listen(QHostAddress::LocalHost, port));
    port = listener->port();
  }
  void stopMaster() {
    if (listener) listener->close();
    listener.reset();
    if (server) awaitTask(server->dispose());
    server.reset();
  }
  // A master process that ended and started again: its memory is gone, its
  // database and port are the same.
  void restartMaster() {
    stopMaster();
    master.reopen();
    startMaster();
  }
  // The master's payment flow published its sale as completed.
  void completeSale(bool paid) {
    const QString saleId = QStringLiteral("sale-%1").arg(paymentsStarted.size());
    SaleConfirmedNotifier::notifySaleConfirmed(true, SaleConfirmedFields{.isSuccessPayment = paid, .saleId = saleId});
  }

  // ---- linked till

  // A till process that starts: a new link, settings and gateways over the
  // same pairing store and settings file.
  void startSlave() {
    SlaveMasterLink::Options options;
    options.clock = &master.clock;
    options.timers = &master.clock;
    options.networkChanges = [](std::function<void()>) { return std::make_unique<EventSubscription>([] {}); };
    auto resolver = std::make_shared<MasterResolver>(std::make_shared<HttpMasterIdentityProbe>(&master.clock),
                                                     std::make_shared<ListedLocator>());
    link = std::make_shared<SlaveMasterLink>(pairings, resolver, options);
    slaveSettings = std::make_shared<CacheService>(
        [file = slaveSettingsFile]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return file; });
    openPayments = std::make_shared<SettingsOpenPaymentStore>(slaveSettings);
    gateway = std::make_shared<SlavePaymentGateway>(link, openPayments);
    collection = std::make_shared<SlaveLinkCollectionGateway>(link);
    salesRelay = std::make_shared<SlaveLinkSalesRelay>(link, [this](const QString& type, const Json& payload) {
      salesEvents.push_back({type, payload});
    });
    awaitTask(link->start());
  }
  bool slaveConnected(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return waitUntil([&] { return link && link->status() == SlaveLinkStatus::connected; }, timeout);
  }
  // Moves the clock a second at a time until the link is connected again
  // (its reconnect back-off runs on the clock).
  bool reconnected(std::chrono::seconds within = std::chrono::seconds(120)) {
    for (qint64 waited = 0; waited <= within.count(); ++waited) {
      if (waitUntil([&] { return link && link->status() == SlaveLinkStatus::connected; },
                    std::chrono::milliseconds(50))) {
        return true;
      }
      master.clock.advance(1000);
    }
    return false;
  }
  void stopSlave() {
    if (salesRelay) salesRelay->stop();
    salesRelay.reset();
    gateway.reset();
    collection.reset();
    if (link) {
      awaitTask(link->dispose());
      waitUntil([&] { return link.use_count() == 1; }, std::chrono::seconds(10));
    }
    link.reset();
  }

  // Moves the clock in steps of a second, letting both tills answer in
  // between (their pings, the master's waits).
  void pass(std::chrono::milliseconds span) {
    for (qint64 left = span.count(); left > 0; left -= 1000) {
      master.clock.advance(std::min<qint64>(left, 1000));
      drainEvents();
    }
  }

  std::vector<std::string> requestIds(LocalMessageType type) const {
    std::vector<std::string> ids;
    for (const SeenRequest& seen : seenRequests) {
      if (seen.type == type) ids.push_back(seen.requestId);
    }
    return ids;
  }
  std::optional<QString> openPaymentOf(const QString& basketId) {
    auto settings = std::make_shared<CacheService>(
        [file = slaveSettingsFile]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return file; });
    awaitTask(settings->init());
    const auto list = settings->getObjectList<std::pair<QString, QString>>(
        SettingsOpenPaymentStore::kKey, [](const Json& item) {
          return std::make_pair(QString::fromStdString(item.at("basket_id").get<std::string>()),
                                QString::fromStdString(item.at("request_id").get<std::string>()));
        });
    if (!list) return std::nullopt;
    for (const auto& [basket, request] : *list) {
      if (basket == basketId) return request;
    }
    return std::nullopt;
  }

  MasterTestWorld master;
  const QString deviceId = QStringLiteral("slave-1");
  const QString token = QStringLiteral("device-token-of-slave-1-0000000000000000000");
  QString masterId;
  quint16 port = 0;
  std::optional<QString> basketOnScreen = QStringLiteral("b-1");
  std::vector<PaymentRequest> paymentsStarted;
  // Whether the master's payment flow takes the payment (false: it refused
  // before a payment began).
  bool flowStarts = true;
  std::shared_ptr<ScriptedCollections> collections = std::make_shared<ScriptedCollections>();
  std::shared_ptr<ScriptedSales> sales = std::make_shared<ScriptedSales>();
  std::shared_ptr<MasterRequestDeduplicator> dedup;
  std::shared_ptr<MasterPaymentExecutor> payments;
  std::shared_ptr<LocalMasterServer> server;
  std::unique_ptr<MasterLanListener> listener;
  std::vector<SeenRequest> seenRequests;
  // The listener gave a burst's memory back.
  int memoryTrims = 0;

  std::shared_ptr<MemoryPairingStore> pairings = std::make_shared<MemoryPairingStore>();
  std::shared_ptr<InMemoryKeyValueStore> slaveSettingsFile = std::make_shared<InMemoryKeyValueStore>();
  std::shared_ptr<CacheService> slaveSettings;
  std::shared_ptr<SlaveMasterLink> link;
  std::shared_ptr<SettingsOpenPaymentStore> openPayments;
  std::shared_ptr<SlavePaymentGateway> gateway;
  std::shared_ptr<SlaveLinkCollectionGateway> collection;
  std::shared_ptr<SlaveLinkSalesRelay> salesRelay;
  std::vector<SalesRelayMessage> salesEvents;

 private:
  void noteFrame(const QString& frame) {
    const LinkKey key = MessageSigner::deriveKey(deviceId.toStdString(), masterId.toStdString(), token.toStdString());
    const MessageVerification verdict =
        SignedMessageCodec::verify(MessageDirection::slaveToMaster, key, 0, frame.toStdString());
    const auto* accepted = std::get_if<MessageAccepted>(&verdict);
    if (!accepted || !accepted->envelope.requestId) return;
    seenRequests.push_back({accepted->envelope.type, *accepted->envelope.requestId, master.clock.steadyMs()});
  }
};

}  // namespace oklavo::testing
