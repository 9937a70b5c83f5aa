// Anthropic citations as Open Responses URL annotations: where the cited text
// is found in the block's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "anthropic/convert/citations.h"
#include "convert/warning.h"
#include "de/write.h"
#include "read_text.h"
#include "text_of.h"

namespace vantorel {
namespace {

using test::read_text;
using test::text_of;

// One parameter row: the citation as JSON text, the block text it is placed in, an optional span
// hint, and the expected [start, end) counted in characters, or nullopt when the citation is
// expected to be dropped.
struct CitationCase {
  const char* citation;
  std::string text;
  std::optional<CitationSpanHint> hint;
  std::optional<std::pair<uint64_t, uint64_t>> span;
};

class AnnotationFromCitation : public testing::TestWithParam<CitationCase> {};

// One citation placed as a block of its own; a citation that gives none is
// recorded as dropped.
std::optional<Annotation> place_one(const char* citation, std::string_view text,
                                    std::optional<CitationSpanHint> hint) {
  // The citation and hint vectors are parallel, with hint i belonging to citation i, so a
  // single-element hint list goes with the single citation.
  std::vector<AnthropicCitation> citations{read_text<AnthropicCitation>(citation)};
  std::vector<std::optional<CitationSpanHint>> hints{hint};
  WarningContext warnings;
  std::vector<Annotation> placed =
      open_responses_annotations_from_citations(citations, hints, text, warnings, "gone");
  // Each citation must come out as either an annotation or one warning, never both and never
  // neither, so the two counts add up to exactly one.
  EXPECT_EQ(placed.size() + warnings.warnings().size(), 1u);
  if (placed.empty()) return std::nullopt;
  return std::move(placed.front());
}

// Presence is asserted first, so a dropped case stops before the variant access. The url and title
// must be carried over from the citation unchanged.
TEST_P(AnnotationFromCitation, Spans) {
  const CitationCase& c = GetParam();
  auto annotation = place_one(c.citation, c.text, c.hint);
  ASSERT_EQ(annotation.has_value(), c.span.has_value());
  if (!annotation) return;
  // std::get throws if the annotation is not a URL citation, and that fails the test.
  auto& url = std::get<Annotation::UrlCitation>(annotation->value);
  EXPECT_EQ(url.url, "https://u");
  EXPECT_EQ(url.title, "T");
  EXPECT_EQ(std::make_pair(url.start_index, url.end_index), *c.span);
}

constexpr const char* kCitesAb = R"({"type":"web_search_result_location","cited_text":"ab",
                                     "encrypted_index":"e","title":"T","url":"https://u"})";
constexpr const char* kCitesNothing = R"({"type":"web_search_result_location","cited_text":"",
                                          "encrypted_index":"e","title":"T","url":"https://u"})";
constexpr const char* kCitesZz = R"({"type":"web_search_result_location","cited_text":"zz",
                                     "encrypted_index":"e","title":"T","url":"https://u"})";

// Traces, in characters. "ab ab" with no hint takes the first "ab", giving (0,2). Hint start 1
// searches from char 1 and finds the second, giving (3,5). Hint start 9 lies past the text, so the
// search restarts from the beginning, giving (0,2). In "é ab" the two-byte é counts once, so "ab"
// is (2,4). An unfound "zz" falls back to the whole text, (0,4) for "café", or to the hint clamped
// to the text: {2,9} in "abc" gives (2,3) and {5,1} gives (3,3). Empty text drops the citation. A
// char_location citation is dropped too, even though its "ab" is present.
INSTANTIATE_TEST_SUITE_P(
    AnthropicCitations, AnnotationFromCitation,
    testing::Values(CitationCase{kCitesAb, "ab ab", std::nullopt, std::make_pair(0, 2)},
                    CitationCase{kCitesAb, "ab ab", CitationSpanHint{1, 1}, std::make_pair(3, 5)},
                    CitationCase{kCitesAb, "ab ab", CitationSpanHint{9, 9}, std::make_pair(0, 2)},
                    CitationCase{kCitesAb, "\xC3\xA9 ab", std::nullopt, std::make_pair(2, 4)},
                    CitationCase{kCitesAb, "\xC3\xA9 ab ab", CitationSpanHint{3, 3},
                                 std::make_pair(5, 7)},
                    CitationCase{kCitesZz, "", std::nullopt, std::nullopt},
                    CitationCase{kCitesNothing, "", CitationSpanHint{0, 1}, std::nullopt},
                    CitationCase{kCitesZz, "caf\xC3\xA9", std::nullopt, std::make_pair(0, 4)},
                    CitationCase{kCitesZz, "abcdef", CitationSpanHint{2, 4}, std::make_pair(2, 4)},
                    CitationCase{kCitesZz, "abc", CitationSpanHint{2, 9}, std::make_pair(2, 3)},
                    CitationCase{kCitesZz, "abc", CitationSpanHint{5, 1}, std::make_pair(3, 3)},
                    CitationCase{R"({"type":"char_location","cited_text":"ab","document_index":0,
                        "document_title":null,"start_char_index":0,"end_char_index":2})",
                                 "ab", std::nullopt, std::nullopt}));

