/*
 * Turns link messages into signed JSON frames and back. `encode` signs the arguments and writes
 * the envelope text piece by piece; `verify` reads a frame with `FrameReader`, checks the
 * envelope's shape, then its version, signature and counter, and only then hands out the message.
 * `peekHeader` and the `AuthRejectNotice` readers go through `parseLinkFrame` instead and check no
 * signature, so their results are only what the text claims. No counter is kept here: the caller
 * passes in the last one and must store the new one.
 */
#include "core/till_link/signed_message_codec.h"

#include <locale.h>
#include <stdlib.h>

#include <QString>
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/utils/json_limits.h"
#include "core/utils/utf8_bytes.h"

namespace oklavo {

namespace {

// The position of a name is the numeric value of its `LocalMessageType`: "AUTH" is 0 and
// "DEVICE_REMOVED" is 9. Both conversions below rely on this, so the table and the enum must keep
// the same order and length.
constexpr std::array<std::string_view, 20> linkWireNames = {
    "AUTH",           "AUTH_OK",         "PING",          "PONG",          "API_REQUEST",
    "API_RESPONSE",   "PAYMENT_REQUEST", "PAYMENT_RESULT", "PAYMENT_CANCEL", "DEVICE_REMOVED",
    "DISCONNECT",     "PAIR",            "PAIR_OK",       "WAKE",          "STANDBY_WAKE",
    "DEVICE_STATUS",  "SALES_REQUEST",   "SALES_EVENT",   "COLLECTION_REQUEST", "COLLECTION_RESULT"};

// Parses a frame as JSON within the codec's limits; a member name that
// appears twice in one object makes the frame unreadable (two readers of
// the same frame could otherwise see different values).
std::optional<Json> parseLinkFrame(std::string_view frame) {
  // Both limits are tested on the raw text, before any tree is built from it.
  if (frame.size() > SignedMessageCodec::maxFrameBytes || !jsonNestingWithin(frame, SignedMessageCodec::maxDepth)) {
    return std::nullopt;
  }
  // The names met so far in each open object (and an empty list for each
  // open array); objects are small, so a list searched in turn beats a set.
  std::vector<std::vector<std::string>> keys;
  // Returning false from the callback would only drop a value, not fail the parse, so a repeated
  // name is noted here and the frame refused at the end. In {"a":{"a":1},"a":2} the inner name
  // goes into its own list, while the second outer one is found in the outer list.
  bool duplicate = false;
  Json parsed = Json::parse(
      frame.begin(), frame.end(),
      [&](int, nlohmann::json::parse_event_t event, Json& value) {
        using E = nlohmann::json::parse_event_t;
        switch (event) {
          case E::object_start:
          case E::array_start:
            keys.emplace_back();
            break;
          case E::object_end:
          case E::array_end:
            if (!keys.empty()) keys.pop_back();
            break;
          case E::key:
            if (!keys.empty()) {
              auto& names = keys.back();
              const auto& name = value.get_ref<const std::string&>();
              if (std::find(names.begin(), names.end(), name) != names.end()) {
                duplicate = true;
              } else {
                names.push_back(name);
              }
            }
            break;
          default:
            break;
        }
        return true;
      },
      false);
  // With exceptions switched off, a syntax error comes back as a discarded value.
  if (parsed.is_discarded() || duplicate) return std::nullopt;
  return parsed;
}

// The one-pass reader of a frame: builds the same tree the library's parser
// builds from the same text (the same kinds of numbers, the same strings, a
// leading byte order mark skipped) and refuses, as it reads, what a frame may
// not hold: a member name twice in one object, nesting deeper than the
// codec's limit, anything but an object at the top. No callback, no second
// scan of the text, no copy of the member names.
class FrameReader {
 public:
  // The reader points into `text`, which must live until `read` returns; the tree holds copies.
  // Use one reader per frame, since a refusal leaves it midway through the text with values still
  // on its stacks.
  explicit FrameReader(std::string_view text)
      : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()) {}

  // The frame's object, or false.
  bool read(Json& out) {
    if (end_ - p_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) p_ += 3;
    skipSpace();
    if (p_ == end_ || *p_ != '{') return false;
    if (!readValue(out, 0)) return false;
    skipSpace();
    // Anything but white space after the closing brace makes the frame unreadable.
    return p_ == end_;
  }

