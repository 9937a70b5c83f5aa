#include "convert/substring_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "convert/suffix_array.h"

namespace vantorel {

namespace {

constexpr size_t npos = std::string_view::npos;
// Up to this many searches, each scans the text on its own: a scan costs less
// than building an index of the text.
constexpr size_t kFewSearches = 8;
// How far past its start a needle is first sought, when there are many.
constexpr size_t kNear = 256;

// The first occurrence of `needle` that lies wholly in bytes [from, to) of the
// text. glibc's memmem takes time linear in both (two-way algorithm).
size_t find_between(std::string_view text, std::string_view needle, size_t from, size_t to) {
  if (to < from || to - from < needle.size()) return npos;
  // Most often right there, and then found without memmem's set-up.
  if (std::memcmp(text.data() + from, needle.data(), needle.size()) == 0) return from;
  const void* hit = memmem(text.data() + from, to - from, needle.data(), needle.size());
  return hit ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : npos;
}

void search_directly(std::string_view text, NeedleSearch& s) {
  s.found = find_between(text, s.needle, s.from, text.size());
  // An occurrence before `from` starts before it.
  if (s.found == npos && s.from > 0)
    s.found = find_between(text, s.needle, 0,
                           s.from + std::min(text.size() - s.from, s.needle.size() - 1));
}

// The text's suffixes in order answer, for a needle, which suffixes start with
// it; among their start offsets the least one at or after a position is the
// first occurrence there. All such questions are answered together, going
// through the positions from the end of the text to its start.
class SuffixIndex {
 public:
  explicit SuffixIndex(std::string_view text) : text_(text), sa_(suffix_array(text)) {}

  // The ranks [lo, hi) of the suffixes that start with `needle`.
  std::pair<size_t, size_t> ranks_of(std::string_view needle) const {
    auto compare = [&](int32_t start) {
      const size_t len = std::min(needle.size(), text_.size() - start);
      const int c = std::memcmp(text_.data() + start, needle.data(), len);
      return c != 0 ? c : len < needle.size() ? -1 : 0;
    };
    auto lo = std::partition_point(sa_.begin(), sa_.end(),
                                   [&](int32_t start) { return compare(start) < 0; });
    auto hi =
        std::partition_point(lo, sa_.end(), [&](int32_t start) { return compare(start) == 0; });
    return {static_cast<size_t>(lo - sa_.begin()), static_cast<size_t>(hi - sa_.begin())};
  }

  struct Ask {
    size_t from;
    size_t lo, hi;  // ranks
    size_t answer = npos;
  };

  // Each ask's least start offset at or after `from` among the ranks [lo, hi).
  void answer(std::vector<Ask>& asks) const {
    const size_t n = sa_.size();
    std::vector<int32_t> rank(n);
    for (size_t r = 0; r < n; ++r) rank[sa_[r]] = static_cast<int32_t>(r);
    std::vector<size_t> order(asks.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return asks[a].from > asks[b].from; });
    // A tree of minima over the ranks, holding the offsets at or after the
    // current position; each offset added is smaller than all held before.
    constexpr int32_t kAbsent = std::numeric_limits<int32_t>::max();
    std::vector<int32_t> least(2 * n, kAbsent);
    size_t position = n;
    for (size_t k : order) {
      Ask& ask = asks[k];
      for (; position > ask.from; --position)
        for (size_t node = n + rank[position - 1]; node >= 1; node /= 2)
          least[node] = static_cast<int32_t>(position - 1);
      int32_t best = kAbsent;
      for (size_t l = ask.lo + n, r = ask.hi + n; l < r; l /= 2, r /= 2) {
        if (l & 1) best = std::min(best, least[l++]);
        if (r & 1) best = std::min(best, least[--r]);
      }
      if (best != kAbsent) ask.answer = static_cast<size_t>(best);
    }
  }

 private:
  std::string_view text_;
  std::vector<int32_t> sa_;
};

// Each search of `which` through the index: the first occurrence at or after
// its start, else the first of all.
void search_with_index(std::string_view text, std::span<NeedleSearch> searches,
                       const std::vector<size_t>& which) {
  const SuffixIndex index(text);
  std::vector<SuffixIndex::Ask> asks;
  std::vector<std::pair<size_t, size_t>> asked;  // (search, its ask at or after 0)
  for (size_t k : which) {
    auto [lo, hi] = index.ranks_of(searches[k].needle);
    if (lo == hi) continue;
    asks.push_back({searches[k].from, lo, hi});
    asks.push_back({0, lo, hi});
    asked.emplace_back(k, asks.size() - 1);
  }
  index.answer(asks);
  for (auto [k, ask] : asked)
    searches[k].found = asks[ask - 1].answer != npos ? asks[ask - 1].answer : asks[ask].answer;
}

}  // namespace

void find_first_occurrences(std::string_view text, std::span<NeedleSearch> searches) {
  if (text.empty()) return;
  if (searches.size() <= kFewSearches) {
    for (NeedleSearch& s : searches) search_directly(text, s);
    return;
  }
  // Most needles stand right where they are sought from.
  std::vector<size_t> left;  // the searches not yet answered
  for (size_t k = 0; k < searches.size(); ++k) {
    NeedleSearch& s = searches[k];
    const size_t to = s.from + std::min(text.size() - s.from, s.needle.size() + kNear);
    s.found = find_between(text, s.needle, s.from, to);
    if (s.found == npos) left.push_back(k);
  }
  if (left.size() <= kFewSearches || text.size() >= std::numeric_limits<int32_t>::max()) {
    for (size_t k : left) search_directly(text, searches[k]);
  } else {
    search_with_index(text, searches, left);
  }
}

}  // namespace vantorel
