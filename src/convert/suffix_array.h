// The suffix array of a text, built in linear time, for answering many
// substring searches in one text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vantorel {

// The start offsets of the text's suffixes in ascending byte order of the
// suffixes. The text must be shorter than 2^31 bytes.
std::vector<int32_t> suffix_array(std::string_view text);

}  // namespace vantorel
