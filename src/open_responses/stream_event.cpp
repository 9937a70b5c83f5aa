/*
 * Reads and writes stream events, accepting an error event flat or nested under "error", and maps
 * a type text to its variant index.
 */
#include "open_responses/stream_event.h"

#include <utility>

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

namespace {

struct ErrorVisitor {
  OpenResponsesStreamEventError& out;
  template <class M>
  void visit_map(M& m) {
    OpenResponsesStreamEventErrorForms in;
    RecordVisitor<OpenResponsesStreamEventErrorForms>{in}.visit_map(m);
    // Nested values count only when the top level lacks a message and the nested object has one;
    // top code "a" with nested code "b" and message "m" gives code "a", message "m".
    if (!in.message && in.error && in.error->message) {
      if (!in.code) in.code = std::move(in.error->code);
      in.message = std::move(in.error->message);
      if (!in.param) in.param = std::move(in.error->param);
    }
    if (!in.message) errors::missing_field("message");
    out = {in.sequence_number, std::move(in.code), std::move(*in.message), std::move(in.param)};
  }
  template <class Q>
  void visit_seq(Q& q) {
    // The array form is read straight into the flat record.
    RecordVisitor<OpenResponsesStreamEventError>{out}.visit_seq(q);
  }
};

}  // namespace

template <class S>
void OpenResponsesStreamEventError::read_hook(S& src, OpenResponsesStreamEventError& out) {
  ErrorVisitor visitor{out};
  src.read_record(expecting, visitor);
}

VANTOREL_EVENT_IO(OpenResponsesStreamEvent);

size_t open_responses_stream_event_type_from_str(std::string_view type) {
  using E = OpenResponsesStreamEvent;
  static constexpr TagSpec spec = tag_spec<E>();
  return spec.resolve(type);
}

}  // namespace vantorel
