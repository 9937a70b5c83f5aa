// Conversion warnings: the record, the two collectors and their JSON text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/format.h"
#include "de/describe.h"

namespace vantorel {

enum class WarningAction : uint8_t { Dropped, Changed, Added };
VANTOREL_SETTING(WarningAction, "dropped", "changed", "added");

struct ConversionWarning {
  std::string field;
  WarningAction action;
  std::string message;
  static constexpr std::string_view expecting = "struct ConversionWarning";
  static constexpr auto fields = std::make_tuple(req("field", &ConversionWarning::field),
                                                 req("action", &ConversionWarning::action),
                                                 req("message", &ConversionWarning::message));
};

// Appends the JSON array text of the warnings.
void write_conversion_warnings_json(const std::vector<ConversionWarning>& ws, std::string& out);
std::vector<ConversionWarning> unknown_field_paths_to_warnings(std::vector<std::string> paths,
                                                               ApiFormat format,
                                                               std::string_view kind);

// Whether a member holds anything: an optional that is set, a list that is not empty.
template <class M>
bool is_given(const M& member) {
  if constexpr (is_optional<M>::value)
    return member.has_value();
  else
    return !member.empty();
}

// The path of a member under `prefix` (none where empty), each member under the
// name its description gives it: field_path<&R::stream_options,
// &StreamOptions::include_usage>() is "stream_options.include_usage".
template <auto... Members>
std::string field_path(std::string_view prefix = {}) {
  std::string path(prefix);
  ((path += path.empty() ? "" : ".", path += field_name<Members>), ...);
  return path;
}

// The path segment of a list element: "messages[2]".
inline std::string indexed(std::string_view list, size_t index) {
  std::string segment(list);
  segment += '[';
  segment += std::to_string(index);
  segment += ']';
  return segment;
}

class WarningContext {
 public:
  void push_path(std::string segment) { path_.push_back(std::move(segment)); }
  void pop_path() { path_.pop_back(); }
  void warn(std::string_view field, WarningAction action, std::string message);
  // Warns that each of the members given in `value` was dropped, under the name
  // its description gives it.
  template <auto... Members, class T>
  void warn_dropped(const T& value, std::string_view message) {
    ((is_given(value.*Members)
          ? warn(field_name<Members>, WarningAction::Dropped, std::string(message))
          : void()),
     ...);
  }
  std::vector<ConversionWarning> take_warnings() { return std::exchange(warnings_, {}); }
  const std::vector<ConversionWarning>& warnings() const { return warnings_; }

  // Brackets the conversion of a nested part.
  class PathGuard {
   public:
    PathGuard(WarningContext& ctx, std::string segment) : ctx_(ctx) {
      ctx_.push_path(std::move(segment));
    }
    ~PathGuard() { ctx_.pop_path(); }
    PathGuard(const PathGuard&) = delete;
    PathGuard& operator=(const PathGuard&) = delete;

   private:
    WarningContext& ctx_;
  };

 private:
  std::vector<ConversionWarning> warnings_;
  std::vector<std::string> path_;
};

template <class T>
struct Converted {
  T value;
  std::vector<ConversionWarning> warnings;

  void push_warning(std::string field, WarningAction action, std::string message) {
    warnings.push_back({std::move(field), action, std::move(message)});
  }
};

}  // namespace vantorel
