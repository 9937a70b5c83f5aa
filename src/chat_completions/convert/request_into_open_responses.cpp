#include "chat_completions/convert/request_into_open_responses.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "chat_completions/convert/mappings.h"
#include "json/writer.h"

namespace vantorel {

namespace {

using Guard = WarningContext::PathGuard;

// ---------------------------------------------------------------------------
// Messages into input items.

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
              if (!p.file.file_data) {
                ctx.warn("file.file_id", WarningAction::Dropped,
                         "file_id has no Open Responses request equivalent; part dropped");
                return std::nullopt;
              }
              ctx.warn("file.file_id", WarningAction::Dropped,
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
  if (parts.empty()) return std::nullopt;
  return InputContent{std::move(parts)};
}

Tagged message_item(MessageRole role, InputContent content) {
  Tagged::Message m;
  m.role = role;
  m.content = std::move(content);
  return Tagged{std::move(m)};
}

void push_plain_message(std::vector<Tagged>& items, MessageRole role,
                        ChatCompletionsContent content, WarningContext& ctx) {
  // The message's name has no Open Responses counterpart and goes without a word.
  if (auto c = content_into_open_responses(std::move(content), false, ctx))
    items.push_back(message_item(role, std::move(*c)));
}

// Each call reduced to its kind, id, name and arguments or input.
void chat_completions_tool_calls_into_open_responses_fold(
    std::vector<ChatCompletionsToolCall> calls, std::vector<Tagged>& items, WarningContext& ctx) {
  for (size_t k = 0; k < calls.size(); ++k) {
    Guard g(ctx, indexed("tool_calls", k));
    std::visit(overloaded{
                   [&](ChatCompletionsToolCallFunction& c) {
                     Tagged::FunctionCall item;
                     item.call_id = std::move(c.id);
                     item.name = std::move(c.function.name);
                     item.arguments = std::move(c.function.arguments);
                     items.push_back(Tagged{std::move(item)});
                   },
                   [&](ChatCompletionsToolCallCustom& c) {
                     Tagged::CustomToolCall item;
                     item.call_id = std::move(c.id);
                     item.name = std::move(c.custom.name);
                     item.input = std::move(c.custom.input);
                     items.push_back(Tagged{std::move(item)});
                   },
               },
               calls[k].value);
  }
}

void push_assistant_items(std::vector<Tagged>& items, ChatCompletionsMessageAssistant& m,
                          WarningContext& ctx) {
  if (m.content)
    if (auto c = content_into_open_responses(std::move(*m.content), true, ctx))
      items.push_back(message_item(MessageRole::Assistant, std::move(*c)));
  if (m.refusal) {
    items.push_back(message_item(MessageRole::Assistant, InputContent{std::move(*m.refusal)}));
    ctx.warn("messages.assistant.refusal", WarningAction::Changed,
             "refusal has no dedicated Open Responses input type and was converted to assistant "
             "text");
  }
  if (m.reasoning_content) {
    Tagged::Reasoning reasoning;
    reasoning.summary.push_back(
        SummaryContent{SummaryTextType::SummaryText, std::move(*m.reasoning_content)});
    items.push_back(Tagged{std::move(reasoning)});
  }
  if (m.tool_calls)
    chat_completions_tool_calls_into_open_responses_fold(std::move(*m.tool_calls), items, ctx);
}

void push_tool_output(std::vector<Tagged>& items, ChatCompletionsMessageTool& m,
                      WarningContext& ctx) {
  FunctionCallOutputValue output;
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
  item.call_id = std::move(m.tool_call_id);
  item.output = std::move(output);
  items.push_back(Tagged{std::move(item)});
}

// How many items the messages give at most: an assistant message can give one
// per part (content, refusal, reasoning) and one per tool call.
size_t open_responses_item_bound(const std::vector<ChatCompletionsMessage>& messages) {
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

std::vector<Tagged> chat_completions_messages_into_open_responses_input(
    std::vector<ChatCompletionsMessage> messages, WarningContext& ctx) {
  std::vector<Tagged> items;
  // Items are large: reserved once rather than moved on every growth.
  items.reserve(open_responses_item_bound(messages));
  for (size_t i = 0; i < messages.size(); ++i) {
    Guard g(ctx, indexed("messages", i));
    std::visit(overloaded{
                   [&](ChatCompletionsMessageSystem& m) {
                     push_plain_message(items, MessageRole::System, std::move(m.content), ctx);
                   },
                   [&](ChatCompletionsMessageDeveloper& m) {
                     push_plain_message(items, MessageRole::Developer, std::move(m.content), ctx);
                   },
                   [&](ChatCompletionsMessageUser& m) {
                     push_plain_message(items, MessageRole::User, std::move(m.content), ctx);
                   },
                   [&](ChatCompletionsMessageAssistant& m) { push_assistant_items(items, m, ctx); },
                   [&](ChatCompletionsMessageTool& m) { push_tool_output(items, m, ctx); },
               },
               messages[i].value);
  }
  return items;
}

// ---------------------------------------------------------------------------
// Web search settings. They arrive as untyped JSON, so each kind is checked here.

std::optional<SearchContextSize> search_context_size_from_text(std::string_view s) {
  if (s == "low") return SearchContextSize::Low;
  if (s == "medium") return SearchContextSize::Medium;
  if (s == "high") return SearchContextSize::High;
  return std::nullopt;
}

std::optional<SearchContextSize> chat_completions_search_context_size_into_open_responses(
    const JsonValue& value, WarningContext& ctx) {
  std::optional<SearchContextSize> size;
  if (value.is_string()) {
    size = search_context_size_from_text(value.as_string());
  } else if (value.is_object() && value.as_object().size() == 1 &&
             value.as_object().front().second.is_null()) {
    size = search_context_size_from_text(value.as_object().front().first);
  }
  if (!size)
    ctx.warn("search_context_size", WarningAction::Dropped,
             "invalid search_context_size value: " + to_json_text(value));
  return size;
}

std::optional<std::string> chat_completions_json_string_field(JsonValue& object,
                                                              std::string_view prefix,
                                                              std::string_view key,
                                                              WarningContext& ctx) {
  JsonValue* member = object.find(key);
  if (!member || member->is_null()) return std::nullopt;
  if (member->is_string()) return std::move(member->as_string());
  std::string field(prefix);
  field += '.';
  field += key;
  ctx.warn(field, WarningAction::Dropped, "expected string");
  return std::nullopt;
}

std::optional<std::vector<std::string>> chat_completions_json_string_array_field(
    JsonValue& value, std::string_view field, WarningContext& ctx) {
  if (!value.is_array()) {
    ctx.warn(field, WarningAction::Dropped, "expected array of strings");
    return std::nullopt;
  }
  JsonArray& elements = value.as_array();
  std::vector<std::string> out;
  out.reserve(elements.size());
  for (size_t k = 0; k < elements.size(); ++k) {
    if (elements[k].is_string())
      out.push_back(std::move(elements[k].as_string()));
    else
      ctx.warn(indexed(field, k), WarningAction::Dropped, "expected string");
  }
  return out;
}

std::optional<std::vector<std::string>> chat_completions_web_search_filters_into_open_responses(
    JsonValue& filters, WarningContext& ctx) {
  if (filters.is_null()) return std::nullopt;
  if (!filters.is_object()) {
    ctx.warn("filters", WarningAction::Dropped, "expected object");
    return std::nullopt;
  }
  std::vector<std::string> domains;
  JsonValue* allowed = filters.find("allowed_domains");
  if (allowed && !allowed->is_null())
    if (auto list =
            chat_completions_json_string_array_field(*allowed, "filters.allowed_domains", ctx))
      domains = std::move(*list);
  for (const auto& [key, member] : filters.as_object())
    if (key != "allowed_domains")
      ctx.warn("filters." + key, WarningAction::Dropped, "unsupported web_search filter field");
  if (domains.empty()) return std::nullopt;
  return domains;
}

std::optional<UserLocation> chat_completions_user_location_into_open_responses(
    JsonValue& value, std::string_view field, WarningContext& ctx) {
  if (!value.is_object()) {
    ctx.warn(field, WarningAction::Dropped, "expected object");
    return std::nullopt;
  }
  if (const JsonValue* type = value.find("type"); type && !type->is_null()) {
    std::string type_field = std::string(field) + ".type";
    if (!type->is_string())
      ctx.warn(type_field, WarningAction::Dropped, "expected string");
    else if (type->as_string() != "approximate")
      ctx.warn(type_field, WarningAction::Dropped,
               "expected approximate; normalized to approximate");
  }
  UserLocation location;
  location.type = "approximate";
  location.city = chat_completions_json_string_field(value, field, "city", ctx);
  location.country = chat_completions_json_string_field(value, field, "country", ctx);
  location.region = chat_completions_json_string_field(value, field, "region", ctx);
  location.timezone = chat_completions_json_string_field(value, field, "timezone", ctx);
  return location;
}

OpenResponsesTool chat_completions_web_search_tool_into_open_responses(
    ChatCompletionsToolWebSearch entry, WarningContext& ctx) {
  if (entry.search_content_types)
    ctx.warn("search_content_types", WarningAction::Dropped,
             "not supported in Open Responses web_search tools");
  for (const auto& member : entry.other)
    ctx.warn(member.first, WarningAction::Dropped, "unsupported web_search field");

  auto domains_list = [&]() -> std::optional<std::vector<std::string>> {
    auto list = chat_completions_json_string_array_field(*entry.domains, "domains", ctx);
    if (!list || list->empty()) return std::nullopt;
    return list;
  };
  std::optional<std::vector<std::string>> allowed;
  if (entry.filters) {
    allowed = chat_completions_web_search_filters_into_open_responses(*entry.filters, ctx);
    if (entry.domains) {
      if (allowed)
        ctx.warn("domains", WarningAction::Dropped,
                 "ignored because filters.allowed_domains was also provided");
      else
        allowed = domains_list();
    }
  } else if (entry.domains) {
    allowed = domains_list();
  }

  WebSearchTool tool;
  if (entry.search_context_size)
    tool.search_context_size =
        chat_completions_search_context_size_into_open_responses(*entry.search_context_size, ctx);
  if (entry.user_location)
    tool.user_location = chat_completions_user_location_into_open_responses(*entry.user_location,
                                                                            "user_location", ctx);
  if (allowed) tool.filters = WebSearchFilters{std::move(*allowed)};
  return OpenResponsesTool{std::move(tool)};
}

OpenResponsesTool chat_completions_web_search_options_into_open_responses(JsonValue options,
                                                                          WarningContext& ctx) {
  WebSearchTool tool;
  if (!options.is_object()) {
    ctx.warn("web_search_options", WarningAction::Dropped,
             "expected object; emitted default web_search tool");
    return OpenResponsesTool{std::move(tool)};
  }
  Guard g(ctx, "web_search_options");
  if (const JsonValue* size = options.find("search_context_size"); size && !size->is_null())
    tool.search_context_size = chat_completions_search_context_size_into_open_responses(*size, ctx);
  if (JsonValue* location = options.find("user_location"); location && !location->is_null()) {
    if (!location->is_object()) {
      ctx.warn("user_location", WarningAction::Dropped, "expected object");
    } else {
      if (const JsonValue* type = location->find("type");
          type && type->is_string() && type->as_string() != "approximate")
        ctx.warn("user_location.type", WarningAction::Changed,
                 "expected approximate; normalized to approximate");
      if (JsonValue* approximate = location->find("approximate");
          approximate && !approximate->is_null())
        tool.user_location = chat_completions_user_location_into_open_responses(
            *approximate, "user_location.approximate", ctx);
    }
  }
  for (const auto& member : options.as_object())
    if (member.first != "search_context_size" && member.first != "user_location")
      ctx.warn(member.first, WarningAction::Dropped, "unsupported web_search_options field");
  return OpenResponsesTool{std::move(tool)};
}

// ---------------------------------------------------------------------------
// Tools and tool choice.

std::optional<std::vector<OpenResponsesTool>> chat_completions_tools_into_open_responses(
    std::optional<std::vector<ChatCompletionsTool>> tools,
    std::optional<JsonValue> web_search_options, WarningContext& ctx) {
  std::vector<OpenResponsesTool> out;
  if (tools) {
    out.reserve(tools->size() + 1);
    for (size_t i = 0; i < tools->size(); ++i) {
      Guard g(ctx, indexed("tools", i));
      std::visit(overloaded{
                     [&](ChatCompletionsToolFunction& t) {
                       FunctionTool tool;
                       tool.name = std::move(t.function.name);
                       tool.description = std::move(t.function.description);
                       tool.parameters = std::move(t.function.parameters);
                       tool.strict = t.function.strict;
                       out.push_back(OpenResponsesTool{std::move(tool)});
                     },
                     [&](ChatCompletionsToolCustom& t) {
                       CustomTool tool;
                       tool.name = std::move(t.custom.name);
                       tool.description = std::move(t.custom.description);
                       tool.format = std::move(t.custom.format);
                       out.push_back(OpenResponsesTool{std::move(tool)});
                     },
                     [&](ChatCompletionsToolWebSearch& t) {
                       out.push_back(
                           chat_completions_web_search_tool_into_open_responses(std::move(t), ctx));
                     },
                 },
                 (*tools)[i].value);
    }
  }
  if (web_search_options)
    out.push_back(chat_completions_web_search_options_into_open_responses(
        std::move(*web_search_options), ctx));
  if (out.empty()) return std::nullopt;
  return out;
}

// The name of an allowed_tools entry of the given kind: entry[kind].name as a string.
std::string* allowed_entry_name(JsonValue& entry, std::string_view kind) {
  JsonValue* inner = entry.find(kind);
  if (!inner || !inner->is_object()) return nullptr;
  JsonValue* name = inner->find("name");
  if (!name || !name->is_string()) return nullptr;
  return &name->as_string();
}

std::vector<SpecificToolChoice> chat_completions_allowed_tools_into_open_responses_fold(
    std::vector<JsonValue> entries, WarningContext& ctx) {
  std::vector<SpecificToolChoice> out;
  out.reserve(entries.size());
  for (size_t k = 0; k < entries.size(); ++k) {
    JsonValue& entry = entries[k];
    const JsonValue* type = entry.find("type");
    std::string_view kind = type && type->is_string() ? std::string_view(type->as_string()) : "";
    std::string_view problem = "has unsupported type";
    if (kind == "function") {
      if (std::string* name = allowed_entry_name(entry, "function")) {
        out.push_back(SpecificToolChoice{SpecificToolChoice::Function{std::move(*name)}});
        continue;
      }
      problem = "is missing function name";
    } else if (kind == "custom") {
      if (std::string* name = allowed_entry_name(entry, "custom")) {
        out.push_back(SpecificToolChoice{SpecificToolChoice::Custom{std::move(*name)}});
        continue;
      }
      problem = "is missing custom tool name";
    }
    ctx.warn("tool_choice.allowed_tools", WarningAction::Dropped,
             "allowed_tools entry at index " + std::to_string(k) + " " + std::string(problem));
  }
  return out;
}

std::optional<ToolChoice> chat_completions_tool_choice_into_open_responses(
    ChatCompletionsToolChoice choice, WarningContext& ctx) {
  return std::visit(
      overloaded{
          [&](std::string& mode) -> std::optional<ToolChoice> {
            if (mode == "none") return ToolChoice{ToolChoiceMode::None};
            if (mode == "auto") return ToolChoice{ToolChoiceMode::Auto};
            if (mode == "required") return ToolChoice{ToolChoiceMode::Required};
            ctx.warn("tool_choice", WarningAction::Dropped, "unknown tool_choice mode");
            return std::nullopt;
          },
          [&](ChatCompletionsAllowedToolChoice& c) -> std::optional<ToolChoice> {
            AllowedToolChoice allowed;
            allowed.type = "allowed_tools";
            allowed.tools = chat_completions_allowed_tools_into_open_responses_fold(
                std::move(c.allowed_tools.tools), ctx);
            const std::string& mode = c.allowed_tools.mode;
            if (mode == "required") {
              allowed.mode = ToolChoiceMode::Required;
            } else {
              allowed.mode = ToolChoiceMode::Auto;
              if (mode == "none")
                ctx.warn("tool_choice.allowed_tools.mode", WarningAction::Changed,
                         "mode=none is not valid for allowed_tools in Open Responses; defaulted "
                         "to auto");
              else if (mode != "auto")
                ctx.warn("tool_choice.allowed_tools.mode", WarningAction::Changed,
                         "unknown allowed_tools.mode, defaulted to auto");
            }
            return ToolChoice{std::move(allowed)};
          },
          [&](ChatCompletionsNamedToolChoice& c) -> std::optional<ToolChoice> {
            return ToolChoice{
                SpecificToolChoice{SpecificToolChoice::Function{std::move(c.function.name)}}};
          },
          [&](ChatCompletionsNamedToolChoiceCustom& c) -> std::optional<ToolChoice> {
            return ToolChoice{
                SpecificToolChoice{SpecificToolChoice::Custom{std::move(c.custom.name)}}};
          },
      },
      choice.value);
}

// ---------------------------------------------------------------------------
// Top-level settings.

std::optional<StringMap> chat_completions_metadata_into_open_responses(
    std::optional<JsonValue> metadata, std::optional<std::string> user, WarningContext& ctx) {
  StringMap map;
  if (metadata) {
    if (!metadata->is_object()) {
      ctx.warn("metadata", WarningAction::Dropped, "metadata must be an object");
    } else {
      // Entries come in ascending byte order of their keys.
      for (auto& [key, value] : metadata->as_object()) {
        if (value.is_string())
          map.insert_or_assign(std::move(key), std::move(value.as_string()));
        else
          ctx.warn("metadata", WarningAction::Dropped,
                   "non-string metadata value dropped (Open Responses metadata values must be "
                   "strings)");
      }
    }
  }
  if (user) {
    auto it = map.find("user");
    if (it != map.end() && it->second != *user)
      ctx.warn("user", WarningAction::Changed,
               "user conflicts with metadata.user; user field takes precedence");
    map.insert_or_assign("user", std::move(*user));
  }
  if (map.empty()) return std::nullopt;
  return map;
}

std::optional<ReasoningConfig> reasoning_into_open_responses(
    std::optional<ChatCompletionsReasoningEffort> reasoning_effort,
    std::optional<ChatCompletionsReasoning> reasoning, WarningContext& ctx) {
  std::optional<ReasoningEffort> effort;
  std::optional<ReasoningSummary> summary;
  if (reasoning_effort) effort = setting_of_same_name<ReasoningEffort>(*reasoning_effort);
  if (reasoning) {
    if (auto* flag = std::get_if<bool>(&reasoning->value)) {
      if (*flag)
        ctx.warn("reasoning", WarningAction::Dropped,
                 "boolean reasoning is not representable in Open Responses request");
      else
        effort = ReasoningEffort::None;
    } else {
      auto& config = std::get<ChatCompletionsReasoningConfig>(reasoning->value);
      if (config.effort) {
        if (reasoning_effort && *reasoning_effort != *config.effort)
          ctx.warn("reasoning_effort", WarningAction::Changed,
                   "both reasoning.effort and reasoning_effort are set with different values; "
                   "reasoning.effort was used");
        effort = setting_of_same_name<ReasoningEffort>(*config.effort);
      }
      if (config.summary) summary = setting_of_same_name<ReasoningSummary>(*config.summary);
    }
  }
  if (!effort && !summary) return std::nullopt;
  return ReasoningConfig{effort, summary};
}

std::optional<TextConfig> text_into_open_responses(
    std::optional<ChatCompletionsResponseFormat> response_format,
    std::optional<ChatCompletionsVerbosity> verbosity) {
  if (!response_format && !verbosity) return std::nullopt;
  TextConfig text;
  if (response_format) {
    text.format = std::visit(
        overloaded{
            [](ChatCompletionsResponseFormatText&) { return TextFormat{TextFormat::Text{}}; },
            [](ChatCompletionsResponseFormatJsonObject&) {
              return TextFormat{TextFormat::JsonObject{}};
            },
            [](ChatCompletionsResponseFormatJsonSchema& f) {
              TextFormat::JsonSchema schema;
              schema.name = std::move(f.json_schema.name);
              schema.description = std::move(f.json_schema.description);
              schema.schema = std::move(f.json_schema.schema);
              schema.strict = f.json_schema.strict;
              return TextFormat{std::move(schema)};
            },
        },
        response_format->value);
  }
  if (verbosity) text.verbosity = setting_of_same_name<Verbosity>(*verbosity);
  return text;
}

}  // namespace

Converted<OpenResponsesRequest> chat_completions_request_into_open_responses(
    ChatCompletionsOpenAiRequest request) {
  WarningContext ctx;
  OpenResponsesRequest out;
  out.model = std::move(request.model);
  out.input.value =
      chat_completions_messages_into_open_responses_input(std::move(request.messages), ctx);

  out.metadata = chat_completions_metadata_into_open_responses(std::move(request.metadata),
                                                               std::move(request.user), ctx);

  bool has_top_logprobs = request.top_logprobs.has_value();
  bool logprobs_requested = request.logprobs.value_or(has_top_logprobs);
  if (request.logprobs == false && has_top_logprobs) {
    ctx.warn("logprobs", WarningAction::Changed,
             "logprobs=false with top_logprobs set; normalized to include logprobs");
    logprobs_requested = true;
  }
  if (logprobs_requested)
    out.include = std::vector<Include>{Include{KnownInclude::MessageOutputTextLogprobs}};

  out.tools = chat_completions_tools_into_open_responses(
      std::move(request.tools), std::move(request.web_search_options), ctx);
  if (request.tool_choice)
    out.tool_choice =
        chat_completions_tool_choice_into_open_responses(std::move(*request.tool_choice), ctx);

  out.temperature = request.temperature;
  out.top_p = request.top_p;
  out.frequency_penalty = request.frequency_penalty;
  out.presence_penalty = request.presence_penalty;
  out.stream = request.stream;
  out.parallel_tool_calls = request.parallel_tool_calls;
  if (request.stream_options)
    out.stream_options = StreamOptions{request.stream_options->include_obfuscation};

  if (request.max_completion_tokens) {
    if (request.max_tokens && *request.max_tokens != *request.max_completion_tokens)
      ctx.warn("max_tokens", WarningAction::Changed,
               "both max_completion_tokens and max_tokens are set with different values; "
               "max_completion_tokens was used");
    out.max_output_tokens = request.max_completion_tokens;
  } else {
    out.max_output_tokens = request.max_tokens;
  }

  out.reasoning =
      reasoning_into_open_responses(request.reasoning_effort, std::move(request.reasoning), ctx);
  out.text = text_into_open_responses(std::move(request.response_format), request.verbosity);
  if (request.service_tier)
    out.service_tier = chat_completions_request_service_tier_into_open_responses(
        std::move(*request.service_tier), ctx, "service_tier");

  out.store = request.store;
  if (request.top_logprobs) out.top_logprobs = *request.top_logprobs;
  out.safety_identifier = std::move(request.safety_identifier);
  out.prompt_cache_key = std::move(request.prompt_cache_key);
  out.prompt_cache_retention = std::move(request.prompt_cache_retention);

  Converted<OpenResponsesRequest> result{std::move(out), ctx.take_warnings()};
  result.warn_unsupported_fields("Open Responses",
                                 {{"stop", request.stop.has_value()},
                                  {"n", request.n.has_value()},
                                  {"seed", request.seed.has_value()},
                                  {"logit_bias", request.logit_bias.has_value()},
                                  {"modalities", request.modalities.has_value()},
                                  {"audio", request.audio.has_value()},
                                  {"prediction", request.prediction.has_value()},
                                  {"cache_control", request.cache_control.has_value()}});
  if (request.stream_options && request.stream_options->include_usage)
    result.push_warning("stream_options.include_usage", WarningAction::Dropped,
                        "not supported in Open Responses request (usage included by default)");
  return result;
}

}  // namespace vantorel
