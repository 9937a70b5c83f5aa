// Tools entries of a Chat Completions request, the tool choice, and the finished
// tool calls of assistant messages (requests and whole responses alike).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "chat_completions/web_search.h"
#include "de/describe.h"
#include "json/value.h"

namespace vantorel {

// ---------------------------------------------------------------------------
// Tools entries.

struct ChatCompletionsFunctionDef {
  std::string name;
  std::optional<std::string> description;
  std::optional<JsonValue> parameters;
  std::optional<bool> strict;
  static constexpr std::string_view expecting = "struct ChatCompletionsFunctionDef";
  static constexpr auto fields =
      std::make_tuple(req("name", &ChatCompletionsFunctionDef::name),
                      opt("description", &ChatCompletionsFunctionDef::description),
                      opt("parameters", &ChatCompletionsFunctionDef::parameters),
                      opt("strict", &ChatCompletionsFunctionDef::strict));
};

struct ChatCompletionsCustomToolDef {
  std::string name;
  std::optional<std::string> description;
  std::optional<JsonValue> format;
  static constexpr std::string_view expecting = "struct ChatCompletionsCustomToolDef";
  static constexpr auto fields =
      std::make_tuple(req("name", &ChatCompletionsCustomToolDef::name),
                      opt("description", &ChatCompletionsCustomToolDef::description),
                      opt("format", &ChatCompletionsCustomToolDef::format));
};

// The variants carry the names of the inner union the entry is read through;
// those names never reach a caller.
struct ChatCompletionsToolFunction {
  ChatCompletionsFunctionDef function;
  static constexpr std::string_view expecting = "struct variant Inner::Function";
  static constexpr auto fields =
      std::make_tuple(req("function", &ChatCompletionsToolFunction::function));
};

struct ChatCompletionsToolCustom {
  ChatCompletionsCustomToolDef custom;
  static constexpr std::string_view expecting = "struct variant Inner::Custom";
  static constexpr auto fields = std::make_tuple(req("custom", &ChatCompletionsToolCustom::custom));
};

// One entry of the request's "tools". The entry is first parsed whole into a
// JsonValue (a repeated key keeps its last value), so the kind can be picked by
// the "type" text: "web_search" and every "web_search_..." name the web search
// tool, written back as "web_search". An unknown kind lists only "function" and
// "custom".
struct ChatCompletionsTool {
  std::variant<ChatCompletionsToolFunction, ChatCompletionsToolCustom, ChatCompletionsToolWebSearch>
      value;
  static constexpr std::string_view expecting = "internally tagged enum Inner";
  static constexpr auto tags =
      std::to_array<std::string_view>({"function", "custom", "web_search"});
  static constexpr auto tag_families = std::to_array<TagFamily>({{2, "web_search_", ""}});
  static constexpr bool read_as_value = true;
  static constexpr bool lenient_tag = true;
};

// ---------------------------------------------------------------------------
// Tool choice. A choice's "type" and mode are kept as any text; an allowed_tools
// entry is kept as given.

// What an allowed_tools entry names a tool by; a name that is not a text counts
// as none.
struct ChatCompletionsAllowedToolName {
  std::optional<std::string> name;
  static constexpr std::string_view expecting = "struct ChatCompletionsAllowedToolName";
  static constexpr auto fields =
      std::make_tuple(lenient(opt("name", &ChatCompletionsAllowedToolName::name)));
  static constexpr bool object_form_only = true;
};

// One allowed_tools entry: a function or a custom tool, named inside the key of
// its kind, which counts as absent where it is not an object.
struct ChatCompletionsAllowedTool {
  struct Function {
    std::optional<ChatCompletionsAllowedToolName> function;
    static constexpr std::string_view expecting =
        "struct variant ChatCompletionsAllowedTool::Function";
    static constexpr auto fields = std::make_tuple(lenient(opt("function", &Function::function)));
  };
  struct Custom {
    std::optional<ChatCompletionsAllowedToolName> custom;
    static constexpr std::string_view expecting =
        "struct variant ChatCompletionsAllowedTool::Custom";
    static constexpr auto fields = std::make_tuple(lenient(opt("custom", &Custom::custom)));
  };

