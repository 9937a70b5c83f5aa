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

// Calls `f(id, is_call)` with the id the block of each tool item of `items` gets.
template <class F>
void for_each_tool_id(const std::vector<Tagged>& items, F f) {
  for (size_t i = 0; i < items.size(); ++i)
    std::visit(overloaded{
                   [&](const Tagged::FunctionCall& c) { f(c.call_id, true); },
                   [&](const Tagged::FunctionCallOutput& o) { f(o.call_id, false); },
                   [&](const Tagged::ToolSearchCall& c) {
                     f(anthropic_tool_search_id(c.call_id, i), true);
                   },
                   [&](const Tagged::ToolSearchOutput& o) {
                     f(anthropic_tool_search_id(o.call_id, i), false);
                   },
                   [](const auto&) {},
               },
               items[i].value);
}

}  // namespace

AnthropicToolIds::AnthropicToolIds(const std::vector<Tagged>& items) {
  std::unordered_set<std::string> calls;
  for_each_tool_id(items, [&](std::string_view id, bool call) {
    as_given_ = as_given_ && anthropic_takes_tool_id(id) && (!call || calls.emplace(id).second);
  });
  if (as_given_) return;
  for_each_tool_id(items, [&](std::string_view id, bool) {
    if (anthropic_takes_tool_id(id)) taken_.emplace(id);
  });
}

std::string AnthropicToolIds::call_id(std::string id, std::string_view field, WarningContext& ctx) {
  if (as_given_ || called_.insert(id).second) return this->id(std::move(id), field, ctx);
  return replace(std::move(id), field, ctx);
}

std::string AnthropicToolIds::id(std::string id, std::string_view field, WarningContext& ctx) {
  if (as_given_) return id;
  if (auto known = replacements_.find(id); known != replacements_.end()) return known->second;
  if (anthropic_takes_tool_id(id)) return id;
  return replace(std::move(id), field, ctx);
}

std::string AnthropicToolIds::replace(std::string id, std::string_view field, WarningContext& ctx) {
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
  replacements_.insert_or_assign(std::move(id), replacement);
  return replacement;
}

}  // namespace vantorel
