// One PAIR / PAIR_OK exchange against a master on loopback: what each kind of
// answer gives, that silence and answers the till must not trust end only at
// the time-out (on the test's clock), how the master's names are read, and
// that the transport is closed whatever the result.

#include <gtest/gtest.h>

#include <QTcpServer>

#include "core/till_link/slave/slave_pairing_client.h"
#include "tests/core/till_link/slave/pairing_test_master.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::PairingTestMaster;
using testing::waitUntil;
using Answer = PairingTestMaster::Answer;

// The device id and the secret together give the pairing key, as the last test derives it. The
// master's scan and the client's pair call must use the same two values, or the signatures will
// not match.
const QString kPcDevice = QStringLiteral("0b7e6f3a-2b1c-4d5e-8f90-123456789abc");
const QString kPcSecret = QStringLiteral("qr-secret-of-this-pairing");

// One master and one client for a single exchange. The clock is declared before the client, whose
// options hold its address, so it is destroyed after the client. start() waits for a count of
// exactly one PAIR, so each case builds a new world.
struct PairClientWorld {
  testing::ManualClock clock;
  PairingTestMaster master;
  SlavePairingClient client{SlavePairingClient::Options{std::chrono::milliseconds(10000), &clock, {}}};

  PairClientWorld() {
    EXPECT_TRUE(master.isListening());
    master.scan(PairingQrPayload{kPcDevice.toStdString(), "Kasa 2", kPcSecret.toStdString()});
  }
  // Starts an exchange and waits until the master has its PAIR.
  std::unique_ptr<std::optional<SlavePairAttempt>> start() {
    // On the heap, so the address the coroutine writes to stays the same when the pointer is
    // returned to the test.
    auto result = std::make_unique<std::optional<SlavePairAttempt>>();
    // Captures nothing on purpose: the lambda object is gone once this statement ends, while its
    // parameters live on in the coroutine's frame.
    running = [](SlavePairingClient& c, MasterAddress a, std::optional<SlavePairAttempt>* out) -> QCoro::Task<void> {
      *out = co_await c.pair(a, kPcDevice, kPcSecret);
    }(client, master.address(), result.get());
    EXPECT_TRUE(waitUntil([&] { return master.pairsReceived == 1; }));
    return result;
  }
  // Not awaited by the tests; they poll the optional instead. An exception from pair would
  // therefore show up as a result that never arrives.
  QCoro::Task<void> running;
};

