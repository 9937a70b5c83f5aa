// Anthropic citations as Open Responses annotations, placed by character position.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "anthropic/citations.h"
#include "open_responses/content.h"

namespace vantorel {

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

}  // namespace vantorel
