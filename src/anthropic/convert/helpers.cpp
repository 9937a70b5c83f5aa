/*
 * Converts single records between Anthropic Messages and Open Responses in both directions: data
 * URLs and document sources, search results, web search results, citations, stop reasons, usage,
 * tool inputs and service tiers. Most functions take their input by value and move its strings
 * out. When a conversion loses or replaces information, it records a warning on the caller's
 * WarningContext instead of failing. Citation placement works in Unicode character positions, so
 * the UTF-8 helpers at the top convert between byte offsets and character counts.
 * AnthropicPendingServerTools holds at most one web search and one tool search call at a time, and
 * the result that follows a web search claims its query once.
 */
#include "anthropic/convert/helpers.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "convert/base64.h"
#include "de/describe.h"
#include "json/error.h"
#include "json/reader.h"

namespace vantorel {

namespace {

constexpr std::string_view kMidConversationSystemModel = "claude-opus-4-8";
// The first occurrence of this marker splits a data URL: everything before it is the media type,
// parameters included, and everything after it is the data.
constexpr std::string_view kBase64Marker = ";base64,";

// A UTF-8 continuation byte has the bit pattern 10xxxxxx; every other byte starts a character, so
// counting the others counts characters.
bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte offset of character position `chars`; npos when the text is shorter.
size_t byte_offset_of_char(std::string_view text, uint64_t chars) {
  // Each lead byte uses up one of `chars`, and the offset returned is the first lead byte reached
  // once none are left. In "héllo", where é is two bytes, position 2 gives byte 3, position 5
  // gives 6 (the end), and position 6 gives npos.
  size_t i = 0;
  for (; i < text.size(); ++i) {
    if (is_utf8_continuation(text[i])) continue;
    if (chars == 0) return i;
    --chars;
  }
  return chars == 0 ? text.size() : std::string_view::npos;
}

std::string inline_data_url(std::string_view media_type, std::string_view base64_data) {
  std::string url;
  url.reserve(5 + media_type.size() + kBase64Marker.size() + base64_data.size());
  url += "data:";
  url += media_type;
  url += kBase64Marker;
  url += base64_data;
  return url;
}

}  // namespace

// Valid UTF-8 is assumed: each byte that is not a continuation byte counts as one character, so
// "héllo" counts 5 though it is 6 bytes.
uint64_t char_count(std::string_view text) {
  uint64_t n = 0;
  for (char c : text) n += !is_utf8_continuation(c);
  return n;
}

bool supports_mid_conversation_system(std::string_view model) {
  // A name with a slash is rejected outright, and a name shorter than the prefix cannot match it.
  if (model.empty() || model.find('/') != std::string_view::npos) return false;
  if (model.size() < kMidConversationSystemModel.size()) return false;
  std::string lower(model);
  // Only ASCII letters are lowered; the copy leaves the caller's name untouched.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string_view name = lower;
  // After the prefix, the name must end or go on with a dash. So a dash-suffixed variant passes,
  // while the prefix followed directly by a digit does not.
  if (!name.starts_with(kMidConversationSystemModel)) return false;
  return name.size() == kMidConversationSystemModel.size() ||
         name[kMidConversationSystemModel.size()] == '-';
}

std::string_view media_type_from_filename(std::string_view name) {
  // Anything from the first '?' is dropped, so "report.pdf?x=1" is a PDF. The extension after the
  // last dot must be exactly lowercase "pdf", so "report.PDF" gives text/plain.
  name = name.substr(0, name.find('?'));
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && name.substr(dot + 1) == "pdf") return "application/pdf";
  return "text/plain";
}

std::string data_url_from_source(ImageSource source) {
  // The source is taken by value, so a URL is moved out rather than copied, and base64 data is
  // wrapped as a data URL.
  return std::visit(
      overloaded{
          [](ImageSource::Url& s) { return std::move(s.url); },
          [](ImageSource::Base64& s) { return inline_data_url(s.media_type, s.data); },
      },
      source.value);
}

