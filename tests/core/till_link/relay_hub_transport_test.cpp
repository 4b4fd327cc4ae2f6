// The link transport over a relay pairing, against the simulated back-end's
// relay hub on loopback: frames both ways (a large one in chunks), every way
// the transport can end ends its frames exactly once, and sends after the
// end or above the limit fail at once.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/till_link/relay_frame_chunks.h"
#include "core/till_link/relay_hub_transport.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/support/async.h"

namespace oklavo::relay {
namespace {

using namespace std::chrono_literals;
using namespace testworld;

const QString kOpeningFrame = QStringLiteral(R"({"v":1,"type":"AUTH","counter":1})");

// What one transport handed to its listener.
struct Heard {
  std::shared_ptr<QStringList> frames = std::make_shared<QStringList>();
  std::shared_ptr<int> ends = std::make_shared<int>(0);
  void listenTo(LinkTransport& transport) {
    transport.listen({[frames = frames](const LinkFrame& frame) {
                        if (const auto* text = std::get_if<QString>(&frame)) frames->append(*text);
                      },
                      {}, [ends = ends] { ++*ends; }});
  }
};

struct TwoTills {
  RelayWorld world;
  Paired paired;
  std::shared_ptr<RelayHubClient> master;
  std::shared_ptr<RelayHubClient> slave;
  std::unique_ptr<RelayHubTransport> atSlave;
  std::unique_ptr<RelayHubTransport> atMaster;
  Heard slaveHeard;
  Heard masterHeard;
  std::unique_ptr<EventSubscription> sessions;

  TwoTills() {
    world.reassembleChunks = true;
    paired = world.pair();
    master = world.master();
    sessions = master->sessions().listen([this](const std::shared_ptr<RelayPairingEndpoint>& endpoint) {
      atMaster = std::make_unique<RelayHubTransport>(endpoint);
      masterHeard = Heard{};
      masterHeard.listenTo(*atMaster);
    });
    master->start();
    slave = world.slave(paired);
    slave->start();
    awaitTask(master->waitConnected(10s));
    awaitTask(slave->waitConnected(10s));
    EXPECT_TRUE(waitUntil([&] { return master->joinedPairingIds().contains(paired.pairingId); }, 10s));
    atSlave = RelayHubTransport::open(*slave, paired.pairingId);
    slaveHeard.listenTo(*atSlave);
  }

