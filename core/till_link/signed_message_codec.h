#pragma once
// The link envelope: one signed JSON object per text frame between a linked
// till and its master.
//
//   {"v":1,"type":..,"request_id":..|null,"device_id":..,"counter":..,
//    "payload":{..},"sig":"<44 characters of base64>"}
//
// `SignedMessageCodec` writes and checks envelopes (stateless). Verification
// never throws and never stores a counter: the caller passes the last
// counter it accepted from that peer (0 where it keeps none) and stores the
// accepted one itself. A rejected frame is to be dropped; its text and its
// payload are never logged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/till_link/message_signer.h"
#include "core/utils/json_fwd.h"
#include <nlohmann/json.hpp>

namespace oklavo {

enum class LocalMessageType {
  auth,
  authOk,
  ping,
  pong,
  apiRequest,
  apiResponse,
  paymentRequest,
  paymentResult,
  paymentCancel,
  deviceRemoved,
  disconnect,
  pair,
  pairOk,
  wake,
  standbyWake,
  deviceStatus,
  salesRequest,
  salesEvent,
  collectionRequest,
  collectionResult,
};

std::string_view messageTypeWire(LocalMessageType type);
// Exact, case-sensitive match against the twenty wire names.
std::optional<LocalMessageType> messageTypeFromWire(std::string_view wire);

enum class MessageRejectReason { malformed, unsupportedVersion, badSignature, replayedCounter };

// The close code with which the master ends a connection whose frame was
// rejected for `reason`.
int closeCodeFor(MessageRejectReason reason);

struct LocalMessageEnvelope {
  LocalMessageType type = LocalMessageType::ping;
  std::optional<std::string> requestId;
  std::string deviceId;
  std::int64_t counter = 0;
  Json payload;  // always an object
};

struct MessageAccepted {
  LocalMessageEnvelope envelope;
};
struct MessageRejected {
  MessageRejectReason reason;
};
using MessageVerification = std::variant<MessageAccepted, MessageRejected>;

// What can be read of a first frame before its key is known.
struct UnverifiedHeader {
  std::string deviceId;
  std::int64_t version = 0;
  std::optional<LocalMessageType> type;
};

struct EncodeArguments {
  std::int64_t counter = 0;
  std::string_view deviceId;
  MessageDirection direction = MessageDirection::slaveToMaster;
  LocalMessageType type = LocalMessageType::ping;
  Json payload = Json::object();
  std::optional<std::string_view> requestId;
};

class SignedMessageCodec {
 public:
  // Frames longer than this (in UTF-8 bytes) are refused as malformed
  // before parsing: three bytes for each of the relay's 8,388,608 UTF-16
  // code units is more than any transport delivers.
  static constexpr std::size_t maxFrameBytes = 3 * 8'388'608;
  // Deeper payloads are refused as malformed (no real message nests more
  // than a few levels, and canonicalising is recursive).
  static constexpr std::size_t maxDepth = 64;

  static std::string encode(const EncodeArguments& arguments, const LinkKey& key);
  static MessageVerification verify(MessageDirection direction, const LinkKey& key, std::int64_t lastInboundCounter,
                                    std::string_view frame);
  static std::optional<UnverifiedHeader> peekHeader(std::string_view frame);
  // Wall-clock milliseconds since the epoch, rounded down.
  static std::int64_t candidateCounter();
  // The next outgoing counter after `lastUsed`: the larger of the clock's
  // candidate and lastUsed + 1; none once 64 bits are used up (a counter is
  // never sent twice).
  static std::optional<std::int64_t> nextCounter(std::int64_t lastUsed, std::int64_t candidate);
};

// The unsigned notice the master sends over the relay before it closes a
// refused session (the relay carries no close code):
// {"v":1,"type":"auth_reject","code":<code>,"nonce":<the AUTH's nonce>}.
class AuthRejectNotice {
 public:
  static std::string encode(int code, std::string_view nonce);
  // The payload nonce of an AUTH frame (a string of 1 to 64 characters),
  // or none.
  static std::optional<std::string> authNonceOf(std::string_view frame);
  // The notice's code when it is an auth_reject for `expectedNonce` with
  // code 4401 or 4403, or none.
  static std::optional<int> closeCodeOf(std::string_view frame, std::string_view expectedNonce);
};

}  // namespace oklavo
