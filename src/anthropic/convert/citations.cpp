#include "anthropic/convert/citations.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "convert/substring_search.h"

namespace vantorel {

namespace {

using Location = AnthropicCitation::WebSearchResultLocation;
using Span = std::pair<uint64_t, uint64_t>;

// The span of a citation whose cited text is not found: the whole text, or the
// hint within it; none on an empty text.
std::optional<Span> span_without_cited_text(std::string_view text, CharPositions& chars,
                                            const std::optional<CitationSpanHint>& hint) {
  if (text.empty()) return std::nullopt;
  const uint64_t n = chars.size();
  if (!hint) return Span{0, n};
  const uint64_t start = std::min(hint->start, n);
  return Span{start, std::max(std::min(hint->end, n), start)};
}

}  // namespace

std::vector<Annotation> open_responses_annotations_from_citations(
    std::span<AnthropicCitation> citations, std::span<const std::optional<CitationSpanHint>> hints,
    std::string_view text, WarningContext& warnings, std::string_view dropped) {
  auto hint = [&](size_t i) { return hints.empty() ? std::nullopt : hints[i]; };
  std::optional<CharPositions> chars;  // made at the first url citation
  // The cited texts to find, in citation order: from the hint's start when it
  // lies inside the text, else from the beginning.
  std::vector<NeedleSearch> searches;
  for (size_t i = 0; i < citations.size(); ++i) {
    auto* location = std::get_if<Location>(&citations[i].value);
    if (!location) continue;
    if (!chars) chars.emplace(text);
    if (location->cited_text.empty()) continue;
    size_t from = 0;
    if (auto h = hint(i)) {
      const size_t at = chars->byte_of(h->start);
      if (at < text.size()) from = at;
    }
    searches.push_back({location->cited_text, from});
  }
  find_first_occurrences(text, searches);

  std::vector<Annotation> annotations;
  annotations.reserve(citations.size());
  auto search = searches.begin();
  for (size_t i = 0; i < citations.size(); ++i) {
    auto* location = std::get_if<Location>(&citations[i].value);
    std::optional<Span> span;
    if (location && !location->cited_text.empty()) {
      if (search->found != std::string_view::npos) {
        const uint64_t start = chars->chars_before(search->found);
        span = Span{start, start + char_count(search->needle)};
      }
      ++search;
    }
    if (location && !span) span = span_without_cited_text(text, *chars, hint(i));
    if (!span) {
      warnings.warn("citation", WarningAction::Dropped, std::string(dropped));
      continue;
    }
    annotations.push_back(Annotation{
        Annotation::UrlCitation{std::move(location->url), std::move(location->title).value_or(""),
                                span->first, span->second}});
  }
  return annotations;
}

}  // namespace vantorel
