// Collects an Anthropic Messages event stream into the whole response it
// describes. Blocks are kept by their `index`: deltas go to the block of their
// index and its stop closes it, so blocks whose events interleave come out whole;
// the content keeps the order in which the blocks started. Texts are appended in
// place; tool input is joined and parsed once, when its block closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "anthropic/convert/open_blocks.h"
#include "anthropic/response.h"
#include "anthropic/stream_event.h"
#include "convert/warning.h"
#include "json/value.h"

namespace vantorel {

class AnthropicResponseCollector {
 public:
  using Event = AnthropicStreamEvent;
  using Response = AnthropicResponse;

  void push(Event event);
  Converted<Response> finalize();

 private:
  struct TextBlock {
    std::string text;
    std::vector<AnthropicCitation> citations;
  };
  // A client or server tool call. `start_input`: the input its start block held,
  // which stands when no input_json_delta brings any text.
  struct ToolBlock {
    bool server = false;
    std::string id;
    std::string name;
    std::string input_json;
    JsonValue start_input;
    std::optional<JsonValue> caller;
  };
  struct ThinkingBlock {
    std::string thinking;
    std::string signature;
  };
  using OpenBlock = std::variant<TextBlock, ToolBlock, ThinkingBlock>;
  // An open block and the place in the content it took at its start.
  struct OpenEntry {
    size_t slot = 0;
    OpenBlock block;
  };

  void start_block(uint64_t index, AnthropicOutputContentBlock block);
  // Takes the delta's texts.
  void apply_delta(uint64_t index, AnthropicStreamDelta& delta);
  // Closes a block into its place among the finished blocks.
  void settle_block(std::optional<OpenEntry> entry);
  AnthropicOutputContentBlock finished_tool_block(ToolBlock block);
  void record(std::string field, WarningAction action, std::string message);

  std::optional<AnthropicResponse> message_;
  // message_start's usage with every message_delta usage laid over it.
  std::optional<AnthropicUsage> usage_;
  // In the order the blocks started; an open block holds its place.
  std::vector<AnthropicOutputContentBlock> finished_blocks_;
  std::vector<ConversionWarning> warnings_;
  std::optional<std::string> stop_sequence_;
  AnthropicOpenBlocks<OpenEntry> open_blocks_;
  bool message_stop_received_ = false;
  std::optional<AnthropicStopReason> stop_reason_;
};

}  // namespace vantorel
