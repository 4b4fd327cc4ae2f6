// The master link's requests against a protocol-level master on loopback:
// replies matched by type and request id whatever else the master sends,
// refused frames ending the session and the request carried over to the
// next one under the same id, a master that vanishes, and the outbound
// counter rising across sessions, restarts and a clock set back.

#include <gtest/gtest.h>

#include "tests/core/till_link/slave_link_test_peers.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::slave_peers;

// Builds the options most requests here use. With maxAttempts at 1 the request is not resent after
// its session is lost; with the default of 3 it may be carried over to a later session. The 30 s
// connect wait is what the tests below step the manual clock past.
LinkRequestOptions apiOptions(const std::string& id, std::optional<int> maxAttempts = 3) {
  LinkRequestOptions options;
  options.requestId = id;
  options.responseType = LocalMessageType::apiResponse;
  options.connectTimeout = 30s;
  options.timeout = 35s;
  options.maxAttempts = maxAttempts;
  return options;
}

// Gives nullptr both for a request still pending and for one that ended in failure, so callers
// wait for the result first and then assert non-null. The pointer refers into the optional passed
// in and is valid only while that optional lives.
const LocalMessageEnvelope* responseOf(const std::optional<LinkRequestResult>& result) {
  if (!result) return nullptr;
  const auto* response = std::get_if<LinkRequestResponse>(&*result);
  return response ? &response->envelope : nullptr;
}

// Collects ids session by session, in the order the master received them, and keeps repeats, so a
// resend shows up as a second entry. Envelopes without a request id are skipped.
std::vector<std::string> requestIdsSeen(const TestMaster& master, LocalMessageType type) {
  std::vector<std::string> ids;
  for (const auto& session : master.sessions) {
    for (const auto& envelope : session->received) {
      if (envelope.type == type && envelope.requestId) ids.push_back(*envelope.requestId);
    }
  }
  return ids;
}

