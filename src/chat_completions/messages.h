// Request messages of the Chat Completions dialect, chosen by "role", and the
// content they carry: one string or a list of parts chosen by "type".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "chat_completions/request_settings.h"
#include "chat_completions/settings.h"
#include "chat_completions/tools.h"
#include "de/describe.h"

namespace vantorel {

// The URL is required and read as given; detail may be absent.
struct ChatCompletionsImageUrl {
  std::string url;
  // Any detail text outside the known ones is kept, not rejected.
  std::optional<ChatCompletionsImageDetail> detail;
  static constexpr std::string_view expecting = "struct ChatCompletionsImageUrl";
  static constexpr auto fields = std::make_tuple(req("url", &ChatCompletionsImageUrl::url),
                                                 opt("detail", &ChatCompletionsImageUrl::detail));
};

// Both data and format are required text; neither is checked against a list here.
struct ChatCompletionsInputAudio {
  std::string data;
  std::string format;
  static constexpr std::string_view expecting = "struct ChatCompletionsInputAudio";
  static constexpr auto fields = std::make_tuple(req("data", &ChatCompletionsInputAudio::data),
                                                 req("format", &ChatCompletionsInputAudio::format));
};

// All three keys are optional, so an empty object reads as a file with nothing set.
struct ChatCompletionsFileData {
  std::optional<std::string> file_data;
  std::optional<std::string> file_id;
  std::optional<std::string> filename;
  static constexpr std::string_view expecting = "struct ChatCompletionsFileData";
  static constexpr auto fields =
      std::make_tuple(opt("file_data", &ChatCompletionsFileData::file_data),
                      opt("file_id", &ChatCompletionsFileData::file_id),
                      opt("filename", &ChatCompletionsFileData::filename));
};

// The only part kind that carries cache control; text is required even when it is empty.
struct ChatCompletionsContentPartText {
  std::string text;
  std::optional<ChatCompletionsCacheControl> cache_control;
  // The error text names this record as a variant of the part union, not as a standalone record.
  static constexpr std::string_view expecting = "struct variant ChatCompletionsContentPart::Text";
  static constexpr auto fields =
      std::make_tuple(req("text", &ChatCompletionsContentPartText::text),
                      opt("cache_control", &ChatCompletionsContentPartText::cache_control));
};

struct ChatCompletionsContentPartImageUrl {
  // The URL record sits one level down, under the "image_url" key.
  ChatCompletionsImageUrl image_url;
  static constexpr std::string_view expecting =
      "struct variant ChatCompletionsContentPart::ImageUrl";
  static constexpr auto fields =
      std::make_tuple(req("image_url", &ChatCompletionsContentPartImageUrl::image_url));
};

struct ChatCompletionsContentPartInputAudio {
  // Nested under "input_audio", so a part with bare data and format at the top level fails.
  ChatCompletionsInputAudio input_audio;
  static constexpr std::string_view expecting =
      "struct variant ChatCompletionsContentPart::InputAudio";
  static constexpr auto fields =
      std::make_tuple(req("input_audio", &ChatCompletionsContentPartInputAudio::input_audio));
};

struct ChatCompletionsContentPartFile {
  // Nested under "file"; since every inner key is optional, {"file":{}} still reads.
  ChatCompletionsFileData file;
  static constexpr std::string_view expecting = "struct variant ChatCompletionsContentPart::File";
  static constexpr auto fields =
      std::make_tuple(req("file", &ChatCompletionsContentPartFile::file));
};

// A part is one of four kinds. Its tags are listed in the same order as the variant's
// alternatives.
struct ChatCompletionsContentPart {
  std::variant<ChatCompletionsContentPartText, ChatCompletionsContentPartImageUrl,
               ChatCompletionsContentPartInputAudio, ChatCompletionsContentPartFile>
      value;
  static constexpr std::string_view expecting = "internally tagged enum ChatCompletionsContentPart";
  static constexpr auto tags =
      std::to_array<std::string_view>({"text", "image_url", "input_audio", "file"});
};

// A string (`Text`) or a list of parts (`Parts`), tried in this order. A part
// that fails makes the whole content fail with the union's own text.
struct ChatCompletionsContent {
  // The string form is tried first, so a JSON string never reaches the parts list.
  std::variant<std::string, std::vector<ChatCompletionsContentPart>> value;
  static constexpr std::string_view untagged_name = "ChatCompletionsContent";
};

// The system, developer and user messages, alike but for the variant their errors
// name.
template <FixedName Expecting>
struct ChatCompletionsContentMessage {
  // Content is required, so a system, developer or user message without it fails to read.
  ChatCompletionsContent content;
  std::optional<std::string> name;
  using M = ChatCompletionsContentMessage;
  // The template argument becomes the error text, which is all that sets the three aliases apart.
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(req("content", &M::content), opt("name", &M::name));
};
using ChatCompletionsMessageSystem =
    ChatCompletionsContentMessage<"struct variant ChatCompletionsMessage::System">;
using ChatCompletionsMessageDeveloper =
    ChatCompletionsContentMessage<"struct variant ChatCompletionsMessage::Developer">;
using ChatCompletionsMessageUser =
    ChatCompletionsContentMessage<"struct variant ChatCompletionsMessage::User">;

// Every key is optional, so a turn may carry only tool calls, only a refusal, or even nothing.
struct ChatCompletionsMessageAssistant {
  std::optional<ChatCompletionsContent> content;
  std::optional<std::string> name;
  // An absent list stays unset, apart from an empty one.
  std::optional<std::vector<ChatCompletionsToolCall>> tool_calls;
  std::optional<std::string> refusal;
  std::optional<std::string> reasoning_content;
  static constexpr std::string_view expecting = "struct variant ChatCompletionsMessage::Assistant";
  static constexpr auto fields = std::make_tuple(
      opt("content", &ChatCompletionsMessageAssistant::content),
      opt("name", &ChatCompletionsMessageAssistant::name),
      opt("tool_calls", &ChatCompletionsMessageAssistant::tool_calls),
      opt("refusal", &ChatCompletionsMessageAssistant::refusal),
      opt("reasoning_content", &ChatCompletionsMessageAssistant::reasoning_content));
};

// Both keys are required; tool_call_id ties the result to the call it answers.
struct ChatCompletionsMessageTool {
  ChatCompletionsContent content;
  std::string tool_call_id;
  static constexpr std::string_view expecting = "struct variant ChatCompletionsMessage::Tool";
  static constexpr auto fields =
      std::make_tuple(req("content", &ChatCompletionsMessageTool::content),
                      req("tool_call_id", &ChatCompletionsMessageTool::tool_call_id));
};

struct ChatCompletionsMessage {
  std::variant<ChatCompletionsMessageSystem, ChatCompletionsMessageDeveloper,
               ChatCompletionsMessageUser, ChatCompletionsMessageAssistant,
               ChatCompletionsMessageTool>
      value;
  static constexpr std::string_view expecting = "internally tagged enum ChatCompletionsMessage";
  // Messages are chosen by "role", not by the parts' selector; an unknown role matches none of the
  // five tags.
  static constexpr std::string_view tag_key = "role";
  static constexpr auto tags =
      std::to_array<std::string_view>({"system", "developer", "user", "assistant", "tool"});
};

}  // namespace vantorel
