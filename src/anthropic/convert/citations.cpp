#include "anthropic/convert/citations.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

namespace vantorel {

namespace {

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte offset of character position `chars`; npos when the text is shorter.
size_t byte_offset_of_char(std::string_view text, uint64_t chars) {
  size_t i = 0;
  for (; i < text.size(); ++i) {
    if (is_utf8_continuation(text[i])) continue;
    if (chars == 0) return i;
    --chars;
  }
  return chars == 0 ? text.size() : std::string_view::npos;
}

}  // namespace

uint64_t char_count(std::string_view text) {
  uint64_t n = 0;
  for (char c : text) n += !is_utf8_continuation(c);
  return n;
}

std::optional<Annotation> open_responses_annotation_from_anthropic_citation(
    AnthropicCitation citation, std::string_view text, std::optional<CitationSpanHint> hint) {
  auto* location = std::get_if<AnthropicCitation::WebSearchResultLocation>(&citation.value);
  if (!location) return std::nullopt;
  const std::string& cited = location->cited_text;
  std::optional<std::pair<uint64_t, uint64_t>> span;
  if (!cited.empty()) {
    size_t found = std::string_view::npos;
    if (hint) {
      size_t from = byte_offset_of_char(text, hint->start);
      if (from != std::string_view::npos && from < text.size()) found = text.find(cited, from);
    }
    if (found == std::string_view::npos) found = text.find(cited);
    if (found != std::string_view::npos) {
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
      uint64_t start = std::min(hint->start, n);
      span = {start, std::max(std::min(hint->end, n), start)};
    }
  }
  return Annotation{Annotation::UrlCitation{std::move(location->url),
                                            std::move(location->title).value_or(""), span->first,
                                            span->second}};
}

}  // namespace vantorel
