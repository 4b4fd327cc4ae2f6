// Fuzz target: a frame as a till reads it off the link. Every input goes
// through the envelope verifier (both directions, a fixed key, and the last
// counter taken from the first byte), the header peek, the auth-reject
// notice readers and the pairing QR reader; none may crash or throw. A frame
// the verifier accepts must carry a counter above the one passed and a
// payload object, the payload the library reads from the frame, and its
// payload's canonical text must read back as JSON with the same canonical
// text. A frame the codec writes around a payload is byte for byte the
// library's writing of that envelope, and verifies.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>
#include <variant>

#include "core/till_link/message_signer.h"
#include "core/till_link/pairing_qr_payload.h"
#include "core/till_link/signed_message_codec.h"
#include "core/utils/json_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  using namespace oklavo;
  static const LinkKey key = MessageSigner::deriveKey("slave-1", "master-1", "fuzz-token");
  const std::string_view frame(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::int64_t lastInbound = data[0] % 2 == 0 ? 0 : std::int64_t{data[0]} << 40;
  for (const auto direction : {MessageDirection::slaveToMaster, MessageDirection::masterToSlave}) {
    const MessageVerification verdict = SignedMessageCodec::verify(direction, key, lastInbound, frame);
    if (const auto* accepted = std::get_if<MessageAccepted>(&verdict)) {
      const LocalMessageEnvelope& envelope = accepted->envelope;
      if (envelope.counter <= lastInbound || !envelope.payload.is_object() || envelope.deviceId.empty()) std::abort();
      const std::string canonical = MessageSigner::canonicalJson(envelope.payload);
      const Json again = Json::parse(canonical, nullptr, false);
      if (again.is_discarded() || MessageSigner::canonicalJson(again) != canonical) std::abort();
      // The codec's own reader saw the payload the library reads.
      const Json library = Json::parse(frame, nullptr, false);
      if (library.is_discarded() || !library.contains("payload") || library["payload"].dump() != envelope.payload.dump()) {
        std::abort();
      }
    }
  }
  (void)SignedMessageCodec::peekHeader(frame);
  (void)AuthRejectNotice::authNonceOf(frame);
  (void)AuthRejectNotice::closeCodeOf(frame, "n-1");
  if (const auto qr = PairingQrPayload::tryParse(frame)) {
    if (PairingQrPayload::tryParse(qr->encode()) != qr) std::abort();
  }
  // A frame the codec writes around any JSON object it reads must verify.
  const Json payload = Json::parse(frame, nullptr, false);
  if (!payload.is_discarded() && payload.is_object() && jsonNestingWithin(frame, SignedMessageCodec::maxDepth - 1)) {
    const std::string written = SignedMessageCodec::encode(
        {5, "slave-1", MessageDirection::slaveToMaster, LocalMessageType::apiRequest, payload, std::nullopt}, key);
    // Byte for byte what the library writes for the same envelope.
    Json envelope = Json::object();
    envelope["v"] = 1;
    envelope["type"] = "API_REQUEST";
    envelope["request_id"] = nullptr;
    envelope["device_id"] = "slave-1";
    envelope["counter"] = 5;
    envelope["payload"] = payload;
    envelope["sig"] = Json::parse(written)["sig"];
    if (written != envelope.dump()) std::abort();
    if (!std::holds_alternative<MessageAccepted>(
            SignedMessageCodec::verify(MessageDirection::slaveToMaster, key, 4, written))) {
      std::abort();
    }
  }
  return 0;
}
