/*
 * Turns an Anthropic Messages response into an Open Responses response. OutputBuilder takes the
 * content blocks one by one and writes into a shared OpenResponsesOutputAccum: text becomes parts
 * of a pending assistant message, while thinking, tool use and server tool results each become
 * items of their own. A server tool call is held until the result block that names its id arrives.
 * finish must come last, so that calls never answered are emitted and the final message is
 * flushed. Status, tier, usage and identity fields are then filled in around the gathered items.
 */
#include "anthropic/convert/response_into_open_responses.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "anthropic/convert/citations.h"
#include "anthropic/convert/mappings.h"
#include "anthropic/convert/reasoning_thinking.h"
#include "anthropic/convert/server_tool_items.h"
#include "anthropic/convert/server_tools.h"
#include "convert/item_id.h"
#include "convert/tool_call_ids.h"
#include "json/writer.h"

namespace vantorel {

namespace {

using Guard = WarningContext::PathGuard;
using Known = AnthropicKnownOutputContentBlock;

// One builder serves one content array; its held server calls and call-id map span all blocks of
// that array.
class OutputBuilder {
 public:
  OutputBuilder(OpenResponsesOutputAccum& accum, AnthropicConversionContext& context)
      : accum_(accum), ctx_(context.warning_context) {}

  void add(AnthropicOutputContentBlock block) {
    auto* known = std::get_if<Known>(&block.value);
    if (!known) {
      // A block of unknown type adds no item.
      ctx_.warn("content_block", WarningAction::Dropped, "unknown content block type");
      return;
    }
    std::visit(
        overloaded{
            [&](Known::Text& b) { add_text(std::move(b)); },
            [&](Known::Thinking& b) {
              OutputItem::Reasoning item;
              // A thinking block has no id of its own, so the accumulator generates one.
              item.id = accum_.generated_item_id_after_flush(ItemIdKind::Reasoning, std::nullopt);
              item.summary.push_back(ContentPart{ContentPart::SummaryText{std::move(b.thinking)}});
              // The signature travels in encrypted_content; redacted thinking below stores its
              // data there and has no summary.
              item.encrypted_content = encrypted_content_from_signature(std::move(b.signature));
              accum_.push_flushed_item(OutputItem{std::move(item)});
            },
            [&](Known::RedactedThinking& b) {
              OutputItem::Reasoning item;
              item.id = accum_.generated_item_id_after_flush(ItemIdKind::Reasoning, std::nullopt);
              item.encrypted_content = std::move(b.data);
              accum_.push_flushed_item(OutputItem{std::move(item)});
            },
            [&](Known::ToolUse& b) {
              OutputItem::FunctionCall item;
              // The tool_use id seeds the item id, while call_id is taken through call_ids_, which
              // files any warning under "tool_use.id".
              item.id = accum_.generated_item_id_after_flush(ItemIdKind::FunctionCall, b.id);
              item.call_id = call_ids_.call(std::move(b.id), "tool_use.id", ctx_);
              item.name = std::move(b.name);
              // The input JSON value is written out as text, the form the arguments field takes.
              item.arguments = to_json_text(b.input);
              // Marked completed, since blocks in a whole response are finished.
              item.status = ItemStatus::Completed;
              accum_.push_flushed_item(OutputItem{std::move(item)});
            },
            [&](Known::ServerToolUse& b) { add_server_tool_use(std::move(b)); },
            [&](Known::WebSearchToolResult& b) { add_web_search_result(std::move(b)); },
            [&](Known::ToolSearchToolResult& b) { add_tool_search_result(std::move(b)); },
        },
        known->value);
  }

  // Server tool calls never answered are still in flight.
  void finish() {
    // Held calls that no result answered go out in progress; push flushes any pending text before
    // them, and the last flush catches trailing text when no calls were left.
    push_unanswered_server_tool_calls<OutputItem>(server_tools_,
                                                  [&](OutputItem item) { push(std::move(item)); });
    accum_.flush_pending_message();
  }

