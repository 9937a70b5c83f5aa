// The small mappings every Anthropic conversion shares, at their edges: the
// module shows most of them only inside whole conversions.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "anthropic/content_blocks.h"
#include "anthropic/convert/citations.h"
#include "anthropic/convert/context.h"
#include "anthropic/convert/documents.h"
#include "anthropic/convert/mappings.h"
#include "anthropic/convert/server_tools.h"
#include "de/read.h"
#include "de/write.h"
#include "json/reader.h"
#include "text_of.h"

namespace vantorel {
namespace {

template <class T>
T read(std::string_view text) {
  return read_from_value<T>(parse_json_value(text));
}

using test::text_of;
using test::warnings_text;

// The check ignores case and accepts a dash-separated suffix after the version. It rejects a
// provider prefix, a longer version number such as 4-80, a name without the minor version, and an
// earlier minor version.
TEST(AnthropicHelpers, MidConversationSystemModels) {
  for (const char* name : {"claude-opus-4-8", "Claude-OPUS-4-8", "claude-opus-4-8-20260101"})
    EXPECT_TRUE(supports_mid_conversation_system(name)) << name;
  for (const char* name :
       {"", "anthropic/claude-opus-4-8", "claude-opus-4-80", "claude-opus-4", "claude-opus-4-7"})
    EXPECT_FALSE(supports_mid_conversation_system(name)) << name;
}

// There are three kinds of result: a known media type, text/plain when no mapped extension
// applies, and an empty string for an extension that has no mapping.
TEST(AnthropicHelpers, MediaTypeFromFilename) {
  // Only the last extension before the first '?' counts, and it is compared without case. A query
  // string, even one holding a dotted name of its own, therefore leaves pdf in charge.
  for (const char* name : {"a.pdf", "dir/a.b.pdf", "a.pdf?x=1", "a.pdf?b.txt", "a.PDF"})
    EXPECT_EQ(media_type_from_filename(name), "application/pdf") << name;
  // These fall back to text/plain: no dot at all ("pdf", "a", ""), a dot that appears only after
  // '?', and the last extensions txt and JSON.
  for (const char* name : {"pdf", "a.pdf.txt", "a", "a?b.pdf", "", "a.JSON"})
    EXPECT_EQ(media_type_from_filename(name), "text/plain") << name;
  EXPECT_EQ(media_type_from_filename("a.JPG"), "image/jpeg");
  EXPECT_EQ(media_type_from_filename("a.webp"), "image/webp");
  // An unmapped extension (docx, or zip after pdf) or a bare trailing dot gives the empty string,
  // which is distinct from the text/plain fallback.
  for (const char* name : {"a.docx", "a.pdf.zip", "a."})
    EXPECT_EQ(media_type_from_filename(name), "") << name;
}

// A base64 source is assembled into a data URL as data:<media_type>;base64,<data>. A URL source
// passes its URL through unchanged.
TEST(AnthropicHelpers, DataUrlFromSource) {
  EXPECT_EQ(data_url_from_source(
                read<ImageSource>(R"({"type":"base64","media_type":"image/png","data":"AAAA"})")),
            "data:image/png;base64,AAAA");
  EXPECT_EQ(data_url_from_source(read<ImageSource>(R"({"type":"url","url":"https://x/y.png"})")),
            "https://x/y.png");
}

TEST(AnthropicHelpers, ParseDataUrl) {
  auto png = parse_data_url("data:image/png;base64,AAAA");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->media_type, "image/png");
  EXPECT_EQ(png->data, "AAAA");
  // A well-formed data URL carries no warning.
  EXPECT_FALSE(png->warning);

  // Both the media type and the data may be empty without a warning, as long as the ;base64,
  // marker is present.
  auto bare = parse_data_url("data:;base64,");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->media_type, "");
  EXPECT_EQ(bare->data, "");
  EXPECT_FALSE(bare->warning);

  // Without the ;base64, marker the URL is still accepted. The media type falls back to
  // application/octet-stream, the data is emptied, and the warning says so.
  auto plain = parse_data_url("data:text/plain,hello");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->media_type, "application/octet-stream");
  EXPECT_EQ(plain->data, "");
  EXPECT_EQ(plain->warning, "malformed data URL: missing ;base64, segment, using empty data");

