// Standard base64 (with padding), for text that must travel as inline data.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// Appends the base64 form of the bytes.
void append_base64(std::string_view bytes, std::string& out);

// The text that padded base64 encodes; none when the data is not such base64
// or the bytes are not valid UTF-8.
std::optional<std::string> text_from_base64(std::string_view data);

}  // namespace vantorel
