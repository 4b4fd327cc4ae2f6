// The link envelope: the verdict of every kind of hostile frame, the order
// of the checks, the counter rules and the header peek.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "core/till_link/message_signer.h"
#include "core/till_link/signed_message_codec.h"

namespace oklavo {
namespace {

// Builds a good frame with encode, changes one thing in it and checks the verdict of verify. An
// edited frame keeps its old signature, while a re-signed one carries a signature that fits its
// new content, which separates a fault in a field from a signature that no longer matches. The
// codec calls are static and keep no counter between them: the caller passes the last accepted
// counter to verify and the last used one to nextCounter. The remaining tests cover the accepted
// envelope, the member order, size limits, the header peek and the mapping of types and close
// codes.
const LinkKey codecKey = MessageSigner::deriveKey("slave-1", "master-1", "token-token-token-token-token-token-token-t");
constexpr std::int64_t codecCounter = 1'734'600'000'000;

std::string codecSaleFrame(std::int64_t counter = codecCounter, MessageDirection direction = MessageDirection::slaveToMaster) {
  // Holds one float and one integer, so a case can turn 2 into 2.0 and show that the signature
  // tells the two apart.
  Json payload = {{"path", "/api/sales"}, {"body", {{"total", 125.5}, {"qty", 2}}}};
  return SignedMessageCodec::encode(
      {counter, "slave-1", direction, LocalMessageType::apiRequest, payload, std::string_view("req-1")}, codecKey);
}

// The frame's JSON changed by `edit`, signature kept unless the edit re-signs.
std::string editedSaleFrame(const std::function<void(Json&)>& edit) {
  // The signature still covers the original fields. A change that keeps the frame well formed
  // therefore ends in badSignature, while a wrong type or missing member is malformed before the
  // signature counts.
  Json frame = Json::parse(codecSaleFrame());
  edit(frame);
  return frame.dump();
}

// The frame's JSON changed by `edit` and then signed anew over what the
// edit left, so only the edited field can be at fault.
std::string resignedSaleFrame(const std::function<void(Json&)>& edit) {
  Json frame = Json::parse(codecSaleFrame());
  edit(frame);
  // A request id that is null or not text is signed as absent. The view points into the frame, so
  // the frame's request_id must not change before the signature is made.
  const Json& rid = frame["request_id"];
  const std::optional<std::string_view> requestId =
      rid.is_string() ? std::optional<std::string_view>(rid.get_ref<const std::string&>()) : std::nullopt;
  // The direction is signed although no member of the frame carries it, so the verifier has to be
  // told which way the frame travelled.
  frame["sig"] = MessageSigner::sign({frame["counter"].get<std::int64_t>(), frame["device_id"].get_ref<const std::string&>(),
                                      MessageDirection::slaveToMaster, &frame["payload"], requestId,
                                      frame["type"].get_ref<const std::string&>()},
                                     codecKey);
  return frame.dump();
}

std::string linkVerdictName(const MessageVerification& v) {
  // Has to come first: std::get on an accepted verdict would throw.
  if (std::holds_alternative<MessageAccepted>(v)) return "accepted";
  switch (std::get<MessageRejected>(v).reason) {
    case MessageRejectReason::malformed: return "malformed";
    case MessageRejectReason::unsupportedVersion: return "unsupportedVersion";
    case MessageRejectReason::badSignature: return "badSignature";
    case MessageRejectReason::replayedCounter: return "replayedCounter";
  }
  // Matches no expected verdict, so a reason without a name here fails its case.
  return "?";
}

// Puts another base64 letter in the first place. The text keeps its length and stays decodable, so
// the verdict rests on the signature's value and not on its form.
std::string saleFrameWithFlippedSigBit() {
  Json frame = Json::parse(codecSaleFrame());
  std::string sig = frame["sig"];
  // Flip one bit of the first signature byte through its base64 text.
  sig[0] = sig[0] == 'A' ? 'B' : 'A';
  frame["sig"] = sig;
  return frame.dump();
}

// Joined as text, so the brackets never pass through the test's own parser or dump. The frame and
// the payload add one level each: a depth of 65 gives 67 nested containers. The signature is not a
// real one, so "malformed" shows that nesting is judged before it.
std::string deepPingFrame(std::size_t depth) {
  std::string inner(depth, '[');
  inner.append(depth, ']');
  return R"({"v":1,"type":"PING","request_id":null,"device_id":"slave-1","counter":5,"payload":{"x":)" + inner +
         R"(},"sig":"AAAA"})";
}

TEST(SignedMessageCodec, HostileFramesGetTheirVerdict) {
  struct Case {
    const char* name;
    std::string frame;
    // The last counter accepted from the peer; a new one must be strictly greater. With a frame at
    // codecCounter, a last value of codecCounter is a replay and codecCounter - 1 is not.
    std::int64_t lastInbound;
    const char* verdict;
  };
  const std::string sale = codecSaleFrame();
  // 44 characters long, so substr(0, 43) drops just the last one.
  const std::string sig = Json::parse(sale)["sig"];
  // Rows with two faults pin the order of the checks: an unknown type beats version 2, version 2
  // beats a bad signature, and a bad signature beats a replay. The rows around 2^53 need whole
  // 64-bit comparison: as doubles, 9007199254740993 and 9007199254740992 would be equal and the
  // newer counter would look replayed. At 2^63 - 1 the counter is still accepted; 2^63 no longer
  // fits and is malformed.
  const std::vector<Case> cases = {
      {"well formed", sale, 0, "accepted"},
      {"not JSON", "hello", 0, "malformed"},
      {"truncated JSON", sale.substr(0, sale.size() - 1), 0, "malformed"},
      {"empty frame", "", 0, "malformed"},
      {"array at top", "[1,2]", 0, "malformed"},
      {"string at top", "\"AUTH\"", 0, "malformed"},
      {"v missing", editedSaleFrame([](Json& f) { f.erase("v"); }), 0, "malformed"},
      {"v as text", editedSaleFrame([](Json& f) { f["v"] = "1"; }), 0, "malformed"},
      {"v 1.0", editedSaleFrame([](Json& f) { f["v"] = 1.0; }), 0, "malformed"},
      {"v 2", resignedSaleFrame([](Json& f) { f["v"] = 2; }), 0, "unsupportedVersion"},
      {"v 2 with a bad signature", editedSaleFrame([](Json& f) { f["v"] = 2; }), 0, "unsupportedVersion"},
      {"v 2 with an unknown type", editedSaleFrame([](Json& f) { f["v"] = 2; f["type"] = "HELLO"; }), 0, "malformed"},
      {"type unknown", editedSaleFrame([](Json& f) { f["type"] = "HELLO"; }), 0, "malformed"},
      {"type lower case", editedSaleFrame([](Json& f) { f["type"] = "api_request"; }), 0, "malformed"},
      {"type as number", editedSaleFrame([](Json& f) { f["type"] = 4; }), 0, "malformed"},
      {"request id as number", editedSaleFrame([](Json& f) { f["request_id"] = 7; }), 0, "malformed"},
      {"request id as object", editedSaleFrame([](Json& f) { f["request_id"] = Json::object(); }), 0, "malformed"},
      {"device id missing", editedSaleFrame([](Json& f) { f.erase("device_id"); }), 0, "malformed"},
      {"device id empty", editedSaleFrame([](Json& f) { f["device_id"] = ""; }), 0, "malformed"},
      {"device id as number", editedSaleFrame([](Json& f) { f["device_id"] = 1; }), 0, "malformed"},
      {"counter missing", editedSaleFrame([](Json& f) { f.erase("counter"); }), 0, "malformed"},
      {"counter as text", editedSaleFrame([](Json& f) { f["counter"] = "5"; }), 0, "malformed"},
      {"counter as float", editedSaleFrame([](Json& f) { f["counter"] = 5.0; }), 0, "malformed"},
      {"counter 0", resignedSaleFrame([](Json& f) { f["counter"] = 0; }), 0, "malformed"},
      {"counter negative", resignedSaleFrame([](Json& f) { f["counter"] = -5; }), 0, "malformed"},
      {"counter 2^63 (past 64 bits)", editedSaleFrame([](Json& f) { f["counter"] = 9223372036854775808ull; }), 0, "malformed"},
      {"counter 2^64 and more", R"({"v":1,"type":"PING","device_id":"d","counter":36893488147419103232,"payload":{},"sig":""})", 0, "malformed"},
      {"payload missing", editedSaleFrame([](Json& f) { f.erase("payload"); }), 0, "malformed"},
      {"payload as array", editedSaleFrame([](Json& f) { f["payload"] = Json::array(); }), 0, "malformed"},
      {"payload as text", editedSaleFrame([](Json& f) { f["payload"] = "{}"; }), 0, "malformed"},
      {"payload null", editedSaleFrame([](Json& f) { f["payload"] = nullptr; }), 0, "malformed"},
      {"sig missing", editedSaleFrame([](Json& f) { f.erase("sig"); }), 0, "malformed"},
      {"sig as number", editedSaleFrame([](Json& f) { f["sig"] = 1; }), 0, "malformed"},
      {"sig bit flipped", saleFrameWithFlippedSigBit(), 0, "badSignature"},
      {"sig one character short", editedSaleFrame([&](Json& f) { f["sig"] = sig.substr(0, 43); }), 0, "badSignature"},
      {"sig one character long", editedSaleFrame([&](Json& f) { f["sig"] = sig + "A"; }), 0, "badSignature"},
      {"sig empty", editedSaleFrame([](Json& f) { f["sig"] = ""; }), 0, "badSignature"},
      {"sig without fill", editedSaleFrame([&](Json& f) { f["sig"] = sig.substr(0, sig.find('=')); }), 0, "badSignature"},
      {"payload changed", editedSaleFrame([](Json& f) { f["payload"]["body"]["total"] = 1.0; }), 0, "badSignature"},
      {"payload integer made float", editedSaleFrame([](Json& f) { f["payload"]["body"]["qty"] = 2.0; }), 0, "badSignature"},
      {"request id dropped", editedSaleFrame([](Json& f) { f["request_id"] = nullptr; }), 0, "badSignature"},
      {"device id changed", editedSaleFrame([](Json& f) { f["device_id"] = "slave-2"; }), 0, "badSignature"},
      {"type changed", editedSaleFrame([](Json& f) { f["type"] = "PAYMENT_REQUEST"; }), 0, "badSignature"},
      {"counter changed", editedSaleFrame([](Json& f) { f["counter"] = codecCounter + 1; }), 0, "badSignature"},
      {"replayed counter", sale, codecCounter, "replayedCounter"},
      {"older counter", sale, codecCounter + 1, "replayedCounter"},
      {"newer counter", sale, codecCounter - 1, "accepted"},
      {"counter 2^53 + 1", resignedSaleFrame([](Json& f) { f["counter"] = 9007199254740993ll; }), 9007199254740992ll, "accepted"},
      {"counter 2^53 replayed", resignedSaleFrame([](Json& f) { f["counter"] = 9007199254740992ll; }), 9007199254740992ll, "replayedCounter"},
      {"counter 2^63 - 1", resignedSaleFrame([](Json& f) { f["counter"] = 9223372036854775807ll; }), 9223372036854775806ll, "accepted"},
      {"counter 2^63 - 1 replayed", resignedSaleFrame([](Json& f) { f["counter"] = 9223372036854775807ll; }), 9223372036854775807ll, "replayedCounter"},
      {"bad signature beats replay", saleFrameWithFlippedSigBit(), codecCounter, "badSignature"},
      {"duplicated top-level key", sale.substr(0, sale.size() - 1) + R"(,"counter":1})", 0, "malformed"},
      {"duplicated payload key", R"({"v":1,"type":"PING","device_id":"d","counter":5,"payload":{"a":1,"a":2},"sig":""})", 0, "malformed"},
      {"nested 100,000 deep", deepPingFrame(100'000), 0, "malformed"},
      {"nested 65 deep", deepPingFrame(65), 0, "malformed"},
  };
  for (const Case& c : cases) {
    // Failing rows do not stop the loop, so one run shows every wrong verdict, each with its name.
    EXPECT_EQ(linkVerdictName(SignedMessageCodec::verify(MessageDirection::slaveToMaster, codecKey, c.lastInbound, c.frame)),
              c.verdict)
        << c.name;
  }
}

TEST(SignedMessageCodec, RejectsTheOtherDirectionAndAnotherKey) {
  const std::string frame = codecSaleFrame();
  // Key and frame are both right here and only the direction differs, so a frame returned to its
  // own sender does not verify.
  EXPECT_EQ(linkVerdictName(SignedMessageCodec::verify(MessageDirection::masterToSlave, codecKey, 0, frame)), "badSignature");
  // Only the master id differs from codecKey, which is enough to give another key.
  const LinkKey other = MessageSigner::deriveKey("slave-1", "master-2", "token-token-token-token-token-token-token-t");
  EXPECT_EQ(linkVerdictName(SignedMessageCodec::verify(MessageDirection::slaveToMaster, other, 0, frame)), "badSignature");
}

TEST(SignedMessageCodec, AcceptedEnvelopeCarriesTheFrame) {
  // The frame is a temporary that is gone after this statement, so the envelope read below has to
  // own its texts and payload.
  const auto verdict = SignedMessageCodec::verify(MessageDirection::slaveToMaster, codecKey, 0, codecSaleFrame());
  ASSERT_TRUE(std::holds_alternative<MessageAccepted>(verdict));
  const auto& envelope = std::get<MessageAccepted>(verdict).envelope;
  EXPECT_EQ(envelope.type, LocalMessageType::apiRequest);
  EXPECT_EQ(envelope.requestId, std::optional<std::string>("req-1"));
  EXPECT_EQ(envelope.deviceId, "slave-1");
  EXPECT_EQ(envelope.counter, codecCounter);
  EXPECT_EQ(envelope.payload["body"]["qty"], 2);
  // Number kinds survive the trip: 125.5 is still a float and qty still compares as 2.
  EXPECT_TRUE(envelope.payload["body"]["total"].is_number_float());
}

TEST(SignedMessageCodec, MissingRequestIdVerifiesLikeNull) {
  const std::string frame = SignedMessageCodec::encode(
      {codecCounter, "slave-1", MessageDirection::masterToSlave, LocalMessageType::ping, Json::object(), std::nullopt},
      codecKey);
  // The encoder writes an explicit null when there is no request id.
  EXPECT_NE(frame.find(R"("request_id":null)"), std::string::npos);
  Json withoutMember = Json::parse(frame);
  // The signature is left as it was, so acceptance shows that an absent member and a null one are
  // signed alike.
  withoutMember.erase("request_id");
  for (const std::string& f : {frame, withoutMember.dump()}) {
    const auto verdict = SignedMessageCodec::verify(MessageDirection::masterToSlave, codecKey, 0, f);
    ASSERT_TRUE(std::holds_alternative<MessageAccepted>(verdict)) << f;
    EXPECT_FALSE(std::get<MessageAccepted>(verdict).envelope.requestId);
  }
}

TEST(SignedMessageCodec, WritesTheMembersInWireOrder) {
  const std::string frame = codecSaleFrame(42);
  // Json keeps members in the order they were read, so walking the parsed frame shows the order on
  // the wire.
  Json parsed = Json::parse(frame);
  std::vector<std::string> keys;
  for (auto it = parsed.begin(); it != parsed.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"v", "type", "request_id", "device_id", "counter", "payload", "sig"}));
  EXPECT_EQ(parsed["sig"].get<std::string>().size(), 44u);
}

TEST(SignedMessageCodec, TenMegabytePayloadsAreJudgedLikeSmallOnes) {
  // A body of 10,485,760 characters, which must still be within the frame limit.
  Json payload = {{"body", std::string(10 * 1024 * 1024, 'x')}};
  const std::string frame = SignedMessageCodec::encode(
      {codecCounter, "slave-1", MessageDirection::masterToSlave, LocalMessageType::apiResponse, payload, std::string_view("r")},
      codecKey);
  EXPECT_EQ(linkVerdictName(SignedMessageCodec::verify(MessageDirection::masterToSlave, codecKey, 0, frame)), "accepted");
  std::string tampered = frame;
  // Changes one character inside the body text. The frame stays valid JSON, so only the signature
  // can give it away.
  tampered[tampered.find("xxxx") + 1] = 'y';
  EXPECT_EQ(linkVerdictName(SignedMessageCodec::verify(MessageDirection::masterToSlave, codecKey, 0, tampered)), "badSignature");
  // Past what any transport carries: refused before parsing.
  const std::string huge = "{\"payload\":\"" + std::string(SignedMessageCodec::maxFrameBytes, 'x') + "\"}";
  // The text around the filler adds 14 bytes, which puts this frame just over maxFrameBytes.
  EXPECT_EQ(linkVerdictName(SignedMessageCodec::verify(MessageDirection::masterToSlave, codecKey, 0, huge)), "malformed");
}

TEST(SignedMessageCodec, PeekHeaderReadsOnlyDeviceVersionAndType) {
  // Version 2 and a numeric sig would both be refused by verify; the peek reports the version and
  // does not look at the signature.
  auto header = SignedMessageCodec::peekHeader(R"({"v":2,"type":"AUTH","device_id":"d-1","sig":7})");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->deviceId, "d-1");
  EXPECT_EQ(header->version, 2);
  EXPECT_EQ(header->type, LocalMessageType::auth);
  header = SignedMessageCodec::peekHeader(R"({"v":1,"type":"NOPE","device_id":"d-1"})");
  ASSERT_TRUE(header);
  // An unknown type leaves only the type empty. The header is still returned with its device and
  // version.
  EXPECT_FALSE(header->type);
  // A missing or empty device id, a device id that is not text, and a version that is missing or
  // written as 1.0 each give no header at all.
  for (const char* bad : {"", "[]", "{", R"({"v":1,"device_id":""})", R"({"v":1.0,"device_id":"d"})",
                          R"({"v":1,"device_id":5})", R"({"device_id":"d"})"}) {
    EXPECT_FALSE(SignedMessageCodec::peekHeader(bad)) << bad;
  }
}

TEST(SignedMessageCodec, CountersGrowWithTheClockAndNeverRepeat) {
  // The result is the larger of the clock and the last counter plus one: after 5000 with the clock
  // at 1000 it is 5001, so a clock set back cannot repeat a counter.
  EXPECT_EQ(SignedMessageCodec::nextCounter(0, 1000), 1000);
  EXPECT_EQ(SignedMessageCodec::nextCounter(5000, 1000), 5001);  // clock went back
  EXPECT_EQ(SignedMessageCodec::nextCounter(999, 1000), 1000);
  EXPECT_EQ(SignedMessageCodec::nextCounter(1000, 1000), 1001);
  EXPECT_EQ(SignedMessageCodec::nextCounter(9223372036854775806ll, 1000), 9223372036854775807ll);
  // Nothing is left above 2^63 - 1, so the answer is none instead of a wrapped, negative counter.
  EXPECT_FALSE(SignedMessageCodec::nextCounter(9223372036854775807ll, 1000));
  const std::int64_t now = SignedMessageCodec::candidateCounter();
  // The same moment in seconds would be near 1.7 billion and fail here; in microseconds it would
  // pass the upper bound below.
  EXPECT_GT(now, 1'700'000'000'000);  // milliseconds, not seconds or micros
  EXPECT_LT(now, 100'000'000'000'000);
}

TEST(SignedMessageCodec, CloseCodesOfTheRejectReasons) {
  // Each reason has its own code, so the reason can be told from the code alone.
  EXPECT_EQ(closeCodeFor(MessageRejectReason::malformed), 4400);
  EXPECT_EQ(closeCodeFor(MessageRejectReason::unsupportedVersion), 4426);
  EXPECT_EQ(closeCodeFor(MessageRejectReason::badSignature), 4401);
  EXPECT_EQ(closeCodeFor(MessageRejectReason::replayedCounter), 4425);
  for (int i = 0; i < 20; ++i) {
    // Relies on the message types being numbered 0 to 19 without a gap. A type added after those
    // needs a higher bound, or its wire name goes unchecked.
    const auto type = static_cast<LocalMessageType>(i);
    EXPECT_EQ(messageTypeFromWire(messageTypeWire(type)), type);
  }
  // Wire names are matched by exact case.
  EXPECT_FALSE(messageTypeFromWire("auth"));
}

}  // namespace
}  // namespace oklavo
