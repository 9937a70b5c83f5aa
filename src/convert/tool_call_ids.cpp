#include "convert/tool_call_ids.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "convert/char_positions.h"
#include "convert/item_id.h"
#include "convert/sha256.h"

namespace vantorel {

namespace {

// The hex digits of a hashed replacement.
constexpr size_t kDigestDigits = 8;

}  // namespace

bool ToolCallIds::takes(std::string_view id) const {
  return !id.empty() && std::ranges::all_of(id, rules_.takes_char);
}

void ToolCallIds::take(std::string_view id) {
  if (takes(id) && !taken_.contains(id)) taken_.emplace(id);
}

const std::string& ToolCallIds::call(std::string id, std::string_view field, WarningContext& ctx) {
  auto& [key, known] = *known_.try_emplace(std::move(id)).first;
  // Two calls of one refused id would be one id again in their replacement.
  const bool repeat = known.called && (!rules_.repeats_allowed || !takes(key));
  const std::string& sent =
      repeat ? replace(known, key, field, key.empty() ? kToolIdEmpty : kToolIdRepeated, ctx)
             : own_id(known, key, field, ctx);
  known.called = true;
  return sent;
}

const std::string& ToolCallIds::own(std::string id, std::string_view field, WarningContext& ctx) {
  auto& [key, known] = *known_.try_emplace(std::move(id)).first;
  return own_id(known, key, field, ctx);
}

const std::string& ToolCallIds::own_id(Known& known, const std::string& id, std::string_view field,
                                       WarningContext& ctx) {
  if (takes(id)) {
    take(id);
    return id;
  }
  if (!known.replacement)
    known.replacement = &replace(known, id, field, id.empty() ? kToolIdEmpty : rules_.refused, ctx);
  return *known.replacement;
}

const std::string& ToolCallIds::replace(Known& known, const std::string& id, std::string_view field,
                                        std::string_view message, WarningContext& ctx) {
  ctx.warn(field, WarningAction::Changed, std::string(message));
  // A replacement stands for a call of its own: a later call of that id repeats it.
  auto give = [&](std::string replacement) -> const std::string& {
    const std::string& given = *taken_.insert(std::move(replacement)).first;
    known_.try_emplace(given).first->second.called = true;
    return given;
  };
  // Once an id needed a hashed replacement, its plain one stays taken.
  if (!known.hashed) {
    std::string replacement;
    replacement.reserve(id.size());
    for (char c : id) {
      if (rules_.takes_char(c))
        replacement += c;
      else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
        replacement += '_';  // one for a whole UTF-8 sequence: its continuation bytes add none
    }
    const bool fits = rules_.max_replacement_chars == kAnyLength ||
                      char_count(replacement) <= rules_.max_replacement_chars;
    if (!replacement.empty() && fits && !taken_.contains(replacement))
      return give(std::move(replacement));
    if (!replacement.empty()) replacement += '_';
    Sha256 digest;
    digest.update(id);
    append_hex_digits(replacement, digest.finish().data(), kDigestDigits / 2);
    known.hashed = &*next_suffix_.try_emplace(std::move(replacement), 1).first;
  }
  // Replacements are only ever added, so no suffix below the one kept is free.
  auto& [hashed, next] = *known.hashed;
  for (;; ++next) {
    char suffix[24] = "_";
    const char* end = next > 1 ? std::to_chars(suffix + 1, std::end(suffix), next).ptr : suffix;
    std::string replacement = fitted(hashed, std::string_view(suffix, end - suffix));
    if (!taken_.contains(replacement)) {
      ++next;
      return give(std::move(replacement));
    }
  }
}

std::string ToolCallIds::fitted(std::string_view stem, std::string_view suffix) const {
  // The digits, and the "_" before them when the id left a part to keep.
  const size_t tail = stem.size() > kDigestDigits ? kDigestDigits + 1 : kDigestDigits;
  std::string_view kept = stem.substr(0, stem.size() - tail);
  // The digits and the suffix are ASCII: a byte each.
  const size_t fixed = tail + suffix.size();
  if (rules_.max_replacement_chars != kAnyLength) {
    const size_t room =
        rules_.max_replacement_chars > fixed ? rules_.max_replacement_chars - fixed : 0;
    kept = kept.substr(0, CharPositions(kept).byte_of(room));
  }
  std::string out;
  out.reserve(kept.size() + fixed);
  out.append(kept);
  out.append(stem.substr(stem.size() - tail));
  out.append(suffix);
  return out;
}

}  // namespace vantorel
