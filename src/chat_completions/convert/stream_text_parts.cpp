#include "chat_completions/convert/stream_text_parts.h"

#include <utility>

#include "chat_completions/convert/choice_parts.h"
#include "convert/done_text.h"

namespace vantorel {

namespace {

using Field = ChatCompletionsStreamTextParts::Field;

// Nothing follows the NUL but the list's letter and digits, so no two parts share
// a name.
std::string part_name(const ChatCompletionsStreamTextParts::Part& part) {
  std::string name = part.item_id;
  name += '\0';
  name += static_cast<char>(part.list);
  name += std::to_string(part.index);
  return name;
}

std::optional<std::string> ChatCompletionsStreamDelta::*delta_member(Field field) {
  switch (field) {
    case Field::Content:
      return &ChatCompletionsStreamDelta::content;
    case Field::Refusal:
      return &ChatCompletionsStreamDelta::refusal;
    case Field::Reasoning:
      break;
  }
  return &ChatCompletionsStreamDelta::reasoning_content;
}

}  // namespace

ChatCompletionsStreamTextParts::JoinedText& ChatCompletionsStreamTextParts::joined(Field field) {
  switch (field) {
    case Field::Content:
      return content_;
    case Field::Refusal:
      return refusal_;
    case Field::Reasoning:
      break;
  }
  return reasoning_;
}

std::string& ChatCompletionsStreamTextParts::sent_by(const Part& part) {
  // The map's elements stay where they are when it grows.
  if (latest_sent_ && part.index == latest_index_ && part.list == latest_list_ &&
      part.item_id == latest_item_id_)
    return *latest_sent_;
  latest_name_ = part_name(part);
  latest_item_id_ = part.item_id;
  latest_list_ = part.list;
  latest_index_ = part.index;
  latest_sent_ = &sent_by_part_[latest_name_];
  return *latest_sent_;
}

// The parts of one message item's content are one run; a refusal or reasoning
// part is a run of its own.
ChatCompletionsStreamDelta ChatCompletionsStreamTextParts::delta(const Part& part,
                                                                 std::string piece) {
  if (!piece.empty()) {
    sent_by(part) += piece;
    const std::string_view run =
        part.field == Field::Content ? std::string_view(part.item_id) : latest_name_;
    if (joined(part.field).separates(run)) piece.insert(piece.begin(), '\n');
  }
  return chat_completions_text_delta(delta_member(part.field), std::move(piece));
}

std::optional<std::string> ChatCompletionsStreamTextParts::rest(const Part& part,
                                                                std::string_view done,
                                                                WarningContext& ctx,
                                                                std::string_view field) {
  return rest_of_repeated_done_text(sent_by(part), done, ctx, field);
}

}  // namespace vantorel
