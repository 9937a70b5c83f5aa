// Open Responses tool search items in Anthropic content: the call as the server
// tool use it was, the tools it found as tool references.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "anthropic/content_blocks.h"
#include "anthropic/convert/context.h"
#include "anthropic/search_results.h"
#include "convert/warning.h"
#include "open_responses/items.h"

namespace vantorel {

// The id of a tool search item's block: its call id, or, without one, a name
// made of the item's input `position`.
std::string anthropic_tool_search_id(std::optional<std::string> call_id, size_t position);

// Gives every tool search item of `items` (request input or response output) the
// id of its block as its call id, so that a call and its output name the same
// one: a call keeps its call id, else takes its id; an output keeps its call id,
// else answers the first call before it that no output answered yet; what is left
// without one is named by its position (`anthropic_tool_search_id`).
template <class Item>
void settle_tool_search_ids(std::vector<Item>& items);

// The server tool use block of a tool search call with the id `id`.
template <class Block>
Block anthropic_block_from_tool_search_call(JsonValue arguments, std::string id) {
  typename Block::ServerToolUse use;
  use.id = std::move(id);
  use.name = std::string(AnthropicConversionContext::tool_search_type);
  use.input = std::move(arguments);
  return Block{std::move(use)};
}

// The names of the tools a search found. Only function tools can be referenced;
// the others are dropped with a warning.
std::vector<std::string> anthropic_referenced_tool_names(std::vector<OpenResponsesTool> tools,
                                                         WarningContext& ctx);

// The result block of a search the server ran, answering the call of the id `id`.
template <class Block>
Block anthropic_tool_search_result_block(std::string id, std::vector<std::string> names) {
  AnthropicToolSearchToolResultContent::SearchResult found;
  found.tool_references.reserve(names.size());
  for (auto& name : names)
    found.tool_references.push_back(AnthropicToolReference{"tool_reference", std::move(name)});
  typename Block::ToolSearchToolResult result;
  result.tool_use_id = std::move(id);
  result.content.value = std::move(found);
  return Block{std::move(result)};
}

// A search the server ran answers in the assistant message, after its call; one
// the client ran answers as a tool result, in a user message.
inline AnthropicRole anthropic_role_of_tool_search_output(const Tagged::ToolSearchOutput& output) {
  return output.execution == ToolSearchExecution::Client ? AnthropicRole::User
                                                         : AnthropicRole::Assistant;
}

// The block answering the call of the id `id`: a tool result for a search the
// client ran, a tool search result for one the server ran.
AnthropicInputContentBlock anthropic_block_from_tool_search_output(Tagged::ToolSearchOutput output,
                                                                   std::string id,
                                                                   WarningContext& ctx);

}  // namespace vantorel