  // The data: prefix is matched case-sensitively. A string with no colon, or with another scheme,
  // gives no result at all rather than a warning.
  for (const char* text : {"DATA:image/png;base64,AAAA", "data", "https://x/y.png"})
    EXPECT_FALSE(parse_data_url(text)) << text;
}

// Describes one call to anthropic_source_from_file: the three optional inputs, the expected source
// as JSON text or "none", and the expected warnings as JSON text, with "[]" meaning none.
struct FileCase {
  // The three inputs are passed to the call in this order; nullopt means that input is absent.
  std::optional<std::string> url, data, filename;
  std::string source;
  std::string warnings;
};

class SourceFromFile : public testing::TestWithParam<FileCase> {};

TEST_P(SourceFromFile, Gives) {
  const FileCase& c = GetParam();
  WarningContext warnings;
  auto source = anthropic_source_from_file(c.url, c.data, c.filename, warnings);
  // The source is a variant, so whichever alternative it holds is written through text_of; an
  // empty result is compared as the literal none.
  EXPECT_EQ(source ? std::visit([](const auto& s) { return text_of(s); }, *source) : "none",
            c.source);
  EXPECT_EQ(warnings_text(warnings.warnings()), c.warnings);
}

// The cases trace this precedence. A url wins over data and filename. A data URL's own media type
// wins over the filename, but an empty or malformed one yields to the filename's. Plain data takes
// its media type from the filename; without a filename it is either carried as a text/plain text
// source or dropped with a warning. The malformed data URL's warning is recorded as a change to
// the file field.
INSTANTIATE_TEST_SUITE_P(
    AnthropicHelpers, SourceFromFile,
    testing::Values(
        FileCase{"https://x/a.pdf", "AAAA", "a.pdf", R"({"type":"url","url":"https://x/a.pdf"})",
                 "[]"},
        FileCase{std::nullopt, std::nullopt, "a.pdf", "none", "[]"},
        FileCase{std::nullopt, "AAAA", std::nullopt,
                 R"({"data":"\u0000\u0000\u0000","media_type":"text/plain","type":"text"})", "[]"},
        FileCase{
            std::nullopt, "/w==", std::nullopt, "none",
            R"([{"action":"dropped","field":"file","message":"file type not supported in Anthropic"}])"},
        FileCase{std::nullopt, "data:image/png;base64,AAAA", "a.pdf",
                 R"({"data":"AAAA","media_type":"image/png","type":"base64"})", "[]"},
        FileCase{std::nullopt, "AAAA", "a.pdf",
                 R"({"data":"AAAA","media_type":"application/pdf","type":"base64"})", "[]"},
        FileCase{std::nullopt, "data:application/pdf;base64,JVBE", std::nullopt,
                 R"({"data":"JVBE","media_type":"application/pdf","type":"base64"})", "[]"},
        FileCase{std::nullopt, "data:;base64,JVBE", "a.pdf",
                 R"({"data":"JVBE","media_type":"application/pdf","type":"base64"})", "[]"},
        FileCase{
            std::nullopt, "data:text/plain,hi", "a.pdf",
            R"({"data":"","media_type":"application/pdf","type":"base64"})",
            R"([{"action":"changed","field":"file","message":"malformed data URL: missing ;base64, segment, using empty data"}])"}));

// The title and each result's text are joined by newlines into one input_text part. With an empty
// title and no results, the text is empty and has no stray newline.
TEST(AnthropicHelpers, SearchResultText) {
  auto part = open_responses_text_from_search_result(
      "T", read<std::vector<AnthropicSearchResultText>>(R"([{"text":"a"},{"text":"b"}])"));
  EXPECT_EQ(text_of(part), R"({"text":"T\na\nb","type":"input_text"})");
  EXPECT_EQ(text_of(open_responses_text_from_search_result("", {})),
            R"({"text":"","type":"input_text"})");
}

TEST(AnthropicHelpers, PartFromDocument) {
  // Reads the document source from JSON and writes the converted part; a given title becomes the
  // filename of a file part.
  auto part = [](const char* source, std::optional<std::string> title) {
    return text_of(open_responses_part_from_document(read<DocumentSource>(source), title));
  };
  EXPECT_EQ(
      part(R"({"type":"base64","media_type":"application/pdf","data":"JVBE"})", "t"),
      R"({"file_data":"data:application/pdf;base64,JVBE","filename":"t","type":"input_file"})");
  // Plain text data is base64-encoded into a text/plain data URL, and a missing title leaves the
  // filename key out.
  EXPECT_EQ(part(R"({"type":"text","media_type":"text/plain","data":"hello"})", std::nullopt),
            R"({"file_data":"data:text/plain;base64,aGVsbG8=","type":"input_file"})");
  EXPECT_EQ(part(R"({"type":"url","url":"https://x/a.pdf"})", "t"),
            R"({"file_url":"https://x/a.pdf","filename":"t","type":"input_file"})");
  // A content source becomes input_text, and the title is not carried over.
  EXPECT_EQ(part(R"({"type":"content","content":"plain"})", "t"),
            R"({"text":"plain","type":"input_text"})");
  // In a content list only text blocks count, joined by newlines; the image block between them is
  // skipped.
  EXPECT_EQ(part(R"({"type":"content","content":[{"type":"text","text":"a"},
                   {"type":"image","source":{"type":"url","url":"u"}},{"type":"text","text":"b"}]})",
                 "t"),
            R"({"text":"a\nb","type":"input_text"})");
}

