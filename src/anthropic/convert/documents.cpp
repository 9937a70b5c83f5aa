#include "anthropic/convert/documents.h"

#include <string>
#include <utility>
#include <variant>

#include "anthropic/content_blocks.h"
#include "convert/base64.h"
#include "de/describe.h"

namespace vantorel {

namespace {

constexpr std::string_view kBase64Marker = ";base64,";

std::string inline_data_url(std::string_view media_type, std::string_view base64_data) {
  std::string url;
  url.reserve(5 + media_type.size() + kBase64Marker.size() + base64_data.size());
  url += "data:";
  url += media_type;
  url += kBase64Marker;
  url += base64_data;
  return url;
}

}  // namespace

std::string_view media_type_from_filename(std::string_view name) {
  name = name.substr(0, name.find('?'));
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && name.substr(dot + 1) == "pdf") return "application/pdf";
  return "text/plain";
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
  if (marker == std::string_view::npos)
    return DataUrlParts{"", "application/octet-stream", kMalformedDataUrl};
  return DataUrlParts{std::string(rest.substr(marker + kBase64Marker.size())),
                      std::string(rest.substr(0, marker)), std::nullopt};
}

std::optional<DocumentSource> document_source_from_file(std::optional<std::string> file_url,
                                                        std::optional<std::string> file_data,
                                                        const std::optional<std::string>& filename,
                                                        WarningContext& warnings) {
  if (file_url) return DocumentSource{DocumentSource::Url{std::move(*file_url)}};
  if (!file_data) return std::nullopt;
  auto named_media_type = [&] {
    return std::string(filename ? media_type_from_filename(*filename) : "text/plain");
  };
  DocumentSource::Base64 source;
  if (auto parts = parse_data_url(*file_data)) {
    // Open Responses and Chat clients send files as data URLs; Anthropic wants
    // the bare base64 data and the media type apart.
    if (parts->warning) warnings.warn("file", WarningAction::Changed, std::string(*parts->warning));
    source.data = std::move(parts->data);
    source.media_type =
        parts->media_type.empty() ? named_media_type() : std::move(parts->media_type);
  } else {
    source.data = std::move(*file_data);
    source.media_type = named_media_type();
  }
  // Anthropic reads only PDFs as base64 documents; a text file goes as text.
  if (source.media_type != "application/pdf")
    if (auto text = text_from_base64(source.data))
      return DocumentSource{DocumentSource::PlainText{std::move(*text), "text/plain"}};
  return DocumentSource{std::move(source)};
}

InputContentPart open_responses_text_from_search_result(
    std::string title, std::vector<AnthropicSearchResultText> content) {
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
            return file(inline_data_url(s.media_type, s.data), std::nullopt);
          },
          [&](DocumentSource::PlainText& s) {
            std::string encoded;
            append_base64(s.data, encoded);
            return file(inline_data_url(s.media_type, encoded), std::nullopt);
          },
          [&](DocumentSource::Url& s) { return file(std::nullopt, std::move(s.url)); },
          [&](DocumentSource::Content& s) {
            if (auto* text = std::get_if<std::string>(&s.content.value))
              return InputContentPart{InputContentPart::Text{std::move(*text)}};
            std::string joined;
            bool first = true;
            for (auto& block : std::get<std::vector<AnthropicInputContentBlock>>(s.content.value)) {
              auto* text = std::get_if<AnthropicInputContentBlock::Text>(&block.value);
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