// Runs every case on a fresh rig with one misbehaving answer. The request must end with the reply
// marked "right" whether the bad frame was merely ignored or cost the session.
TEST(SlaveLinkRequests, TheReplyIsTheOneOfTheRequestWhateverElseTheMasterSends) {
  struct Case {
    const char* name;
    // What the master does with the first request it gets.
    std::function<void(TestMaster&, TestMaster::Session&, const LocalMessageEnvelope&)> misbehave;
    // Whether the session survives it (a refused frame ends it).
    bool sessionSurvives;
  };
  const auto answer = [](TestMaster& m, TestMaster::Session& s, const LocalMessageEnvelope& e, const char* marker) {
    m.send(s, LocalMessageType::apiResponse, Json{{"marker", marker}}, e.requestId);
  };
  const std::vector<Case> cases = {
      {"answers twice",
       [&](TestMaster& m, TestMaster::Session& s, const LocalMessageEnvelope& e) {
         answer(m, s, e, "right");
         answer(m, s, e, "repeat");
       },
       true},
      {"answers another request's id first",
       [&](TestMaster& m, TestMaster::Session& s, const LocalMessageEnvelope& e) {
         // Two near misses come before the real answer: the first has the right type under a
         // foreign id, the second the right id under a wrong type. Matching on only one of the two
         // would take one of them as the reply.
         m.send(s, LocalMessageType::apiResponse, Json{{"marker", "other"}}, std::string("someone-else"));
         m.send(s, LocalMessageType::paymentResult, Json{{"marker", "wrong type"}}, e.requestId);
         answer(m, s, e, "right");
       },
       true},
      {"signs the reply with another key",
       [&](TestMaster& m, TestMaster::Session& s, const LocalMessageEnvelope& e) {
         // Type and request id both match, so the signature is the only thing wrong: the key is
         // derived from "guessed" in place of the pairing's token.
         m.sendRaw(s, m.signedFrame(*s.deviceId, LocalMessageType::apiResponse, Json{{"marker", "forged"}}, e.requestId,
                                    std::nullopt, MessageSigner::deriveKey("slave-1", "master-1", "guessed")));
       },
       false},
      {"replays an old counter",
       [&](TestMaster& m, TestMaster::Session& s, const LocalMessageEnvelope& e) {
         // The frame is signed with the default key and matches type and id; only the counter,
         // forced to 1, gives the link a reason to refuse it.
         m.sendRaw(s, m.signedFrame(*s.deviceId, LocalMessageType::apiResponse, Json{{"marker", "replayed"}},
                                    e.requestId, std::int64_t(1)));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlaveLinkRig rig;
    // Declared per case, so only the first request of each rig is answered badly. A resend after a
    // refused frame gets an honest answer.
    bool first = true;
    rig.master->onRequest = [&](TestMaster::Session& s, const LocalMessageEnvelope& e) {
      if (first) {
        first = false;
        c.misbehave(*rig.master, s, e);
        return;
      }
      answer(*rig.master, s, e, "right");
    };
    rig.startConnected();
    auto result = launch(rig.link->request(LocalMessageType::apiRequest, Json{{"n", 1}}, apiOptions("req-1")));
    // A refused frame must end the session but leave the request pending. That is checked before
    // reconnecting, because the resend on the next session brings the real answer.
    if (!c.sessionSurvives) {
      ASSERT_TRUE(waitUntil([&] { return rig.link->status() == SlaveLinkStatus::connecting; }));
      EXPECT_FALSE(result->has_value()) << "a refused frame was taken as the reply";
      ASSERT_TRUE(rig.reconnect());
    }
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    const LocalMessageEnvelope* reply = responseOf(*result);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->requestId, "req-1");
    EXPECT_EQ(reply->payload.value("marker", ""), "right");
    // The same request id on every send, one session each.
    const auto ids = requestIdsSeen(*rig.master, LocalMessageType::apiRequest);
    // A surviving session gives {"req-1"}; a dropped one gives {"req-1", "req-1"}, one send on
    // each of the two sessions.
    EXPECT_EQ(ids, std::vector<std::string>(c.sessionSurvives ? 1 : 2, "req-1"));
    EXPECT_EQ(rig.sessionCount(), c.sessionSurvives ? 1u : 2u);

    // The next request gets its own answer, not a stale one.
    auto next = launch(rig.link->request(LocalMessageType::apiRequest, Json{{"n", 2}}, apiOptions("req-2")));
    ASSERT_TRUE(waitUntil([&] { return next->has_value(); }));
    ASSERT_NE(responseOf(*next), nullptr);
    EXPECT_EQ(responseOf(*next)->requestId, "req-2");
    EXPECT_EQ(rig.link->status(), SlaveLinkStatus::connected);
  }
}

// Separates the two kinds of failure a caller must tell apart: a request that reached the wire,
// which the master may have run, and one that was never sent.
TEST(SlaveLinkRequests, AMasterThatVanishesMidRequestFailsItAsSentAndLaterOnesAsNeverSent) {
  SlaveLinkRig rig;
  // The handler takes requests without answering, so both are still open when the master goes
  // away.
  rig.master->onRequest = [](TestMaster::Session&, const LocalMessageEnvelope&) {};
  rig.startConnected();
  // These differ only in attempts: pay-1 has a single one and fails as soon as the session is
  // lost, while pay-2 still has two left and waits for another session.
  auto once = launch(rig.link->request(LocalMessageType::apiRequest, Json::object(), apiOptions("pay-1", 1)));
  auto polled = launch(rig.link->request(LocalMessageType::apiRequest, Json::object(), apiOptions("pay-2", 3)));
  // Both requests must have reached the master before it vanishes; otherwise the checks on sent
  // would depend on timing.
  ASSERT_TRUE(waitUntil([&] { return requestIdsSeen(*rig.master, LocalMessageType::apiRequest).size() == 2; }));
  rig.master->vanish();
  ASSERT_TRUE(waitUntil([&] { return once->has_value(); }));
  const auto* lost = std::get_if<LinkRequestFailed>(&**once);
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->failure, LinkRequestFailure::connectionLost);
  EXPECT_TRUE(lost->sent);

  // No master comes back: the request with attempts left waits for a
  // session until its connect wait runs out, and still counts as sent.
  for (int k = 0; k < 40 && !polled->has_value(); ++k) {
    rig.clock.advance(1000);
    testing::drainEvents();
    waitUntil([&] { return polled->has_value(); }, 50ms);
  }
  ASSERT_TRUE(polled->has_value());
  const auto* gone = std::get_if<LinkRequestFailed>(&**polled);
  ASSERT_NE(gone, nullptr);
  EXPECT_TRUE(gone->sent);
  // notConnected is kept for requests that were never sent, so it must not appear here. Which
  // other failure is reported is left open.
  EXPECT_NE(gone->failure, LinkRequestFailure::notConnected);

  // A request made while no session exists never leaves the till.
  auto never = launch(rig.link->request(LocalMessageType::apiRequest, Json::object(), apiOptions("api-3")));
  for (int k = 0; k < 40 && !never->has_value(); ++k) {
    rig.clock.advance(1000);
    waitUntil([&] { return never->has_value(); }, 50ms);
  }
  ASSERT_TRUE(never->has_value());
  const auto* notSent = std::get_if<LinkRequestFailed>(&**never);
  ASSERT_NE(notSent, nullptr);
  EXPECT_EQ(notSent->failure, LinkRequestFailure::notConnected);
  EXPECT_FALSE(notSent->sent);
}

