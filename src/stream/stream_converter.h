// One running stream conversion, driven event by event.
#pragma once

#include <vector>

#include "convert/warning.h"
#include "json/value.h"

namespace vantorel {

class StreamConverter {
 public:
  virtual ~StreamConverter() = default;
  // Reads the event into its typed form before any state changes; a value that
  // does not fit throws ConvertError (SchemaValidation) and changes nothing.
  virtual std::vector<JsonValue> process_event(const JsonValue& event) = 0;
  virtual std::vector<JsonValue> finish() = 0;
  virtual std::vector<ConversionWarning> take_warnings() = 0;
};

}  // namespace vantorel
