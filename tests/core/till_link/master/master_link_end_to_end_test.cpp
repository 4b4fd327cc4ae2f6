// A linked till against the master's own parts, end to end on loopback: the
// master's cashier scans the till's QR (the pairing service approves it), the
// till pairs over the LAN (its token comes back encrypted), signs in with the
// key of that token, and its back-end calls are forwarded by the master to
// the simulated back-end with the master's own credentials, a call outside
// the table of forwarded calls reaching nothing; once the master forgets it,
// the till is refused at sign-in.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/till_link/master/local_master_server.h"
#include "core/till_link/master/master_api_forwarder.h"
#include "core/till_link/master/master_pairing_service.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/pairing_token_cipher.h"
#include "testing/backend/backend_server.h"
#include "tests/core/till_link/master/master_test_peers.h"
#include "tests/core/till_link/master/master_test_world.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::TestSlave;

class BackEndAt final : public MasterApiBaseUrlProvider {
 public:
  explicit BackEndAt(QString url) : url_(std::move(url)) {}
  std::optional<QString> resolve() const override { return url_; }

 private:
  QString url_;
};

class MastersOwnToken final : public MasterSessionProvider {
 public:
  std::optional<SlaveSessionSnapshot> snapshot() const override { return std::nullopt; }
  std::optional<QString> authorizationFor(const QString&) const override {
    return QStringLiteral("Bearer master-own-token");
  }
  QCoro::Task<bool> refresh() override { co_return false; }
};

class MasterLinkEndToEnd : public ::testing::Test {
 protected:
  MasterLinkEndToEnd() {
    EXPECT_TRUE(backend.listen());
    backend.route(QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit"), [](const sim::SimRequest& r) {
      return sim::SimResponse::json(200, {{"auth", r.header(QStringLiteral("authorization")).value_or(QString()).toStdString()}});
    });
    pairing = std::make_shared<QrMasterPairingService>(
        QrMasterPairingService::Deps{world.registry, world.settings, nullptr, {}, &world.clock, &world.clock});
    LocalMasterServer::Options options;
    options.registry = world.registry;
    options.pairing = pairing;
    options.settings = world.settings;
    options.api = std::make_shared<MasterApiForwarder>(std::make_shared<BackEndAt>(backend.baseUrl()),
                                                       std::make_shared<MastersOwnToken>());
    options.deduplicator = std::make_shared<MasterRequestDeduplicator>(world.records, &world.clock, &world.clock);
    options.slaveLimit = []() -> QCoro::Task<std::optional<int>> { co_return 4; };
    options.clock = &world.clock;
    options.timers = &world.clock;
    server = std::make_shared<LocalMasterServer>(std::move(options));
  }
  ~MasterLinkEndToEnd() override { awaitTask(server->dispose()); }

  testing::MasterTestWorld world;
  sim::BackendServer backend;
  std::shared_ptr<QrMasterPairingService> pairing;
  std::shared_ptr<LocalMasterServer> server;
  testing::LoopbackMasterListener listener{[this] { return server; }};
};

TEST_F(MasterLinkEndToEnd, AScannedTillPairsSignsInHasItsCallsForwardedAndIsRefusedOnceForgotten) {
  const PairingQrPayload qr{"slave-e2e-1", "Kasa 5", std::string(43, 'e')};
  // The cashier scans the till's code.
  const PairingInspection read = awaitTask(pairing->inspect(QString::fromStdString(qr.encode())));
  ASSERT_TRUE(std::holds_alternative<PairingInspected>(read));
  pairing->approve(std::get<PairingInspected>(read).payload);

  // The till's PAIR, signed with the key both derive from the QR's secret.
  TestSlave pairer(qr.deviceId, MessageSigner::derivePairingKey(qr.deviceId, qr.secret));
  pairer.connect(listener.address());
  pairer.send(LocalMessageType::pair, Json::object(), "pair-1");
  const auto ok = pairer.next();
  ASSERT_TRUE(ok.has_value());
  ASSERT_EQ(ok->type, LocalMessageType::pairOk);
  const std::string masterId = ok->payload["master_id"].get<std::string>();
  EXPECT_EQ(QString::fromStdString(masterId), awaitTask(world.settings->load()).masterId);
  const auto token = awaitTask(PairingTokenCipher::decrypt(qr.deviceId, ok->payload["token_enc"].get<std::string>(),
                                                           MessageSigner::derivePairingEncryptionKey(qr.deviceId, qr.secret),
                                                           std::string("pair-1")));
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(pairer.closedWith(), 1000);

  // Signed in with its new token; a forwarded call carries the master's
  // credentials, one outside the table is refused without reaching anything.
  TestSlave till(qr.deviceId, MessageSigner::deriveKey(qr.deviceId, masterId, *token));
  till.connect(listener.address());
  till.auth();
  const auto signedIn = till.next();
  ASSERT_TRUE(signedIn.has_value());
  ASSERT_EQ(signedIn->type, LocalMessageType::authOk);
  const std::size_t before = backend.requests().size();
  till.send(LocalMessageType::apiRequest,
            ApiRequestPayload{QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit"),
                              {{QStringLiteral("Authorization"), {QStringLiteral("Bearer the-tills-own")}}}, {}}
                .toJson(),
            "api-1");
  const auto answer = till.next(std::chrono::seconds(10));
  ASSERT_TRUE(answer.has_value());
  ASSERT_EQ(answer->type, LocalMessageType::apiResponse);
  const auto response = ApiResponsePayload::tryParse(answer->payload);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(nlohmann::json::parse(response->body.toStdString())["auth"], "Bearer master-own-token");
  till.send(LocalMessageType::apiRequest,
            ApiRequestPayload{QStringLiteral("POST"), QStringLiteral("/App/SalesPoint/LinkedDevice/OpenPairing"), {}, "{}"}
                .toJson(),
            "api-2");
  const auto refused = till.next(std::chrono::seconds(10));
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(ApiResponsePayload::tryParse(refused->payload)->status, 403);
  EXPECT_EQ(backend.requests().size(), before + 1);

  // Forgotten by the master: its next sign-in gets the refusal only.
  till.transport->close(1000);
  ASSERT_TRUE(awaitTask(world.registry->remove(QString::fromStdString(qr.deviceId))));
  TestSlave again(qr.deviceId, MessageSigner::deriveKey(qr.deviceId, masterId, *token), till.counter);
  again.connect(listener.address());
  again.auth();
  EXPECT_EQ(again.closedWith(), 4403);
}

}  // namespace
}  // namespace oklavo
