// Open Responses items: the output items of a response (`OutputItem`), the
// input items of a request (`Tagged`) and the string-or-parts unions they hold.
// Variants stand at namespace scope as in content.h.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "de/describe.h"
#include "json/value.h"
#include "open_responses/content.h"
#include "open_responses/enums.h"
#include "open_responses/tools.h"

namespace vantorel {

// The content of an input message: a string, or a list of parts.
struct InputContent {
  // The union has no tag field, so only the alternative it holds tells plain text from a list of
  // parts.
  std::variant<std::string, std::vector<InputContentPart>> value;
  static constexpr std::string_view untagged_name = "InputContent";
};

// The output of a function or custom tool call: a string, or a list of parts.
struct FunctionCallOutputValue {
  // Same shape as InputContent, but a type of its own with its own untagged_name.
  std::variant<std::string, std::vector<InputContentPart>> value;
  static constexpr std::string_view untagged_name = "FunctionCallOutputValue";
};

// In these structs every std::optional member is listed with opt and every other member with req;
// keep that pairing when adding a field. The expecting string names the variant in errors.
struct OutputItemMessage {
  std::string id;
  // The event builder always passes status and role itself, so these defaults apply only to items
  // built elsewhere in code.
  ItemStatus status = ItemStatus::Completed;
  MessageRole role = MessageRole::Assistant;
  // When the event builder fills this, parts are in the order they finished, which need not be
  // content index order.
  std::vector<ContentPart> content;
  static constexpr std::string_view expecting = "struct variant OutputItem::Message";
  // fields pairs each JSON key with the member it fills.
  static constexpr auto fields = std::make_tuple(
      req("id", &OutputItemMessage::id), req("status", &OutputItemMessage::status),
      req("role", &OutputItemMessage::role), req("content", &OutputItemMessage::content));
};

struct OutputItemFunctionCall {
  std::string id;
  std::string call_id;
  std::string name;
  std::string arguments;  // JSON text, held unparsed
  ItemStatus status = ItemStatus::Completed;
  static constexpr std::string_view expecting = "struct variant OutputItem::FunctionCall";
  static constexpr auto fields = std::make_tuple(
      req("id", &OutputItemFunctionCall::id), req("call_id", &OutputItemFunctionCall::call_id),
      req("name", &OutputItemFunctionCall::name),
      req("arguments", &OutputItemFunctionCall::arguments),
      req("status", &OutputItemFunctionCall::status));
};

// The output of a function or a custom tool call, alike but for the variant their
// errors name.
template <FixedName Expecting>
struct OutputItemCallOutput {
  std::string id;
  std::string call_id;
  FunctionCallOutputValue output;
  ItemStatus status = ItemStatus::Completed;
  using O = OutputItemCallOutput;
  // Because Expecting is a template argument, the two aliases below are distinct types. So
  // OutputItem's variant holds them as different alternatives, and kind_and_id gives them
  // different index bytes.
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(req("id", &O::id), req("call_id", &O::call_id), req("output", &O::output),
                      req("status", &O::status));
};
using OutputItemFunctionCallOutput =
    OutputItemCallOutput<"struct variant OutputItem::FunctionCallOutput">;
using OutputItemCustomToolCallOutput =
    OutputItemCallOutput<"struct variant OutputItem::CustomToolCallOutput">;

struct OutputItemCustomToolCall {
  std::string id;
  std::string call_id;
  std::string name;
  // tool_call_done emits this text whole in custom_tool_call_input.done.
  std::string input;
  ItemStatus status = ItemStatus::Completed;
  static constexpr std::string_view expecting = "struct variant OutputItem::CustomToolCall";
  static constexpr auto fields = std::make_tuple(
      req("id", &OutputItemCustomToolCall::id), req("call_id", &OutputItemCustomToolCall::call_id),
      req("name", &OutputItemCustomToolCall::name), req("input", &OutputItemCustomToolCall::input),
      req("status", &OutputItemCustomToolCall::status));
};

struct OutputItemReasoning {
  std::string id;
  std::vector<ContentPart> summary;
  // The event builder opens a reasoning item with no content and sets it only from
  // close_reasoning's argument.
  std::optional<std::vector<ContentPart>> content;
  std::optional<std::string> encrypted_content;
  static constexpr std::string_view expecting = "struct variant OutputItem::Reasoning";
  static constexpr auto fields = std::make_tuple(
      req("id", &OutputItemReasoning::id), req("summary", &OutputItemReasoning::summary),
      opt("content", &OutputItemReasoning::content),
      opt("encrypted_content", &OutputItemReasoning::encrypted_content));
};

struct OutputItemWebSearchCall {
  std::string id;
  // The event builder's web search status events do not change this field.
  WebSearchCallStatus status = WebSearchCallStatus::Completed;
  std::optional<WebSearchAction> action;
  static constexpr std::string_view expecting = "struct variant OutputItem::WebSearchCall";
  static constexpr auto fields = std::make_tuple(req("id", &OutputItemWebSearchCall::id),
                                                 req("status", &OutputItemWebSearchCall::status),
                                                 opt("action", &OutputItemWebSearchCall::action));
};

struct OutputItemToolSearchCall {
  std::string id;
  std::optional<std::string> call_id;
  JsonValue arguments;  // any JSON value; null is a value here
  std::optional<ToolSearchExecution> execution;
  ToolSearchStatus status = ToolSearchStatus::Completed;
  static constexpr std::string_view expecting = "struct variant OutputItem::ToolSearchCall";
  static constexpr auto fields = std::make_tuple(
      req("id", &OutputItemToolSearchCall::id), opt("call_id", &OutputItemToolSearchCall::call_id),
      req("arguments", &OutputItemToolSearchCall::arguments),
      opt("execution", &OutputItemToolSearchCall::execution),
      req("status", &OutputItemToolSearchCall::status));
};

struct OutputItemToolSearchOutput {
  std::string id;
  std::optional<std::string> call_id;
  std::vector<OpenResponsesTool> tools;
  std::optional<ToolSearchExecution> execution;
  ToolSearchStatus status = ToolSearchStatus::Completed;
  static constexpr std::string_view expecting = "struct variant OutputItem::ToolSearchOutput";
  static constexpr auto fields =
      std::make_tuple(req("id", &OutputItemToolSearchOutput::id),
                      opt("call_id", &OutputItemToolSearchOutput::call_id),
                      req("tools", &OutputItemToolSearchOutput::tools),
                      opt("execution", &OutputItemToolSearchOutput::execution),
                      req("status", &OutputItemToolSearchOutput::status));
};

// Keeps nothing of the item, not even its tag.
struct OutputItemUnknown {
  // Having no id, it gets no key in the event builder's in-place index, so an Unknown done in
  // place is always appended.
  static constexpr std::string_view expecting = "struct variant OutputItem::Unknown";
  static constexpr auto fields = std::make_tuple();
};

// One entry of a response's output list. A tag that names none of the nine
// kinds selects `Unknown`, which keeps nothing and is written {"type":"Unknown"}.
struct OutputItem {
  using Message = OutputItemMessage;
  using FunctionCall = OutputItemFunctionCall;
  using FunctionCallOutput = OutputItemFunctionCallOutput;
  using CustomToolCall = OutputItemCustomToolCall;
  using CustomToolCallOutput = OutputItemCustomToolCallOutput;
  using Reasoning = OutputItemReasoning;
  using WebSearchCall = OutputItemWebSearchCall;
  using ToolSearchCall = OutputItemToolSearchCall;
  using ToolSearchOutput = OutputItemToolSearchOutput;
  using Unknown = OutputItemUnknown;

