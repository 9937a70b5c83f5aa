#include "convert/char_positions.h"

#include <algorithm>
#include <cstring>

namespace vantorel {

namespace {

bool starts_char(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

uint64_t char_count(std::string_view text) {
  // Eight bytes at a time: a continuation byte has its top bit set and the
  // next one clear; the top bits so found, moved to the low ones, are summed
  // by one multiplication.
  constexpr uint64_t kTops = 0x8080808080808080u, kOnes = 0x0101010101010101u;
  uint64_t n = text.size();
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    n -= (((word & ~(word << 1) & kTops) >> 7) * kOnes) >> 56;
  }
  for (; i < text.size(); ++i) n -= !starts_char(text[i]);
  return n;
}

void CharPositions::count_stride() {
  const size_t at = checkpoints_.size() * kStride;
  const uint64_t chars = before(checkpoints_.size()) + char_count(text_.substr(at, kStride));
  if (at + kStride < text_.size()) {
    checkpoints_.push_back(chars);
  } else {
    count_ = chars;
    counted_ = true;
  }
}

uint64_t CharPositions::size() {
  while (!counted_) count_stride();
  return count_;
}

uint64_t CharPositions::chars_before(size_t byte) {
  if (byte >= text_.size()) return size();
  const size_t stride = byte / kStride;
  while (checkpoints_.size() < stride) count_stride();
  const size_t at = stride * kStride;
  return before(stride) + char_count(text_.substr(at, byte - at));
}

size_t CharPositions::byte_of(uint64_t chars) {
  while (!counted_ && before(checkpoints_.size()) <= chars) count_stride();
  if (counted_ && chars >= count_) return chars == count_ ? text_.size() : std::string_view::npos;
  // The last stride with at most `chars` characters before it holds the character.
  const size_t stride =
      std::upper_bound(checkpoints_.begin(), checkpoints_.end(), chars) - checkpoints_.begin();
  uint64_t left = chars - before(stride);
  for (size_t i = stride * kStride;; ++i) {
    if (!starts_char(text_[i])) continue;
    if (left == 0) return i;
    --left;
  }
}

}  // namespace vantorel
