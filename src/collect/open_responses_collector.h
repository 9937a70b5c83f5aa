// Collects an Open Responses stream into its whole response. The stream already
// carries whole responses in its lifecycle events, so nothing is rebuilt from the
// deltas: the last terminal response wins, else the last header marked incomplete.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "collect/response_collector.h"
#include "convert/warning.h"
#include "json/value.h"
#include "open_responses/response.h"
#include "open_responses/stream_event.h"

namespace vantorel {

struct OpenResponsesResponseCollector {
  std::optional<OpenResponsesResponse> header;
  std::optional<OpenResponsesResponse> terminal;
  std::vector<ConversionWarning> warnings;
  bool saw_event = false;
  bool saw_multiple_terminals = false;
  bool finalized = false;
};

// Throws ConvertError (InvalidInput) once the collector is finalized.
void open_responses_collector_push(OpenResponsesResponseCollector& collector,
                                   OpenResponsesStreamEvent event);

// Ends the collection whatever the outcome; throws ConvertError (InvalidInput)
// when it was already ended or nothing usable came.
Converted<OpenResponsesResponse> open_responses_collector_finalize(
    OpenResponsesResponseCollector& collector);

// The collector of the format "open_responses" behind the ResponseCollector interface.
std::unique_ptr<ResponseCollector> new_open_responses_response_collector();

}  // namespace vantorel