  // tags names the first nine alternatives in this same order. Unknown is last and has no tag, so
  // a new kind goes before it, with its tag at the same position. The event builder's kind_and_id
  // also keys items by this index.
  std::variant<Message, FunctionCall, FunctionCallOutput, CustomToolCall, CustomToolCallOutput,
               Reasoning, WebSearchCall, ToolSearchCall, ToolSearchOutput, Unknown>
      value;
  // The tag is the item's own "type" key, beside its other fields.
  static constexpr std::string_view expecting = "internally tagged enum OutputItem";
  static constexpr auto tags = std::to_array<std::string_view>(
      {"message", "function_call", "function_call_output", "custom_tool_call",
       "custom_tool_call_output", "reasoning", "web_search_call", "tool_search_call",
       "tool_search_output"});
  static constexpr bool has_fallback = true;
};

struct TaggedMessage {
  // Input messages default to the User role, where output messages default to Assistant.
  MessageRole role = MessageRole::User;
  InputContent content;
  // Input items may carry no id or status, so both are optional here, while the output item holds
  // them as plain members.
  std::optional<std::string> id;
  std::optional<ItemStatus> status;
  static constexpr std::string_view expecting = "struct variant Tagged::Message";
  static constexpr auto fields =
      std::make_tuple(req("role", &TaggedMessage::role), req("content", &TaggedMessage::content),
                      opt("id", &TaggedMessage::id), opt("status", &TaggedMessage::status));
};

struct TaggedFunctionCall {
  // call_id, name and arguments are listed with req while id and status use opt, so an input
  // function call can have no item id.
  std::string call_id;
  std::string name;
  std::string arguments;  // JSON text, held unparsed
  std::optional<std::string> id;
  std::optional<ItemStatus> status;
  static constexpr std::string_view expecting = "struct variant Tagged::FunctionCall";
  static constexpr auto fields = std::make_tuple(
      req("call_id", &TaggedFunctionCall::call_id), req("name", &TaggedFunctionCall::name),
      req("arguments", &TaggedFunctionCall::arguments), opt("id", &TaggedFunctionCall::id),
      opt("status", &TaggedFunctionCall::status));
};

// The output of a function or a custom tool call, alike but for the variant their
// errors name.
template <FixedName Expecting>
struct TaggedCallOutput {
  std::string call_id;
  FunctionCallOutputValue output;
  std::optional<std::string> id;
  std::optional<ItemStatus> status;
  using O = TaggedCallOutput;
  // Same pattern as OutputItemCallOutput: the two aliases are distinct types for Tagged's variant.
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(req("call_id", &O::call_id), req("output", &O::output), opt("id", &O::id),
                      opt("status", &O::status));
};
using TaggedFunctionCallOutput = TaggedCallOutput<"struct variant Tagged::FunctionCallOutput">;
using TaggedCustomToolCallOutput = TaggedCallOutput<"struct variant Tagged::CustomToolCallOutput">;

struct TaggedCustomToolCall {
  std::string call_id;
  std::string name;
  std::string input;
  std::optional<std::string> id;
  std::optional<ItemStatus> status;
  static constexpr std::string_view expecting = "struct variant Tagged::CustomToolCall";
  static constexpr auto fields = std::make_tuple(
      req("call_id", &TaggedCustomToolCall::call_id), req("name", &TaggedCustomToolCall::name),
      req("input", &TaggedCustomToolCall::input), opt("id", &TaggedCustomToolCall::id),
      opt("status", &TaggedCustomToolCall::status));
};

struct TaggedWebSearchCall {
  // Unlike its output counterpart, even the id is optional here.
  std::optional<std::string> id;
  std::optional<WebSearchCallStatus> status;
  std::optional<WebSearchAction> action;
  static constexpr std::string_view expecting = "struct variant Tagged::WebSearchCall";
  static constexpr auto fields = std::make_tuple(opt("id", &TaggedWebSearchCall::id),
                                                 opt("status", &TaggedWebSearchCall::status),
                                                 opt("action", &TaggedWebSearchCall::action));
};

struct TaggedToolSearchCall {
  std::optional<std::string> id;
  std::optional<std::string> call_id;
  JsonValue arguments;  // any JSON value; null is a value here
  std::optional<ToolSearchExecution> execution;
  std::optional<ToolSearchStatus> status;
  static constexpr std::string_view expecting = "struct variant Tagged::ToolSearchCall";
  static constexpr auto fields = std::make_tuple(opt("id", &TaggedToolSearchCall::id),
                                                 opt("call_id", &TaggedToolSearchCall::call_id),
                                                 req("arguments", &TaggedToolSearchCall::arguments),
                                                 opt("execution", &TaggedToolSearchCall::execution),
                                                 opt("status", &TaggedToolSearchCall::status));
};

struct TaggedToolSearchOutput {
  std::optional<std::string> id;
  std::optional<std::string> call_id;
  std::vector<OpenResponsesTool> tools;
  std::optional<ToolSearchExecution> execution;
  std::optional<ToolSearchStatus> status;
  static constexpr std::string_view expecting = "struct variant Tagged::ToolSearchOutput";
  static constexpr auto fields = std::make_tuple(
      opt("id", &TaggedToolSearchOutput::id), opt("call_id", &TaggedToolSearchOutput::call_id),
      req("tools", &TaggedToolSearchOutput::tools),
      opt("execution", &TaggedToolSearchOutput::execution),
      opt("status", &TaggedToolSearchOutput::status));
};

struct TaggedReasoning {
  // An input item's summary is SummaryContent, not the ContentPart of the output item, and there
  // is no content field.
  std::vector<SummaryContent> summary;
  std::optional<std::string> id;
  std::optional<std::string> encrypted_content;
  static constexpr std::string_view expecting = "struct variant Tagged::Reasoning";
  static constexpr auto fields =
      std::make_tuple(req("summary", &TaggedReasoning::summary), opt("id", &TaggedReasoning::id),
                      opt("encrypted_content", &TaggedReasoning::encrypted_content));
};

struct TaggedItemReference {
  // A reference carries only the id of another item.
  std::string id;
  static constexpr std::string_view expecting = "struct variant Tagged::ItemReference";
  static constexpr auto fields = std::make_tuple(req("id", &TaggedItemReference::id));
};

// One input item of a request.
struct Tagged {
  using Message = TaggedMessage;
  using FunctionCall = TaggedFunctionCall;
  using FunctionCallOutput = TaggedFunctionCallOutput;
  using CustomToolCall = TaggedCustomToolCall;
  using CustomToolCallOutput = TaggedCustomToolCallOutput;
  using WebSearchCall = TaggedWebSearchCall;
  using ToolSearchCall = TaggedToolSearchCall;
  using ToolSearchOutput = TaggedToolSearchOutput;
  using Reasoning = TaggedReasoning;
  using ItemReference = TaggedItemReference;

