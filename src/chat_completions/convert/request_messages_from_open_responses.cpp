/*
 * Converts Open Responses input, either a text or a list of tagged items, into Chat Completions
 * messages appended to a list owned by the caller. Each item is handled under its own indexed
 * input path, so that warnings name their source. Message items go through content conversion and
 * role mapping. Function and custom tool calls are buffered by MessageBuilder and emitted together
 * as one assistant message when a later item pushes a message, an item reference arrives, or the
 * input ends. Tool outputs always become tool messages with content. Reasoning summaries become an
 * assistant message carrying reasoning_content. Every other item kind is dropped with a warning.
 */
#include "chat_completions/convert/request_messages_from_open_responses.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "chat_completions/convert/choice_parts.h"
#include "chat_completions/convert/mappings.h"

namespace vantorel {

namespace {

using Guard = WarningContext::PathGuard;

// This is the shared reason used when id, status or encrypted_content are reported as dropped.
constexpr std::string_view kNotInRequest = "not supported in Chat Completions request";

// Where a part list goes: a tool message carries text parts only.
enum class PartsOf : uint8_t { Message, ToolMessage };

// Converts one part. In a tool message, images and files are refused before the visit, and the
// warning is keyed by the tag of the active variant. Text and output text both become plain text
// parts, and output text warns about annotations and logprobs only when they are non-empty. An
// image without a URL is dropped. A file with file_url warns and loses the URL. Example: file_url
// set and file_data unset gives none and one warning.
std::optional<ChatCompletionsContentPart> open_responses_content_part_into_chat_completions(
    InputContentPart part, PartsOf parts_of, WarningContext& ctx) {
  if (parts_of == PartsOf::ToolMessage &&
      (std::holds_alternative<InputContentPart::Image>(part.value) ||
       std::holds_alternative<InputContentPart::File>(part.value))) {
    ctx.warn(InputContentPart::tags[part.value.index()], WarningAction::Dropped,
             "not supported in Chat Completions tool messages");
    return std::nullopt;
  }
  return std::visit(
      overloaded{
          [&](InputContentPart::Text& p) -> std::optional<ChatCompletionsContentPart> {
            return ChatCompletionsContentPart{
                ChatCompletionsContentPartText{std::move(p.text), std::nullopt}};
          },
          [&](InputContentPart::OutputText& p) -> std::optional<ChatCompletionsContentPart> {
            using T = InputContentPart::OutputText;
            constexpr std::string_view kind = tag_of<InputContentPart, T>;
            if (!p.annotations.empty())
              ctx.warn(field_path<&T::annotations>(kind), WarningAction::Dropped,
                       "annotations are not representable in Chat Completions");
            if (!p.logprobs.empty())
              ctx.warn(field_path<&T::logprobs>(kind), WarningAction::Dropped,
                       "logprobs are not representable in Chat Completions");
            return ChatCompletionsContentPart{
                ChatCompletionsContentPartText{std::move(p.text), std::nullopt}};
          },
          [&](InputContentPart::Image& p) -> std::optional<ChatCompletionsContentPart> {
            if (!p.image_url) {
              ctx.warn("image_url", WarningAction::Dropped,
                       "missing image_url, content part dropped");
              return std::nullopt;
            }
            ChatCompletionsImageUrl image{std::move(*p.image_url), std::nullopt};
            // The detail is mapped onto the Chat Completions enum by matching setting name.
            if (p.detail)
              image.detail = ChatCompletionsImageDetail{
                  setting_of_same_name<ChatCompletionsKnownImageDetail>(*p.detail)};
            return ChatCompletionsContentPart{ChatCompletionsContentPartImageUrl{std::move(image)}};
          },
          [&](InputContentPart::File& p) -> std::optional<ChatCompletionsContentPart> {
            if (p.file_url) {
              ctx.warn(field_name<&InputContentPart::File::file_url>, WarningAction::Dropped,
                       "file_url is not representable in Chat Completions file content part");
              // Keeping the part needs file_data; with it, the part carries file_data and
              // filename.
              if (!p.file_data) return std::nullopt;
            }
            ChatCompletionsFileData file;
            file.file_data = std::move(p.file_data);
            file.filename = std::move(p.filename);
            return ChatCompletionsContentPart{ChatCompletionsContentPartFile{std::move(file)}};
          },
      },
      part.value);
}

// `list` names the segment of each part: "content" or "output".
std::vector<ChatCompletionsContentPart> open_responses_content_parts_into_chat_completions_fold(
    std::vector<InputContentPart> parts, std::string_view list, PartsOf parts_of,
    WarningContext& ctx) {
  // Parts that convert to nothing are skipped, so the output can be shorter than the input, while
  // warning paths keep the input indices.
  std::vector<ChatCompletionsContentPart> out;
  out.reserve(parts.size());
  for (size_t j = 0; j < parts.size(); ++j) {
    Guard g(ctx, indexed(list, j));
    if (auto part =
            open_responses_content_part_into_chat_completions(std::move(parts[j]), parts_of, ctx))
      out.push_back(std::move(*part));
  }
  return out;
}

// A text stays a text; a part list that comes out empty gives none.
std::optional<ChatCompletionsContent> content_into_chat_completions(
    std::variant<std::string, std::vector<InputContentPart>> content, std::string_view list,
    PartsOf parts_of, WarningContext& ctx) {
  // A plain text passes through untouched, with no warnings.
  if (auto* text = std::get_if<std::string>(&content))
    return ChatCompletionsContent{std::move(*text)};
  auto parts = open_responses_content_parts_into_chat_completions_fold(
      std::move(std::get<std::vector<InputContentPart>>(content)), list, parts_of, ctx);
  // An empty result is none. The caller decides what that means: a message item is skipped, and a
  // tool output gets an empty text.
  if (parts.empty()) return std::nullopt;
  return ChatCompletionsContent{std::move(parts)};
}

// Tool calls wait here until the next message-producing item, an item
// reference or the end, so that consecutive calls share one assistant message.
// Messages are appended to a list that may already hold some.
class MessageBuilder {
 public:
  // Only a reference to the caller's vector is stored, so the builder must not outlive it.
  explicit MessageBuilder(std::vector<ChatCompletionsMessage>& messages) : messages_(messages) {}