 private:
  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // The length is compared first, so the comparison cannot run past the end. What follows the word
  // is left to the caller: in {"a":truex} the x is refused by `readObject`, which wants a comma or
  // a brace there.
  bool literal(const char* word, std::size_t length) {
    if (std::size_t(end_ - p_) < length || std::memcmp(p_, word, length) != 0) return false;
    p_ += length;
    return true;
  }

  // White space must already be skipped. `depth` is the number of containers open around the
  // value: in {"a":[1]} the object is read at depth 1 and the array at depth 2, while plain values
  // add nothing.
  bool readValue(Json& out, std::size_t depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return readObject(out, depth + 1);
      case '[':
        return readArray(out, depth + 1);
      case '"': {
        // `out` becomes an empty string first, so that the text is read straight into its final
        // place.
        out = Json::string_t();
        return readString(out.get_ref<Json::string_t&>());
      }
      case 't':
        if (!literal("true", 4)) return false;
        out = true;
        return true;
      case 'f':
        if (!literal("false", 5)) return false;
        out = false;
        return true;
      case 'n':
        if (!literal("null", 4)) return false;
        out = nullptr;
        return true;
      default:
        return readNumber(out);
    }
  }

  // An object's members and an array's elements are gathered on a stack of
  // the reader's own and moved into a vector of their exact number at the
  // end (no vector grown step by step, no slack left in it).
  bool readObject(Json& out, std::size_t depth) {
    // This test also bounds the recursion, and with it the use of the call stack.
    if (depth > SignedMessageCodec::maxDepth) return false;
    ++p_;  // {
    // Marks where this object's members begin on the stack shared by all open objects. A nested
    // object works above the mark and cuts the stack back before it returns. If the outer object
    // has 2 members and the inner one reads 3, the inner starts at 2, grows the stack to 5 and
    // resets it to 2.
    const std::size_t first = members_.size();
    skipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      out = Json::object();
      return true;
    }
    for (;;) {
      skipSpace();
      if (p_ == end_ || *p_ != '"') return false;
      std::string name;
      if (!readString(name)) return false;
      for (std::size_t i = first; i < members_.size(); ++i) {
        if (members_[i].first == name) return false;  // named twice
      }
      skipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skipSpace();
      // Read into a local, not into a slot of `members_`: a nested object may grow that vector and
      // move its elements while the value is still being read.
      Json value;
      if (!readValue(value, depth)) return false;
      members_.emplace_back(std::move(name), std::move(value));
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        // The next turn demands a quote, so a trailing comma as in {"a":1,} is refused.
        continue;
      }
      if (*p_ != '}') return false;
      ++p_;
      out = Json::object();
      auto& members = out.get_ref<Json::object_t&>();
      members.reserve(members_.size() - first);
      for (std::size_t i = first; i < members_.size(); ++i) {
        // Appends without the container's own search for an equal key, which is right only because
        // the names were compared while reading.
        members.emplace_back(std::move(members_[i].first), std::move(members_[i].second));
      }
      members_.resize(first);
      return true;
    }
  }

  bool readArray(Json& out, std::size_t depth) {
    if (depth > SignedMessageCodec::maxDepth) return false;
    ++p_;  // [
    // The same marking scheme as in `readObject`, on a stack of its own.
    const std::size_t first = elements_.size();
    skipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      out = Json::array();
      return true;
    }
    for (;;) {
      skipSpace();
      Json value;
      // A bracket straight after a comma ends up in `readNumber` and is refused there, so [1,] is
      // not accepted.
      if (!readValue(value, depth)) return false;
      elements_.push_back(std::move(value));
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != ']') return false;
      ++p_;
      out = Json::array();
      auto& elements = out.get_ref<Json::array_t&>();
      elements.reserve(elements_.size() - first);
      for (std::size_t i = first; i < elements_.size(); ++i) elements.push_back(std::move(elements_[i]));
      elements_.resize(first);
      return true;
    }
  }

  static int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // The position moves on only when all four digits are good. For 00e9 the value goes 0, 0, 0x0e,
  // 0xe9.
  bool readHex4(std::uint32_t& value) {
    if (end_ - p_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = hexDigit(p_[i]);
      if (d < 0) return false;
      value = (value << 4) | std::uint32_t(d);
    }
    p_ += 4;
    return true;
  }

  // At the opening quote; plain runs are copied whole.
  bool readString(std::string& out) {
    ++p_;
    for (;;) {
      const unsigned char* run = p_;
      while (p_ != end_ && *p_ >= 0x20 && *p_ < 0x80 && *p_ != '"' && *p_ != '\\') ++p_;
      out.append(reinterpret_cast<const char*>(run), std::size_t(p_ - run));
      if (p_ == end_) return false;
      const unsigned char c = *p_;
      if (c == '"') {
        ++p_;
        return true;
      }
      // JSON allows control characters in a string only in escaped form.
      if (c < 0x20) return false;
      if (c >= 0x80) {
        // Bytes from 0x80 up leave the plain run to be checked here; a length of 0 refuses the
        // frame, so strings in the tree hold only well-formed UTF-8.
        const std::size_t length = utf8::sequenceLength(p_, std::size_t(end_ - p_));
        if (length == 0) return false;
        out.append(reinterpret_cast<const char*>(p_), length);
        p_ += length;
        continue;
      }
      // A backslash.
      ++p_;
      if (p_ == end_) return false;
      const unsigned char e = *p_++;
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!readHex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!readHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            // A low surrogate on its own is no character and has no UTF-8 form.
            return false;
          }
          utf8::append(cp, out);
          break;
        }
        default:
          return false;
      }
    }
  }

  static bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?; an integer that does
  // not fit 64 bits becomes a floating value, one beyond the doubles is refused.
  bool readNumber(Json& out) {
    const unsigned char* start = p_;
    const bool negative = p_ != end_ && *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_ || !isDigit(*p_)) return false;
    // Nothing more is taken after a leading zero, so in 012 the number ends at 0 and the caller
    // refuses the 1.
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    bool integral = true;
    if (p_ != end_ && *p_ == '.') {
      integral = false;
      ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integral = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p_);
    // The kind of number matters later, since `envelopeInteger` refuses floating values.
    // 18446744073709551615 still fits the unsigned branch; one more falls through to the double
    // below.
    if (integral) {
      if (negative) {
        std::int64_t value = 0;
        const auto r = std::from_chars(first, last, value);
        if (r.ec == std::errc() && r.ptr == last) {
          out = value;
          return true;
        }
      } else {
        std::uint64_t value = 0;
        const auto r = std::from_chars(first, last, value);
        if (r.ec == std::errc() && r.ptr == last) {
          out = value;
          return true;
        }
      }
    }
    // `from_chars` reports both ends of the range alike and leaves the value untouched, so a
    // second conversion has to tell them apart: 1e999 becomes infinity and is refused, 1e-999
    // becomes 0 and is kept.
    double value = 0;
    const auto r = std::from_chars(first, last, value);
    if (r.ec == std::errc::result_out_of_range) {
      // Past the doubles or below their smallest step: what strtod makes of
      // it in the C locale (infinity is refused below, a tiny value kept).
      static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
      // `strtod_l` needs a terminating zero, which the number inside the frame does not have.
      const std::string text(first, last);
      value = strtod_l(text.c_str(), nullptr, cLocale);
    } else if (r.ec != std::errc() || r.ptr != last) {
      return false;
    }
    if (!std::isfinite(value)) return false;
    out = value;
    return true;
  }

  const unsigned char* p_;
  const unsigned char* end_;
  // Shared by all levels of the recursion; each level owns only the part above its own `first`.
  std::vector<std::pair<std::string, Json>> members_;
  std::vector<Json> elements_;
};