 private:
  void push(OutputItem item) {
    // Flushing first keeps text gathered before this item ahead of it in the output.
    accum_.flush_pending_message();
    accum_.push_flushed_item(std::move(item));
  }

  void add_text(Known::Text b) {
    ContentPart::OutputText part;
    // Citations that are not URLs, or whose cited text is not found in the text, are dropped with
    // the warning given here.
    part.annotations = open_responses_annotations_from_citations(
        b.citations, {}, b.text, ctx_, "non-URL citation type or cited text not found");
    part.text = std::move(b.text);
    accum_.push_part(ContentPart{std::move(part)});
  }

  void add_server_tool_use(Known::ServerToolUse b) {
    // Nothing is emitted yet; hold files the call by kind, and an unsupported name is warned about
    // and held nowhere.
    server_tools_.hold(std::move(b.id), b.name, std::move(b.input), ctx_);
  }

  // The query is that of the pending call the result names.
  void add_web_search_result(Known::WebSearchToolResult b) {
    push(web_search_call_from_result<OutputItem>(std::move(b), server_tools_, ctx_));
  }

  void add_tool_search_result(Known::ToolSearchToolResult b) {
    // Pushes one item for an error result, or the call and its output for a found list.
    push_tool_search_result<OutputItem>(server_tools_, std::move(b), ctx_,
                                        [&](OutputItem item) { push(std::move(item)); });
  }

  OpenResponsesOutputAccum& accum_;
  WarningContext& ctx_;
  AnthropicPendingServerTools server_tools_;
  // Maps each tool_use id to the call_id it gets in the output.
  ToolCallIds call_ids_{kOpenResponsesOutputIds};
};

}  // namespace

void open_responses_output_from_anthropic_content(OpenResponsesOutputAccum& accum,
                                                  std::vector<AnthropicOutputContentBlock> content,
                                                  AnthropicConversionContext& context) {
  OutputBuilder builder(accum, context);
  for (size_t i = 0; i < content.size(); ++i) {
    Guard g(context.warning_context, indexed("content", i));
    builder.add(std::move(content[i]));
  }
  builder.finish();
}

Converted<OpenResponsesResponse> anthropic_response_into_open_responses(
    AnthropicResponse response) {
  AnthropicConversionContext context;
  WarningContext& ctx = context.warning_context;
  // The accumulator is seeded with the response id.
  OpenResponsesOutputAccum accum(response.id);
  open_responses_output_from_anthropic_content(accum, std::move(response.content), context);

  OpenResponsesResponse out;
  // A stop reason that maps to an incomplete reason marks the response incomplete; any other marks
  // it completed.
  if (auto reason = open_responses_incomplete_reason_from_stop_reason(response.stop_reason)) {
    out.status = ResponseStatus::Incomplete;
    out.incomplete_details = IncompleteDetails{std::move(*reason)};
  } else {
    out.status = ResponseStatus::Completed;
  }
  // Consumes the accumulator; it must not be used after this.
  out.output = std::move(accum).into_output_items();
  // The usage's tier stands in when the response has none of its own.
  std::optional<AnthropicServiceTier> tier = std::move(response.service_tier);
  // Example: a response with no tier but a usage tier of its own takes the usage's.
  if (!tier) tier = std::move(response.usage.service_tier);
  if (tier)
    out.service_tier =
        anthropic_service_tier_into_open_responses(std::move(*tier), ctx, "service_tier");
  out.usage = open_responses_usage_from_anthropic_usage(response.usage);
  out.id = std::move(response.id);
  out.object = "response";
  // No creation time is read from the Anthropic response; the field is set to 0.
  out.created_at = 0;
  out.model = std::move(response.model);

  // container and stop_sequence have no Open Responses field and are reported as dropped.
  ctx.warn_dropped<&AnthropicResponse::container, &AnthropicResponse::stop_sequence>(
      response, "not supported in Open Responses");
  return {std::move(out), ctx.take_warnings()};
}

}  // namespace vantorel
