/*
 * Turns the system prompt and messages of an Anthropic request into Open Responses input items. An
 * InputBuilder is built over all messages first, collecting every tool block id, and then takes
 * the system prompt and each message in order. Within a message, text, image, document and search
 * result blocks gather as pending parts that become one message item. Calls, results and reasoning
 * become items of their own, flushing pending parts first so the conversation's order holds.
 * Server tool uses are held until their results arrive, and any left unanswered are emitted when
 * the builder finishes.
 */
#include "anthropic/convert/request_messages_into_open_responses.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "anthropic/convert/documents.h"
#include "anthropic/convert/reasoning_thinking.h"
#include "anthropic/convert/server_tool_items.h"
#include "anthropic/convert/server_tools.h"
#include "convert/empty_call_ids.h"
#include "json/writer.h"

namespace vantorel {

namespace {

using Guard = WarningContext::PathGuard;
using Block = AnthropicInputContentBlock;

Tagged message_item(MessageRole role, InputContent content) {
  Tagged::Message m;
  m.role = role;
  m.content = std::move(content);
  return Tagged{std::move(m)};
}

// User, and any value not listed, maps to user.
MessageRole open_responses_role(AnthropicRole role) {
  switch (role) {
    case AnthropicRole::User:
      break;
    case AnthropicRole::Assistant:
      return MessageRole::Assistant;
    case AnthropicRole::System:
      return MessageRole::System;
  }
  return MessageRole::User;
}

// Calls `f(id)` with the id of every tool block of the messages.
template <class F>
void for_each_tool_id(const std::vector<AnthropicMessage>& messages, F f) {
  // Messages with plain string content hold no tool blocks and are skipped; blocks without an id
  // fall into the last, empty case.
  for (const auto& message : messages) {
    const auto* blocks = std::get_if<std::vector<Block>>(&message.content.value);
    if (!blocks) continue;
    for (const Block& block : *blocks)
      std::visit(overloaded{
                     [&](const Block::ToolUse& b) { f(b.id); },
                     [&](const Block::ToolResult& b) { f(b.tool_use_id); },
                     [&](const Block::ServerToolUse& b) { f(b.id); },
                     [&](const Block::WebSearchToolResult& b) { f(b.tool_use_id); },
                     [&](const Block::ToolSearchToolResult& b) { f(b.tool_use_id); },
                     [](const auto&) {},
                 },
                 block.value);
  }
}

// One builder serves one conversion; finish moves the items out, so it is called once, last.
class InputBuilder {
 public:
  // ids_ is filled from the messages while they are still whole, so the builder must be made
  // before anything moves them.
  InputBuilder(AnthropicConversionContext& context, const std::vector<AnthropicMessage>& messages)
      : context_(context),
        ctx_(context.warning_context),
        ids_(EmptyCallIds::of([&](auto f) { for_each_tool_id(messages, f); })) {}

  // A string system prompt is one developer message. A block list gives one developer message per
  // block, and a block of a type other than text keeps its text, with a warning at system[i].
  void add_system(AnthropicSystem system) {
    if (auto* text = std::get_if<std::string>(&system.value)) {
      push(message_item(MessageRole::Developer, InputContent{std::move(*text)}));
      return;
    }
    auto& blocks = std::get<std::vector<AnthropicSystemBlock>>(system.value);
    items_.reserve(items_.size() + blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (blocks[i].type != "text") {
        Guard g(ctx_, indexed("system", i));
        ctx_.warn("type", WarningAction::Changed,
                  "unknown Anthropic system block type '" + blocks[i].type +
                      "' treated as developer text");
      }
      push(message_item(MessageRole::Developer, InputContent{std::move(blocks[i].text)}));
    }
  }

  // Each message sets role_ for its parts. Example: an assistant message of text "a", a tool_use
  // and text "b" gives a message "a", a function_call and a message "b": the call flushes what is
  // pending, and the end of the message flushes the rest.
  void add_message(AnthropicMessage message, size_t i) {
    Guard g(ctx_, indexed("messages", i));
    role_ = open_responses_role(message.role);
    if (auto* text = std::get_if<std::string>(&message.content.value)) {
      add_text(std::move(*text));
    } else {
      for (auto& block : std::get<std::vector<Block>>(message.content.value))
        add_block(std::move(block));
    }
    flush();
  }

