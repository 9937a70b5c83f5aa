/*
 * Converts Chat Completions messages into Open Responses input items, built in message order into
 * one list. Before any conversion, EmptyCallIds::of is given a walk over every tool-call and
 * tool-message id, and the resulting optional state is passed to every push_input_item call. Calls
 * and tool outputs also pass the name of the field holding their id. System, developer and user
 * messages become one message item each. An assistant message is split into separate items for
 * content, refusal, reasoning and each tool call. Tool messages become function call outputs.
 */
#include "chat_completions/convert/request_messages_into_open_responses.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "chat_completions/convert/choice_parts.h"
#include "chat_completions/convert/mappings.h"
#include "convert/empty_call_ids.h"

namespace vantorel {

namespace {

using Guard = WarningContext::PathGuard;

// The id is read from whichever variant, custom or function, the call holds.
const std::string& tool_call_id(const ChatCompletionsToolCall& call) {
  if (const auto* custom = std::get_if<ChatCompletionsToolCallCustom>(&call.value))
    return custom->id;
  return std::get<ChatCompletionsToolCallFunction>(call.value).id;
}

// Calls `f(id)` with the id of every tool call and tool message, in order.
template <class F>
void for_each_tool_id(const std::vector<ChatCompletionsMessage>& messages, F f) {
  // Ids are reported in message order: a tool message's id, or an assistant message's call ids in
  // list order.
  for (const auto& message : messages) {
    if (const auto* tool = std::get_if<ChatCompletionsMessageTool>(&message.value))
      f(tool->tool_call_id);
    const auto* assistant = std::get_if<ChatCompletionsMessageAssistant>(&message.value);
    if (assistant && assistant->tool_calls)
      for (const auto& call : *assistant->tool_calls) f(tool_call_id(call));
  }
}

// assistant_text picks output-text parts for assistant content and input-text parts otherwise.
// Image detail is converted under an "image_url.detail" path. Audio parts are always dropped. A
// file_id is reported whenever present. Example: file_id with no file_data drops the whole part,
// while with file_data the part keeps data and filename.
std::optional<InputContentPart> chat_completions_content_part_into_open_responses(
    ChatCompletionsContentPart part, WarningContext& ctx, bool assistant_text) {
  return std::visit(
      overloaded{
          [&](ChatCompletionsContentPartText& p) -> std::optional<InputContentPart> {
            // cache_control has no Open Responses counterpart and goes without a word.
            if (assistant_text)
              return InputContentPart{InputContentPart::OutputText{std::move(p.text), {}, {}}};
            return InputContentPart{InputContentPart::Text{std::move(p.text)}};
          },
          [&](ChatCompletionsContentPartImageUrl& p) -> std::optional<InputContentPart> {
            InputContentPart::Image image;
            image.image_url = std::move(p.image_url.url);
            if (p.image_url.detail)
              image.detail = image_detail_into_open_responses(std::move(*p.image_url.detail), ctx,
                                                              "image_url.detail");
            return InputContentPart{std::move(image)};
          },
          [&](ChatCompletionsContentPartInputAudio&) -> std::optional<InputContentPart> {
            ctx.warn("input_audio", WarningAction::Dropped,
                     "audio input content is not supported in Open Responses request");
            return std::nullopt;
          },
          [&](ChatCompletionsContentPartFile& p) -> std::optional<InputContentPart> {
            if (p.file.file_id) {
              using F = ChatCompletionsContentPartFile;
              // The warning path is built from the file and file_id member names.
              std::string field = field_path<&F::file, &ChatCompletionsFileData::file_id>();
              if (!p.file.file_data) {
                ctx.warn(field, WarningAction::Dropped,
                         "file_id has no Open Responses request equivalent; part dropped");
                return std::nullopt;
              }
              ctx.warn(field, WarningAction::Dropped,
                       "file_id has no Open Responses request equivalent");
            }
            InputContentPart::File file;
            file.filename = std::move(p.file.filename);
            file.file_data = std::move(p.file.file_data);
            return InputContentPart{std::move(file)};
          },
      },
      part.value);
}

std::vector<InputContentPart> chat_completions_content_parts_into_open_responses_fold(
    std::vector<ChatCompletionsContentPart> parts, bool assistant_text, WarningContext& ctx) {
  // Parts that convert to nothing are skipped, and each warning carries the part's input index
  // under "content".
  std::vector<InputContentPart> out;
  out.reserve(parts.size());
  for (size_t j = 0; j < parts.size(); ++j) {
    Guard g(ctx, indexed("content", j));
    if (auto part = chat_completions_content_part_into_open_responses(std::move(parts[j]), ctx,
                                                                      assistant_text))
      out.push_back(std::move(*part));
  }
  return out;
}

// The content of a message as Open Responses content; none when a part list
// comes out empty.
std::optional<InputContent> content_into_open_responses(ChatCompletionsContent content,
                                                        bool assistant_text, WarningContext& ctx) {
  if (auto* text = std::get_if<std::string>(&content.value)) return InputContent{std::move(*text)};
  auto parts = chat_completions_content_parts_into_open_responses_fold(
      std::move(std::get<std::vector<ChatCompletionsContentPart>>(content.value)), assistant_text,
      ctx);
  // An empty part list gives none, so the caller pushes no item.
  if (parts.empty()) return std::nullopt;
  return InputContent{std::move(parts)};
}

Tagged message_item(MessageRole role, InputContent content) {
  Tagged::Message m;
  m.role = role;
  m.content = std::move(content);
  return Tagged{std::move(m)};
}

// Content is converted as input text, never as output text.
void push_plain_message(std::vector<Tagged>& items, std::optional<EmptyCallIds>& ids,
                        MessageRole role, ChatCompletionsContent content, WarningContext& ctx) {
  // The message's name has no Open Responses counterpart and goes without a word.
  if (auto c = content_into_open_responses(std::move(content), false, ctx))
    push_input_item(items, ids, message_item(role, std::move(*c)), ctx);
}

// Each call reduced to its kind, id, name and arguments or input.
void chat_completions_tool_calls_into_open_responses_fold(
    std::vector<ChatCompletionsToolCall> calls, std::vector<Tagged>& items,
    std::optional<EmptyCallIds>& ids, WarningContext& ctx) {
  // The helper exposes kind, id, name and text by reference, and all of them are moved into the
  // item. The trailing two members are left default. "id" names the field that holds the call id.
  for (size_t k = 0; k < calls.size(); ++k) {
    Guard g(ctx, indexed("tool_calls", k));
    with_chat_completions_tool_call_parts(
        calls[k],
        [&](ChatCompletionsToolKind kind, std::string& id, std::string& name, std::string& text) {
          Tagged item = kind == ChatCompletionsToolKind::Custom
                            ? Tagged{Tagged::CustomToolCall{
                                  std::move(id), std::move(name), std::move(text), {}, {}}}
                            : Tagged{Tagged::FunctionCall{
                                  std::move(id), std::move(name), std::move(text), {}, {}}};
          push_input_item(items, ids, std::move(item), ctx, "id");
        });
  }
}

// Items come out in a fixed order: content, refusal, reasoning, then tool calls. Content alone is
// converted with assistant_text set.
void push_assistant_items(std::vector<Tagged>& items, ChatCompletionsMessageAssistant& m,
                          std::optional<EmptyCallIds>& ids, WarningContext& ctx) {
  if (m.content)
    if (auto c = content_into_open_responses(std::move(*m.content), true, ctx))
      push_input_item(items, ids, message_item(MessageRole::Assistant, std::move(*c)), ctx);
  if (m.refusal) {
    // The refusal becomes its own assistant message holding plain text, and its warning is
    // recorded after the item is pushed.
    push_input_item(items, ids,
                    message_item(MessageRole::Assistant, InputContent{std::move(*m.refusal)}), ctx);
    ctx.warn("messages.assistant.refusal", WarningAction::Changed,
             "refusal has no dedicated Open Responses input type and was converted to assistant "
             "text");
  }
  // The whole reasoning_content becomes a single summary text.
  if (m.reasoning_content) {
    Tagged::Reasoning reasoning;
    reasoning.summary.push_back(
        SummaryContent{SummaryTextType::SummaryText, std::move(*m.reasoning_content)});
    push_input_item(items, ids, Tagged{std::move(reasoning)}, ctx);
  }
  if (m.tool_calls)
    chat_completions_tool_calls_into_open_responses_fold(std::move(*m.tool_calls), items, ids, ctx);
}

void push_tool_output(std::vector<Tagged>& items, ChatCompletionsMessageTool& m,
                      std::optional<EmptyCallIds>& ids, WarningContext& ctx) {
  FunctionCallOutputValue output;
  // A text output is kept even when it is empty; only a part list that converts to nothing drops
  // the message.
  if (auto* text = std::get_if<std::string>(&m.content.value)) {
    output.value = std::move(*text);
  } else {
    auto parts = chat_completions_content_parts_into_open_responses_fold(
        std::move(std::get<std::vector<ChatCompletionsContentPart>>(m.content.value)), false, ctx);
    if (parts.empty()) {
      ctx.warn("tool", WarningAction::Dropped, "tool message had no representable output content");
      return;
    }
    output.value = std::move(parts);
  }
  // Always a function call output: the call it answers is not looked up.
  Tagged::FunctionCallOutput item;
  // "tool_call_id" names the field holding the id when the item is pushed.
  item.call_id = std::move(m.tool_call_id);
  item.output = std::move(output);
  push_input_item(items, ids, Tagged{std::move(item)}, ctx, "tool_call_id");
}

// How many items the messages give at most: an assistant message can give one
// per part (content, refusal, reasoning) and one per tool call.
size_t open_responses_item_bound(const std::vector<ChatCompletionsMessage>& messages) {
  // Every non-assistant message counts as one item, even if its content later converts to nothing,
  // so n is an upper bound. Example: an assistant message with content, a refusal and two tool
  // calls counts 4.
  size_t n = 0;
  for (const auto& message : messages) {
    const auto* m = std::get_if<ChatCompletionsMessageAssistant>(&message.value);
    if (!m) {
      ++n;
      continue;
    }
    n += m->content.has_value() + m->refusal.has_value() + m->reasoning_content.has_value() +
         (m->tool_calls ? m->tool_calls->size() : 0);
  }
  return n;
}

}  // namespace

std::vector<Tagged> chat_completions_messages_into_open_responses_input(
    std::vector<ChatCompletionsMessage> messages, WarningContext& ctx) {
  std::vector<Tagged> items;
  // Items are large: reserved once rather than moved on every growth.
  items.reserve(open_responses_item_bound(messages));
  // Ids are gathered before the loop so that the state sees every id, including those in later
  // messages.
  std::optional<EmptyCallIds> ids =
      EmptyCallIds::of([&](auto f) { for_each_tool_id(messages, f); });
  for (size_t i = 0; i < messages.size(); ++i) {
    // Warnings raised while converting a message are nested under its indexed messages path.
    Guard g(ctx, indexed("messages", i));
    std::visit(
        overloaded{
            [&](ChatCompletionsMessageSystem& m) {
              push_plain_message(items, ids, MessageRole::System, std::move(m.content), ctx);
            },
            [&](ChatCompletionsMessageDeveloper& m) {
              push_plain_message(items, ids, MessageRole::Developer, std::move(m.content), ctx);
            },
            [&](ChatCompletionsMessageUser& m) {
              push_plain_message(items, ids, MessageRole::User, std::move(m.content), ctx);
            },
            [&](ChatCompletionsMessageAssistant& m) { push_assistant_items(items, m, ids, ctx); },
            [&](ChatCompletionsMessageTool& m) { push_tool_output(items, m, ids, ctx); },
        },
        messages[i].value);
  }
  // The list can be shorter than the reserved bound when content or parts are dropped.
  return items;
}

}  // namespace vantorel
