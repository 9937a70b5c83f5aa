// Collects an Anthropic Messages event stream into the whole response it
// describes. Events are taken in order, their `index` is never read: deltas go
// to the one open block, a stop or the next start closes it. Texts are appended
// in place; tool input is joined and parsed once, when its block closes.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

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

  void start_block(AnthropicOutputContentBlock block);
  // Takes the delta's texts.
  void apply_delta(AnthropicStreamDelta& delta);
  // Closes the open block, if any, into the finished blocks.
  void settle_block();
  AnthropicOutputContentBlock finished_tool_block(ToolBlock block);
  void record(std::string field, WarningAction action, std::string message);

  std::optional<AnthropicResponse> message_;
  // message_start's usage with every message_delta usage laid over it.
  std::optional<AnthropicUsage> usage_;
  std::vector<AnthropicOutputContentBlock> finished_blocks_;
  std::vector<ConversionWarning> warnings_;
  std::optional<std::string> stop_sequence_;
  std::optional<OpenBlock> open_block_;
  bool message_stop_received_ = false;
  std::optional<AnthropicStopReason> stop_reason_;
};

}  // namespace vantorel
