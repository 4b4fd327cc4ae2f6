/*
 * Turns the two diagnostics upload bodies into JSON objects without changing them. The error
 * report decides on presence alone: an absent optional leaves its key out rather than writing
 * null, while one holding an empty string is still written as "".
 */
#include "core/diagnostics/diagnostic_upload_requests.h"

namespace oklavo {

Json ClientDiagnosticEventsBatchRequest::toJson() const {
  Json out = Json::object();
  out["activities"] = Json::array();
  for (const Json& activity : activities) out["activities"].push_back(activity);
  return out;
}

Json ErrorReportRequest::toJson() const {
  Json out = Json::object();
  out["displayedMessage"] = displayedMessage.toStdString();
  out["source"] = kSource.toStdString();
  const auto put = [&out](const char* key, const std::optional<QString>& value) {
    if (value) out[key] = value->toStdString();
  };
  put("errorCode", errorCode);
  put("serverMessage", serverMessage);
  put("correlationId", correlationId);
  put("userNote", userNote);
  put("screen", screen);
  put("action", action);
  // A map that is present but empty still gives "clientState": {}.
  if (clientState) {
    Json state = Json::object();
    for (const auto& [key, value] : *clientState) state[key.toStdString()] = value.toStdString();
    out["clientState"] = std::move(state);
  }
  put("appVersion", appVersion);
  put("deviceInfo", deviceInfo);
  put("salesPointId", salesPointId);
  return out;
}

}  // namespace oklavo