// Describes one call to open_responses_sources_from_web_search_results: the result JSON, the
// expected status, how many sources come back, and the field paths of the warnings in the order
// they are recorded.
struct SourcesCase {
  const char* results;
  WebSearchCallStatus status;
  size_t sources;
  std::vector<std::string> warning_fields;
};

class SourcesFromWebSearchResults : public testing::TestWithParam<SourcesCase> {};

TEST_P(SourcesFromWebSearchResults, Gives) {
  const SourcesCase& c = GetParam();
  WarningContext warnings;
  // While the guard lives, it puts content[1] in front of every recorded warning field, which is
  // why every expected path starts with it.
  WarningContext::PathGuard g(warnings, "content[1]");
  auto [status, sources] = open_responses_sources_from_web_search_results(
      read<AnthropicWebSearchToolResultContent>(c.results), warnings);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(sources.size(), c.sources);
  std::vector<std::string> fields;
  // Only the field of each warning is compared, not its message.
  for (const auto& w : warnings.warnings()) fields.push_back(w.field);
  EXPECT_EQ(fields, c.warning_fields);
}

// Carries title, encrypted_content and page_age, each of which raises one warning per result; url
// raises none.
constexpr const char* kResult = R"({"type":"web_search_result","url":"u","title":"t",
                                    "encrypted_content":"e","page_age":"1d"})";
// The cases hold c_str pointers into these strings, so the strings are kept at namespace scope and
// live for the whole run.
const std::string kTwoResults = std::string("[") + kResult + "," + kResult + "]";
const std::string kResultThenError =
    std::string("[") + kResult + R"(,{"type":"web_search_tool_result_error","error_code":"x"}])";

// Two results give two sources and six warnings: title, encrypted_content and page_age, in that
// order, for each result. An error item anywhere, or an error object in place of the list, makes
// the status Failed with no sources. As the third case shows, it also leaves no warnings, even for
// the result before the error.
INSTANTIATE_TEST_SUITE_P(
    AnthropicHelpers, SourcesFromWebSearchResults,
    testing::Values(
        SourcesCase{"[]", WebSearchCallStatus::Completed, 0, {}},
        SourcesCase{
            kTwoResults.c_str(),
            WebSearchCallStatus::Completed,
            2,
            {"content[1].web_search_result.title", "content[1].web_search_result.encrypted_content",
             "content[1].web_search_result.page_age", "content[1].web_search_result.title",
             "content[1].web_search_result.encrypted_content",
             "content[1].web_search_result.page_age"}},
        SourcesCase{kResultThenError.c_str(), WebSearchCallStatus::Failed, 0, {}},
        SourcesCase{R"({"type":"web_search_tool_result_error","error_code":"unavailable"})",
                    WebSearchCallStatus::Failed,
                    0,
                    {}}));

// Describes one citation conversion: the citation JSON, the text the annotation points into, an
// optional span hint, and the expected start and end indices. No expected span means no annotation
// at all.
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
      read<AnthropicCitation>(c.citation), c.text, c.hint);
  // Whether an annotation exists must match whether a span is expected, before any indices are
  // read.
  ASSERT_EQ(annotation.has_value(), c.span.has_value());
  if (!annotation) return;
  // std::get throws if the annotation holds another alternative, so every case with a span expects
  // a URL citation.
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

// In "ab ab" the first match, 0..2, is taken. A hint of {1,1} moves it to the later match at 3..5,
// and {9,9}, past the text, falls back to the first match. Indices count characters, not bytes:
// after a two-byte character and a space, ab sits at 2..4. When the cited text is absent, the hint
// is clamped to the text: {2,4} stays, {2,9} becomes 2..3 in "abc", and {5,1} becomes 3..3. With
// no hint the whole text is spanned, 0..4 for four characters. Empty text and char_location
// citations give no annotation.
INSTANTIATE_TEST_SUITE_P(
    AnthropicHelpers, AnnotationFromCitation,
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

// A null title becomes an empty string rather than being left out, and the one-character match
// spans 0..1.
TEST(AnthropicHelpers, NullTitleGivesEmptyTitle) {
  auto annotation = open_responses_annotation_from_anthropic_citation(
      read<AnthropicCitation>(R"({"type":"web_search_result_location","cited_text":"a",
                                  "encrypted_index":"e","title":null,"url":"u"})"),
      "a", std::nullopt);
  ASSERT_TRUE(annotation);
  EXPECT_EQ(text_of(*annotation),
            R"({"end_index":1,"start_index":0,"title":"","type":"url_citation","url":"u"})");
}

