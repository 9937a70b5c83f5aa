/*
 * Turns each Anthropic Messages stream event into Open Responses events: convert dispatches on the
 * event kind, each handler updates the converter's state and feeds the event builder, and the
 * events the builder gathered are returned at the end of the call. message_start must come before
 * the rest, because it sets the response id that seeds every item id, and an error event before it
 * throws. Text blocks become parts of the one open message item and are kept by block index until
 * their stop turns their citations into annotations. message_stop or an error closes the open
 * texts and the message item, ends unanswered searches, then finishes the response with the usage
 * built up from message_start and every message_delta.
 */
#include "anthropic/convert/stream_into_open_responses.h"

#include <string_view>
#include <type_traits>
#include <utility>

#include "anthropic/convert/citations.h"
#include "anthropic/convert/mappings.h"
#include "anthropic/convert/stream_usage.h"
#include "convert/error.h"

namespace vantorel {

namespace {

using Converter = AnthropicIntoOpenResponsesStreamConverter;
using Known = AnthropicKnownOutputContentBlock;
using Delta = AnthropicStreamDelta;

// A message item ends incomplete when the model was cut off.
ItemStatus message_status(std::optional<AnthropicStopReason> stop_reason) {
  // No stop reason counts as end_turn, so a message without one ends completed. Max tokens, a stop
  // sequence or a full context window mark it incomplete.
  switch (stop_reason.value_or(AnthropicStopReason::EndTurn)) {
    case AnthropicStopReason::MaxTokens:
    case AnthropicStopReason::StopSequence:
    case AnthropicStopReason::ModelContextWindowExceeded:
      return ItemStatus::Incomplete;
    default:
      return ItemStatus::Completed;
  }
}

}  // namespace

OpenResponsesResponse open_responses_response_header_from_anthropic(
    std::string id, std::string model, ResponseStatus status, std::vector<OutputItem> output,
    std::optional<Usage> usage, std::optional<std::string> incomplete_reason,
    std::optional<ServiceTier> service_tier) {
  OpenResponsesResponse response;
  response.id = std::move(id);
  response.object = "response";
  response.status = status;
  response.model = std::move(model);
  response.output = std::move(output);
  response.usage = std::move(usage);
  // incomplete_details is set only when a reason is given; otherwise it stays absent.
  if (incomplete_reason)
    response.incomplete_details = IncompleteDetails{std::move(*incomplete_reason)};
  response.service_tier = service_tier;
  return response;
}

std::string Converter::item_id(ItemIdKind kind, uint64_t index,
                               std::optional<std::string_view> extra) const {
  // The seed is rebuilt by each message_start, so ids follow the latest response id.
  return item_ids_.id(kind, index, extra);
}

Converter::Events Converter::convert(AnthropicStreamEvent event) {
  using E = AnthropicStreamEvent;
  std::visit(
      [&]<class T>(T& e) {
        if constexpr (std::is_same_v<T, E::MessageStart>) {
          message_start(std::move(e.message));
        } else if constexpr (std::is_same_v<T, E::ContentBlockStart>) {
          block_start(e.index, std::move(e.content_block));
        } else if constexpr (std::is_same_v<T, E::ContentBlockDelta>) {
          block_delta(e.index, std::move(e.delta));
        } else if constexpr (std::is_same_v<T, E::ContentBlockStop>) {
          block_stop(e.index);
        } else if constexpr (std::is_same_v<T, E::MessageDelta>) {
          message_delta(std::move(e));
        } else if constexpr (std::is_same_v<T, E::MessageStop>) {
          message_stop();
        } else if constexpr (std::is_same_v<T, E::Ping>) {
          // A ping produces no content, only whatever keepalive output the builder gives.
          builder_.keepalive();
        } else if constexpr (std::is_same_v<T, E::Error>) {
          error(e.error);
        } else if constexpr (std::is_same_v<T, E::Unknown>) {
          // An unknown event adds a warning and no events.
          warnings().warn("type", WarningAction::Dropped,
                          "unknown Anthropic Messages stream event dropped");
        }
      },
      event.value);
  // Returns the events the handler above put into the builder for this input.
  return builder_.take_events();
}

// ---- The response.

// Starts or restarts the response: the counters, the open item and block and the
// finished items carry on; later item ids take the new id as their seed.
void Converter::message_start(AnthropicResponse message) {
  response_id_ = std::move(message.id);
  // Reseeding here means items opened after a restart take ids from the new response id, while
  // earlier items keep theirs.
  item_ids_ = ItemIdSeed(response_id_);
  model_ = std::move(message.model);
  // Cleared first so a restart that names no tier does not keep the previous one.
  service_tier_.reset();
  // Real streams give the tier only inside the usage.
  std::optional<AnthropicServiceTier> tier = std::move(message.service_tier);
  // The top-level tier wins when both are present; the usage's tier is only the fallback.
  if (!tier) tier = message.usage.service_tier;
  if (tier)
    service_tier_ =
        anthropic_service_tier_into_open_responses(std::move(*tier), warnings(), "service_tier");
  // The usage is converted before message.usage is moved into pending_usage_ on the next line;
  // swapping these two lines would convert a moved-from value.
  Usage usage = open_responses_usage_from_anthropic_usage(message.usage);
  pending_usage_ = std::move(message.usage);
  builder_.start_response(open_responses_response_header_from_anthropic(
      response_id_, model_, ResponseStatus::InProgress, {}, std::move(usage), std::nullopt,
      service_tier_));
}

void Converter::message_delta(AnthropicStreamEvent::MessageDelta delta) {
  if (delta.usage) {
    // The held usage starts from defaults when nothing was held, for example after take_usage
    // cleared it.
    if (!pending_usage_) pending_usage_.emplace();
    lay_message_delta_usage(*pending_usage_, *delta.usage);
  }
  // Replaced on every delta: a delta without a stop reason clears the one an earlier delta gave.
  stop_reason_ = delta.delta.stop_reason;
}

std::optional<Usage> Converter::take_usage() {
  std::optional<Usage> usage;
  // Converted once and then cleared, so a second finish would report no usage.
  if (pending_usage_) usage = open_responses_usage_from_anthropic_usage(*pending_usage_);
  pending_usage_.reset();
  return usage;
}

// An open text block keeps its text and a web search its call; any other open
// block is left as it is, and its item is not part of the output.
void Converter::message_stop() {
  // close_message reads stop_reason_ to set the message status, so it must run before the exchange
  // below clears it. Its done events also come before the searches' and the response's.
  close_message();
  end_unanswered_searches();
  // exchange leaves no stop reason behind for a restarted message.
  std::optional<std::string> reason =
      open_responses_incomplete_reason_from_stop_reason(std::exchange(stop_reason_, std::nullopt));
  // The response is incomplete only when the stop reason maps to an incomplete reason.
  const ResponseStatus status = reason ? ResponseStatus::Incomplete : ResponseStatus::Completed;
  builder_.finish_response(open_responses_response_header_from_anthropic(
      response_id_, model_, status, {}, take_usage(), std::move(reason), service_tier_));
}

void Converter::error(const AnthropicStreamError& error) {
  // This check comes before any change, so the throw leaves the state untouched.
  if (response_id_.empty())
    throw ConvertError::invalid_input("Anthropic error before response started: " + error.message);
  // The message was cut short: it keeps what was streamed of it.
  finish_open_texts();
  // The message is marked incomplete whatever stop reason was seen.
  builder_.close_message(ItemStatus::Incomplete);
  end_unanswered_searches();
  OpenResponsesResponse response = open_responses_response_header_from_anthropic(
      response_id_, model_, ResponseStatus::Failed, {}, take_usage(), std::nullopt, service_tier_);
  response.error = OpenResponsesError{error.type, error.message};
  builder_.finish_response(std::move(response));
}

void Converter::close_message() {
  finish_open_texts();
  // Uses the latest stop reason that message_delta recorded.
  builder_.close_message(message_status(stop_reason_));
}

void Converter::finish_open_texts() {
  // take_all_of removes the text blocks from the table, so a later stop at one of their indexes
  // finds nothing and does nothing.
  for (auto& [index, text] : open_blocks_.take_all_of<TextBlock>()) text_stop(std::move(text));
}

// ---- Blocks.

void Converter::block_start(uint64_t index, AnthropicOutputContentBlock block) {
  auto* known = std::get_if<Known>(&block.value);
  // A block of unknown type opens nothing, so deltas sent at its index are not taken by a block.
  if (!known) {
    warnings().warn("content_block", WarningAction::Dropped, "unknown content block type");
    return;
  }
  std::visit(
      [&]<class T>(T& b) {
        if constexpr (std::is_same_v<T, Known::Text>)
          text_start(index, std::move(b));
        else if constexpr (std::is_same_v<T, Known::ToolUse>)
          tool_use_start(index, std::move(b));
        else if constexpr (std::is_same_v<T, Known::Thinking>)
          thinking_start(index);
        else if constexpr (std::is_same_v<T, Known::RedactedThinking>)
          redacted_thinking_start(index, std::move(b.data));
        else if constexpr (std::is_same_v<T, Known::ServerToolUse>)
          server_tool_use_start(index, std::move(b));
        else if constexpr (std::is_same_v<T, Known::WebSearchToolResult>)
          web_search_result_start(index, std::move(b));
        else if constexpr (std::is_same_v<T, Known::ToolSearchToolResult>)
          tool_search_result_start(index, std::move(b));
      },
      known->value);
}

// Text goes to the open message item, a tool call's input to its call and
// thinking to the open reasoning item; the event builder gathers what it streams.
void Converter::block_delta(uint64_t index, AnthropicStreamDelta delta) {
  // apply hands the delta to the block open at index only for the block and delta pairs listed
  // here; any other pair, or an index with no open block, leaves the delta untaken.
  const AnthropicDeltaFate fate = open_blocks_.apply(
      index, delta,
      overloaded{
          [&](TextBlock& b, Delta::TextDelta& d) {
            // Counted before the text is moved. For example, after the delta "Hello" a following
            // citation records position 5 in char_count's units.
            b.chars += char_count(d.text);
            builder_.output_text_delta(b.content_index, std::move(d.text));
          },
          [&](TextBlock& b, Delta::CitationsDelta& d) {
            b.citations.push_back({b.chars, std::move(d.citation)});
          },
          [&](ToolUseBlock& b, Delta::InputJsonDelta& d) {
            // The arguments are kept in the block as well as streamed, so tool_use_stop has the
            // whole input text.
            b.arguments += d.partial_json;
            builder_.function_call_arguments_delta(b.item_id, b.output_index,
                                                   std::move(d.partial_json));
          },
          [&](WebSearchCallBlock& b, Delta::InputJsonDelta& d) { b.arguments += d.partial_json; },
          [&](ToolSearchCallBlock& b, Delta::InputJsonDelta& d) { b.arguments += d.partial_json; },
          [&](ThinkingBlock&, Delta::ThinkingDelta& d) {
            // Every thinking delta goes to summary part 0 of the open reasoning item.
            builder_.summary_text_delta(0, std::move(d.thinking));
          },
          [&](ThinkingBlock& b, Delta::SignatureDelta& d) { b.signature += d.signature; },
      });
  if (fate != AnthropicDeltaFate::Taken) unplaced_delta(index, std::move(delta));
}

// Text that names no text block goes to the latest part of the message item; a
// citation is dropped with a warning, the other kinds silently.
void Converter::unplaced_delta(uint64_t index, AnthropicStreamDelta delta) {
  if (auto* text = std::get_if<Delta::TextDelta>(&delta.value)) {
    const uint64_t count = builder_.content_part_count();
    // Text goes to the last content part, or to part 0 when the item has none.
    builder_.output_text_delta(count ? count - 1 : 0, std::move(text->text));
  } else if (auto* citation = std::get_if<Delta::CitationsDelta>(&delta.value)) {
    static constexpr std::string_view block_names[] = {"text",
                                                       "tool_use",
                                                       "thinking",
                                                       "redacted_thinking",
                                                       "server_tool_use(web_search)",
                                                       "web_search_tool_result",
                                                       "server_tool_use(tool_search)"};
    // Ties each name to the OpenBlock alternative at the same position, so adding a block kind
    // without a name fails to compile.
    static_assert(std::size(block_names) == std::variant_size_v<OpenBlock>);
    const OpenBlock* open = open_blocks_.find(index);
    // The warning names the citation's kind and the kind of block open at index, or "none".
    warnings().warn("content_block_delta", WarningAction::Dropped,
                    "citations_delta (" +
                        std::string(AnthropicCitation::tags[citation->citation.value.index()]) +
                        ") received for non-text block (" +
                        std::string(open ? block_names[open->index()] : "none") + "), dropped");
  } else if (std::holds_alternative<Delta::Unknown>(delta.value)) {
    // Other delta kinds that no block took, such as a signature sent to a text block, are dropped
    // without a warning.
    warnings().warn("content_block_delta.delta.type", WarningAction::Dropped,
                    "unknown Anthropic Messages stream delta dropped");
  }
}

void Converter::block_stop(uint64_t index) {
  // take removes the block, so a second stop at the same index, or a stop for an index never
  // opened, does nothing.
  std::optional<OpenBlock> open = open_blocks_.take(index);
  if (!open) return;
  std::visit(
      [&]<class T>(T& b) {
        if constexpr (std::is_same_v<T, TextBlock>)
          text_stop(std::move(b));
        else if constexpr (std::is_same_v<T, ToolUseBlock>)
          tool_use_stop(std::move(b));
        else if constexpr (std::is_same_v<T, ThinkingBlock>)
          thinking_stop(std::move(b));
        else if constexpr (std::is_same_v<T, WebSearchCallBlock>)
          web_search_stop(index, std::move(b));
        else if constexpr (std::is_same_v<T, ToolSearchCallBlock>)
          tool_search_stop(std::move(b));
        // The other blocks finished at their start.
      },
      *open);
}

void Converter::open_block(uint64_t index, OpenBlock block) {
  open_blocks_.open(index, std::move(block));
}

// ---- Text blocks: parts of the one open message item.

// The start's own text is not content: only the deltas are.
void Converter::text_start(uint64_t index, Known::Text block) {
  TextBlock text;
  // A citation given at the start has no delta position, so it gets no span hint.
  for (AnthropicCitation& citation : block.citations)
    text.citations.push_back({std::nullopt, std::move(citation)});
  // The first text block opens the message item, which takes its id from the next output index;
  // later text blocks add parts to that item.
  if (!builder_.message_open())
    builder_.open_message(item_id(ItemIdKind::Message, builder_.next_output_index()));
  text.content_index = builder_.add_content_part(ContentPart{ContentPart::OutputText{}});
  open_block(index, std::move(text));
}

void Converter::text_stop(TextBlock block) {
  std::vector<AnthropicCitation> citations;
  std::vector<std::optional<CitationSpanHint>> hints;
  citations.reserve(block.citations.size());
  hints.reserve(block.citations.size());
  // citations and hints are parallel vectors. A citation brought by a delta at position 5, in a
  // block that ended with 12 characters, gets the hint {5, 12}.
  for (PendingCitation& pending : block.citations) {
    citations.push_back(std::move(pending.citation));
    hints.push_back(pending.delta_position
                        ? std::optional(CitationSpanHint{*pending.delta_position, block.chars})
                        : std::nullopt);
  }
  // The part's whole text is passed so that spans can be placed; the last argument is the warning
  // text used for citations that become no annotation.
  std::vector<Annotation> annotations = open_responses_annotations_from_citations(
      citations, hints, builder_.content_part_text(block.content_index), warnings(),
      "non-URL citation type or no generated text span available");
  builder_.finish_output_text(block.content_index, std::move(annotations));
}

}  // namespace vantorel
