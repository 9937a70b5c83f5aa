// Where an image or a document's data is: inline, at a URL, or (documents)
// given as content blocks, so documents nest request blocks.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "de/describe.h"

namespace vantorel {

struct AnthropicInputContentBlock;

// A string, or a list of request content blocks.
struct AnthropicDocumentContent {
  std::variant<std::string, std::vector<AnthropicInputContentBlock>> value;
  static constexpr std::string_view untagged_name = "AnthropicDocumentContent";
};

// Data and media type are carried as they are: nothing is decoded or checked.
template <FixedName Expecting>
struct AnthropicInlineSource {
  std::string data;
  std::string media_type;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(req("data", &AnthropicInlineSource::data),
                      req("media_type", &AnthropicInlineSource::media_type));
};

template <FixedName Expecting>
struct AnthropicUrlSource {
  std::string url;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields = std::make_tuple(req("url", &AnthropicUrlSource::url));
};

struct ImageSource {
  using Base64 = AnthropicInlineSource<"struct variant ImageSource::Base64">;
  using Url = AnthropicUrlSource<"struct variant ImageSource::Url">;
  std::variant<Base64, Url> value;
  static constexpr std::string_view expecting = "internally tagged enum ImageSource";
  static constexpr auto tags = std::to_array<std::string_view>({"base64", "url"});
};

struct DocumentSource {
  using Base64 = AnthropicInlineSource<"struct variant DocumentSource::Base64">;
  using PlainText = AnthropicInlineSource<"struct variant DocumentSource::PlainText">;
  using Url = AnthropicUrlSource<"struct variant DocumentSource::Url">;
  struct Content {
    AnthropicDocumentContent content;
    static constexpr std::string_view expecting = "struct variant DocumentSource::Content";
    static constexpr auto fields = std::make_tuple(req("content", &Content::content));
  };
  std::variant<Base64, PlainText, Url, Content> value;
  static constexpr std::string_view expecting = "internally tagged enum DocumentSource";
  static constexpr auto tags =
      std::to_array<std::string_view>({"base64", "text", "url", "content"});
};

}  // namespace vantorel