  // The order differs from OutputItem's: the web search and tool search items come before
  // Reasoning, ItemReference is last, and there is no Unknown. tags has ten entries, one per
  // alternative in this order.
  std::variant<Message, FunctionCall, FunctionCallOutput, CustomToolCall, CustomToolCallOutput,
               WebSearchCall, ToolSearchCall, ToolSearchOutput, Reasoning, ItemReference>
      value;
  static constexpr std::string_view expecting = "internally tagged enum Tagged";
  static constexpr auto tags = std::to_array<std::string_view>(
      {"message", "function_call", "function_call_output", "custom_tool_call",
       "custom_tool_call_output", "web_search_call", "tool_search_call", "tool_search_output",
       "reasoning", "item_reference"});

  // An input item goes through a JsonValue first: repeated keys keep their last
  // value, keys come in byte order, tags must be strings, and an object without
  // "type" is a message.
  static constexpr bool read_as_value = true;
  static constexpr std::string_view default_tag = "message";
};

// A request's input: one string, or a list of input items.
struct OpenResponsesInput {
  // A bare string or a list of items; the alternative held is all that tells which one came.
  std::variant<std::string, std::vector<Tagged>> value;
  static constexpr std::string_view untagged_name = "OpenResponsesInput";
};

}  // namespace vantorel
