// One running collection of a stream into its whole response.
#pragma once

#include <string>
#include <string_view>

#include "convert/warning.h"
#include "json/value.h"

namespace vantorel {

class ResponseCollector {
 public:
  virtual ~ResponseCollector() = default;
  // The event is taken over so that its strings move into the typed form.
  virtual void push_event(JsonValue&& event) = 0;
  // The same from the event's JSON text.
  virtual void push_event_text(std::string_view event_text) = 0;
  // The envelope {"value":...,"warnings":[...]} of the collected response.
  virtual std::string finalize() = 0;
};

}  // namespace vantorel
