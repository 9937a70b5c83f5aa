// Server tool calls held until their results come, kept in the order they came
// and found by id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/string_lookup.h"

namespace vantorel {

// A result takes the earliest held call of its id; calls of one id wait in turn.
// Lookups go by id, so a message with many calls open at once costs no more per
// call than one with a single call. `Call` has a std::string `id`.
template <class Call>
class AnthropicHeldCalls {
 public:
  void hold(Call call) {
    const size_t at = slots_.size();
    auto [chain, added] = by_id_.try_emplace(call.id, Chain{at, at});
    if (!added) {
      slots_[chain->second.last].next_same_id = at;
      chain->second.last = at;
    }
    slots_.push_back(Slot{std::move(call), kNone});
    ++held_;
  }

  // The earliest held call of the id, or nothing.
  Call* find(std::string_view id) {
    const auto chain = by_id_.find(id);
    return chain == by_id_.end() ? nullptr : &*slots_[chain->second.first].call;
  }

  // The earliest held call of the id, no longer held; nothing when none has it.
  std::optional<Call> take(std::string_view id) {
    const auto chain = by_id_.find(id);
    if (chain == by_id_.end()) return std::nullopt;
    Slot& slot = slots_[chain->second.first];
    if (slot.next_same_id == kNone)
      by_id_.erase(chain);
    else
      chain->second.first = slot.next_same_id;
    std::optional<Call> taken = std::exchange(slot.call, std::nullopt);
    --held_;
    // The places of taken calls are given back once they outnumber the held ones,
    // so memory follows the calls held, not all that ever were.
    if (slots_.size() >= kCompactAt && slots_.size() > 2 * held_) compact();
    return taken;
  }

  // Each held call, in the order they came. `visit` may change a call; it keeps
  // the call's id unless every call is cleared after.
  template <class Visit>
  void for_each(Visit&& visit) {
    for (Slot& slot : slots_)
      if (slot.call) visit(*slot.call);
  }

  void clear() {
    slots_.clear();
    by_id_.clear();
    held_ = 0;
  }

 private:
  static constexpr size_t kNone = SIZE_MAX;
  static constexpr size_t kCompactAt = 64;

  struct Slot {
    std::optional<Call> call;  // none once taken
    size_t next_same_id = kNone;
  };
  // The held calls of one id: the first and last slot of the chain that links them.
  struct Chain {
    size_t first;
    size_t last;
  };

  void compact() {
    const size_t count = held_;
    std::vector<Slot> held = std::move(slots_);
    clear();
    slots_.reserve(count);
    for (Slot& slot : held)
      if (slot.call) hold(std::move(*slot.call));
  }

  std::vector<Slot> slots_;
  StringLookupMap<Chain> by_id_;
  size_t held_ = 0;
};

}  // namespace vantorel
