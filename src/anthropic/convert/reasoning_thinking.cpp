/*
 * Builds what an Anthropic thinking block is made from out of a reasoning item: its thinking text
 * and its encrypted content. Output items use their summary, or else their raw reasoning text;
 * input items use only their summary. Empty encrypted content and empty signatures both become
 * none.
 */
#include "anthropic/convert/reasoning_thinking.h"

#include <utility>
#include <variant>
#include <vector>

namespace vantorel {

namespace {

const std::string* summary_part_text(const SummaryContent& part) { return &part.text; }

const std::string* summary_part_text(const ContentPart& part) {
  return reasoning_summary_part_text(part);
}

// One joiner serves both summary part types; as with the separator rule, parts "a" and "b" give
// "a\nb".
template <class Part>
std::string summary_text(const std::vector<Part>& summary) {
  std::string out;
  bool first = true;
  for (const Part& part : summary) {
    const std::string* text = summary_part_text(part);
    if (!text) continue;
    if (!first) out += reasoning_summary_separator;
    out += *text;
    first = false;
  }
  return out;
}

std::optional<std::string> non_empty(std::optional<std::string> encrypted) {
  if (encrypted && encrypted->empty()) return std::nullopt;
  return encrypted;
}

}  // namespace

const std::string* reasoning_summary_part_text(const ContentPart& part) {
  if (const auto* t = std::get_if<ContentPart::Text>(&part.value)) return &t->text;
  if (const auto* s = std::get_if<ContentPart::SummaryText>(&part.value)) return &s->text;
  return nullptr;
}

AnthropicReasoningContent anthropic_reasoning_content(OutputItem::Reasoning reasoning) {
  AnthropicReasoningContent out{std::nullopt, non_empty(std::move(reasoning.encrypted_content))};
  if (!reasoning.summary.empty()) {
    out.thinking = summary_text(reasoning.summary);
  } else if (reasoning.content) {
    for (ContentPart& part : *reasoning.content)
      if (auto* raw = std::get_if<ContentPart::ReasoningText>(&part.value)) {
        if (!out.thinking) out.thinking.emplace();
        *out.thinking += raw->text;
      }
  }
  return out;
}

AnthropicReasoningContent anthropic_reasoning_content(Tagged::Reasoning reasoning) {
  AnthropicReasoningContent out{std::nullopt, non_empty(std::move(reasoning.encrypted_content))};
  // An input item has no raw-text fallback, so an empty summary leaves thinking none.
  if (!reasoning.summary.empty()) out.thinking = summary_text(reasoning.summary);
  return out;
}

void warn_empty_reasoning(WarningContext& warnings) {
  warnings.warn("reasoning", WarningAction::Dropped, "empty reasoning item");
}

// An empty signature gives no encrypted content, so nothing empty is passed on to be decrypted.
std::optional<std::string> encrypted_content_from_signature(std::string signature) {
  if (signature.empty()) return std::nullopt;
  return signature;
}

}  // namespace vantorel
