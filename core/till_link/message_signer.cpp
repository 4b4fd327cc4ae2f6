/*
 * Turns link messages into one exact text and signs it with HMAC-SHA256, and derives the keys, ids
 * and random texts that go with it. Signing runs from the message fields through the canonical
 * JSON writer to one signing text, then through the HMAC to base64. Verifying does the same again
 * and compares the results, so both ends must produce identical bytes for equal values. A change
 * in key order, number layout or escaping therefore breaks signatures between differing builds.
 * The only state kept between calls is one prepared HMAC context, which is copied for each use.
 */
#include "core/till_link/message_signer.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "core/till_link/link_protocol_words.h"

namespace oklavo {

namespace {

// The UTF-16 code units of a UTF-8 text, one at a time. A byte that does not
// start a valid sequence stands for itself, so any text has an order.
class Utf16Units {
 public:
  explicit Utf16Units(std::string_view text) : text_(text) {}

  // The next unit, or -1 at the end.
  std::int32_t next() {
    // The second half of a surrogate pair is handed out before any further byte is read.
    if (pendingLow_ >= 0) {
      const std::int32_t low = pendingLow_;
      pendingLow_ = -1;
      return low;
    }
    if (i_ >= text_.size()) return -1;
    const auto b0 = static_cast<unsigned char>(text_[i_]);
    std::uint32_t cp = b0;
    std::size_t length = 1;
    // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms. A lead
    // byte without its continuation bytes falls through all branches and is returned alone, with
    // length 1.
    if (b0 >= 0xC2 && b0 <= 0xDF && continuation(1)) {
      cp = ((b0 & 0x1F) << 6) | cont(1);
      length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF && continuation(1) && continuation(2)) {
      cp = ((b0 & 0x0F) << 12) | (cont(1) << 6) | cont(2);
      length = 3;
    } else if (b0 >= 0xF0 && b0 <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
      cp = ((b0 & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
      length = 4;
    }
    i_ += length;
    // Past U+FFFF one code point makes two units. For U+1F600 the remainder is 0xF600, which gives
    // 0xD83D now and 0xDE00 on the next call.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      pendingLow_ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      return static_cast<char16_t>(0xD800 + (cp >> 10));
    }
    return static_cast<char16_t>(cp);
  }

 private:
  // The bounds test comes first, so a sequence cut off at the end of the text is never read past
  // it. `cont` has no such test and may be called only after this one succeeded for the same `k`.
  bool continuation(std::size_t k) const {
    return i_ + k < text_.size() && (static_cast<unsigned char>(text_[i_ + k]) & 0xC0) == 0x80;
  }
  std::uint32_t cont(std::size_t k) const { return static_cast<unsigned char>(text_[i_ + k]) & 0x3F; }

  std::string_view text_;
  std::size_t i_ = 0;
  // -1 means that no low half is waiting; a real unit is never negative.
  std::int32_t pendingLow_ = -1;
};

// Whether `a` comes before `b` in the order of their UTF-16 code units. ASCII
// bytes are their own units, so two ASCII keys compare as bytes.
bool beforeInUtf16(std::string_view a, std::string_view b) {
  // Up to the first byte that differs: while the common part is ASCII, both
  // texts have the same units so far, and an ASCII byte at the difference
  // is its own unit (any other byte starts a unit from 0x80 up).
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t i = 0;
  bool ascii = true;
  while (i < common && a[i] == b[i]) {
    ascii = ascii && static_cast<unsigned char>(a[i]) < 0x80;
    ++i;
  }
  // With a non-ASCII byte in the common part, the difference may lie inside a multi-byte sequence,
  // so the shortcut is left and both texts are decoded from the start.
  if (ascii) {
    // One text is a prefix of the other and the shorter comes first. Equal texts give false, which
    // the strict ordering needed by `std::sort` demands.
    if (i == common) return a.size() < b.size();
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x < 0x80 || y < 0x80) return x < y;
  }
  // Byte order is not enough here: U+FF01 starts with byte 0xEF and U+1F600 with 0xF0, yet their
  // first units are 0xFF01 and 0xD83D, so the order turns round.
  Utf16Units left(a);
  Utf16Units right(b);
  for (;;) {
    const std::int32_t x = left.next();
    const std::int32_t y = right.next();
    if (x != y) return x < y;  // the end (-1) comes first
    if (x < 0) return false;
  }
}

// The first byte from `i` on that needs an escape (a control, a quote or a
// backslash), or the end; eight bytes at a time while none of them does.
std::size_t nextToEscape(std::string_view text, std::size_t i) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  // Non-zero exactly when some byte of `v` is zero. A borrow can mark a wrong byte only above a
  // true zero, so the yes or no is exact while the position is not.
  const auto hasZeroByte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
  // `i` must not exceed the size, or the unsigned subtraction would wrap. The caller passes at
  // most one past a found byte, which is the size at the furthest.
  while (text.size() - i >= 8) {
    std::uint64_t x;
    std::memcpy(&x, text.data() + i, 8);
    const std::uint64_t below20 = (x - ones * 0x20) & ~x & highs;
    // XOR with a word of eight equal characters turns each match into a zero byte. The first term
    // finds bytes under 0x20 in the same way. Only the presence of a hit counts, so the machine's
    // byte order does not matter.
    if (below20 | hasZeroByte(x ^ (ones * '"')) | hasZeroByte(x ^ (ones * '\\'))) break;
    i += 8;
  }
  // Finds the exact place within the word that stopped the fast loop, and handles the last bytes
  // when fewer than eight remain.
  while (i < text.size()) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u < 0x20 || u == '"' || u == '\\') break;
    ++i;
  }
  return i;
}

