// Typed values read from JSON text, for the inputs of tests. Types without an
// instantiation of their own are read by the engine included here.
#pragma once

#include <string_view>

#include "de/io.h"
#include "de/read.h"
#include "json/reader.h"

namespace vantorel::test {

// The value `text` holds, read as a JsonValue is.
template <class T>
T read_text(std::string_view text) {
  return read_from_value<T>(parse_json_value(text));
}

}  // namespace vantorel::test