  // The slave opens the conversation; the master's side appears with it.
  void openConversation() {
    atSlave->send(kOpeningFrame);
    ASSERT_TRUE(waitUntil([&] { return atMaster && masterHeard.frames->size() == 1; }, 10s));
  }
};

TEST(RelayHubTransportTest, FramesCrossBothWaysInOrderAndALargeOneInChunks) {
  TwoTills tills;
  tills.openConversation();
  EXPECT_EQ(tills.masterHeard.frames->front(), kOpeningFrame);
  EXPECT_TRUE(tills.atSlave->isRelayLinkUp());
  EXPECT_FALSE(tills.atSlave->closeCode().has_value());
  EXPECT_FALSE(tills.atSlave->closeReason().has_value());

  // Above the whole-frame size a frame travels in chunks and arrives whole.
  const QString large = QStringLiteral(R"({"v":1,"type":"API_REQUEST","body":")") +
                        QString(int(RelayChunkingLimits::maxWholeFrameBytes) * 2, QChar(u'ş')) + QStringLiteral("\"}");
  ASSERT_GT(RelayFrameChunker::split(large).size(), 1);
  tills.atMaster->send(QStringLiteral(R"({"v":1,"type":"AUTH_OK"})"));
  tills.atMaster->send(large);
  tills.atMaster->send(QStringLiteral(R"({"v":1,"type":"PONG"})"));
  ASSERT_TRUE(waitUntil([&] { return tills.slaveHeard.frames->size() == 3; }, 20s));
  EXPECT_EQ(tills.slaveHeard.frames->at(0), QStringLiteral(R"({"v":1,"type":"AUTH_OK"})"));
  EXPECT_TRUE(tills.slaveHeard.frames->at(1) == large) << "the chunked frame came back changed";
  EXPECT_EQ(tills.slaveHeard.frames->at(2), QStringLiteral(R"({"v":1,"type":"PONG"})"));
  EXPECT_FALSE(tills.atSlave->lastSendFailure().has_value());
  EXPECT_EQ(*tills.slaveHeard.ends, 0);
}

TEST(RelayHubTransportTest, EveryEndEndsTheFramesOnceAndLaterSendsFailAtOnce) {
  struct Case {
    const char* name;
    std::function<void(TwoTills&)> end;
    // The failure the end leaves for a send that was under way, if any.
    std::optional<RelaySendFailure> failure;
  };
  const std::vector<Case> cases = {
      {"closed here", [](TwoTills& t) { awaitTask(t.atSlave->close(4000)); }, std::nullopt},
      {"closed twice", [](TwoTills& t) {
         awaitTask(t.atSlave->close());
         awaitTask(t.atSlave->close());
       },
       std::nullopt},
      {"a send the hub refuses", [](TwoTills& t) {
         t.world.relay->maxFrameChars = 64;
         t.atSlave->send(QString(100, QLatin1Char('x')));
       },
       RelaySendFailure::tooLarge},
      {"the master is gone", [](TwoTills& t) {
         awaitTask(t.master->stop());
         t.atSlave->send(kOpeningFrame);
       },
       RelaySendFailure::peerOffline},
      {"the pairing is revoked", [](TwoTills& t) { t.world.relay->revoke(t.paired.pairingId); }, std::nullopt},
      {"the client stops", [](TwoTills& t) { awaitTask(t.slave->stop()); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoTills tills;
    tills.openConversation();
    c.end(tills);
    ASSERT_TRUE(waitUntil([&] { return *tills.slaveHeard.ends > 0; }, 10s));
    EXPECT_EQ(tills.atSlave->lastSendFailure(), c.failure);
    // Nothing more arrives, and the end is not repeated.
    awaitTask(tills.atSlave->close());
    if (tills.atMaster && !tills.atMaster->hasEnded()) {
      try {
        tills.atMaster->send(QStringLiteral(R"({"v":1,"type":"PONG"})"));
      } catch (const RelaySendException&) {
      }
    }
    waitUntil([] { return false; }, 300ms);  // time for a stray frame to arrive
    EXPECT_EQ(*tills.slaveHeard.ends, 1);
    EXPECT_EQ(tills.slaveHeard.frames->size(), 0);
    try {
      tills.atSlave->send(kOpeningFrame);
      ADD_FAILURE() << "a send after the end went out";
    } catch (const RelaySendException& e) {
      EXPECT_EQ(e.failure(), RelaySendFailure::notConnected);
    }
    // A new transport of the pairing is a new conversation.
    if (tills.slave->isRunning()) {
      auto again = RelayHubTransport::open(*tills.slave, tills.paired.pairingId);
      EXPECT_FALSE(again->hasEnded());
    }
  }
}

TEST(RelayHubTransportTest, AFrameAboveTheLimitIsRefusedBeforeAnythingIsSent) {
  TwoTills tills;
  tills.openConversation();
  const int relayedBefore = int(tills.world.relay->relayedFrames().size());
  const QString huge(int(RelayChunkingLimits::maxFrameBytes) + 1, QLatin1Char('x'));
  EXPECT_THROW(tills.atSlave->send(huge), RelayFrameTooLargeException);
  // The transport stays usable.
  tills.atSlave->send(QStringLiteral(R"({"v":1,"type":"PING"})"));
  ASSERT_TRUE(waitUntil([&] { return tills.masterHeard.frames->size() == 2; }, 10s));
  EXPECT_EQ(int(tills.world.relay->relayedFrames().size()), relayedBefore + 1);
  EXPECT_EQ(*tills.slaveHeard.ends, 0);
}

}  // namespace
}  // namespace oklavo::relay