// Copies whole runs between escapes instead of single bytes. Everything from 0x20 up except the
// quote and the backslash passes unchanged, including UTF-8 bytes and 0x7F.
void writeCanonicalString(std::string_view text, std::string& out) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t plain = 0;  // start of the run not yet written
  for (std::size_t i = nextToEscape(text, 0); i < text.size(); i = nextToEscape(text, i + 1)) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out.push_back(hex[u >> 4]);
        out.push_back(hex[u & 0xF]);
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out.push_back('"');
}

// Shortest round-trip digits, laid out with a point and zero for integral
// values and exponent notation (signed) below 1e-6 and from 1e21 up.
void writeCanonicalFloat(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += "null";  // JSON has no such number; nothing parsed can hold one
    return;
  }
  // `signbit` also catches negative zero, which a test for `value < 0` would miss; it is written
  // as -0.0.
  if (std::signbit(value)) {
    out.push_back('-');
    value = -value;
  }
  if (value == 0) {
    out += "0.0";
    return;
  }
  char buffer[64];
  // Without a precision, `to_chars` gives the fewest digits that read back as the same double, and
  // it ignores the locale.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const auto e = sci.find('e');
  std::string digits;
  for (const char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent = 0;
  // `from_chars` accepts a minus but no plus, so a plus sign is stepped over first.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // value = 0.digits x 10^n
  // The point falls at or after the last digit: 1500 has digits 15 and n = 4, so two zeros are
  // added and the result is 1500.0.
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
    out += ".0";
  } else if (0 < n && n <= 21) {
    // The point falls among the digits: 12.5 has digits 125 and n = 2.
    out.append(digits, 0, static_cast<std::size_t>(n));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    // 0.00125 has digits 125 and n = -2, so two zeros follow the point.
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    // One digit stands before the point, so the written exponent is n - 1: 1.5e21 has n = 22 and
    // becomes 1.5e+21, while 1e-7 has n = -6 and becomes 1e-7.
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out.push_back(n - 1 >= 0 ? '+' : '-');
    out += std::to_string(std::abs(n - 1));
  }
}

template <typename Integer>
void appendNumber(Integer value, std::string& out) {
  // The longest 64-bit values take 20 characters, sign included, so the conversion cannot run out
  // of room.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

// Appends the value without any white space, calling itself for nested objects and arrays. The
// stored number type shows in the output: integer 5 gives 5 and float 5 gives 5.0, so a value must
// keep its type between signing and verifying.
void writeCanonical(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::object: {
      // The members in key order, through pointers: on the stack for the
      // usual small object, in a vector past that.
      using Member = Json::object_t::value_type;
      const Json::object_t& object = value.get_ref<const Json::object_t&>();
      constexpr std::size_t kOnStack = 32;
      const Member* small[kOnStack];
      // Must live as long as `members`, which may point into it. Sorting pointers leaves the
      // caller's object untouched and copies no keys or values.
      std::vector<const Member*> large;
      const Member** members = small;
      if (object.size() > kOnStack) {
        large.resize(object.size());
        members = large.data();
      }
      std::size_t n = 0;
      for (const Member& member : object) members[n++] = &member;
      std::sort(members, members + n,
                [](const Member* a, const Member* b) { return beforeInUtf16(a->first, b->first); });
      out.push_back('{');
      for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out.push_back(',');
        writeCanonicalString(members[i]->first, out);
        out.push_back(':');
        writeCanonical(members[i]->second, out);
      }
      out.push_back('}');
      return;
    }
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : value) {
        if (!first) out.push_back(',');
        first = false;
        writeCanonical(element, out);
      }
      out.push_back(']');
      return;
    }
    case Json::value_t::string:
      writeCanonicalString(value.get_ref<const std::string&>(), out);
      return;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      appendNumber(value.get<std::int64_t>(), out);
      return;
    case Json::value_t::number_unsigned:
      appendNumber(value.get<std::uint64_t>(), out);
      return;
    case Json::value_t::number_float:
      writeCanonicalFloat(value.get<double>(), out);
      return;
    default:
      out += "null";
      return;
  }
}

