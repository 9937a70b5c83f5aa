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
#include <string_view>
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

  // The event that ends a stream, as the warning for a stream without it names it.
  static constexpr std::string_view end_field = "message_stop";
  static constexpr std::string_view end_event = "message_stop event";

  void push(Event event);
  Converted<Response> finalize();
  bool end_seen() const { return message_stop_received_; }

 private:
  // Each open block keeps the place in the content it took at its start.
  struct TextBlock {
    size_t slot = 0;
    std::string text;
    std::vector<AnthropicCitation> citations;
  };
  // A client or server tool call. `start_input`: the input its start block held,
  // which stands when no input_json_delta brings any text.
  struct ToolBlock {
    size_t slot = 0;
    bool server = false;
    std::string id;
    std::string name;
    std::string input_json;
    JsonValue start_input;
    std::optional<JsonValue> caller;
  };
  struct ThinkingBlock {
    size_t slot = 0;
    std::string thinking;
    std::string signature;
  };
  using OpenBlock = std::variant<TextBlock, ToolBlock, ThinkingBlock>;

  void start_block(uint64_t index, AnthropicOutputContentBlock block);
  // Takes the delta's texts.
  void apply_delta(uint64_t index, AnthropicStreamDelta& delta);
  // Closes a block into its place among the finished blocks.
  void settle_block(std::optional<OpenBlock> block);
  AnthropicOutputContentBlock finished_block(TextBlock block);
  AnthropicOutputContentBlock finished_block(ThinkingBlock block);
  AnthropicOutputContentBlock finished_block(ToolBlock block);
  void record(std::string field, WarningAction action, std::string message);

  std::optional<AnthropicResponse> message_;
  // message_start's usage with every message_delta usage laid over it.
  std::optional<AnthropicUsage> usage_;
  // In the order the blocks started; an open block holds its place.
  std::vector<AnthropicOutputContentBlock> finished_blocks_;
  std::vector<ConversionWarning> warnings_;
  std::optional<std::string> stop_sequence_;
  AnthropicOpenBlocks<OpenBlock> open_blocks_;
  bool message_stop_received_ = false;
  std::optional<AnthropicStopReason> stop_reason_;
};

}  // namespace vantorel