  // Server tool calls never answered are still in flight.
  std::vector<Tagged> finish() && {
    // Calls still held at the end are pushed after every message's items.
    push_unanswered_server_tool_calls<Tagged>(server_tools_,
                                              [&](Tagged item) { push(std::move(item)); });
    return std::move(items_);
  }

 private:
  // The text of a lone pending text part, else nothing.
  std::optional<std::string> lone_text() {
    // Moves the text out of the part; flush clears the parts right after.
    if (pending_.size() != 1) return std::nullopt;
    if (auto* t = std::get_if<InputContentPart::Text>(&pending_.front().value))
      return std::move(t->text);
    if (auto* o = std::get_if<InputContentPart::OutputText>(&pending_.front().value))
      return std::move(o->text);
    return std::nullopt;
  }

  // A lone text part is plain string content.
  void flush() {
    if (pending_.empty()) return;
    InputContent content;
    // Example: one input text "hi" gives content "hi", while a text and an image stay a list of
    // two parts.
    if (auto text = lone_text())
      content.value = std::move(*text);
    else
      content.value = std::move(pending_);
    // A moved-from vector is valid but unspecified, so it is cleared before the next message
    // gathers parts.
    pending_.clear();
    push(message_item(role_, std::move(content)));
  }

  // `field`: where a call's or a result's id is, under the message's path.
  void push(Tagged item, std::string_view field = {}) {
    // Every item, system and server tool items included, goes through push_input_item with the ids
    // collected up front.
    push_input_item(items_, ids_, std::move(item), ctx_, field);
  }

  void push_item(Tagged item, std::string_view field = {}) {
    flush();
    push(std::move(item), field);
  }

  // Assistant text becomes output text; any other role's text becomes input text.
  void add_text(std::string text) {
    if (role_ == MessageRole::Assistant)
      pending_.push_back(InputContentPart{InputContentPart::OutputText{std::move(text), {}, {}}});
    else
      pending_.push_back(InputContentPart{InputContentPart::Text{std::move(text)}});
  }

  void add_block(Block block) {
    std::visit(overloaded{
                   [&](Block::Text& b) { add_text(std::move(b.text)); },
                   [&](Block::Image& b) {
                     pending_.push_back(InputContentPart{
                         InputContentPart::Image{data_url_from_source(std::move(b.source)), {}}});
                   },
                   [&](Block::Document& b) {
                     pending_.push_back(open_responses_part_from_document(std::move(b.source),
                                                                          std::move(b.title)));
                   },
                   [&](Block::SearchResult& b) {
                     pending_.push_back(open_responses_text_from_search_result(
                         std::move(b.title), std::move(b.content)));
                   },
                   [&](Block::ToolUse& b) {
                     Tagged::FunctionCall call;
                     call.call_id = std::move(b.id);
                     call.name = std::move(b.name);
                     // The tool input is written back as JSON text for arguments, and warning
                     // paths point at the block's id.
                     call.arguments = to_json_text(b.input);
                     push_item(Tagged{std::move(call)},
                               field_path<&Block::ToolUse::id>(tag_of<Block, Block::ToolUse>));
                   },
                   [&](Block::ToolResult& b) { add_tool_result(std::move(b)); },
                   [&](Block::Thinking& b) {
                     // The thinking text becomes one summary, and the signature becomes encrypted
                     // content unless encrypted reasoning is stripped.
                     Tagged::Reasoning reasoning;
                     reasoning.summary.push_back(
                         SummaryContent{SummaryTextType::SummaryText, std::move(b.thinking)});
                     if (!context_.strip_encrypted_reasoning)
                       reasoning.encrypted_content =
                           encrypted_content_from_signature(std::move(b.signature));
                     push_item(Tagged{std::move(reasoning)});
                   },
                   [&](Block::RedactedThinking& b) {
                     // Redacted thinking holds only encrypted data, so stripping drops the block
                     // entirely.
                     if (context_.strip_encrypted_reasoning) return;
                     Tagged::Reasoning reasoning;
                     reasoning.encrypted_content = std::move(b.data);
                     push_item(Tagged{std::move(reasoning)});
                   },
                   [&](Block::ServerToolUse& b) { add_server_tool_use(std::move(b)); },
                   [&](Block::WebSearchToolResult& b) { add_web_search_result(std::move(b)); },
                   [&](Block::ToolSearchToolResult& b) { add_tool_search_result(std::move(b)); },
               },
               block.value);
  }

