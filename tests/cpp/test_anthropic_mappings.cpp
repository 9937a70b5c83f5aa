// The value mappings between Anthropic and Open Responses: stop reasons, usage
// and service tiers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "anthropic/convert/mappings.h"
#include "convert/warning.h"
#include "de/write.h"
#include "read_text.h"
#include "text_of.h"

namespace vantorel {
namespace {

using test::read_text;
using test::text_of;
using test::warnings_text;

// Five stop reasons yield an incomplete reason: a context overflow is reported as
// max_output_tokens and a refusal as content_filter. end_turn, tool_use and an absent reason give
// none.
TEST(AnthropicMappings, IncompleteReasons) {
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

TEST(AnthropicMappings, Usage) {
  // Reads AnthropicUsage from JSON text and writes the mapped usage for comparison.
  auto usage = [](const char* text) {
    return text_of(open_responses_usage_from_anthropic_usage(read_text<AnthropicUsage>(text)));
  };
  // Missing counts default to 0, and total_tokens adds input to output: 10 + 5 = 15.
  EXPECT_EQ(usage(R"({"input_tokens":10,"output_tokens":5})"),
            R"({"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":5,)"
            R"("output_tokens_details":{"reasoning_tokens":0},"total_tokens":15})");
  // Input tokens include cache writes and reads, 10 + 3 + 2 = 15, for a total of 20.
  // thinking_tokens becomes reasoning_tokens.
  EXPECT_EQ(
      usage(R"({"input_tokens":10,"output_tokens":5,"cache_creation_input_tokens":3,
                      "cache_read_input_tokens":2,"output_tokens_details":{"thinking_tokens":4}})"),
      R"({"input_tokens":15,"input_tokens_details":{"cache_write_tokens":3,"cached_tokens":2},)"
      R"("output_tokens":5,"output_tokens_details":{"reasoning_tokens":4},"total_tokens":20})");
  // A zero write count omits cache_write_tokens, but the read count is still added: 12 input, 17
  // total.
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

TEST(AnthropicMappings, ServiceTiers) {
  // A fresh WarningContext per call keeps each mapping's warnings apart; an unmapped tier is
  // compared as none.
  auto tier = [](const char* text, std::string& warnings) {
    WarningContext ctx;
    auto mapped = anthropic_service_tier_into_open_responses(read_text<AnthropicServiceTier>(text),
                                                             ctx, "service_tier");
    warnings = warnings_text(ctx.warnings());
    return mapped ? std::string(setting_name(*mapped)) : "none";
  };
  std::string warnings;
  // Three Anthropic names collapse to default, while auto, priority and flex map to themselves.
  // All of them map without warnings.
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
  // Matching is case-sensitive, so Flex is dropped with a warning filed under the field name given
  // to the call.
  EXPECT_EQ(tier(R"("Flex")", warnings), "none");
  EXPECT_EQ(
      warnings,
      R"([{"action":"dropped","field":"service_tier","message":"unknown Anthropic service_tier 'Flex'"}])");
}

}  // namespace
}  // namespace vantorel
