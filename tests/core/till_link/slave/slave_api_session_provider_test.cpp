// The relay-linked till's own back-end session: signed in with the relay
// pairing's credentials against the simulated back-end, kept in the link
// secret store, refreshed, and refused as the back-end refuses it (revoked
// pairing, master signed out, wrong key, too many logins); one login for
// callers that ask at once; the cool-down of a rate limit on the test's
// clock; no login after a final failure until the issue is cleared; and
// the reading rules of a reply.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <nlohmann/json.hpp>

#include "core/till_link/relay_sources.h"
#include "core/till_link/slave/slave_api_session_provider.h"
#include "core/till_link/slave/slave_pairing_store.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sim_relay_hub.h"
#include "testing/backend/sim_sessions.h"
#include "tests/core/till_link/slave/slave_link_test_stores.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using std::chrono::seconds;
using testing::awaitTask;
using F = SlaveApiSessionFailure;

// Master and device id together form the storage key, so these values give
// "api_session_slave-1_master-1", which the first test checks as text.
const QString kApiSessionMaster = QStringLiteral("master-1");
const QString kApiSessionDevice = QStringLiteral("slave-1");
// This id must belong to a user in the simulated back-end's data: the first test looks it up with
// findUser and dereferences the result without a check.
const QString kApiSessionUser = QStringLiteral("b3a9d2e1-6c4f-4a7b-8e2d-1f5c9a3b0001");

// Each call builds an equal pairing, so a store that a test opens itself and the store inside the
// provider reach the same secret entry.
SlavePairing apiSessionPairing() {
  SlavePairingRecord record;
  record.masterId = kApiSessionMaster;
  return SlavePairing{kApiSessionDevice, record, QStringLiteral("device-token")};
}

// The relay credentials of the active pairing, as the secure source would
// give them; `removePairing` is recorded.
class ApiSessionRelayCredentials final : public relay::SlaveRelayCredentialSource {
 public:
  // Tests change this field in place, to swap the device key or take the credentials away; load()
  // reads it at the time of the call, so the change counts for the next login.
  std::optional<relay::SlaveRelayCredentials> credentials;
  // Master ids in the order of the calls, so a test can tell one removal from two, and from none.
  std::vector<QString> removed;

  QCoro::Task<std::optional<relay::SlaveRelayCredentials>> load() override {
    std::optional<relay::SlaveRelayCredentials> copy = credentials;
    co_return copy;
  }
  QCoro::Task<void> save(QString, QString, QString) override { co_return; }
  QCoro::Task<void> clearRelayCredentials(QString) override { co_return; }
  // Notes the id first and then drops the credentials, so a later load() gives none, as it would
  // for a till that is no longer paired.
  QCoro::Task<void> removePairing(QString masterId) override {
    removed.push_back(masterId);
    credentials.reset();
    co_return;
  }
};

// Gives a fixed answer: nullopt stands for an address that is not configured, an empty text for
// one configured as empty.
class ApiSessionBaseUrl final : public relay::RelayBaseUrlSource {
 public:
  explicit ApiSessionBaseUrl(std::optional<QString> url) : url_(std::move(url)) {}
  QCoro::Task<std::optional<QString>> resolve() override {
    std::optional<QString> copy = url_;
    co_return copy;
  }

 private:
  std::optional<QString> url_;
};

// Runs one current() call to its end; nullopt means the provider has no session to give, and the
// reason is then in currentIssue().
std::optional<SlaveApiSession> apiSessionNow(SlaveApiSessionProvider& provider) {
  return awaitTask(provider.current());
}

// The back-end with a claimed relay pairing of this till, opened by a
// signed-in master user, and a provider over the real REST source.
struct ApiSessionRestWorld {
  // Declared first and so destroyed last. Members go in reverse order, which releases the
  // subscription and the provider before the clock and the server they work with.
  sim::BackendServer server;
  // Not owned: the hub is obtained through the server's endpoints in the constructor, and tests
  // use it to revoke the pairing or lower the login limit.
  sim::SimRelayHub* relay = nullptr;
  QString masterToken;
  sim::SimRelayClaim claim;
  // Handed to the provider by address; for the provider, time passes only when a test advances
  // this clock.
  testing::ManualClock clock;
  std::shared_ptr<testing::YieldingSecretStore> secrets = std::make_shared<testing::YieldingSecretStore>();
  std::shared_ptr<ApiSessionRelayCredentials> credentials = std::make_shared<ApiSessionRelayCredentials>();
  std::shared_ptr<SlaveApiSessionProvider> provider;
  // Emitted values in order, including the nullopt that reports a cleared issue, so its size
  // counts changes and not failures.
  std::vector<std::optional<SlaveApiSessionIssue>> issues;
  std::unique_ptr<EventSubscription> listening;

