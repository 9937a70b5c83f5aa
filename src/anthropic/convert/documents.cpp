/*
 * Converts files, images and documents between Open Responses parts and Anthropic sources. Toward
 * Anthropic, data URLs are split into base64 data and a media type, and the type is normalized or
 * taken from a file name. The data is then decoded in part or in full to choose between a PDF
 * document, an image, a plain-text document or a dropped part with a warning. The other way,
 * Anthropic sources become data URLs or URLs inside file parts, and content or search-result text
 * becomes a text part.
 */
#include "anthropic/convert/documents.h"

#include <string>
#include <utility>
#include <variant>

#include "anthropic/content_blocks.h"
#include "anthropic/convert/context.h"
#include "convert/base64.h"
#include "de/describe.h"

namespace vantorel {

namespace {

constexpr std::string_view kBase64Marker = ";base64,";
constexpr std::string_view kPdfMagic = "%PDF-";

// The extensions whose files Anthropic reads, by the media type it reads them
// as: PDFs, images and plain text.
constexpr std::pair<std::string_view, std::string_view> kExtensionMediaTypes[] = {
    {"pdf", "application/pdf"}, {"png", "image/png"},   {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},     {"gif", "image/gif"},   {"webp", "image/webp"},
    {"txt", "text/plain"},      {"text", "text/plain"}, {"md", "text/plain"},
    {"markdown", "text/plain"}, {"rst", "text/plain"},  {"csv", "text/plain"},
    {"tsv", "text/plain"},      {"json", "text/plain"}, {"jsonl", "text/plain"},
    {"xml", "text/plain"},      {"html", "text/plain"}, {"htm", "text/plain"},
    {"css", "text/plain"},      {"js", "text/plain"},   {"ts", "text/plain"},
    {"py", "text/plain"},       {"java", "text/plain"}, {"c", "text/plain"},
    {"h", "text/plain"},        {"cpp", "text/plain"},  {"hpp", "text/plain"},
    {"go", "text/plain"},       {"rs", "text/plain"},   {"rb", "text/plain"},
    {"sh", "text/plain"},       {"sql", "text/plain"},  {"yaml", "text/plain"},
    {"yml", "text/plain"},      {"toml", "text/plain"}, {"ini", "text/plain"},
    {"log", "text/plain"},      {"tex", "text/plain"},
};

// A media type without its parameters, in lower case; image/jpg, which some
// clients write, is image/jpeg.
std::string media_type_essence(std::string_view media_type) {
  // Example: "Image/JPG ;q=1" is cut to "Image/JPG ", trimmed, lowered and turned into
  // "image/jpeg".
  media_type = media_type.substr(0, media_type.find(';'));
  while (!media_type.empty() && media_type.back() == ' ') media_type.remove_suffix(1);
  std::string essence = ascii_lowercase(media_type);
  if (essence == "image/jpg") essence = "image/jpeg";
  return essence;
}

// The image types Anthropic reads, of a media type's essence.
bool is_anthropic_image_type(std::string_view media_type) {
  // Expects an essence from media_type_essence; parameters or upper case fail every comparison.
  return media_type == "image/png" || media_type == "image/jpeg" || media_type == "image/gif" ||
         media_type == "image/webp";
}

// Text by its media type: text/*, and JSON and XML of any kind.
bool is_text_media_type(std::string_view media_type) {
  // Example: application/ld+json and image/svg+xml both count as text.
  return media_type.starts_with("text/") || media_type == "application/json" ||
         media_type == "application/xml" || media_type.ends_with("+json") ||
         media_type.ends_with("+xml");
}

std::string inline_data_url(std::string_view media_type, std::string_view base64_data) {
  std::string url;
  // Five is the length of "data:".
  url.reserve(5 + media_type.size() + kBase64Marker.size() + base64_data.size());
  url += "data:";
  url += media_type;
  url += kBase64Marker;
  url += base64_data;
  return url;
}

}  // namespace

std::string_view media_type_from_filename(std::string_view name) {
  // Example: "Notes.MD?dl=1" gives "md" and so "text/plain". "a.tar.gz" is read by its last dot,
  // "gz", and gives empty. "README" has no dot and gives "text/plain".
  name = name.substr(0, name.find('?'));
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "text/plain";
  std::string extension = ascii_lowercase(name.substr(dot + 1));
  for (const auto& [known, media_type] : kExtensionMediaTypes)
    if (extension == known) return media_type;
  return "";
}

std::string data_url_from_source(ImageSource source) {
  return std::visit(
      overloaded{
          [](ImageSource::Url& s) { return std::move(s.url); },
          [](ImageSource::Base64& s) { return inline_data_url(s.media_type, s.data); },
      },
      source.value);
}

std::optional<DataUrlParts> parse_data_url(std::string_view url) {
  if (!url.starts_with("data:")) return std::nullopt;
  std::string_view rest = url.substr(5);
  size_t marker = rest.find(kBase64Marker);
  // Without the marker the text is still claimed as a data URL, with no data and a generic type,
  // so callers warn instead of keeping the text.
  if (marker == std::string_view::npos)
    return DataUrlParts{"", "application/octet-stream", kMalformedDataUrl};
  // Everything between "data:" and the marker is the media type, parameters included. E.g.
  // "data:text/plain;charset=utf-8;base64,abc" gives type "text/plain;charset=utf-8" and data
  // "abc".
  return DataUrlParts{std::string(rest.substr(marker + kBase64Marker.size())),
                      std::string(rest.substr(0, marker)), std::nullopt};
}

std::optional<ImageSource> anthropic_image_source_from_url(std::string url,
                                                           WarningContext& warnings) {
  auto parts = parse_data_url(url);
  // A URL that is not a data URL is passed on untouched and unchecked.
  if (!parts) return ImageSource{ImageSource::Url{std::move(url)}};
  // A malformed data URL carries the generic type, so after this Changed warning it is also
  // dropped below as an unsupported type.
  if (parts->warning) warnings.warn("image", WarningAction::Changed, std::string(*parts->warning));
  std::string media_type = media_type_essence(parts->media_type);
  if (!is_anthropic_image_type(media_type)) {
    warnings.warn("image", WarningAction::Dropped, std::string(kImageTypeNotInAnthropic));
    return std::nullopt;
  }
  // Checked whole as a file's data is, keeping none of the bytes; no bytes are
  // no image.
  if (parts->data.empty() || !bytes_from_base64(parts->data, 0)) {
    warnings.warn("image", WarningAction::Dropped, std::string(kImageDataNotInAnthropic));
    return std::nullopt;
  }
  return ImageSource{ImageSource::Base64{std::move(parts->data), std::move(media_type)}};
}

std::optional<AnthropicFileSource> anthropic_source_from_file(
    std::optional<std::string> file_url, std::optional<std::string> file_data,
    const std::optional<std::string>& filename, WarningContext& warnings) {
  // A URL wins over data and always becomes a document source, whatever the name says.
  if (file_url) return DocumentSource{DocumentSource::Url{std::move(*file_url)}};
  // With neither URL nor data there is no source, and no warning is recorded.
  if (!file_data) return std::nullopt;
  std::string data = std::move(*file_data);
  std::string media_type;
  // Data that is not a data URL is taken as bare base64 with no media type.
  if (auto parts = parse_data_url(data)) {
    // Open Responses and Chat clients send files as data URLs; Anthropic wants
    // the bare base64 data and the media type apart.
    if (parts->warning) warnings.warn("file", WarningAction::Changed, std::string(*parts->warning));
    data = std::move(parts->data);
    media_type = media_type_essence(parts->media_type);
  }
  // A generic media type says no more than none: the name tells.
  if (media_type.empty() || media_type == "application/octet-stream")
    media_type = filename ? media_type_from_filename(*filename) : "text/plain";
  // Only text is decoded whole, once; any other data only as far as the PDF mark.
  const bool text_type = is_text_media_type(media_type);
  // Text is decoded whole for the UTF-8 check. Other data keeps only as many bytes as the PDF mark
  // needs, though the whole string must still be base64. Example: an octet-stream file named
  // "scan.bin" gets an empty type, yet is kept as a PDF when its bytes begin with the mark.
  if (auto bytes = bytes_from_base64(data, text_type ? std::string::npos : kPdfMagic.size())) {
    // The PDF test comes first, so data typed as an image or as text is still sent as a PDF when
    // its bytes start with the mark.
    if (media_type == "application/pdf" || bytes->starts_with(kPdfMagic))
      return DocumentSource{DocumentSource::Base64{std::move(data), "application/pdf"}};
    if (is_anthropic_image_type(media_type)) {
      if (!data.empty())
        return ImageSource{ImageSource::Base64{std::move(data), std::move(media_type)}};
      // No bytes are no image, as for an image part.
      warnings.warn("file", WarningAction::Dropped, std::string(kImageDataNotInAnthropic));
      return std::nullopt;
    }
    // Any text media type, JSON or XML included, is sent as decoded plain text labeled text/plain.
    // Bytes that are not UTF-8 fall through to the drop below.
    if (text_type && is_valid_utf8(*bytes))
      return DocumentSource{DocumentSource::PlainText{std::move(*bytes), "text/plain"}};
  }
  // Also reached when the data is not base64, or the type is empty or unknown.
  warnings.warn("file", WarningAction::Dropped, std::string(kFileTypeNotInAnthropic));
  return std::nullopt;
}

InputContentPart open_responses_text_from_search_result(
    std::string title, std::vector<AnthropicSearchResultText> content) {
  // Even an empty title is followed by a line feed before the first entry.
  std::string text = std::move(title);
  for (const auto& entry : content) {
    text += '\n';
    text += entry.text;
  }
  return InputContentPart{InputContentPart::Text{std::move(text)}};
}

InputContentPart open_responses_part_from_document(DocumentSource source,
                                                   std::optional<std::string> title) {
  // Inline data travels as a data URL, which is what Open Responses file parts hold.
  auto file = [&](std::optional<std::string> data, std::optional<std::string> url) {
    return InputContentPart{
        InputContentPart::File{std::move(title), std::move(data), std::move(url)}};
  };
  return std::visit(
      overloaded{
          [&](DocumentSource::Base64& s) {
            // Base64 documents keep their own media type in the data URL.
            return file(inline_data_url(s.media_type, s.data), std::nullopt);
          },
          [&](DocumentSource::PlainText& s) {
            std::string encoded;
            // Plain text is re-encoded to base64, since a file part's data is a data URL.
            append_base64(s.data, encoded);
            return file(inline_data_url(s.media_type, encoded), std::nullopt);
          },
          [&](DocumentSource::Url& s) { return file(std::nullopt, std::move(s.url)); },
          [&](DocumentSource::Content& s) {
            // Content sources become text parts and lose the title.
            if (auto* text = std::get_if<std::string>(&s.content.value))
              return InputContentPart{InputContentPart::Text{std::move(*text)}};
            std::string joined;
            bool first = true;
            for (auto& block : std::get<std::vector<AnthropicInputContentBlock>>(s.content.value)) {
              auto* text = std::get_if<AnthropicInputContentBlock::Text>(&block.value);
              // Non-text blocks are skipped and add no line feed.
              if (!text) continue;
              if (!first) joined += '\n';
              joined += text->text;
              first = false;
            }
            return InputContentPart{InputContentPart::Text{std::move(joined)}};
          },
      },
      source.value);
}

}  // namespace vantorel
