/*
 * Sorts Open Responses output items and message parts into those the single Chat Completions
 * choice keeps and those it drops, warning once with WarningAction::Dropped for each dropped one.
 * Both functions visit the variant, return false early for kept kinds and fall through to a shared
 * true, and static_asserts make every new alternative be placed in a branch.
 */
#include "chat_completions/convert/choice_from_open_responses.h"

#include <type_traits>
#include <variant>

namespace vantorel {

bool chat_completions_choice_drops_item(const OutputItem& item, std::string_view where,
                                        std::string_view type_field, WarningContext& ctx) {
  return std::visit(
      [&](const auto& it) {
        using T = std::remove_cvref_t<decltype(it)>;
        if constexpr (std::is_same_v<T, OutputItem::Message>) {
          // Only assistant messages are kept; any other role is warned under "role".
          if (it.role == MessageRole::Assistant) return false;
          ctx.warn("role", WarningAction::Dropped,
                   "non-assistant output message role is not valid in " + std::string(where));
        } else if constexpr (std::is_same_v<T, OutputItem::FunctionCall> ||
                             std::is_same_v<T, OutputItem::CustomToolCall> ||
                             std::is_same_v<T, OutputItem::Reasoning>) {
          // Tool calls of both kinds and reasoning are kept.
          return false;
        } else if constexpr (std::is_same_v<T, OutputItem::FunctionCallOutput> ||
                             std::is_same_v<T, OutputItem::CustomToolCallOutput>) {
          // OutputItem::tags indexed by the held alternative names the item's type in the warning.
          ctx.warn(OutputItem::tags[item.value.index()], WarningAction::Dropped,
                   "not valid in " + std::string(where) + " output");
        } else if constexpr (std::is_same_v<T, OutputItem::WebSearchCall> ||
                             std::is_same_v<T, OutputItem::ToolSearchCall> ||
                             std::is_same_v<T, OutputItem::ToolSearchOutput>) {
          ctx.warn(OutputItem::tags[item.value.index()], WarningAction::Dropped,
                   "not supported in " + std::string(where));
        } else {
          // Compiles only while Unknown is the last unsorted alternative, so a new OutputItem kind
          // must be given its own branch.
          static_assert(std::is_same_v<T, OutputItem::Unknown>);
          ctx.warn(type_field, WarningAction::Dropped,
                   "unknown Open Responses output item dropped");
        }
        return true;
      },
      item.value);
}

bool chat_completions_choice_drops_part(const ContentPart& part, std::string_view where,
                                        WarningContext& ctx) {
  return std::visit(
      [&](const auto& p) {
        using T = std::remove_cvref_t<decltype(p)>;
        if constexpr (std::is_same_v<T, ContentPart::OutputText> ||
                      std::is_same_v<T, ContentPart::Refusal>) {
          // Output text and refusals are the parts the choice carries.
          return false;
        } else if constexpr (std::is_same_v<T, ContentPart::InputText> ||
                             std::is_same_v<T, ContentPart::InputImage> ||
                             std::is_same_v<T, ContentPart::InputFile>) {
          ctx.warn("content_part", WarningAction::Dropped, "input-type content in output");
        } else {
          // Same guard as for items: a new ContentPart kind fails to compile until it is sorted
          // into a branch.
          static_assert(std::is_same_v<T, ContentPart::Text> ||
                        std::is_same_v<T, ContentPart::SummaryText> ||
                        std::is_same_v<T, ContentPart::ReasoningText>);
          ctx.warn("content_part", WarningAction::Dropped,
                   "non-output content part in output message is not representable in " +
                       std::string(where));
        }
        return true;
      },
      part.value);
}

}  // namespace vantorel
