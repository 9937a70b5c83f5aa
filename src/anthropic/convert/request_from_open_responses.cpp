#include "anthropic/convert/request_from_open_responses.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "anthropic/convert/context.h"
#include "anthropic/convert/mappings.h"
#include "anthropic/convert/request_messages_from_open_responses.h"
#include "anthropic/convert/request_tools_from_open_responses.h"
#include "convert/error.h"
#include "convert/sent_tool_choice.h"

namespace vantorel {

namespace {

struct AnthropicThinking {
  std::optional<AnthropicThinkingConfig> thinking;
  std::optional<AnthropicEffort> effort;
};

AnthropicThinking anthropic_thinking_from_reasoning(const ReasoningConfig& reasoning,
                                                    WarningContext& ctx) {
  using T = AnthropicThinkingConfig;
  const auto& summary = reasoning.summary;
  // The display is always said: left out, the API would choose it.
  auto adaptive = [&] {
    return T{T::Adaptive{summary ? AnthropicThinkingDisplay::Summarized
                                 : AnthropicThinkingDisplay::Omitted}};
  };
  AnthropicThinking out;
  if (!reasoning.effort) {
    // A present reasoning asks for thinking even with nothing set: it is what
    // adaptive thinking with display omitted becomes in the hub.
    out.thinking = adaptive();
  } else {
    switch (*reasoning.effort) {
      case ReasoningEffort::None:
        out.thinking = T{T::Disabled{}};
        break;
      case ReasoningEffort::Minimal:
        out.thinking = adaptive();
        out.effort = AnthropicEffort::Low;
        ctx.warn("reasoning.effort", WarningAction::Changed,
                 "minimal effort not supported in Anthropic output_config; mapped to low");
        break;
      case ReasoningEffort::Low:
        out.thinking = adaptive();
        out.effort = AnthropicEffort::Low;
        break;
      case ReasoningEffort::Medium:
        out.thinking = adaptive();
        out.effort = AnthropicEffort::Medium;
        break;
      case ReasoningEffort::High:
        out.thinking = adaptive();
        out.effort = AnthropicEffort::High;
        break;
      case ReasoningEffort::XHigh:
        out.thinking = adaptive();
        out.effort = AnthropicEffort::XHigh;
        break;
    }
  }
  if (reasoning.effort == ReasoningEffort::None) {
    if (summary)
      ctx.warn("reasoning.summary", WarningAction::Dropped,
               "reasoning.summary is not representable when reasoning.effort is none; dropped");
  } else if (summary == ReasoningSummary::Detailed) {
    ctx.warn("reasoning.summary", WarningAction::Changed,
             "Anthropic only supports summarized/omitted thinking display; mapped to summarized");
  }
  return out;
}

std::optional<AnthropicOutputFormat> anthropic_output_format_from_text_config(TextConfig text,
                                                                              WarningContext& ctx) {
  using Guard = WarningContext::PathGuard;
  using Schema = TextFormat::JsonSchema;
  Guard text_path(ctx, std::string(field_name<&OpenResponsesRequest::text>));
  ctx.warn_dropped<&TextConfig::verbosity>(text, kNotInAnthropic);
  if (!text.format) return std::nullopt;
  constexpr std::string_view kFormat = field_name<&TextConfig::format>;
  return std::visit(
      overloaded{
          [&](TextFormat::Text&) -> std::optional<AnthropicOutputFormat> { return std::nullopt; },
          [&](TextFormat::JsonObject&) -> std::optional<AnthropicOutputFormat> {
            ctx.warn(kFormat, WarningAction::Dropped,
                     "json_object format not supported in Anthropic");
            return std::nullopt;
          },
          [&](Schema& f) -> std::optional<AnthropicOutputFormat> {
            Guard format_path(ctx, std::string(kFormat));
            ctx.warn_dropped<&Schema::name, &Schema::description, &Schema::strict>(f,
                                                                                   kNotInAnthropic);
            if (!f.schema) {
              ctx.warn(field_name<&Schema::schema>, WarningAction::Dropped,
                       "schema is missing, dropped json_schema format");
              return std::nullopt;
            }
            return AnthropicOutputFormat{AnthropicOutputFormat::JsonSchema{std::move(*f.schema)}};
          },
      },
      text.format->value);
}

std::optional<AnthropicOutputConfig> anthropic_output_config_from_text_config(
    std::optional<AnthropicEffort> effort, std::optional<TextConfig> text, WarningContext& ctx) {
  std::optional<AnthropicOutputFormat> format;
  if (text) format = anthropic_output_format_from_text_config(std::move(*text), ctx);
  if (!effort && !format) return std::nullopt;
  return AnthropicOutputConfig{effort, std::move(format)};
}

bool thinks(const std::optional<AnthropicThinkingConfig>& thinking) {
  return thinking && !std::holds_alternative<AnthropicThinkingConfig::Disabled>(thinking->value);
}

bool forces_a_tool(const std::optional<AnthropicToolChoice>& choice) {
  return choice && (std::holds_alternative<AnthropicToolChoice::Any>(choice->value) ||
                    std::holds_alternative<AnthropicToolChoice::Tool>(choice->value));
}

using Block = AnthropicInputContentBlock;

// A message's blocks; none for text content.
std::span<const Block> blocks_of(const AnthropicMessage& m) {
  const auto* blocks = std::get_if<std::vector<Block>>(&m.content.value);
  return blocks ? std::span<const Block>(*blocks) : std::span<const Block>();
}

// A user message that opens a turn: anything in it besides tool results.
bool opens_a_turn(const AnthropicMessage& m) {
  if (m.role != AnthropicRole::User) return false;
  if (!std::holds_alternative<std::vector<Block>>(m.content.value)) return true;
  return !std::ranges::all_of(blocks_of(m), [](const Block& b) {
    return std::holds_alternative<Block::ToolResult>(b.value);
  });
}

bool calls_a_tool(const AnthropicMessage& m) {
  return std::ranges::any_of(
      blocks_of(m), [](const Block& b) { return std::holds_alternative<Block::ToolUse>(b.value); });
}

bool opens_with_thinking(const AnthropicMessage& m) {
  const auto blocks = blocks_of(m);
  return !blocks.empty() && (std::holds_alternative<Block::Thinking>(blocks.front().value) ||
                             std::holds_alternative<Block::RedactedThinking>(blocks.front().value));
}

// A tool loop under way keeps its thinking in Anthropic. The loop is one assistant
// turn (its steps are parted only by tool results) and the thinking setting may
// change only between turns, so the last turn, when it calls tools, must open with
// the signed thinking that led to the calls; later steps need none of their own.
// A client of another dialect has no signature to send back.
bool tool_turn_without_thinking(const std::vector<AnthropicMessage>& messages) {
  auto start = std::find_if(messages.rbegin(), messages.rend(), opens_a_turn).base();
  auto first = std::find_if(start, messages.end(), [](const AnthropicMessage& m) {
    return m.role == AnthropicRole::Assistant;
  });
  return first != messages.end() && !opens_with_thinking(*first) &&
         std::any_of(first, messages.end(), calls_a_tool);
}

// What Anthropic accepts beside thinking: no forced tool call (the caller asked
// for the tool, so thinking goes), no tool loop whose thinking was not sent back,
// temperature 1 only, top_p from 0.95 to 1. Without thinking, temperature goes up
// to 1.
void keep_to_thinking_limits(AnthropicRequest& out, WarningContext& ctx) {
  if (thinks(out.thinking) && forces_a_tool(out.tool_choice)) {
    ctx.warn("thinking", WarningAction::Dropped,
             "Anthropic extended thinking is not compatible with tool_choice any/tool; thinking "
             "dropped");
    out.thinking.reset();
  }
  if (thinks(out.thinking) && tool_turn_without_thinking(out.messages)) {
    ctx.warn("thinking", WarningAction::Dropped,
             "Anthropic extended thinking needs the last assistant turn's tool calls to follow "
             "its thinking; thinking dropped");
    out.thinking.reset();
  }
  if (!thinks(out.thinking)) {
    if (out.temperature > 1.0) {
      ctx.warn("temperature", WarningAction::Changed,
               "temperature above 1 is not supported in Anthropic; mapped to 1");
      out.temperature = 1.0;
    }
    return;
  }
  if (out.temperature && *out.temperature != 1.0) {
    ctx.warn("temperature", WarningAction::Dropped,
             "Anthropic extended thinking only accepts temperature 1; dropped");
    out.temperature.reset();
  }
  if (out.top_p && !(*out.top_p >= 0.95 && *out.top_p <= 1.0)) {
    ctx.warn("top_p", WarningAction::Dropped,
             "Anthropic extended thinking only accepts top_p from 0.95 to 1; dropped");
    out.top_p.reset();
  }
}

// Anthropic's current models refuse temperature and top_p together; temperature,
// the one clients mean, stays. After the thinking limits, which may drop either.
void keep_one_sampling_setting(AnthropicRequest& out, WarningContext& ctx) {
  if (!out.temperature || !out.top_p) return;
  ctx.warn("top_p", WarningAction::Dropped,
           "Anthropic accepts only one of temperature and top_p; top_p dropped");
  out.top_p.reset();
}

// Anthropic says "no parallel tool use" on the tool choice; `make_auto` makes an
// auto choice to carry it when there is none. False when no choice can carry
// it: choice none, or no choice.
bool disable_parallel_tool_use(std::optional<AnthropicToolChoice>& choice, bool make_auto) {
  using C = AnthropicToolChoice;
  if (!choice && make_auto) choice = C{C::Auto{}};
  if (!choice) return false;
  return std::visit(overloaded{
                        [](C::None&) { return false; },
                        [](auto& mode) {
                          mode.disable_parallel_tool_use = true;
                          return true;
                        },
                    },
                    choice->value);
}

CacheControl anthropic_cache_control_from_retention(const std::optional<std::string>& retention) {
  CacheControl out{"ephemeral", std::nullopt};
  if (retention == "24h") out.ttl = "1h";
  return out;
}

}  // namespace

Converted<AnthropicRequest> anthropic_request_from_open_responses(
    OpenResponsesRequest request, const std::optional<ConversionConfig>& options) {
  AnthropicConversionContext context(options);
  WarningContext& ctx = context.warning_context;
  AnthropicRequest out;

  bool mid_conversation_system = supports_mid_conversation_system(request.model);
  AnthropicConversation conversation = anthropic_messages_from_open_responses_input(
      std::move(request.input), std::move(request.instructions), mid_conversation_system, context);
  out.messages = std::move(conversation.messages);
  out.system = std::move(conversation.system);

  if (request.tools) out.tools = collect_anthropic_tools(std::move(*request.tools), context);
  bool chooses_tool = request.tool_choice.has_value();
  if (auto choice =
          open_responses_tool_choice_beside(std::move(request.tool_choice), out.tools, ctx))
    out.tool_choice =
        anthropic_tool_choice_from_open_responses(std::move(*choice), out.tools, context);
  // Parallel calls are Anthropic's default: only turning them off needs carrying,
  // by an auto choice made for tools sent without one (a dropped choice stays out).
  // Without tools there are no calls to make one at a time, so nothing is lost.
  bool parallel_tool_calls_lost = request.parallel_tool_calls == false && out.tools.has_value() &&
                                  !disable_parallel_tool_use(out.tool_choice, !chooses_tool);

  out.max_tokens = request.max_output_tokens.value_or(context.default_max_tokens);
  if (out.max_tokens == 0)
    throw ConvertError::invalid_input("max_output_tokens must be at least 1");

  AnthropicThinking thinking;
  if (request.reasoning) thinking = anthropic_thinking_from_reasoning(*request.reasoning, ctx);
  out.thinking = std::move(thinking.thinking);
  out.temperature = request.temperature;
  out.top_p = request.top_p;
  keep_to_thinking_limits(out, ctx);
  keep_one_sampling_setting(out, ctx);

  out.output_config =
      anthropic_output_config_from_text_config(thinking.effort, std::move(request.text), ctx);
  if (request.service_tier)
    out.service_tier =
        anthropic_request_service_tier_from_open_responses(*request.service_tier, ctx);
  out.cache_control = anthropic_cache_control_from_retention(request.prompt_cache_retention);

  out.model = std::move(request.model);
  out.stream = request.stream;

  // Reported only where the request loses it.
  if (!parallel_tool_calls_lost) request.parallel_tool_calls.reset();
  using R = OpenResponsesRequest;
  ctx.warn_dropped<&R::presence_penalty, &R::frequency_penalty, &R::truncation, &R::store,
                   &R::background, &R::previous_response_id, &R::parallel_tool_calls,
                   &R::top_logprobs>(request, kNotInAnthropic);
  return {std::move(out), ctx.take_warnings()};
}

}  // namespace vantorel
