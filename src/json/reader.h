// Parsing JSON text into a JsonValue (events, options, JSON held inside strings).
#pragma once

#include <string_view>

#include "json/value.h"

namespace vantorel {

// One value, only whitespace around it, 127 levels of nesting. A repeated key
// keeps its last value. Throws JsonError with the position of the fault.
JsonValue parse_json_value(std::string_view text);

}  // namespace vantorel
