// The texts the engine writes, for comparing with expected ones.
#pragma once

#include <string>
#include <vector>

#include "convert/warning.h"
#include "de/io.h"

namespace vantorel::test {

// The compact JSON text of a value.
template <class T>
std::string text_of(const T& value) {
  std::string out;
  write_json_text(value, out);
  return out;
}

// The JSON array text of warnings.
inline std::string warnings_text(const std::vector<ConversionWarning>& warnings) {
  std::string out;
  write_conversion_warnings_json(warnings, out);
  return out;
}

}  // namespace vantorel::test
