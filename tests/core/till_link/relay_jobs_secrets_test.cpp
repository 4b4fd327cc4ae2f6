// A pairing enrolled by the registrar, claimed and served by the standby hub
// and then forgotten leaves no token, device key, verifier, QR secret or
// wake frame in the relay diagnostics log, also where calls were refused.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/cache/secure_storage.h"
#include "core/cache/token_cache.h"
#include "core/config/diagnostic_switches.h"
#include "core/diagnostics/relay_file_log.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/master_relay_registrar.h"
#include "core/till_link/relay_pairing_forgetter.h"
#include "core/till_link/signed_message_codec.h"
#include "core/till_link/standby_session.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/support/async.h"

namespace oklavo::relay {
namespace {

using namespace std::chrono_literals;
using namespace testworld;

// Takes one pairing through enrolment, wake, claim, token and forget against a single RelayWorld,
// then searches the log text once at the end. Each stage feeds the next: the registrar stores the
// pairing id, the claim yields the device key, the paired session turns that key into a relay
// token, and the forgetter uses the same key to have the pairing revoked. The order of the stages
// is therefore fixed, and the values to search for stay in locals until the final scan. Two calls
// are made with bad input on the way, so that the log also holds what failed calls write.
class RelayJobsSecretsTest : public testworld::RelayLogTest {};

TEST_F(RelayJobsSecretsTest, EnrolClaimTokensAndForgetLogNoSecret) {
  RelayWorld world;
  const QString slave = QStringLiteral("slave-1");
  const QString qrSecret = QStringLiteral("qr-secret-qr-secret-qr-secret-qr-secret-9");
  // Verifier and room id both come from the device id and the QR secret, so neither side has to be
  // sent the secret itself. The verifier is among the texts searched for at the end, the room id
  // is not.
  const QString verifier =
      QString::fromStdString(MessageSigner::deriveRelayVerifier(slave.toStdString(), qrSecret.toStdString()));
  const QString room = QString::fromStdString(MessageSigner::deriveRelayRoomId(slave.toStdString(), qrSecret.toStdString()));
  const auto base = std::make_shared<FixedBaseUrl>(world.server.baseUrl());

  auto secure = std::make_shared<InMemorySecureStorage>();
  auto tokens = std::make_shared<TokenCache>(world.settings, secure, ErrorReportSessionHooks{});
  awaitTask(tokens->init());
  // Must come before the first enrolment: the registrar's REST client takes its token from this
  // cache through pinLoginRelayTokenSource.
  awaitTask(tokens->setUserToken(world.masterToken));
  MasterRelayRegistrar::Options registrarOptions;
  registrarOptions.settings = world.settings;
  registrarOptions.pairings = world.pairings;
  // Captures base, tokens and world by reference, so all three have to stay declared above the
  // registrar.
  registrarOptions.openPairingClient = [&] {
    return std::make_shared<HttpRelayRestClient>(base, pinLoginRelayTokenSource(tokens, world.settings));
  };
  MasterRelayRegistrar registrar(std::move(registrarOptions));
  // One enrolment the back end refuses (no verifier), then the real one.
  awaitTask(registrar.enroll(slave, QStringLiteral("master-1"), QStringLiteral("Kasa 2"), QString()));
  awaitTask(registrar.enroll(slave, QStringLiteral("master-1"), QStringLiteral("Kasa 2"), verifier));
  // value(0) gives an empty string when nothing was stored, so a failed enrolment stops at the
  // assert instead of reading past the end of the list.
  const QString pairingId = world.pairings->pairingIds().value(0);
  ASSERT_FALSE(pairingId.isEmpty());

  SlaveStandbySession::Options roomOptions;
  roomOptions.join = StandbyJoin{slave, StandbyRoomJoin{room}};
  roomOptions.baseUrls = base;
  roomOptions.connectionFactory = RelayWorld::connections();
  auto waiting = std::make_shared<SlaveStandbySession>(std::move(roomOptions));
  QStringList wakes;
  // Subscribed before start(), so no wake can arrive ahead of the listener. The lambda writes to
  // wakes by reference, which is why the list is declared first.
  auto watch = waiting->wakes().listen([&](const QString& frame) { wakes << frame; });
  waiting->start();
  ASSERT_TRUE(waitUntil([&] { return waiting->isJoined(); }, 10s));
  auto master = world.master();
  master->start();
  ASSERT_TRUE(waitUntil([&] { return master->isConnected(); }, 10s));
  EncodeArguments wakeArgs;
  wakeArgs.counter = QDateTime::currentMSecsSinceEpoch();
  wakeArgs.deviceId = "slave-1";
  wakeArgs.direction = MessageDirection::masterToSlave;
  wakeArgs.type = LocalMessageType::standbyWake;
  wakeArgs.payload = Json{{"nonce", "wake-nonce-1"}};
  // The wake is encoded with a key derived from the same device id and QR secret. The whole frame
  // and its nonce are both searched for later, so a log line quoting just the payload would be
  // caught too.
  const QString wake = QString::fromStdString(
      SignedMessageCodec::encode(wakeArgs, MessageSigner::deriveStandbyWakeKey("slave-1", qrSecret.toStdString())));
  awaitTask(master->wakeStandby(wake, room));
  ASSERT_TRUE(waitUntil([&] { return wakes.size() == 1; }, 10s));
  // The exception is swallowed because the test is after what this claim leaves in the log, not
  // the error itself. The session stays in use: the next claim runs on it with the right verifier.
  try {
    awaitTask(waiting->claim(QStringLiteral("wrong-verifier")));
  } catch (const StandbyException&) {
  }
  const StandbyClaim claimed = awaitTask(waiting->claim(verifier));
  ASSERT_FALSE(claimed.deviceKey.isEmpty());
  awaitTask(waiting->dispose());

  SlaveStandbySession::Options pairedOptions;
  pairedOptions.join = StandbyJoin{slave, StandbyPairedJoin{claimed.pairingId, claimed.deviceKey}};
  pairedOptions.baseUrls = base;
  pairedOptions.connectionFactory = RelayWorld::connections();
  auto paired = std::make_shared<SlaveStandbySession>(std::move(pairedOptions));
  paired->start();
  const RelayTokenResult token = awaitTask(paired->acquire(), 10s);
  ASSERT_TRUE(std::holds_alternative<RelayTokenGranted>(token));
  const QString relayToken = std::get<RelayTokenGranted>(token).token;
  awaitTask(paired->dispose());

  auto secrets = std::make_shared<SecureLocalNetworkSecretStore>(std::make_shared<InMemorySecureStorage>());
  // The forgetter looks its credentials up in this store under keys built from the master id, so
  // the claimed pairing id and device key both have to be there before forget() runs.
  awaitTask(secrets->writeToken(SecureSlaveRelayCredentialSource::pairingIdKey(QStringLiteral("master-1")), claimed.pairingId));
  awaitTask(secrets->writeToken(SecureSlaveRelayCredentialSource::deviceKeyKey(QStringLiteral("master-1")), claimed.deviceKey));
  HubSlavePairingForgetter::Options forgetOptions;
  forgetOptions.secrets = secrets;
  forgetOptions.slaveDeviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("slave-1"); };
  forgetOptions.baseUrls = base;
  forgetOptions.connectionFactory = RelayWorld::connections();
  awaitTask(std::make_shared<HubSlavePairingForgetter>(std::move(forgetOptions))->forget(QStringLiteral("master-1")));
  // Shows that the forget call really reached the hub, so its log lines belong to a completed
  // call.
  EXPECT_TRUE(world.relay->pairing(claimed.pairingId)->revoked);

  const QString log = logText();
  // These expected lines come before the search for secrets, because an empty or misplaced log
  // would pass every check that something is absent.
  ASSERT_TRUE(log.contains(QStringLiteral("RelayDiag: registrar bagladi pairing="))) << "the log was not written";
  ASSERT_TRUE(log.contains(QStringLiteral("RelayDiag: registrar openPairing reddedildi durum=400")));
  ASSERT_TRUE(log.contains(QStringLiteral("RelayDiag: bekleme baglantisi hazir")));
  ASSERT_TRUE(log.contains(QStringLiteral("SlavePairingForgetter: hub unut cagrisi tamam")));
  const QStringList secretTexts{world.masterToken, verifier, qrSecret, claimed.deviceKey, relayToken, wake,
                                QStringLiteral("wake-nonce-1")};
  for (const QString& secret : secretTexts) {
    // Searching for an empty text would say nothing about the log, so a stage that produced no
    // value ends the test here.
    ASSERT_FALSE(secret.isEmpty());
    EXPECT_FALSE(log.contains(secret)) << "log holds a secret";
  }
}

}  // namespace
}  // namespace oklavo::relay
