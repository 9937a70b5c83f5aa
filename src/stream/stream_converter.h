// One running stream conversion, driven event by event, text in and text out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/warning.h"

namespace vantorel {

class StreamConverter {
 public:
  virtual ~StreamConverter() = default;
  // Reads the event's JSON text into its typed form before any state changes; a
  // value that does not fit throws ConvertError (SchemaValidation) and changes
  // nothing. Gives the produced events as one compact JSON array text.
  virtual std::string process_event_text(std::string_view event_text) = 0;
  // The end of the input, likewise.
  virtual std::string finish_text() = 0;
  virtual std::vector<ConversionWarning> take_warnings() = 0;
};

}  // namespace vantorel
