// What the web search server tool is asked, and what it and the tool search
// server tool report inside their result blocks, in requests and responses alike.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "de/describe.h"

namespace vantorel {

// The input of a web search call: what it searched for. Its other keys are
// passed by, and a query that is not a text counts as none.
struct AnthropicWebSearchInput {
  std::optional<std::string> query;
  static constexpr std::string_view expecting = "struct AnthropicWebSearchInput";
  static constexpr auto fields =
      std::make_tuple(lenient(opt("query", &AnthropicWebSearchInput::query)));
  static constexpr bool object_form_only = true;
};

struct AnthropicWebSearchResult {
  std::string url;
  std::string title;
  std::string encrypted_content;  // opaque, carried unchanged
  std::optional<std::string> page_age;
  using W = AnthropicWebSearchResult;
  static constexpr std::string_view expecting =
      "struct variant AnthropicWebSearchToolResultItem::WebSearchResult";
  static constexpr auto fields = std::make_tuple(req("url", &W::url), req("title", &W::title),
                                                 req("encrypted_content", &W::encrypted_content),
                                                 opt("page_age", &W::page_age));
};

struct AnthropicWebSearchToolResultError {
  std::string error_code;  // any code; none is checked
  static constexpr std::string_view expecting =
      "struct variant AnthropicWebSearchToolResultItem::Error";
  static constexpr auto fields =
      std::make_tuple(req("error_code", &AnthropicWebSearchToolResultError::error_code));
};

// Found pages and errors side by side in one list.
struct AnthropicWebSearchToolResultItem {
  std::variant<AnthropicWebSearchResult, AnthropicWebSearchToolResultError> value;
  static constexpr std::string_view expecting =
      "internally tagged enum AnthropicWebSearchToolResultItem";
  static constexpr auto tags =
      std::to_array<std::string_view>({"web_search_result", "web_search_tool_result_error"});
};

// A failed search comes as one error object instead of a list.
struct AnthropicWebSearchToolResultErrorObject {
  std::variant<AnthropicWebSearchToolResultError> value;
  static constexpr std::string_view expecting =
      "internally tagged enum AnthropicWebSearchToolResultErrorObject";
  static constexpr auto tags = std::to_array<std::string_view>({"web_search_tool_result_error"});
};

// The `content` of a web search result block: the list, or the lone error
// object of a failed search; written back in the shape it came in.
struct AnthropicWebSearchToolResultContent {
  std::variant<std::vector<AnthropicWebSearchToolResultItem>,
               AnthropicWebSearchToolResultErrorObject>
      value;
  static constexpr std::string_view untagged_name = "AnthropicWebSearchToolResultContent";
};

// `type` is any text, "tool_reference" when absent (but not when null).
struct AnthropicToolReference {
  std::string type = "tool_reference";
  std::string tool_name;
  static constexpr std::string_view expecting = "struct AnthropicToolReference";
  static constexpr auto fields =
      std::make_tuple(dflt("type", &AnthropicToolReference::type),
                      req("tool_name", &AnthropicToolReference::tool_name));
};

// The error kind comes first: index 0 is an error here, unlike web search.
struct AnthropicToolSearchToolResultContent {
  struct Error {
    std::string error_code;
    std::optional<std::string> error_message;
    static constexpr std::string_view expecting =
        "struct variant AnthropicToolSearchToolResultContent::Error";
    static constexpr auto fields = std::make_tuple(req("error_code", &Error::error_code),
                                                   opt("error_message", &Error::error_message));
  };
  struct SearchResult {
    std::vector<AnthropicToolReference> tool_references;
    static constexpr std::string_view expecting =
        "struct variant AnthropicToolSearchToolResultContent::SearchResult";
    static constexpr auto fields =
        std::make_tuple(req("tool_references", &SearchResult::tool_references));
  };

  std::variant<Error, SearchResult> value;
  static constexpr std::string_view expecting =
      "internally tagged enum AnthropicToolSearchToolResultContent";
  static constexpr auto tags = std::to_array<std::string_view>(
      {"tool_search_tool_result_error", "tool_search_tool_search_result"});
};

// The two result blocks are the same records in requests and responses, named
// after the union that holds them.
template <FixedName Expecting>
struct AnthropicWebSearchToolResultBlock {
  std::string tool_use_id;
  AnthropicWebSearchToolResultContent content;
  using B = AnthropicWebSearchToolResultBlock;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(req("tool_use_id", &B::tool_use_id), req("content", &B::content));
};

}  // namespace vantorel
