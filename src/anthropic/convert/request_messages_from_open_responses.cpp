/*
 * Builds the messages and system prompt of an Anthropic request from Open Responses input. A plain
 * string becomes one user message. A list of items is walked in order: system and developer
 * messages go to an AnthropicSystemFromOpenResponses, and every other item goes to an
 * AnthropicMessageList, which merges neighbours of one role. Call and result ids pass through an
 * AnthropicToolIds built from the whole list and keyed by item position. Once all items are in,
 * the list is settled, the system prompt is finished against it, and only then are the messages
 * released.
 */
#include "anthropic/convert/request_messages_from_open_responses.h"

#include <string_view>
#include <utility>
#include <variant>

#include "anthropic/convert/mappings.h"
#include "anthropic/convert/request_message_list.h"
#include "anthropic/convert/request_parts_from_open_responses.h"
#include "anthropic/convert/request_reasoning_from_open_responses.h"
#include "anthropic/convert/request_system_from_open_responses.h"
#include "anthropic/convert/request_tool_search_from_open_responses.h"
#include "anthropic/convert/tool_ids.h"
#include "de/describe.h"

namespace vantorel {

namespace {

using Block = AnthropicInputContentBlock;

// System and developer messages count as instructions; every other item, user and assistant
// messages included, does not.
bool is_instruction(const Tagged& item) {
  auto* message = std::get_if<Tagged::Message>(&item.value);
  return message &&
         (message->role == MessageRole::System || message->role == MessageRole::Developer);
}

// String content stays a string; a part list is converted block by block, warning for any part
// that changes or goes.
AnthropicMessageContent message_content(InputContent content, WarningContext& ctx) {
  if (auto* text = std::get_if<std::string>(&content.value))
    return AnthropicMessageContent{std::move(*text)};
  return AnthropicMessageContent{anthropic_blocks_from_open_responses_parts(
      std::move(std::get<std::vector<InputContentPart>>(content.value)), ctx)};
}

// Builds a tool_result block for a function_call_output, passing its id through the shared ids by
// the item's position.
Block tool_result(Tagged::FunctionCallOutput output, size_t position, AnthropicToolIds& ids,
                  WarningContext& ctx) {
  Block::ToolResult result;
  result.tool_use_id =
      ids.result_id(position, std::move(output.call_id), "function_call_output.call_id", ctx);
  if (auto* text = std::get_if<std::string>(&output.output.value)) {
    // An empty output is said by no content at all.
    if (!text->empty()) result.content = AnthropicToolResultContent{std::move(*text)};
  } else {
    // A part list that converts to no blocks also leaves content unset, just as an empty string
    // does.
    auto blocks = anthropic_tool_result_blocks_from_open_responses_parts(
        std::move(std::get<std::vector<InputContentPart>>(output.output.value)), ctx);
    if (!blocks.empty()) result.content = AnthropicToolResultContent{std::move(blocks)};
  }
  return Block{std::move(result)};
}

// An item other than an instruction, into the messages.
void add_item(Tagged item, size_t position, AnthropicMessageList& messages, AnthropicToolIds& ids,
              AnthropicConversionContext& context) {
  WarningContext& ctx = context.warning_context;
  std::visit(
      overloaded{
          [&](Tagged::Message& m) {
            // Every role but assistant becomes user; instructions never reach this point.
            messages.push(
                m.role == MessageRole::Assistant ? AnthropicRole::Assistant : AnthropicRole::User,
                message_content(std::move(m.content), ctx), position);
          },
          [&](Tagged::FunctionCall& c) {
            // The call id goes through ids by position before the block is built, so the block
            // carries the id that ids returns.
            std::string id =
                ids.call_id(position, std::move(c.call_id), "function_call.call_id", ctx);
            // The arguments text is parsed into the tool input, with warnings pointing at
            // function_call.arguments.
            JsonValue input =
                anthropic_tool_input_from_arguments(c.arguments, ctx, "function_call.arguments");
            messages.push_block(
                AnthropicRole::Assistant,
                Block{Block::ToolUse{std::move(id), std::move(c.name), std::move(input), {}}},
                position);
          },
          [&](Tagged::FunctionCallOutput& o) {
            // Results go in as user blocks, so a run of outputs shares one user message.
            messages.push_block(AnthropicRole::User, tool_result(std::move(o), position, ids, ctx),
                                position);
          },
          [&](Tagged::CustomToolCall&) {
            // Custom tool calls, their outputs and web search calls are dropped with a warning and
            // add nothing to the messages.
            ctx.warn("custom_tool_call", WarningAction::Dropped,
                     "custom tool calls are not supported in Anthropic");
          },
          [&](Tagged::CustomToolCallOutput&) {
            ctx.warn("custom_tool_call_output", WarningAction::Dropped,
                     "custom tool call outputs are not supported in Anthropic");
          },
          [&](Tagged::WebSearchCall&) {
            ctx.warn("web_search_call", WarningAction::Dropped,
                     "web_search_call cannot be converted to Anthropic (missing "
                     "encrypted_content)");
          },
          [&](Tagged::ToolSearchCall& c) {
            std::string id =
                ids.call_id(position, std::move(*c.call_id), "tool_search_call.call_id", ctx);
            // The status is read before the call is moved. An incomplete search adds an error
            // block with the same id right after the call; both are assistant blocks, so they land
            // in one message.
            const bool failed = c.status == ToolSearchStatus::Incomplete;
            messages.push_block(AnthropicRole::Assistant,
                                anthropic_block_from_tool_search_call(std::move(c), id), position);
            if (failed)
              messages.push_block(AnthropicRole::Assistant,
                                  anthropic_tool_search_error_block(std::move(id)), position);
          },
          [&](Tagged::ToolSearchOutput& o) {
            std::string id =
                ids.result_id(position, std::move(*o.call_id), "tool_search_output.call_id", ctx);
            // The output's own fields decide its role, and they are read before the output is
            // moved.
            const AnthropicRole role = anthropic_role_of_tool_search_output(o);
            messages.push_block(
                role, anthropic_block_from_tool_search_output(std::move(o), std::move(id), ctx),
                position);
          },
          [&](Tagged::Reasoning& r) {
            // Reasoning that converts to no block adds nothing.
            if (auto block = anthropic_block_from_open_responses_reasoning(std::move(r), context))
              messages.push_block(AnthropicRole::Assistant, std::move(*block), position);
          },
          [&](Tagged::ItemReference&) {
            ctx.warn("item_reference", WarningAction::Dropped, std::string(kNotInAnthropic));
          },
      },
      item.value);
}

}  // namespace

AnthropicConversation anthropic_messages_from_open_responses_input(
    OpenResponsesInput input, std::optional<std::string> instructions, bool mid_conversation_system,
    AnthropicConversionContext& context) {
  WarningContext& ctx = context.warning_context;
  AnthropicSystemFromOpenResponses system(mid_conversation_system);
  // The instructions are the system prompt of a Responses-style client.
  if (instructions) system.add_text(std::move(*instructions));
  AnthropicMessageList messages;
  // A blank string is dropped with a warning and leaves no message; any other string becomes one
  // user message opened at position 0.
  if (auto* text = std::get_if<std::string>(&input.value)) {
    if (anthropic_text_is_blank(*text))
      ctx.warn("input", WarningAction::Dropped, std::string(kAnthropicEmptyMessage));
    else
      messages.push(AnthropicRole::User, AnthropicMessageContent{std::move(*text)}, 0);
  } else {
    auto& items = std::get<std::vector<Tagged>>(input.value);
    // Built from all items before the loop moves any of them.
    AnthropicToolIds ids(items);
    // Instructions before the first other item open the conversation's system prompt.
    bool conversation_started = false;
    for (size_t i = 0; i < items.size(); ++i) {
      // Warnings raised while this guard lives sit under input[i].
      WarningContext::PathGuard g(ctx, indexed("input", i));
      // The system side gets the item's position, the messages and whether any other item came
      // before it.
      if (is_instruction(items[i])) {
        system.add_instruction(std::move(std::get<Tagged::Message>(items[i].value).content),
                               conversation_started, messages, i, ctx);
        continue;
      }
      add_item(std::move(items[i]), i, messages, ids, context);
      // Set after the first non-instruction item even when that item was dropped with a warning,
      // so later instructions no longer count as opening ones.
      conversation_started = true;
    }
  }
  // Settling comes before finish, so finish sees the messages with empty ones already left out and
  // neighbours merged.
  messages.settle(ctx);
  AnthropicConversation out;
  out.system = std::move(system).finish(messages, ctx);
  // Released last, after finish has had the list.
  out.messages = std::move(messages).release();
  return out;
}

}  // namespace vantorel
