/*
 * Turns one response into chunks in a fixed order. First comes a role chunk with empty content,
 * then reasoning, content and refusal, each whole in one delta. Each tool call follows as a head
 * delta plus at most one text delta, then a chunk that carries only finish_reason, then, if there
 * is usage, a chunk with no choices. ChunkList appends to the output vector and stamps every chunk
 * with the response header and the first choice's index. Annotations, audio and logprobs have no
 * delta form and become Dropped warnings after the chunks are built.
 */
#include "chat_completions/convert/decompose_to_stream.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "chat_completions/convert/choice_parts.h"
#include "convert/error.h"

namespace vantorel {

namespace {

using Kind = ChatCompletionsToolKind;

// An empty string counts as absent, so no empty text delta is sent.
bool present_and_non_empty(const std::optional<std::string>& text) {
  return text && !text->empty();
}

// Every chunk repeats the response's header and its first choice's index.
class ChunkList {
 public:
  // chunks_ refers to the caller's vector, so the list must not outlive it; here both live inside
  // one function call.
  ChunkList(std::vector<ChatCompletionsStreamChunk>& chunks, ChatCompletionsChunkHeader header,
            uint32_t index)
      : chunks_(chunks), header_(std::move(header)), index_(index) {}

  // finish_reason defaults to none, so only the closing push sets it.
  void push(ChatCompletionsStreamDelta delta,
            std::optional<ChatCompletionsFinishReason> finish_reason = std::nullopt) {
    chunks_.push_back(
        chat_completions_delta_chunk(header_, index_, std::move(delta), finish_reason));
  }

  // A text of the message in one delta, when there is any.
  void push_text(std::optional<std::string>& text,
                 std::optional<std::string> ChatCompletionsStreamDelta::*field) {
    // The message's text is moved out; nothing reads it again afterwards.
    if (present_and_non_empty(text)) push(chat_completions_text_delta(field, std::move(*text)));
  }

  // A head chunk naming the call, then its whole text in one delta when there is any.
  void push_tool_call(ChatCompletionsToolCall call, uint32_t index) {
    // The head delta carries "" as its text, and the whole text follows in a second delta. For
    // example, a function call with arguments "{}" gives a head with id, name and "" and then a
    // delta with "{}". A call with empty arguments yields only the head.
    with_chat_completions_tool_call_parts(
        call, [&](Kind kind, std::string& id, std::string& name, std::string& text) {
          push(chat_completions_tool_call_head_delta(kind, index, std::move(id), std::move(name),
                                                     std::string()));
          if (!text.empty())
            push(chat_completions_tool_call_text_delta(kind, index, std::move(text)));
        });
  }

  // A usage chunk carries no choice, like the header-only chunk from chat_completions_chunk.
  void push_usage(ChatCompletionsUsage usage) {
    ChatCompletionsStreamChunk chunk = chat_completions_chunk(header_);
    chunk.usage = std::move(usage);
    chunks_.push_back(std::move(chunk));
  }

 private:
  std::vector<ChatCompletionsStreamChunk>& chunks_;
  ChatCompletionsChunkHeader header_;
  uint32_t index_;
};

}  // namespace

Converted<std::vector<ChatCompletionsStreamChunk>> chat_completions_response_decompose_to_stream(
    ChatCompletionsOpenAiResponse response) {
  // This throws before any chunk or warning is produced.
  if (response.choices.empty())
    throw ConvertError::invalid_input("cannot decompose response with no choices");

  Converted<std::vector<ChatCompletionsStreamChunk>> out;
  // The extra choices are only counted in this warning; they are never read.
  if (response.choices.size() > 1)
    out.push_warning(
        "choices", WarningAction::Changed,
        chat_completions_extra_choices_message("response", response.choices.size(), "decomposed"));

  ChatCompletionsChoice choice = std::move(response.choices.front());
  // The header fields are moved out of response, but usage is left in place for the usage chunk.
  // The chunks keep the choice's own index instead of forcing it to 0.
  ChunkList chunks(out.value,
                   ChatCompletionsChunkHeader{std::move(response.id), std::move(response.model),
                                              std::move(response.system_fingerprint),
                                              std::move(response.service_tier), response.created},
                   choice.index);
  ChatCompletionsAssistantMessage& message = choice.message;

  // The stream opens with the role and content "", even when the message has no content.
  ChatCompletionsStreamDelta role;
  role.role = std::move(message.role);
  role.content = "";
  chunks.push(std::move(role));

  // Reasoning goes before content, and refusal comes last of the texts.
  chunks.push_text(message.reasoning_content, &ChatCompletionsStreamDelta::reasoning_content);
  chunks.push_text(message.content, &ChatCompletionsStreamDelta::content);
  chunks.push_text(message.refusal, &ChatCompletionsStreamDelta::refusal);
  if (message.tool_calls) {
    // Stream indices are the call's position in the list, counting from 0.
    uint32_t index = 0;
    for (auto& call : *message.tool_calls) chunks.push_tool_call(std::move(call), index++);
  }
  // An empty delta with the finish reason is always pushed, even when finish_reason is absent.
  chunks.push({}, choice.finish_reason);
  // Usage comes after the finish chunk, as the last chunk of the stream.
  if (response.usage) chunks.push_usage(std::move(*response.usage));

  // The message is still readable here, because push_text moved only the text fields.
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