  ApiSessionRestWorld() {
    // Hub and login routes are in place before the server starts to listen, so the first request
    // already finds them.
    relay = &sim::SimRelayHub::of(sim::registerHubEndpoints(server, nullptr));
    sim::registerLoginEndpoints(server);
    // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(server.listen());
    // The master's user session exists before the pairing is opened; its token is kept so that a
    // test can end exactly this session.
    masterToken = sim::SimSessions::of(server).issueUserSession(kApiSessionUser).token;
    // The claim below presents the same device id and verifier text as this call. If the hub
    // refuses it, std::get throws, and a broken setup shows here instead of as a puzzling login
    // failure.
    relay->openPairing(kApiSessionUser, kApiSessionMaster, kApiSessionDevice, QStringLiteral("Kasa 2"), QStringLiteral("verifier-1"));
    claim = std::get<sim::SimRelayClaim>(relay->claim(kApiSessionDevice, QStringLiteral("verifier-1")));
    // Pairing id and device key are those the hub issued with the claim, so a login is accepted
    // until a test alters them or revokes the pairing.
    credentials->credentials =
        relay::SlaveRelayCredentials{claim.pairingId, claim.deviceKey, kApiSessionDevice, kApiSessionMaster, QStringLiteral("t")};
    // A trailing "/" of the configured address is dropped.
    auto source = std::make_shared<RestSlaveApiSessionSource>(
        credentials, std::make_shared<ApiSessionBaseUrl>(server.baseUrl() + QStringLiteral("/")),
        std::make_shared<SlaveApiSessionHttpClient>());
    // The callback gives the same pairing on each call, even after the credentials were removed,
    // so a login refused later is refused by the source and not for want of a pairing.
    provider = std::make_shared<SlaveApiSessionProvider>(
        []() -> QCoro::Task<std::optional<SlavePairing>> { co_return apiSessionPairing(); },
        std::make_shared<SlaveApiSessionStore>(secrets), source, &clock);
    // Subscribed before the first login, so no issue is missed. The lambda captures `this`, so a
    // world must stay where it was built; the tests neither copy nor move it.
    listening = provider->issues().listen([this](const std::optional<SlaveApiSessionIssue>& i) { issues.push_back(i); });
  }
  // Taken from the server's request log, so it counts refused logins as well as granted ones; a
  // refresh does not raise it.
  std::size_t logins() const { return server.requestsTo(RestSlaveApiSessionSource::kLoginPath).size(); }
  // Looks into the secret store directly, past the provider, to show what was really written. No
  // entry gives nullopt; an entry that is not JSON throws from the parser and fails the test.
  std::optional<SlaveApiSession> storedSession() {
    const auto it = secrets->entries.find(SlaveApiSessionStore::keyFor(kApiSessionDevice, kApiSessionMaster));
    if (it == secrets->entries.end()) return std::nullopt;
    return SlaveApiSession::tryParse(Json::parse(it->second.toStdString()));
  }
};

TEST(SlaveApiSessionOverRest, SignsInWithThePairingKeepsTheSessionSecretAndRefreshesIt) {
  ApiSessionRestWorld world;
  // The store is still empty, so this first call has to log in.
  const std::optional<SlaveApiSession> session = apiSessionNow(*world.provider);
  ASSERT_TRUE(session);
  EXPECT_EQ(world.logins(), 1u);
  const sim::SimRequest login = world.server.requestsTo(RestSlaveApiSessionSource::kLoginPath).front();
  EXPECT_FALSE(login.header(QStringLiteral("Authorization"))) << "the login carries no authorisation";
  // The back-end's session is the master user's, for this pairing.
  EXPECT_EQ(sim::SimSessions::of(world.server).userOfToken(session->token), kApiSessionUser);
  EXPECT_EQ(session->authorization(), QStringLiteral("Bearer ") + session->token);
  EXPECT_EQ(session->snapshot.userId, kApiSessionUser);
  // The expected texts here and below come from the simulated back-end's data for this user, so a
  // change there has to be followed here.
  EXPECT_EQ(session->snapshot.userName, QStringLiteral("Ayşe Yılmaz"));
  EXPECT_EQ(session->snapshot.salesPointType, QStringLiteral("Standalone"));
  EXPECT_EQ(session->snapshot.businessType, QStringLiteral("Retail"));
  // Compared with the server's own list and not with a literal, so the test still holds when the
  // simulated user gains a permission.
  EXPECT_EQ(session->snapshot.permissions, world.server.data().findUser(kApiSessionUser)->permissions);
  EXPECT_TRUE(session->refreshToken);
  // Only in the link secret store, under the pairing's key.
  EXPECT_EQ(world.storedSession(), session);
  // The key is pinned as text because a session stored under one format is not found under
  // another.
  EXPECT_EQ(SlaveApiSessionStore::keyFor(kApiSessionDevice, kApiSessionMaster), QStringLiteral("api_session_slave-1_master-1"));

  // A stored session is used as it is.
  EXPECT_EQ(apiSessionNow(*world.provider), session);
  EXPECT_EQ(awaitTask(world.provider->stored()), session);
  // Still one login after a second current() and a stored(): both were served from the secret
  // store.
  EXPECT_EQ(world.logins(), 1u);

  // Renewal refreshes with the refresh token: a new token, the snapshot kept
  // where the refresh reply has nothing for it.
  ASSERT_TRUE(awaitTask(world.provider->renew()));
  // Read from the store and not from a return value, since renew() only answers true or false;
  // this shows that the new session was written back.
  const std::optional<SlaveApiSession> renewed = world.storedSession();
  ASSERT_TRUE(renewed);
  EXPECT_NE(renewed->token, session->token);
  EXPECT_FALSE(sim::SimSessions::of(world.server).userOfToken(session->token)) << "the old token is used up";
  EXPECT_EQ(renewed->snapshot.userName, session->snapshot.userName);
  EXPECT_EQ(renewed->snapshot.permissions, session->snapshot.permissions);
  // The count has not moved, so the new token came from the refresh and not from a second login.
  EXPECT_EQ(world.logins(), 1u);
  // Nothing was emitted through login and renewal: going from no issue to no issue is not a
  // change.
  EXPECT_TRUE(world.issues.empty());

  // The session ends with its pairing (the master's own sign-in does not),
  // and neither a refresh nor a login brings it back.
  world.relay->revoke(world.claim.pairingId);
  EXPECT_FALSE(sim::SimSessions::of(world.server).userOfToken(renewed->token));
  EXPECT_TRUE(sim::SimSessions::of(world.server).userOfToken(world.masterToken));
  EXPECT_FALSE(awaitTask(world.provider->renew()));
  ASSERT_TRUE(world.provider->currentIssue());
  EXPECT_EQ(world.provider->currentIssue()->failure, F::pairingRevoked);
  // A final failure also deletes the stored session, so later calls do not pick up a token the
  // back-end no longer knows. Transient failures leave it in place.
  EXPECT_FALSE(world.storedSession());
}

