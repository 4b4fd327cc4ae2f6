/*
 * Runs the device registration against a simulated back end over real HTTP and checks when a
 * request is sent and what it contains. Each test builds a registrar from the fixture's session,
 * secrets and probes, calls it one or more times and then counts the requests that reached the
 * registration path. The registrar remembers the user token it has dealt with, so the tests vary
 * the token, the outcome of the first attempt and the session mode between calls. A last test
 * talks to the endpoint directly, without a registrar, to pin what the simulated back end refuses.
 */
#include "feature/device_registration/public/device_info_registrar.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/service/device_info_service.h"
#include "core/service/network_module.h"
#include "core/session/session_mode_resolver.h"
#include "feature/device_registration/service/device_registration_service.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/device_endpoints.h"
#include "tests/feature/support/session_fixture.h"
#include "tests/support/async.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using sim::ScriptedReply;
using sim::SimResponse;
using testing::awaitTask;
using testing::kFakePosToken;
using testing::kFakeUserToken;
using testing::waitUntil;

const QString kPath = DeviceRegistrationService::kPath;

// Answers from a flag that is read at each call, so a test can turn the till into a linked one and
// back between two registrations.
class FixedSessionMode : public SessionModeResolver {
 public:
  bool slave = false;
  QCoro::Task<SessionModeInfo> resolveSessionInfo() override { co_return SessionModeInfo{.slave = slave, .hubsBypassed = false}; }
};

// Holds one server, client and session per test. Registrars are built on request, because the
// edition and the terminal reader differ between tests.
class DeviceInfoRegistrarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last terminal answer is kept in static state that outlives a test. It is cleared before
    // and after each one, so that an answer from one test cannot fill the body in another.
    DeviceInfoService::resetLastPavoDeviceInfoForTesting();
    // The server has to listen before the client is built below, since the client takes the
    // server's base address.
    ASSERT_TRUE(server_.listen());
    testing::acceptFakeTokens(server_);
    devices_ = sim::registerDeviceEndpoints(server_);
    client_ = NetworkModule::apiClient(server_.baseUrl(), QStringLiteral("1.0.0"), QStringLiteral("POS"));
    session_.setPosToken();
    session_.setUserToken();
  }
  void TearDown() override { DeviceInfoService::resetLastPavoDeviceInfoForTesting(); }

  // Each call gives a registrar with no memory of earlier tokens, while the secrets and the
  // session stay those of the fixture. The probes are fixed, so the network part of the body is
  // predictable.
  std::shared_ptr<DeviceInfoRegistrar> registrar(DeviceEdition edition = DeviceEdition::ordinary,
                                                 PavoDeviceInfoReader reader = {}) {
    // Kept in the fixture as well, so that a test can ask the same service for the serial number
    // the registrar sent.
    deviceInfo_ = std::make_shared<DeviceInfoService>(deviceSecrets_, session_.cache, edition, std::move(reader));
    return std::make_shared<DeviceInfoRegistrar>(
        std::make_shared<DeviceRegistrationService>(client_), deviceInfo_, session_.tokens, mode_,
        DeviceInfoRegistrar::Probes{
            .isOnline = []() -> QCoro::Task<std::optional<bool>> { co_return true; },
            .localIp = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("192.168.1.20"); },
        });
  }

  // Runs one registration call to its end.
  static void run(DeviceInfoRegistrar& r) { awaitTask(r.registerOncePerLogin(), 5s); }
  // Counts requests to the registration path only, so other traffic does not disturb the figures.
  size_t sent() const { return server_.requestsTo(kPath).size(); }

  sim::BackendServer server_;
  std::shared_ptr<sim::SimDeviceRegistry> devices_;
  std::shared_ptr<http::HttpClient> client_;
  testing::SessionFixture session_;
  std::shared_ptr<InMemorySecureStorage> deviceSecrets_ = std::make_shared<InMemorySecureStorage>();
  std::shared_ptr<DeviceInfoService> deviceInfo_;
  std::shared_ptr<FixedSessionMode> mode_ = std::make_shared<FixedSessionMode>();
};

TEST_F(DeviceInfoRegistrarTest, RegistersOncePerUserTokenWithTheUserHeader) {
  auto r = registrar();
  run(*r);
  run(*r);
  // Two calls, one request: the second finds the same user token already registered.
  ASSERT_EQ(sent(), 1u);
  const sim::SimRequest request = server_.requestsTo(kPath).front();
  // The session holds a POS token as well, so this also shows that the user token is the one
  // chosen for the header.
  EXPECT_EQ(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kFakeUserToken);
  const QString serial = awaitTask(deviceInfo_->getDeviceSerial());
  // No native side here: no fingerprint; the probes give the rest.
  EXPECT_EQ(request.json->dump(), sim::Json({{"serialNumber", serial.toStdString()},
                                             {"networkStatus", true},
                                             {"IPInfo", "192.168.1.20"}})
                                      .dump());
  EXPECT_EQ(devices_->devices.count(serial), 1u);

  // A new sign-in (a new user token) registers again.
  session_.setUserToken(QStringLiteral("fake-user-token-2"));
  run(*r);
  EXPECT_EQ(sent(), 2u);
}

TEST_F(DeviceInfoRegistrarTest, TwoCallersAtOnceSendOneRequest) {
  auto r = registrar();
  // QCoro tasks start running when they are called, so both registrations are under way before
  // either is awaited. The second must notice the first one in progress, not just a finished one.
  QCoro::Task<void> splash = r->registerOncePerLogin();
  QCoro::Task<void> login = r->registerOncePerLogin();
  awaitTask(std::move(splash), 5s);
  awaitTask(std::move(login), 5s);
  EXPECT_EQ(sent(), 1u);
}

