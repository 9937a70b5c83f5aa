/*
 * Joins a reasoning summary into one thinking text, keeping only its text and summary_text parts,
 * with the separator between consecutive kept parts.
 */
#include "anthropic/convert/reasoning_summary_text.h"

#include <variant>

namespace vantorel {

const std::string* reasoning_summary_part_text(const ContentPart& part) {
  if (const auto* t = std::get_if<ContentPart::Text>(&part.value)) return &t->text;
  if (const auto* s = std::get_if<ContentPart::SummaryText>(&part.value)) return &s->text;
  return nullptr;
}

std::string reasoning_summary_text(const std::vector<ContentPart>& summary) {
  std::string out;
  bool first = true;
  for (const ContentPart& part : summary) {
    const std::string* text = reasoning_summary_part_text(part);
    if (!text) continue;
    // The separator goes only between kept parts, so a skipped part adds no empty line: "a", a
    // skipped part, "b" gives "a\nb".
    if (!first) out += reasoning_summary_separator;
    out += *text;
    first = false;
  }
  return out;
}

}  // namespace vantorel