TEST(SlaveApiSessionOverRest, RefusalsOfTheBackEndBecomeIssuesAndFinalOnesStopTheLogins) {
  struct Case {
    const char* name;
    // Runs after the world is built and the old session stored, just before the renewal, so it
    // changes only what the next login meets.
    std::function<void(ApiSessionRestWorld&)> arrange;
    F failure;
    // True for a revoked pairing alone; the other final failures leave the pairing in place, as it
    // may still work once the cause is gone.
    bool pairingRemoved;
  };
  // Credentials missing on the till and a key refused by the back-end end in the same failure,
  // keyInvalid; neither removes the pairing.
  const Case cases[] = {
      {"master signed out", [](ApiSessionRestWorld& w) { sim::SimSessions::of(w.server).endUserSession(w.masterToken); },
       F::masterSessionEnded, false},
      {"pairing revoked", [](ApiSessionRestWorld& w) { w.relay->revoke(w.claim.pairingId); }, F::pairingRevoked, true},
      {"wrong device key", [](ApiSessionRestWorld& w) { w.credentials->credentials->deviceKey = QStringLiteral("guess"); },
       F::keyInvalid, false},
      {"no relay credentials", [](ApiSessionRestWorld& w) { w.credentials->credentials.reset(); }, F::keyInvalid, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own world, because a final issue blocks further logins and would carry
    // over into the next case.
    ApiSessionRestWorld world;
    // A stored session without a refresh token: renewing it logs in, and a
    // final refusal deletes it.
    const SlaveApiSession old{QStringLiteral("old-token"), std::nullopt, SlaveSessionSnapshot{}};
    // Written through a second store over the same secrets; the provider finds it because the key
    // depends only on the pairing.
    awaitTask(SlaveApiSessionStore(world.secrets).write(apiSessionPairing(), old));
    c.arrange(world);

    EXPECT_FALSE(awaitTask(world.provider->renew()));
    // One failed renewal is reported once, although it ends the session and, for a revoked
    // pairing, removes the pairing too.
    ASSERT_EQ(world.issues.size(), 1u);
    ASSERT_TRUE(world.issues.back());
    EXPECT_EQ(world.issues.back()->failure, c.failure);
    EXPECT_EQ(world.issues.back()->masterId, kApiSessionMaster);
    EXPECT_EQ(world.provider->currentIssue(), world.issues.back());
    // Comparing whole vectors proves that the removal was asked for exactly once and for this
    // master, or not at all.
    EXPECT_EQ(world.credentials->removed, c.pairingRemoved ? std::vector<QString>{kApiSessionMaster} : std::vector<QString>{});
    EXPECT_FALSE(world.storedSession());

    // Final: no further login until the issue is cleared.
    const std::size_t logins = world.logins();
    // The session is gone from the store, so without the block of the final issue this call would
    // try to log in.
    EXPECT_FALSE(apiSessionNow(*world.provider));
    EXPECT_EQ(world.logins(), logins);
    world.provider->clearIssue();
    // Clearing emits one value, an empty optional, which tells listeners that the issue is over.
    ASSERT_EQ(world.issues.size(), 2u);
    EXPECT_FALSE(world.issues.back()) << "clearing emits none";
    world.provider->clearIssue();
    EXPECT_EQ(world.issues.size(), 2u) << "none after none is not emitted";
  }
}

TEST(SlaveApiSessionOverRest, TooManyLoginsCoolDownForTheRetryAfterOnTheClock) {
  ApiSessionRestWorld world;
  // With one login allowed per minute, the next line uses up the allowance and the login after it
  // is refused.
  world.relay->maxSlaveLoginsPerMinute = 1;
  ASSERT_TRUE(apiSessionNow(*world.provider));
  // Without this, current() would return the stored session and no second login would be sent.
  world.secrets->entries.clear();

  EXPECT_FALSE(apiSessionNow(*world.provider));
  ASSERT_TRUE(world.provider->currentIssue());
  EXPECT_EQ(world.provider->currentIssue()->failure, F::rateLimited);
  ASSERT_TRUE(world.provider->currentIssue()->retryAfter);
  // The back-end chooses the wait, so the test only bounds it to 1 to 60 seconds and works with
  // the value received.
  const seconds wait = *world.provider->currentIssue()->retryAfter;
  EXPECT_GT(wait, seconds(0));
  EXPECT_LE(wait, seconds(60));
  // The wait the back-end named is used as it is; the policy's own 30 seconds apply only when none
  // was given.
  EXPECT_EQ(SlaveApiSessionRetryPolicy::delayFor(world.provider->currentIssue(), 0), wait);

  // Within the wait nothing goes out.
  const std::size_t logins = world.logins();
  // One millisecond short of the end: for a wait of 60 s the clock moves 59,999 ms and the call
  // must send nothing. The later step of 1 ms makes it 60,000 ms, and a wait that has passed
  // exactly counts as over.
  world.clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(wait) - 1ms);
  EXPECT_FALSE(apiSessionNow(*world.provider));
  EXPECT_EQ(world.logins(), logins);
  // After it, the next call logs in (and is refused again by the back-end,
  // whose minute has not passed: a transient failure keeps no session away).
  world.clock.advance(1ms);
  EXPECT_FALSE(apiSessionNow(*world.provider));
  // The result alone cannot tell a blocked call from a refused one, as both give nullopt; the
  // count shows that this one went out.
  EXPECT_EQ(world.logins(), logins + 1);
}

