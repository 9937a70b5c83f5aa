/*
 * Writes warnings as JSON, turns unknown-field paths into Dropped warnings, and builds each
 * warning's path from the context's pushed segments.
 */
#include "convert/warning.h"

#include "de/write.h"

namespace vantorel {

void write_conversion_warnings_json(const std::vector<ConversionWarning>& ws, std::string& out) {
  write_json_text(ws, out);
}

std::vector<ConversionWarning> unknown_field_paths_to_warnings(std::vector<std::string> paths,
                                                               ApiFormat format,
                                                               std::string_view kind) {
  std::vector<ConversionWarning> out;
  out.reserve(paths.size());
  // The message is built once and copied into each warning.
  std::string message =
      "unknown " + std::string(display_name(format)) + " " + std::string(kind) + " field dropped";
  for (auto& p : paths) out.push_back({std::move(p), WarningAction::Dropped, message});
  return out;
}

// Segments are joined with "." and the field comes last: segments ["messages[2]", "content"] and
// field "text" give "messages[2].content.text"; with no segments the field stands alone.
void WarningContext::warn(std::string_view field, WarningAction action, std::string message) {
  std::string full;
  if (path_.empty()) {
    full = field;
  } else {
    for (size_t i = 0; i < path_.size(); ++i) {
      if (i) full += '.';
      full += path_[i];
    }
    full += '.';
    full += field;
  }
  warnings_.push_back({std::move(full), action, std::move(message)});
}

}  // namespace vantorel
