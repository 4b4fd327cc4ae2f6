#pragma once
// The print payload as plain JSON text for a printer program outside the
// process: image bytes (JSON binary) become {"$base64": "..."} and back.

#include "core/utils/json_fwd.h"

namespace oklavo::receipt_payload_wire {

Json toWire(const Json& payload);
// Throws std::runtime_error on a "$base64" value that is not text.
Json fromWire(const Json& wire);

}  // namespace oklavo::receipt_payload_wire
