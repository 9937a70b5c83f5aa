// One running collection of a stream into its whole response, text in and text
// out.
#pragma once

#include <string>
#include <string_view>

namespace vantorel {

class ResponseCollector {
 public:
  virtual ~ResponseCollector() = default;
  // Reads the event's JSON text into its typed form before any state changes.
  virtual void push_event_text(std::string_view event_text) = 0;
  // The envelope {"value":...,"warnings":[...]} of the collected response.
  virtual std::string finalize() = 0;
};

}  // namespace vantorel
