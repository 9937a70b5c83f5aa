// The one hot loop of reading and writing strings: finding the next byte that
// is a quotation mark, a backslash or a control character. Eight bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vantorel {

inline size_t find_string_special(const char* p, size_t n) {
  constexpr uint64_t ones = 0x0101010101010101ULL;
  constexpr uint64_t highs = 0x8080808080808080ULL;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    uint64_t quote = x ^ (ones * '"');
    uint64_t backslash = x ^ (ones * '\\');
    // A byte is flagged when it is zero after the xor, or below 0x20 to begin with;
    // bytes with the high bit set (UTF-8) are never flagged.
    uint64_t hit = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) |
                   ((x - ones * 0x20) & ~x);
    hit &= highs;
    if (hit) return i + static_cast<size_t>(__builtin_ctzll(hit) >> 3);
  }
  for (; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '"' || c == '\\' || c < 0x20) return i;
  }
  return n;
}

}  // namespace vantorel
