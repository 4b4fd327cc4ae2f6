// Pairing a linked till on the master over the master's own registry and
// settings (a database in a temporary folder) and a standby waker played by
// the test: the QR read, the approval and its keys, the grant that both of
// two PAIRs share, the 120 s life of an approval on the test's clock, and
// the wakes sent while the till has not paired (or paired over the LAN before
// any wake reached it).

#include <gtest/gtest.h>

#include "core/till_link/master/master_pairing_service.h"
#include "core/till_link/signed_message_codec.h"
#include "tests/core/till_link/master/master_test_world.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

PairingQrPayload slaveQr(std::string deviceId = "slave-till-0001") {
  return PairingQrPayload{std::move(deviceId), "Kasa 2", std::string(43, 'q')};
}

class QrMasterPairingServiceTest : public ::testing::Test {
 protected:
  std::shared_ptr<QrMasterPairingService> make(bool withWaker) {
    QrMasterPairingService::Deps d;
    d.registry = world.registry;
    d.settings = world.settings;
    if (withWaker) {
      d.standbyWaker = [this]() -> QrMasterPairingService::StandbyWaker {
        return [this](QString roomId, QString frame) -> QCoro::Task<bool> {
          wakes.emplace_back(roomId, frame);
          co_return deliver;
        };
      };
    }
    d.clock = &world.clock;
    d.timers = &world.clock;
    auto service = std::make_shared<QrMasterPairingService>(std::move(d));
    subscription = service->progress().listen([this](const PairingProgress& e) { events.push_back(e); });
    return service;
  }

  testing::MasterTestWorld world;
  std::vector<PairingProgress> events;
  std::vector<std::pair<QString, QString>> wakes;
  // Whether the standby hub had anybody in the room to hand a wake to.
  bool deliver = true;
  std::unique_ptr<EventSubscription> subscription;
};

TEST_F(QrMasterPairingServiceTest, ReadsOnlyAPairingQrOfAnUnreservedDevice) {
  const auto service = make(false);
  const PairingQrPayload qr = slaveQr();
  EXPECT_EQ(awaitTask(service->inspect(QString::fromStdString(qr.encode()))), PairingInspection(PairingInspected{qr}));
  for (const QString& text : {QStringLiteral("not a qr"), QStringLiteral("{}"), QString(),
                              QString::fromStdString(slaveQr("till.previous").encode())}) {
    EXPECT_EQ(awaitTask(service->inspect(text)), PairingInspection(PairingInvalidQr{})) << text.toStdString();
  }
}

TEST_F(QrMasterPairingServiceTest, TwoPairsOfOneTillShareOneGrantAndItsTokenIsRegistered) {
  const auto service = make(false);
  const PairingQrPayload qr = slaveQr();
  const QString id = QString::fromStdString(qr.deviceId);
  EXPECT_FALSE(service->pairingKeyFor(id));
  const QDateTime expires = service->approve(qr);
  EXPECT_EQ(expires, world.clock.now().addSecs(120));
  EXPECT_EQ(service->pairingKeyFor(id), MessageSigner::derivePairingKey(qr.deviceId, qr.secret));
  EXPECT_EQ(service->pairingEncryptionKeyFor(id), MessageSigner::derivePairingEncryptionKey(qr.deviceId, qr.secret));

  std::optional<PairingResult> first;
  std::optional<PairingResult> second;
  auto pair = [](std::shared_ptr<QrMasterPairingService> s, QString d, std::optional<PairingResult>* out) -> QCoro::Task<void> {
    *out = co_await s->complete(d);
  };
  pair(service, id, &first);
  pair(service, id, &second);
  ASSERT_TRUE(testing::waitUntil([&] { return first && second; }));
  const auto* granted = std::get_if<PairingGranted>(&*first);
  ASSERT_NE(granted, nullptr);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(granted->masterId, awaitTask(world.settings->load()).masterId);
  EXPECT_EQ(granted->token.size(), 43);
  const std::optional<DeviceCredentials> stored = awaitTask(world.registry->credentialsFor(id));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->currentKey, MessageSigner::deriveKey(qr.deviceId, granted->masterId.toStdString(),
                                                         granted->token.toStdString()));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], PairingProgress(PairingProgressApproved{id, QStringLiteral("Kasa 2")}));
  EXPECT_EQ(events[1], PairingProgress(PairingProgressCompleted{id, QStringLiteral("Kasa 2")}));

  // The granted approval lives out its 120 s without an Expired event; a
  // PAIR after that gets nothing.
  world.clock.advance(QrMasterPairingService::kPendingLifetimeMs);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_FALSE(service->hasPending(id));
  EXPECT_EQ(awaitTask(service->complete(id)), PairingResult(PairingFailed{}));
}

