#include "open_responses/stream_event.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

size_t open_responses_stream_event_type_from_str(std::string_view type) {
  using E = OpenResponsesStreamEvent;
  static constexpr TagSpec spec = tag_spec<E>();
  return spec.resolve(type);
}

OpenResponsesStreamEvent open_responses_stream_event_from_json_value(const JsonValue& value) {
  return read_from_value<OpenResponsesStreamEvent>(value);
}

OpenResponsesStreamEvent open_responses_stream_event_from_json_value(JsonValue&& value) {
  OwnedValueSource src(&value);
  OpenResponsesStreamEvent out{};
  read(src, out);
  return out;
}

JsonValue open_responses_stream_event_to_json_value(const OpenResponsesStreamEvent& event) {
  return to_json_value(event);
}

}  // namespace vantorel
