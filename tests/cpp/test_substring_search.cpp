// The suffix array and the many-needle search, against plain sorting and
// plain searching.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "convert/substring_search.h"
#include "convert/suffix_array.h"

namespace vantorel {
namespace {

// A slow reference: it sorts start positions by comparing whole suffixes. std::string_view
// compares chars as unsigned, so "\xff" sorts after letters.
std::vector<int32_t> sorted_suffixes(std::string_view text) {
  std::vector<int32_t> order(text.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int32_t a, int32_t b) { return text.substr(a) < text.substr(b); });
  return order;
}

// The first match at or after `from`, or else the first match anywhere, or else npos. For example,
// "a" in "abab" from 3 finds nothing past 3 and wraps to 0.
size_t plain_first(std::string_view text, std::string_view needle, size_t from) {
  const size_t at = text.find(needle, from);
  return at != std::string_view::npos ? at : text.find(needle);
}

std::string random_text(std::mt19937& random, size_t len, char last) {
  std::string out;
  // Letters from 'a' through `last` inclusive; small alphabets force many repeats.
  for (size_t i = 0; i < len; ++i) out += std::uniform_int_distribution<int>('a', last)(random);
  return out;
}

// Fixed edge texts (empty, single char, one repeated letter, a period of two, embedded NUL and
// high bytes) plus 300 random texts of length 0–400 over alternating alphabets {a,b} and a–e, with
// a fixed seed.
TEST(SuffixArray, SortsTheSuffixes) {
  std::mt19937 random(7);
  std::vector<std::string> texts = {"",
                                    "a",
                                    "ba",
                                    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                    "abababababababababababababababababababab",
                                    "mississippi",
                                    std::string("a\0b\xff\x80", 5)};
  for (int round = 0; round < 300; ++round)
    texts.push_back(random_text(random, std::uniform_int_distribution<size_t>(0, 400)(random),
                                round % 2 ? 'b' : 'e'));
  for (const std::string& text : texts)
    EXPECT_EQ(suffix_array(text), sorted_suffixes(text)) << "text: " << text;
}

TEST(SubstringSearch, FindsAsThePlainSearch) {
  std::mt19937 random(11);
  auto pick = [&](size_t low, size_t high) {
    return std::uniform_int_distribution<size_t>(low, high)(random);
  };
  for (int round = 0; round < 300; ++round) {
    const std::string text = random_text(random, pick(0, 2000), 'b');
    std::vector<std::string> needles(pick(1, 40));
    for (std::string& needle : needles) needle = random_text(random, pick(1, 14), 'b');
    std::vector<NeedleSearch> searches;
    // `from` may equal text.size(), which tests the wrap-around. find_first_occurrences fills each
    // `found` in place.
    for (const std::string& needle : needles) searches.push_back({needle, pick(0, text.size())});
    find_first_occurrences(text, searches);
    for (const NeedleSearch& s : searches)
      EXPECT_EQ(s.found, plain_first(text, s.needle, s.from))
          << "needle " << s.needle << " from " << s.from;
  }
}

}  // namespace
}  // namespace vantorel
