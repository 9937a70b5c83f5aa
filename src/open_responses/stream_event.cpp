#include "open_responses/stream_event.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

VANTOREL_EVENT_IO(OpenResponsesStreamEvent);

size_t open_responses_stream_event_type_from_str(std::string_view type) {
  using E = OpenResponsesStreamEvent;
  static constexpr TagSpec spec = tag_spec<E>();
  return spec.resolve(type);
}

}  // namespace vantorel
