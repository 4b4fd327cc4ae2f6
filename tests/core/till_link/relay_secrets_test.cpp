// After a whole relay pairing (registered, claimed, both tills connected and
// talking) no token, key or pairing secret is in the plain settings file or
// in the relay diagnostics log; the secrets are in the secure storages.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/cache/secure_storage.h"
#include "core/cache/token_cache.h"
#include "core/config/diagnostic_switches.h"
#include "core/diagnostics/relay_file_log.h"
#include "core/till_link/link_secret_store.h"
#include "tests/core/till_link/relay_hub_test_world.h"

namespace oklavo::relay {
namespace {

using namespace std::chrono_literals;
using namespace testworld;

// Puts a pairing's secrets through file-backed stores, lets a master and a slave client talk over
// the hub, and then searches the written files for each secret. The plain settings, the token
// storage and the link storage each get their own file under the fixture's path(), so a value that
// lands in the wrong place can be told apart. Files are read after both clients are disposed and
// the log is flushed. An unreadable file yields an empty text here, which would pass any check for
// absence, so the test first looks for something each searched file must contain.
QString relaySecretsFileText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

class RelaySecretsTest : public testworld::RelayLogTest {};

TEST_F(RelaySecretsTest, AFullPairingLeavesNoSecretInTheSettingsFileOrTheLog) {
  RelayWorld world;
  // Separate from world.settings: this cache writes to a file the test can read. The token cache
  // and the pairing source below both share it, so whatever they put in plain settings is
  // searched.
  auto settings = std::make_shared<CacheService>(path("settings.json"));
  awaitTask(settings->init());
  auto tokens = std::make_shared<TokenCache>(settings, std::make_shared<FileSecureStorage>(path("tokens.json")),
                                             ErrorReportSessionHooks{});
  awaitTask(tokens->init());
  ASSERT_TRUE(awaitTask(tokens->setUserToken(world.masterToken)));
  auto secrets = std::make_shared<SecureLocalNetworkSecretStore>(std::make_shared<FileSecureStorage>(path("link.json")));

  // The slave's saved pairing with its device token, and its QR secret.
  const SlaveSavedPairing saved{QStringLiteral("slave-7"), QStringLiteral("master-1"),
                                QString::fromStdString(MessageSigner::generateToken())};
  const QString qrSecret = QString::fromStdString(MessageSigner::generateToken());
  // The lambda holds its own copy of the saved pairing. The relay pairing id and device key go to
  // the secret store instead, through save() below.
  auto credentials = std::make_shared<SecureSlaveRelayCredentialSource>(
      SlavePairingAccess{[saved]() -> QCoro::Task<std::optional<SlaveSavedPairing>> { co_return std::optional(saved); }, {}},
      secrets);

  // The master registers the slave, the slave claims and stores its secrets.
  const QString verifier =
      QString::fromStdString(MessageSigner::deriveRelayVerifier(saved.slaveDeviceId.toStdString(), qrSecret.toStdString()));
  auto pairings = std::make_shared<StoredRelayPairingSource>(settings);
  // Registered directly on the simulated hub, without a registrar, so bind() has to record the
  // pairing id in the settings by hand. That id is later the proof that the settings file was
  // written.
  const QString pairingId = world.relay->openPairing(QStringLiteral("master-user"), saved.masterId, saved.slaveDeviceId,
                                                     QStringLiteral("Kasa 7"), verifier);
  ASSERT_TRUE(awaitTask(pairings->bind(saved.slaveDeviceId, pairingId)));
  // std::get throws if the hub answers with anything but a claim, so a refused claim ends the test
  // here.
  const auto claim = std::get<sim::SimRelayClaim>(world.relay->claim(saved.slaveDeviceId, verifier));
  awaitTask(credentials->save(saved.masterId, claim.pairingId, claim.deviceKey));
  const auto loaded = awaitTask(credentials->load());
  ASSERT_TRUE(loaded.has_value());
  // Issued from the credentials as loaded back, not from the claim itself, so a pairing that was
  // not stored correctly would not get a token.
  const QString slaveToken = *world.relay->issueSlaveToken(loaded->pairingId, loaded->slaveDeviceId, loaded->deviceKey);

  // The master is put together here rather than taken from world.master(), so that it draws its
  // token and its pairings from the file-backed stores under test.
  RelayHubClient::Options masterOptions;
  masterOptions.role = RelayRole::master;
  masterOptions.baseUrls = std::make_shared<testworld::FixedBaseUrl>(world.server.baseUrl());
  masterOptions.tokens = std::make_shared<PinLoginPreferredRelayTokenSource>(pinLoginRelayTokenSource(tokens, settings),
                                                                            salesPointRelayTokenSource(tokens, settings));
  masterOptions.pairings = pairings;
  masterOptions.connectionFactory = RelayWorld::connections();
  auto master = std::make_shared<RelayHubClient>(std::move(masterOptions));
  world.clients.push_back(master);
  auto slave = world.client(RelayRole::slave,
                            std::make_shared<StandbyRelayTokenSource>(
                                std::make_shared<ScriptedTokenSource>(RelayTokenGranted{slaveToken, std::nullopt}), credentials));
  std::vector<Received> sessions;
  // Subscribed before start(), so the session opened by the slave's first frame cannot be missed.
  // The lambda appends to sessions by reference, so the vector is declared ahead of the
  // subscription.
  auto subscription = master->sessions().listen([&](const auto& endpoint) { sessions.push_back(Received::watch(endpoint)); });
  master->start();
  slave->start();
  awaitTask(master->waitConnected(10s));
  awaitTask(slave->waitConnected(10s));
  // Being connected is not enough: the master must also have joined this pairing before the
  // slave's frame is sent to it.
  ASSERT_TRUE(waitUntil([&] { return master->joinedPairingIds().contains(pairingId); }, 10s));
  Received atSlave = Received::watch(slave->openTransport(pairingId));
  awaitTask(atSlave.endpoint->send({QStringLiteral(R"({"type":"AUTH","v":1})")}));
  // The size is tested first, so sessions[0] is read only once it exists.
  ASSERT_TRUE(waitUntil([&] { return sessions.size() == 1 && sessions[0].frames->size() == 1; }, 10s));
  // A refusal on the way, so that error lines are written too.
  try {
    awaitTask(master->sendFrame(QStringLiteral("no-such-pairing"), {QStringLiteral("{}")}));
  } catch (const RelaySendException&) {
  }
  // Both clients are disposed before the flush, so that the lines written while they shut down,
  // such as the slave's lost connection looked for below, are in the file too.
  awaitTask(master->dispose());
  awaitTask(slave->dispose());
  RelayFileLog::flushPending();

  const QStringList secretTexts{world.masterToken, slaveToken, claim.deviceKey, saved.deviceToken, verifier, qrSecret};
  const QString settingsText = relaySecretsFileText(path("settings.json"));
  // The pairing id is no secret and is expected in the plain settings; finding it shows that the
  // search below runs on real content.
  ASSERT_TRUE(settingsText.contains(pairingId)) << "the settings file was not written";
  const QString logText = relaySecretsFileText(RelayFileLog::filePath());
  ASSERT_TRUE(logText.contains(QStringLiteral("RelayDiag: hub rol=master baglandi"))) << "the log was not written";
  ASSERT_TRUE(logText.contains(QStringLiteral("RelayHub: bağlantı düştü rol=slave")));
  // Each secret is looked for in both texts, and an empty one stops the test because its search
  // would prove nothing.
  for (const QString& secret : secretTexts) {
    ASSERT_FALSE(secret.isEmpty());
    EXPECT_FALSE(settingsText.contains(secret)) << "settings file holds a secret";
    EXPECT_FALSE(logText.contains(secret)) << "log holds a secret";
  }
  // The counterpart to the search above: the device key and the master token do appear, as plain
  // text, in the secure storage files. This shows that the values were really stored and that the
  // searched spelling is the one the stores write.
  const QString linkText = relaySecretsFileText(path("link.json"));
  EXPECT_TRUE(linkText.contains(QStringLiteral("local_network_token_relay_device_key_master-1")));
  EXPECT_TRUE(linkText.contains(claim.deviceKey));
  EXPECT_TRUE(relaySecretsFileText(path("tokens.json")).contains(world.masterToken));
}

}  // namespace
}  // namespace oklavo::relay
