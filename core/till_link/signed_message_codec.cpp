#include "core/till_link/signed_message_codec.h"

#include <QString>
#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/utils/json_limits.h"

namespace oklavo {

namespace {

constexpr std::array<std::string_view, 20> linkWireNames = {
    "AUTH",           "AUTH_OK",         "PING",          "PONG",          "API_REQUEST",
    "API_RESPONSE",   "PAYMENT_REQUEST", "PAYMENT_RESULT", "PAYMENT_CANCEL", "DEVICE_REMOVED",
    "DISCONNECT",     "PAIR",            "PAIR_OK",       "WAKE",          "STANDBY_WAKE",
    "DEVICE_STATUS",  "SALES_REQUEST",   "SALES_EVENT",   "COLLECTION_REQUEST", "COLLECTION_RESULT"};

// Parses a frame as JSON within the codec's limits; a member name that
// appears twice in one object makes the frame unreadable (two readers of
// the same frame could otherwise see different values).
std::optional<Json> parseLinkFrame(std::string_view frame) {
  if (frame.size() > SignedMessageCodec::maxFrameBytes || !jsonNestingWithin(frame, SignedMessageCodec::maxDepth)) {
    return std::nullopt;
  }
  // The names met so far in each open object (and an empty list for each
  // open array); objects are small, so a list searched in turn beats a set.
  std::vector<std::vector<std::string>> keys;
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
  if (parsed.is_discarded() || duplicate) return std::nullopt;
  return parsed;
}

// A JSON integer that fits a signed 64-bit counter.
std::optional<std::int64_t> envelopeInteger(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

const Json* envelopeMember(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::string_view messageTypeWire(LocalMessageType type) { return linkWireNames[static_cast<std::size_t>(type)]; }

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
  return 4400;
}

std::string SignedMessageCodec::encode(const EncodeArguments& a, const LinkKey& key) {
  const std::string_view typeWire = messageTypeWire(a.type);
  const std::string sig = MessageSigner::sign(
      {a.counter, a.deviceId, a.direction, &a.payload, a.requestId, typeWire}, key);
  // The envelope's members in their order, each written as the library
  // writes it, without copying the payload into an envelope document.
  const auto text = [](const Json& value) { return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
  std::string frame;
  frame.reserve(256 + sig.size());
  frame += R"({"v":1,"type":)";
  frame += text(Json(typeWire));
  frame += R"(,"request_id":)";
  frame += a.requestId ? text(Json(std::string(*a.requestId))) : std::string("null");
  frame += R"(,"device_id":)";
  frame += text(Json(a.deviceId));
  frame += R"(,"counter":)";
  frame += std::to_string(a.counter);
  frame += R"(,"payload":)";
  frame += text(a.payload);
  frame += R"(,"sig":)";
  frame += text(Json(sig));
  frame.push_back('}');
  return frame;
}

MessageVerification SignedMessageCodec::verify(MessageDirection direction, const LinkKey& key,
                                               std::int64_t lastInboundCounter, std::string_view frame) {
  const auto malformed = MessageRejected{MessageRejectReason::malformed};
  std::optional<Json> parsed = parseLinkFrame(frame);
  if (!parsed || !parsed->is_object()) return malformed;
  Json& root = *parsed;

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
  if (counterValue <= 0) return malformed;
  if (!payload || !payload->is_object() || !sig || !sig->is_string()) return malformed;
  if (version != 1) return MessageRejected{MessageRejectReason::unsupportedVersion};

  std::optional<std::string_view> requestIdText;
  if (requestId && requestId->is_string()) requestIdText = requestId->get_ref<const std::string&>();
  const std::string& device = deviceId->get_ref<const std::string&>();
  const SigningInput input{counterValue, device, direction, payload, requestIdText, messageTypeWire(*messageType)};
  if (!MessageSigner::verify(input, key, sig->get_ref<const std::string&>())) {
    return MessageRejected{MessageRejectReason::badSignature};
  }
  if (counterValue <= lastInboundCounter) return MessageRejected{MessageRejectReason::replayedCounter};

  LocalMessageEnvelope envelope;
  envelope.type = *messageType;
  if (requestIdText) envelope.requestId = std::string(*requestIdText);
  envelope.deviceId = device;
  envelope.counter = counterValue;
  envelope.payload = std::move(root["payload"]);
  return MessageAccepted{std::move(envelope)};
}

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
  if (type && type->is_string()) header.type = messageTypeFromWire(type->get_ref<const std::string&>());
  return header;
}

std::int64_t SignedMessageCodec::candidateCounter() {
  using namespace std::chrono;
  const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

std::optional<std::int64_t> SignedMessageCodec::nextCounter(std::int64_t lastUsed, std::int64_t candidate) {
  if (lastUsed == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  return std::max(candidate, lastUsed + 1);
}

std::string AuthRejectNotice::encode(int code, std::string_view nonce) {
  Json notice = Json::object();
  notice["v"] = 1;
  notice["type"] = "auth_reject";
  notice["code"] = code;
  notice["nonce"] = nonce;
  return notice.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> AuthRejectNotice::authNonceOf(std::string_view frame) {
  const std::optional<Json> parsed = parseLinkFrame(frame);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json* payload = envelopeMember(*parsed, "payload");
  if (!payload || !payload->is_object()) return std::nullopt;
  const Json* nonce = envelopeMember(*payload, "nonce");
  if (!nonce || !nonce->is_string()) return std::nullopt;
  const std::string& text = nonce->get_ref<const std::string&>();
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
  if (!type || *type != "auth_reject" || !nonce || !nonce->is_string() ||
      nonce->get_ref<const std::string&>() != expectedNonce || !code) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> value = envelopeInteger(*code);
  if (!value || (*value != 4401 && *value != 4403)) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace oklavo