// Writes `value` as the library's compact dump writes it (members in their
// order, the same escapes and number forms), straight into `out`; false,
// with `out` cut back, when a text in it is not well-formed UTF-8 (the
// library's dump then decides how it is replaced).
bool writeAsLibraryDoes(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& member : value.get_ref<const Json::object_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        // Member names are checked like values, since either can hold text the library would have
        // to replace.
        if (!utf8::isWellFormed(member.first)) return false;
        MessageSigner::appendJsonString(member.first, out);
        out.push_back(':');
        if (!writeAsLibraryDoes(member.second, out)) return false;
      }
      out.push_back('}');
      return true;
    }
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const Json& element : value.get_ref<const Json::array_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        if (!writeAsLibraryDoes(element, out)) return false;
      }
      out.push_back(']');
      return true;
    }
    case Json::value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      if (!utf8::isWellFormed(text)) return false;
      MessageSigner::appendJsonString(text, out);
      return true;
    }
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return true;
    case Json::value_t::null:
      out += "null";
      return true;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      // The longest integers take 20 characters, sign included, so `to_chars` cannot run out of
      // room and its error code is not looked at.
      char buffer[24];
      // Unsigned values need their own branch: above the signed maximum they would come out
      // negative if read as signed.
      const auto r = value.is_number_unsigned() ? std::to_chars(buffer, buffer + sizeof buffer, value.get<std::uint64_t>())
                                                : std::to_chars(buffer, buffer + sizeof buffer, value.get<std::int64_t>());
      out.append(buffer, std::size_t(r.ptr - buffer));
      return true;
    }
    case Json::value_t::number_float: {
      const double x = value.get<double>();
      if (!std::isfinite(x)) {
        // JSON has no infinity or NaN; the library's dump writes null for them too.
        out += "null";
        return true;
      }
      // The library's own shortest form (its digits and layout, ".0" on
      // integral values), so the frame reads the same as its dump.
      char buffer[64];
      // This function sits in the library's internal `detail` namespace, so check it when the
      // library is upgraded.
      const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, x);
      out.append(buffer, std::size_t(end - buffer));
      return true;
    }
    default:
      return false;  // binary and the like: the library decides
  }
}

