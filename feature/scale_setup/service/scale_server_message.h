#pragma once
// The back-end's own message of a failed call: the first message of its
// envelope's meta ("meta"/"Meta", "messages"/"Messages", each a text or an
// object with "message"/"Message"), else the body's "message" or "title",
// else a plain-text body; none when the reply carries none.

#include <QString>
#include <optional>

namespace oklavo {

namespace http {
class HttpFailure;
}

std::optional<QString> scaleServerMessage(const http::HttpFailure& failure);

}  // namespace oklavo
