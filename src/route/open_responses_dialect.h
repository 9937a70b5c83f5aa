// The hub's entry in the dialect table. Its converters into and from the hub are
// the identity; it has no stream stages, since a stream from or into the hub is
// the other side's single stage.
#pragma once

#include <utility>

#include "collect/open_responses_collector.h"
#include "collect/open_responses_decompose.h"
#include "convert/format.h"
#include "convert/warning.h"
#include "open_responses/request.h"
#include "open_responses/response.h"
#include "open_responses/stream_event.h"

namespace vantorel {

// The hub's payloads go into and out of the hub unchanged.
template <class T>
struct HubIdentity {
  using Type = T;
  static Converted<T> into_hub(T value) { return {std::move(value), {}}; }
  static Converted<T> from_hub(T value) { return {std::move(value), {}}; }
};

struct OpenResponsesDialect {
  static constexpr ApiFormat format = ApiFormat::OpenResponses;

  struct Requests : HubIdentity<OpenResponsesRequest> {
    static constexpr auto read = read_from_text<OpenResponsesRequest>;
    static constexpr auto write = write_json_text<OpenResponsesRequest>;
  };

  struct Responses : HubIdentity<OpenResponsesResponse> {
    static constexpr auto read = read_from_text<OpenResponsesResponse>;
    static constexpr auto write = write_json_text<OpenResponsesResponse>;
  };

  struct Decomposition {
    using Event = OpenResponsesStreamEvent;
    static constexpr auto decompose = open_responses_response_decompose_to_stream;
  };

  using Collector = OpenResponsesResponseCollector;
};

}  // namespace vantorel
