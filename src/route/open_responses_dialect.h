// The hub's entry in the dialect table. Its converters into and from the hub are
// the identity; it has no stream stages, since a stream from or into the hub is
// the other side's single stage.
#pragma once

#include <string>
#include <utility>

#include "collect/open_responses_collector.h"
#include "collect/open_responses_decompose.h"
#include "convert/format.h"
#include "convert/warning.h"
#include "json/writer.h"
#include "open_responses/request.h"
#include "open_responses/response.h"
#include "open_responses/stream_event.h"

namespace vantorel {

struct OpenResponsesDialect {
  static constexpr ApiFormat format = ApiFormat::OpenResponses;

  struct Requests {
    using Type = OpenResponsesRequest;
    static constexpr auto read = open_responses_request_from_json_text;
    static constexpr auto write = open_responses_request_write_json;
    static Converted<Type> into_hub(Type value) { return {std::move(value), {}}; }
    static Converted<Type> from_hub(Type value) { return {std::move(value), {}}; }
  };

  struct Responses {
    using Type = OpenResponsesResponse;
    static constexpr auto read = open_responses_response_from_json_text;
    static constexpr auto write = open_responses_response_write_json;
    static Converted<Type> into_hub(Type value) { return {std::move(value), {}}; }
    static Converted<Type> from_hub(Type value) { return {std::move(value), {}}; }
  };

  struct Decomposition {
    using Event = OpenResponsesStreamEvent;
    static constexpr auto decompose = open_responses_response_decompose_to_stream;
    static void write_event(const Event& event, std::string& out) {
      write_json(open_responses_stream_event_to_json_value(event), out);
    }
  };

  using Collector = OpenResponsesResponseCollector;
};

}  // namespace vantorel
