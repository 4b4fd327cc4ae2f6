#pragma once
// Reading JSON that came from outside (REST replies, hub records, requests
// to the simulated back-end) within limits: a document nested deeper than
// `maxDepth` or longer than `maxBytes` is refused before it is parsed, so no
// later recursive step (copying, comparing, writing a value) can run out of
// stack on it.
//
// Header-only, on nlohmann::json alone, so that the simulated back-end can
// use the same rule.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace oklavo {

struct JsonLimits {
  // Far above any real reply (they nest fewer than ten levels).
  std::size_t maxDepth = 64;
  // The largest reply body the shared HTTP client accepts.
  std::size_t maxBytes = 4 * 1024 * 1024;
};

// True when no array or object of `text` lies deeper than `maxDepth`
// (brackets inside strings do not count). Says nothing about the text being
// valid JSON otherwise.
inline bool jsonNestingWithin(std::string_view text, std::size_t maxDepth) {
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > maxDepth) return false;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

// The parsed document, or none when `bytes` is not JSON or breaks a limit.
template <typename J = nlohmann::ordered_json>
std::optional<J> parseJsonLimited(std::string_view bytes, const JsonLimits& limits = {}) {
  if (bytes.size() > limits.maxBytes || !jsonNestingWithin(bytes, limits.maxDepth)) return std::nullopt;
  J parsed = J::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return std::optional<J>(std::move(parsed));
}

}  // namespace oklavo
