// Include values of a request and its stream options.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>

#include "de/describe.h"
#include "json/value.h"
#include "open_responses/enums.h"

namespace vantorel {

// A known name is always held as KnownInclude; any other string is kept as given.
using Include = SettingOrText<KnownInclude, "Include">;

struct StreamOptions {
  std::optional<bool> include_obfuscation;
  static constexpr std::string_view expecting = "struct StreamOptions";
  static constexpr auto fields =
      std::make_tuple(opt("include_obfuscation", &StreamOptions::include_obfuscation));
};

}  // namespace vantorel
