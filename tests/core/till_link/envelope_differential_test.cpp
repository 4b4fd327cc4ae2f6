// The envelope's one-pass reader and writer against the general JSON
// library: the codec must give the verdict, the payload and the frame bytes
// that the library's parser (with a duplicate-name check and a nesting
// pre-scan) and its writer give, over a table of hostile texts and over
// random payloads, their frames and damaged copies of them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "core/till_link/message_signer.h"
#include "core/till_link/signed_message_codec.h"
#include "core/utils/json_limits.h"

namespace oklavo {
namespace {

// Both sides use this one key, so a difference between their verdicts comes from reading the frame
// and not from deriving keys.
const LinkKey diffKey = MessageSigner::deriveKey("slave-1", "master-1", "token-token-token-token-token-token-token-t");

// The reference: the frame read by the library, every step spelled out.
std::optional<Json> referenceParse(std::string_view frame) {
  // Size and nesting are settled on the raw text, so an oversized or too deeply nested frame is
  // refused before any value is built from it.
  if (frame.size() > SignedMessageCodec::maxFrameBytes || !jsonNestingWithin(frame, SignedMessageCodec::maxDepth)) {
    return std::nullopt;
  }
  // A stack with one list of names for each open container. Arrays push an empty list as well, so
  // that every end event pops what its start pushed. In {"l":[{"k":1},{"k":2}]} the two `k` land
  // in separate lists and are no duplicates; in {"o":{"k":1,"k":1}} the second `k` finds the first
  // in the same list.
  std::vector<std::vector<std::string>> keys;
  bool duplicate = false;
  Json parsed = Json::parse(
      frame.begin(), frame.end(),
      [&](int, nlohmann::json::parse_event_t event, Json& value) {
        using E = nlohmann::json::parse_event_t;
        if (event == E::object_start || event == E::array_start) keys.emplace_back();
        if ((event == E::object_end || event == E::array_end) && !keys.empty()) keys.pop_back();
        if (event == E::key && !keys.empty()) {
          // The library has already decoded the escapes here, so a name written with an escape and
          // the same name written plainly count as one.
          const auto& name = value.get_ref<const std::string&>();
          auto& names = keys.back();
          if (std::find(names.begin(), names.end(), name) != names.end()) duplicate = true;
          names.push_back(name);
        }
        // True keeps the value; false would make the library drop it from the result. A duplicate
        // is only noted in the flag, and the parse runs on to its end.
        return true;
      },
      false);
  // Exceptions are turned off, so a syntax error comes back as a discarded value. The flag is
  // needed beside it because the library itself accepts a repeated name.
  if (parsed.is_discarded() || duplicate) return std::nullopt;
  return parsed;
}

// Gives a whole number that fits int64. The unsigned test has to come first, since the library's
// is_number_integer is true for both kinds. For example, 9223372036854775808 is read as unsigned
// and is one past the limit, so it gives nullopt; 5.0 is a float and gives nullopt too.
std::optional<std::int64_t> referenceInteger(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return std::int64_t(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// The order of the checks decides the reason given to a frame with several faults: form first,
// then version, then signature, and the counter last. A well-formed frame of version 2 with a
// wrong signature is therefore unsupportedVersion, and a replay is reported only for a frame whose
// signature holds. Members with other names are ignored, though the duplicate-name check still
// covers them.
MessageVerification referenceVerify(MessageDirection direction, const LinkKey& key, std::int64_t last,
                                    std::string_view frame) {
  const auto malformed = MessageRejected{MessageRejectReason::malformed};
  std::optional<Json> parsed = referenceParse(frame);
  if (!parsed || !parsed->is_object()) return malformed;
  Json& root = *parsed;
  // A null pointer stands for an absent member, which differs from a member holding JSON null.
  // `request_id` may be either; the other members must be there with their own type.
  const auto member = [&](const char* name) -> const Json* {
    const auto it = root.find(name);
    return it == root.end() ? nullptr : &*it;
  };
  const Json* v = member("v");
  const Json* type = member("type");
  const Json* requestId = member("request_id");
  const Json* deviceId = member("device_id");
  const Json* counter = member("counter");
  const Json* payload = member("payload");
  const Json* sig = member("sig");
  if (!v || !referenceInteger(*v)) return malformed;
  if (!type || !type->is_string()) return malformed;
  const auto messageType = messageTypeFromWire(type->get_ref<const std::string&>());
  if (!messageType) return malformed;
  if (requestId && !requestId->is_null() && !requestId->is_string()) return malformed;
  if (!deviceId || !deviceId->is_string() || deviceId->get_ref<const std::string&>().empty()) return malformed;
  // Zero and negative counters are a fault of form, whatever `last` is.
  if (!counter || !referenceInteger(*counter) || *referenceInteger(*counter) <= 0) return malformed;
  if (!payload || !payload->is_object() || !sig || !sig->is_string()) return malformed;
  // A version of 1.0 does not get this far: it is a float, so it was refused as malformed above.
  if (*referenceInteger(*v) != 1) return MessageRejected{MessageRejectReason::unsupportedVersion};
  // This is a view of the string inside `parsed`, which must stay alive and unchanged until the id
  // has been copied into the envelope.
  std::optional<std::string_view> rid;
  if (requestId && requestId->is_string()) rid = requestId->get_ref<const std::string&>();
  const std::int64_t counterValue = *referenceInteger(*counter);
  const SigningInput input{counterValue, deviceId->get_ref<const std::string&>(), direction, payload, rid,
                           messageTypeWire(*messageType)};
  if (!MessageSigner::verify(input, key, sig->get_ref<const std::string&>())) {
    return MessageRejected{MessageRejectReason::badSignature};
  }
  // An equal counter is a replay as well: with `last` at 5, counter 5 is refused and 6 passes.
  if (counterValue <= last) return MessageRejected{MessageRejectReason::replayedCounter};
  LocalMessageEnvelope envelope;
  envelope.type = *messageType;
  if (rid) envelope.requestId = std::string(*rid);
  envelope.deviceId = deviceId->get<std::string>();
  envelope.counter = counterValue;
  envelope.payload = root["payload"];
  return MessageAccepted{std::move(envelope)};
}

// Builds the frame as a library object and lets the library write it. Comparing the codec's output
// with this text pins the order of members, the spacing, the escapes and the spelling of numbers
// byte for byte.
std::string referenceEncode(const EncodeArguments& a, const LinkKey& key) {
  const std::string_view typeWire = messageTypeWire(a.type);
  const std::string sig =
      MessageSigner::sign({a.counter, a.deviceId, a.direction, &a.payload, a.requestId, typeWire}, key);
  Json envelope = Json::object();
  envelope["v"] = 1;
  envelope["type"] = typeWire;
  // A missing id is written as null and not left out; the reference reader treats the two alike.
  envelope["request_id"] = a.requestId ? Json(std::string(*a.requestId)) : Json(nullptr);
  envelope["device_id"] = a.deviceId;
  envelope["counter"] = a.counter;
  envelope["payload"] = a.payload;
  envelope["sig"] = sig;
  // The arguments ask for compact text with non-ASCII characters left as UTF-8. The replace
  // handler writes U+FFFD for malformed bytes, where the default handler would throw.
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A verdict in words, with everything an accepted frame hands over: its
// payload in the library's own text (which tells 5 from 5.0 and 5 from -5's
// kind) and its kinds of numbers spelled out.
std::string kinds(const Json& value) {
  // The library writes a signed and an unsigned 5 alike, so the text alone would hide a difference
  // in kind. For {"a":[1,-1,1.0]} as parsed the result is {a:[u,i,f,],}.
  switch (value.type()) {
    case Json::value_t::object: {
      std::string out = "{";
      for (const auto& [k, v] : value.items()) out += k + ":" + kinds(v) + ",";
      return out + "}";
    }
    case Json::value_t::array: {
      std::string out = "[";
      for (const Json& v : value) out += kinds(v) + ",";
      return out + "]";
    }
    case Json::value_t::number_integer: return "i";
    case Json::value_t::number_unsigned: return "u";
    case Json::value_t::number_float: return "f";
    // Strings, booleans and null share one mark because the dumped text beside it already tells
    // them apart.
    default: return "-";
  }
}

// Turns a verdict into one line of text, so that a single comparison covers either the reason of a
// refusal or all members of the envelope, and a failure prints both sides in full.
std::string described(const MessageVerification& verdict) {
  if (const auto* rejected = std::get_if<MessageRejected>(&verdict)) {
    return "rejected " + std::to_string(int(rejected->reason));
  }
  const LocalMessageEnvelope& e = std::get<MessageAccepted>(verdict).envelope;
  return "accepted " + std::string(messageTypeWire(e.type)) + " " + e.requestId.value_or("<none>") + " " + e.deviceId +
         " " + std::to_string(e.counter) + " " + e.payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         " " + kinds(e.payload);
}

// Whether the codec accepted the frame from the slave.
bool expectSameVerdict(std::string_view frame, std::int64_t last = 4) {
  // The frame is read under both directions. The direction is part of the signed input, so a frame
  // signed as the slave's is also tried as the master's, and the two readers must agree on that
  // refusal too.
  bool accepted = false;
  for (const auto direction : {MessageDirection::slaveToMaster, MessageDirection::masterToSlave}) {
    const MessageVerification verdict = SignedMessageCodec::verify(direction, diffKey, last, frame);
    // Only the first 300 bytes are printed, as one row of the table nests 100000 arrays.
    EXPECT_EQ(described(verdict), described(referenceVerify(direction, diffKey, last, frame)))
        << "frame: " << std::string(frame.substr(0, 300));
    if (direction == MessageDirection::slaveToMaster) accepted = std::holds_alternative<MessageAccepted>(verdict);
  }
  return accepted;
}

// A frame around `payloadText` as written, signed over what the library
// reads of it (any signature when it reads nothing), so that a frame both
// readers take is accepted and the readers' payloads are compared.
std::string frameAround(std::string_view payloadText, std::int64_t counter = 5) {
  // The default counter of 5 is one above the `last` of 4 that expectSameVerdict assumes, so a
  // correctly signed frame is not refused as a replay.
  std::string sig = "AAAA";
  // (Nothing deeper than a frame may be is signed: the canonical form recurses.)
  const Json payload = jsonNestingWithin(payloadText, SignedMessageCodec::maxDepth)
                           ? Json::parse(payloadText.begin(), payloadText.end(), nullptr, false)
                           : Json(Json::value_t::discarded);
  if (!payload.is_discarded()) {
    sig = MessageSigner::sign(
        {counter, "slave-1", MessageDirection::slaveToMaster, &payload, std::string_view("r-1"), "API_REQUEST"},
        diffKey);
  }
  // The payload goes in exactly as given and is not written again by the library, so its odd
  // spacing and spellings reach both readers. The other members repeat the values signed above; a
  // change to one has to be made in both places.
  return R"({"v":1,"type":"API_REQUEST","request_id":"r-1","device_id":"slave-1","counter":)" +
         std::to_string(counter) + R"(,"payload":)" + std::string(payloadText) + R"(,"sig":")" + sig + R"("})";
}

// Repeats `open` and `close` around `core`: a depth of 2 with brackets and "1" gives [[1]]. In the
// rows at the limit, 62 such levels plus the payload object and the frame object make 64, while 63
// make 65 and are refused.
std::string nested(std::size_t depth, const std::string& open, const std::string& close, const std::string& core) {
  std::string out;
  for (std::size_t i = 0; i < depth; ++i) out += open;
  out += core;
  for (std::size_t i = 0; i < depth; ++i) out += close;
  return out;
}

TEST(EnvelopeDifferential, HostileTextsGetTheLibrarysVerdictAndPayload) {
  const std::vector<std::string> payloads = {
      // Spacing, escapes and spellings the writer never uses.
      " { \"a\" : 1 ,\t\"b\"\n:\r[ 1 , 2 ] } ",
      R"({"s":"\u00e9\u00E9\/\b\f\n\r\t\"\\","t":"\ud83d\ude00","u":"\u0000x"})",
      R"({"e":"é€😀","del":"\u007f","raw":"a)" "\x7f" R"("})",
      R"({"n":[0,-0,1,-1,1E5,1e+5,1e-5,1.5E-3,-0.0,0.0,123456789012345678901234567890]})",
      R"({"big":[9223372036854775807,9223372036854775808,18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809]})",
      R"({"tiny":[1e-320,4.9e-324,2e-324,1e-400,-1e-400,2.2250738585072011e-308]})",
      R"({"huge":1e400})",
      R"({"huge":-1e309})",
      R"({"max":1.7976931348623157e308,"past":1.7976931348623159e308})",
      R"({"float":[0.1,0.30000000000000004,5e-324,1e21,1e20,123e-7,1.0]})",
      // Numbers the grammar refuses.
      R"({"a":01})", R"({"a":1.})", R"({"a":.5})", R"({"a":1e})", R"({"a":-})", R"({"a":+1})", R"({"a":0x10})",
      R"({"a":NaN})", R"({"a":Infinity})", R"({"a":1.5e+})",
      // Literals and structure.
      R"({"a":true,"b":false,"c":null})", R"({"a":tru})", R"({"a":nul})", R"({"a":True})", R"({"a":[1,]})",
      R"({"a":1,})", R"({,"a":1})", R"({"a" 1})", R"({"a":1 "b":2})", R"({"a":[1 2]})", R"({a:1})", R"({'a':1})",
      R"({"a":1}})", R"({"a":[}])", "{\"a\":1}\x00", R"({"a":"x)",
      // Names twice, at the top of the payload and deeper.
      R"({"a":1,"a":2})", R"({"o":{"k":1,"k":1}})", R"({"l":[{"k":1},{"k":2}],"m":{"k":{"k":1}}})",
      R"({"é":1,"\u00e9":2})", R"({"a":1,"b":{"a":2}})",
      // Strings the library refuses.
      "{\"a\":\"\x01\"}", "{\"a\":\"tab\there\"}", R"({"a":"\ud83d"})", R"({"a":"\ude00"})", R"({"a":"\ud83dx"})",
      R"({"a":"\ud83d\u0041"})", R"({"a":"\x"})", R"({"a":"\u12"})", R"({"a":"\u12g4"})",
      "{\"a\":\"\xC3\"}", "{\"a\":\"\xC0\x80\"}", "{\"a\":\"\xED\xA0\x80\"}", "{\"a\":\"\xF4\x90\x80\x80\"}",
      "{\"a\":\"\xE0\x80\xAF\"}", "{\"a\":\"\xF0\x8F\xBF\xBF\"}", "{\"a\":\"\xFF\"}", "{\"a\":\"\x80\"}",
      "{\"\xC3\":1}",
      // Nesting at the limit and past it (the frame and the payload are two
      // levels of the 64).
      nested(62, "[", "]", "1").insert(0, "{\"d\":").append("}"),
      nested(63, "[", "]", "1").insert(0, "{\"d\":").append("}"),
      nested(62, "{\"k\":", "}", "1").insert(0, "{\"d\":").append("}"),
      nested(63, "{\"k\":", "}", "1").insert(0, "{\"d\":").append("}"),
      nested(100000, "[", "]", "").insert(0, "{\"d\":").append("}"),
      // Brackets in strings count for nothing.
      R"({"s":"[[[[{{{{"})",
      // Not an object.
      "[]", "1", "\"x\"", "null", "",
  };
  // Counts the rows the codec accepted as coming from the slave. Agreement alone would also hold
  // if every row were refused, which is why the count is checked.
  int accepted = 0;
  for (const std::string& payload : payloads) accepted += expectSameVerdict(frameAround(payload)) ? 1 : 0;
  // The table holds texts both readers take (so that their payloads are
  // compared), not only refusals.
  EXPECT_GE(accepted, 12);

  // Whole frames: the envelope's own members.
  const std::string good = frameAround(R"({"a":1})");
  // The rows signed with "x" cannot be accepted whatever else they hold; what they compare is the
  // reason, and so which check comes first. The byte order mark appears whole and cut short
  // because the library skips a complete one and refuses a partial one.
  std::vector<std::string> frames = {
      good,
      "\xEF\xBB\xBF" + good,
      "\xEF\xBB" + good,
      " \n" + good + " \t",
      good + "x",
      good + "{}",
      good.substr(0, good.size() - 1),
      R"({"v":1.0,"type":"PING","device_id":"d","counter":5,"payload":{},"sig":"x"})",
      R"({"v":2,"type":"PING","device_id":"d","counter":5,"payload":{},"sig":"x"})",
      R"({"v":1,"v":1,"type":"PING","device_id":"d","counter":5,"payload":{},"sig":"x"})",
      R"({"v":1,"type":"PING","device_id":"d","counter":9223372036854775808,"payload":{},"sig":"x"})",
      R"({"v":1,"type":"PING","device_id":"d","counter":-3,"payload":{},"sig":"x"})",
      R"({"v":1,"type":"PING","device_id":"d","counter":0,"payload":{},"sig":"x"})",
      R"({"v":1,"type":"ping","device_id":"d","counter":5,"payload":{},"sig":"x"})",
      R"({"v":1,"type":"PING","device_id":"","counter":5,"payload":{},"sig":"x"})",
      R"({"v":1,"type":"PING","request_id":5,"device_id":"d","counter":5,"payload":{},"sig":"x"})",
      R"({"v":1,"type":"PING","device_id":"d","counter":5,"payload":[],"sig":"x"})",
      R"({"v":1,"type":"PING","device_id":"d","counter":5,"payload":{},"sig":1})",
      R"({"v":1,"type":"PING","device_id":"d","counter":5,"payload":{},"sig":"x","extra":[1,{"a":2}]})",
      R"({"v":1,"type":"PING","device_id":"d","counter":5,"payload":{},"sig":"x","extra":{"a":1,"a":2}})",
      R"([{"v":1}])",
  };
  for (const std::string& frame : frames) expectSameVerdict(frame);
  // A replayed counter and one just above the last accepted.
  expectSameVerdict(good, 5);
  // The counter in `good` is 5. It is a replay for a `last` of 5 or 6, and fresh for 0, since
  // counters have to rise but need not be consecutive.
  expectSameVerdict(good, 6);
  expectSameVerdict(good, 0);
}

// Random JSON of every kind the wire can carry.
class RandomPayloads {
 public:
  // With one standard library a given seed gives the same payloads on every run. Another library
  // may map the engine's output to ranges differently, so its payloads can differ.
  explicit RandomPayloads(unsigned seed) : rng_(seed) {}

  // Draws up to 8 members at the top and up to 5 further down. Each member is drawn one level
  // deeper, and value() offers no containers past depth 4, so the recursion ends with at most five
  // containers inside one another, this object included.
  Json object(int depth) {
    Json out = Json::object();
    const int n = pick(0, depth == 0 ? 8 : 5);
    for (int i = 0; i < n; ++i) {
      std::string key = text();
      // Drawn names can repeat, the empty one among them. A repeat is skipped, so the object may
      // have fewer than `n` members.
      if (out.contains(key)) continue;
      out[key] = value(depth + 1);
    }
    return out;
  }

  std::string text() {
    // The mix holds characters that need escaping and UTF-8 sequences of two, three and four
    // bytes. U+E000 sorts before an emoji by UTF-8 bytes but after it by UTF-16 units, so the two
    // orders give different results for such names. The NUL has an explicit length because it
    // would end a plain literal at once.
    static const std::vector<std::string> pieces = {
        "a", "b", "id", "ürün", "Ş", "İ", "€", "😀", "𝄞", "\uE000", "\uFFFD", "\"", "\\", "/", "\n", "\t",
        std::string("\x01", 1), std::string("\x00", 1), "\x7f", " ", "path", "A", "Z", "_", "0", "~", "ß"};
    std::string out;
    const int n = pick(0, 6);
    for (int i = 0; i < n; ++i) out += pieces[std::size_t(pick(0, int(pieces.size()) - 1))];
    // Now and then a text that is not well-formed UTF-8.
    if (pick(0, 60) == 0) out += std::string(1, char(0x80 + pick(0, 0x7F)));
    return out;
  }

  double number() {
    // The cases span arbitrary bit patterns, amounts with two decimals, whole numbers held as
    // doubles, binary magnitudes from the smallest up, negative zero and powers of ten.
    switch (pick(0, 5)) {
      case 0: {
        std::uint64_t bits = rng_();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        // Infinity and NaN have no spelling in JSON, so patterns that decode to them are exchanged
        // for 1.5.
        return std::isfinite(d) ? d : 1.5;
      }
      case 1: return double(pick(-100000, 100000)) / 100.0;
      case 2: return double(pick(-50, 50));
      // The range starts at 2^-1074, the smallest subnormal double, and its top of 1000 times
      // 2^1000 is still finite.
      case 3: return std::ldexp(double(pick(1, 1000)), pick(-1074, 1000));
      case 4: return -0.0;
      default: return std::pow(10.0, pick(-30, 30)) * (pick(0, 1) ? 1 : -1);
    }
  }

  Json value(int depth) {
    // Kinds 6 and 7 are the containers, and leaving them out past depth 4 is what ends the
    // recursion. Kinds 4 and 5 both give text, which makes it twice as likely as the other
    // scalars.
    const int kind = pick(0, depth > 4 ? 5 : 7);
    switch (kind) {
      case 0: return nullptr;
      case 1: return pick(0, 1) == 1;
      case 2: {
        switch (pick(0, 3)) {
          // A positive number made here is of the signed kind, but the library reads it back as
          // unsigned. The payloads are therefore compared between the two readers and not with the
          // value drawn.
          case 0: return std::int64_t(pick(-1000, 1000));
          // This case and the next stay within four values of the lowest int64 and the highest
          // uint64, where a wrong range check would show.
          case 1: return std::numeric_limits<std::int64_t>::min() + pick(0, 3);
          case 2: return std::numeric_limits<std::uint64_t>::max() - std::uint64_t(pick(0, 3));
          default: return std::uint64_t(rng_());
        }
      }
      case 3: return number();
      case 4:
      case 5: return text();
      case 6: {
        Json out = Json::array();
        const int n = pick(0, 4);
        for (int i = 0; i < n; ++i) out.push_back(value(depth + 1));
        return out;
      }
      default: return object(depth);
    }
  }

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::mt19937_64& rng() { return rng_; }

 private:
  std::mt19937_64 rng_;
};

TEST(EnvelopeDifferential, RandomPayloadsAreWrittenAndReadAsTheLibraryDoes) {
  RandomPayloads random(20261219);
  int accepted = 0;
  for (int i = 0; i < 3000; ++i) {
    const Json payload = random.object(0);
    const std::optional<std::string> requestId =
        random.pick(0, 3) == 0 ? std::nullopt : std::optional<std::string>(random.text());
    // The added "d" keeps a drawn device id from being empty, which would make the frame
    // malformed.
    const std::string deviceId = random.pick(0, 5) == 0 ? random.text() + "d" : "slave-1";
    // The counter is 5 + i while the frames are read with a `last` of 4 + i, so each intact frame
    // is just fresh enough. The type is cast from a number, which ties the range 0 to 19 to the
    // values of the enum.
    const EncodeArguments arguments{std::int64_t(5 + i), deviceId, MessageDirection::slaveToMaster,
                                    LocalMessageType(random.pick(0, 19)), payload,
                                    requestId ? std::optional<std::string_view>(*requestId) : std::nullopt};
    const std::string frame = SignedMessageCodec::encode(arguments, diffKey);
    // Ends the test at the first frame that differs, since the damaged copies below are made from
    // it.
    ASSERT_EQ(frame, referenceEncode(arguments, diffKey)) << payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    expectSameVerdict(frame, 4 + i);
    if (std::holds_alternative<MessageAccepted>(
            SignedMessageCodec::verify(MessageDirection::slaveToMaster, diffKey, 4 + i, frame))) {
      ++accepted;
    }
    // Damaged copies: a byte changed, a byte cut out, the frame cut short,
    // a stray byte put in.
    for (int d = 0; d < 4; ++d) {
      std::string damaged = frame;
      // The index points at an existing byte. At 0 the shortened copy is empty, and an inserted
      // byte goes in front of the frame.
      const std::size_t at = std::size_t(random.pick(0, int(frame.size()) - 1));
      switch (d) {
        // The drawn byte may equal the old one, so a changed copy is not bound to be refused. Only
        // the agreement of the readers is asked for, and the returned verdict is left unused.
        case 0: damaged[at] = char(random.pick(0, 255)); break;
        case 1: damaged.erase(at, 1); break;
        case 2: damaged.resize(at); break;
        // The literal holds 12 characters at 0 to 11, the escaped backslash being one of them;
        // index 12 is its closing NUL, so a zero byte can be inserted as well.
        default: damaged.insert(at, 1, "{}[],:\"\\0e.-"[random.pick(0, 12)]); break;
      }
      expectSameVerdict(damaged, 4 + i);
    }
  }
  // Most frames carry well-formed text and must verify (the rest were
  // written with the library's replacement characters).
  EXPECT_GT(accepted, 2000);
}

}  // namespace
}  // namespace oklavo
