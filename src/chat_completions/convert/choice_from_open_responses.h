// How Open Responses output becomes the one Chat Completions choice, the same
// in a whole response and in a stream: how the texts of separate output parts
// join into the choice's texts, and which items and parts it has no place for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/warning.h"
#include "open_responses/content.h"
#include "open_responses/items.h"

namespace vantorel {

// One of the choice's texts (content, refusal or reasoning_content) joined from
// the fragments of separate output parts: a line feed goes before a fragment
// once the text holds some, unless the fragment continues the run of the one
// before it. The caller names the runs (by `Run`, a value a run compares equal
// with): one message item's content is one run (one text split around its
// citations), every other part a run of its own. An empty fragment changes
// nothing.
template <class Run>
class ChatCompletionsJoinedText {
 public:
  // Whether the non-empty fragment of `run` goes after a line feed; it is then
  // the latest fragment.
  template <class R>
  bool separates(const R& run) {
    const bool continues = any_ && last_run_ == run;
    if (!continues) last_run_ = run;
    const bool separated = any_ && !continues;
    any_ = true;
    return separated;
  }
  // Appends `fragment` to the whole `text` by the rule; where it starts there.
  template <class R>
  size_t append(std::string& text, std::string_view fragment, const R& run) {
    if (fragment.empty()) return text.size();
    if (separates(run)) text += '\n';
    const size_t start = text.size();
    text += fragment;
    return start;
  }

 private:
  Run last_run_{};
  bool any_ = false;
};

// Warns for an output item the choice cannot hold (a message of another role,
// a tool's output, a web or tool search, an unknown kind, whose type is warned
// under `type_field`) and says whether it was one. `where` ends the warnings:
// "Chat Completions response" or "Chat Completions streaming".
bool chat_completions_choice_drops_item(const OutputItem& item, std::string_view where,
                                        std::string_view type_field, WarningContext& ctx);

// Warns for a part of an output message that is neither output text nor a
// refusal, and says whether it was one.
bool chat_completions_choice_drops_part(const ContentPart& part, std::string_view where,
                                        WarningContext& ctx);

}  // namespace vantorel