std::optional<DataUrlParts> parse_data_url(std::string_view url) {
  // Text without the "data:" prefix is not a data URL at all. A data URL without the base64 marker
  // gives empty data, a generic media type and the warning.
  if (!url.starts_with("data:")) return std::nullopt;
  std::string_view rest = url.substr(5);
  size_t marker = rest.find(kBase64Marker);
  if (marker == std::string_view::npos)
    return DataUrlParts{"", "application/octet-stream", kMalformedDataUrl};
  // The media type is whatever lies between "data:" and the marker. It may be empty
  // ("data:;base64,QUJD" gives "" and "QUJD") or carry parameters ("text/plain;charset=utf-8").
  return DataUrlParts{std::string(rest.substr(marker + kBase64Marker.size())),
                      std::string(rest.substr(0, marker)), std::nullopt};
}

std::optional<DocumentSource> document_source_from_file(std::optional<std::string> file_url,
                                                        std::optional<std::string> file_data,
                                                        const std::optional<std::string>& filename,
                                                        WarningContext& warnings) {
  // A URL wins when both a URL and data are given; with neither there is no source.
  if (file_url) return DocumentSource{DocumentSource::Url{std::move(*file_url)}};
  if (!file_data) return std::nullopt;
  auto named_media_type = [&] {
    return std::string(filename ? media_type_from_filename(*filename) : "text/plain");
  };
  DocumentSource::Base64 source;
  if (auto parts = parse_data_url(*file_data)) {
    // Open Responses and Chat clients send files as data URLs; Anthropic wants
    // the bare base64 data and the media type apart.
    if (parts->warning) warnings.warn("file", WarningAction::Changed, std::string(*parts->warning));
    source.data = std::move(parts->data);
    // An empty media type in the data URL defers to the filename, and without a filename to
    // text/plain.
    source.media_type =
        parts->media_type.empty() ? named_media_type() : std::move(parts->media_type);
  } else {
    source.data = std::move(*file_data);
    source.media_type = named_media_type();
  }
  // Anthropic reads only PDFs as base64 documents; a text file goes as text.
  if (source.media_type != "application/pdf")
    if (auto text = text_from_base64(source.data))
      return DocumentSource{DocumentSource::PlainText{std::move(*text), "text/plain"}};
  // A PDF, or data that text_from_base64 does not turn into text, stays base64 with its media
  // type.
  return DocumentSource{std::move(source)};
}

InputContentPart open_responses_text_from_search_result(
    std::string title, std::vector<AnthropicSearchResultText> content) {
  // The title comes first, then each entry's text on its own line; with no entries the text is
  // just the title.
  std::string text = std::move(title);
  for (const auto& entry : content) {
    text += '\n';
    text += entry.text;
  }
  return InputContentPart{InputContentPart::Text{std::move(text)}};
}

InputContentPart open_responses_part_from_document(DocumentSource source,
                                                   std::optional<std::string> title) {
  // Inline data travels as a data URL, which is what Open Responses file parts hold.
  auto file = [&](std::optional<std::string> data, std::optional<std::string> url) {
    // Only one branch runs per visit, so `title` is moved at most once.
    return InputContentPart{
        InputContentPart::File{std::move(title), std::move(data), std::move(url)}};
  };
  return std::visit(
      overloaded{
          [&](DocumentSource::Base64& s) {
            return file(inline_data_url(s.media_type, s.data), std::nullopt);
          },
          [&](DocumentSource::PlainText& s) {
            // Plain text is base64-encoded again so it can travel as a data URL, like a base64
            // document.
            std::string encoded;
            append_base64(s.data, encoded);
            return file(inline_data_url(s.media_type, encoded), std::nullopt);
          },
          [&](DocumentSource::Url& s) { return file(std::nullopt, std::move(s.url)); },
          [&](DocumentSource::Content& s) {
            if (auto* text = std::get_if<std::string>(&s.content.value))
              return InputContentPart{InputContentPart::Text{std::move(*text)}};
            std::string joined;
            // `first` puts a line feed only between kept text blocks, so non-text blocks leave no
            // empty lines; with no text blocks the text is empty.
            bool first = true;
            for (auto& block : std::get<std::vector<AnthropicInputContentBlock>>(s.content.value)) {
              auto* text = std::get_if<AnthropicInputContentBlock::Text>(&block.value);
              if (!text) continue;
              if (!first) joined += '\n';
              joined += text->text;
              first = false;
            }
            return InputContentPart{InputContentPart::Text{std::move(joined)}};
          },
      },
      source.value);
}