  std::variant<Function, Custom> value;
  static constexpr std::string_view expecting = "internally tagged enum ChatCompletionsAllowedTool";
  static constexpr auto tags = std::to_array<std::string_view>({"function", "custom"});
};

// Each entry is kept as given and written back so; one of another kind or shape
// reads as none.
struct ChatCompletionsAllowedTools {
  std::string mode;
  std::vector<Checked<ChatCompletionsAllowedTool>> tools;
  static constexpr std::string_view expecting = "struct ChatCompletionsAllowedTools";
  static constexpr auto fields = std::make_tuple(req("mode", &ChatCompletionsAllowedTools::mode),
                                                 req("tools", &ChatCompletionsAllowedTools::tools));
};

struct ChatCompletionsAllowedToolChoice {
  std::string type;
  ChatCompletionsAllowedTools allowed_tools;
  static constexpr std::string_view expecting = "struct ChatCompletionsAllowedToolChoice";
  static constexpr auto fields =
      std::make_tuple(req("type", &ChatCompletionsAllowedToolChoice::type),
                      req("allowed_tools", &ChatCompletionsAllowedToolChoice::allowed_tools));
};

// The tool a named choice names, alike for both kinds but for the name their
// errors give.
template <FixedName Expecting>
struct ChatCompletionsNamedTool {
  std::string name;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields = std::make_tuple(req("name", &ChatCompletionsNamedTool::name));
};
using ChatCompletionsNamedToolChoiceFunction =
    ChatCompletionsNamedTool<"struct ChatCompletionsNamedToolChoiceFunction">;
using ChatCompletionsNamedToolChoiceCustomData =
    ChatCompletionsNamedTool<"struct ChatCompletionsNamedToolChoiceCustomData">;

struct ChatCompletionsNamedToolChoice {
  std::string type;
  ChatCompletionsNamedToolChoiceFunction function;
  static constexpr std::string_view expecting = "struct ChatCompletionsNamedToolChoice";
  static constexpr auto fields =
      std::make_tuple(req("type", &ChatCompletionsNamedToolChoice::type),
                      req("function", &ChatCompletionsNamedToolChoice::function));
};

struct ChatCompletionsNamedToolChoiceCustom {
  std::string type;
  ChatCompletionsNamedToolChoiceCustomData custom;
  static constexpr std::string_view expecting = "struct ChatCompletionsNamedToolChoiceCustom";
  static constexpr auto fields =
      std::make_tuple(req("type", &ChatCompletionsNamedToolChoiceCustom::type),
                      req("custom", &ChatCompletionsNamedToolChoiceCustom::custom));
};

// A bare mode (any text), then the three object kinds, tried in this order.
struct ChatCompletionsToolChoice {
  std::variant<std::string, ChatCompletionsAllowedToolChoice, ChatCompletionsNamedToolChoice,
               ChatCompletionsNamedToolChoiceCustom>
      value;
  static constexpr std::string_view untagged_name = "ChatCompletionsToolChoice";
};

// ---------------------------------------------------------------------------
// Tool calls of assistant messages.

struct ChatCompletionsFunctionCallData {
  std::string name;
  std::string arguments;  // JSON text, held unparsed
  static constexpr std::string_view expecting = "struct ChatCompletionsFunctionCallData";
  static constexpr auto fields =
      std::make_tuple(req("name", &ChatCompletionsFunctionCallData::name),
                      req("arguments", &ChatCompletionsFunctionCallData::arguments));
};

struct ChatCompletionsCustomCallData {
  std::string name;
  std::string input;
  static constexpr std::string_view expecting = "struct ChatCompletionsCustomCallData";
  static constexpr auto fields =
      std::make_tuple(req("name", &ChatCompletionsCustomCallData::name),
                      req("input", &ChatCompletionsCustomCallData::input));
};

struct ChatCompletionsToolCallFunction {
  std::string id;
  ChatCompletionsFunctionCallData function;
  static constexpr std::string_view expecting = "struct variant ChatCompletionsToolCall::Function";
  static constexpr auto fields =
      std::make_tuple(req("id", &ChatCompletionsToolCallFunction::id),
                      req("function", &ChatCompletionsToolCallFunction::function));
};

struct ChatCompletionsToolCallCustom {
  std::string id;
  ChatCompletionsCustomCallData custom;
  static constexpr std::string_view expecting = "struct variant ChatCompletionsToolCall::Custom";
  static constexpr auto fields =
      std::make_tuple(req("id", &ChatCompletionsToolCallCustom::id),
                      req("custom", &ChatCompletionsToolCallCustom::custom));
};

struct ChatCompletionsToolCall {
  std::variant<ChatCompletionsToolCallFunction, ChatCompletionsToolCallCustom> value;
  static constexpr std::string_view expecting = "internally tagged enum ChatCompletionsToolCall";
  static constexpr auto tags = std::to_array<std::string_view>({"function", "custom"});
};

}  // namespace vantorel
