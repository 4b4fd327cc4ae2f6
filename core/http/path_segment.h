#pragma once
// An id placed in a REST path, as exactly one path segment.

#include <QString>

namespace oklavo::http {

// Everything but the unreserved characters percent-encoded ("a/b" ->
// "a%2Fb", "ç" -> "%C3%A7"), so an id holding "/", "?", "#" or "%" cannot
// address another endpoint. Throws std::invalid_argument for "." and "..",
// which would be resolved as dot segments even when encoded.
QString pathSegment(const QString& id);

}  // namespace oklavo::http
