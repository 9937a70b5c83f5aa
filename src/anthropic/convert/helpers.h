// What every conversion between Anthropic Messages and Open Responses shares:
// the conversion context, and the small mappings between the two dialects'
// records (data URLs and media types, documents and search results, web search
// results, citations, stop reasons, usage, service tiers).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "anthropic/citations.h"
#include "anthropic/content_blocks.h"
#include "anthropic/names.h"
#include "anthropic/search_results.h"
#include "anthropic/sources.h"
#include "anthropic/tool_result.h"
#include "anthropic/usage.h"
#include "convert/format.h"
#include "convert/warning.h"
#include "json/value.h"
#include "open_responses/content.h"
#include "open_responses/enums.h"
#include "open_responses/usage.h"

namespace vantorel {

// What one request, response or stream conversion carries. Only the warnings
// change during a conversion; the rest is the same in every context but
// `strip_encrypted_reasoning`, which only the request conversions take from the
// caller's options.
struct AnthropicConversionContext {
  WarningContext warning_context;
  bool strip_encrypted_reasoning = false;

  AnthropicConversionContext() = default;
  // A request conversion's context: the caller's options, absent counting as false.
  explicit AnthropicConversionContext(const std::optional<ConversionConfig>& options)
      : strip_encrypted_reasoning(options && options->strip_encrypted_reasoning) {}

  // A thinking budget divided by max_tokens is compared with these ratios to
  // pick an effort; levels 1..5 stand for minimal, low, medium, high, xhigh.
  static constexpr std::array<std::pair<uint64_t, double>, 5> effort_budget_ratios{
      {{1, 0.05}, {2, 0.1}, {3, 0.25}, {4, 0.5}, {5, 0.8}}};
  static constexpr std::string_view versioned_web_search_type = "web_search_20260209";
  static constexpr std::string_view web_search_type = "web_search";
  static constexpr std::string_view versioned_tool_search_type = "tool_search_tool_bm25_20251119";
  static constexpr std::string_view tool_search_type = "tool_search_tool_bm25";
  // Anthropic requires max_tokens; an Open Responses request may leave it out.
  static constexpr uint64_t default_max_tokens = 32000;
};

// Whether the model accepts system messages in the middle of the conversation.
bool supports_mid_conversation_system(std::string_view model);

// "application/pdf" for a name ending in ".pdf" (before any query), else "text/plain".
std::string_view media_type_from_filename(std::string_view name);

// An image source as one URL: a URL source's URL, or a base64 data URL.
std::string data_url_from_source(ImageSource source);

// The pieces of a "data:" URL; `warning` is for the caller to record.
struct DataUrlParts {
  std::string data;
  std::string media_type;
  std::optional<std::string_view> warning;
};

constexpr std::string_view kMalformedDataUrl =
    "malformed data URL: missing ;base64, segment, using empty data";

// None when the text is not a data URL (the caller keeps the text).
std::optional<DataUrlParts> parse_data_url(std::string_view url);

// The document source of an Open Responses file part: its URL, else its data.
// A data URL gives its own data and media type; a malformed one records
// {"file", Changed, ...} under the caller's path. Data that is not a PDF and
// encodes UTF-8 text gives a text source.
std::optional<DocumentSource> document_source_from_file(std::optional<std::string> file_url,
                                                        std::optional<std::string> file_data,
                                                        const std::optional<std::string>& filename,
                                                        WarningContext& warnings);

// The title, then every entry's text, joined with line feeds.
InputContentPart open_responses_text_from_search_result(
    std::string title, std::vector<AnthropicSearchResultText> content);

// A file part (inline data as a data URL) or, for a content source, a text part.
InputContentPart open_responses_part_from_document(DocumentSource source,
                                                   std::optional<std::string> title);

// The status and sources of a web search call. Any error (an error entry, or
// the lone error object of a failed search) fails the call with no sources.
std::pair<WebSearchCallStatus, std::vector<WebSearchSource>>
open_responses_sources_from_web_search_results(AnthropicWebSearchToolResultContent results,
                                               WarningContext& warnings);

// The number of characters (Unicode scalar values) in valid UTF-8 text.
uint64_t char_count(std::string_view text);

// Character positions (Unicode scalar values) in the text a citation belongs to.
struct CitationSpanHint {
  uint64_t start = 0;
  uint64_t end = 0;
};

// A url_citation placed in `text`; none for other citation kinds, or when the
// text is empty and the cited text cannot be found.
std::optional<Annotation> open_responses_annotation_from_anthropic_citation(
    AnthropicCitation citation, std::string_view text, std::optional<CitationSpanHint> hint);

// "max_output_tokens" for output cut short (by max_tokens or the context window),
// "stop_sequence", "pause_turn", or "content_filter" for a refusal; none for a
// finished turn.
std::optional<std::string> open_responses_incomplete_reason_from_stop_reason(
    std::optional<AnthropicStopReason> stop_reason);

// Input counts include the cache reads and writes, which Anthropic counts apart;
// sums stop at the largest count.
Usage open_responses_usage_from_anthropic_usage(const AnthropicUsage& usage);

// Function-call arguments as a tool input, which Anthropic takes only as an
// object: text that is not one JSON object records {field, Changed, ...} and
// gives {}.
JsonValue anthropic_tool_input_from_arguments(std::string_view arguments, WarningContext& warnings,
                                              std::string_view field);

// The query of a web search server tool call: the input's "query" text, moved out.
std::optional<std::string> web_search_query_from_input(JsonValue& input);

// Whether a server tool call is a tool search ("tool_search_tool_bm25", "..._regex").
inline bool is_tool_search_name(std::string_view name) {
  return name.starts_with("tool_search_tool");
}

// The server tool calls of Anthropic content whose result blocks have not come yet.
struct AnthropicPendingServerTools {
  struct WebSearch {
    std::string id;
    std::optional<std::string> query;
  };
  struct ToolSearch {
    std::string id;
    JsonValue input;
  };
  std::optional<WebSearch> web_search;
  std::optional<ToolSearch> tool_search;

  // Holds a web search or tool search call until its result; any other server
  // tool is dropped with {"server_tool_use", Dropped, ...}.
  void hold(std::string id, const std::string& name, JsonValue input, WarningContext& warnings);
  // The held web search's query when its id is the result's; the held call is
  // used up either way.
  std::optional<std::string> take_web_search_query(std::string_view tool_use_id);
};

// auto, standard and priority by name; the texts "flex", "default" and
// "standard_only" (what requests ask for) as the hub's tiers; any other text is
// dropped with a warning under `field`.
std::optional<ServiceTier> anthropic_service_tier_into_open_responses(AnthropicServiceTier tier,
                                                                      WarningContext& warnings,
                                                                      std::string_view field);

}  // namespace vantorel
