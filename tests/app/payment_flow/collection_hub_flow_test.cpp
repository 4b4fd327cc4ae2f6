// The collection hub against the simulated back-end: a collection pushed to
// the POS till opens the partner app or the terminal, its outcome is
// confirmed back, the pushed result is shown; repeats and relayed outcomes
// change nothing.

#include "tests/app/payment_flow/payment_flow_world.h"

#include "core/hub/collection_persistent_hub_events.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using sim::SimHub;
using testing::awaitTask;
using testing::waitUntil;

// Drives the hub event handler through a simulated hub and checks what reaches the outside:
// launches, back-end records, alerts and confirmation pulses. Each test that pushes a collection
// first picks the integration, which decides where it goes: tesvo ends in the partner fake, pavo
// in the terminal fake. Setup swaps both fakes into the locator before the hubs start, and the
// tests read the same instances afterwards. Pushes are handled asynchronously, so a test waits for
// a visible effect before it asserts; outcomes travel the other way through confirm().
class CollectionHubFlow : public testing::PaymentFlowWorld {
 protected:
  struct RecordingPartner : PartnerPaymentLauncher {
    std::vector<QString> launched;
    bool fail = false;
    QCoro::Task<void> launchPaymentApp(QString saleId, PaymentType) override {
      launched.push_back(saleId);
      co_return;
    }
    // Records the id before it may throw, so a test can wait for the launch attempt even when that
    // attempt fails.
    QCoro::Task<void> launchPaymentAppWithoutContext(QString id) override {
      launched.push_back(id);
      if (fail) throw std::runtime_error("Tesvo bağlantısı açılamadı");
      // The fake opens the loading itself, as a launch that succeeded. The loading check in the
      // partner app test therefore shows that it was left open, not that the hub code opened it.
      PaymentHandlerService::showPaymentLoading();
      co_return;
    }
  };
  struct RecordingDevice : LocalDevicePaymentRunner {
    std::vector<std::pair<QString, double>> collections;
    QCoro::Task<void> runSale(Sale) override { co_return; }
    QCoro::Task<void> runCollection(std::shared_ptr<const PaymentDeviceGateway>, QString id, double amount) override {
      collections.emplace_back(id, amount);
      co_return;
    }
  };

  void SetUp() override {
    PaymentFlowWorld::SetUp();
    auto& r = Locator::instance();
    // In place of the registry's own partner app launcher.
    r.unregister<PartnerPaymentLauncher>();
    // The factory hands out the fixture's own object, so what the till's code launches is what the
    // test reads from partner. The earlier registration has to be removed first.
    r.registerSingleton<PartnerPaymentLauncher>([this]() -> std::shared_ptr<PartnerPaymentLauncher> { return partner; });
    r.unregister<LocalDevicePaymentRunner>();
    r.registerSingleton<LocalDevicePaymentRunner>([this]() -> std::shared_ptr<LocalDevicePaymentRunner> { return device; });
    // Comes after both replacements, so nothing started here can pick up the real launcher or
    // runner.
    startHubs();
    CollectionConfirmedNotifier::value().addListener([this](const CollectionConfirmedRecord& r) {
      // The notifier also fires when its value is cleared. Counting only a set record makes one
      // confirmation count once: set gives 1, the clearing that follows leaves it at 1.
      if (r) ++pulses;
    });
  }

  static std::shared_ptr<hub::CollectionPersistentHubEvents> events() {
    return Locator::instance().get<hub::CollectionPersistentHubEvents>();
  }

  // Runs a confirm; false when it failed.
  bool confirm(const QString& id, bool success) {
    // A coroutine lambda without captures: the handler and the request are by-value parameters, so
    // they live in the coroutine frame across the suspension.
    auto run = [](std::shared_ptr<hub::CollectionPersistentHubEvents> e, CommitInvoiceCollectionRequest r) -> QCoro::Task<bool> {
      try {
        co_await e->confirmCollection(std::move(r));
      } catch (const std::exception&) {
        co_return false;
      }
      co_return true;
    };
    return awaitTask(run(events(), CommitInvoiceCollectionRequest{id, success}), 10s);
  }

  std::shared_ptr<RecordingPartner> partner = std::make_shared<RecordingPartner>();
  std::shared_ptr<RecordingDevice> device = std::make_shared<RecordingDevice>();
  int pulses = 0;
};

