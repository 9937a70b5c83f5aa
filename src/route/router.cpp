/*
 * Carries out the router's operations by turning each runtime ApiFormat into a dialect type
 * through with_dialect, then choosing at compile time which of those dialects' pieces to combine.
 * A payload is read into the source dialect's type and written back into an envelope with its
 * warnings. Between different formats it goes through the hub type, and between equal formats it
 * normally does not. A stream gets a single stage when one side is the hub, and otherwise a chain
 * of the source's into-hub stage and the target's from-hub stage. A pair or format whose pieces
 * are absent ends in unsupported, which throws.
 */
#include "route/router.h"

#include <type_traits>
#include <utility>
#include <vector>

#include "collect/typed_response_collector.h"
#include "convert/append.h"
#include "convert/envelope.h"
#include "convert/error.h"
#include "convert/event_text.h"
#include "convert/warning.h"
#include "route/dialect.h"
#include "route/dialect_table.h"
#include "stream/chained_stream_converter.h"
#include "stream/single_stage_stream_converter.h"

namespace vantorel {

namespace {

// Builds "unsupported <what>: <from> -> <to>"; being noreturn, it can end an if-constexpr branch
// of a function that returns a value.
[[noreturn]] void unsupported(std::string_view what, ApiFormat from, ApiFormat to) {
  throw ConvertError::unsupported("unsupported " + std::string(what) + ": " +
                                  std::string(format_name(from)) + " -> " +
                                  std::string(format_name(to)));
}

// For a dialect entry without a collector or a decomposition (every entry has
// both today, so nothing calls it).
[[maybe_unused, noreturn]] void unsupported(std::string_view what, ApiFormat format) {
  throw ConvertError::unsupported("unsupported " + std::string(what) + ": " +
                                  std::string(format_name(format)));
}

// A whole payload read from text, with its unknown-field warnings.
template <class T>
struct ReadPayload {
  T value;
  std::vector<ConversionWarning> warnings;
};

template <class Kind, class D>
auto read_payload(std::string_view text) {
  using P = typename Kind::template Of<D>;
  std::vector<std::string> paths;
  // A JSON fault in the reader becomes SchemaValidation; the reader fills `paths` with the unknown
  // fields it met, which become warnings tagged with this dialect's format and the kind's noun.
  typename P::Type value = schema_on_json_error([&] { return P::read(text, &paths); });
  return ReadPayload<typename P::Type>{
      std::move(value), unknown_field_paths_to_warnings(std::move(paths), D::format, Kind::noun)};
}

// Source -> hub -> target; the warnings come in that order, after the
// payload's unknown fields.
template <class Kind, class From, class To>
std::string convert_through_hub(std::string_view payload,
                                const std::optional<ConversionConfig>& options) {
  using HubType = typename Kind::template Of<HubDialect>::Type;
  auto read = read_payload<Kind, From>(payload);
  Converted<HubType> hub =
      call_with_options(Kind::template Of<From>::into_hub, std::move(read.value), options);
  // Hub warnings are appended after the read warnings, so the source's unknown fields stay first.
  append_moved(read.warnings, std::move(hub.warnings));
  auto target = call_with_options(Kind::template Of<To>::from_hub, std::move(hub.value), options);
  append_moved(read.warnings, std::move(target.warnings));
  return envelope_text(target.value, Kind::template Of<To>::write, read.warnings, payload.size());
}

// Same format: read and written back, unless the dialect strips encrypted
// reasoning by going through the hub. Otherwise through the hub.
template <class Kind, class From, class To>
std::string convert_payload(std::string_view payload,
                            const std::optional<ConversionConfig>& options) {
  using HubType = typename Kind::template Of<HubDialect>::Type;
  // True only when the source can convert into the hub and the target can convert from it for this
  // kind.
  constexpr bool through_hub =
      ConvertsIntoHub<Kind, From, HubType> && ConvertsFromHub<Kind, To, HubType>;
  if constexpr (std::is_same_v<From, To> && ReadsAndWrites<Kind, From>) {
    // Only a dialect that strips through the hub, and only when the options ask for it, takes the
    // round trip; for example, a request read and written in the same format then comes back
    // through the hub without its encrypted reasoning.
    if constexpr (StripsThroughHub<Kind, From> && through_hub) {
      if (options && options->strip_encrypted_reasoning)
        return convert_through_hub<Kind, From, To>(payload, options);
    }
    // Same format without stripping: the converters are never called, so only unknown-field
    // warnings are reported.
    auto read = read_payload<Kind, From>(payload);
    return envelope_text(read.value, Kind::template Of<To>::write, read.warnings, payload.size());
  } else if constexpr (!std::is_same_v<From, To> && through_hub) {
    return convert_through_hub<Kind, From, To>(payload, options);
  } else {
    // Reached for the same format without a reader and writer, or for different formats lacking
    // either hub converter.
    unsupported(Kind::conversion, From::format, To::format);
  }
}

template <class Kind>
std::string convert_payload_json(std::string_view payload, ApiFormat from, ApiFormat to,
                                 const std::optional<ConversionConfig>& options) {
  // The outer call picks From and the inner call picks To, so every pair of formats is
  // instantiated; a pair without pieces compiles into the unsupported branch rather than failing
  // the build.
  return with_dialect(from, [&]<class From>(std::type_identity<From>) {
    return with_dialect(to, [&]<class To>(std::type_identity<To>) {
      return convert_payload<Kind, From, To>(payload, options);
    });
  });
}

template <class D>
std::string decompose(std::string_view payload) {
  if constexpr (Decomposes<D>) {
    auto read = read_payload<ResponsePayloads, D>(payload);
    auto events = D::Decomposition::decompose(std::move(read.value));
    append_moved(read.warnings, std::move(events.warnings));
    return envelope_text(events.value, write_stream_events<typename D::Decomposition::Event>,
                         read.warnings, payload.size());
  } else {
    unsupported("decomposition", D::format);
  }
}

// A stream from or into the hub is the other side's single stage; between two
// other dialects it is a chain through the hub.
template <class From, class To>
std::unique_ptr<StreamConverter> stream_converter() {
  constexpr bool from_hub = std::is_same_v<From, HubDialect>;
  constexpr bool into_hub = std::is_same_v<To, HubDialect>;
  if constexpr (std::is_same_v<From, To>) {
    // Refused even for the hub itself, since a stream is never converted into its own format.
    unsupported("stream conversion", From::format, To::format);
  } else if constexpr (from_hub && StreamsFromHub<To>) {
    // From the hub, the target's from-hub stage alone does the whole conversion; into the hub, the
    // source's into-hub stage does it.
    return std::make_unique<SingleStageStreamConverter<typename To::StreamFromHub>>();
  } else if constexpr (into_hub && StreamsIntoHub<From>) {
    return std::make_unique<SingleStageStreamConverter<typename From::StreamIntoHub>>();
  } else if constexpr (!from_hub && !into_hub && StreamsIntoHub<From> && StreamsFromHub<To>) {
    // Neither side is the hub: the source's stage writes hub events that the target's stage reads.
    return std::make_unique<
        ChainedStreamConverter<typename From::StreamIntoHub, typename To::StreamFromHub>>();
  } else {
    unsupported("stream conversion", From::format, To::format);
  }
}

}  // namespace

std::string convert_request_json(std::string_view payload, ApiFormat from, ApiFormat to,
                                 const std::optional<ConversionConfig>& options) {
  return convert_payload_json<RequestPayloads>(payload, from, to, options);
}

std::string convert_response_json(std::string_view payload, ApiFormat from, ApiFormat to) {
  // Responses take no options, so stripping never applies to them.
  return convert_payload_json<ResponsePayloads>(payload, from, to, std::nullopt);
}

std::string decompose_response_json(std::string_view payload, ApiFormat format) {
  return with_dialect(format,
                      [&]<class D>(std::type_identity<D>) { return decompose<D>(payload); });
}

std::unique_ptr<StreamConverter> new_stream_converter(ApiFormat from, ApiFormat to) {
  return with_dialect(from, [&]<class From>(std::type_identity<From>) {
    return with_dialect(
        to, [&]<class To>(std::type_identity<To>) { return stream_converter<From, To>(); });
  });
}

std::unique_ptr<ResponseCollector> new_response_collector(ApiFormat format) {
  return with_dialect(format,
                      [&]<class D>(std::type_identity<D>) -> std::unique_ptr<ResponseCollector> {
                        if constexpr (Collects<D>)
                          return std::make_unique<TypedResponseCollector<typename D::Collector>>();
                        else
                          unsupported("collector", D::format);
                      });
}

}  // namespace vantorel
