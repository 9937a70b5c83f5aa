// The prompt-cache marker that requests, system blocks, tools and content blocks
// carry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "de/describe.h"

namespace vantorel {

// Any `type` text is kept; the converters write "ephemeral".
struct CacheControl {
  std::string type;
  std::optional<std::string> ttl;
  static constexpr std::string_view expecting = "struct CacheControl";
  static constexpr auto fields =
      std::make_tuple(req("type", &CacheControl::type), opt("ttl", &CacheControl::ttl));
};

}  // namespace vantorel
