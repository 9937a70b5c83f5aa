// Collects an Open Responses stream into its whole response. The stream already
// carries whole responses in its lifecycle events, so nothing is rebuilt from the
// deltas: the last terminal response wins, else the last header marked incomplete.
#pragma once

#include <optional>
#include <vector>

#include "convert/warning.h"
#include "json/value.h"
#include "open_responses/response.h"
#include "open_responses/stream_event.h"

namespace vantorel {

class OpenResponsesResponseCollector {
 public:
  using Event = OpenResponsesStreamEvent;
  using Response = OpenResponsesResponse;

  void push(Event event);
  // Throws ConvertError (InvalidInput) when nothing usable came.
  Converted<Response> finalize();

 private:
  std::optional<OpenResponsesResponse> header_;
  std::optional<OpenResponsesResponse> terminal_;
  std::vector<ConversionWarning> warnings_;
  bool saw_multiple_terminals_ = false;
};

}  // namespace vantorel