// Five stop reasons map to an incomplete reason: an exceeded context window is reported like the
// token limit, and a refusal as content_filter. end_turn, tool_use and a missing reason give none.
TEST(AnthropicHelpers, IncompleteReasons) {
  using S = AnthropicStopReason;
  EXPECT_EQ(open_responses_incomplete_reason_from_stop_reason(S::MaxTokens), "max_output_tokens");
  EXPECT_EQ(open_responses_incomplete_reason_from_stop_reason(S::StopSequence), "stop_sequence");
  EXPECT_EQ(open_responses_incomplete_reason_from_stop_reason(S::PauseTurn), "pause_turn");
  EXPECT_EQ(open_responses_incomplete_reason_from_stop_reason(S::ModelContextWindowExceeded),
            "max_output_tokens");
  EXPECT_EQ(open_responses_incomplete_reason_from_stop_reason(S::Refusal), "content_filter");
  for (auto reason : {S::EndTurn, S::ToolUse})
    EXPECT_FALSE(open_responses_incomplete_reason_from_stop_reason(reason));
  EXPECT_FALSE(open_responses_incomplete_reason_from_stop_reason(std::nullopt));
}

TEST(AnthropicHelpers, Usage) {
  auto usage = [](const char* text) {
    return text_of(open_responses_usage_from_anthropic_usage(read<AnthropicUsage>(text)));
  };
  // With no cache fields, input_tokens passes through, cached_tokens and reasoning_tokens default
  // to 0, and total_tokens is 10 + 5 = 15.
  EXPECT_EQ(usage(R"({"input_tokens":10,"output_tokens":5})"),
            R"({"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":5,)"
            R"("output_tokens_details":{"reasoning_tokens":0},"total_tokens":15})");
  // Cache writes and reads are added into input_tokens, 10 + 3 + 2 = 15, and total_tokens is 15 +
  // 5 = 20. thinking_tokens is reported as reasoning_tokens.
  EXPECT_EQ(
      usage(R"({"input_tokens":10,"output_tokens":5,"cache_creation_input_tokens":3,
                      "cache_read_input_tokens":2,"output_tokens_details":{"thinking_tokens":4}})"),
      R"({"input_tokens":15,"input_tokens_details":{"cache_write_tokens":3,"cached_tokens":2},)"
      R"("output_tokens":5,"output_tokens_details":{"reasoning_tokens":4},"total_tokens":20})");
  // A zero cache_creation count leaves cache_write_tokens out, while cached_tokens stays: 10 + 0 +
  // 2 = 12 input and 17 in total.
  EXPECT_EQ(usage(R"({"input_tokens":10,"output_tokens":5,"cache_creation_input_tokens":0,
                      "cache_read_input_tokens":2})"),
            R"({"input_tokens":12,"input_tokens_details":{"cached_tokens":2},"output_tokens":5,)"
            R"("output_tokens_details":{"reasoning_tokens":0},"total_tokens":17})");
  // Sums stop at the largest count instead of wrapping.
  EXPECT_EQ(usage(R"({"input_tokens":18446744073709551615,"output_tokens":5,
                      "cache_read_input_tokens":2})"),
            R"({"input_tokens":18446744073709551615,"input_tokens_details":{"cached_tokens":2},)"
            R"("output_tokens":5,"output_tokens_details":{"reasoning_tokens":0},)"
            R"("total_tokens":18446744073709551615})");
}

TEST(AnthropicHelpers, ServiceTiers) {
  // Each call uses a fresh WarningContext, so the warnings string holds only that one mapping's
  // warnings.
  auto tier = [](const char* text, std::string& warnings) {
    WarningContext ctx;
    auto mapped = anthropic_service_tier_into_open_responses(read<AnthropicServiceTier>(text), ctx,
                                                             "service_tier");
    warnings = warnings_text(ctx.warnings());
    return mapped ? std::string(setting_name(*mapped)) : "none";
  };
  std::string warnings;
  // standard, default and standard_only all map to the default setting name; auto, priority and
  // flex keep their names. None of them warns.
  for (auto [given, expected] :
       std::vector<std::pair<const char*, const char*>>{{R"("auto")", "auto"},
                                                        {R"("standard")", "default"},
                                                        {R"("priority")", "priority"},
                                                        {R"("flex")", "flex"},
                                                        {R"("default")", "default"},
                                                        {R"("standard_only")", "default"}}) {
    EXPECT_EQ(tier(given, warnings), expected) << given;
    EXPECT_EQ(warnings, "[]");
  }
  // Tier names are matched case-sensitively. Flex is therefore unknown, nothing is mapped, and a
  // dropped warning names the field passed to the call.
  EXPECT_EQ(tier(R"("Flex")", warnings), "none");
  EXPECT_EQ(
      warnings,
      R"([{"action":"dropped","field":"service_tier","message":"unknown Anthropic service_tier 'Flex'"}])");
}

}  // namespace
}  // namespace vantorel
