#include "anthropic/convert/tool_ids.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>
#include <variant>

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

// Calls `f(id, is_call)` with the id of each tool item of `items`.
template <class F>
void for_each_tool_id(const std::vector<Tagged>& items, F f) {
  for (const Tagged& item : items)
    std::visit(overloaded{
                   [&](const Tagged::FunctionCall& c) { f(c.call_id, true); },
                   [&](const Tagged::FunctionCallOutput& o) { f(o.call_id, false); },
                   [&](const Tagged::ToolSearchCall& c) { f(*c.call_id, true); },
                   [&](const Tagged::ToolSearchOutput& o) { f(*o.call_id, false); },
                   [](const auto&) {},
               },
               item.value);
}

size_t kind_index(ToolCallKind kind) { return kind == ToolCallKind::Function ? 0 : 1; }

}  // namespace

AnthropicToolIds::AnthropicToolIds(const std::vector<Tagged>& items) {
  std::unordered_set<std::string_view> calls;
  size_t count = 0;
  for_each_tool_id(items, [&](std::string_view id, bool call) {
    as_given_ = as_given_ && anthropic_takes_tool_id(id) && (!call || calls.insert(id).second);
    ++count;
  });
  if (as_given_) return;
  // Room for the ids or a replacement of each, so that replacements seldom rehash it.
  taken_.reserve(count);
  for_each_tool_id(items, [&](std::string_view id, bool) {
    if (anthropic_takes_tool_id(id) && !taken_.contains(id)) taken_.emplace(id);
  });
}

std::string AnthropicToolIds::call_id(ToolCallKind kind, std::string id, std::string_view field,
                                      WarningContext& ctx) {
  if (as_given_) return id;
  auto& [key, known] = *known_.try_emplace(std::move(id)).first;
  const std::string& sent = known.called ? replace(known, key, field, kToolIdRepeated, ctx)
                                         : own_id(known, key, field, ctx);
  known.called = true;
  known.unanswered[kind_index(kind)].add(&sent);
  return sent;
}

std::string AnthropicToolIds::result_id(ToolCallKind kind, std::string id, std::string_view field,
                                        WarningContext& ctx) {
  if (as_given_) return id;
  auto& [key, known] = *known_.try_emplace(std::move(id)).first;
  if (const std::string** call = known.unanswered[kind_index(kind)].answer()) return **call;
  return own_id(known, key, field, ctx);
}

const std::string& AnthropicToolIds::own_id(Known& known, const std::string& id,
                                            std::string_view field, WarningContext& ctx) {
  if (anthropic_takes_tool_id(id)) return id;
  if (!known.replacement) known.replacement = &replace(known, id, field, kToolIdReplaced, ctx);
  return *known.replacement;
}

const std::string& AnthropicToolIds::replace(Known& known, const std::string& id,
                                             std::string_view field, std::string_view message,
                                             WarningContext& ctx) {
  ctx.warn(field, WarningAction::Changed, std::string(message));
  // Once an id needed a hashed replacement, its plain one stays taken.
  if (!known.hashed) {
    std::string replacement;
    replacement.reserve(id.size());
    for (char c : id) {
      if (is_tool_id_char(c))
        replacement += c;
      else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
        replacement += '_';  // one for a whole UTF-8 sequence: its continuation bytes add none
    }
    if (!replacement.empty() && !taken_.contains(replacement))
      return *taken_.insert(std::move(replacement)).first;
    if (!replacement.empty()) replacement += '_';
    Sha256 digest;
    digest.update(id);
    append_hex_digits(replacement, digest.finish().data(), 4);
    known.hashed = &*next_suffix_.try_emplace(std::move(replacement), 1).first;
  }
  // Replacements are only ever added, so no suffix below the one kept is free.
  auto& [hashed, next] = *known.hashed;
  for (;; ++next) {
    std::string replacement = hashed;
    if (next > 1) {
      char digits[24];
      replacement += '_';
      replacement.append(digits, std::to_chars(digits, std::end(digits), next).ptr);
    }
    if (auto [taken, added] = taken_.insert(std::move(replacement)); added) {
      ++next;
      return *taken;
    }
  }
}

}  // namespace vantorel
