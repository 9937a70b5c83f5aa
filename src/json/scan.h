// The one hot loop of reading and writing strings: finding the next byte that
// is a quotation mark, a backslash or a control character, many bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantorel {

inline size_t find_string_special(const char* p, size_t n) {
  constexpr uint64_t ones = 0x0101010101010101ULL;
  constexpr uint64_t highs = 0x8080808080808080ULL;
  size_t i = 0;
#ifdef __SSE2__
  // Sixteen bytes at a time where the instructions exist (every x86-64).
  const __m128i quote16 = _mm_set1_epi8('"');
  const __m128i backslash16 = _mm_set1_epi8('\\');
  const __m128i last_control16 = _mm_set1_epi8(0x1f);
  for (; i + 16 <= n; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // A byte is at most 0x1f exactly when the unsigned minimum leaves it unchanged.
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(x, last_control16), x);
    __m128i quote_or_backslash =
        _mm_or_si128(_mm_cmpeq_epi8(x, quote16), _mm_cmpeq_epi8(x, backslash16));
    __m128i hit = _mm_or_si128(quote_or_backslash, control);
    int mask = _mm_movemask_epi8(hit);
    if (mask) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    uint64_t quote = x ^ (ones * '"');
    uint64_t backslash = x ^ (ones * '\\');
    // A byte is flagged when it is zero after the xor, or below 0x20 to begin with;
    // bytes with the high bit set (UTF-8) are never flagged.
    uint64_t hit =
        ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((x - ones * 0x20) & ~x);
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
