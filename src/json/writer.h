// The compact writer: sorted keys (objects are kept sorted), the string escapes
// and the double forms of this library.
#pragma once

#include <string>

#include "json/value.h"

namespace vantorel {

void write_json(const JsonValue& value, std::string& out);
// `size_hint`: the expected length of the text, to allocate once.
std::string to_json_text(const JsonValue& value, size_t size_hint = 128);
// The written form of a double: shortest digits, positional for exponents -5..15.
void write_double(double d, std::string& out);
std::string double_text(double d);
// A JSON string literal with this library's escapes.
void write_json_string(std::string_view s, std::string& out);

}  // namespace vantorel
