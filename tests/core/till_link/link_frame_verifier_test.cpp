// A linked till's reader of its master's envelopes, fed over a real LAN
// transport on loopback: good frames pass and move the counter on; forged,
// replayed, misdirected, binary and broken ones are dropped, leave the
// counter where it was, and are logged without anything of their content.

#include "core/till_link/link_frame_verifier.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include "core/till_link/lan_web_socket_transport.h"
#include "tests/support/async.h"
#include "tests/support/error_line_capture.h"

namespace oklavo {
namespace {

const LinkKey sessionKey = MessageSigner::deriveKey("slave-7", "master-1", "verifier-token-verifier-token-verifier-tok");
// Differs from sessionKey in the token alone, so a refusal under this key shows that the token
// counts, not the two names.
const LinkKey otherKey = MessageSigner::deriveKey("slave-7", "master-1", "another-token-another-token-another-token-a");
// Too large for 32 bits, so a counter narrowed on its way through the JSON or the verifier would
// fail the comparisons below.
constexpr std::int64_t baseCounter = 1'734'600'000'000;
// The body is a marker that the log check below searches for by its first characters.
const Json secretPayload = {{"body", "c2UckjK6XKFumOdcUMInyMKiq3Mw"}, {"status", 200}};

// Builds a correctly signed envelope; a row then changes just the counter, the key or the
// direction, so its refusal has one cause.
QString frameText(std::int64_t counter, const LinkKey& key = sessionKey,
                  MessageDirection direction = MessageDirection::masterToSlave) {
  return QString::fromStdString(SignedMessageCodec::encode(
      {counter, "slave-7", direction, LocalMessageType::apiResponse, secretPayload, std::string_view("req-9")}, key));
}

// Alters the fourth character of a good signature and leaves the other fields as they were. An 'A'
// becomes 'B' and anything else becomes 'A', so the result differs from the original whatever
// stood there.
QString flippedSignature(std::int64_t counter) {
  Json frame = Json::parse(frameText(counter).toStdString());
  std::string sig = frame["sig"];
  sig[3] = sig[3] == 'A' ? 'B' : 'A';
  frame["sig"] = sig;
  return QString::fromStdString(frame.dump());
}

TEST(LinkFrameVerifierTest, DropsEveryBadFrameOffTheLinkAndLogsNoContent) {
  struct Row {
    const char* name;
    LinkFrame frame;
    std::optional<MessageRejectReason> refused;  // none: accepted
    std::int64_t lastAfter;
    const char* logged;  // the line's tail, when refused
  };
  // The rows share one verifier, so their order matters: the replay rows need the first frame's
  // +10. The forged, misdirected, altered and binary rows carry fresh counters, +11 to +14, so
  // they cannot be refused as replays. The counter must still stay at +10 after each, or a forged
  // high value would make later genuine frames look replayed.
  const std::vector<Row> rows = {
      {"first good frame", frameText(baseCounter + 10), std::nullopt, baseCounter + 10, nullptr},
      {"same frame again", frameText(baseCounter + 10), MessageRejectReason::replayedCounter, baseCounter + 10,
       "reason=replayedCounter type=API_RESPONSE kind=text"},
      {"older counter", frameText(baseCounter + 5), MessageRejectReason::replayedCounter, baseCounter + 10,
       "reason=replayedCounter type=API_RESPONSE kind=text"},
      {"forged with another key", frameText(baseCounter + 11, otherKey), MessageRejectReason::badSignature,
       baseCounter + 10, "reason=badSignature type=API_RESPONSE kind=text"},
      {"signed for the other direction", frameText(baseCounter + 12, sessionKey, MessageDirection::slaveToMaster),
       MessageRejectReason::badSignature, baseCounter + 10, "reason=badSignature type=API_RESPONSE kind=text"},
      {"one signature bit flipped", flippedSignature(baseCounter + 13), MessageRejectReason::badSignature,
       baseCounter + 10, "reason=badSignature type=API_RESPONSE kind=text"},
      {"binary frame", QByteArray(frameText(baseCounter + 14).toUtf8()), MessageRejectReason::malformed,
       baseCounter + 10, "reason=malformed type=- kind=binary"},
      {"not JSON", QStringLiteral("{\"v\":1,\"type\":\"API_RESPONSE\",secret-payload"), MessageRejectReason::malformed,
       baseCounter + 10, "reason=malformed type=- kind=text"},
      {"next good frame", frameText(baseCounter + 15), std::nullopt, baseCounter + 15, nullptr},
  };

  QWebSocketServer server(QStringLiteral("master"), QWebSocketServer::NonSecureMode);
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  auto slave = testing::awaitTask(LanWebSocketTransport::connect({QStringLiteral("127.0.0.1"), int(server.serverPort())}));
  ASSERT_TRUE(testing::waitUntil([&] { return server.hasPendingConnections(); }));
  std::unique_ptr<QWebSocket> master(server.nextPendingConnection());

  testing::ErrorLineCapture errors;
  LinkFrameVerifier verifier(QStringLiteral("SlaveLink: "), MessageDirection::masterToSlave, sessionKey, baseCounter);
  std::vector<MessageVerification> verdicts;
  // Frames reach the verifier from the transport's callback, and each one adds a single verdict,
  // which the loop matches to its row.
  slave->listen({[&](const LinkFrame& frame) { verdicts.push_back(verifier.read(frame)); }, {}, {}});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t before = verdicts.size();
    const qsizetype linesBefore = errors.captured().size();
    if (const auto* text = std::get_if<QString>(&row.frame)) {
      master->sendTextMessage(*text);
    } else {
      master->sendBinaryMessage(std::get<QByteArray>(row.frame));
    }
    // Waiting for this row's verdict before the next send keeps the log lines and the counter tied
    // to one frame.
    ASSERT_TRUE(testing::waitUntil([&] { return verdicts.size() == before + 1; }));
    const MessageVerification& verdict = verdicts.back();
    if (row.refused) {
      ASSERT_TRUE(std::holds_alternative<MessageRejected>(verdict));
      EXPECT_EQ(std::get<MessageRejected>(verdict).reason, *row.refused);
      // Exactly one line per refusal; an accepted frame must add none.
      ASSERT_EQ(errors.captured().size(), linesBefore + 1);
      const QString line = errors.captured().back();
      EXPECT_TRUE(line.startsWith(QStringLiteral("SlaveLink: frame refused "))) << line.toStdString();
      EXPECT_TRUE(line.contains(QString::fromLatin1(row.logged))) << line.toStdString();
      // Covers the payload, the request id, the till's id and the signature field. The search is
      // case-sensitive, so "sig" does not match the reason "badSignature", which has a capital S.
      for (const char* content : {"c2VjcmV0", "secret", "req-9", "slave-7", "sig"}) {
        EXPECT_FALSE(line.contains(QString::fromLatin1(content))) << line.toStdString();
      }
    } else {
      ASSERT_TRUE(std::holds_alternative<MessageAccepted>(verdict));
      EXPECT_EQ(std::get<MessageAccepted>(verdict).envelope.payload, secretPayload);
      EXPECT_EQ(errors.captured().size(), linesBefore);
    }
    // Checked for refused rows too: after the +14 binary frame it must still read +10, and the
    // last row moves it to +15.
    EXPECT_EQ(verifier.lastInboundCounter(), row.lastAfter);
  }
}

}  // namespace
}  // namespace oklavo
