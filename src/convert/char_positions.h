// Character positions (Unicode scalar values) in UTF-8 text, which the
// dialects count where one counts bytes: every byte that is not a continuation
// byte starts a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vantorel {

// The number of characters in the text.
uint64_t char_count(std::string_view text);

// Converts between byte offsets and character positions of one text. The text
// is counted once, as far as the positions asked need, and each answer then
// costs a bounded stretch of it.
class CharPositions {
 public:
  explicit CharPositions(std::string_view text) : text_(text) {}

  // The characters of the whole text.
  uint64_t size();
  // The characters before byte offset `byte`.
  uint64_t chars_before(size_t byte);
  // The byte offset where character `chars` starts: the text's size for the
  // position just past its last character, npos beyond that.
  size_t byte_of(uint64_t chars);

 private:
  static constexpr size_t kStride = 128;

  // The characters before byte stride * kStride, once counted.
  uint64_t before(size_t stride) const { return stride ? checkpoints_[stride - 1] : 0; }
  // Counts one more stride.
  void count_stride();

  std::string_view text_;
  // The characters before every multiple of kStride bytes after 0 counted so
  // far, so that a short text needs none.
  std::vector<uint64_t> checkpoints_;
  bool counted_ = false;  // whether the whole text is
  uint64_t count_ = 0;    // the characters of the whole text, once counted
};

}  // namespace vantorel
