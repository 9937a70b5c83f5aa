// The tool, thinking and server tool blocks of an Anthropic stream: client tool
// calls, extended thinking, and the web search and tool search server tools.
#include <string_view>
#include <utility>

#include "anthropic/convert/context.h"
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

}  // namespace

// ---- Client tool calls.

// The input comes from input_json_delta; the start's input stands only when no
// piece of text comes.
void Converter::tool_use_start(Known::ToolUse block) {
  close_message();
  const uint64_t index = builder_.take_output_index();
  std::string id = item_id(ItemIdKind::FunctionCall, index, block.id);
  arguments_buffer_.clear();
  builder_.item_added(index, OutputItem{OutputItem::FunctionCall{id, block.id, block.name, "",
                                                                 ItemStatus::InProgress}});
  open_block_ = ToolUseBlock{std::move(block.id), std::move(block.name), std::move(id), index,
                             std::move(block.input)};
}

void Converter::input_json_delta(std::string partial_json) {
  if (auto* tool = std::get_if<ToolUseBlock>(&open_block_)) {
    arguments_buffer_ += partial_json;
    builder_.function_call_arguments_delta(tool->item_id, tool->output_index,
                                           std::move(partial_json));
  } else if (std::holds_alternative<WebSearchCallBlock>(open_block_) ||
             std::holds_alternative<ToolSearchCallBlock>(open_block_)) {
    arguments_buffer_ += partial_json;
  }
}

// The fragments as they came, joined and not parsed.
void Converter::tool_use_stop(ToolUseBlock block) {
  std::string arguments = std::exchange(arguments_buffer_, {});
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

void Converter::thinking_start() {
  close_message();
  signature_buffer_.clear();
  builder_.open_reasoning(item_id(ItemIdKind::Reasoning, builder_.next_output_index()));
  builder_.add_summary_part(ContentPart{ContentPart::SummaryText{}});
  open_block_ = ThinkingBlock{};
}

void Converter::thinking_delta(std::string text) {
  if (std::holds_alternative<ThinkingBlock>(open_block_))
    builder_.summary_text_delta(0, std::move(text));
}

void Converter::thinking_stop() {
  builder_.finish_summary_part(0);
  builder_.close_reasoning(std::nullopt, std::exchange(signature_buffer_, {}));
}

void Converter::redacted_thinking_start(std::string data) {
  close_message();
  open_block_ = RedactedThinkingBlock{};
  builder_.completed_item(
      OutputItem{OutputItem::Reasoning{item_id(ItemIdKind::Reasoning, builder_.next_output_index()),
                                       {},
                                       std::nullopt,
                                       std::move(data)}});
}

// ---- Server tools.

void Converter::server_tool_use_start(Known::ServerToolUse block) {
  if (block.name == AnthropicConversionContext::web_search_type) {
    close_message();
    const uint64_t index = builder_.take_output_index();
    arguments_buffer_.clear();
    if (std::optional<std::string> query = web_search_query_from_input(block.input);
        query && !query->empty())
      arguments_buffer_ = web_search_query_json(*query);
    // The call counts in the output from now on; its result replaces it.
    builder_.item_added_in_output(
        index, OutputItem{OutputItem::WebSearchCall{block.id, WebSearchCallStatus::InProgress,
                                                    std::nullopt}});
    builder_.web_search_call_in_progress(block.id, index);
    open_block_ = WebSearchCallBlock{std::move(block.id), index};
  } else if (is_tool_search_name(block.name)) {
    // The search's items come after the text before it, as in the whole response.
    close_message();
    arguments_buffer_.clear();
    open_block_ = ToolSearchCallBlock{};
    pending_tool_search_ = PendingToolSearch{std::move(block.id), std::move(block.input)};
  } else {
    warnings().warn("server_tool_use", WarningAction::Dropped,
                    "unsupported server tool '" + block.name + "'");
  }
}

// Arguments that do not read leave the query unknown.
void Converter::web_search_stop(WebSearchCallBlock block) {
  std::optional<std::string> query;
  if (std::optional<JsonValue> value = read_json(std::exchange(arguments_buffer_, {})))
    query = web_search_query_from_input(*value);
  builder_.web_search_call_searching(block.item_id, block.output_index);
  pending_web_search_ =
      PendingWebSearch{std::move(block.item_id), std::move(query), block.output_index};
}

void Converter::tool_search_stop() {
  std::optional<JsonValue> value = read_json(std::exchange(arguments_buffer_, {}));
  if (pending_tool_search_ && value) pending_tool_search_->arguments = std::move(*value);
}

// Completes the pending web search call, whatever id the result names; without
// one, the result stands for a call of its own.
void Converter::web_search_result_start(Known::WebSearchToolResult block) {
  PendingWebSearch call;
  if (pending_web_search_) {
    call = std::move(*pending_web_search_);
    pending_web_search_.reset();
  } else {
    call = {block.tool_use_id, std::nullopt, builder_.take_output_index()};
    builder_.item_added(call.output_index,
                        OutputItem{OutputItem::WebSearchCall{
                            call.item_id, WebSearchCallStatus::InProgress, std::nullopt}});
    builder_.web_search_call_in_progress(call.item_id, call.output_index);
    builder_.web_search_call_searching(call.item_id, call.output_index);
  }
  open_block_ = WebSearchToolResultBlock{};
  auto [status, sources] =
      open_responses_sources_from_web_search_results(std::move(block.content), warnings());
  builder_.web_search_call_completed(call.item_id, call.output_index);
  WebSearchAction action{WebSearchAction::Search{std::move(call.query), {}, std::move(sources)}};
  builder_.item_done_in_place(
      call.output_index,
      OutputItem{OutputItem::WebSearchCall{std::move(call.item_id), status, std::move(action)}});
}

void Converter::tool_search_result_start(Known::ToolSearchToolResult block) {
  PendingToolSearch call = pending_tool_search_
                               ? std::move(*std::exchange(pending_tool_search_, std::nullopt))
                               : PendingToolSearch{block.tool_use_id, JsonValue(JsonObject{})};
  OutputItem::ToolSearchCall item{std::move(call.call_id), std::nullopt, std::move(call.arguments),
                                  ToolSearchExecution::Server, ToolSearchStatus::Completed};
  if (auto* found =
          std::get_if<AnthropicToolSearchToolResultContent::SearchResult>(&block.content.value)) {
    std::vector<OpenResponsesTool> tools;
    for (AnthropicToolReference& reference : found->tool_references) {
      FunctionTool tool;
      tool.name = std::move(reference.tool_name);
      tools.push_back(OpenResponsesTool{std::move(tool)});
    }
    builder_.completed_item(OutputItem{std::move(item)});
    builder_.completed_item(OutputItem{OutputItem::ToolSearchOutput{
        block.tool_use_id + "_output", block.tool_use_id, std::move(tools),
        ToolSearchExecution::Server, ToolSearchStatus::Completed}});
  } else {
    const auto& error = std::get<AnthropicToolSearchToolResultContent::Error>(block.content.value);
    warnings().warn("tool_search_tool_result", WarningAction::Changed,
                    "tool_search_tool_result error: " + error.error_code);
    item.status = ToolSearchStatus::Incomplete;
    builder_.completed_item(OutputItem{std::move(item)});
  }
  open_block_ = NoBlock{};
}

}  // namespace vantorel