// A null title is written as an empty string, not as null.
TEST(AnthropicCitations, NullTitleGivesEmptyTitle) {
  auto annotation = place_one(R"({"type":"web_search_result_location","cited_text":"a",
                                 "encrypted_index":"e","title":null,"url":"u"})",
                              "a", std::nullopt);
  ASSERT_TRUE(annotation);
  EXPECT_EQ(text_of(*annotation),
            R"({"end_index":1,"start_index":0,"title":"","type":"url_citation","url":"u"})");
}

// ---- Many citations of one block, against a plain search from the start.

using Span = std::pair<uint64_t, uint64_t>;

// UTF-8 continuation bytes have the form 10xxxxxx. Every other byte, stray or not, starts one
// character.
bool starts_char(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// Characters are counted as non-continuation bytes, so "é" (C3 A9) counts 1 and a lone
// continuation byte counts 0.
uint64_t chars_in(std::string_view text) {
  return std::count_if(text.begin(), text.end(), starts_char);
}

// Counts characters from the start for every citation and searches from the
// hint's start, then from the beginning: the placement's rule, done the plain way.
std::optional<Span> plain_span(std::string_view cited, std::string_view text,
                               std::optional<CitationSpanHint> hint) {
  // An empty cited text is never searched for and goes straight to the fallback spans below.
  if (!cited.empty()) {
    size_t found = std::string_view::npos;
    if (hint) {
      size_t from = std::string_view::npos;
      uint64_t left = hint->start;
      // Walks the bytes to reach the byte offset of the hint's start character. i may equal
      // text.size(), so a start equal to the character count maps to the end of the text.
      for (size_t i = 0; i <= text.size() && from == std::string_view::npos; ++i) {
        // Continuation bytes are skipped, so only character starts count down `left`.
        if (i < text.size() && !starts_char(text[i])) continue;
        if (left == 0) from = i;
        if (i < text.size()) --left;
      }
      // A start at or past the end leaves `from` unusable, so only the search from the beginning
      // runs.
      if (from < text.size()) found = text.find(cited, from);
    }
    // This also runs when the search from the hint's start found nothing, so a match before the
    // hint is still taken.
    if (found == std::string_view::npos) found = text.find(cited);
    if (found != std::string_view::npos) {
      // `found` is a byte offset, and both ends are turned into character counts. A cited "\xA9"
      // found inside "éx" at byte 1 gives (1,1): the é's lead byte precedes it, and the cited
      // bytes hold no character start.
      const uint64_t start = chars_in(text.substr(0, found));
      return Span{start, start + chars_in(cited)};
    }
  }
  // Unfound text in an empty block yields no span, which the placement reports as a dropped
  // citation.
  if (text.empty()) return std::nullopt;
  const uint64_t n = chars_in(text);
  // Unfound text without a hint gets the whole block. With a hint, the start is clamped to the
  // character count, and the end is clamped the same way and never set below the start.
  if (!hint) return Span{0, n};
  const uint64_t start = std::min(hint->start, n);
  return Span{start, std::max(std::min(hint->end, n), start)};
}

struct Cite {
  std::string cited;
  std::optional<CitationSpanHint> hint;
};

// Builds the web search citation in code rather than from JSON text, with the same fixed other
// fields for every cited text.
AnthropicCitation url_citation(std::string cited) {
  return AnthropicCitation{
      AnthropicCitation::WebSearchResultLocation{std::move(cited), "e", "T", "https://u"}};
}

// Places the citations as one block and compares each with the plain search.
void expect_plain_spans(std::string_view text, const std::vector<Cite>& cites) {
  std::vector<AnthropicCitation> citations;
  std::vector<std::optional<CitationSpanHint>> hints;
  std::vector<Span> expected;
  // Counts the citations the plain rule drops; each one should give exactly one warning.
  size_t dropped = 0;
  for (const Cite& c : cites) {
    citations.push_back(url_citation(c.cited));
    hints.push_back(c.hint);
    // Each expected span is computed for its citation alone, so placing them together in a block
    // must not let one citation change another's result.
    if (auto span = plain_span(c.cited, text, c.hint))
      expected.push_back(*span);
    else
      ++dropped;
  }
  WarningContext warnings;
  std::vector<Span> placed;
  for (const Annotation& a :
       open_responses_annotations_from_citations(citations, hints, text, warnings, "gone")) {
    auto& url = std::get<Annotation::UrlCitation>(a.value);
    placed.emplace_back(url.start_index, url.end_index);
  }
  // Placed annotations keep citation order with the dropped ones left out, so the two vectors
  // compare position by position.
  EXPECT_EQ(placed, expected) << "text: " << text;
  EXPECT_EQ(warnings.warnings().size(), dropped);
}

std::string times(std::string_view piece, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// The texts stress the search in several ways: long runs with overlapping matches, a match far
// past the first one, cited bytes that split a two-byte or four-byte character, an empty text, and
// cited texts longer than the text.
TEST(AnthropicCitations, TrickyTextsPlaceAsThePlainSearch) {
  const std::string runs = times("a", 300);
  const std::string far = times("x", 1000) + "needle" + times("x", 1000) + "needle";
  const std::string accents = times("\xC3\xA9", 100) + "x" + times("\xC3\xA9", 100);
  const std::vector<std::pair<std::string, std::vector<std::string>>> texts = {
      {runs, {times("a", 5) + "b", runs + "a", runs, "a", "aa", "b"}},
      {times("ab", 200), {"aba", "bab", times("ab", 150) + "b", "ba", "abb"}},
      {far, {"needle", "needlex", "xneedle", "x", far + far}},
      {accents, {"\xC3\xA9x", "x\xC3\xA9", "\xC3\xA9", "\xA9", "\xA9\xC3", "y"}},
      {"\xF0\x9F\x98\x80"
       "a\xF0\x9F\x98\x80"
       "a",
       {"a\xF0\x9F\x98\x80", "\x80", "a", "aa"}},
      {"", {"a", ""}},
      {"abc", {"", "abcd", "c"}},
  };
  for (const auto& [text, cited_texts] : texts) {
    const uint64_t n = chars_in(text);
    // The hints are none, plus each start from 0 to past the end crossed with each end, so
    // reversed, empty and out-of-range hints all occur.
    std::vector<std::optional<CitationSpanHint>> hints = {std::nullopt};
    // n ? n - 1 : 0 keeps the unsigned value from wrapping for the empty text.
    for (uint64_t start : {uint64_t{0}, uint64_t{1}, n / 2, n ? n - 1 : 0, n, n + 5})
      for (uint64_t end : {uint64_t{0}, n / 3, n, n + 2})
        hints.push_back(CitationSpanHint{start, end});
    std::vector<Cite> block;
    for (const std::string& cited : cited_texts)
      for (const auto& hint : hints) {
        // Each pair is checked alone here and then again, collected with all the others, as one
        // block after the loop.
        expect_plain_spans(text, {{cited, hint}});
        block.push_back({cited, hint});
      }
    expect_plain_spans(text, block);
  }
}

// Small alphabets with multibyte characters make matches and near matches
// abound; long texts put many occurrences beyond a near look.
TEST(AnthropicCitations, RandomTextsPlaceAsThePlainSearch) {
  // A fixed seed keeps the 600 rounds identical on every run.
  std::mt19937 random(20240611);
  // Texts use the first `alphabet` pieces. "a" and "b" appear twice, so they stay more frequent
  // than the multibyte pieces, and alphabets of 2 to 4 are ASCII only.
  const std::string_view pieces[] = {"a", "b", "a", "b", "\xC3\xA9", "\xF0\x9F\x98\x80"};
  // The value is uniform in [0, below - 1], so `below` must be at least 1.
  auto pick = [&](uint64_t below) {
    return std::uniform_int_distribution<uint64_t>(0, below - 1)(random);
  };
  auto random_text = [&](size_t len, size_t alphabet) {
    std::string out;
    for (size_t i = 0; i < len; ++i) out += pieces[pick(alphabet)];
    return out;
  };
  for (int round = 0; round < 600; ++round) {
    const size_t alphabet = 2 + pick(5);
    // Half the rounds take a short text of up to 39 pieces, which may be empty; the other half
    // take 200 to 1699 pieces.
    const std::string text = random_text(pick(2) ? pick(40) : 200 + pick(1500), alphabet);
    const uint64_t n = chars_in(text);
    std::vector<Cite> block;
    // Each block holds between 1 and 30 citations.
    for (size_t k = 1 + pick(30); k > 0; --k) {
      Cite c;
      if (!text.empty() && pick(2)) {
        // A stretch of the text, which may cut a character in two.
        const size_t at = pick(text.size());
        c.cited = text.substr(at, 1 + pick(std::min<size_t>(text.size() - at, 16)));
      } else {
        c.cited = random_text(1 + pick(12), alphabet);
      }
      // About two citations in three get a hint whose bounds each fall in [0, n + 3], so bounds
      // past the end and reversed pairs occur.
      if (pick(3)) c.hint = CitationSpanHint{pick(n + 4), pick(n + 4)};
      block.push_back(std::move(c));
    }
    expect_plain_spans(text, block);
    // The first citation is also placed alone, so any difference between block placement and
    // single placement shows up.
    if (block.size() > 1) expect_plain_spans(text, {block.front()});
  }
}

}  // namespace
}  // namespace vantorel
