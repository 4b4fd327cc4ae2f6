#include "core/printer/receipt_payload_wire.h"

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace oklavo::receipt_payload_wire {

Json toWire(const Json& payload) {
  if (payload.is_binary()) {
    const auto& bytes = payload.get_binary();
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return Json{{"$base64", raw.toBase64().toStdString()}};
  }
  if (payload.is_object()) {
    Json out = Json::object();
    for (auto it = payload.begin(); it != payload.end(); ++it) out[it.key()] = toWire(it.value());
    return out;
  }
  if (payload.is_array()) {
    Json out = Json::array();
    for (const Json& element : payload) out.push_back(toWire(element));
    return out;
  }
  return payload;
}

Json fromWire(const Json& wire) {
  if (wire.is_object()) {
    if (wire.size() == 1 && wire.contains("$base64")) {
      const Json& text = wire["$base64"];
      if (!text.is_string()) throw std::runtime_error("$base64 must be text");
      const QByteArray raw = QByteArray::fromBase64(QByteArray::fromStdString(text.get<std::string>()));
      return Json::binary(std::vector<std::uint8_t>(raw.begin(), raw.end()));
    }
    Json out = Json::object();
    for (auto it = wire.begin(); it != wire.end(); ++it) out[it.key()] = fromWire(it.value());
    return out;
  }
  if (wire.is_array()) {
    Json out = Json::array();
    for (const Json& element : wire) out.push_back(fromWire(element));
    return out;
  }
  return wire;
}

}  // namespace oklavo::receipt_payload_wire
