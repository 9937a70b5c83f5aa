// Anthropic citations as Open Responses URL annotations: where the cited text
// is found in the block's text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "anthropic/convert/citations.h"
#include "de/write.h"
#include "read_text.h"
#include "text_of.h"

namespace vantorel {
namespace {

using test::read_text;
using test::text_of;

struct CitationCase {
  const char* citation;
  std::string text;
  std::optional<CitationSpanHint> hint;
  std::optional<std::pair<uint64_t, uint64_t>> span;
};

class AnnotationFromCitation : public testing::TestWithParam<CitationCase> {};

TEST_P(AnnotationFromCitation, Spans) {
  const CitationCase& c = GetParam();
  auto annotation = open_responses_annotation_from_anthropic_citation(
      read_text<AnthropicCitation>(c.citation), c.text, c.hint);
  ASSERT_EQ(annotation.has_value(), c.span.has_value());
  if (!annotation) return;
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

TEST(AnthropicCitations, NullTitleGivesEmptyTitle) {
  auto annotation = open_responses_annotation_from_anthropic_citation(
      read_text<AnthropicCitation>(R"({"type":"web_search_result_location","cited_text":"a",
                                  "encrypted_index":"e","title":null,"url":"u"})"),
      "a", std::nullopt);
  ASSERT_TRUE(annotation);
  EXPECT_EQ(text_of(*annotation),
            R"({"end_index":1,"start_index":0,"title":"","type":"url_citation","url":"u"})");
}

}  // namespace
}  // namespace vantorel