TEST(SlaveApiSessionOverRest, UnreachableOrMisconfiguredBackEnds) {
  // A port nothing listens on: unavailable, transient, retried with back-off.
  QTcpServer probe;
  // Port 0 lets the system pick a free port. Closing the socket again leaves a port where a
  // connection is refused.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  // The port has to be read before close(), since serverPort() is 0 for a server that is not
  // listening.
  const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
  probe.close();
  // Complete credentials, so the failures below stem from the address and not from a missing key.
  auto credentials = std::make_shared<ApiSessionRelayCredentials>();
  credentials->credentials = relay::SlaveRelayCredentials{QStringLiteral("p"), QStringLiteral("k"), kApiSessionDevice,
                                                          kApiSessionMaster, QStringLiteral("t")};
  struct Case {
    const char* name;
    std::optional<QString> baseUrl;
    F failure;
  };
  // An address that does not answer may do so later and is worth a retry. A missing or empty one
  // gives `rejected`, for which the retry policy has no delay.
  const Case cases[] = {{"nothing listens", closed, F::unavailable}, {"no base URL", std::nullopt, F::rejected},
                        {"empty base URL", QString(), F::rejected}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The source is asked directly, without provider or store, so the test sees the raw result
    // before it becomes an issue.
    RestSlaveApiSessionSource source(credentials, std::make_shared<ApiSessionBaseUrl>(c.baseUrl),
                                     std::make_shared<SlaveApiSessionHttpClient>());
    const SlaveApiSessionResult result = awaitTask(source.login(std::nullopt));
    ASSERT_TRUE(std::holds_alternative<SlaveApiSessionRejected>(result));
    EXPECT_EQ(std::get<SlaveApiSessionRejected>(result).failure, c.failure);
  }
}

