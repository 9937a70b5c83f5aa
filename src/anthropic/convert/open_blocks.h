// The content blocks of an Anthropic stream that have started and not stopped, each
// kept by the `index` its events carry. Real streams open one block at a time, but
// a stream written from parallel tool calls opens the next block before the last
// one stops and sends their deltas in turn: every delta and stop belongs to the
// block of its index, and a start replaces only the block open at its own index.
// Shared by everything that reads an Anthropic stream block by block.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vantorel {

template <class Block>
class AnthropicOpenBlocks {
 public:
  // Opens `block` at `index`; returns the block it replaces there, if any.
  std::optional<Block> open(uint64_t index, Block block) {
    auto [it, inserted] = blocks_.try_emplace(index, std::move(block));
    if (inserted) return std::nullopt;
    return std::exchange(it->second, std::move(block));
  }

  // The block open at `index`, or null.
  Block* find(uint64_t index) {
    auto it = blocks_.find(index);
    return it == blocks_.end() ? nullptr : &it->second;
  }

  // The block open at `index`, which is then closed; nothing when none is open there.
  std::optional<Block> take(uint64_t index) {
    auto it = blocks_.find(index);
    if (it == blocks_.end()) return std::nullopt;
    std::optional<Block> block(std::move(it->second));
    blocks_.erase(it);
    return block;
  }

  // Takes every open block, in index order.
  std::vector<std::pair<uint64_t, Block>> take_all() {
    std::vector<std::pair<uint64_t, Block>> taken;
    taken.reserve(blocks_.size());
    for (auto& [index, block] : blocks_) taken.emplace_back(index, std::move(block));
    blocks_.clear();
    return taken;
  }

  bool empty() const { return blocks_.empty(); }

 private:
  std::map<uint64_t, Block> blocks_;
};

}  // namespace vantorel