// The label keeps values derived from the same secret and device apart; changing a label changes
// every value derived with it.
std::string labelledMessage(std::string_view label, std::string_view deviceId) {
  std::string message(label);
  message.push_back('|');
  message.append(deviceId);
  return message;
}

}  // namespace

namespace link_crypto {

// Throws instead of returning a partly filled result, so a caller never goes on with an unusable
// key or signature.
LinkKey hmacSha256(std::string_view key, std::string_view message) {
  // The algorithm and its digest are looked up once for the process (a
  // look-up per call cost about as much as hashing a whole sale message):
  // each call copies a context that already names SHA-256 and sets its own
  // key, which fetches nothing.
  static EVP_MAC_CTX* const withDigest = [] {
    EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* context = mac ? EVP_MAC_CTX_new(mac) : nullptr;
    // The context holds its own reference to the algorithm, so this one can be released at once; a
    // null is accepted.
    EVP_MAC_free(mac);
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    // Keyed once, so that the copies start from a set-up context.
    const unsigned char placeholder[32] = {};
    if (context && EVP_MAC_init(context, placeholder, sizeof placeholder, params) != 1) {
      EVP_MAC_CTX_free(context);
      context = nullptr;
    }
    return context;
  }();
  LinkKey out{};
  std::size_t length = 0;
  // Each call works on its own copy, so calls running at the same time share no hashing state.
  EVP_MAC_CTX* const context = withDigest ? EVP_MAC_CTX_dup(withDigest) : nullptr;
  const bool ok = context &&
                  EVP_MAC_init(context, reinterpret_cast<const unsigned char*>(key.data()), key.size(), nullptr) == 1 &&
                  EVP_MAC_update(context, reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1 &&
                  EVP_MAC_final(context, out.data(), &length, out.size()) == 1 && length == out.size();
  EVP_MAC_CTX_free(context);
  if (!ok) throw std::runtime_error("HMAC-SHA256 unavailable");
  return out;
}

// Extracts from the secret with the salt, then expands with `info` to the size of a `LinkKey`.
// Throws when the algorithm is missing or the derivation fails.
LinkKey hkdfSha256(std::string_view salt, std::string_view secret, std::string_view info) {
  LinkKey out{};
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX* context = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
  EVP_KDF_free(kdf);
  if (!context) throw std::runtime_error("HKDF-SHA256 unavailable");
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(secret.data()), secret.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()), salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size()),
      OSSL_PARAM_construct_end()};
  const int ok = EVP_KDF_derive(context, out.data(), out.size(), params);
  EVP_KDF_CTX_free(context);
  if (ok != 1) throw std::runtime_error("HKDF-SHA256 failed");
  return out;
}

// Gives 64 lower-case hex digits, two for each byte of the digest.
std::string sha256Hex(std::string_view bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 unavailable");
  }
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 0xF]);
  }
  return out;
}