std::pair<WebSearchCallStatus, std::vector<WebSearchSource>>
open_responses_sources_from_web_search_results(AnthropicWebSearchToolResultContent results,
                                               WarningContext& warnings) {
  auto* items = std::get_if<std::vector<AnthropicWebSearchToolResultItem>>(&results.value);
  // Content that is not a list of items is the lone error object of a failed search.
  if (!items) return {WebSearchCallStatus::Failed, {}};
  // One error entry fails the whole call and discards any results beside it.
  for (const auto& item : *items)
    if (std::holds_alternative<AnthropicWebSearchToolResultError>(item.value))
      return {WebSearchCallStatus::Failed, {}};
  constexpr std::string_view kNotCarried = "not supported in Open Responses";
  std::vector<WebSearchSource> sources;
  sources.reserve(items->size());
  for (auto& item : *items) {
    // No error is left at this point, so every item is a result and std::get cannot throw.
    auto& result = std::get<AnthropicWebSearchResult>(item.value);
    // Each result records its own warnings, so three titled results give three title warnings.
    // Only the URL is carried, as a source of type "url".
    if (!result.title.empty())
      warnings.warn("web_search_result.title", WarningAction::Dropped, std::string(kNotCarried));
    if (!result.encrypted_content.empty())
      warnings.warn("web_search_result.encrypted_content", WarningAction::Dropped,
                    std::string(kNotCarried));
    if (result.page_age)
      warnings.warn("web_search_result.page_age", WarningAction::Dropped, std::string(kNotCarried));
    sources.push_back(WebSearchSource{"url", std::move(result.url)});
  }
  return {WebSearchCallStatus::Completed, std::move(sources)};
}

std::optional<Annotation> open_responses_annotation_from_anthropic_citation(
    AnthropicCitation citation, std::string_view text, std::optional<CitationSpanHint> hint) {
  auto* location = std::get_if<AnthropicCitation::WebSearchResultLocation>(&citation.value);
  if (!location) return std::nullopt;
  const std::string& cited = location->cited_text;
  std::optional<std::pair<uint64_t, uint64_t>> span;
  if (!cited.empty()) {
    size_t found = std::string_view::npos;
    // The hint's character start becomes a byte offset, so cited text that appears more than once
    // resolves to the occurrence at or after the hint. A hint at or past the end skips this
    // search.
    if (hint) {
      size_t from = byte_offset_of_char(text, hint->start);
      if (from != std::string_view::npos && from < text.size()) found = text.find(cited, from);
    }
    // Without a hint, or when nothing matches after it, the first occurrence anywhere is used.
    if (found == std::string_view::npos) found = text.find(cited);
    if (found != std::string_view::npos) {
      // Byte offsets become character positions: the span starts after the characters before the
      // match and runs as long as the cited text does in characters.
      uint64_t start = char_count(text.substr(0, found));
      span = {start, start + char_count(cited)};
    }
  }
  if (!span) {
    if (text.empty()) return std::nullopt;
    uint64_t n = char_count(text);
    if (!hint) {
      span = {0, n};
    } else {
      // For a 10-character text, a hint of {8, 20} gives {8, 10} and {12, 5} gives {10, 10}: start
      // is capped at the length, and end lies between start and the length.
      uint64_t start = std::min(hint->start, n);
      span = {start, std::max(std::min(hint->end, n), start)};
    }
  }
  // A missing title becomes an empty string.
  return Annotation{Annotation::UrlCitation{std::move(location->url),
                                            std::move(location->title).value_or(""), span->first,
                                            span->second}};
}

std::optional<std::string> open_responses_incomplete_reason_from_stop_reason(
    std::optional<AnthropicStopReason> stop_reason) {
  if (!stop_reason) return std::nullopt;
  // A full context window also reads as max_output_tokens. end_turn, tool_use and any other reason
  // give none.
  switch (*stop_reason) {
    case AnthropicStopReason::MaxTokens:
    case AnthropicStopReason::ModelContextWindowExceeded:
      return "max_output_tokens";
    case AnthropicStopReason::StopSequence:
      return "stop_sequence";
    case AnthropicStopReason::PauseTurn:
      return "pause_turn";
    case AnthropicStopReason::Refusal:
      return "content_filter";
    default:
      return std::nullopt;
  }
}

