#include "anthropic/convert/request_tool_search_from_open_responses.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "anthropic/convert/context.h"
#include "anthropic/convert/tool_ids.h"

namespace vantorel {

namespace {

using Block = AnthropicInputContentBlock;

// A tool search item's call id, or, without one, a name made of its input position.
std::string tool_search_id(std::optional<std::string> call_id, size_t position) {
  return call_id ? std::move(*call_id) : "ts_" + std::to_string(position);
}

}  // namespace

void settle_tool_search_ids(std::vector<Tagged>& items) {
  // The calls in input order, null once answered, and where those of each id
  // stand, so that an output finds its call by id.
  std::vector<Tagged::ToolSearchCall*> calls;
  std::unordered_map<std::string_view, UnansweredCalls<size_t>> unanswered;
  size_t first = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (auto* call = std::get_if<Tagged::ToolSearchCall>(&items[i].value)) {
      if (!call->call_id) call->call_id = tool_search_id(call->id, i);
      unanswered[*call->call_id].add(calls.size());
      calls.push_back(call);
    } else if (auto* output = std::get_if<Tagged::ToolSearchOutput>(&items[i].value)) {
      if (!output->call_id) {
        while (first < calls.size() && !calls[first]) ++first;
        if (first < calls.size()) output->call_id = *calls[first]->call_id;
      }
      output->call_id = tool_search_id(std::move(output->call_id), i);
      // The earliest call of the id, which is the first call unanswered when the
      // output took its id.
      auto found = unanswered.find(*output->call_id);
      if (found == unanswered.end()) continue;
      if (size_t* answered = found->second.answer()) {
        // A search that failed and yet has its output is answered by that alone.
        if (calls[*answered]->status == ToolSearchStatus::Incomplete)
          calls[*answered]->status = ToolSearchStatus::Completed;
        calls[*answered] = nullptr;
      }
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
