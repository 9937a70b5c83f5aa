// The content blocks of an Anthropic stream that have started and not stopped, each
// kept by the `index` its events carry. Real streams open one block at a time, but
// a stream written from parallel tool calls opens the next block before the last
// one stops and sends their deltas in turn: every delta and stop belongs to the
// block of its index, and a start replaces only the block open at its own index.
// Shared by everything that reads an Anthropic stream block by block, with the
// one rule by which a block takes a delta.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "anthropic/stream_delta.h"

namespace vantorel {

// What became of a delta: the block open at its index took it, no block is open
// there, or the block open there does not take its kind.
enum class AnthropicDeltaFate : uint8_t { Taken, NoBlock, NotTaken };

template <class Block>
class AnthropicOpenBlocks {
 public:
  // Opens `block` at `index`; returns the block it replaces there, if any.
  std::optional<Block> open(uint64_t index, Block block) {
    by_kind_[block.index()].insert(index);
    auto [it, inserted] = blocks_.try_emplace(index, std::move(block));
    if (inserted) return std::nullopt;
    if (it->second.index() != block.index()) by_kind_[it->second.index()].erase(index);
    return std::exchange(it->second, std::move(block));
  }

  // The block open at `index`, or null; to look at only, so that its kind stays
  // the one it is listed by. Deltas go through `apply`.
  const Block* find(uint64_t index) const {
    auto it = blocks_.find(index);
    return it == blocks_.end() ? nullptr : &it->second;
  }

  // The block open at `index`, which is then closed; nothing when none is open there.
  std::optional<Block> take(uint64_t index) {
    auto it = blocks_.find(index);
    if (it == blocks_.end()) return std::nullopt;
    std::optional<Block> block(std::move(it->second));
    by_kind_[block->index()].erase(index);
    blocks_.erase(it);
    return block;
  }

  // Hands `delta` to the block open at `index`: `take(block, delta)` runs with the
  // block's and the delta's own kinds (Block is a variant of block kinds) when
  // `take` has an overload for that pair. A delta of a kind not known is taken by
  // no block.
  template <class Take>
  AnthropicDeltaFate apply(uint64_t index, AnthropicStreamDelta& delta, Take&& take) {
    auto it = blocks_.find(index);
    if (it == blocks_.end()) return AnthropicDeltaFate::NoBlock;
    return std::visit(
        [&](auto& kind, auto& kind_delta) {
          if constexpr (std::is_invocable_v<Take&, decltype(kind), decltype(kind_delta)>) {
            take(kind, kind_delta);
            return AnthropicDeltaFate::Taken;
          } else {
            return AnthropicDeltaFate::NotTaken;
          }
        },
        it->second, delta.value);
  }

  // Takes every open block of the kind `Kind`, in index order; the others stay
  // open, and are not looked at.
  template <class Kind>
  std::vector<std::pair<uint64_t, Kind>> take_all_of() {
    std::set<uint64_t>& indexes = by_kind_[kind_index<Kind>()];
    std::vector<std::pair<uint64_t, Kind>> taken;
    taken.reserve(indexes.size());
    for (uint64_t index : indexes) {
      auto it = blocks_.find(index);
      taken.emplace_back(index, std::get<Kind>(std::move(it->second)));
      blocks_.erase(it);
    }
    indexes.clear();
    return taken;
  }

  // Takes every open block, in index order.
  std::vector<std::pair<uint64_t, Block>> take_all() {
    std::vector<std::pair<uint64_t, Block>> taken;
    taken.reserve(blocks_.size());
    for (auto& [index, block] : blocks_) taken.emplace_back(index, std::move(block));
    blocks_.clear();
    for (std::set<uint64_t>& indexes : by_kind_) indexes.clear();
    return taken;
  }

  bool empty() const { return blocks_.empty(); }

 private:
  template <class Kind, size_t I = 0>
  static constexpr size_t kind_index() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Block>, Kind>)
      return I;
    else
      return kind_index<Kind, I + 1>();
  }

  std::map<uint64_t, Block> blocks_;
  // The indexes of the open blocks of each kind, by the kind's place in Block.
  std::array<std::set<uint64_t>, std::variant_size_v<Block>> by_kind_;
};

}  // namespace vantorel
