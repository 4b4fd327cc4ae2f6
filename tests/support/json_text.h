#pragma once
// A JSON text a test writes out, read as the till reads a reply.

#include <nlohmann/json.hpp>
#include <string>

#include "core/utils/json_fwd.h"

namespace oklavo::testing {

inline Json parse(const char* text) { return Json::parse(text); }

// The message of the `Error` that `read` throws for `text`; "no error" when
// it reads.
template <typename Error, typename Read>
std::string readErrorOf(Read read, const char* text) {
  try {
    read(parse(text));
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace oklavo::testing
