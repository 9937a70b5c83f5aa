// A typed collector behind the ResponseCollector interface. The class that holds
// one dialect's collection is the collector itself: its event type (read from
// its text through the engine's entry points, VANTOREL_EVENT_IO), its response
// type (written as text by the engine, VANTOREL_IO), `push` for one event and
// `finalize` for the response with its warnings (both throw ConvertError).
// A dialect's typed collector is named `…ResponseCollector` for the interface it
// is boxed behind here; it is not itself one.
//
// The lifecycle is kept here, once for every dialect: push is called only before
// finalize, and finalize only once and only after at least one event; a stream
// that stops before the event that ends it is warned of.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>

#include "collect/response_collector.h"
#include "convert/envelope.h"
#include "convert/error.h"
#include "convert/event_text.h"
#include "convert/warning.h"
#include "de/io.h"

namespace vantorel {

template <class C>
concept TypedCollector = requires(C& collector, typename C::Event event,
                                  const typename C::Response& response, std::string& out) {
  collector.push(std::move(event));
  { collector.finalize() } -> std::same_as<Converted<typename C::Response>>;
  write_json_text(response, out);
};

// A collector whose stream ends with an event of its own names it (`end_field`,
// the warning's field; `end_event`, its words for the event) and says whether it
// came.
template <class C>
concept EndEventCollector = requires(const C& collector) {
  { C::end_field } -> std::convertible_to<std::string_view>;
  { C::end_event } -> std::convertible_to<std::string_view>;
  { collector.end_seen() } -> std::same_as<bool>;
};

template <TypedCollector C>
class TypedResponseCollector final : public ResponseCollector {
 public:
  TypedResponseCollector() = default;
  explicit TypedResponseCollector(C collector) : collector_(std::move(collector)) {}

  // The event is read before the lifecycle is looked at, so a misfit value fails
  // as such even after finalize, and changes nothing.
  void push_event_text(std::string_view event_text) override {
    typename C::Event typed = read_stream_event<typename C::Event>(event_text);
    if (finalized_) throw ConvertError::invalid_input("cannot feed events after finalize");
    saw_event_ = true;
    collector_.push(std::move(typed));
  }

  // Ends the collection whatever the outcome: a collection that fails stays
  // finalized too.
  std::string finalize() override {
    if (finalized_) throw ConvertError::invalid_input("collector has already been finalized");
    finalized_ = true;
    if (!saw_event_) throw ConvertError::invalid_input("cannot collect stream: no events received");
    Converted<typename C::Response> result = collector_.finalize();
    if constexpr (EndEventCollector<C>)
      if (!collector_.end_seen())
        result.push_warning(std::string(C::end_field), WarningAction::Changed,
                            "stream ended without " + std::string(C::end_event));
    return envelope_text(result.value, write_json_text<typename C::Response>, result.warnings);
  }

 private:
  C collector_{};
  bool saw_event_ = false;
  bool finalized_ = false;
};

}  // namespace vantorel
