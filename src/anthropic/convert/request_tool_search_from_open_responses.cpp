#include "anthropic/convert/request_tool_search_from_open_responses.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vantorel {

namespace {

using Block = AnthropicInputContentBlock;

// An input item's id may be absent; an output item's is always there.
std::optional<std::string> id_of(const std::optional<std::string>& id) { return id; }
std::optional<std::string> id_of(const std::string& id) { return id; }

}  // namespace

std::string anthropic_tool_search_id(std::optional<std::string> call_id, size_t position) {
  return call_id ? std::move(*call_id) : "ts_" + std::to_string(position);
}

template <class Item>
void settle_tool_search_ids(std::vector<Item>& items) {
  std::vector<std::string> unanswered;
  for (size_t i = 0; i < items.size(); ++i) {
    if (auto* call = std::get_if<typename Item::ToolSearchCall>(&items[i].value)) {
      if (!call->call_id) call->call_id = anthropic_tool_search_id(id_of(call->id), i);
      unanswered.push_back(*call->call_id);
    } else if (auto* output = std::get_if<typename Item::ToolSearchOutput>(&items[i].value)) {
      if (!output->call_id && !unanswered.empty()) output->call_id = unanswered.front();
      output->call_id = anthropic_tool_search_id(std::move(output->call_id), i);
      if (auto answered = std::find(unanswered.begin(), unanswered.end(), *output->call_id);
          answered != unanswered.end())
        unanswered.erase(answered);
    }
  }
}

template void settle_tool_search_ids(std::vector<Tagged>&);
template void settle_tool_search_ids(std::vector<OutputItem>&);

std::vector<std::string> anthropic_referenced_tool_names(std::vector<OpenResponsesTool> tools,
                                                         WarningContext& ctx) {
  std::vector<std::string> names;
  names.reserve(tools.size());
  for (auto& tool : tools) {
    if (auto* function = std::get_if<FunctionTool>(&tool.value)) {
      names.push_back(std::move(function->name));
      continue;
    }
    ctx.warn("tool_search_output", WarningAction::Dropped,
             "only function tools can be referenced, dropped " +
                 std::string(OpenResponsesTool::tags[tool.value.index()]));
  }
  return names;
}

AnthropicInputContentBlock anthropic_block_from_tool_search_output(Tagged::ToolSearchOutput output,
                                                                   std::string id,
                                                                   WarningContext& ctx) {
  std::vector<std::string> names = anthropic_referenced_tool_names(std::move(output.tools), ctx);
  if (output.execution != ToolSearchExecution::Client)
    return anthropic_tool_search_result_block<Block>(std::move(id), std::move(names));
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

}  // namespace vantorel