std::string base64(std::string_view bytes) {
  // The extra byte takes the terminating zero that `EVP_EncodeBlock` writes but does not count.
  // For 32 bytes the buffer is 45 long and is then cut to 44.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// Swaps the two characters that have a meaning in URLs and drops the padding, so 32 bytes give 43
// characters.
std::string base64UrlNoFill(std::string_view bytes) {
  std::string out = base64(bytes);
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

// Borrows the key's bytes without copying, so the key must outlive the returned view.
std::string_view bytesOf(const LinkKey& key) {
  return {reinterpret_cast<const char*>(key.data()), key.size()};
}

}  // namespace link_crypto

// The direction is part of the signed text, so a signature made for one way does not verify for
// the other.
std::string_view directionWire(MessageDirection direction) {
  return direction == MessageDirection::slaveToMaster ? "s2m" : "m2s";
}

void MessageSigner::appendJsonString(std::string_view text, std::string& out) { writeCanonicalString(text, out); }

std::string MessageSigner::canonicalJson(const Json& value) {
  std::string out;
  writeCanonical(value, out);
  return out;
}

// Seven fields separated by six newlines, in a fixed order that both ends must share. The payload
// comes last and holds no raw newline, since its strings are escaped and nothing is written
// between its parts.
std::string MessageSigner::signingString(const SigningInput& input) {
  std::string text;
  text.reserve(2048);  // a sale of a dozen lines, in one allocation
  text += link_words::protocolTag;
  text.push_back('\n');
  text += directionWire(input.direction);
  text.push_back('\n');
  text += input.typeWire;
  text.push_back('\n');
  // A missing id still leaves its empty line, so the later fields keep their places. A missing id
  // and an empty one sign alike.
  if (input.requestId) text += *input.requestId;
  text.push_back('\n');
  text += input.deviceId;
  text.push_back('\n');
  text += std::to_string(input.counter);
  text.push_back('\n');
  if (input.payload) {
    writeCanonical(*input.payload, text);
  } else {
    // A missing payload signs the same as an empty object.
    text += "{}";
  }
  return text;
}

std::string MessageSigner::sign(const SigningInput& input, const LinkKey& key) {
  const LinkKey mac = link_crypto::hmacSha256(link_crypto::bytesOf(key), signingString(input));
  return link_crypto::base64(link_crypto::bytesOf(mac));
}

// Compares the base64 texts without decoding `sig`, so it must be spelled exactly as `sign` writes
// it, padding included.
bool MessageSigner::verify(const SigningInput& input, const LinkKey& key, std::string_view sig) {
  return constantTimeEquals(sign(input, key), sig);
}

// The time taken does not depend on where the bytes differ, though it does vary with the lengths.
bool MessageSigner::constantTimeEquals(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  const bool sameLength = a.size() == b.size();
  const bool sameBytes = CRYPTO_memcmp(a.data(), b.data(), common) == 0;
  // The single `&` evaluates both sides without a branch. The length test is needed because only
  // the common part was compared; without it a prefix, even an empty text, would match.
  return sameLength & sameBytes;
}

// The token is the HMAC key and the two ids are the message. The master id goes in before the
// device id, the reverse of the parameter order; swapping them would give a different key.
LinkKey MessageSigner::deriveKey(std::string_view deviceId, std::string_view masterId, std::string_view deviceToken) {
  std::string message(link_words::signingKeyLabel);
  message.push_back('|');
  message.append(masterId);
  message.push_back('|');
  message.append(deviceId);
  return link_crypto::hmacSha256(deviceToken, message);
}

// Whoever knows the QR secret and the device id gets the same key, so it need not be sent.
LinkKey MessageSigner::derivePairingKey(std::string_view slaveDeviceId, std::string_view qrSecret) {
  return link_crypto::hmacSha256(qrSecret, labelledMessage(link_words::pairingKeyLabel, slaveDeviceId));
}

// Uses HKDF with its own labels, so the encryption key differs from the pairing key made from the
// same secret.
LinkKey MessageSigner::derivePairingEncryptionKey(std::string_view slaveDeviceId, std::string_view qrSecret) {
  return link_crypto::hkdfSha256(link_words::kdfSaltLabel, qrSecret,
                                 labelledMessage(link_words::tokenEncryptionInfoLabel, slaveDeviceId));
}

LinkKey MessageSigner::deriveStandbyWakeKey(std::string_view slaveDeviceId, std::string_view qrSecret) {
  return link_crypto::hmacSha256(qrSecret, labelledMessage(link_words::standbyWakeLabel, slaveDeviceId));
}

// Encoded for URLs because the result is used as text, not as a key.
std::string MessageSigner::deriveRelayRoomId(std::string_view slaveDeviceId, std::string_view qrSecret) {
  const LinkKey mac = link_crypto::hmacSha256(qrSecret, labelledMessage(link_words::relayRoomLabel, slaveDeviceId));
  return link_crypto::base64UrlNoFill(link_crypto::bytesOf(mac));
}

// Differs from the room id only in its label, so knowing the room id does not reveal the verifier.
std::string MessageSigner::deriveRelayVerifier(std::string_view slaveDeviceId, std::string_view qrSecret) {
  const LinkKey mac = link_crypto::hmacSha256(qrSecret, labelledMessage(link_words::relayClaimLabel, slaveDeviceId));
  return link_crypto::base64UrlNoFill(link_crypto::bytesOf(mac));
}

// Twelve hex digits are 48 bits of the hash: enough to tell tokens apart, but not proof that two
// tokens are equal.
std::string MessageSigner::tokenFingerprint(std::string_view token) {
  return link_crypto::sha256Hex(token).substr(0, 12);
}

namespace {
// Throws when the generator fails, so the zero-filled buffer is never returned as random text.
// `bytes` counts raw bytes, not characters.
std::string linkRandomText(std::size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1) {
    throw std::runtime_error("secure random source unavailable");
  }
  return link_crypto::base64UrlNoFill(raw);
}
}  // namespace

// 16 random bytes make 22 characters.
std::string MessageSigner::generateNonce() { return linkRandomText(16); }

// 32 random bytes make 43 characters.
std::string MessageSigner::generateToken() { return linkRandomText(32); }

}  // namespace oklavo
