// The master's relay pairing jobs against the simulated back end on
// loopback: enrolment binds the pairing the back end opened, the answers of
// the back end keep, drop or finish a job, removals are told, the stored
// list is read strictly, and the jobs run one at a time.

#include <gtest/gtest.h>

#include <QUrl>
#include <nlohmann/json.hpp>

#include "core/cache/secure_storage.h"
#include "core/cache/token_cache.h"
#include "core/service/cache_service.h"
#include "core/till_link/master_relay_registrar.h"
#include "core/till_link/message_signer.h"
#include "core/till_link/signed_message_codec.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/sim_relay_hub.h"
#include "testing/backend/sim_sessions.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo::relay {
namespace {

using testing::awaitTask;
using testworld::FixedBaseUrl;
using testworld::memorySettings;

const QString kOpenPath = QStringLiteral("/App/SalesPoint/LinkedDevice/OpenPairing");
// Ends in a slash because the pairing id is appended as the last path segment. Scripted replies
// and request counts are looked up by the full path, so a removal of p-9 has to be scripted under
// this text plus p-9.
const QString kRemovePath = QStringLiteral("/App/SalesPoint/LinkedDevice/RemovePairing/");

// Everything a test needs around one registrar, wired in the constructor. Members are destroyed in
// reverse order, so the subscriptions go first, then the counters they write to, then the
// registrar, and only later the clock and the server it uses. Moving a declaration can leave a
// callback or raw pointer dangling. The closures capture this, so the object has to stay where it
// was built.
struct RegistrarWorld {
  sim::BackendServer server;
  sim::SimHubs* hubs = nullptr;
  sim::SimRelayHub* relay = nullptr;
  QString userToken;
  // Time stands still until a test advances it, so job ages and retry delays are exact to the
  // millisecond.
  testing::ManualClock clock{QDateTime::fromSecsSinceEpoch(1'700'000'000)};
  std::shared_ptr<CacheService> settings = memorySettings();
  std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
  std::shared_ptr<TokenCache> tokens = std::make_shared<TokenCache>(settings, secure, ErrorReportSessionHooks{});
  // Shares its settings with the job store used by store(), so the tests and the registrar look at
  // the same stored state.
  std::shared_ptr<StoredRelayPairingSource> pairings = std::make_shared<StoredRelayPairingSource>(settings);
  std::shared_ptr<RelayBaseUrlSource> baseUrl;
  std::unique_ptr<MasterRelayRegistrar> registrar;
  std::vector<QString> removals;
  int changes = 0;
  std::vector<std::unique_ptr<EventSubscription>> subscriptions;

  // With withBaseUrl false the address source yields no value, so the registrar has nowhere to
  // send and its jobs stay queued. The server still runs, which lets a test check that no request
  // reached it.
  explicit RegistrarWorld(bool withBaseUrl = true) {
    hubs = &sim::registerHubEndpoints(server, nullptr);
    relay = &sim::SimRelayHub::of(*hubs);
    // Has to come before server.baseUrl() is read below: port 0 asks for a free port, which is
    // known only once the server listens.
    server.listen(0);
    userToken = sim::SimSessions::of(server).issueUserSession(QStringLiteral("master-user")).token;
    awaitTask(settings->init());
    awaitTask(tokens->init());
    // The token is one the simulated back end issued itself, so requests carrying it belong to a
    // session the server knows.
    awaitTask(tokens->setUserToken(userToken));
    baseUrl = std::make_shared<FixedBaseUrl>(withBaseUrl ? std::optional<QString>(server.baseUrl() + QStringLiteral("/"))
                                                         : std::nullopt);
    MasterRelayRegistrar::Options options;
    options.settings = settings;
    options.pairings = pairings;
    // The client is built inside the closure from the current baseUrl member. A test that replaces
    // baseUrl after construction therefore affects every client built from then on.
    options.openPairingClient = [this] {
      return std::make_shared<HttpRelayRestClient>(baseUrl, pinLoginRelayTokenSource(tokens, settings));
    };
    // Opening a pairing uses only the pin login token source, while a removal combines that source
    // with the sales point one.
    options.removePairingClient = [this] {
      return std::make_shared<HttpRelayRestClient>(
          baseUrl, std::make_shared<PinLoginPreferredRelayTokenSource>(pinLoginRelayTokenSource(tokens, settings),
                                                                      salesPointRelayTokenSource(tokens, settings)));
    };
    // One object serves as both time source and timer service, so a single advance() ages the jobs
    // and fires the retry timer together. The registrar is given plain pointers and does not own
    // it.
    options.clock = &clock;
    options.timers = &clock;
    registrar = std::make_unique<MasterRelayRegistrar>(std::move(options));
    // Listening starts before the test body runs, so no event is missed. Ids are appended as they
    // arrive, repeats included, which lets tests check both order and count.
    subscriptions.push_back(registrar->pairingRemovals().listen([this](const QString& id) { removals.push_back(id); }));
    subscriptions.push_back(registrar->changes().listen([this](const bool&) { ++changes; }));
  }

  std::vector<RelayJob> jobs() { return awaitTask(registrar->pendingJobs()); }
  // Writes the list through a separate store object, behind the registrar's back, to set up jobs
  // of a chosen age. The save replaces the whole list. A failed ASSERT only leaves this helper, so
  // the calling test would run on.
  void store(std::vector<RelayJob> jobs) { ASSERT_TRUE(awaitTask(PrefsRelayJobStore(settings).save(std::move(jobs)))); }
  qint64 nowMs() const { return clock.now().toMSecsSinceEpoch(); }
};

// The device id is fixed to slave-1; what tells removal jobs apart is the pairing id in the data,
// which also ends up in the request path.
RelayJob removalJob(const QString& pairingId, qint64 createdAtMs, const QString& proof = QStringLiteral("proof")) {
  return RelayJob{RelayJobKind::removePairing, QStringLiteral("slave-1"), createdAtMs,
                  {{QStringLiteral("pairingId"), pairingId}, {QStringLiteral("removalProof"), proof}}};
}

// Name and master id are fixed, so two open jobs differ only by device, creation time and
// verifier.
RelayJob openJob(const QString& deviceId, qint64 createdAtMs, const QString& verifier = QStringLiteral("verifier-1")) {
  return RelayJob{RelayJobKind::openPairing, deviceId, createdAtMs,
                  {{QStringLiteral("name"), QStringLiteral("Kasa 2")},
                   {QStringLiteral("verifier"), verifier},
                   {QStringLiteral("masterId"), QStringLiteral("master-1")}}};
}

TEST(MasterRelayRegistrar, EnrolmentOpensThePairingWithTheUsersTokenAndBindsIt) {
  RegistrarWorld world;
  awaitTask(world.registrar->enroll(QStringLiteral("slave-1"), QStringLiteral("master-1"), QStringLiteral("Kasa 2"),
                                    QStringLiteral("verifier-1")));

  const auto requests = world.server.requestsTo(kOpenPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + world.userToken);
  // Compared byte for byte, so the member order and the compact form without spaces are part of
  // what is checked, not just the values.
  EXPECT_EQ(requests[0].body,
            QByteArray(R"({"slaveDeviceId":"slave-1","slaveName":"Kasa 2","verifier":"verifier-1","masterId":"master-1"})"));

  const QStringList ids = world.pairings->pairingIds();
  ASSERT_EQ(ids.size(), 1);
  // The stored id is looked up in the back end's own records, which proves that the registrar
  // bound the id from the reply and not one it made up.
  const sim::SimRelayPairing* pairing = world.relay->pairing(ids[0]);
  ASSERT_NE(pairing, nullptr);
  EXPECT_EQ(pairing->slaveDeviceId, QStringLiteral("slave-1"));
  EXPECT_EQ(pairing->masterId, QStringLiteral("master-1"));
  EXPECT_EQ(pairing->verifier, QStringLiteral("verifier-1"));
  // A bound pairing finishes its job, and the single change event matches the single binding.
  EXPECT_TRUE(world.jobs().empty());
  EXPECT_EQ(world.changes, 1);
}

TEST(MasterRelayRegistrar, EnrollingAgainReplacesOnlyThatSlavesOpenJobWhileTheBackEndIsOutOfReach) {
  RegistrarWorld world(/*withBaseUrl=*/false);
  // This removal names slave-1 too, so it shows that replacing a job goes by kind as well as by
  // device.
  world.store({removalJob(QStringLiteral("p-old"), world.nowMs())});
  awaitTask(world.registrar->enroll(QStringLiteral("slave-1"), QStringLiteral("master-1"), QStringLiteral("Kasa 2"),
                                    QStringLiteral("old")));
  awaitTask(world.registrar->enroll(QStringLiteral("slave-2"), QStringLiteral("master-1"), QStringLiteral("Kasa 3"),
                                    QStringLiteral("other")));
  // Moves time on so that the replacement's creation time differs from the first enrolment's.
  // Without it the createdAtMs check below could not tell a new job from an old one with a changed
  // verifier.
  world.clock.advance(1000);
  awaitTask(world.registrar->enroll(QStringLiteral("slave-1"), QStringLiteral("master-1"), QStringLiteral("Kasa 2"),
                                    QStringLiteral("new")));

  const auto jobs = world.jobs();
  // Four jobs went in and three remain. The old open job of slave-1 is taken out and the new one
  // is appended, giving the removal, slave-2, then slave-1 with the new verifier.
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].kind, RelayJobKind::removePairing);
  EXPECT_EQ(jobs[1].deviceId, QStringLiteral("slave-2"));
  EXPECT_EQ(jobs[2].deviceId, QStringLiteral("slave-1"));
  EXPECT_EQ(jobs[2].value(QStringLiteral("verifier")), QStringLiteral("new"));
  EXPECT_EQ(jobs[2].createdAtMs, world.nowMs());
  EXPECT_TRUE(world.server.requestsTo(kOpenPath).empty());
  // Changes are told when a pairing is bound, not when a job is queued.
  EXPECT_EQ(world.changes, 0);
  EXPECT_FALSE(world.registrar->retryScheduled()) << "not started: no retry timer";
}

TEST(MasterRelayRegistrar, TheBackEndsAnswerKeepsDropsOrFinishesTheJob) {
  constexpr qint64 hour = 3'600'000;
  // One answer of the back end and what must be left after it. The age is subtracted from the
  // current time to give the job's creation time, so 25 hours lies an hour past the limit for open
  // jobs.
  struct Case {
    const char* name;
    bool removal;
    qint64 ageMs;
    sim::SimResponse reply;
    bool kept;
    std::optional<QString> bound;  // open: the pairing id bound
    bool removed;                  // removal: the pairing id told
  };
  const Json capitals = Json::parse(R"({"Result":{"PairingId":"p-caps"},"Meta":{}})");
  // For an open job any 200 ends it, even when the reply has no usable id, and then nothing is
  // bound. 401, 408, 429 and 503 keep it, and 400 drops it. For a removal, 200, 404 and the
  // not-found code all count as removed, while another 400 code drops the job without telling
  // anyone. Age matters only for open jobs: at 25 hours a 503 drops the open job but keeps the
  // removal.
  const Case cases[] = {
      {"open 200 with capital initials", false, 0, sim::SimResponse::json(200, capitals), false, QStringLiteral("p-caps"), false},
      {"open 200 empty id", false, 0, sim::SimResponse::envelope(Json{{"pairingId", ""}}), false, std::nullopt, false},
      {"open 200 id not a text", false, 0, sim::SimResponse::envelope(Json{{"pairingId", 5}}), false, std::nullopt, false},
      {"open 200 no result", false, 0, sim::SimResponse::envelope(nullptr), false, std::nullopt, false},
      {"open 503 fresh", false, 0, sim::SimResponse::refusal("Error.Unavailable", 503, "x"), true, std::nullopt, false},
      {"open 503 after 24 h", false, 25 * hour, sim::SimResponse::refusal("Error.Unavailable", 503, "x"), false, std::nullopt, false},
      {"open 401", false, 0, sim::SimResponse::refusal("Error.Unauthorized", 401, "x"), true, std::nullopt, false},
      {"open 408", false, 0, sim::SimResponse::raw(408, "", "text/plain"), true, std::nullopt, false},
      {"open 429", false, 0, sim::SimResponse::raw(429, "", "text/plain"), true, std::nullopt, false},
      {"open 400", false, 0, sim::SimResponse::refusal("Error.InvalidLinkedDevicePairing", 400, "x"), false, std::nullopt, false},
      {"remove 200", true, 0, sim::SimResponse::envelope(nullptr), false, std::nullopt, true},
      {"remove 404", true, 0, sim::SimResponse::raw(404, "", "text/plain"), false, std::nullopt, true},
      {"remove 400 not found code", true, 0, sim::SimResponse::refusal("Error.LinkedDevicePairingNotFound", 400, "x"), false,
       std::nullopt, true},
      {"remove 400 other code", true, 0, sim::SimResponse::refusal("Error.InvalidLinkedDevicePairing", 400, "x"), false,
       std::nullopt, false},
      {"remove 503 after 25 h", true, 25 * hour, sim::SimResponse::raw(503, "", "text/plain"), true, std::nullopt, false},
      {"remove 500 body not JSON", true, 0, sim::SimResponse::raw(500, "<html>", "text/html"), true, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each row, so that stored jobs, bound pairings and recorded events cannot
    // carry over.
    RegistrarWorld world;
    const QString path = c.removal ? kRemovePath + QStringLiteral("p-9") : kOpenPath;
    // Has to be scripted before the kick, since the kick sends the job at once.
    world.server.script(path, sim::ScriptedReply::respond(c.reply));
    const RelayJob job = c.removal ? removalJob(QStringLiteral("p-9"), world.nowMs() - c.ageMs)
                                   : openJob(QStringLiteral("slave-1"), world.nowMs() - c.ageMs);
    world.store({job});
    awaitTask(world.registrar->kick());

    // Exactly one request in every row, including the expired open job: it still gets its attempt,
    // and only the failure of that attempt drops it.
    EXPECT_EQ(world.server.requestsTo(path).size(), 1u);
    const auto jobs = world.jobs();
    EXPECT_EQ(jobs.size(), c.kept ? 1u : 0u);
    // The kept job is equal in every member, creation time included. If a failed attempt renewed
    // that time, an open job would never expire.
    if (c.kept && !jobs.empty()) EXPECT_EQ(jobs[0], job);
    EXPECT_EQ(world.pairings->pairingIds(), c.bound ? QStringList{*c.bound} : QStringList{});
    EXPECT_EQ(world.changes, c.bound ? 1 : 0);
    EXPECT_EQ(world.removals, c.removed ? std::vector<QString>{QStringLiteral("p-9")} : std::vector<QString>{});
  }
}

// No answer at all is treated like a temporary refusal: age decides for open jobs, and removals
// stay.
TEST(MasterRelayRegistrar, UnreachableBackEndKeepsAFreshJobAndDropsAnExpiredOpenOne) {
  struct Case {
    const char* name;
    // Applied after the world is built and before any job is stored, so it can undo one piece of a
    // working setup.
    std::function<void(RegistrarWorld&)> breakIt;
  };
  const Case cases[] = {
      {"no base address", [](RegistrarWorld& w) { w.baseUrl = std::make_shared<FixedBaseUrl>(QString()); }},
      {"no token", [](RegistrarWorld& w) { awaitTask(w.tokens->setUserToken(QString())); }},
      {"nothing listens", [](RegistrarWorld& w) {
         w.baseUrl = std::make_shared<FixedBaseUrl>(QStringLiteral("http://127.0.0.1:1"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegistrarWorld world;
    c.breakIt(world);
    const RelayJob fresh = openJob(QStringLiteral("slave-1"), world.nowMs());
    // One millisecond past the expiry, so the limit itself is tested and not just some very old
    // job.
    const RelayJob stale = openJob(QStringLiteral("slave-2"), world.nowMs() - MasterRelayRegistrar::kOpenPairingExpiryMs - 1);
    // Created at the epoch, more than fifty years before the clock's time, yet it has to survive:
    // removals do not expire.
    const RelayJob removal = removalJob(QStringLiteral("p-1"), 0);
    world.store({fresh, stale, removal});
    awaitTask(world.registrar->kick());
    // The job between the two kept ones is dropped and the order of the others is unchanged.
    EXPECT_EQ(world.jobs(), (std::vector<RelayJob>{fresh, removal}));
    EXPECT_TRUE(world.removals.empty());
  }
}

TEST(MasterRelayRegistrar, WhileStartedKeptJobsAreSentAgainAfterTheRetryPeriodAndStopEndsThat) {
  RegistrarWorld world;
  // Set before enrolling, because a kept job gets a retry timer only while the registrar is
  // started.
  world.registrar->setStarted(true);
  // The scripted reply serves one request. The first attempt gets the 503 and the retry gets the
  // simulated hub's normal answer.
  world.server.script(kOpenPath, sim::ScriptedReply::respond(sim::SimResponse::raw(503, "", "text/plain")));
  awaitTask(world.registrar->enroll(QStringLiteral("slave-1"), QStringLiteral("master-1"), QStringLiteral("Kasa 2"),
                                    QStringLiteral("verifier-1")));
  ASSERT_EQ(world.jobs().size(), 1u);
  ASSERT_TRUE(world.registrar->retryScheduled());

  // Stops one millisecond short of the period: the request count must still be one, and the next
  // advance by one fires the timer.
  world.clock.advance(MasterRelayRegistrar::kRetryPeriod - std::chrono::milliseconds(1));
  EXPECT_EQ(world.server.requestsTo(kOpenPath).size(), 1u);
  world.clock.advance(1);
  // The timer starts the retry on its own and no task is returned to await, so the test has to
  // poll until the pairing is bound.
  ASSERT_TRUE(testing::waitUntil([&] { return world.pairings->pairingIds().size() == 1; }));
  EXPECT_EQ(world.server.requestsTo(kOpenPath).size(), 2u);
  EXPECT_TRUE(world.jobs().empty());
  // With no job left there is nothing to retry, so no timer may stay behind.
  EXPECT_FALSE(world.registrar->retryScheduled());

  // Stopped: a kept job waits for the next enrolment or kick.
  world.server.script(kOpenPath, sim::ScriptedReply::respond(sim::SimResponse::raw(503, "", "text/plain")));
  awaitTask(world.registrar->enroll(QStringLiteral("slave-2"), QStringLiteral("master-1"), QStringLiteral("Kasa 3"),
                                    QStringLiteral("verifier-2")));
  ASSERT_TRUE(world.registrar->retryScheduled());
  awaitTask(world.registrar->stop());
  EXPECT_FALSE(world.registrar->retryScheduled());
  EXPECT_FALSE(world.registrar->isStarted());
  // Three whole periods pass, so a timer that survived stop() would have fired by now.
  world.clock.advance(MasterRelayRegistrar::kRetryPeriod * 3);
  // Two requests for slave-1 and one for slave-2; nothing was sent after the stop.
  EXPECT_EQ(world.server.requestsTo(kOpenPath).size(), 3u);
  EXPECT_EQ(world.jobs().size(), 1u);
}

TEST(MasterRelayRegistrar, RemovalCarriesAProofTheSlaveAcceptsAndTellsTheRemovedPairing) {
  RegistrarWorld world;
  const QString verifier = QStringLiteral("verifier-1");
  awaitTask(world.registrar->enroll(QStringLiteral("slave-1"), QStringLiteral("master-1"), QStringLiteral("Kasa 2"), verifier));
  const QString pairingId = world.pairings->pairingIds().value(0);
  ASSERT_FALSE(pairingId.isEmpty());

  // Slave id, master id and device token must be the same texts as in deriveKey below, or the
  // proof is signed with another key than the one the slave checks with.
  const SlaveRelayCredentials credentials{pairingId, QStringLiteral("device-key"), QStringLiteral("slave-1"),
                                          QStringLiteral("master-1"), QStringLiteral("device-token")};
  const LinkKey key = MessageSigner::deriveKey("slave-1", "master-1", "device-token");
  // The proof is an ordinary signed link message of the type that tells a slave it was removed,
  // going from master to slave.
  EncodeArguments proofArgs;
  proofArgs.counter = 7;
  proofArgs.deviceId = "slave-1";
  proofArgs.direction = MessageDirection::masterToSlave;
  proofArgs.type = LocalMessageType::deviceRemoved;
  const QString proof = QString::fromStdString(SignedMessageCodec::encode(proofArgs, key));

  world.store({removalJob(pairingId, world.nowMs(), proof)});
  awaitTask(world.registrar->kick());

  EXPECT_TRUE(world.relay->pairing(pairingId)->revoked);
  EXPECT_EQ(world.removals, std::vector<QString>{pairingId});
  EXPECT_TRUE(world.jobs().empty());
  // Reads back what the back end received and checks it with the slave's credentials, so a proof
  // altered on its way through the job list or the request would fail here.
  const auto carried = world.relay->removalProof(pairingId);
  ASSERT_TRUE(carried.has_value());
  EXPECT_TRUE(RemovalProofVerifier::verify(*carried, credentials));

  // Asked again, the back end no longer knows it: still counted as removed.
  world.store({removalJob(pairingId, world.nowMs(), proof)});
  awaitTask(world.registrar->kick());
  // The id is told a second time: removals are reported once per finished job and repeats are not
  // filtered out.
  EXPECT_EQ(world.removals, (std::vector<QString>{pairingId, pairingId}));
  EXPECT_TRUE(world.jobs().empty());
}

TEST(MasterRelayRegistrar, AFailingOperationIsWrittenOffAndTheChainGoesOn) {
  // Fails with an exception that is not one of the relay client's own errors, to reach the
  // registrar's handling of unexpected failures.
  struct Throwing final : RelayRestClient {
    int calls = 0;
    QCoro::Task<RelayRestResponse> post(QString, Json) override {
      ++calls;
      throw std::logic_error("broken client");
      // Not reached, but it makes the function a coroutine. The exception is then delivered
      // through the returned task when it is awaited, instead of being thrown out of the call to
      // post().
      co_return RelayRestResponse{};
    }
  };
  RegistrarWorld world;
  auto throwing = std::make_shared<Throwing>();
  bool broken = true;
  // A second registrar over the world's settings and pairings. The world's own one stays idle, so
  // the client calls counted here come from this one alone.
  MasterRelayRegistrar::Options options;
  options.settings = world.settings;
  options.pairings = world.pairings;
  // The return type is spelled out because the two branches return shared pointers of different
  // types, which a lambda cannot deduce.
  options.openPairingClient = [&]() -> std::shared_ptr<RelayRestClient> {
    if (broken) return throwing;
    return std::make_shared<HttpRelayRestClient>(world.baseUrl, pinLoginRelayTokenSource(world.tokens, world.settings));
  };
  options.clock = &world.clock;
  options.timers = &world.clock;
  MasterRelayRegistrar registrar(std::move(options));

  // Both queued at once: the first fails inside, the second still runs after it.
  auto first = registrar.enroll(QStringLiteral("slave-1"), QStringLiteral("master-1"), QStringLiteral("Kasa 2"),
                                QStringLiteral("verifier-1"));
  // Started before the first task is awaited, so both operations are in the queue together.
  auto second = registrar.kick();
  awaitTask(std::move(first));
  awaitTask(std::move(second));
  // One call from the enrolment and one from the kick, which finds the same job still stored.
  EXPECT_EQ(throwing->calls, 2);
  EXPECT_EQ(awaitTask(registrar.pendingJobs()).size(), 1u) << "a job whose send failed that way stays stored";

  // Stands for a later run with a working client: it shares only the settings and pairings, so the
  // job it sends must come from the stored list.
  MasterRelayRegistrar::Options fresh;
  fresh.settings = world.settings;
  fresh.pairings = world.pairings;
  fresh.openPairingClient = [&] {
    return std::make_shared<HttpRelayRestClient>(world.baseUrl, pinLoginRelayTokenSource(world.tokens, world.settings));
  };
  MasterRelayRegistrar working(std::move(fresh));
  awaitTask(working.kick());
  EXPECT_TRUE(awaitTask(working.pendingJobs()).empty());
  EXPECT_EQ(world.pairings->pairingIds().size(), 1);
}

// Strictness applies to the whole list: one malformed object empties it, even beside a valid job.
TEST(PrefsRelayJobStore, ReadsOnlyAWellFormedListAndWritesMembersInOrder) {
  struct Case {
    const char* name;
    QString text;
    std::size_t jobs;
  };
  // Array elements that are not objects are skipped, so the fourth row still yields its one job.
  // An object with an unknown kind or a wrongly typed member rejects everything: the row with the
  // valid removal followed by kind wake gives 0, not 1. Even 1.0 is refused as a time, because it
  // is not an integer.
  const Case cases[] = {
      {"empty", QString(), 0},
      {"not JSON", QStringLiteral("[{"), 0},
      {"not an array", QStringLiteral(R"({"kind":"openPairing"})"), 0},
      {"non-objects skipped", QStringLiteral(R"([1,"x",{"kind":"removePairing","deviceId":"d","createdAtMs":1,"data":{}}])"), 1},
      {"unknown kind", QStringLiteral(R"([{"kind":"removePairing","deviceId":"d","createdAtMs":1,"data":{}},{"kind":"wake","deviceId":"d","createdAtMs":1,"data":{}}])"), 0},
      {"kind in other case", QStringLiteral(R"([{"kind":"OpenPairing","deviceId":"d","createdAtMs":1,"data":{}}])"), 0},
      {"time not an integer", QStringLiteral(R"([{"kind":"openPairing","deviceId":"d","createdAtMs":1.0,"data":{}}])"), 0},
      {"device id not a text", QStringLiteral(R"([{"kind":"openPairing","deviceId":4,"createdAtMs":1,"data":{}}])"), 0},
      {"data value not a text", QStringLiteral(R"([{"kind":"openPairing","deviceId":"d","createdAtMs":1,"data":{"name":1}}])"), 0},
      {"data missing", QStringLiteral(R"([{"kind":"openPairing","deviceId":"d","createdAtMs":1}])"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrefsRelayJobStore::parse(c.text).size(), c.jobs);
  }

  // The millisecond time does not fit in 32 bits, so the round trip also checks that it is kept in
  // full width.
  const std::vector<RelayJob> jobs{openJob(QStringLiteral("slave-1"), 1'700'000'000'123),
                                   removalJob(QStringLiteral("p-1"), 5)};
  const QString text = PrefsRelayJobStore::write(jobs);
  // The first 72 characters end just after the creation time. They fix the order kind, deviceId,
  // createdAtMs; the data that follows is covered by the round trip below.
  EXPECT_EQ(text.left(72), QStringLiteral(R"([{"kind":"openPairing","deviceId":"slave-1","createdAtMs":1700000000123,)"));
  EXPECT_EQ(PrefsRelayJobStore::parse(text), jobs);

  // An unreadable stored list counts as empty and the next save replaces it.
  auto settings = memorySettings();
  awaitTask(settings->init());
  awaitTask(settings->cacheString(PrefsRelayJobStore::kKey, QStringLiteral("garbage")));
  PrefsRelayJobStore store(settings);
  EXPECT_TRUE(awaitTask(store.load()).empty());
  ASSERT_TRUE(awaitTask(store.save(jobs)));
  EXPECT_EQ(awaitTask(store.load()), jobs);
}

TEST(RelayRestResponse, ReadsResultAndErrorCodeInAnyLetterCase) {
  struct Case {
    const char* name;
    const char* body;
    bool hasResult;
    std::optional<QString> code;
  };
  // Member names match in any case, but the value must have the right type: an object for the
  // result, a text for the code. In the last row the first match, result, holds 1, so the later
  // Result with an object is not used. This relies on the parser keeping the document's member
  // order.
  const Case cases[] = {
      {"usual", R"({"result":{"a":1},"meta":{"errorCode":"E.x"}})", true, QStringLiteral("E.x")},
      {"capitals", R"({"RESULT":{},"Meta":{"ERRORCODE":"E.y"}})", true, QStringLiteral("E.y")},
      {"result not an object", R"({"result":"p","meta":{"errorCode":5}})", false, std::nullopt},
      {"meta not an object", R"({"meta":"E.z"})", false, std::nullopt},
      {"first match wins", R"({"result":1,"Result":{}})", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RelayRestResponse response{200, Json::parse(c.body)};
    EXPECT_EQ(response.result().has_value(), c.hasResult);
    EXPECT_EQ(response.errorCode(), c.code);
  }
  // A default response has no body to read and must give no result instead of failing.
  EXPECT_FALSE(RelayRestResponse{}.result().has_value());
  EXPECT_EQ(RelayRestUnavailable(QStringLiteral("noToken")).toString(), QStringLiteral("RelayRestUnavailable(noToken)"));
}

}  // namespace
}  // namespace oklavo::relay