TEST_F(CollectionHubFlow, APartnerAppCollectionIsOpenedConfirmedAndShown) {
  useIntegration(PosIntegrationType::tesvo);
  const QString id = payments->openCollection(owner, 150);
  hubs->push(SimHub::collection, owner, QStringLiteral("InitiatedInvoiceCollection"), sim::Json{{"Id", id.toStdString()}, {"Amount", 150}});
  // Waiting for the size first also makes the index below valid.
  ASSERT_TRUE(waitUntil([&] { return partner->launched.size() == 1; }, 10s));
  EXPECT_EQ(partner->launched[0], id);
  EXPECT_EQ(events()->store().pendingCollectionId(), id);
  EXPECT_TRUE(PaymentHandlerService::paymentLoadingActive());

  EXPECT_TRUE(confirm(id, true));
  // Can be read without waiting, because confirm() returns only once the commit has finished.
  EXPECT_EQ(payments->collections().at(id).isSuccessPayment, true);
  ASSERT_TRUE(waitUntil([&] { return pulses == 1; }, 10s));
  ASSERT_TRUE(waitUntil([] { return alertShown(AppAlert::Kind::Success, QStringLiteral("Tahsilat başarıyla tamamlandı.")); }, 5s));
  // The pulse ends on its own.
  ASSERT_TRUE(waitUntil([] { return !CollectionConfirmedNotifier::value().value(); }, 5s));

  // A second outcome for the same collection is refused by the back-end.
  EXPECT_FALSE(confirm(id, false));
  // The refused failure must not overwrite the success already recorded.
  EXPECT_EQ(payments->collections().at(id).isSuccessPayment, true);
}

TEST_F(CollectionHubFlow, ATerminalCollectionGetsItsAmountWhateverTheKeyCase) {
  useIntegration(PosIntegrationType::pavo);
  // The first payload has capitalised keys and the second a lower-case id without an amount. The
  // second must still reach the terminal, with 0.0, rather than be dropped.
  const struct {
    sim::Json payload;
    double amount;
  } cases[] = {
      {sim::Json{{"Id", "c-1"}, {"Amount", 75.5}}, 75.5},
      {sim::Json{{"id", "c-2"}}, 0.0},
  };
  for (const auto& c : cases) hubs->push(SimHub::collection, owner, QStringLiteral("InitiatedInvoiceCollection"), c.payload);
  ASSERT_TRUE(waitUntil([&] { return device->collections.size() == 2; }, 10s));
  // Compared by index, so this also requires the terminal runs to follow the order of the pushes.
  EXPECT_EQ(device->collections[0], std::make_pair(QStringLiteral("c-1"), 75.5));
  EXPECT_EQ(device->collections[1], std::make_pair(QStringLiteral("c-2"), 0.0));
  EXPECT_TRUE(partner->launched.empty());
}

TEST_F(CollectionHubFlow, AFailedLaunchUndoesThePendingCollection) {
  useIntegration(PosIntegrationType::tesvo);
  partner->fail = true;
  // Opened by the test, since the failing fake throws before it would do so. Without this, the
  // wait for the loading to close would pass at once and prove nothing.
  PaymentHandlerService::showPaymentLoading();
  hubs->push(SimHub::collection, owner, QStringLiteral("InitiatedInvoiceCollection"), sim::Json{{"id", "c-9"}, {"amount", 10}});
  ASSERT_TRUE(waitUntil([&] { return partner->launched.size() == 1; }, 10s));
  ASSERT_TRUE(waitUntil([] { return !PaymentHandlerService::paymentLoadingActive(); }, 5s));
  EXPECT_FALSE(events()->store().pendingCollectionId().has_value());
}

