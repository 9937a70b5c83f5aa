#include "convert/warning.h"

#include "json/writer.h"

namespace vantorel {

std::string_view warning_action_text(WarningAction a) {
  switch (a) {
    case WarningAction::Dropped:
      return "dropped";
    case WarningAction::Changed:
      return "changed";
    case WarningAction::Added:
      return "added";
  }
  return "";
}

JsonValue conversion_warning_to_json_value(const ConversionWarning& w) {
  JsonObject members;
  members.reserve(3);
  members.emplace_back("action", JsonValue(std::string(warning_action_text(w.action))));
  members.emplace_back("field", JsonValue(w.field));
  members.emplace_back("message", JsonValue(w.message));
  return JsonValue(std::move(members));
}

JsonValue conversion_warnings_to_json_value(const std::vector<ConversionWarning>& ws) {
  JsonArray arr;
  arr.reserve(ws.size());
  for (const auto& w : ws) arr.push_back(conversion_warning_to_json_value(w));
  return JsonValue(std::move(arr));
}

void write_conversion_warnings_json(const std::vector<ConversionWarning>& ws, std::string& out) {
  out += '[';
  for (size_t i = 0; i < ws.size(); ++i) {
    if (i) out += ',';
    out += "{\"action\":";
    write_json_string(warning_action_text(ws[i].action), out);
    out += ",\"field\":";
    write_json_string(ws[i].field, out);
    out += ",\"message\":";
    write_json_string(ws[i].message, out);
    out += '}';
  }
  out += ']';
}

std::vector<ConversionWarning> unknown_field_paths_to_warnings(std::vector<std::string> paths,
                                                               ApiFormat format,
                                                               std::string_view kind) {
  std::vector<ConversionWarning> out;
  out.reserve(paths.size());
  std::string message =
      "unknown " + std::string(display_name(format)) + " " + std::string(kind) + " field dropped";
  for (auto& p : paths) out.push_back({std::move(p), WarningAction::Dropped, message});
  return out;
}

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
