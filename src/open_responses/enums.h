// The string-valued settings and statuses of the Open Responses model.
#pragma once

#include <array>
#include <string_view>

#include "de/describe.h"

namespace vantorel {

// Each enum's enumerators stand in the same order as the strings its VANTOREL_SETTING line gives
// below, one string per enumerator; Auto is first in Truncation and ServiceTier but last in
// ReasoningSummary and ImageDetail.
enum class Truncation : uint8_t { Auto, Disabled };
enum class ServiceTier : uint8_t { Auto, Default, Flex, Priority };
enum class ResponseStatus : uint8_t { Completed, Failed, InProgress, Incomplete, Queued };
enum class ReasoningEffort : uint8_t { None, Minimal, Low, Medium, High, XHigh };
enum class ReasoningSummary : uint8_t { Concise, Detailed, Auto };
enum class Verbosity : uint8_t { Low, Medium, High };
enum class ToolChoiceMode : uint8_t { None, Auto, Required };
enum class KnownInclude : uint8_t { ReasoningEncryptedContent, MessageOutputTextLogprobs };
enum class SearchContextSize : uint8_t { Low, Medium, High };
enum class ToolSearchExecution : uint8_t { Server, Client };
enum class ItemStatus : uint8_t { InProgress, Completed, Incomplete };
// ItemStatus and ToolSearchStatus have the same three values and strings, but they are distinct
// types, so neither converts to the other.
enum class ToolSearchStatus : uint8_t { InProgress, Completed, Incomplete };
// Adds Searching and Failed to the three item statuses, five values in all.
enum class WebSearchCallStatus : uint8_t { InProgress, Searching, Completed, Incomplete, Failed };
enum class MessageRole : uint8_t { User, Assistant, System, Developer };
enum class ImageDetail : uint8_t { Low, High, Auto };
// A one-value enum, so a field of this type can only ever hold summary_text.
enum class SummaryTextType : uint8_t { SummaryText };

// When adding an enumerator, put its string at the same position in this list as the enumerator
// has in its enum.
VANTOREL_SETTING(Truncation, "auto", "disabled");
VANTOREL_SETTING(ServiceTier, "auto", "default", "flex", "priority");
VANTOREL_SETTING(ResponseStatus, "completed", "failed", "in_progress", "incomplete", "queued");
VANTOREL_SETTING(ReasoningEffort, "none", "minimal", "low", "medium", "high", "xhigh");
VANTOREL_SETTING(ReasoningSummary, "concise", "detailed", "auto");
VANTOREL_SETTING(Verbosity, "low", "medium", "high");
VANTOREL_SETTING(ToolChoiceMode, "none", "auto", "required");
// KnownInclude holds only these two names; include.h keeps any other include string as text beside
// them.
VANTOREL_SETTING(KnownInclude, "reasoning.encrypted_content", "message.output_text.logprobs");
VANTOREL_SETTING(SearchContextSize, "low", "medium", "high");
VANTOREL_SETTING(ToolSearchExecution, "server", "client");
VANTOREL_SETTING(ItemStatus, "in_progress", "completed", "incomplete");
VANTOREL_SETTING(ToolSearchStatus, "in_progress", "completed", "incomplete");
VANTOREL_SETTING(WebSearchCallStatus, "in_progress", "searching", "completed", "incomplete",
                 "failed");
VANTOREL_SETTING(MessageRole, "user", "assistant", "system", "developer");
VANTOREL_SETTING(ImageDetail, "low", "high", "auto");
VANTOREL_SETTING(SummaryTextType, "summary_text");

}  // namespace vantorel
