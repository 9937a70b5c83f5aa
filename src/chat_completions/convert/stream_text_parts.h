// The texts an Open Responses stream sends into the one Chat Completions choice,
// part by part. Every output_text, refusal, summary and reasoning part is a part
// of the choice's content, refusal or reasoning_content; a server may send a
// part's text in deltas, only whole in its done events, or both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "chat_completions/convert/choice_from_open_responses.h"
#include "chat_completions/stream_chunk.h"
#include "convert/warning.h"

namespace vantorel {

// The list of its item a part belongs to.
enum class ChatCompletionsPartList : char { Content = 'c', Summary = 's' };

// What each part has sent so far, so that its done events send only the rest,
// and where the choice's three texts stand, so that a part's first piece goes
// after a line feed as the whole response joins separate parts.
class ChatCompletionsStreamTextParts {
 public:
  enum class Field : uint8_t { Content, Refusal, Reasoning };

  struct Part {
    Field field;
    const std::string& item_id;
    ChatCompletionsPartList list;
    uint64_t index;
  };

  // The delta that carries one piece of the part's text (an empty one too): the
  // piece is kept as sent, and goes after a line feed when it opens a new run of
  // its text.
  ChatCompletionsStreamDelta delta(const Part& part, std::string piece);
  // What the part's whole text, from one of its done events, adds to what it
  // sent; `field` names the done text in a warning.
  std::optional<std::string> rest(const Part& part, std::string_view done, WarningContext& ctx,
                                  std::string_view field);

 private:
  // Runs are named by item id, and a part's own run by its name.
  using JoinedText = ChatCompletionsJoinedText<std::string>;

  JoinedText& joined(Field field);
  // The name of the part and the text it sent so far. Consecutive pieces mostly
  // belong to one part, so the latest part's are kept at hand.
  std::string& sent_by(const Part& part);

  std::unordered_map<std::string, std::string> sent_by_part_;
  std::string latest_item_id_;
  ChatCompletionsPartList latest_list_ = ChatCompletionsPartList::Content;
  uint64_t latest_index_ = 0;
  std::string latest_name_;
  std::string* latest_sent_ = nullptr;
  JoinedText content_;
  JoinedText refusal_;
  JoinedText reasoning_;
};

}  // namespace vantorel
