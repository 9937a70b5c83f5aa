// Standard base64 (with padding), for text that must travel as inline data.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// Appends the base64 form of the bytes.
void append_base64(std::string_view bytes, std::string& out);

// The bytes that padded base64 encodes, at most `limit` of them (the whole data
// is checked all the same); none when the data is not such base64.
std::optional<std::string> bytes_from_base64(std::string_view data,
                                             size_t limit = std::string_view::npos);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_valid_utf8(std::string_view text);

}  // namespace vantorel