TEST_F(CollectionHubFlow, RepeatsRelayedOutcomesAndBadPushesChangeNothing) {
  useIntegration(PosIntegrationType::tesvo);
  // The same message twice: one launch.
  const sim::Json envelope = sim::SimHubs::envelope(QStringLiteral("InitiatedInvoiceCollection"), sim::Json{{"id", "c-5"}, {"amount", 5}});
  // One envelope object is pushed both times, so the two deliveries are identical in every field.
  hubs->pushEnvelope(SimHub::collection, owner, envelope, false);
  hubs->pushEnvelope(SimHub::collection, owner, envelope, false);
  // No id, an unknown type, an outcome over the relay.
  hubs->push(SimHub::collection, owner, QStringLiteral("InitiatedInvoiceCollection"), sim::Json{{"amount", 5}});
  hubs->push(SimHub::collection, owner, QStringLiteral("SomethingElse"), sim::Json::object());
  // Enters the handler directly instead of through the simulated hub. Although it reports a
  // success, it must not raise a pulse on this till.
  events()->receiveRelayed(sim::SimHubs::envelope(QStringLiteral("CollectionConfirmed"), sim::Json{{"isSuccess", true}}));
  // Four pushes went through the hub: the repeated message twice, the one without an id and the
  // unknown type. Waiting for four confirmations shows that ignored messages are acknowledged too.
  ASSERT_TRUE(waitUntil([&] { return hubs->confirmedIds().size() >= 4; }, 10s));
  // The checks below expect that nothing more happened, so work still queued has to run first;
  // otherwise a late launch or pulse would go unnoticed.
  testing::drainEvents();
  EXPECT_EQ(partner->launched, std::vector<QString>{QStringLiteral("c-5")});
  EXPECT_EQ(pulses, 0);

  // The success flag in its other spellings; none at all is a failure.
  const struct {
    sim::Json payload;
    std::optional<bool> success;
  } flags[] = {
      {sim::Json{{"IsSuccess", true}}, true},
      {sim::Json{{"isSuccessPayment", false}, {"IsSuccess", true}}, false},
      {sim::Json{{"IsSuccessPayment", "true"}}, std::nullopt},
      {sim::Json::object(), std::nullopt},
  };
  // Read row by row: IsSuccess alone is accepted, isSuccessPayment wins when both are present
  // (false against true gives false), and the text "true" is not taken as a boolean, so it yields
  // no value, as an empty payload does.
  for (const auto& f : flags) EXPECT_EQ(hub::CollectionPersistentHubEvents::resolveCollectionConfirmedSuccess(f.payload), f.success);
  // Carries no flag, so the resolver has no value to give; the till must then show the warning
  // rather than a success.
  hubs->push(SimHub::collection, owner, QStringLiteral("CollectionConfirmed"), sim::Json::object());
  ASSERT_TRUE(waitUntil([] { return alertShown(AppAlert::Kind::Warning, QStringLiteral("Tahsilat tamamlanamadı.")); }, 5s));
}

TEST_F(CollectionHubFlow, AnInitiatedCollectionSendsOnlyTheKeysItHas) {
  auto run = [](std::shared_ptr<hub::CollectionPersistentHubEvents> e) -> QCoro::Task<void> {
    const QStringList invoices = {QStringLiteral("inv-1"), QStringLiteral("inv-2")};
    co_await e->initiateInvoiceCollection(invoices, CollectionType::collection, QString(), QString(), 200);
  };
  awaitTask(run(events()), 10s);
  const auto sent = hubs->invocationsOf(SimHub::collection, QStringLiteral("SendDeviceMessage"));
  ASSERT_EQ(sent.size(), 1u);
  const sim::Json payload = sent[0].arguments[0]["payload"];
  EXPECT_FALSE(payload.contains("description"));
  EXPECT_FALSE(payload.contains("partyId"));
  // The collection type travels as a number, not as its name.
  EXPECT_EQ(payload["collectionType"], 1);
  ASSERT_EQ(payments->collections().size(), 1u);
  EXPECT_EQ(payments->collections().begin()->second.invoiceIds, (QStringList{QStringLiteral("inv-1"), QStringLiteral("inv-2")}));
}

TEST_F(CollectionHubFlow, ARelayedConfirmThatCannotGoBackIsCommittedOverRest) {
  const QString id = payments->openCollection(owner, 40);
  // The stored pairing id is what marks this collection as relayed from another device.
  ASSERT_TRUE(awaitTask(events()->store().setCollectionPairingId(id, QStringLiteral("pair-1"))));
  ASSERT_TRUE(confirm(id, true)) << "the first commit goes over REST";
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Party/CommitInvoiceCollection")).size(), 1u);
  EXPECT_FALSE(events()->store().storedCollectionPairingId().has_value());
  // The successful commit cleared the pairing id, so it is stored again to send the second confirm
  // down the same path.
  ASSERT_TRUE(awaitTask(events()->store().setCollectionPairingId(id, QStringLiteral("pair-1"))));
  EXPECT_TRUE(confirm(id, true)) << "an already finalised collection counts as committed";
  // The repeat did reach the back-end, 2 requests in all; the till did not answer it from memory.
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Party/CommitInvoiceCollection")).size(), 2u);
  EXPECT_FALSE(events()->store().storedCollectionPairingId().has_value());
  // No device message was sent, so REST alone carried both outcomes.
  EXPECT_TRUE(hubs->invocationsOf(SimHub::collection, QStringLiteral("SendDeviceMessage")).empty());
}

}  // namespace
}  // namespace oklavo
