#pragma once
// Signing and key derivation of the till link (stateless; one shared
// instance is enough). Every text enters the cryptography as its UTF-8
// bytes; a token or secret is used as the bytes of its 43-character text.
//
//   canonicalJson   the one text form of a payload that both sides sign:
//                   object keys sorted by UTF-16 code units at every depth,
//                   no white space, integers and floating values each in
//                   their own form (5 stays 5, 5.0 stays 5.0)
//   sign / verify   HMAC-SHA256 over the signing string, padded base64;
//                   verify compares in constant time
//   derive...       the device signing key, the pairing keys, the relay
//                   room id and claim verifier (labels: link_protocol_words.h)

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/utils/json_fwd.h"

namespace oklavo {

using LinkKey = std::array<std::uint8_t, 32>;

enum class MessageDirection { slaveToMaster, masterToSlave };

// "s2m" or "m2s".
std::string_view directionWire(MessageDirection direction);

// What a signature covers besides the key.
struct SigningInput {
  std::int64_t counter = 0;
  std::string_view deviceId;
  MessageDirection direction = MessageDirection::slaveToMaster;
  const Json* payload = nullptr;            // none signs as {}
  std::optional<std::string_view> requestId;  // none signs as the empty line
  std::string_view typeWire;
};

class MessageSigner {
 public:
  // The canonical text of any JSON value.
  static std::string canonicalJson(const Json& value);
  // Seven lines: tag, direction, type, request id, device id, counter, payload.
  static std::string signingString(const SigningInput& input);
  static std::string sign(const SigningInput& input, const LinkKey& key);
  // Recomputes the signature and compares it with `sig` in constant time
  // (the lengths take part; no early exit).
  static bool verify(const SigningInput& input, const LinkKey& key, std::string_view sig);
  // Appends `text` as a JSON string with the canonical escapes (`"`, `\`,
  // the five short control escapes, other controls as \u00xx; every other
  // byte as it is).
  static void appendJsonString(std::string_view text, std::string& out);
  // Constant-time equality of two byte strings of any lengths.
  static bool constantTimeEquals(std::string_view a, std::string_view b);

  static LinkKey deriveKey(std::string_view deviceId, std::string_view masterId, std::string_view deviceToken);
  // The same key; while the relay diagnostics file is switched on, one line
  // there names where it was made ("slave-local", "slave-relay", "master",
  // "master-previous") with the ids, the token's fingerprint and the first 8
  // hex characters of SHA-256 over the key, so two tills' keys can be
  // compared without either secret leaving the till.
  static LinkKey deriveKey(std::string_view deviceId, std::string_view masterId, std::string_view deviceToken,
                           std::string_view origin);
  // That line ("SignDiag[<origin>]: masterId=\"…\" deviceId=\"…\" token=… key=…").
  static std::string keyDiagnosticLine(std::string_view origin, std::string_view deviceId, std::string_view masterId,
                                       std::string_view deviceToken, const LinkKey& key);
  static LinkKey derivePairingKey(std::string_view slaveDeviceId, std::string_view qrSecret);
  static LinkKey derivePairingEncryptionKey(std::string_view slaveDeviceId, std::string_view qrSecret);
  static LinkKey deriveStandbyWakeKey(std::string_view slaveDeviceId, std::string_view qrSecret);
  static std::string deriveRelayRoomId(std::string_view slaveDeviceId, std::string_view qrSecret);
  static std::string deriveRelayVerifier(std::string_view slaveDeviceId, std::string_view qrSecret);

  // First 12 lower-case hex characters of SHA-256 over the token: the only
  // form in which a token may appear in a record or a log line.
  static std::string tokenFingerprint(std::string_view token);
  // Fresh secure-random values, base64url without fill: 16 bytes (22
  // characters) and 32 bytes (43 characters).
  static std::string generateNonce();
  static std::string generateToken();
};

// Building blocks, also used by the tests.
namespace link_crypto {
LinkKey hmacSha256(std::string_view key, std::string_view message);
LinkKey hkdfSha256(std::string_view salt, std::string_view secret, std::string_view info);
std::string sha256Hex(std::string_view bytes);
std::string base64(std::string_view bytes);
std::string base64UrlNoFill(std::string_view bytes);
std::string_view bytesOf(const LinkKey& key);
}  // namespace link_crypto

}  // namespace oklavo
