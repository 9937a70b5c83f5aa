#include "chat_completions/convert/decompose_to_stream.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "convert/error.h"

namespace vantorel {

namespace {

using FinishReason = ChatCompletionsFinishReason;

// What every chunk of the stream repeats, taken from the response and its first
// choice.
struct ChunkHeader {
  std::string id;
  std::string model;
  std::optional<std::string> system_fingerprint;
  std::optional<std::string> service_tier;
  uint64_t created = 0;
  uint32_t index = 0;
};

ChatCompletionsStreamChunk chunk_from_header(const ChunkHeader& header,
                                             std::vector<ChatCompletionsStreamChoice> choices,
                                             std::optional<ChatCompletionsUsage> usage) {
  ChatCompletionsStreamChunk chunk;
  chunk.id = header.id;
  chunk.object = "chat.completion.chunk";
  chunk.created = header.created;
  chunk.model = header.model;
  chunk.choices = std::move(choices);
  chunk.usage = std::move(usage);
  chunk.system_fingerprint = header.system_fingerprint;
  chunk.service_tier = header.service_tier;
  return chunk;
}

ChatCompletionsStreamChunk chunk_with_delta(const ChunkHeader& header,
                                            ChatCompletionsStreamDelta delta,
                                            std::optional<FinishReason> finish_reason) {
  std::vector<ChatCompletionsStreamChoice> choices(1);
  choices[0].index = header.index;
  choices[0].delta = std::move(delta);
  choices[0].finish_reason = finish_reason;
  return chunk_from_header(header, std::move(choices), std::nullopt);
}

ChatCompletionsStreamDelta tool_call_delta(ChatCompletionsStreamToolCall call) {
  ChatCompletionsStreamDelta delta;
  delta.tool_calls.emplace();
  delta.tool_calls->push_back(std::move(call));
  return delta;
}

bool present_and_non_empty(const std::optional<std::string>& text) {
  return text && !text->empty();
}

// A header chunk naming the call, then its argument text in one piece when there
// is any.
void append_tool_call(std::vector<ChatCompletionsStreamChunk>& chunks, const ChunkHeader& header,
                      ChatCompletionsToolCall call, uint32_t index) {
  std::visit(
      [&](auto& c) {
        using T = std::remove_cvref_t<decltype(c)>;
        constexpr bool is_function = std::is_same_v<T, ChatCompletionsToolCallFunction>;
        ChatCompletionsStreamToolCall head;
        head.index = index;
        head.id = std::move(c.id);
        std::string text;
        if constexpr (is_function) {
          head.type = "function";
          head.function = ChatCompletionsStreamFunctionDelta{std::move(c.function.name), ""};
          text = std::move(c.function.arguments);
        } else {
          head.type = "custom";
          head.custom = ChatCompletionsStreamCustomDelta{std::move(c.custom.name), ""};
          text = std::move(c.custom.input);
        }
        chunks.push_back(chunk_with_delta(header, tool_call_delta(std::move(head)), std::nullopt));
        if (text.empty()) return;
        ChatCompletionsStreamToolCall body;
        body.index = index;
        if constexpr (is_function)
          body.function = ChatCompletionsStreamFunctionDelta{std::nullopt, std::move(text)};
        else
          body.custom = ChatCompletionsStreamCustomDelta{std::nullopt, std::move(text)};
        chunks.push_back(chunk_with_delta(header, tool_call_delta(std::move(body)), std::nullopt));
      },
      call.value);
}

}  // namespace

Converted<std::vector<ChatCompletionsStreamChunk>> chat_completions_response_decompose_to_stream(
    ChatCompletionsOpenAiResponse response) {
  if (response.choices.empty())
    throw ConvertError::invalid_input("cannot decompose response with no choices");

  Converted<std::vector<ChatCompletionsStreamChunk>> out;
  if (response.choices.size() > 1)
    out.push_warning("choices", WarningAction::Changed,
                     "response has " + std::to_string(response.choices.size()) +
                         " choices; only the first is decomposed, rest dropped");

  ChatCompletionsChoice choice = std::move(response.choices.front());
  ChunkHeader header{std::move(response.id),
                     std::move(response.model),
                     std::move(response.system_fingerprint),
                     std::move(response.service_tier),
                     response.created,
                     choice.index};
  ChatCompletionsAssistantMessage& message = choice.message;
  std::vector<ChatCompletionsStreamChunk>& chunks = out.value;

  ChatCompletionsStreamDelta role;
  role.role = std::move(message.role);
  role.content = "";
  chunks.push_back(chunk_with_delta(header, std::move(role), std::nullopt));

  if (present_and_non_empty(message.reasoning_content)) {
    ChatCompletionsStreamDelta delta;
    delta.reasoning_content = std::move(message.reasoning_content);
    chunks.push_back(chunk_with_delta(header, std::move(delta), std::nullopt));
  }
  if (present_and_non_empty(message.content)) {
    ChatCompletionsStreamDelta delta;
    delta.content = std::move(message.content);
    chunks.push_back(chunk_with_delta(header, std::move(delta), std::nullopt));
  }
  if (present_and_non_empty(message.refusal)) {
    ChatCompletionsStreamDelta delta;
    delta.refusal = std::move(message.refusal);
    chunks.push_back(chunk_with_delta(header, std::move(delta), std::nullopt));
  }
  if (message.tool_calls) {
    uint32_t index = 0;
    for (auto& call : *message.tool_calls)
      append_tool_call(chunks, header, std::move(call), index++);
  }
  chunks.push_back(chunk_with_delta(header, {}, choice.finish_reason));
  if (response.usage) chunks.push_back(chunk_from_header(header, {}, std::move(response.usage)));

  if (!message.annotations.empty())
    out.push_warning("annotations", WarningAction::Dropped,
                     std::to_string(message.annotations.size()) +
                         " annotation(s) dropped; annotations have no stream delta representation");
  if (message.audio)
    out.push_warning("audio", WarningAction::Dropped,
                     "audio output dropped; audio has no stream delta representation");
  if (choice.logprobs)
    out.push_warning("logprobs", WarningAction::Dropped,
                     "logprobs dropped; per-token logprobs have no stream delta representation");
  return out;
}

}  // namespace vantorel