TEST_F(DeviceInfoRegistrarTest, AFailedAttemptIsRetriedAtTheNextCallForTheSameToken) {
  struct Case {
    const char* name;
    ScriptedReply reply;
    bool retried;
  };
  // The last field tells whether a second call with the same token tries again. An envelope
  // without a status code counts as a success, while a body that is no envelope counts as a
  // failure.
  const std::vector<Case> cases{
      {"status 400", ScriptedReply::respond(SimResponse::refusal(QStringLiteral("Error.X"), 400, {})), true},
      {"status 500", ScriptedReply::respond(SimResponse::envelope(nullptr, 500)), true},
      {"connection dropped", ScriptedReply::drop(), true},
      {"not an envelope", ScriptedReply::respond(SimResponse::raw(200, "ok", "text/plain")), true},
      {"status 200", ScriptedReply::respond(SimResponse::envelope(nullptr, 200)), false},
      {"no status code", ScriptedReply::respond(SimResponse::json(200, sim::Json{{"result", nullptr}})), false},
  };
  for (const Case& c : cases) {
    server_.clearRequests();
    // A new registrar for each case, because one that had succeeded before would remember the
    // token and send nothing.
    auto r = registrar();
    // The network layer resends a request whose connection closed: every
    // attempt of the first call is dropped.
    if (c.reply.kind == ScriptedReply::Kind::Drop) {
      server_.dropEvery(kPath);
    } else {
      server_.script(kPath, c.reply);
    }
    run(*r);
    // Ends the dropping so that the second call gets through and adds exactly one request.
    server_.stopDropping(kPath);
    // A dropped connection may leave several requests from the first call, so the second is
    // measured against this count and not against 1.
    const std::size_t first = sent();
    EXPECT_GE(first, 1u) << c.name;
    run(*r);
    EXPECT_EQ(sent(), c.retried ? first + 1 : first) << c.name;
  }
}

TEST_F(DeviceInfoRegistrarTest, SendsNothingWithoutAUserTokenOrOnALinkedTill) {
  // Only the user token is removed. The POS token is still there, and it alone must not lead to a
  // registration.
  awaitTask(session_.tokens->clearUserToken());
  auto r = registrar();
  run(*r);
  EXPECT_EQ(sent(), 0u);

  session_.setUserToken();
  mode_->slave = true;
  run(*r);
  // The token stays remembered: a linked till does not try again for it.
  mode_->slave = false;
  run(*r);
  EXPECT_EQ(sent(), 0u);
}

TEST_F(DeviceInfoRegistrarTest, PavoTerminalAnswerFillsTheBody) {
  const sim::Json answer = sim::Json::parse(R"({
    "HasError": false, "SerialNumber": "PAVO-1", "fingerPrint": "pavo-fp", "networkStatus": false,
    "ipInfo": "10.1.1.1", "terminalSettings": {"terminalId": "T9", "isActive": "1"},
    "listTerminals": [{"acquirerId": "12", "terminalLabel": "Ana"}]
  })");
  auto r = registrar(DeviceEdition::pavo, [answer]() -> QCoro::Task<std::optional<Json>> { co_return answer; });
  run(*r);
  ASSERT_EQ(sent(), 1u);
  EXPECT_EQ(server_.requestsTo(kPath).front().json->dump(),
            R"({"serialNumber":"PAVO-1","fingerPrint":"pavo-fp","networkStatus":false,)"
            R"("terminalSettings":{"terminalId":"T9","isActive":"1"},)"
            R"("listTerminals":[{"acquirerId":12,"terminalLabel":"Ana"}],"IPInfo":"10.1.1.1"})");
}

TEST(DeviceEndpointsTest, RefusesWithoutBearerOrSerial) {
  sim::BackendServer server;
  ASSERT_TRUE(server.listen());
  sim::registerDeviceEndpoints(server);
  auto client = NetworkModule::apiClient(server.baseUrl(), QStringLiteral("1.0.0"), QStringLiteral("POS"));
  DeviceRegistrationService service(client);

  RegisterDeviceInfoRequest blank;
  // The token comes from a session the simulated back end issued itself, so the refusal that
  // follows can only be due to the missing serial number.
  const QString signedIn =
      QStringLiteral("Bearer ") + sim::SimSessions::of(server).issueUserSession(server.data().users.front().id).token;
  // A 400 comes back as an ordinary result with its status in meta, so a caller has to look there;
  // no exception is thrown.
  const ApiResult<Json> refused = awaitTask(service.registerDeviceInfo(signedIn, blank), 5s);
  ASSERT_TRUE(refused.meta.has_value());
  EXPECT_EQ(refused.meta->statusCode, 400);
  // 401 is a failure of the HTTP client.
  blank.serialNumber = QStringLiteral("S1");
  // The serial number is filled in by now, which leaves the missing bearer as the one reason for
  // refusal.
  EXPECT_THROW(awaitTask(service.registerDeviceInfo(std::nullopt, blank), 5s), http::HttpFailure);
  EXPECT_THROW(awaitTask(service.registerDeviceInfo(QStringLiteral("Bearer x"), blank), 5s), http::HttpFailure)
      << "a token the back-end never handed out";
}

}  // namespace
}  // namespace oklavo
