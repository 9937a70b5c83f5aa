// Standard base64 (with padding), for text that must travel as inline data.
#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// Appends the base64 form of the bytes.
void append_base64(std::string_view bytes, std::string& out);

}  // namespace vantorel