  void add_call(ChatCompletionsToolCall call) { pending_.push_back(std::move(call)); }

  // This does nothing when no calls are pending, so no assistant message is ever emitted without
  // tool calls. std::exchange leaves pending_ empty for the next run of calls.
  void flush() {
    if (pending_.empty()) return;
    ChatCompletionsMessageAssistant m;
    m.tool_calls = std::exchange(pending_, {});
    messages_.push_back(ChatCompletionsMessage{std::move(m)});
  }

  // Flushing first keeps the buffered calls ahead of the message that followed them in the input.
  void flush_and_push(ChatCompletionsMessage message) {
    flush();
    messages_.push_back(std::move(message));
  }

  // This must run after the last item, or trailing tool calls are never emitted.
  void finish() { flush(); }

 private:
  std::vector<ChatCompletionsMessage>& messages_;
  std::vector<ChatCompletionsToolCall> pending_;
};

// Chat Completions messages carry no item id or status.
template <class Item>
void warn_id_status(const Item& item, WarningContext& ctx) {
  // id and status are passed to warn_dropped with the shared reason.
  ctx.warn_dropped<&Item::id, &Item::status>(item, kNotInRequest);
}

// Assistant leaves the switch and falls through to the code below, which builds an assistant
// message with only content set. The other roles leave their second member empty.
ChatCompletionsMessage role_message(MessageRole role, ChatCompletionsContent content) {
  switch (role) {
    case MessageRole::User:
      return ChatCompletionsMessage{ChatCompletionsMessageUser{std::move(content), std::nullopt}};
    case MessageRole::System:
      return ChatCompletionsMessage{ChatCompletionsMessageSystem{std::move(content), std::nullopt}};
    case MessageRole::Developer:
      return ChatCompletionsMessage{
          ChatCompletionsMessageDeveloper{std::move(content), std::nullopt}};
    case MessageRole::Assistant:
      break;
  }
  ChatCompletionsMessageAssistant m;
  m.content = std::move(content);
  return ChatCompletionsMessage{std::move(m)};
}

// Every tool call gets its answer: Chat Completions servers refuse a call left
// unanswered, so an output that converts to nothing answers with an empty text.
void tool_output_message(MessageBuilder& builder, std::string call_id,
                         FunctionCallOutputValue output, WarningContext& ctx) {
  // Output parts are converted in tool mode under "output", so images and files are dropped, and a
  // result of none becomes an empty string.
  auto content =
      content_into_chat_completions(std::move(output.value), "output", PartsOf::ToolMessage, ctx);
  builder.flush_and_push(ChatCompletionsMessage{ChatCompletionsMessageTool{
      content ? std::move(*content) : ChatCompletionsContent{std::string()}, std::move(call_id)}});
}

}  // namespace

void open_responses_input_into_chat_completions_messages(
    OpenResponsesInput input, std::vector<ChatCompletionsMessage>& messages, WarningContext& ctx) {
  // A plain text input becomes one user message and returns at once; the builder is never created.
  if (auto* text = std::get_if<std::string>(&input.value)) {
    messages.push_back(role_message(MessageRole::User, ChatCompletionsContent{std::move(*text)}));
    return;
  }
  auto& items = std::get<std::vector<Tagged>>(input.value);
  // At most one message per item: reserved once, as messages are large.
  messages.reserve(messages.size() + items.size());
  MessageBuilder builder(messages);
  for (size_t i = 0; i < items.size(); ++i) {
    Guard g(ctx, indexed("input", i));
    std::visit(
        overloaded{
            [&](Tagged::Message& m) {
              warn_id_status(m, ctx);
              // When the content comes out empty, nothing is pushed and pending calls are not
              // flushed, so calls on either side of this message join one assistant message.
              if (auto content = content_into_chat_completions(std::move(m.content.value),
                                                               "content", PartsOf::Message, ctx))
                builder.flush_and_push(role_message(m.role, std::move(*content)));
            },
            [&](Tagged::FunctionCall& c) {
              warn_id_status(c, ctx);
              // Calls are only buffered here and reach the messages at the next flush.
              builder.add_call(chat_completions_tool_call(ChatCompletionsToolKind::Function,
                                                          std::move(c.call_id), std::move(c.name),
                                                          std::move(c.arguments)));
            },
            [&](Tagged::CustomToolCall& c) {
              warn_id_status(c, ctx);
              builder.add_call(chat_completions_tool_call(ChatCompletionsToolKind::Custom,
                                                          std::move(c.call_id), std::move(c.name),
                                                          std::move(c.input)));
            },
            [&](Tagged::FunctionCallOutput& o) {
              warn_id_status(o, ctx);
              tool_output_message(builder, std::move(o.call_id), std::move(o.output), ctx);
            },
            [&](Tagged::CustomToolCallOutput& o) {
              warn_id_status(o, ctx);
              tool_output_message(builder, std::move(o.call_id), std::move(o.output), ctx);
            },
            [&](Tagged::Reasoning& r) {
              // Summaries are joined with newlines. Example: "a" and "b" give "a\nb". joined is
              // empty only when there are no summaries or a single empty one; two empty summaries
              // give "\n" and are kept.
              ctx.warn_dropped<&Tagged::Reasoning::id, &Tagged::Reasoning::encrypted_content>(
                  r, kNotInRequest);
              std::string joined;
              for (size_t k = 0; k < r.summary.size(); ++k) {
                if (k) joined += '\n';
                joined += r.summary[k].text;
              }
              if (joined.empty()) {
                ctx.warn("reasoning", WarningAction::Dropped, "empty reasoning item");
                return;
              }
              ChatCompletionsMessageAssistant m;
              // Content is set to an empty string explicitly, next to reasoning_content.
              m.content = ChatCompletionsContent{std::string()};
              m.reasoning_content = std::move(joined);
              builder.flush_and_push(ChatCompletionsMessage{std::move(m)});
            },
            // Every other kind is dropped; an item reference closes the pending
            // tool calls, the others leave them open.
            [&]<class Item>(Item&) {
              // An item reference flushes before its drop warning, so calls before and after it
              // land in separate assistant messages.
              if constexpr (std::is_same_v<Item, Tagged::ItemReference>) builder.flush();
              constexpr std::string_view kind = tag_of<Tagged, Item>;
              ctx.warn(kind, WarningAction::Dropped,
                       std::string(kind) + " is not supported in Chat Completions request");
            },
        },
        items[i].value);
  }
  // This emits any tool calls still pending after the last item.
  builder.finish();
}

}  // namespace vantorel
