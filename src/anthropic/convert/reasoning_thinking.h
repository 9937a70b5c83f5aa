// Open Responses reasoning and Anthropic thinking. One rule for what a reasoning
// item gives Anthropic, in requests, whole responses and streams alike; and the
// way back, for the encrypted content a thinking block's signature becomes.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "convert/warning.h"
#include "open_responses/content.h"
#include "open_responses/items.h"

namespace vantorel {

// What a reasoning item carries. `thinking`: its summary, one part per line (its
// text and summary_text parts; other parts are skipped); an item without a
// summary carries its raw reasoning text instead (its reasoning_text parts, as
// they follow each other); with neither, no text. `encrypted`: its encrypted
// content; an empty one is none, there is nothing in it to decrypt.
struct AnthropicReasoningContent {
  std::optional<std::string> thinking;
  std::optional<std::string> encrypted;
};
AnthropicReasoningContent anthropic_reasoning_content(OutputItem::Reasoning reasoning);
// An input item has no raw reasoning text.
AnthropicReasoningContent anthropic_reasoning_content(Tagged::Reasoning reasoning);

// An item that carries nothing: {"reasoning", Dropped, "empty reasoning item"}.
void warn_empty_reasoning(WarningContext& warnings);

// The block of what an item carries (`Blocks`: a block union of Anthropic's): its
// text as thinking, signed by the encrypted content (an empty signature without
// one), or the encrypted content alone as redacted thinking. An item that
// carries nothing gives none, with `warn_empty_reasoning`.
template <class Blocks>
std::optional<Blocks> anthropic_thinking_block(AnthropicReasoningContent content,
                                               WarningContext& warnings) {
  if (content.thinking)
    return Blocks{typename Blocks::Thinking{std::move(*content.thinking),
                                            std::move(content.encrypted).value_or("")}};
  if (content.encrypted)
    return Blocks{typename Blocks::RedactedThinking{std::move(*content.encrypted)}};
  warn_empty_reasoning(warnings);
  return std::nullopt;
}

// What a summary part adds to the thinking text (none for the skipped parts), and
// what stands between two parts: a stream joins its parts the same way.
const std::string* reasoning_summary_part_text(const ContentPart& part);
inline constexpr char reasoning_summary_separator = '\n';

// The encrypted content of a thinking block's signature: none for an empty one
// (another provider's reasoning, which an upstream would try to decrypt).
std::optional<std::string> encrypted_content_from_signature(std::string signature);

}  // namespace vantorel
