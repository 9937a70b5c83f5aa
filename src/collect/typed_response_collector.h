// A typed collector behind the ResponseCollector interface. The class that holds
// one dialect's collection is the collector itself:
//
//   class Collector {
//    public:
//     using Event = ...;
//     using Response = ...;
//     static Event read_event(JsonValue&&);  // read_from_value; throws JsonError
//     void push(Event);                                      // throws ConvertError
//     Converted<Response> finalize();                        // throws ConvertError
//     static void write_response(const Response&, std::string&);  // throws JsonError
//   };
//
// The lifecycle is kept here, once for every dialect: push is called only before
// finalize, and finalize only once and only after at least one event.
#pragma once

#include <utility>

#include "collect/response_collector.h"
#include "convert/envelope.h"
#include "convert/error.h"
#include "convert/warning.h"
#include "de/io.h"
#include "json/reader.h"
#include "json/value.h"

namespace vantorel {

template <class C>
class TypedResponseCollector final : public ResponseCollector {
 public:
  TypedResponseCollector() = default;
  explicit TypedResponseCollector(C collector) : collector_(std::move(collector)) {}

  // The event is read before the lifecycle is looked at, so a misfit value fails
  // as such even after finalize, and changes nothing.
  void push_event(JsonValue&& event) override { push_read(read_value(std::move(event))); }
  // Straight from the text where that gives the same event; else parsed (a
  // syntax error is thrown as such) and read as above.
  void push_event_text(std::string_view event_text) override {
    push_read(read_event_from_text<typename C::Event>(event_text, read_value));
  }

  // Ends the collection whatever the outcome. A response that cannot be written
  // fails the call; the collector stays finalized and the warnings go with the
  // failure.
  std::string finalize() override {
    if (finalized_) throw ConvertError::invalid_input("collector has already been finalized");
    finalized_ = true;
    if (!saw_event_) throw ConvertError::invalid_input("cannot collect stream: no events received");
    Converted<typename C::Response> result = collector_.finalize();
    return schema_on_json_error(
        [&] { return envelope_text(result.value, C::write_response, result.warnings); });
  }

  const C& collector() const { return collector_; }
  bool finalized() const { return finalized_; }

 private:
  static typename C::Event read_value(JsonValue&& event) {
    return schema_on_json_error([&] { return C::read_event(std::move(event)); });
  }

  void push_read(typename C::Event typed) {
    if (finalized_) throw ConvertError::invalid_input("cannot feed events after finalize");
    saw_event_ = true;
    collector_.push(std::move(typed));
  }

  C collector_{};
  bool saw_event_ = false;
  bool finalized_ = false;
};

}  // namespace vantorel