Usage open_responses_usage_from_anthropic_usage(const AnthropicUsage& usage) {
  // A count past the maximum stays there rather than wrapping round to a small one.
  auto add = [](uint64_t a, uint64_t b) {
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<uint64_t>::max() : sum;
  };
  // The hub's input includes the cache writes and reads that Anthropic counts apart. For example,
  // input 100, 20 written and 30 read give input 150; with 50 output, the total is 200.
  uint64_t cache_write = usage.cache_creation_input_tokens.value_or(0);
  uint64_t cache_read = usage.cache_read_input_tokens.value_or(0);
  Usage out;
  out.input_tokens = add(add(usage.input_tokens, cache_write), cache_read);
  out.output_tokens = usage.output_tokens;
  out.total_tokens = add(out.input_tokens, out.output_tokens);
  InputTokensDetails input_details;
  // cached_tokens is always set, even to zero; cache_write_tokens is set only when some tokens
  // were written.
  input_details.cached_tokens = cache_read;
  if (cache_write != 0) input_details.cache_write_tokens = cache_write;
  out.input_tokens_details = input_details;
  OutputTokensDetails output_details;
  if (usage.output_tokens_details)
    output_details.reasoning_tokens = usage.output_tokens_details->thinking_tokens;
  out.output_tokens_details = output_details;
  return out;
}

JsonValue anthropic_tool_input_from_arguments(std::string_view arguments, WarningContext& warnings,
                                              std::string_view field) {
  // The message starts as the one for the non-object case and is replaced only on a parse error.
  // So "[1]" and "not json" record different warnings, but both give {}.
  const char* problem = "tool input must be a JSON object, replaced with empty object";
  try {
    JsonValue input = parse_json_value(arguments);
    if (input.is_object()) return input;
  } catch (const JsonError&) {
    problem = "malformed JSON arguments, replaced with empty object";
  }
  warnings.warn(field, WarningAction::Changed, problem);
  return JsonValue(JsonObject{});
}

std::optional<std::string> web_search_query_from_input(JsonValue& input) {
  // A missing or non-string query gives none. A string query is moved out of `input`, which is why
  // `input` is taken by non-const reference.
  JsonValue* query = input.find("query");
  if (!query || !query->is_string()) return std::nullopt;
  return std::move(query->as_string());
}

void AnthropicPendingServerTools::hold(std::string id, const std::string& name, JsonValue input,
                                       WarningContext& warnings) {
  // Only the unversioned web search name matches here, while tool searches match by prefix. Each
  // kind has one slot, so holding a second call of the same kind replaces the first.
  if (name == AnthropicConversionContext::web_search_type) {
    web_search = WebSearch{std::move(id), web_search_query_from_input(input)};
  } else if (is_tool_search_name(name)) {
    tool_search = ToolSearch{std::move(id), std::move(input)};
  } else {
    warnings.warn("server_tool_use", WarningAction::Dropped,
                  "unsupported server tool '" + name + "'");
  }
}

std::optional<std::string> AnthropicPendingServerTools::take_web_search_query(
    std::string_view tool_use_id) {
  // The held call is cleared even when the ids differ, so a result with another id gets no query
  // and the held query is discarded.
  std::optional<std::string> query;
  if (web_search && web_search->id == tool_use_id) query = std::move(web_search->query);
  web_search.reset();
  return query;
}

std::optional<ServiceTier> anthropic_service_tier_into_open_responses(AnthropicServiceTier tier,
                                                                      WarningContext& warnings,
                                                                      std::string_view field) {
  // Known tiers map by name: auto to Auto, standard to Default, priority to Priority.
  if (auto* known = std::get_if<AnthropicKnownServiceTier>(&tier.value)) {
    switch (*known) {
      case AnthropicKnownServiceTier::Auto:
        return ServiceTier::Auto;
      case AnthropicKnownServiceTier::Standard:
        return ServiceTier::Default;
      case AnthropicKnownServiceTier::Priority:
        return ServiceTier::Priority;
    }
  }
  // Any other tier holds its text: "flex" maps to Flex, and "default" and "standard_only" map to
  // Default.
  const std::string& text = std::get<std::string>(tier.value);
  if (text == "flex") return ServiceTier::Flex;
  if (text == "default" || text == "standard_only") return ServiceTier::Default;
  warnings.warn(field, WarningAction::Dropped, "unknown Anthropic service_tier '" + text + "'");
  return std::nullopt;
}

}  // namespace vantorel