TEST(SlaveApiSessionOverRest, RepliesOfEveryStatusAndShapeAreReadAsTheBackEndMeantThem) {
  // No login endpoint is registered on this server; the replies on the login path are the ones
  // scripted below.
  sim::BackendServer server;
  ASSERT_TRUE(server.listen());
  auto credentials = std::make_shared<ApiSessionRelayCredentials>();
  credentials->credentials = relay::SlaveRelayCredentials{QStringLiteral("p"), QStringLiteral("k"), kApiSessionDevice,
                                                          kApiSessionMaster, QStringLiteral("t")};
  RestSlaveApiSessionSource source(credentials, std::make_shared<ApiSessionBaseUrl>(server.baseUrl()),
                                   std::make_shared<SlaveApiSessionHttpClient>());
  const QString path = RestSlaveApiSessionSource::kLoginPath;
  struct Case {
    const char* name;
    sim::SimResponse reply;
    F failure;
    // The wait expected in the result; nullopt where the reply names none or one that cannot be
    // read.
    std::optional<seconds> retryAfter;
  };
  // " 120 " is trimmed to 120 s, a date in the past means no wait (0 s, not a negative one), and
  // "-5" counts as no header at all. 408 and 503 are passing failures even without a JSON body,
  // while an unknown error code on another 4xx is final. Error codes are matched in any case.
  const Case cases[] = {
      {"429 with seconds", sim::SimResponse::refusal(QString(), 429, {}).withHeader("Retry-After", " 120 "),
       F::rateLimited, seconds(120)},
      {"429 with a past date",
       sim::SimResponse::refusal(QString(), 429, {}).withHeader("Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"),
       F::rateLimited, seconds(0)},
      {"429 with nonsense", sim::SimResponse::refusal(QString(), 429, {}).withHeader("Retry-After", "-5"),
       F::rateLimited, std::nullopt},
      {"408", sim::SimResponse::refusal(QString(), 408, {}), F::serverUnavailable, std::nullopt},
      {"503 as text", sim::SimResponse::raw(503, "down", "text/plain"), F::serverUnavailable, std::nullopt},
      {"other 4xx", sim::SimResponse::refusal(QStringLiteral("Error.Whatever"), 400, {}), F::rejected, std::nullopt},
      {"error code in any case", sim::SimResponse::refusal(QStringLiteral("Error.LINKEDDEVICEKEYINVALID"), 400, {}),
       F::keyInvalid, std::nullopt},
      {"2xx without token", sim::SimResponse::envelope(Json{{"refreshToken", "r"}}), F::rejected, std::nullopt},
      {"2xx with an empty token", sim::SimResponse::envelope(Json{{"token", ""}}), F::rejected, std::nullopt},
      {"2xx not JSON", sim::SimResponse::raw(200, "{nope", "application/json"), F::rejected, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reply is set just before the login that is to receive it, so each case reads its own.
    server.script(path, sim::ScriptedReply::respond(c.reply));
    const SlaveApiSessionResult result = awaitTask(source.login(std::nullopt));
    // Holds for the 200 replies too: a success status without a usable token is a refusal and not
    // a grant.
    ASSERT_TRUE(std::holds_alternative<SlaveApiSessionRejected>(result));
    EXPECT_EQ(std::get<SlaveApiSessionRejected>(result).failure, c.failure);
    EXPECT_EQ(std::get<SlaveApiSessionRejected>(result).retryAfter, c.retryAfter);
  }
  // An HTTP date ahead gives the time until it (whole seconds).
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // The date text has no milliseconds. If `now` is 12:00:00.700, the text says 12:01:30, which is
  // only 89.3 s ahead; hence the tolerance of one second below.
  const QString ahead = now.addSecs(90).toString(Qt::RFC2822Date);
  // The reference time is passed in, so the result does not depend on how long the test takes.
  const auto wait = SlaveApiSessionHttpClient::parseRetryAfter(ahead, now);
  ASSERT_TRUE(wait);
  EXPECT_NEAR(double(wait->count()), 90.0, 1.0);

  // A pairing revoked by the back-end while this till was paired elsewhere
  // meanwhile removes nothing and counts as passing.
  server.script(path, sim::ScriptedReply::respond(
                          sim::SimResponse::refusal(QStringLiteral("Error.LinkedDevicePairingRevoked"), 400, {})));
  auto changing = std::make_shared<ApiSessionRelayCredentials>();
  // A separate recorder with the same credentials, so its `removed` list speaks for this last part
  // alone.
  changing->credentials = credentials->credentials;
  // Wraps the recording source and passes removePairing on to it, so a removal asked for by
  // mistake would show in `changing->removed`.
  class RepairedCredentials final : public relay::SlaveRelayCredentialSource {
   public:
    explicit RepairedCredentials(std::shared_ptr<ApiSessionRelayCredentials> inner) : inner_(std::move(inner)) {}
    QCoro::Task<std::optional<relay::SlaveRelayCredentials>> load() override {
      // A copy: changing the pairing id below affects only what this read returns, not the
      // credentials held inside.
      std::optional<relay::SlaveRelayCredentials> now = co_await inner_->load();
      // From the second read on, another pairing is active.
      if (reads_++ > 0 && now) now->pairingId = QStringLiteral("new-pairing");
      co_return now;
    }
    QCoro::Task<void> save(QString, QString, QString) override { co_return; }
    QCoro::Task<void> clearRelayCredentials(QString) override { co_return; }
    QCoro::Task<void> removePairing(QString masterId) override { return inner_->removePairing(std::move(masterId)); }

   private:
    std::shared_ptr<ApiSessionRelayCredentials> inner_;
    // Counts reads to place the change between two of them: read 1 gives pairing "p", read 2 gives
    // "new-pairing". The refusal thus concerns a pairing that is no longer the active one.
    int reads_ = 0;
  };
  RestSlaveApiSessionSource repaired(std::make_shared<RepairedCredentials>(changing), std::make_shared<ApiSessionBaseUrl>(server.baseUrl()),
                                     std::make_shared<SlaveApiSessionHttpClient>());
  const SlaveApiSessionResult result = awaitTask(repaired.login(std::nullopt));
  ASSERT_TRUE(std::holds_alternative<SlaveApiSessionRejected>(result));
  // For an unchanged pairing this reply would be the final pairingRevoked. As `unavailable` it is
  // retried, and the next login can use the new pairing.
  EXPECT_EQ(std::get<SlaveApiSessionRejected>(result).failure, F::unavailable);
  EXPECT_TRUE(changing->removed.empty());
}

TEST(SlaveApiSessionReply, FieldsFallBackToThePreviousSnapshotWhenMissingOrUnusable) {
  // Filled by position: permissions, sales point type, business type, user id, user name, image
  // URL. Each value is marked as old, so a field that was carried over can be told from one that
  // was read.
  const SlaveSessionSnapshot previous{{QStringLiteral("old.permission")}, QStringLiteral("Connected"),
                                      QStringLiteral("Restaurant"), QStringLiteral("u-old"), QStringLiteral("Eski Ad"),
                                      QStringLiteral("http://img/old")};
  struct Case {
    const char* name;
    // Only the value of the reply's "result" key; the loop below puts the envelope around it.
    const char* result;
    std::function<void(const SlaveApiSession&)> check;
  };
  // A sales point type sent as a number is mapped, 0 to "Standalone" and 1 to "Connected"; 2 has
  // no meaning here, so the previous "Connected" stays. Each case checks only the fields it is
  // about, and a bad field never costs the whole session as long as there is a token.
  const Case cases[] = {
      {"sales point type 1", R"({"token":"t","salesPointType":1})",
       [](const SlaveApiSession& s) { EXPECT_EQ(s.snapshot.salesPointType, QStringLiteral("Connected")); }},
      {"sales point type 0", R"({"token":"t","salesPointType":0})",
       [](const SlaveApiSession& s) { EXPECT_EQ(s.snapshot.salesPointType, QStringLiteral("Standalone")); }},
      {"sales point type 2 keeps the previous", R"({"token":"t","salesPointType":2})",
       [](const SlaveApiSession& s) { EXPECT_EQ(s.snapshot.salesPointType, QStringLiteral("Connected")); }},
      {"keys in any case", R"({"TOKEN":"t","SalesPointType":"Standalone","FullName":"Yeni Ad"})",
       [](const SlaveApiSession& s) {
         EXPECT_EQ(s.token, QStringLiteral("t"));
         EXPECT_EQ(s.snapshot.salesPointType, QStringLiteral("Standalone"));
         EXPECT_EQ(s.snapshot.userName, QStringLiteral("Yeni Ad"));
       }},
      {"blank user texts keep the previous; filled ones are untrimmed",
       R"({"token":"t","userId":"  ","fullName":" Ad ","imageUrl":""})",
       [](const SlaveApiSession& s) {
         EXPECT_EQ(s.snapshot.userId, QStringLiteral("u-old"));
         EXPECT_EQ(s.snapshot.userName, QStringLiteral(" Ad "));
         EXPECT_EQ(s.snapshot.userImageUrl, QStringLiteral("http://img/old"));
       }},
      {"permissions keep their texts only", R"({"token":"t","permissions":["a",3,"b",null]})",
       [](const SlaveApiSession& s) { EXPECT_EQ(s.snapshot.permissions, (QStringList{"a", "b"})); }},
      {"no permissions keep the previous", R"({"token":"t","permissions":"all"})",
       [](const SlaveApiSession& s) { EXPECT_EQ(s.snapshot.permissions, QStringList{"old.permission"}); }},
      {"no refresh token keeps the previous", R"({"token":"t","refreshToken":""})",
       [](const SlaveApiSession& s) { EXPECT_EQ(s.refreshToken, QStringLiteral("r-old")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json body{{"result", Json::parse(c.result)}};
    // The last argument is the refresh token used so far; it is kept only when the reply brings no
    // usable one.
    const auto session = RestSlaveApiSessionSource::readSession(body, previous, QStringLiteral("r-old"));
    ASSERT_TRUE(session);
    c.check(*session);
  }
  // Without a previous snapshot, nothing is carried over.
  const auto first = RestSlaveApiSessionSource::readSession(Json{{"result", {{"token", "t"}}}}, std::nullopt,
                                                            std::nullopt);
  ASSERT_TRUE(first);
  // Missing fields end as an empty snapshot, equal to a default-built one, and do not make the
  // reply unusable.
  EXPECT_EQ(first->snapshot, SlaveSessionSnapshot{});
  EXPECT_FALSE(first->refreshToken);
  // Four replies without a usable token: empty, a number, a null result, no result at all. The
  // previous snapshot is passed in and still does not help, as there is no fallback for the token.
  for (const char* body : {R"({"result":{"token":""}})", R"({"result":{"token":5}})", R"({"result":null})", "{}"}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(RestSlaveApiSessionSource::readSession(Json::parse(body), previous, std::nullopt));
  }
}

TEST(SlaveApiSessionStore, ReadsOnlyWhatIsAStoredSession) {
  auto secrets = std::make_shared<testing::YieldingSecretStore>();
  SlaveApiSessionStore store(secrets);
  const QString key = SlaveApiSessionStore::keyFor(kApiSessionDevice, kApiSessionMaster);
  // Several snapshot fields are left out on purpose: the comparison after reading requires that a
  // missing value comes back as missing and not as an empty text.
  const SlaveApiSession session{QStringLiteral("t"), QStringLiteral("r"),
                                SlaveSessionSnapshot{{QStringLiteral("p")}, std::nullopt, std::nullopt,
                                                     QStringLiteral("u"), std::nullopt, std::nullopt}};
  awaitTask(store.write(apiSessionPairing(), session));
  EXPECT_EQ(awaitTask(store.read(apiSessionPairing())), session);
  // A stored session needs a token that is not empty and a snapshot with a permission list.
  // Anything else reads as no session instead of throwing, so a damaged entry leads to a new
  // login.
  for (const char* text : {"", "not json", R"({"token":"","snapshot":{"permissions":[]}})",
                           R"({"token":"t"})", R"({"token":"t","snapshot":{"userId":"u"}})", "[]"}) {
    SCOPED_TRACE(text);
    // Written past the store, since its write() takes only a session and could not produce these
    // texts.
    secrets->entries[key] = QString::fromUtf8(text);
    EXPECT_FALSE(awaitTask(store.read(apiSessionPairing())));
  }
  // A refresh token of the wrong type costs only itself: the session is still usable, and its
  // renewal goes straight to a login.
  secrets->entries[key] = QStringLiteral(R"({"token":"t","refreshToken":7,"snapshot":{"permissions":[]}})");
  const auto noRefresh = awaitTask(store.read(apiSessionPairing()));
  ASSERT_TRUE(noRefresh);
  EXPECT_FALSE(noRefresh->refreshToken);
  // A store that cannot be read is not the same as an empty one: the error is thrown on, so a
  // caller does not take it for a missing session.
  secrets->failReads = true;
  EXPECT_THROW(awaitTask(store.read(apiSessionPairing())), LinkSecretStoreError);
  secrets->failReads = false;
  awaitTask(store.remove(apiSessionPairing()));
  // The entry itself is gone, not merely overwritten with an empty text.
  EXPECT_EQ(secrets->entries.count(key), 0u);
}

// A session source the test answers by hand.
class HeldApiSessionSource final : public SlaveApiSessionSource {
 public:
  // Raised before login() can suspend, so a test may wait for this count to know that the call has
  // arrived.
  int logins = 0;
  int refreshes = 0;
  // One entry per login, empty where the provider had no earlier session to take a snapshot from.
  std::vector<std::optional<SlaveSessionSnapshot>> previousSnapshots;
  // While set, login() waits for the test to complete it; otherwise `next` is answered without
  // waiting.
  std::optional<Completer<SlaveApiSessionResult>> held;
  // By default both answers are refusals, so a test has to set the grant it expects; the refused
  // refresh sends a renewal on to the login.
  SlaveApiSessionResult next = SlaveApiSessionRejected{F::unavailable, std::nullopt};
  SlaveApiSessionResult nextRefresh = SlaveApiSessionRejected{F::keyInvalid, std::nullopt};

  QCoro::Task<SlaveApiSessionResult> login(std::optional<SlaveSessionSnapshot> previous) override {
    ++logins;
    previousSnapshots.push_back(previous);
    if (held) {
      // The coroutine waits on its own copy of the completer. Copies share one state, so
      // completing `held` in the test resumes this one.
      Completer<SlaveApiSessionResult> gate = *held;
      SlaveApiSessionResult answer = co_await gate.task();
      co_return answer;
    }
    SlaveApiSessionResult answer = next;
    co_return answer;
  }
  // Ignores the session it is given and never waits; only the number of calls and the chosen
  // answer matter.
  QCoro::Task<SlaveApiSessionResult> refresh(SlaveApiSession) override {
    ++refreshes;
    SlaveApiSessionResult answer = nextRefresh;
    co_return answer;
  }
};

// Has a refresh token unless told otherwise; pass nullopt to get a session whose renewal must log
// in.
SlaveApiSession apiSessionNamed(const char* token, std::optional<QString> refresh = QStringLiteral("r")) {
  return SlaveApiSession{QString::fromLatin1(token), std::move(refresh), SlaveSessionSnapshot{}};
}

// Joins a real provider and store to the source answered by hand, so a test controls each reply
// and needs no server.
struct ApiSessionHeldWorld {
  testing::ManualClock clock;
  std::shared_ptr<testing::YieldingSecretStore> secrets = std::make_shared<testing::YieldingSecretStore>();
  std::shared_ptr<HeldApiSessionSource> source = std::make_shared<HeldApiSessionSource>();
  // The callback below reads this field on each call, so resetting it unpairs the till from the
  // next call on.
  std::optional<SlavePairing> pairing = apiSessionPairing();
  // Has to stay below the other members: they are initialised in order of declaration, and this
  // one takes the secrets, the source and the clock.
  std::shared_ptr<SlaveApiSessionProvider> provider = std::make_shared<SlaveApiSessionProvider>(
      [this]() -> QCoro::Task<std::optional<SlavePairing>> {
        std::optional<SlavePairing> copy = pairing;
        co_return copy;
      },
      std::make_shared<SlaveApiSessionStore>(secrets), source, &clock);
};

TEST(SlaveApiSessionProvider, CallersThatAskAtOnceShareOneLogin) {
  ApiSessionHeldWorld world;
  world.source->held = Completer<SlaveApiSessionResult>();
  // The three calls are started before any is awaited, so they overlap. Nothing is stored yet, so
  // renew() has no session to refresh and joins the same login.
  QCoro::Task<std::optional<SlaveApiSession>> first = world.provider->current();
  QCoro::Task<std::optional<SlaveApiSession>> second = world.provider->current();
  QCoro::Task<bool> third = world.provider->renew();
  // The answer is given only after the login has reached the source, so the callers share one that
  // is under way and not a finished result.
  ASSERT_TRUE(testing::waitUntil([&] { return world.source->logins == 1; }));
  world.source->held->complete(SlaveApiSessionGranted{apiSessionNamed("shared")});
  EXPECT_EQ(awaitTask(std::move(first))->token, QStringLiteral("shared"));
  EXPECT_EQ(awaitTask(std::move(second))->token, QStringLiteral("shared"));
  EXPECT_TRUE(awaitTask(std::move(third)));
  EXPECT_EQ(world.source->logins, 1);
  EXPECT_EQ(world.source->refreshes, 0);
}

TEST(SlaveApiSessionProvider, RenewalRefreshesThenLogsInAndTransientFailuresKeepTheSession) {
  ApiSessionHeldWorld world;
  // This session has the refresh token "r", so the renewal tries a refresh first, which the source
  // refuses by default.
  awaitTask(SlaveApiSessionStore(world.secrets).write(apiSessionPairing(), apiSessionNamed("stored")));

  // A refused refresh is followed by a login with the stored snapshot.
  world.source->next = SlaveApiSessionGranted{apiSessionNamed("logged-in")};
  ASSERT_TRUE(awaitTask(world.provider->renew()));
  EXPECT_EQ(world.source->refreshes, 1);
  EXPECT_EQ(world.source->logins, 1);
  ASSERT_EQ(world.source->previousSnapshots.size(), 1u);
  EXPECT_TRUE(world.source->previousSnapshots.front()) << "the stored session's snapshot goes along";
  // The login's session has replaced "stored" in the secret store.
  EXPECT_EQ(awaitTask(world.provider->stored())->token, QStringLiteral("logged-in"));

  // A granted refresh needs no login.
  world.source->nextRefresh = SlaveApiSessionGranted{apiSessionNamed("refreshed")};
  ASSERT_TRUE(awaitTask(world.provider->renew()));
  // Unchanged since the first renewal: the granted refresh ended this one without asking for a
  // login.
  EXPECT_EQ(world.source->logins, 1);
  EXPECT_EQ(awaitTask(world.provider->stored())->token, QStringLiteral("refreshed"));

  // Refresh and login both failing for a passing reason keep the session.
  for (F transient : {F::unavailable, F::serverUnavailable}) {
    // The refresh fails with keyInvalid, a final failure for a login, and still the session
    // survives: the outcome of the login that follows decides.
    world.source->nextRefresh = SlaveApiSessionRejected{F::keyInvalid, std::nullopt};
    world.source->next = SlaveApiSessionRejected{transient, std::nullopt};
    EXPECT_FALSE(awaitTask(world.provider->renew()));
    EXPECT_EQ(awaitTask(world.provider->stored())->token, QStringLiteral("refreshed"));
    EXPECT_EQ(world.provider->currentIssue()->failure, transient);
    // Attempt 2 waits 3 s doubled twice, which is 12 s.
    EXPECT_EQ(SlaveApiSessionRetryPolicy::delayFor(world.provider->currentIssue(), 2), seconds(12));
  }
  // A session without a refresh token goes straight to a login.
  awaitTask(SlaveApiSessionStore(world.secrets).write(apiSessionPairing(), apiSessionNamed("plain", std::nullopt)));
  // Sampled because the loop above added refreshes of its own; only the difference counts.
  const int refreshes = world.source->refreshes;
  world.source->next = SlaveApiSessionGranted{apiSessionNamed("again")};
  ASSERT_TRUE(awaitTask(world.provider->renew()));
  EXPECT_EQ(world.source->refreshes, refreshes);
  EXPECT_FALSE(world.provider->currentIssue()) << "a grant clears the issue";

  // Without an active pairing there is nothing to do.
  world.pairing.reset();
  EXPECT_FALSE(awaitTask(world.provider->current()));
  EXPECT_FALSE(awaitTask(world.provider->renew()));
  // The entry of "again" is still in the secrets, but without a pairing there is no key to look it
  // up with.
  EXPECT_FALSE(awaitTask(world.provider->stored()));
}

TEST(SlaveApiSessionRetryPolicy, DelaysByFailure) {
  // Builds an issue for the table; the master id is the same throughout, as the delays differ by
  // failure, attempt and named wait only.
  const auto issue = [](F failure, std::optional<seconds> retryAfter = std::nullopt) {
    return std::optional<SlaveApiSessionIssue>(SlaveApiSessionIssue{failure, retryAfter, kApiSessionMaster});
  };
  struct Case {
    std::optional<SlaveApiSessionIssue> issue;
    // Counted from 0; a negative number is treated like 0.
    int attempt;
    std::optional<seconds> delay;
  };
  // Passing failures wait 3 s, doubled per attempt and capped at 60: attempt 4 gives 48 s, attempt
  // 5 would give 96 and becomes 60, and attempt 40 must not overflow. A rate limit ignores the
  // attempt: 30 s by default, else the named wait, cut from 900 to 300. Final failures give
  // nullopt, no retry.
  const Case cases[] = {
      {std::nullopt, 0, seconds(3)},        {issue(F::unavailable), 1, seconds(6)},
      {issue(F::serverUnavailable), 4, seconds(48)}, {issue(F::unavailable), 5, seconds(60)},
      {issue(F::unavailable), 40, seconds(60)},      {issue(F::unavailable), -2, seconds(3)},
      {issue(F::rateLimited), 0, seconds(30)},       {issue(F::rateLimited, seconds(120)), 3, seconds(120)},
      {issue(F::rateLimited, seconds(900)), 0, seconds(300)},
      {issue(F::rejected), 0, std::nullopt},         {issue(F::keyInvalid), 0, std::nullopt},
      {issue(F::pairingRevoked), 0, std::nullopt},   {issue(F::masterSessionEnded), 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.issue ? slaveApiSessionFailureName(c.issue->failure).toStdString() : "none");
    SCOPED_TRACE(c.attempt);
    EXPECT_EQ(SlaveApiSessionRetryPolicy::delayFor(c.issue, c.attempt), c.delay);
  }
}

}  // namespace
}  // namespace oklavo
