// Anthropic web search results as Open Responses sources, with the warnings for
// what a source has no place for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anthropic/convert/server_tools.h"
#include "convert/warning.h"
#include "read_text.h"

namespace vantorel {
namespace {

using test::read_text;

// Describes one conversion: the result JSON, the expected status, the number of sources, and the
// warning field paths in the order they are recorded.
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
  // Every warning recorded while the guard lives gets the content[1] prefix that the expected
  // paths start with.
  WarningContext::PathGuard g(warnings, "content[1]");
  auto [status, sources] = open_responses_sources_from_web_search_results(
      read_text<AnthropicWebSearchToolResultContent>(c.results), warnings);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(sources.size(), c.sources);
  std::vector<std::string> fields;
  for (const auto& w : warnings.warnings()) fields.push_back(w.field);
  EXPECT_EQ(fields, c.warning_fields);
}

// title, encrypted_content and page_age each warn once per result; url does not warn.
constexpr const char* kResult = R"({"type":"web_search_result","url":"u","title":"t",
                                    "encrypted_content":"e","page_age":"1d"})";
// The cases keep c_str pointers into these namespace-scope strings, which live for the whole run.
const std::string kTwoResults = std::string("[") + kResult + "," + kResult + "]";
const std::string kResultThenError =
    std::string("[") + kResult + R"(,{"type":"web_search_tool_result_error","error_code":"x"}])";

// Two results give two sources and six warnings, three per result in the same order. An error item
// after a result, or a lone error object, makes the call Failed with no sources and no warnings.
INSTANTIATE_TEST_SUITE_P(
    AnthropicServerTools, SourcesFromWebSearchResults,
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

}  // namespace
}  // namespace vantorel