TEST(SlaveLinkRequests, ADroppedSessionCarriesTheRequestOverAndPollsResendOnTheSameSession) {
  // Pings out of the way: the clock jumps by many seconds at once here.
  SlaveLinkTimings timings;
  timings.pingInterval = std::chrono::hours(1);
  SlaveLinkRig rig(timings);
  // Counts request frames across both sessions: 1 is cut off, 2 is the resend after the reconnect,
  // 3 is the first poll and 4 is the second poll, which is answered.
  int seen = 0;
  rig.master->onRequest = [&](TestMaster::Session& s, const LocalMessageEnvelope& e) {
    ++seen;
    // The first send is cut off with the connection; later sends are
    // left unanswered until the fourth.
    if (seen == 1) {
      // The master has already received the request when it closes, so the link cannot tell
      // whether it was handled and must repeat it under the same id.
      rig.master->closeSession(s, 1011);
      return;
    }
    if (seen == 4) rig.master->send(s, LocalMessageType::paymentResult, Json{{"ok", true}}, e.requestId);
  };
  rig.startConnected();
  LinkRequestOptions options;
  options.requestId = "payment-7";
  options.responseType = LocalMessageType::paymentResult;
  options.pollAfter = 20s;
  options.pollInterval = 5s;
  int onSent = 0;
  // Counts attempts, not frames: it fires for the first send and for the resend on the new
  // session, but not for polls.
  options.onSent = [&] { ++onSent; };
  auto result = launch(rig.link->request(LocalMessageType::paymentRequest, Json{{"amount", 10}}, options));
  ASSERT_TRUE(waitUntil([&] { return rig.link->status() == SlaveLinkStatus::connecting; }));
  ASSERT_TRUE(rig.reconnect());
  ASSERT_TRUE(waitUntil([&] { return seen == 2; }));
  EXPECT_EQ(onSent, 2);
  // Stops one second short of pollAfter. The further 1 s below completes the 20 s and brings the
  // first poll; the 5 s after that is pollInterval and brings the second.
  rig.clock.advance(19'000);
  testing::drainEvents();
  EXPECT_EQ(seen, 2) << "polled before 20 s";
  rig.clock.advance(1'000);
  ASSERT_TRUE(waitUntil([&] { return seen == 3; }));
  rig.clock.advance(5'000);
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  ASSERT_NE(responseOf(*result), nullptr);
  EXPECT_EQ(seen, 4);
  EXPECT_EQ(onSent, 2) << "a poll is not a new attempt";
  // All four frames, resend and polls alike, carry the same id, which is what lets a master
  // recognise a repeat.
  EXPECT_EQ(requestIdsSeen(*rig.master, LocalMessageType::paymentRequest), std::vector<std::string>(4, "payment-7"));
  EXPECT_EQ(rig.sessionCount(), 2u);
}

TEST(SlaveLinkRequests, ALinkTheCashierDisconnectedFailsAtOnceAsNeverSent) {
  SlaveLinkRig rig;
  rig.startConnected();
  awaitTask(rig.link->disconnect());
  ASSERT_EQ(rig.link->status(), SlaveLinkStatus::disconnectedByUser);
  // The clock is not advanced here, so the request has to end at once and not sit out its 30 s
  // connect wait.
  const LinkRequestResult result =
      awaitTask(rig.link->request(LocalMessageType::apiRequest, Json::object(), apiOptions("api-1")));
  const auto* failed = std::get_if<LinkRequestFailed>(&result);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->failure, LinkRequestFailure::notConnected);
  EXPECT_FALSE(failed->sent);
}

TEST(SlaveLinkCounters, CountersRiseAcrossSessionsRestartsAndAClockSetBack) {
  std::int64_t lastSeen = 0;
  {
    SlaveLinkRig rig;
    rig.startConnected();
    for (int k = 0; k < 5; ++k) {
      auto r = launch(rig.link->request(LocalMessageType::apiRequest, Json::object(), apiOptions("a" + std::to_string(k))));
      ASSERT_TRUE(waitUntil([&] { return r->has_value(); }));
    }
    // The clock set back by 50 s: the counter keeps rising.
    rig.clock.setNow(rig.clock.now().addSecs(-50));
    rig.master->closeSession(*rig.master->live(), 1000);
    ASSERT_TRUE(waitUntil([&] { return rig.link->status() == SlaveLinkStatus::connecting; }));
    ASSERT_TRUE(rig.reconnect());
    auto r = launch(rig.link->request(LocalMessageType::apiRequest, Json::object(), apiOptions("after")));
    ASSERT_TRUE(waitUntil([&] { return r->has_value(); }));
    const auto& counters = rig.master->inboundCounters;
    // The first session brings at least AUTH, DEVICE_STATUS and five requests, the second AUTH,
    // DEVICE_STATUS and one request: 7 + 3 = 10.
    ASSERT_GE(counters.size(), 10u);
    for (std::size_t k = 1; k < counters.size(); ++k) EXPECT_GT(counters[k], counters[k - 1]) << "at " << k;
    // The floor stored stays ahead of every counter sent.
    EXPECT_GT(rig.store->floor, counters.back());
    EXPECT_LE(rig.store->floorSaves, 2) << "a floor is saved only when a counter reaches it";

    // A restart (a new link over the same store), the clock set back again.
    const std::int64_t floor = rig.store->floor;
    awaitTask(rig.link->dispose());
    // Waits until the rig holds the last reference to the old link, so nothing else still keeps it
    // alive when the new one starts over the same store.
    ASSERT_TRUE(waitUntil([&] { return rig.link.use_count() == 1; }));
    rig.clock.setNow(rig.clock.now().addSecs(-55));
    rig.link = rig.makeLink();
    rig.startConnected();
    // The first frame of the new session. The stored floor was above every counter sent before the
    // restart, so a first counter above the floor cannot repeat an earlier one, even with the
    // clock a further 55 s back.
    const std::int64_t firstAfterRestart = rig.master->live()->received.front().counter;
    EXPECT_GT(firstAfterRestart, floor);
    lastSeen = firstAfterRestart;
  }
  EXPECT_GT(lastSeen, 0);
}

// A hold lasts 15 s from the latest call and does not add up. The second hold comes at 5 s, so the
// tracker is still busy at 19,999 ms and free at 20,000 ms.
TEST(SlaveActivity, TrackingAndHoldsKeepTheLinkBusy) {
  testing::ManualClock clock;
  SlaveActivityTracker tracker(&clock);
  EXPECT_FALSE(tracker.isBusy());
  tracker.holdFor();
  clock.advance(5000);
  tracker.holdFor();
  clock.advance(14'999);
  EXPECT_TRUE(tracker.isBusy());
  clock.advance(1);
  EXPECT_FALSE(tracker.isBusy());
  // The co_return after the throw is never reached, but it is what makes the lambda a coroutine,
  // so the exception arrives through the awaited task and not from the call itself.
  auto failing = []() -> QCoro::Task<int> {
    throw std::runtime_error("gateway failed");
    co_return 0;
  };
  // The exception must pass through track() to the caller and still take the task off the
  // in-flight count; a count left at 1 would keep the link busy for good.
  EXPECT_THROW(awaitTask(tracker.track(failing())), std::runtime_error);
  EXPECT_EQ(tracker.inFlight(), 0);
  EXPECT_FALSE(tracker.isBusy());
}

}  // namespace
}  // namespace oklavo