// `value` in the frame: as the library's dump writes it.
void appendFrameValue(const Json& value, std::string& out) {
  // The writer may stop in the middle of a value, so the length is noted to remove the partial
  // text before the library writes the whole value again.
  const std::size_t mark = out.size();
  if (writeAsLibraryDoes(value, out)) return;
  out.resize(mark);
  // With the replace handler ill-formed bytes become the replacement character; the default
  // handler would throw.
  out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void appendFrameString(std::string_view text, std::string& out) {
  if (utf8::isWellFormed(text)) {
    MessageSigner::appendJsonString(text, out);
  } else {
    out += Json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

// A JSON integer that fits a signed 64-bit counter.
std::optional<std::int64_t> envelopeInteger(const Json& value) {
  // Unsigned is asked first because `is_number_integer` is true for unsigned values as well.
  // Anything above the signed maximum is refused, as the cast would turn it negative, and 5.0 is
  // refused because it is stored as floating.
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// The pointer leads into `object` and holds only while that tree is left unchanged.
const Json* envelopeMember(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

// The index is not checked, so `type` must be one of the enumerators the table covers.
std::string_view messageTypeWire(LocalMessageType type) { return linkWireNames[static_cast<std::size_t>(type)]; }

// The match is exact, case included: "PING" gives the type with value 2, "ping" gives none.
std::optional<LocalMessageType> messageTypeFromWire(std::string_view wire) {
  for (std::size_t i = 0; i < linkWireNames.size(); ++i) {
    if (linkWireNames[i] == wire) return static_cast<LocalMessageType>(i);
  }
  return std::nullopt;
}

int closeCodeFor(MessageRejectReason reason) {
  switch (reason) {
    case MessageRejectReason::malformed: return 4400;
    case MessageRejectReason::unsupportedVersion: return 4426;
    case MessageRejectReason::badSignature: return 4401;
    case MessageRejectReason::replayedCounter: return 4425;
  }
  // Reached only for a value outside the enumerators, which is then treated as malformed.
  return 4400;
}

std::string SignedMessageCodec::encode(const EncodeArguments& a, const LinkKey& key) {
  const std::string_view typeWire = messageTypeWire(a.type);
  // The signature is made from the same values that are written below. A field changed in only one
  // of the two places would make `verify` refuse the frame.
  const std::string sig = MessageSigner::sign(
      {a.counter, a.deviceId, a.direction, &a.payload, a.requestId, typeWire}, key);
  // The envelope's members in their order, each written as the library
  // writes it, straight from the payload as given.
  std::string frame;
  frame.reserve(2048);
  // The version written here is the one `verify` accepts, so the two must change together. A frame
  // reads like
  // {"v":1,"type":"PING","request_id":null,"device_id":"d1","counter":7,"payload":{},"sig":"..."}.
  frame += R"({"v":1,"type":)";
  appendFrameString(typeWire, frame);
  frame += R"(,"request_id":)";
  if (a.requestId) {
    appendFrameString(*a.requestId, frame);
  } else {
    // `verify` treats null and an absent member alike, as no request id.
    frame += "null";
  }
  frame += R"(,"device_id":)";
  appendFrameString(a.deviceId, frame);
  frame += R"(,"counter":)";
  frame += std::to_string(a.counter);
  frame += R"(,"payload":)";
  appendFrameValue(a.payload, frame);
  frame += R"(,"sig":)";
  appendFrameString(sig, frame);
  frame.push_back('}');
  return frame;
}

// The first check that fails decides the reason, in the order shape, version, signature, counter.
// A version 2 frame that is otherwise complete gives `unsupportedVersion`, but without "sig" it is
// malformed. After an acceptance the caller must pass the envelope's counter as
// `lastInboundCounter` next time, or the same frame would be accepted again.
MessageVerification SignedMessageCodec::verify(MessageDirection direction, const LinkKey& key,
                                               std::int64_t lastInboundCounter, std::string_view frame) {
  const auto malformed = MessageRejected{MessageRejectReason::malformed};
  // `FrameReader` limits the nesting but not the length, so the length is tested here.
  if (frame.size() > maxFrameBytes) return malformed;
  Json root;
  if (!FrameReader(frame).read(root)) return malformed;

  const Json* v = envelopeMember(root, "v");
  const Json* type = envelopeMember(root, "type");
  const Json* requestId = envelopeMember(root, "request_id");
  const Json* deviceId = envelopeMember(root, "device_id");
  const Json* counter = envelopeMember(root, "counter");
  const Json* payload = envelopeMember(root, "payload");
  const Json* sig = envelopeMember(root, "sig");

  if (!v || !envelopeInteger(*v)) return malformed;
  const std::int64_t version = *envelopeInteger(*v);
  if (!type || !type->is_string()) return malformed;
  const auto messageType = messageTypeFromWire(type->get_ref<const std::string&>());
  if (!messageType) return malformed;
  if (requestId && !requestId->is_null() && !requestId->is_string()) return malformed;
  if (!deviceId || !deviceId->is_string() || deviceId->get_ref<const std::string&>().empty()) return malformed;
  if (!counter || !envelopeInteger(*counter)) return malformed;
  const std::int64_t counterValue = *envelopeInteger(*counter);
  // Valid counters start at 1, which leaves 0 free as the last counter when none has been seen.
  if (counterValue <= 0) return malformed;
  if (!payload || !payload->is_object() || !sig || !sig->is_string()) return malformed;
  if (version != 1) return MessageRejected{MessageRejectReason::unsupportedVersion};

  std::optional<std::string_view> requestIdText;
  if (requestId && requestId->is_string()) requestIdText = requestId->get_ref<const std::string&>();
  const std::string& device = deviceId->get_ref<const std::string&>();
  // The frame does not state its direction; the one the caller expects goes into the signature
  // check. The input only refers to texts and the payload inside `root`, so the tree must stay
  // untouched until the check is done.
  const SigningInput input{counterValue, device, direction, payload, requestIdText, messageTypeWire(*messageType)};
  if (!MessageSigner::verify(input, key, sig->get_ref<const std::string&>())) {
    return MessageRejected{MessageRejectReason::badSignature};
  }
  // Compared only once the signature has shown the counter to be genuine. With 41 as the last
  // counter, 41 is refused while 42 and 50 both pass: gaps are allowed.
  if (counterValue <= lastInboundCounter) return MessageRejected{MessageRejectReason::replayedCounter};

  LocalMessageEnvelope envelope;
  envelope.type = *messageType;
  if (requestIdText) envelope.requestId = std::string(*requestIdText);
  envelope.deviceId = device;
  envelope.counter = counterValue;
  // Moving the payload out empties what `payload` points to, so this has to come after its last
  // use.
  envelope.payload = std::move(root["payload"]);
  return MessageAccepted{std::move(envelope)};
}

// Nothing here proves who sent the frame. The version is returned whatever it is, so a caller can
// also see one that `verify` would refuse.
std::optional<UnverifiedHeader> SignedMessageCodec::peekHeader(std::string_view frame) {
  const std::optional<Json> parsed = parseLinkFrame(frame);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json* deviceId = envelopeMember(*parsed, "device_id");
  const Json* v = envelopeMember(*parsed, "v");
  const std::optional<std::int64_t> version = v ? envelopeInteger(*v) : std::nullopt;
  if (!deviceId || !deviceId->is_string() || deviceId->get_ref<const std::string&>().empty() || !version) {
    return std::nullopt;
  }
  const Json* type = envelopeMember(*parsed, "type");
  UnverifiedHeader header;
  header.deviceId = deviceId->get<std::string>();
  header.version = *version;
  // An unknown or missing type leaves only this field empty; the header is still returned.
  if (type && type->is_string()) header.type = messageTypeFromWire(type->get_ref<const std::string&>());
  return header;
}

std::int64_t SignedMessageCodec::candidateCounter() {
  using namespace std::chrono;
  const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  // Rounds down to whole milliseconds on both sides of the epoch, where plain division would round
  // toward zero. For -1500 microseconds it gives -((1500 + 999) / 1000) = -2.
  return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

// Counters keep rising even when the clock is set back: after 100 a candidate of 90 gives 101,
// while one of 5000 is taken as it is. At the largest value there is no next counter, as adding 1
// would overflow.
std::optional<std::int64_t> SignedMessageCodec::nextCounter(std::int64_t lastUsed, std::int64_t candidate) {
  if (lastUsed == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  return std::max(candidate, lastUsed + 1);
}

// The notice carries no signature; the nonce it repeats is what ties it to an attempt. The code is
// written as given, though `closeCodeOf` accepts only 4401 and 4403.
std::string AuthRejectNotice::encode(int code, std::string_view nonce) {
  Json notice = Json::object();
  notice["v"] = 1;
  notice["type"] = "auth_reject";
  notice["code"] = code;
  notice["nonce"] = nonce;
  return notice.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The frame's type is not looked at; any frame whose payload has a usable "nonce" gives one.
std::optional<std::string> AuthRejectNotice::authNonceOf(std::string_view frame) {
  const std::optional<Json> parsed = parseLinkFrame(frame);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json* payload = envelopeMember(*parsed, "payload");
  if (!payload || !payload->is_object()) return std::nullopt;
  const Json* nonce = envelopeMember(*payload, "nonce");
  if (!nonce || !nonce->is_string()) return std::nullopt;
  const std::string& text = nonce->get_ref<const std::string&>();
  // The length is counted in UTF-16 units, not bytes. A character outside the basic plane counts
  // twice, so 33 of them make 66 and are refused.
  const qsizetype length = QString::fromStdString(text).size();
  if (length < 1 || length > 64) return std::nullopt;
  return text;
}

std::optional<int> AuthRejectNotice::closeCodeOf(std::string_view frame, std::string_view expectedNonce) {
  const std::optional<Json> parsed = parseLinkFrame(frame);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json* type = envelopeMember(*parsed, "type");
  const Json* nonce = envelopeMember(*parsed, "nonce");
  const Json* code = envelopeMember(*parsed, "code");
  // The nonce must equal the one the caller expects, so a notice meant for another attempt is
  // ignored. A "type" that is not a string simply compares unequal.
  if (!type || *type != "auth_reject" || !nonce || !nonce->is_string() ||
      nonce->get_ref<const std::string&>() != expectedNonce || !code) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> value = envelopeInteger(*code);
  // Any other code, 4400 for instance, gives none. The two allowed values also make the cast to
  // `int` lossless.
  if (!value || (*value != 4401 && *value != 4403)) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace oklavo
