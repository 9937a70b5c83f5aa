/*
 * Turns an Anthropic Messages request into an Open Responses request in one pass, collecting
 * warnings for whatever changes or is lost. The system prompt and messages become input items
 * first. Thinking and output_config.effort then become one reasoning config. After that, the
 * model, limits, tools, tool choice, service tier, JSON output format and cache retention are
 * copied or mapped, and unsupported fields are reported last. All warnings go to the one
 * WarningContext of the conversion context, so their order follows these steps.
 */
#include "anthropic/convert/request_into_open_responses.h"

#include <string>
#include <utility>
#include <variant>

#include "anthropic/convert/context.h"
#include "anthropic/convert/mappings.h"
#include "anthropic/convert/request_messages_into_open_responses.h"
#include "anthropic/convert/request_tools_into_open_responses.h"
#include "convert/sent_tool_choice.h"

namespace vantorel {

namespace {

// Used when an enabled thinking budget and an explicit effort both arrive; the explicit effort
// wins.
constexpr std::string_view kBothEfforts =
    "both output_config.effort and thinking are present; using output_config.effort";

// Maps low, medium and high one to one. Both xhigh and max fall through to xhigh, and only max
// warns, since xhigh loses nothing. No config, or no effort in it, gives no effort.
std::optional<ReasoningEffort> open_responses_effort(const std::optional<AnthropicOutputConfig>& c,
                                                     WarningContext& ctx) {
  if (!c || !c->effort) return std::nullopt;
  switch (*c->effort) {
    case AnthropicEffort::Low:
      return ReasoningEffort::Low;
    case AnthropicEffort::Medium:
      return ReasoningEffort::Medium;
    case AnthropicEffort::High:
      return ReasoningEffort::High;
    case AnthropicEffort::XHigh:
      break;
    case AnthropicEffort::Max:
      ctx.warn("output_config.effort", WarningAction::Changed,
               "Anthropic max effort has no exact Open Responses equivalent; mapped to xhigh");
      break;
  }
  return ReasoningEffort::XHigh;
}

// The effort whose budget ratio first reaches budget / max_tokens.
ReasoningEffort effort_from_budget(uint64_t budget_tokens, uint64_t max_tokens,
                                   WarningContext& ctx) {
  // A max_tokens of 0 or 1 gives no usable ratio (0 would divide by zero), so the effort falls
  // back to medium with a warning.
  if (max_tokens <= 1) {
    ctx.warn("max_tokens", WarningAction::Changed,
             "max_tokens is too small for reasoning; defaulting effort to medium");
    return ReasoningEffort::Medium;
  }
  // Example: a budget of 4000 and max_tokens of 16000 give q = 0.25. The first entry of
  // effort_budget_ratios whose ratio is 0.25 or more supplies the level; when no entry reaches q,
  // the level of the last entry stands.
  double q = static_cast<double>(budget_tokens) / static_cast<double>(max_tokens);
  uint64_t level = AnthropicConversionContext::effort_budget_ratios.back().first;
  for (auto [l, ratio] : AnthropicConversionContext::effort_budget_ratios) {
    if (ratio >= q) {
      level = l;
      break;
    }
  }
  // Levels 1..5 are minimal..xhigh, which follow none in ReasoningEffort.
  static_assert(static_cast<uint64_t>(ReasoningEffort::Minimal) == 1 &&
                static_cast<uint64_t>(ReasoningEffort::XHigh) == 5);
  // The level is cast straight to ReasoningEffort, which relies on the table's levels being the
  // numbers the assertion ties to minimal..xhigh.
  return static_cast<ReasoningEffort>(level);
}

std::optional<ReasoningConfig> open_responses_reasoning_from_anthropic(
    const std::optional<AnthropicThinkingConfig>& thinking,
    const std::optional<AnthropicOutputConfig>& output_config, uint64_t max_tokens,
    WarningContext& ctx) {
  using T = AnthropicThinkingConfig;
  // The explicit effort is read first, so its max-effort warning comes before any warning from
  // thinking.
  std::optional<ReasoningEffort> effort = open_responses_effort(output_config, ctx);
  // Summaries are asked for unless the display is Omitted; an unset display also asks for them.
  auto summary = [](const std::optional<AnthropicThinkingDisplay>& display) {
    return display == AnthropicThinkingDisplay::Omitted ? std::nullopt
                                                        : std::optional(ReasoningSummary::Auto);
  };
  // Without thinking, only an explicit effort gives a reasoning config, and that config carries no
  // summary.
  if (!thinking || std::holds_alternative<T::Disabled>(thinking->value)) {
    if (!effort) return std::nullopt;
    return ReasoningConfig{effort, std::nullopt};
  }
  // Adaptive thinking keeps the explicit effort as it is, possibly none, and derives nothing from
  // max_tokens.
  if (auto* adaptive = std::get_if<T::Adaptive>(&thinking->value))
    return ReasoningConfig{effort, summary(adaptive->display)};
  // Enabled is the case left after the checks above; std::get throws bad_variant_access if the
  // value holds anything else.
  auto& enabled = std::get<T::Enabled>(thinking->value);
  // The budget effort is computed even when an explicit effort replaces it, so a too-small
  // max_tokens still warns.
  ReasoningEffort computed = effort_from_budget(enabled.budget_tokens, max_tokens, ctx);
  if (effort) {
    ctx.warn("output_config.effort", WarningAction::Changed, std::string(kBothEfforts));
    computed = *effort;
  }
  return ReasoningConfig{computed, summary(enabled.display)};
}

}  // namespace

Converted<OpenResponsesRequest> anthropic_request_into_open_responses(
    AnthropicRequest request, const std::optional<ConversionConfig>& options) {
  AnthropicConversionContext context(options);
  WarningContext& ctx = context.warning_context;
  OpenResponsesRequest out;

  // Input goes first so its warnings lead. Reasoning then reads thinking and output_config, which
  // this step leaves in place.
  out.input.value = open_responses_input_from_anthropic(std::move(request.system),
                                                        std::move(request.messages), context);
  out.reasoning = open_responses_reasoning_from_anthropic(request.thinking, request.output_config,
                                                          request.max_tokens, ctx);

  out.model = std::move(request.model);
  out.max_output_tokens = request.max_tokens;
  out.temperature = request.temperature;
  out.top_p = request.top_p;
  out.stream = request.stream;
  if (request.tools) {
    std::vector<OpenResponsesTool> tools;
    tools.reserve(request.tools->size());
    // Each tool with no Open Responses form is dropped with a warning at tools[i], so warning
    // indices are those of the Anthropic list.
    for (size_t i = 0; i < request.tools->size(); ++i) {
      if (auto converted = open_responses_tool_from_anthropic(std::move((*request.tools)[i]), ctx))
        tools.push_back(std::move(*converted));
      else
        ctx.warn(indexed("tools", i), WarningAction::Dropped, "not supported in Open Responses");
    }
    out.tools = sent_tools(std::move(tools));
  }
  // parallel_tool_calls is read from the tool choice before the choice is moved. The choice is
  // then checked against out.tools, so tools must already be set.
  if (request.tool_choice) {
    out.parallel_tool_calls =
        open_responses_parallel_tool_calls_from_anthropic(*request.tool_choice);
    out.tool_choice = open_responses_tool_choice_of_sent_tools(
        open_responses_tool_choice_from_anthropic(std::move(*request.tool_choice)), out.tools, ctx);
  }
  if (request.service_tier)
    out.service_tier = anthropic_service_tier_into_open_responses(std::move(*request.service_tier),
                                                                  ctx, "service_tier");
  // Only the JSON schema output format is handled; std::get throws if the format holds another
  // alternative. The schema gets the fixed name json_schema.
  if (request.output_config && request.output_config->format) {
    auto& format =
        std::get<AnthropicOutputFormat::JsonSchema>(request.output_config->format->value);
    TextFormat::JsonSchema schema;
    schema.name = "json_schema";
    schema.schema = std::move(format.schema);
    out.text = TextConfig{TextFormat{std::move(schema)}, std::nullopt};
  }
  // Only a one-hour cache TTL maps, to 24h retention; any other TTL, or none, leaves
  // prompt_cache_retention unset.
  if (request.cache_control && request.cache_control->ttl == "1h")
    out.prompt_cache_retention = "24h";

  using R = AnthropicRequest;
  // Fields with no Open Responses place are reported last, metadata with its own reason.
  ctx.warn_dropped<&R::top_k, &R::stop_sequences, &R::container, &R::inference_geo>(
      request, "not supported in Open Responses");
  ctx.warn_dropped<&R::metadata>(request, "Anthropic metadata structure differs");
  // Warnings are taken once, after every step, in the order the steps raised them.
  return {std::move(out), ctx.take_warnings()};
}

}  // namespace vantorel