  void add_tool_result(Block::ToolResult b) {
    // A failed call would otherwise read as a success: say that the flag is lost.
    if (b.is_error == true)
      ctx_.warn(field_path<&Block::ToolResult::is_error>(tag_of<Block, Block::ToolResult>),
                WarningAction::Dropped, "not supported in Open Responses");
    // Output starts as an empty string, which is what a result without content, or with only tool
    // references, yields.
    FunctionCallOutputValue output{std::string()};
    std::vector<std::string> referenced;
    if (b.content) {
      if (auto* text = std::get_if<std::string>(&b.content->value)) {
        output.value = std::move(*text);
      } else {
        std::vector<InputContentPart> parts;
        for (auto& block : std::get<std::vector<AnthropicToolResultBlock>>(b.content->value)) {
          using R = AnthropicToolResultBlock;
          std::visit(
              overloaded{
                  [&](R::Text& r) {
                    parts.push_back(InputContentPart{InputContentPart::Text{std::move(r.text)}});
                  },
                  [&](R::Image& r) {
                    parts.push_back(InputContentPart{
                        InputContentPart::Image{data_url_from_source(std::move(r.source)), {}}});
                  },
                  [&](R::Document& r) {
                    parts.push_back(
                        open_responses_part_from_document(std::move(r.source), std::move(r.title)));
                  },
                  [&](R::SearchResult& r) {
                    parts.push_back(open_responses_text_from_search_result(std::move(r.title),
                                                                           std::move(r.content)));
                  },
                  [&](R::ToolReference& r) { referenced.push_back(std::move(r.tool_name)); },
              },
              block.value);
        }
        // If every block was a tool reference, the output stays the empty string.
        if (!parts.empty()) output.value = std::move(parts);
      }
    }
    Tagged::FunctionCallOutput item;
    item.call_id = std::move(b.tool_use_id);
    item.output = std::move(output);
    push_item(Tagged{std::move(item)},
              field_path<&Block::ToolResult::tool_use_id>(tag_of<Block, Block::ToolResult>));
    // The search output names its call as the output does, replacement and all.
    if (!referenced.empty())
      push_item(tool_search_output_item<Tagged>(
          std::get<Tagged::FunctionCallOutput>(items_.back().value).call_id, std::move(referenced),
          ToolSearchExecution::Client));
  }

  void add_server_tool_use(Block::ServerToolUse b) {
    // A server tool use becomes no item here. It waits in server_tools_ for a result block, which
    // may come in a later message.
    server_tools_.hold(std::move(b.id), b.name, std::move(b.input), ctx_);
  }

  // The query is that of the pending call the result names.
  void add_web_search_result(Block::WebSearchToolResult b) {
    push_item(web_search_call_from_result<Tagged>(std::move(b), server_tools_, ctx_));
  }

  void add_tool_search_result(Block::ToolSearchToolResult b) {
    // A result resolves the held call it names, and each item it yields is pushed after pending
    // parts are flushed.
    push_tool_search_result<Tagged>(server_tools_, std::move(b), ctx_,
                                    [&](Tagged item) { push_item(std::move(item)); });
  }

  AnthropicConversionContext& context_;
  WarningContext& ctx_;
  std::vector<Tagged> items_;
  std::optional<EmptyCallIds> ids_;
  // Parts of the current message not yet emitted as an item.
  std::vector<InputContentPart> pending_;
  // Role of the message being added; it decides the text part types and the role of flushed items.
  MessageRole role_ = MessageRole::User;
  // Held server tool calls; it lives across messages so a result in a later message can find its
  // call.
  AnthropicPendingServerTools server_tools_;
};

}  // namespace

std::vector<Tagged> open_responses_input_from_anthropic(std::optional<AnthropicSystem> system,
                                                        std::vector<AnthropicMessage> messages,
                                                        AnthropicConversionContext& context) {
  // The builder reads the messages before the loop moves them, and the system prompt's items come
  // before all message items.
  InputBuilder builder(context, messages);
  if (system) builder.add_system(std::move(*system));
  for (size_t i = 0; i < messages.size(); ++i) builder.add_message(std::move(messages[i]), i);
  return std::move(builder).finish();
}

}  // namespace vantorel
