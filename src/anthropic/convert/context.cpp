/*
 * Decides whether a model name accepts mid-conversation system messages, and lowercases ASCII text
 * for case-blind comparisons.
 */
#include "anthropic/convert/context.h"

#include <string>

namespace vantorel {

namespace {

constexpr std::string_view kMidConversationSystemModel = "claude-opus-4-8";

}  // namespace

bool supports_mid_conversation_system(std::string_view model) {
  if (model.empty() || model.find('/') != std::string_view::npos) return false;
  if (model.size() < kMidConversationSystemModel.size()) return false;
  std::string lower = ascii_lowercase(model);
  std::string_view name = lower;
  // Case is ignored, and the prefix must end the name or be followed by a hyphen: the prefix plus
  // "-x" passes, the prefix plus "0" does not.
  if (!name.starts_with(kMidConversationSystemModel)) return false;
  return name.size() == kMidConversationSystemModel.size() ||
         name[kMidConversationSystemModel.size()] == '-';
}

std::string ascii_lowercase(std::string_view text) {
  std::string lower(text);
  // Only A to Z change; every other byte, UTF-8 included, is kept.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

}  // namespace vantorel
