// An entry of the dialect table: what one dialect brings to the router. Every
// piece is optional; a conversion that needs a missing piece is refused by name.
//
//   struct SomeDialect {
//     static constexpr ApiFormat format = ...;
//     struct Requests {
//       using Type = ...;
//       static Type read(std::string_view text, std::vector<std::string>* unknown_paths);
//       static void write(const Type& value, std::string& out);
//       static Converted<OpenResponsesRequest> into_hub(Type value);
//       static Converted<Type> from_hub(OpenResponsesRequest value);
//       // Either converter may also take the caller's options as a second
//       // argument, (const std::optional<ConversionConfig>&).
//       // Optional: with strip_encrypted_reasoning set, a request of this
//       // format into its own format goes into the hub and back.
//       static constexpr bool strips_through_hub = true;
//     };
//     struct Responses { ... };  // the same over whole responses
//     struct Decomposition {     // a whole response as the stream that would have made it
//       using Event = ...;         // written through the engine (write_json_text)
//       static Converted<std::vector<Event>> decompose(Responses::Type response);
//     };
//     using Collector = ...;      // a TypedCollector (collect/typed_response_collector.h)
//     using StreamIntoHub = ...;  // a Stage (stream/stage.h): its events into the hub's
//     using StreamFromHub = ...;  // a Stage: the hub's events into its own
//   };
//
// The hub (Open Responses) converts into and from itself as the identity, so every
// pair of payloads goes source -> hub -> target.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "collect/typed_response_collector.h"
#include "convert/format.h"
#include "convert/warning.h"
#include "stream/stage.h"

namespace vantorel {

// Selects the requests or the responses of a dialect; `noun` names them in
// unknown-field warnings and `conversion` in the refusal.
struct RequestPayloads {
  static constexpr std::string_view noun = "request";
  static constexpr std::string_view conversion = "request conversion";
  template <class D>
  using Of = typename D::Requests;
};

struct ResponsePayloads {
  static constexpr std::string_view noun = "response";
  static constexpr std::string_view conversion = "response conversion";
  template <class D>
  using Of = typename D::Responses;
};

// Calls a converter with the caller's options when it takes them.
template <class F, class T>
decltype(auto) call_with_options(F convert, T&& value,
                                 const std::optional<ConversionConfig>& options) {
  if constexpr (std::is_invocable_v<F, T&&, const std::optional<ConversionConfig>&>)
    return convert(std::forward<T>(value), options);
  else
    return convert(std::forward<T>(value));
}

template <class Kind, class D>
concept HasPayloads = requires {
  typename Kind::template Of<D>::Type;
};

template <class Kind, class D>
concept ReadsAndWrites = HasPayloads<Kind, D> &&
    requires(std::string_view text, std::vector<std::string>* paths,
             const typename Kind::template Of<D>::Type& value, std::string& out) {
  { Kind::template Of<D>::read(text, paths) } -> std::same_as<typename Kind::template Of<D>::Type>;
  Kind::template Of<D>::write(value, out);
};

template <class Kind, class D, class HubType>
concept ConvertsIntoHub = ReadsAndWrites<Kind, D> &&
    requires(typename Kind::template Of<D>::Type value,
             const std::optional<ConversionConfig>& options) {
  {
    call_with_options(Kind::template Of<D>::into_hub, std::move(value), options)
    } -> std::same_as<Converted<HubType>>;
};

template <class Kind, class D, class HubType>
concept ConvertsFromHub = ReadsAndWrites<Kind, D> &&
    requires(HubType value, const std::optional<ConversionConfig>& options) {
  {
    call_with_options(Kind::template Of<D>::from_hub, std::move(value), options)
    } -> std::same_as<Converted<typename Kind::template Of<D>::Type>>;
};

template <class Kind, class D>
concept StripsThroughHub = requires {
  requires Kind::template Of<D>::strips_through_hub;
};

template <class D>
concept Decomposes = ReadsAndWrites<ResponsePayloads, D> &&
    requires(typename D::Responses::Type response) {
  {
    D::Decomposition::decompose(std::move(response))
    } -> std::same_as<Converted<std::vector<typename D::Decomposition::Event>>>;
};

// A missing piece satisfies none of these.
template <class D>
concept Collects = TypedCollector<typename D::Collector>;

template <class D>
concept StreamsIntoHub = Stage<typename D::StreamIntoHub>;

template <class D>
concept StreamsFromHub = Stage<typename D::StreamFromHub>;

}  // namespace vantorel
