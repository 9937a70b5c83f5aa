// One running stream conversion, driven event by event.
#pragma once

#include <string>
#include <vector>

#include "convert/warning.h"
#include "json/value.h"

namespace vantorel {

class StreamConverter {
 public:
  virtual ~StreamConverter() = default;
  // Reads the event into its typed form before any state changes; a value that
  // does not fit throws ConvertError (SchemaValidation) and changes nothing.
  // The event is taken over so that its strings move into the typed form.
  virtual std::vector<JsonValue> process_event(JsonValue&& event) = 0;
  virtual std::vector<JsonValue> finish() = 0;
  virtual std::vector<ConversionWarning> take_warnings() = 0;

  // The same two operations giving the produced events as one compact JSON array
  // text. The typed layers write it straight from their typed events.
  virtual std::string process_event_text(JsonValue&& event);
  // The same from the event's JSON text.
  virtual std::string process_event_text(std::string_view event_text);
  virtual std::string finish_text();
};

}  // namespace vantorel
