#include "chat_completions/convert/request_from_open_responses.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "chat_completions/convert/choice_parts.h"
#include "chat_completions/convert/mappings.h"

namespace vantorel {

namespace {

using Guard = WarningContext::PathGuard;

constexpr std::string_view kNotInRequest = "not supported in Chat Completions request";

// ---------------------------------------------------------------------------
// Input items into messages.

std::optional<ChatCompletionsContentPart> open_responses_content_part_into_chat_completions(
    InputContentPart part, WarningContext& ctx) {
  return std::visit(
      overloaded{
          [&](InputContentPart::Text& p) -> std::optional<ChatCompletionsContentPart> {
            return ChatCompletionsContentPart{
                ChatCompletionsContentPartText{std::move(p.text), std::nullopt}};
          },
          [&](InputContentPart::OutputText& p) -> std::optional<ChatCompletionsContentPart> {
            if (!p.annotations.empty())
              ctx.warn("output_text.annotations", WarningAction::Dropped,
                       "annotations are not representable in Chat Completions");
            if (!p.logprobs.empty())
              ctx.warn("output_text.logprobs", WarningAction::Dropped,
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
            if (p.detail)
              image.detail = ChatCompletionsImageDetail{
                  setting_of_same_name<ChatCompletionsKnownImageDetail>(*p.detail)};
            return ChatCompletionsContentPart{ChatCompletionsContentPartImageUrl{std::move(image)}};
          },
          [&](InputContentPart::File& p) -> std::optional<ChatCompletionsContentPart> {
            if (p.file_url) {
              ctx.warn("file_url", WarningAction::Dropped,
                       "file_url is not representable in Chat Completions file content part");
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
    std::vector<InputContentPart> parts, std::string_view list, WarningContext& ctx) {
  std::vector<ChatCompletionsContentPart> out;
  out.reserve(parts.size());
  for (size_t j = 0; j < parts.size(); ++j) {
    Guard g(ctx, indexed(list, j));
    if (auto part = open_responses_content_part_into_chat_completions(std::move(parts[j]), ctx))
      out.push_back(std::move(*part));
  }
  return out;
}

// A text stays a text; a part list that comes out empty gives none.
std::optional<ChatCompletionsContent> content_into_chat_completions(
    std::variant<std::string, std::vector<InputContentPart>> content, std::string_view list,
    WarningContext& ctx) {
  if (auto* text = std::get_if<std::string>(&content))
    return ChatCompletionsContent{std::move(*text)};
  auto parts = open_responses_content_parts_into_chat_completions_fold(
      std::move(std::get<std::vector<InputContentPart>>(content)), list, ctx);
  if (parts.empty()) return std::nullopt;
  return ChatCompletionsContent{std::move(parts)};
}

// Tool calls wait here until the next message-producing item, an item
// reference or the end, so that consecutive calls share one assistant message.
// Messages are appended to a list that may already hold some.
class MessageBuilder {
 public:
  explicit MessageBuilder(std::vector<ChatCompletionsMessage>& messages) : messages_(messages) {}

  void add_call(ChatCompletionsToolCall call) { pending_.push_back(std::move(call)); }

  void flush() {
    if (pending_.empty()) return;
    ChatCompletionsMessageAssistant m;
    m.tool_calls = std::exchange(pending_, {});
    messages_.push_back(ChatCompletionsMessage{std::move(m)});
  }

  void flush_and_push(ChatCompletionsMessage message) {
    flush();
    messages_.push_back(std::move(message));
  }

  void finish() { flush(); }

 private:
  std::vector<ChatCompletionsMessage>& messages_;
  std::vector<ChatCompletionsToolCall> pending_;
};

void warn_id_status(const std::optional<std::string>& id, bool has_status, WarningContext& ctx) {
  if (id) ctx.warn("id", WarningAction::Dropped, std::string(kNotInRequest));
  if (has_status) ctx.warn("status", WarningAction::Dropped, std::string(kNotInRequest));
}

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

void tool_output_message(MessageBuilder& builder, std::string call_id,
                         FunctionCallOutputValue output, WarningContext& ctx) {
  if (auto content = content_into_chat_completions(std::move(output.value), "output", ctx))
    builder.flush_and_push(ChatCompletionsMessage{
        ChatCompletionsMessageTool{std::move(*content), std::move(call_id)}});
}

void open_responses_input_into_chat_completions_messages(
    OpenResponsesInput input, std::vector<ChatCompletionsMessage>& messages, WarningContext& ctx) {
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
              warn_id_status(m.id, m.status.has_value(), ctx);
              if (auto content =
                      content_into_chat_completions(std::move(m.content.value), "content", ctx))
                builder.flush_and_push(role_message(m.role, std::move(*content)));
            },
            [&](Tagged::FunctionCall& c) {
              warn_id_status(c.id, c.status.has_value(), ctx);
              builder.add_call(chat_completions_tool_call(ChatCompletionsToolKind::Function,
                                                          std::move(c.call_id), std::move(c.name),
                                                          std::move(c.arguments)));
            },
            [&](Tagged::CustomToolCall& c) {
              warn_id_status(c.id, c.status.has_value(), ctx);
              builder.add_call(chat_completions_tool_call(ChatCompletionsToolKind::Custom,
                                                          std::move(c.call_id), std::move(c.name),
                                                          std::move(c.input)));
            },
            [&](Tagged::FunctionCallOutput& o) {
              warn_id_status(o.id, o.status.has_value(), ctx);
              tool_output_message(builder, std::move(o.call_id), std::move(o.output), ctx);
            },
            [&](Tagged::CustomToolCallOutput& o) {
              warn_id_status(o.id, o.status.has_value(), ctx);
              tool_output_message(builder, std::move(o.call_id), std::move(o.output), ctx);
            },
            [&](Tagged::Reasoning& r) {
              warn_id_status(r.id, false, ctx);
              if (r.encrypted_content)
                ctx.warn("encrypted_content", WarningAction::Dropped, std::string(kNotInRequest));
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
              m.content = ChatCompletionsContent{std::string()};
              m.reasoning_content = std::move(joined);
              builder.flush_and_push(ChatCompletionsMessage{std::move(m)});
            },
            // These three leave the pending tool calls open.
            [&](Tagged::WebSearchCall&) {
              ctx.warn("web_search_call", WarningAction::Dropped,
                       "web_search_call is not supported in Chat Completions request");
            },
            [&](Tagged::ToolSearchCall&) {
              ctx.warn("tool_search_call", WarningAction::Dropped,
                       "tool_search_call is not supported in Chat Completions request");
            },
            [&](Tagged::ToolSearchOutput&) {
              ctx.warn("tool_search_output", WarningAction::Dropped,
                       "tool_search_output is not supported in Chat Completions request");
            },
            [&](Tagged::ItemReference&) {
              builder.flush();
              ctx.warn("item_reference", WarningAction::Dropped,
                       "item_reference is not supported in Chat Completions request");
            },
        },
        items[i].value);
  }
  builder.finish();
}

// ---------------------------------------------------------------------------
// Tools and tool choice.

std::optional<ChatCompletionsTool> chat_completions_tool_from_open_responses(size_t i,
                                                                             OpenResponsesTool tool,
                                                                             WarningContext& ctx) {
  // defer_loading has no Chat Completions counterpart and goes without a word.
  return std::visit(
      overloaded{
          [&](FunctionTool& t) -> std::optional<ChatCompletionsTool> {
            return ChatCompletionsTool{ChatCompletionsToolFunction{ChatCompletionsFunctionDef{
                std::move(t.name), std::move(t.description), std::move(t.parameters), t.strict}}};
          },
          [&](CustomTool& t) -> std::optional<ChatCompletionsTool> {
            return ChatCompletionsTool{ChatCompletionsToolCustom{ChatCompletionsCustomToolDef{
                std::move(t.name), std::move(t.description), std::move(t.format)}}};
          },
          [&](WebSearchTool&) -> std::optional<ChatCompletionsTool> {
            ctx.warn(indexed("tools", i), WarningAction::Dropped,
                     "web_search is not supported in Chat Completions request");
            return std::nullopt;
          },
          [&](ToolSearchTool&) -> std::optional<ChatCompletionsTool> {
            ctx.warn(indexed("tools", i), WarningAction::Dropped,
                     "tool_search is not supported in Chat Completions request");
            return std::nullopt;
          },
      },
      tool.value);
}

JsonValue named_choice_json(std::string_view kind, std::string name) {
  JsonObjectBuilder inner(1);
  inner.add("name", JsonValue(std::move(name)));
  JsonObjectBuilder b(2);
  b.add(kind, std::move(inner).build());
  b.add("type", JsonValue(kind));
  return std::move(b).build();
}

std::vector<JsonValue> open_responses_allowed_tools_into_chat_completions(
    std::vector<SpecificToolChoice> tools, WarningContext& ctx) {
  std::vector<JsonValue> out;
  out.reserve(tools.size());
  for (size_t j = 0; j < tools.size(); ++j) {
    if (auto* custom = std::get_if<SpecificToolChoice::Custom>(&tools[j].value)) {
      out.push_back(named_choice_json("custom", std::move(custom->name)));
      continue;
    }
    auto& function = std::get<SpecificToolChoice::Function>(tools[j].value);
    if (function.name)
      out.push_back(named_choice_json("function", std::move(*function.name)));
    else
      ctx.warn(indexed("tool_choice.allowed_tools", j), WarningAction::Dropped,
               "function tool is missing name");
  }
  return out;
}

std::optional<ChatCompletionsToolChoice> open_responses_tool_choice_into_chat_completions(
    ToolChoice choice, WarningContext& ctx) {
  return std::visit(
      overloaded{
          [&](ToolChoiceMode mode) -> std::optional<ChatCompletionsToolChoice> {
            return ChatCompletionsToolChoice{
                std::string(Setting<ToolChoiceMode>::names[static_cast<size_t>(mode)])};
          },
          [&](SpecificToolChoice& specific) -> std::optional<ChatCompletionsToolChoice> {
            if (auto* custom = std::get_if<SpecificToolChoice::Custom>(&specific.value))
              return ChatCompletionsToolChoice{ChatCompletionsNamedToolChoiceCustom{
                  "custom", ChatCompletionsNamedToolChoiceCustomData{std::move(custom->name)}}};
            auto& function = std::get<SpecificToolChoice::Function>(specific.value);
            if (!function.name) {
              ctx.warn("tool_choice", WarningAction::Dropped,
                       "specific function tool choice is missing name; tool_choice dropped");
              return std::nullopt;
            }
            return ChatCompletionsToolChoice{ChatCompletionsNamedToolChoice{
                "function", ChatCompletionsNamedToolChoiceFunction{std::move(*function.name)}}};
          },
          [&](AllowedToolChoice& allowed) -> std::optional<ChatCompletionsToolChoice> {
            auto entries =
                open_responses_allowed_tools_into_chat_completions(std::move(allowed.tools), ctx);
            if (entries.empty()) {
              ctx.warn("tool_choice.allowed_tools", WarningAction::Dropped,
                       "no representable tools remain; tool_choice dropped");
              return std::nullopt;
            }
            std::string mode = "auto";
            if (allowed.mode == ToolChoiceMode::Required) {
              mode = "required";
            } else if (allowed.mode == ToolChoiceMode::None) {
              ctx.warn("tool_choice.allowed_tools.mode", WarningAction::Changed,
                       "mode=none is not valid for Chat Completions allowed_tools; defaulted to "
                       "auto");
            }
            return ChatCompletionsToolChoice{ChatCompletionsAllowedToolChoice{
                "allowed_tools", ChatCompletionsAllowedTools{std::move(mode), std::move(entries)}}};
          },
      },
      choice.value);
}

// ---------------------------------------------------------------------------
// Top-level settings.

void open_responses_metadata_into_chat_completions(std::optional<StringMap> metadata,
                                                   ChatCompletionsOpenAiRequest& out) {
  if (!metadata) return;
  if (auto node = metadata->extract("user")) out.user = std::move(node.mapped());
  if (metadata->empty()) return;
  // The map is already in ascending byte order, as a JSON object's members must be.
  JsonObject members;
  members.reserve(metadata->size());
  while (!metadata->empty()) {
    auto node = metadata->extract(metadata->begin());
    members.emplace_back(std::move(node.key()), JsonValue(std::move(node.mapped())));
  }
  out.metadata = JsonValue(std::move(members));
}

void open_responses_include_into_chat_completions(std::optional<std::vector<Include>> include,
                                                  std::optional<uint64_t> top_logprobs,
                                                  ChatCompletionsOpenAiRequest& out,
                                                  WarningContext& ctx) {
  bool requested = false;
  if (include) {
    for (auto& value : *include) {
      if (auto* known = std::get_if<KnownInclude>(&value.value)) {
        if (*known == KnownInclude::MessageOutputTextLogprobs) {
          requested = true;
          continue;
        }
        ctx.warn("include", WarningAction::Dropped,
                 "include value 'reasoning.encrypted_content' is not supported in Chat "
                 "Completions request");
        continue;
      }
      ctx.warn("include", WarningAction::Dropped,
               "include value '" + std::get<std::string>(value.value) +
                   "' is not supported in Chat Completions request");
    }
  }
  if (!requested) {
    if (top_logprobs)
      ctx.warn("top_logprobs", WarningAction::Dropped,
               "top_logprobs requires include=message.output_text.logprobs in Open Responses; "
               "dropped");
    return;
  }
  out.logprobs = true;
  if (!top_logprobs) return;
  if (*top_logprobs > UINT8_MAX) {
    ctx.warn("top_logprobs", WarningAction::Changed,
             "top_logprobs exceeds Chat Completions type range and was clamped");
    out.top_logprobs = UINT8_MAX;
  } else {
    out.top_logprobs = static_cast<uint8_t>(*top_logprobs);
  }
}

void text_into_chat_completions(std::optional<TextConfig> text, ChatCompletionsOpenAiRequest& out,
                                WarningContext& ctx) {
  if (!text) return;
  if (text->verbosity)
    out.verbosity = setting_of_same_name<ChatCompletionsVerbosity>(*text->verbosity);
  if (text->format) {
    out.response_format = std::visit(
        overloaded{
            [](TextFormat::Text&) {
              return ChatCompletionsResponseFormat{ChatCompletionsResponseFormatText{}};
            },
            [](TextFormat::JsonObject&) {
              return ChatCompletionsResponseFormat{ChatCompletionsResponseFormatJsonObject{}};
            },
            [](TextFormat::JsonSchema& f) {
              return ChatCompletionsResponseFormat{
                  ChatCompletionsResponseFormatJsonSchema{ChatCompletionsJsonSchemaConfig{
                      std::move(f.name), std::move(f.description), std::move(f.schema), f.strict}}};
            },
        },
        text->format->value);
  }
  if (!text->format && !text->verbosity)
    ctx.warn("text", WarningAction::Dropped, "empty text config");
}

void reasoning_into_chat_completions(std::optional<ReasoningConfig> reasoning,
                                     ChatCompletionsOpenAiRequest& out) {
  if (!reasoning) return;
  std::optional<ChatCompletionsReasoningEffort> effort;
  if (reasoning->effort)
    effort = setting_of_same_name<ChatCompletionsReasoningEffort>(*reasoning->effort);
  if (!reasoning->summary) {
    out.reasoning_effort = effort;
    return;
  }
  out.reasoning = ChatCompletionsReasoning{ChatCompletionsReasoningConfig{
      effort, setting_of_same_name<ChatCompletionsReasoningSummary>(*reasoning->summary)}};
}

}  // namespace

Converted<ChatCompletionsOpenAiRequest> chat_completions_request_from_open_responses(
    OpenResponsesRequest request) {
  WarningContext ctx;
  ChatCompletionsOpenAiRequest out;
  out.model = std::move(request.model);
  // The instructions come first, as a system message.
  if (request.instructions)
    out.messages.push_back(ChatCompletionsMessage{ChatCompletionsMessageSystem{
        ChatCompletionsContent{std::move(*request.instructions)}, std::nullopt}});
  open_responses_input_into_chat_completions_messages(std::move(request.input), out.messages, ctx);

  open_responses_metadata_into_chat_completions(std::move(request.metadata), out);
  open_responses_include_into_chat_completions(std::move(request.include), request.top_logprobs,
                                               out, ctx);
  text_into_chat_completions(std::move(request.text), out, ctx);
  reasoning_into_chat_completions(request.reasoning, out);

  out.stream = request.stream;
  if (request.stream_options || request.stream == true) {
    ChatCompletionsStreamOptions options;
    // A streaming request always asks for the usage chunk.
    options.include_usage = true;
    if (request.stream_options)
      options.include_obfuscation = request.stream_options->include_obfuscation;
    out.stream_options = options;
  }

  bool tool_choice_dropped = false;
  if (request.tools) {
    std::vector<ChatCompletionsTool> tools;
    tools.reserve(request.tools->size());
    for (size_t i = 0; i < request.tools->size(); ++i)
      if (auto tool =
              chat_completions_tool_from_open_responses(i, std::move((*request.tools)[i]), ctx))
        tools.push_back(std::move(*tool));
    if (tools.empty()) {
      if (request.tool_choice) {
        ctx.warn("tool_choice", WarningAction::Dropped,
                 "dropped because no representable tools remain after conversion");
        tool_choice_dropped = true;
      }
    } else {
      out.tools = std::move(tools);
    }
  }
  if (request.tool_choice && !tool_choice_dropped)
    out.tool_choice =
        open_responses_tool_choice_into_chat_completions(std::move(*request.tool_choice), ctx);

  out.temperature = request.temperature;
  out.top_p = request.top_p;
  out.presence_penalty = request.presence_penalty;
  out.frequency_penalty = request.frequency_penalty;
  out.max_completion_tokens = request.max_output_tokens;
  out.parallel_tool_calls = request.parallel_tool_calls;
  out.store = request.store;
  out.safety_identifier = std::move(request.safety_identifier);
  out.prompt_cache_key = std::move(request.prompt_cache_key);
  out.prompt_cache_retention = std::move(request.prompt_cache_retention);
  if (request.service_tier)
    out.service_tier = ChatCompletionsServiceTier{
        setting_of_same_name<ChatCompletionsKnownServiceTier>(*request.service_tier)};

  Converted<ChatCompletionsOpenAiRequest> result{std::move(out), ctx.take_warnings()};
  result.warn_unsupported_fields(
      "Chat Completions", {{"previous_response_id", request.previous_response_id.has_value()},
                           {"max_tool_calls", request.max_tool_calls.has_value()},
                           {"truncation", request.truncation.has_value()},
                           {"background", request.background.has_value()}});
  return result;
}

}  // namespace vantorel
