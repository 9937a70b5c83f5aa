/*
 * Builds the Anthropic blocks for Open Responses tool search items: the call, its output, or an
 * error answer for a failed search. The call becomes a server tool use named with the context's
 * tool search type. The output's execution decides its form: a client search becomes a tool result
 * of tool reference blocks, and a server search becomes a tool search result. Every builder takes
 * its id from the caller, so a call and its answer can share one id.
 */
#include "anthropic/convert/request_tool_search_from_open_responses.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "anthropic/convert/context.h"

namespace vantorel {

namespace {

using Block = AnthropicInputContentBlock;

}  // namespace

AnthropicInputContentBlock anthropic_block_from_tool_search_call(Tagged::ToolSearchCall call,
                                                                 std::string id) {
  // The members are the id, the unversioned tool search name, and the call's arguments as input.
  // The last member is left default.
  return Block{Block::ServerToolUse{std::move(id),
                                    std::string(AnthropicConversionContext::tool_search_type),
                                    std::move(call.arguments),
                                    {}}};
}

AnthropicInputContentBlock anthropic_tool_search_error_block(std::string id) {
  // The result answers the call through `tool_use_id`.
  Block::ToolSearchToolResult result;
  result.tool_use_id = std::move(id);
  // The error carries the code "unavailable" and leaves its second member empty.
  result.content.value = AnthropicToolSearchToolResultContent::Error{"unavailable", std::nullopt};
  return Block{std::move(result)};
}

AnthropicInputContentBlock anthropic_block_from_tool_search_output(Tagged::ToolSearchOutput output,
                                                                   std::string id,
                                                                   WarningContext& ctx) {
  // `names` keeps only function tools' names, in output order.
  std::vector<std::string> names;
  names.reserve(output.tools.size());
  for (auto& tool : output.tools) {
    if (auto* function = std::get_if<FunctionTool>(&tool.value)) {
      names.push_back(std::move(function->name));
      continue;
    }
    // The dropped tool's kind is named by its variant tag. For example, output tools [function
    // "get_weather", web search] give one reference, "get_weather", and one warning.
    ctx.warn("tool_search_output", WarningAction::Dropped,
             "only function tools can be referenced, dropped " +
                 std::string(OpenResponsesTool::tags[tool.value.index()]));
  }
  // A client-run search answers as an ordinary tool result whose content is one tool reference
  // block per name.
  if (output.execution == ToolSearchExecution::Client) {
    std::vector<AnthropicToolResultBlock> references;
    references.reserve(names.size());
    for (auto& name : names)
      references.push_back(
          AnthropicToolResultBlock{AnthropicToolResultBlock::ToolReference{std::move(name)}});
    Block::ToolResult result;
    result.tool_use_id = std::move(id);
    result.content = AnthropicToolResultContent{std::move(references)};
    return Block{std::move(result)};
  }
  // A server-run search answers with a search result whose references are typed "tool_reference".
  AnthropicToolSearchToolResultContent::SearchResult found;
  found.tool_references.reserve(names.size());
  for (auto& name : names)
    found.tool_references.push_back(AnthropicToolReference{"tool_reference", std::move(name)});
  Block::ToolSearchToolResult result;
  result.tool_use_id = std::move(id);
  result.content.value = std::move(found);
  return Block{std::move(result)};
}

}  // namespace vantorel
