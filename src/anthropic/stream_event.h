// One event of an Anthropic Messages stream. Events arrive parsed into a
// JsonValue (keys ascending, a repeated key keeps its last value), so errors
// carry no position; the event's own "type" must be a string, while the
// payloads below it take kinds by position like any held value. Any type the
// model does not know is `Unknown`, written back as {"type":"Unknown"}.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "anthropic/names.h"
#include "anthropic/output_blocks.h"
#include "anthropic/response.h"
#include "anthropic/stream_delta.h"
#include "anthropic/usage.h"
#include "de/describe.h"
#include "de/io.h"
#include "json/value.h"

namespace vantorel {

struct AnthropicMessageDelta {
  std::optional<AnthropicStopReason> stop_reason;
  std::optional<std::string> stop_sequence;
  static constexpr std::string_view expecting = "struct AnthropicMessageDelta";
  static constexpr auto fields =
      std::make_tuple(opt("stop_reason", &AnthropicMessageDelta::stop_reason),
                      opt("stop_sequence", &AnthropicMessageDelta::stop_sequence));
};

// `type` is the kind of error the service reports, plain data.
struct AnthropicStreamError {
  std::string type;
  std::string message;
  static constexpr std::string_view expecting = "struct AnthropicStreamError";
  static constexpr auto fields = std::make_tuple(req("type", &AnthropicStreamError::type),
                                                 req("message", &AnthropicStreamError::message));
};

// The kinds without fields ignore every other key.
template <FixedName Expecting>
struct AnthropicStreamEventUnit {
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields = std::make_tuple();
};

// The events about one content block, by its position in the message.
struct AnthropicContentBlockStart {
  uint64_t index = 0;
  AnthropicOutputContentBlock content_block;
  static constexpr std::string_view expecting =
      "struct variant AnthropicStreamEvent::ContentBlockStart";
  static constexpr auto fields =
      std::make_tuple(req("index", &AnthropicContentBlockStart::index),
                      req("content_block", &AnthropicContentBlockStart::content_block));
};
struct AnthropicContentBlockDelta {
  uint64_t index = 0;
  AnthropicStreamDelta delta;
  static constexpr std::string_view expecting =
      "struct variant AnthropicStreamEvent::ContentBlockDelta";
  static constexpr auto fields = std::make_tuple(req("index", &AnthropicContentBlockDelta::index),
                                                 req("delta", &AnthropicContentBlockDelta::delta));
};
struct AnthropicContentBlockStop {
  uint64_t index = 0;
  static constexpr std::string_view expecting =
      "struct variant AnthropicStreamEvent::ContentBlockStop";
  static constexpr auto fields = std::make_tuple(req("index", &AnthropicContentBlockStop::index));
};

struct AnthropicStreamEvent {
  struct MessageStart {
    AnthropicResponse message;
    static constexpr std::string_view expecting =
        "struct variant AnthropicStreamEvent::MessageStart";
    static constexpr auto fields = std::make_tuple(req("message", &MessageStart::message));
  };
  using ContentBlockStart = AnthropicContentBlockStart;
  using ContentBlockDelta = AnthropicContentBlockDelta;
  using ContentBlockStop = AnthropicContentBlockStop;
  struct MessageDelta {
    AnthropicMessageDelta delta;
    std::optional<AnthropicMessageDeltaUsage> usage;
    static constexpr std::string_view expecting =
        "struct variant AnthropicStreamEvent::MessageDelta";
    static constexpr auto fields =
        std::make_tuple(req("delta", &MessageDelta::delta), opt("usage", &MessageDelta::usage));
  };
  using MessageStop = AnthropicStreamEventUnit<"struct variant AnthropicStreamEvent::MessageStop">;
  using Ping = AnthropicStreamEventUnit<"struct variant AnthropicStreamEvent::Ping">;
  struct Error {
    AnthropicStreamError error;
    static constexpr std::string_view expecting = "struct variant AnthropicStreamEvent::Error";
    static constexpr auto fields = std::make_tuple(req("error", &Error::error));
  };
  using Unknown = AnthropicStreamEventUnit<"struct variant AnthropicStreamEvent::Unknown">;

  std::variant<MessageStart, ContentBlockStart, ContentBlockDelta, ContentBlockStop, MessageDelta,
               MessageStop, Ping, Error, Unknown>
      value;
  static constexpr std::string_view expecting = "internally tagged enum AnthropicStreamEvent";
  static constexpr auto tags = std::to_array<std::string_view>(
      {"message_start", "content_block_start", "content_block_delta", "content_block_stop",
       "message_delta", "message_stop", "ping", "error"});
  static constexpr bool has_fallback = true;
};

}  // namespace vantorel
