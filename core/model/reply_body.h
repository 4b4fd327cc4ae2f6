#pragma once
// The JSON body of a REST reply, for the clients that read it into a model.

#include "core/http/http_types.h"
#include "core/model/json_read.h"

namespace oklavo {

// The parsed body; throws `JsonReadError` when the reply has no body or the
// body is not JSON, so a reply without a body fails like a mistyped one.
inline Json replyBody(const http::Response& response) {
  std::optional<Json> body = response.json();
  if (!body) throw JsonReadError("reply has no JSON body");
  return std::move(*body);
}

}  // namespace oklavo
