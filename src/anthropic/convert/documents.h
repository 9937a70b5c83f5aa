// Files, images, documents and search results between the two dialects: data URLs
// and media types one way, file and text parts the other.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "anthropic/sources.h"
#include "anthropic/tool_result.h"
#include "convert/warning.h"
#include "open_responses/content.h"

namespace vantorel {

// The media type a file name says (its extension, before any query, in any
// case): "application/pdf", an image type Anthropic reads, "text/plain" for a
// text file or a name without an extension, empty for anything else.
std::string_view media_type_from_filename(std::string_view name);

// An image source as one URL: a URL source's URL, or a base64 data URL.
std::string data_url_from_source(ImageSource source);

// The pieces of a "data:" URL; `warning` is for the caller to record.
struct DataUrlParts {
  std::string data;
  std::string media_type;
  std::optional<std::string_view> warning;
};

constexpr std::string_view kMalformedDataUrl =
    "malformed data URL: missing ;base64, segment, using empty data";

// None when the text is not a data URL (the caller keeps the text).
std::optional<DataUrlParts> parse_data_url(std::string_view url);

constexpr std::string_view kImageTypeNotInAnthropic = "image type not supported in Anthropic";
constexpr std::string_view kImageDataNotInAnthropic =
    "image data is not base64; not supported in Anthropic";

// The source of an Open Responses image part's URL: a data URL as base64 data,
// any other URL as it is. A data URL's media type is read without case or
// parameters, image/jpg as image/jpeg, by the rule of file parts; none for a type
// Anthropic does not read (only jpeg, png, gif and webp) or data that is empty or
// not padded standard base64, which records {"image", Dropped, ...} under the
// caller's path. A malformed data URL records {"image", Changed, ...} first.
std::optional<ImageSource> anthropic_image_source_from_url(std::string url,
                                                           WarningContext& warnings);

// What an Open Responses file part is in Anthropic.
using AnthropicFileSource = std::variant<DocumentSource, ImageSource>;

constexpr std::string_view kFileTypeNotInAnthropic = "file type not supported in Anthropic";

// The source of an Open Responses file part: its URL as a document, else its
// data by what it is: a PDF (by media type, name or content) as a base64
// document, an image Anthropic reads as a base64 image, UTF-8 text as a text
// document. A data URL's media type counts before the file name; without
// either the data may only be text. None without URL and data, and for data of
// any other kind or not base64, or an image without data, which records
// {"file", Dropped, ...} under the caller's path; a malformed data URL records
// {"file", Changed, ...}.
std::optional<AnthropicFileSource> anthropic_source_from_file(
    std::optional<std::string> file_url, std::optional<std::string> file_data,
    const std::optional<std::string>& filename, WarningContext& warnings);

// The title, then every entry's text, joined with line feeds.
InputContentPart open_responses_text_from_search_result(
    std::string title, std::vector<AnthropicSearchResultText> content);

// A file part (inline data as a data URL) or, for a content source, a text part.
InputContentPart open_responses_part_from_document(DocumentSource source,
                                                   std::optional<std::string> title);

}  // namespace vantorel
