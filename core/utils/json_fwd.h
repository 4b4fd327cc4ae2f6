#pragma once
// The wire JSON type by name. Headers that only name `Json` (parameters,
// return types, references) include this; code that builds or reads JSON
// includes <nlohmann/json.hpp> as well. `ordered_json` keeps member order and
// tells integers from floating values, as the wire needs.

#include <nlohmann/json_fwd.hpp>

namespace oklavo {

using Json = nlohmann::ordered_json;

}  // namespace oklavo
