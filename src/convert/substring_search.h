// Many searches in one text, each for the first occurrence of a needle from a
// position on, in time about linear in the text and the needles together.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace vantorel {

struct NeedleSearch {
  std::string_view needle;  // not empty
  size_t from = 0;          // a byte offset, at most the text's size
  // The byte offset of the first occurrence of the needle at or after `from`,
  // else of the first occurrence before it; npos when the needle does not occur.
  size_t found = std::string_view::npos;
};

// Sets `found` of every search in `text`.
void find_first_occurrences(std::string_view text, std::span<NeedleSearch> searches);

}  // namespace vantorel
