// Small builders of Anthropic stream events and the blocks they carry, shared by
// everything that produces or rebuilds an Anthropic stream.
#pragma once

#include <cstdint>
#include <utility>

#include "anthropic/output_blocks.h"
#include "anthropic/stream_delta.h"
#include "anthropic/stream_event.h"

namespace vantorel {

template <class B>
AnthropicOutputContentBlock anthropic_known_block(B block) {
  return AnthropicOutputContentBlock{AnthropicKnownOutputContentBlock{std::move(block)}};
}

inline AnthropicStreamEvent anthropic_block_start(uint64_t index,
                                                  AnthropicOutputContentBlock block) {
  return {AnthropicStreamEvent::ContentBlockStart{index, std::move(block)}};
}

template <class D>
AnthropicStreamEvent anthropic_block_delta(uint64_t index, D delta) {
  return {AnthropicStreamEvent::ContentBlockDelta{index, AnthropicStreamDelta{std::move(delta)}}};
}

inline AnthropicStreamEvent anthropic_block_stop(uint64_t index) {
  return {AnthropicStreamEvent::ContentBlockStop{index}};
}

}  // namespace vantorel
