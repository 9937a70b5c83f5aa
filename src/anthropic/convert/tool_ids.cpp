#include "anthropic/convert/tool_ids.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "anthropic/convert/request_tool_search_from_open_responses.h"
#include "convert/item_id.h"
#include "convert/sha256.h"
#include "de/describe.h"

namespace vantorel {

namespace {

bool is_tool_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

bool anthropic_takes_tool_id(std::string_view id) {
  return !id.empty() && std::ranges::all_of(id, is_tool_id_char);
}

// Calls `f` with the id the block of each tool call item of `items` gets.
template <class F>
void for_each_tool_id(const std::vector<Tagged>& items, F f) {
  for (size_t i = 0; i < items.size(); ++i)
    std::visit(
        overloaded{
            [&](const Tagged::FunctionCall& c) { f(c.call_id); },
            [&](const Tagged::FunctionCallOutput& o) { f(o.call_id); },
            [&](const Tagged::ToolSearchCall& c) { f(anthropic_tool_search_id(c.call_id, i)); },
            [&](const Tagged::ToolSearchOutput& o) { f(anthropic_tool_search_id(o.call_id, i)); },
            [](const auto&) {},
        },
        items[i].value);
}

}  // namespace

AnthropicToolIds::AnthropicToolIds(const std::vector<Tagged>& items) {
  bool all_taken = true;
  for_each_tool_id(
      items, [&](std::string_view id) { all_taken = all_taken && anthropic_takes_tool_id(id); });
  if (all_taken) return;
  for_each_tool_id(items, [&](std::string_view id) {
    if (anthropic_takes_tool_id(id)) taken_.emplace(id);
  });
}

std::string AnthropicToolIds::id(std::string id, std::string_view field, WarningContext& ctx) {
  if (anthropic_takes_tool_id(id)) return id;
  if (auto known = replacements_.find(id); known != replacements_.end()) return known->second;
  std::string replacement;
  replacement.reserve(id.size());
  for (char c : id) {
    if (is_tool_id_char(c))
      replacement += c;
    else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
      replacement += '_';  // one for a whole UTF-8 sequence: its continuation bytes add none
  }
  if (replacement.empty() || taken_.contains(replacement)) {
    if (!replacement.empty()) replacement += '_';
    Sha256 digest;
    digest.update(id);
    append_hex_digits(replacement, digest.finish().data(), 4);
    const std::string hashed = replacement;
    for (size_t n = 2; taken_.contains(replacement); ++n)
      replacement = hashed + '_' + std::to_string(n);
  }
  ctx.warn(field, WarningAction::Changed, std::string(kToolIdReplaced));
  taken_.insert(replacement);
  replacements_.emplace(std::move(id), replacement);
  return replacement;
}

}  // namespace vantorel
