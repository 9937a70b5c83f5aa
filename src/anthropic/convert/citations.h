// Anthropic citations as Open Responses annotations, placed by character position.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "anthropic/citations.h"
#include "convert/char_positions.h"
#include "convert/warning.h"
#include "open_responses/content.h"

namespace vantorel {

// Character positions (Unicode scalar values) in the text a citation belongs to.
struct CitationSpanHint {
  uint64_t start = 0;
  uint64_t end = 0;
};

// The citations of one text block placed in its text, in order. A url citation
// spans where its cited text first stands after its hint's start (from the
// beginning, without a hint or when none stands there), else its hint within
// the text, else the whole text. A citation of another kind, or one on an empty
// text, gives none and is recorded as a dropped "citation" with `dropped`.
// `hints` is empty or holds one hint per citation. The text is counted and
// searched once for the whole block, so the cost stays about linear in the text
// and the cited texts however many citations there are.
std::vector<Annotation> open_responses_annotations_from_citations(
    std::span<AnthropicCitation> citations, std::span<const std::optional<CitationSpanHint>> hints,
    std::string_view text, WarningContext& warnings, std::string_view dropped);

}  // namespace vantorel
