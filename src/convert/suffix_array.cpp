#include "convert/suffix_array.h"

#include <algorithm>

namespace vantorel {

namespace {

constexpr int32_t kNone = -1;

// Induced sorting (SA-IS) of `s`, whose values are at most `upper`. Positions
// are of type S when their suffix is smaller than the next one, L otherwise; a
// leftmost S (LMS) follows an L. Sorting the LMS suffixes sorts all others by
// induction, and the LMS substrings, named by rank, form a text at most half as
// long whose own suffix array sorts the LMS suffixes.
std::vector<int32_t> sa_is(const std::vector<int32_t>& s, int32_t upper) {
  const int32_t n = static_cast<int32_t>(s.size());
  if (n == 0) return {};
  if (n == 1) return {0};
  if (n == 2) return s[0] < s[1] ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{1, 0};

  std::vector<bool> is_s(n, false);
  for (int32_t i = n - 2; i >= 0; --i) is_s[i] = s[i] == s[i + 1] ? is_s[i + 1] : s[i] < s[i + 1];
  // Each value's bucket holds its L suffixes first, then its S suffixes:
  // l_start[c] and s_start[c] are where these begin.
  std::vector<int32_t> l_start(upper + 2, 0), s_start(upper + 1, 0);
  for (int32_t i = 0; i < n; ++i) {
    if (is_s[i])
      ++l_start[s[i] + 1];
    else
      ++s_start[s[i]];
  }
  for (int32_t c = 0; c <= upper; ++c) {
    s_start[c] += l_start[c];
    l_start[c + 1] += s_start[c];
  }
  auto is_lms = [&](int32_t i) { return i > 0 && is_s[i] && !is_s[i - 1]; };

  std::vector<int32_t> sa(n);
  std::vector<int32_t> next(upper + 2);
  // Places the LMS suffixes in the given order, then the L suffixes from left
  // to right and the S suffixes from right to left.
  auto induce = [&](const std::vector<int32_t>& lms) {
    std::fill(sa.begin(), sa.end(), kNone);
    std::copy(s_start.begin(), s_start.end(), next.begin());
    for (int32_t p : lms) sa[next[s[p]]++] = p;
    std::copy(l_start.begin(), l_start.end(), next.begin());
    sa[next[s[n - 1]]++] = n - 1;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t p = sa[i];
      if (p >= 1 && !is_s[p - 1]) sa[next[s[p - 1]]++] = p - 1;
    }
    std::copy(l_start.begin(), l_start.end(), next.begin());
    for (int32_t i = n - 1; i >= 0; --i) {
      const int32_t p = sa[i];
      if (p >= 1 && is_s[p - 1]) sa[--next[s[p - 1] + 1]] = p - 1;
    }
  };

  std::vector<int32_t> lms;
  std::vector<int32_t> lms_order(n, kNone);  // an LMS position's index in `lms`
  for (int32_t i = 1; i < n; ++i) {
    if (!is_lms(i)) continue;
    lms_order[i] = static_cast<int32_t>(lms.size());
    lms.push_back(i);
  }
  const int32_t m = static_cast<int32_t>(lms.size());
  induce(lms);
  if (m == 0) return sa;

  std::vector<int32_t> sorted_lms;
  sorted_lms.reserve(m);
  for (int32_t p : sa)
    if (p != kNone && lms_order[p] != kNone) sorted_lms.push_back(p);
  // An LMS substring runs from its position to the next LMS position, both
  // included; the last one runs to the end of the text.
  auto lms_end = [&](int32_t p) { return lms_order[p] + 1 < m ? lms[lms_order[p] + 1] : n; };
  std::vector<int32_t> names(m);
  int32_t name = 0;
  names[lms_order[sorted_lms[0]]] = 0;
  for (int32_t k = 1; k < m; ++k) {
    int32_t a = sorted_lms[k - 1], b = sorted_lms[k];
    const int32_t end_a = lms_end(a), end_b = lms_end(b);
    bool same = end_a - a == end_b - b;
    if (same) {
      while (a < end_a && s[a] == s[b]) ++a, ++b;
      same = a == end_a && end_a < n && end_b < n && s[a] == s[b];
    }
    if (!same) ++name;
    names[lms_order[sorted_lms[k]]] = name;
  }
  const std::vector<int32_t> named_sa = sa_is(names, name);
  for (int32_t k = 0; k < m; ++k) sorted_lms[k] = lms[named_sa[k]];
  induce(sorted_lms);
  return sa;
}

}  // namespace

std::vector<int32_t> suffix_array(std::string_view text) {
  std::vector<int32_t> s(text.size());
  for (size_t i = 0; i < text.size(); ++i) s[i] = static_cast<unsigned char>(text[i]);
  return sa_is(s, 255);
}

}  // namespace vantorel
