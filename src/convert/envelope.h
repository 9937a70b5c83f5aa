// The envelope every whole result goes out in, {"value":...,"warnings":[...]},
// written straight as text.
#pragma once

#include <string>
#include <vector>

#include "convert/warning.h"

namespace vantorel {

// `write` appends the value's text. `size_hint`: the payload's length; the result
// is usually about as long, up to a quarter longer across dialects (untouched
// reserved pages of a large buffer cost nothing).
template <class T, class Write>
std::string envelope_text(const T& value, Write write,
                          const std::vector<ConversionWarning>& warnings, size_t size_hint = 128) {
  std::string out;
  out.reserve(size_hint + size_hint / 4 + 64);
  out += "{\"value\":";
  write(value, out);
  out += ",\"warnings\":";
  write_conversion_warnings_json(warnings, out);
  out += '}';
  return out;
}

}  // namespace vantorel
