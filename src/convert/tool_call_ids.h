// Tool call ids as a target takes them. Servers write ids another dialect
// refuses ("functions.get_weather:0" for Anthropic, "" for anyone), and some
// number the calls of each answer afresh, so that "call_0" repeats, even within
// one answer. A call whose id the target refuses, or, where the target needs
// each call's id to be its own, repeats an earlier call's, gets a replacement;
// the results answering that call get the same (the caller pairs them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "convert/string_lookup.h"
#include "convert/warning.h"

namespace vantorel {

constexpr std::string_view kToolIdEmpty = "tool call id is empty; replaced";
constexpr std::string_view kToolIdRepeated = "tool call id repeats an earlier call's; replaced";

// What a target takes as a tool call id.
struct ToolIdRules {
  // Whether it takes a character (a byte of UTF-8) in an id; no id may be empty.
  bool (*takes_char)(char);
  // The warning for an id with a character it refuses.
  std::string_view refused;
  // Whether two calls may share an id.
  bool repeats_allowed;
  // The most characters (Unicode scalar values) a replacement may have. An id
  // that needs no replacement passes at any length.
  size_t max_replacement_chars;
};

constexpr size_t kAnyLength = SIZE_MAX;

inline bool any_tool_id_char(char) { return true; }

// Open Responses takes any id but an empty one (its clients send the call id
// back with the result, and its requests take 1 to 64 characters, so that a
// replacement must fit). Within a response each call's is its own: a client
// tells the calls apart by it. A request may repeat one.
constexpr ToolIdRules kOpenResponsesOutputIds{any_tool_id_char, {}, false, 64};
constexpr ToolIdRules kOpenResponsesInputIds{any_tool_id_char, {}, true, 64};

class ToolCallIds {
 public:
  explicit ToolCallIds(const ToolIdRules& rules) : rules_(rules) {}

  // Whether the target takes `id` as it stands (its characters; repeats aside).
  bool takes(std::string_view id) const;

  // An id of the input that the target takes, which no replacement may be. An
  // input read whole names its ids first, so that a replacement never takes the
  // id of a later call; a stream cannot, and its later call is the repeat.
  void take(std::string_view id);
  void reserve(size_t ids) { taken_.reserve(ids); }

  // The id a call of `id` gets: itself when the target takes it and it repeats
  // no earlier call's (where that matters; an earlier replacement counts as such
  // a call); else the same replacement a result of `id` gets, or, when an earlier
  // call had `id`, a new one, as each empty id does. A replacement is recorded as
  // {field, Changed, why} under the caller's path.
  const std::string& call(std::string id, std::string_view field, WarningContext& ctx);

  // The id a result of `id` that answers no call gets: itself when the target
  // takes it, else its replacement, the same each time; warned the first time.
  //
  // A replacement is the id with each character the target refuses as "_"; when
  // that is empty, already taken or longer than the rules allow, "_" and the
  // first eight hex digits of the id's SHA-256 follow (the digits alone for an
  // empty id), then, should that be taken too, "_2", "_3", ... . Where the whole
  // would be too long, the part of the id it keeps is cut, at a character.
  const std::string& own(std::string id, std::string_view field, WarningContext& ctx);

 private:
  // The least suffix by which a hashed replacement may still be free (1 for none),
  // by that replacement: ids with one replacement share it.
  using NextSuffix = std::pair<const std::string, size_t>;

  // What is known of an id seen in a call or a result.
  struct Known {
    // Its replacement when the target refuses it, once given.
    const std::string* replacement = nullptr;
    // Its hashed replacement, once needed, so that its digest is taken once.
    NextSuffix* hashed = nullptr;
    bool called = false;
  };

  const std::string& own_id(Known& known, const std::string& id, std::string_view field,
                            WarningContext& ctx);
  const std::string& replace(Known& known, const std::string& id, std::string_view field,
                             std::string_view message, WarningContext& ctx);
  // The hashed replacement `stem` (the kept part of the id, "_" and the digits,
  // or the digits alone) with `suffix` after it, within the rules' length.
  std::string fitted(std::string_view stem, std::string_view suffix) const;

  ToolIdRules rules_;
  // The ids the target takes as they stand and the replacements given, which a
  // replacement must not be.
  StringLookupSet taken_;
  std::unordered_map<std::string, Known> known_;
  std::unordered_map<std::string, size_t> next_suffix_;
};

}  // namespace vantorel
