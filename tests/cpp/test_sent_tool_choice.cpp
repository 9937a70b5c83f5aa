// The tool choice a request sends beside its tools. Every converter hands the
// rule the tools it sends, which are never an empty list; the rule reads such a
// list as no tool all the same.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "convert/sent_tool_choice.h"
#include "text_of.h"

namespace vantorel {
namespace {

using test::warnings_text;
using Tools = std::optional<std::vector<OpenResponsesTool>>;

TEST(SentToolChoice, AnEmptyToolListSendsNoTool) {
  for (const Tools& tools : {Tools(), Tools(std::vector<OpenResponsesTool>{})}) {
    WarningContext ctx;
    for (auto mode : {ToolChoiceMode::Auto, ToolChoiceMode::None, ToolChoiceMode::Required})
      EXPECT_FALSE(open_responses_tool_choice_of_sent_tools(ToolChoice{mode}, tools, ctx));
    EXPECT_FALSE(open_responses_tool_choice_of_sent_tools(
        ToolChoice{SpecificToolChoice{SpecificToolChoice::Function{"f"}}}, tools, ctx));
    EXPECT_EQ(warnings_text(ctx.take_warnings()),
              R"([{"action":"dropped","field":"tool_choice","message":")" +
                  std::string(kNoToolsRemain) +
                  R"("},{"action":"dropped","field":"tool_choice","message":")" +
                  std::string(kNamesUnsentTool) + R"("}])");
  }
}

TEST(SentToolChoice, SentToolsKeepTheChoice) {
  FunctionTool f;
  f.name = "f";
  const Tools tools(std::vector<OpenResponsesTool>{OpenResponsesTool{f}});
  WarningContext ctx;
  EXPECT_TRUE(
      open_responses_tool_choice_of_sent_tools(ToolChoice{ToolChoiceMode::Required}, tools, ctx));
  EXPECT_TRUE(open_responses_tool_choice_of_sent_tools(
      ToolChoice{SpecificToolChoice{SpecificToolChoice::Function{"f"}}}, tools, ctx));
  EXPECT_TRUE(ctx.warnings().empty());
}

}  // namespace
}  // namespace vantorel
