#include "anthropic/stream_event.h"

#include "anthropic/response.h"
#include "de/read.h"
#include "de/write.h"

namespace vantorel {

AnthropicStreamEvent anthropic_stream_event_from_json_value(const JsonValue& value) {
  return read_from_value<AnthropicStreamEvent>(value);
}

AnthropicStreamEvent anthropic_stream_event_from_json_value(JsonValue&& value) {
  OwnedValueSource src(&value);
  AnthropicStreamEvent out{};
  read(src, out);
  return out;
}

JsonValue anthropic_stream_event_to_json_value(const AnthropicStreamEvent& event) {
  return to_json_value(event);
}

}  // namespace vantorel
