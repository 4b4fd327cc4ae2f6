#pragma once
// A JSON text a test writes out, read as the till reads a reply.

#include <nlohmann/json.hpp>

#include "core/utils/json_fwd.h"

namespace oklavo::testing {

inline Json parse(const char* text) { return Json::parse(text); }

}  // namespace oklavo::testing
