// What a part's done event adds to what its deltas already sent. A server may send a
// part's text only whole, in its done event (or in pieces, then whole): the streams
// that re-send it as deltas send the rest, so clients that append deltas end with the
// whole text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "convert/warning.h"

namespace vantorel {

// The rest of `done` after `sent`, when it extends it; nothing when the two are equal.
// A done text that does not start with what was sent cannot be mended by appending:
// the deltas stand, and a `Changed` warning names the field.
inline std::optional<std::string> rest_of_done_text(std::string_view sent, std::string_view done,
                                                    WarningContext& ctx, std::string_view field) {
  if (done.starts_with(sent)) {
    if (done.size() == sent.size()) return std::nullopt;
    return std::string(done.substr(sent.size()));
  }
  ctx.warn(field, WarningAction::Changed,
           "done text differs from the streamed deltas; the deltas are kept");
  return std::nullopt;
}

// As above, for a text that is sent again whole by more than one done event (a part's,
// then its item's): a done text that contradicts `sent` is reported once, and becomes
// what was sent, so the later ones repeating it add nothing and stay quiet.
inline std::optional<std::string> rest_of_repeated_done_text(std::string& sent,
                                                             std::string_view done,
                                                             WarningContext& ctx,
                                                             std::string_view field) {
  std::optional<std::string> rest = rest_of_done_text(sent, done, ctx, field);
  if (!rest && sent != done) sent = done;
  return rest;
}

}  // namespace vantorel