TEST(SlavePairingClient, EachAnswerOfTheMasterGivesItsResult) {
  struct Case {
    const char* name;
    Answer answer;
    const char* kind;
  };
  // Both kinds are final answers. A grant without a usable token or master id counts as a
  // rejection, not as silence.
  const Case cases[] = {
      {"grant", Answer::grant, "granted"},
      {"grant and the connection cut at once", Answer::grantAndCut, "granted"},
      {"two answers: the first counts", Answer::twice, "granted"},
      {"refused with the pairing-failed close", Answer::refuse, "rejected"},
      {"empty token", Answer::emptyToken, "rejected"},
      {"token that does not decrypt", Answer::damagedToken, "rejected"},
      {"no master id", Answer::noMasterId, "rejected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairClientWorld w;
    w.master.answer = c.answer;
    auto result = w.start();
    // No time passes on the clock: each of these ends on the master's answer.
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    // The first star opens the unique_ptr, the second the optional, which leaves the variant.
    EXPECT_EQ(slavePairAttemptKind(**result), QString::fromLatin1(c.kind));
    if (const auto* granted = std::get_if<SlavePairGranted>(&**result)) {
      // Stops the test before front() is called on an empty list. The front is the first token the
      // master recorded, which is the one that counts when it answers twice.
      ASSERT_FALSE(w.master.grantedTokens.empty());
      EXPECT_EQ(granted->token.toStdString(), w.master.grantedTokens.front());
      EXPECT_EQ(granted->masterId, QStringLiteral("master-1"));
      EXPECT_EQ(granted->masterName, QStringLiteral("Ana Kasa"));
      EXPECT_EQ(granted->masterNumber, QStringLiteral("0001234"));
    }
  }
}

TEST(SlavePairingClient, AnswersThatCannotBeTrustedEndOnlyAtTheTimeOut) {
  struct Case {
    const char* name;
    Answer answer;
  };
  const Case cases[] = {
      {"silence", Answer::silent},
      {"a PAIR_OK for another request", Answer::otherRequest},
      {"a PAIR_OK signed with another key", Answer::wrongKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairClientWorld w;
    w.master.answer = c.answer;
    auto result = w.start();
    testing::drainEvents();
    // One millisecond short of the 10000 ms time-out. Draining before and after lets an answer or
    // a timer that is already due take effect, so an exchange that ended early would be caught
    // here.
    w.clock.advance(9999);
    testing::drainEvents();
    EXPECT_FALSE(result->has_value());
    w.clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(std::holds_alternative<SlavePairUnreachable>(**result));
  }
}

TEST(SlavePairingClient, MasterNamesAreTrimmedTextsOrNothing) {
  struct Case {
    const char* name;
    nlohmann::ordered_json value;
    std::optional<QString> expected;
  };
  // The case with only controls shows that emptiness is judged after they are taken out. Anything
  // that is not a text gives nothing.
  const Case cases[] = {
      {"spaces around", "  Bar Kasası ", QStringLiteral("Bar Kasası")},
      {"spaces only", "   ", std::nullopt},
      {"bidirectional controls taken out", "\u202EBar Kasası\u2066 ", QStringLiteral("Bar Kasası")},
      {"bidirectional controls only", "\u2067\u202B", std::nullopt},
      {"a number", 7, std::nullopt},
      {"absent", nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairClientWorld w;
    w.master.masterName = c.value;
    // The same value goes into both fields, since name and number follow the same rules.
    w.master.masterNumber = c.value;
    auto result = w.start();
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    const auto* granted = std::get_if<SlavePairGranted>(&**result);
    // A name that cannot be used does not spoil the grant.
    ASSERT_TRUE(granted);
    EXPECT_EQ(granted->masterName, c.expected);
    EXPECT_EQ(granted->masterNumber, c.expected);
  }
}

TEST(SlavePairingClient, NoMasterListeningIsUnreachable) {
  QTcpServer probe;
  // Port 0 lets the system pick a free port. Closing the probe then leaves a port number on which
  // nothing listens.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const int port = probe.serverPort();
  probe.close();
  SlavePairingClient client;
  const SlavePairAttempt attempt =
      awaitTask(client.pair(MasterAddress{QStringLiteral("127.0.0.1"), port}, kPcDevice, kPcSecret));
  EXPECT_TRUE(std::holds_alternative<SlavePairUnreachable>(attempt));
}

// A transport of the test's own: it can fail the send, and says whether it was closed.
class ScriptedPairTransport final : public LinkTransport {
 public:
  bool failSend = false;
  bool failAfterSend = false;
  bool closed = false;
  std::vector<QString> sent;
  void send(const QString& frame) override {
    if (failSend) throw LinkTransportClosed();
    sent.push_back(frame);
    // The frame is recorded first, then the transport fails and finishes inside send itself, so
    // the client meets an ended transport as soon as send returns.
    if (failAfterSend) {
      fail(QStringLiteral("socket error"));
      finish();
    }
  }
  QCoro::Task<void> close(std::optional<int>) override {
    closed = true;
    finish();
    co_return;
  }
  // With no close code, the ending cannot be taken for a master's refusal.
  std::optional<int> closeCode() const override { return std::nullopt; }
  std::optional<QString> closeReason() const override { return std::nullopt; }
};

TEST(SlavePairingClient, AFailingTransportIsUnreachableAndAlwaysClosed) {
  for (const bool duringSend : {true, false}) {
    SCOPED_TRACE(duringSend ? "send throws" : "transport fails after the send");
    testing::ManualClock clock;
    SlavePairingClient client{SlavePairingClient::Options{std::chrono::milliseconds(10000), &clock, {}}};
    auto transport = std::make_shared<ScriptedPairTransport>();
    transport->failSend = duringSend;
    transport->failAfterSend = !duringSend;
    // The clock is not moved in this loop, so the result has to come from the failure and not from
    // the time-out.
    const SlavePairAttempt attempt = awaitTask(client.pairOver(kPcDevice, kPcSecret, transport));
    EXPECT_TRUE(std::holds_alternative<SlavePairUnreachable>(attempt));
    EXPECT_TRUE(transport->closed);
  }
  // What the till sends: PAIR, signed with the pairing key, with a request id and an empty payload.
  testing::ManualClock clock;
  SlavePairingClient client{SlavePairingClient::Options{std::chrono::milliseconds(10000), &clock, {}}};
  auto transport = std::make_shared<ScriptedPairTransport>();
  // A QCoro task runs at once up to its first real wait, so the PAIR is already in sent when this
  // call returns, before anything awaits the task.
  auto running = client.pairOver(kPcDevice, kPcSecret, transport);
  ASSERT_EQ(transport->sent.size(), 1u);
  const QByteArray frame = transport->sent.front().toUtf8();
  const MessageVerification verdict = SignedMessageCodec::verify(
      MessageDirection::slaveToMaster,
      MessageSigner::derivePairingKey(kPcDevice.toStdString(), kPcSecret.toStdString()), 0,
      std::string_view(frame.constData(), std::size_t(frame.size())));
  const auto* accepted = std::get_if<MessageAccepted>(&verdict);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->envelope.type, LocalMessageType::pair);
  EXPECT_EQ(accepted->envelope.deviceId, kPcDevice.toStdString());
  // The same length as kPcDevice: 32 hex digits and 4 hyphens. A missing id would count as 0 and
  // fail.
  EXPECT_EQ(accepted->envelope.requestId.value_or("").size(), 36u);
  EXPECT_TRUE(accepted->envelope.payload.empty());
  // The secret only goes into the key and must not travel in the frame.
  EXPECT_FALSE(frame.contains(kPcSecret.toUtf8()));
  // This transport never delivers an answer, so only the full 10000 ms can end the exchange.
  clock.advance(10000);
  EXPECT_TRUE(std::holds_alternative<SlavePairUnreachable>(awaitTask(std::move(running))));
  EXPECT_TRUE(transport->closed);
}

}  // namespace
}  // namespace oklavo
