// Turns a whole Anthropic Messages response into the event stream that would
// have produced it: each content block becomes one start, at most one delta of
// each kind it carries (texts and tool input go whole) and one stop.
#pragma once

#include <cstdint>
#include <vector>

#include "anthropic/output_blocks.h"
#include "anthropic/response.h"
#include "anthropic/stream_event.h"
#include "convert/warning.h"

namespace vantorel {

// Never fails and records no warning.
Converted<std::vector<AnthropicStreamEvent>> anthropic_response_decompose_to_stream(
    AnthropicResponse response);

// The block a content_block_start carries for `block`: what streams as deltas is
// left empty.
AnthropicOutputContentBlock anthropic_block_start_event(const AnthropicOutputContentBlock& block);
// Appends the content_block_delta events of `block` at `index`.
void anthropic_block_delta_events(std::vector<AnthropicStreamEvent>& events, uint64_t index,
                                  const AnthropicOutputContentBlock& block);

}  // namespace vantorel
