// The thinking text of a reasoning item's summary, whole or part by part: what a
// response and a stream into Anthropic put in a thinking block.
#pragma once

#include <string>
#include <vector>

#include "open_responses/content.h"

namespace vantorel {

// The thinking text of a reasoning summary: its text and summary_text parts,
// one per line; other parts are skipped.
std::string reasoning_summary_text(const std::vector<ContentPart>& summary);

// What a summary part adds to that thinking text (none for the skipped parts), and
// what stands between two parts: a stream joins its parts the same way.
const std::string* reasoning_summary_part_text(const ContentPart& part);
inline constexpr char reasoning_summary_separator = '\n';

}  // namespace vantorel
