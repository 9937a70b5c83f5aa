#include "anthropic/convert/request_tool_search_from_open_responses.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "anthropic/convert/context.h"

namespace vantorel {

namespace {

using Block = AnthropicInputContentBlock;

}  // namespace

std::string anthropic_tool_search_id(std::optional<std::string> call_id, size_t position) {
  return call_id ? std::move(*call_id) : "ts_" + std::to_string(position);
}

void settle_tool_search_ids(std::vector<Tagged>& items) {
  std::vector<std::string> unanswered;
  for (size_t i = 0; i < items.size(); ++i) {
    if (auto* call = std::get_if<Tagged::ToolSearchCall>(&items[i].value)) {
      if (!call->call_id) call->call_id = anthropic_tool_search_id(call->id, i);
      unanswered.push_back(*call->call_id);
    } else if (auto* output = std::get_if<Tagged::ToolSearchOutput>(&items[i].value)) {
      if (!output->call_id && !unanswered.empty()) output->call_id = unanswered.front();
      output->call_id = anthropic_tool_search_id(std::move(output->call_id), i);
      if (auto answered = std::find(unanswered.begin(), unanswered.end(), *output->call_id);
          answered != unanswered.end())
        unanswered.erase(answered);
    }
  }
}

void settle_failed_tool_searches(std::vector<Tagged>& items) {
  std::unordered_set<std::string_view> answered;
  for (size_t i = items.size(); i-- > 0;) {
    if (auto* output = std::get_if<Tagged::ToolSearchOutput>(&items[i].value)) {
      if (output->call_id) answered.insert(*output->call_id);
    } else if (auto* call = std::get_if<Tagged::ToolSearchCall>(&items[i].value)) {
      if (call->status == ToolSearchStatus::Incomplete && call->call_id &&
          answered.contains(*call->call_id))
        call->status = ToolSearchStatus::Completed;
    }
  }
}

AnthropicInputContentBlock anthropic_block_from_tool_search_call(Tagged::ToolSearchCall call,
                                                                 std::string id) {
  return Block{Block::ServerToolUse{std::move(id),
                                    std::string(AnthropicConversionContext::tool_search_type),
                                    std::move(call.arguments),
                                    {}}};
}

AnthropicInputContentBlock anthropic_tool_search_error_block(std::string id) {
  Block::ToolSearchToolResult result;
  result.tool_use_id = std::move(id);
  result.content.value = AnthropicToolSearchToolResultContent::Error{"unavailable", std::nullopt};
  return Block{std::move(result)};
}

AnthropicInputContentBlock anthropic_block_from_tool_search_output(Tagged::ToolSearchOutput output,
                                                                   std::string id,
                                                                   WarningContext& ctx) {
  std::vector<std::string> names;
  names.reserve(output.tools.size());
  for (auto& tool : output.tools) {
    if (auto* function = std::get_if<FunctionTool>(&tool.value)) {
      names.push_back(std::move(function->name));
      continue;
    }
    ctx.warn("tool_search_output", WarningAction::Dropped,
             "only function tools can be referenced, dropped " +
                 std::string(OpenResponsesTool::tags[tool.value.index()]));
  }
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
