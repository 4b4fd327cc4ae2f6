#pragma once
// Pieces of replies and requests that several endpoint groups of the
// simulated back-end share.
#include <QString>
#include <optional>
#include <utility>

#include "testing/backend/sim_basket.h"
#include "testing/backend/sim_http.h"

namespace oklavo::sim {

// A 200 reply carrying `result` in the basket book's envelope.
inline SimResponse okResult(Json result) {
  Json body = Json::object();
  body["result"] = std::move(result);
  body["meta"] = SimBasketBook::meta(200, {}, {});
  return SimResponse::json(200, body);
}

// The query value `key` as a page number or size: absent when not sent;
// when sent and not a whole number of at least 1, `*bad` is set.
inline std::optional<int> positiveQueryValue(const SimRequest& request, const QString& key, bool* bad) {
  const auto value = request.queryValue(key);
  if (!value) return std::nullopt;
  bool ok = false;
  const int n = value->toInt(&ok);
  if (!ok || n < 1) *bad = true;
  return n;
}

// The body's member `key` when it is a text; absent otherwise.
inline std::optional<QString> textField(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return toQString(*it);
}

}  // namespace oklavo::sim
