/*
 * Turns a finished Open Responses response into an Anthropic Messages response. Unfinished or
 * errored responses are refused by throwing. The output items are then walked in order under a
 * warning path such as "output[i].content[j]": messages become text blocks, function calls become
 * tool_use blocks, web search calls become a server_tool_use and result pair, and reasoning
 * becomes thinking blocks. Every other kind is dropped with a warning. Thinking blocks are
 * gathered apart and placed ahead of the rest, and response fields with no Anthropic counterpart
 * are reported as dropped.
 */
#include "anthropic/convert/response_from_open_responses.h"

#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "anthropic/convert/context.h"
#include "anthropic/convert/mappings.h"
#include "anthropic/convert/reasoning_thinking.h"
#include "anthropic/convert/server_tools.h"
#include "convert/error.h"

namespace vantorel {

namespace {

using Guard = WarningContext::PathGuard;
using Known = AnthropicKnownOutputContentBlock;

// Wraps a known text block into the output block variant.
AnthropicOutputContentBlock block(Known::Text text) {
  return AnthropicOutputContentBlock{Known{std::move(text)}};
}

AnthropicOutputContentBlock text_block(std::string text) {
  // A plain text block with an empty citation list.
  return block(Known::Text{std::move(text), {}});
}

// Each annotation is taken to be a URL citation; std::get throws for any other kind. Each becomes
// a web search result location with its first two fields as empty strings and the title and URL
// moved in.
std::vector<AnthropicCitation> anthropic_citations_from_url_citations(
    std::vector<Annotation> annotations) {
  std::vector<AnthropicCitation> citations;
  citations.reserve(annotations.size());
  for (auto& annotation : annotations) {
    auto& url = std::get<Annotation::UrlCitation>(annotation.value);
    citations.push_back(AnthropicCitation{AnthropicCitation::WebSearchResultLocation{
        "", "", std::move(url.title), std::move(url.url)}});
  }
  return citations;
}

void add_message_blocks(OutputItem::Message& message, std::vector<AnthropicOutputContentBlock>& out,
                        WarningContext& ctx) {
  // A message in any other role adds no blocks at all, with one warning for the whole message.
  if (message.role != MessageRole::Assistant) {
    ctx.warn("role", WarningAction::Dropped,
             "non-assistant output message role is not valid in Anthropic response");
    return;
  }
  for (size_t j = 0; j < message.content.size(); ++j) {
    // While the guard lives, "content[j]" is on the warning path, so each warning names the part
    // it came from.
    Guard g(ctx, indexed("content", j));
    std::visit(
        overloaded{
            [&](ContentPart::OutputText& p) {
              // Only output text keeps its annotations, turned into citations; the text-like parts
              // below keep their text alone.
              out.push_back(block(
                  Known::Text{std::move(p.text),
                              anthropic_citations_from_url_citations(std::move(p.annotations))}));
            },
            [&](ContentPart::Refusal& p) { out.push_back(text_block(std::move(p.refusal))); },
            [&](ContentPart::InputText& p) { out.push_back(text_block(std::move(p.text))); },
            [&](ContentPart::Text& p) { out.push_back(text_block(std::move(p.text))); },
            [&](ContentPart::SummaryText& p) { out.push_back(text_block(std::move(p.text))); },
            [&](ContentPart::ReasoningText& p) { out.push_back(text_block(std::move(p.text))); },
            [&](auto&) {
              // Any other part kind adds no block.
              ctx.warn("content_part", WarningAction::Dropped, "input-type content in output");
            },
        },
        message.content[j].value);
  }
}

void add_reasoning_block(OutputItem::Reasoning& reasoning,
                         std::vector<AnthropicOutputContentBlock>& out, WarningContext& ctx) {
  // When the helper yields no thinking block, the reasoning item adds nothing.
  if (auto block =
          anthropic_thinking_block<Known>(anthropic_reasoning_content(std::move(reasoning)), ctx))
    out.push_back(AnthropicOutputContentBlock{std::move(*block)});
}

// A server tool call and its result. A failed search is the lone error object
// Anthropic itself sends.
void add_web_search_blocks(OutputItem::WebSearchCall& call,
                           std::vector<AnthropicOutputContentBlock>& out) {
  // The id is copied here because the result block on the next step moves it; if the two steps
  // were swapped, this block would get an empty id.
  out.push_back(AnthropicOutputContentBlock{
      Known{Known::ServerToolUse{call.id, std::string(AnthropicConversionContext::web_search_type),
                                 web_search_input(web_search_call_query(call)), std::nullopt}}});
  // The result names the call by the same id, which pairs the two blocks.
  out.push_back(AnthropicOutputContentBlock{
      Known{Known::WebSearchToolResult{std::move(call.id), web_search_call_results(call)}}});
}

// An output item an Anthropic response has no place for: tool outputs are the
// client's, and Anthropic runs no custom tool and no tool search of ours.
template <class Item>
void drop_output_item(WarningContext& ctx) {
  // The item's tag serves as the warning path and, for tool search items, as the start of the
  // message.
  constexpr std::string_view kind = tag_of<OutputItem, Item>;
  if constexpr (std::is_same_v<Item, OutputItem::CustomToolCall>)
    ctx.warn(kind, WarningAction::Dropped, "custom tool calls are not supported in Anthropic");
  else if constexpr (std::is_same_v<Item, OutputItem::ToolSearchCall> ||
                     std::is_same_v<Item, OutputItem::ToolSearchOutput>)
    ctx.warn(kind, WarningAction::Dropped,
             std::string(kind) + " is not supported in Anthropic response");
  else
    ctx.warn(kind, WarningAction::Dropped, "not valid in Anthropic response output");
}

[[noreturn]] void refuse(std::string_view what) {
  // Thrown as invalid input, ending the whole conversion with no partial result.
  throw ConvertError::invalid_input(std::string(what) +
                                    " cannot be converted to a non-streaming Anthropic response");
}

// Only Completed and Incomplete pass; each refusing case throws, so none falls through to the
// next.
void refuse_unfinished(const OpenResponsesResponse& response) {
  switch (response.status) {
    case ResponseStatus::Failed:
      refuse("failed Open Responses response");
    case ResponseStatus::InProgress:
      refuse("in-progress Open Responses response");
    case ResponseStatus::Queued:
      refuse("queued Open Responses response");
    case ResponseStatus::Completed:
    case ResponseStatus::Incomplete:
      break;
  }
  // A response that carries an error is refused even when it passed the status check.
  if (response.error) refuse("Open Responses response error");
}

}  // namespace

std::vector<AnthropicOutputContentBlock> anthropic_content_blocks_from_open_responses_output(
    std::vector<OutputItem> output, WarningContext& ctx) {
  // Anthropic takes a turn back only with its thinking ahead of the rest.
  std::vector<AnthropicOutputContentBlock> thinking;
  std::vector<AnthropicOutputContentBlock> out;
  // One block per item is only an estimate: a web search item adds two blocks, and a message can
  // add several or none.
  out.reserve(output.size());
  for (size_t i = 0; i < output.size(); ++i) {
    // "output[i]" stays on the warning path while item i converts.
    Guard g(ctx, indexed("output", i));
    std::visit(overloaded{
                   [&](OutputItem::Message& m) { add_message_blocks(m, out, ctx); },
                   [&](OutputItem::FunctionCall& c) {
                     // The arguments text becomes a JSON input, with any warnings filed under
                     // "arguments".
                     JsonValue input =
                         anthropic_tool_input_from_arguments(c.arguments, ctx, "arguments");
                     out.push_back(AnthropicOutputContentBlock{Known{Known::ToolUse{
                         std::move(c.call_id), std::move(c.name), std::move(input)}}});
                   },
                   [&](OutputItem::Reasoning& r) { add_reasoning_block(r, thinking, ctx); },
                   [&](OutputItem::WebSearchCall& c) { add_web_search_blocks(c, out); },
                   [&](OutputItem::Unknown&) {
                     ctx.warn("type", WarningAction::Dropped,
                              "unknown Open Responses output item dropped");
                   },
                   [&]<class Item>(Item&) { drop_output_item<Item>(ctx); },
               },
               output[i].value);
  }
  // Example: output [message, reasoning, function_call] gives [thinking, text, tool_use]; both
  // groups keep their item order.
  thinking.insert(thinking.end(), std::make_move_iterator(out.begin()),
                  std::make_move_iterator(out.end()));
  return thinking;
}

Converted<AnthropicResponse> anthropic_response_from_open_responses(
    OpenResponsesResponse response) {
  // Must run first, before anything is moved out of the response.
  refuse_unfinished(response);
  AnthropicConversionContext context;
  WarningContext& ctx = context.warning_context;
  AnthropicResponse out;
  // Worked out while the response is still whole, before its output is moved away on the next
  // step.
  out.stop_reason = anthropic_stop_reason(response);
  out.content =
      anthropic_content_blocks_from_open_responses_output(std::move(response.output), ctx);
  if (response.service_tier)
    out.service_tier = anthropic_service_tier_from_open_responses(*response.service_tier, ctx);
  out.usage = anthropic_usage_or_default(response.usage, ctx);
  // The usage reports the same tier as the response, which is unset when the response had none.
  out.usage.service_tier = out.service_tier;
  out.id = std::move(response.id);
  out.type = "message";
  out.role = AnthropicRole::Assistant;
  out.model = std::move(response.model);

  using R = OpenResponsesResponse;
  // Settings that an Open Responses response echoes from its request have no place in an Anthropic
  // response; each listed field is reported as dropped under kNotInAnthropic.
  ctx.warn_dropped<&R::incomplete_details, &R::tools, &R::tool_choice, &R::truncation,
                   &R::parallel_tool_calls, &R::text, &R::top_p, &R::presence_penalty,
                   &R::frequency_penalty, &R::top_logprobs, &R::temperature, &R::reasoning,
                   &R::max_output_tokens, &R::max_tool_calls, &R::store, &R::background,
                   &R::metadata>(response, kNotInAnthropic);
  // The warnings gathered across every step above are handed back with the result.
  return {std::move(out), ctx.take_warnings()};
}

}  // namespace vantorel
