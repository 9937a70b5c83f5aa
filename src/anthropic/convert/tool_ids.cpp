#include "anthropic/convert/tool_ids.h"

#include <optional>
#include <unordered_set>
#include <utility>
#include <variant>

#include "convert/tool_call_pairing.h"
#include "de/describe.h"

namespace vantorel {

namespace {

bool is_tool_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

constexpr ToolIdRules kAnthropicToolIds{is_tool_id_char, kToolIdReplaced, false, kAnyLength};

constexpr size_t kNone = static_cast<size_t>(-1);

// A tool search item's call id, or, without one, a name made of its input position.
std::string tool_search_id(std::optional<std::string> call_id, size_t position) {
  return call_id ? std::move(*call_id) : "ts_" + std::to_string(position);
}

// Calls `f(id, is_call)` with the id of each tool item of `items` that has one.
template <class F>
void for_each_tool_id(const std::vector<Tagged>& items, F f) {
  for (const Tagged& item : items)
    std::visit(overloaded{
                   [&](const Tagged::FunctionCall& c) { f(c.call_id, true); },
                   [&](const Tagged::FunctionCallOutput& o) { f(o.call_id, false); },
                   [&](const Tagged::ToolSearchCall& c) { f(*c.call_id, true); },
                   [&](const Tagged::ToolSearchOutput& o) {
                     if (o.call_id) f(*o.call_id, false);
                   },
                   [](const auto&) {},
               },
               item.value);
}

// Which call each result answers, by input position (kNone for none), as the
// conversation's turns take them. Each tool search output gets an id.
std::vector<size_t> pair_results(std::vector<Tagged>& items) {
  ToolCallPairing pairing;
  std::vector<size_t> answers(items.size(), kNone);
  std::vector<size_t> call_positions;
  auto answered = [&](std::optional<size_t> call) { return call ? call_positions[*call] : kNone; };
  for (size_t i = 0; i < items.size(); ++i) {
    pairing.item(items[i]);
    std::visit(overloaded{
                   [&](Tagged::FunctionCall& c) {
                     pairing.call(ToolCallKind::Function, c.call_id);
                     call_positions.push_back(i);
                   },
                   [&](Tagged::FunctionCallOutput& o) {
                     answers[i] = answered(pairing.answer(ToolCallKind::Function, o.call_id));
                   },
                   [&](Tagged::ToolSearchCall& c) {
                     pairing.call(ToolCallKind::ToolSearch, *c.call_id,
                                  c.status == ToolSearchStatus::Incomplete);
                     call_positions.push_back(i);
                   },
                   [&](Tagged::ToolSearchOutput& o) {
                     answers[i] =
                         answered(o.call_id ? pairing.answer(ToolCallKind::ToolSearch, *o.call_id)
                                            : pairing.answer_first_search());
                     if (answers[i] == kNone) {
                       o.call_id = tool_search_id(std::move(o.call_id), i);
                       return;
                     }
                     auto& call = std::get<Tagged::ToolSearchCall>(items[answers[i]].value);
                     if (!o.call_id) o.call_id = call.call_id;
                     // A search that failed and yet has its output is answered by that alone.
                     if (call.status == ToolSearchStatus::Incomplete)
                       call.status = ToolSearchStatus::Completed;
                   },
                   [](auto&) {},
               },
               items[i].value);
  }
  return answers;
}

}  // namespace

AnthropicToolIds::AnthropicToolIds(std::vector<Tagged>& items) : ids_(kAnthropicToolIds) {
  bool searches = false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (auto* call = std::get_if<Tagged::ToolSearchCall>(&items[i].value)) {
      if (!call->call_id) call->call_id = tool_search_id(std::move(call->id), i);
      searches = true;
    } else {
      searches = searches || std::holds_alternative<Tagged::ToolSearchOutput>(items[i].value);
    }
  }
  std::unordered_set<std::string_view> calls;
  size_t count = 0;
  for_each_tool_id(items, [&](std::string_view id, bool call) {
    as_given_ = as_given_ && ids_.takes(id) && (!call || calls.insert(id).second);
    ++count;
  });
  // With every id as given, a result answers the call of its id, if any: only
  // tool search outputs without an id need their call found.
  if (as_given_ && !searches) return;
  answers_ = pair_results(items);
  if (as_given_) {
    answers_.clear();
    return;
  }
  sent_.resize(items.size());
  // Room for the ids or a replacement of each, so that replacements seldom rehash it.
  ids_.reserve(count);
  for_each_tool_id(items, [&](std::string_view id, bool) { ids_.take(id); });
}

std::string AnthropicToolIds::call_id(size_t position, std::string id, std::string_view field,
                                      WarningContext& ctx) {
  if (as_given_) return id;
  const std::string& sent = ids_.call(std::move(id), field, ctx);
  sent_[position] = &sent;
  return sent;
}

std::string AnthropicToolIds::result_id(size_t position, std::string id, std::string_view field,
                                        WarningContext& ctx) {
  if (as_given_) return id;
  if (answers_[position] != kNone) return *sent_[answers_[position]];
  return ids_.own(std::move(id), field, ctx);
}

}  // namespace vantorel