TEST_F(QrMasterPairingServiceTest, AnApprovalLapsesAfter120SecondsAndAScanAgainStartsItAfresh) {
  const auto service = make(false);
  const PairingQrPayload qr = slaveQr();
  const QString id = QString::fromStdString(qr.deviceId);
  service->approve(qr);
  world.clock.advance(100'000);
  // The same QR again: a fresh 120 s, and no Expired for the first.
  service->approve(qr);
  world.clock.advance(100'000);
  EXPECT_TRUE(service->pairingKeyFor(id));
  world.clock.advance(20'000);
  EXPECT_FALSE(service->pairingKeyFor(id));
  EXPECT_EQ(awaitTask(service->complete(id)), PairingResult(PairingFailed{}));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2], PairingProgress(PairingProgressExpired{id}));
  EXPECT_FALSE(awaitTask(world.registry->credentialsFor(id)));

  // Discarded: gone at once, with no event.
  service->approve(qr);
  service->discard(id);
  EXPECT_FALSE(service->pairingKeyFor(id));
  world.clock.advance(QrMasterPairingService::kPendingLifetimeMs);
  EXPECT_EQ(events.size(), 4u);
}

TEST_F(QrMasterPairingServiceTest, WakesTheWaitingTillEveryFiveSecondsUntilItPairs) {
  const auto service = make(true);
  const PairingQrPayload qr = slaveQr();
  const QString id = QString::fromStdString(qr.deviceId);
  service->approve(qr);
  ASSERT_TRUE(testing::waitUntil([&] { return wakes.size() == 1; }));
  const LinkKey wakeKey = MessageSigner::deriveStandbyWakeKey(qr.deviceId, qr.secret);
  EXPECT_EQ(wakes[0].first, QString::fromStdString(MessageSigner::deriveRelayRoomId(qr.deviceId, qr.secret)));
  const MessageVerification verdict =
      SignedMessageCodec::verify(MessageDirection::masterToSlave, wakeKey, 0, wakes[0].second.toStdString());
  const auto* accepted = std::get_if<MessageAccepted>(&verdict);
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(accepted->envelope.type, LocalMessageType::standbyWake);
  EXPECT_EQ(accepted->envelope.deviceId, qr.deviceId);
  EXPECT_TRUE(accepted->envelope.payload.contains("nonce"));
  world.clock.advance(QrMasterPairingService::kWakeIntervalMs);
  ASSERT_TRUE(testing::waitUntil([&] { return wakes.size() == 2; }));
  EXPECT_NE(wakes[0].second, wakes[1].second);
  // Paired: no more wakes.
  ASSERT_TRUE(std::holds_alternative<PairingGranted>(awaitTask(service->complete(id))));
  for (int i = 0; i < 3; ++i) {
    world.clock.advance(QrMasterPairingService::kWakeIntervalMs);
    testing::drainEvents();
  }
  EXPECT_EQ(wakes.size(), 2u);
}

// Paired over the LAN before a wake reached it, the till still waits in its
// standby room for its relay pairing: the wakes go on until one is
// delivered, and then stop.
TEST_F(QrMasterPairingServiceTest, ATillPairedOverTheLanBeforeAnyWakeReachedItIsWokenOnceMore) {
  const auto service = make(true);
  const PairingQrPayload qr = slaveQr();
  const QString id = QString::fromStdString(qr.deviceId);
  deliver = false;
  service->approve(qr);
  ASSERT_TRUE(testing::waitUntil([&] { return wakes.size() == 1; }));
  ASSERT_TRUE(std::holds_alternative<PairingGranted>(awaitTask(service->complete(id))));
  world.clock.advance(QrMasterPairingService::kWakeIntervalMs);
  ASSERT_TRUE(testing::waitUntil([&] { return wakes.size() == 2; }));
  deliver = true;
  world.clock.advance(QrMasterPairingService::kWakeIntervalMs);
  ASSERT_TRUE(testing::waitUntil([&] { return wakes.size() == 3; }));
  const MessageVerification verdict = SignedMessageCodec::verify(
      MessageDirection::masterToSlave, MessageSigner::deriveStandbyWakeKey(qr.deviceId, qr.secret), 0,
      wakes[2].second.toStdString());
  EXPECT_NE(std::get_if<MessageAccepted>(&verdict), nullptr);
  for (int i = 0; i < 4; ++i) {
    world.clock.advance(QrMasterPairingService::kWakeIntervalMs);
    testing::drainEvents();
  }
  EXPECT_EQ(wakes.size(), 3u);
}

TEST_F(QrMasterPairingServiceTest, WithoutARelayCoordinatorNoWakeIsSentAndTheTillStillPairs) {
  const auto service = make(false);
  const PairingQrPayload qr = slaveQr();
  service->approve(qr);
  world.clock.advance(QrMasterPairingService::kWakeIntervalMs * 3);
  testing::drainEvents();
  EXPECT_TRUE(wakes.empty());
  EXPECT_TRUE(std::holds_alternative<PairingGranted>(awaitTask(service->complete(QString::fromStdString(qr.deviceId)))));
}

}  // namespace
}  // namespace oklavo
