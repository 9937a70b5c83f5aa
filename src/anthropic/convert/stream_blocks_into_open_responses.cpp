// The tool, thinking and server tool blocks of an Anthropic stream: client tool
// calls, extended thinking, and the web search and tool search server tools.
#include <string_view>
#include <utility>
#include <vector>

#include "anthropic/convert/context.h"
#include "anthropic/convert/reasoning_thinking.h"
#include "anthropic/convert/server_tool_items.h"
#include "anthropic/convert/server_tools.h"
#include "anthropic/convert/stream_event_parts.h"
#include "anthropic/convert/stream_into_open_responses.h"
#include "json/error.h"
#include "json/reader.h"
#include "json/writer.h"

namespace vantorel {

namespace {

using Converter = AnthropicIntoOpenResponsesStreamConverter;
using Known = AnthropicKnownOutputContentBlock;

std::optional<JsonValue> read_json(std::string_view text) {
  try {
    return parse_json_value(text);
  } catch (const JsonError&) {
    return std::nullopt;
  }
}

// The query of a web search call's streamed input; arguments that do not read
// leave it unknown.
std::optional<std::string> query_from_arguments(std::string_view arguments) {
  std::optional<JsonValue> value = read_json(arguments);
  return value ? web_search_query_from_input(*value) : std::nullopt;
}

}  // namespace

// ---- Client tool calls.

// The input comes from input_json_delta; the start's input stands only when no
// piece of text comes.
void Converter::tool_use_start(uint64_t index, Known::ToolUse block) {
  close_message();
  const uint64_t output_index = builder_.take_output_index();
  std::string id = item_id(ItemIdKind::FunctionCall, output_index, block.id);
  std::string call_id = call_ids_.call(std::move(block.id), "content_block.id", warnings());
  builder_.item_added(output_index, OutputItem{OutputItem::FunctionCall{id, call_id, block.name, "",
                                                                        ItemStatus::InProgress}});
  open_block(index, ToolUseBlock{std::move(call_id),
                                 std::move(block.name),
                                 std::move(id),
                                 output_index,
                                 std::move(block.input),
                                 {}});
}

// The fragments as they came, joined and not parsed.
void Converter::tool_use_stop(ToolUseBlock block) {
  std::string arguments = std::move(block.arguments);
  if (arguments.empty()) {
    write_json(block.start_input, arguments);
    builder_.function_call_arguments_delta(block.item_id, block.output_index, arguments);
  }
  builder_.tool_call_done(block.output_index,
                          OutputItem{OutputItem::FunctionCall{
                              std::move(block.item_id), std::move(block.call_id),
                              std::move(block.name), std::move(arguments), ItemStatus::Completed}});
}

// ---- Thinking: the text goes to the reasoning summary, the signature to the
// encrypted content.

// The reasoning item streams one thinking block at a time: one still open at
// another index finishes first.
void Converter::thinking_start(uint64_t index) {
  close_message();
  if (thinking_index_ && *thinking_index_ != index) {
    const OpenBlock* open = open_blocks_.find(*thinking_index_);
    if (open && std::holds_alternative<ThinkingBlock>(*open))
      thinking_stop(std::get<ThinkingBlock>(std::move(*open_blocks_.take(*thinking_index_))));
  }
  builder_.open_reasoning(item_id(ItemIdKind::Reasoning, builder_.next_output_index()));
  builder_.add_summary_part(ContentPart{ContentPart::SummaryText{}});
  open_block(index, ThinkingBlock{});
  thinking_index_ = index;
}

void Converter::thinking_stop(ThinkingBlock block) {
  thinking_index_.reset();
  builder_.finish_summary_part(0);
  builder_.close_reasoning(std::nullopt,
                           encrypted_content_from_signature(std::move(block.signature)));
}

void Converter::redacted_thinking_start(uint64_t index, std::string data) {
  close_message();
  open_block(index, RedactedThinkingBlock{});
  builder_.completed_item(
      OutputItem{OutputItem::Reasoning{item_id(ItemIdKind::Reasoning, builder_.next_output_index()),
                                       {},
                                       std::nullopt,
                                       std::move(data)}});
}

// ---- Server tools.

// A web search call counts in the output from its start, and waits by its id for
// the result that names it.
void Converter::server_tool_use_start(uint64_t index, Known::ServerToolUse block) {
  switch (anthropic_server_tool_kind(block.name, warnings())) {
    case AnthropicServerToolKind::WebSearch: {
      close_message();
      const uint64_t output_index = builder_.take_output_index();
      std::string arguments;
      if (std::optional<std::string> query = web_search_query_from_input(block.input);
          query && !query->empty())
        arguments = web_search_query_json(std::move(*query));
      builder_.item_added_in_output(output_index,
                                    OutputItem{OutputItem::WebSearchCall{
                                        block.id, WebSearchCallStatus::InProgress, std::nullopt}});
      builder_.web_search_call_in_progress(block.id, output_index);
      // A call of a held id takes its place.
      web_searches_.take(block.id);
      web_searches_.hold({block.id, output_index, index, std::nullopt});
      open_block(index,
                 WebSearchCallBlock{std::move(block.id), output_index, std::move(arguments)});
      break;
    }
    case AnthropicServerToolKind::ToolSearch:
      // The search's items come after the text before it, as in the whole response.
      close_message();
      open_block(index, ToolSearchCallBlock{block.id, {}});
      server_tools_.hold(std::move(block.id), block.name, std::move(block.input), warnings());
      break;
    case AnthropicServerToolKind::Unsupported:
      break;
  }
}

void Converter::web_search_stop(uint64_t index, WebSearchCallBlock block) {
  builder_.web_search_call_searching(block.item_id, block.output_index);
  HeldWebSearch* pending = web_searches_.find(block.item_id);
  if (!pending || pending->open_at != index) return;
  pending->open_at.reset();
  pending->query = query_from_arguments(block.arguments);
}

void Converter::tool_search_stop(ToolSearchCallBlock block) {
  std::optional<JsonValue> value = read_json(block.arguments);
  auto* held = server_tools_.find_tool_search(block.call_id);
  if (held && value) held->input = std::move(*value);
}

// Completes the web search call the result names; without one, the result
// stands for a call of its own.
void Converter::web_search_result_start(uint64_t index, Known::WebSearchToolResult block) {
  std::optional<std::string> query;
  uint64_t output_index = 0;
  stop_open_search(block.tool_use_id);
  if (std::optional<HeldWebSearch> pending = web_searches_.take(block.tool_use_id)) {
    query = std::move(pending->query);
    output_index = pending->output_index;
  } else {
    output_index = builder_.take_output_index();
    builder_.item_added(output_index,
                        OutputItem{OutputItem::WebSearchCall{
                            block.tool_use_id, WebSearchCallStatus::InProgress, std::nullopt}});
    builder_.web_search_call_in_progress(block.tool_use_id, output_index);
    builder_.web_search_call_searching(block.tool_use_id, output_index);
  }
  open_block(index, WebSearchToolResultBlock{});
  auto [status, sources] =
      open_responses_sources_from_web_search_results(std::move(block.content), warnings());
  builder_.web_search_call_completed(block.tool_use_id, output_index);
  builder_.item_done_in_place(
      output_index, web_search_call_item<OutputItem>(std::move(block.tool_use_id), status,
                                                     std::move(query), std::move(sources)));
}

void Converter::stop_open_search(const std::string& id) {
  HeldWebSearch* search = web_searches_.find(id);
  if (!search || !search->open_at) return;
  const uint64_t at = *search->open_at;
  const OpenBlock* open = open_blocks_.find(at);
  auto* call = open ? std::get_if<WebSearchCallBlock>(open) : nullptr;
  if (call && call->item_id == id)
    web_search_stop(at, std::get<WebSearchCallBlock>(std::move(*open_blocks_.take(at))));
  search->open_at.reset();
}

// In output order, as the whole response ends them; the held tool searches after
// them, where the whole response puts them.
void Converter::end_unanswered_searches() {
  web_searches_.for_each([&](HeldWebSearch& search) {
    stop_open_search(search.id);
    builder_.item_done_in_place(search.output_index, web_search_call_item<OutputItem>(
                                                         search.id, WebSearchCallStatus::InProgress,
                                                         std::move(search.query), {}));
  });
  web_searches_.clear();
  push_unanswered_server_tool_calls<OutputItem>(
      server_tools_, [&](OutputItem item) { builder_.completed_item(std::move(item)); });
}

void Converter::tool_search_result_start(uint64_t index, Known::ToolSearchToolResult block) {
  push_tool_search_result<OutputItem>(
      server_tools_, std::move(block), warnings(),
      [&](OutputItem item) { builder_.completed_item(std::move(item)); });
  open_blocks_.take(index);
}

}  // namespace vantorel
