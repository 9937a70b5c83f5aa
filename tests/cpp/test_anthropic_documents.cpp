// Files, images, documents and search results between the two dialects, at
// their edges: the module shows most of them only inside whole conversions.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "anthropic/content_blocks.h"
#include "anthropic/convert/documents.h"
#include "convert/warning.h"
#include "de/write.h"
#include "read_text.h"
#include "text_of.h"

namespace vantorel {
namespace {

using test::read_text;
using test::text_of;
using test::warnings_text;

// The extension is read after the last dot and before any '?': "a.pdf?b.txt" is a PDF and
// "a?b.pdf" is not. A name without an extension gives text/plain, an unrecognized extension gives
// an empty type, and pdf and jpg match in any letter case.
TEST(AnthropicDocuments, MediaTypeFromFilename) {
  for (const char* name : {"a.pdf", "dir/a.b.pdf", "a.pdf?x=1", "a.pdf?b.txt", "a.PDF"})
    EXPECT_EQ(media_type_from_filename(name), "application/pdf") << name;
  for (const char* name : {"pdf", "a.pdf.txt", "a", "a?b.pdf", "", "a.JSON"})
    EXPECT_EQ(media_type_from_filename(name), "text/plain") << name;
  EXPECT_EQ(media_type_from_filename("a.JPG"), "image/jpeg");
  EXPECT_EQ(media_type_from_filename("a.webp"), "image/webp");
  for (const char* name : {"a.docx", "a.pdf.zip", "a."})
    EXPECT_EQ(media_type_from_filename(name), "") << name;
}

// A base64 source becomes a data URL built from its media type and data; a URL source is returned
// as its URL.
TEST(AnthropicDocuments, DataUrlFromSource) {
  EXPECT_EQ(data_url_from_source(read_text<ImageSource>(
                R"({"type":"base64","media_type":"image/png","data":"AAAA"})")),
            "data:image/png;base64,AAAA");
  EXPECT_EQ(
      data_url_from_source(read_text<ImageSource>(R"({"type":"url","url":"https://x/y.png"})")),
      "https://x/y.png");
}

// The "data:" prefix must match exactly, letter case included. Without a ";base64," segment a
// result is still returned, with an octet-stream type, empty data and a warning. An empty media
// type and empty data are accepted without a warning.
TEST(AnthropicDocuments, ParseDataUrl) {
  auto png = parse_data_url("data:image/png;base64,AAAA");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->media_type, "image/png");
  EXPECT_EQ(png->data, "AAAA");
  EXPECT_FALSE(png->warning);

  auto bare = parse_data_url("data:;base64,");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->media_type, "");
  EXPECT_EQ(bare->data, "");
  EXPECT_FALSE(bare->warning);

  auto plain = parse_data_url("data:text/plain,hello");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->media_type, "application/octet-stream");
  EXPECT_EQ(plain->data, "");
  EXPECT_EQ(plain->warning, "malformed data URL: missing ;base64, segment, using empty data");

  for (const char* text : {"DATA:image/png;base64,AAAA", "data", "https://x/y.png"})
    EXPECT_FALSE(parse_data_url(text)) << text;
}

// The inputs are the file's url, data and filename. The expectations are the written source, or
// "none" when no source results, and the warnings as JSON array text.
struct FileCase {
  std::optional<std::string> url, data, filename;
  std::string source;
  std::string warnings;
};

class SourceFromFile : public testing::TestWithParam<FileCase> {};

TEST_P(SourceFromFile, Gives) {
  const FileCase& c = GetParam();
  WarningContext warnings;
  auto source = anthropic_source_from_file(c.url, c.data, c.filename, warnings);
  // The source is a variant, so each alternative is written through its own text_of overload.
  EXPECT_EQ(source ? std::visit([](const auto& s) { return text_of(s); }, *source) : "none",
            c.source);
  EXPECT_EQ(warnings_text(warnings.warnings()), c.warnings);
}

// A URL wins over data. No url and no data gives none, silently. Bare base64 without a filename
// becomes a text source of the decoded bytes, here three NUL characters, while "/w==" without a
// filename is dropped with a warning. A data URL's own media type beats the filename's, and an
// empty one falls back to it. A malformed data URL keeps the filename's type with empty data and a
// "changed" warning.
INSTANTIATE_TEST_SUITE_P(
    AnthropicDocuments, SourceFromFile,
    testing::Values(
        FileCase{"https://x/a.pdf", "AAAA", "a.pdf", R"({"type":"url","url":"https://x/a.pdf"})",
                 "[]"},
        FileCase{std::nullopt, std::nullopt, "a.pdf", "none", "[]"},
        FileCase{std::nullopt, "AAAA", std::nullopt,
                 R"({"data":"\u0000\u0000\u0000","media_type":"text/plain","type":"text"})", "[]"},
        FileCase{
            std::nullopt, "/w==", std::nullopt, "none",
            R"([{"action":"dropped","field":"file","message":"file type not supported in Anthropic"}])"},
        FileCase{std::nullopt, "data:image/png;base64,AAAA", "a.pdf",
                 R"({"data":"AAAA","media_type":"image/png","type":"base64"})", "[]"},
        FileCase{std::nullopt, "AAAA", "a.pdf",
                 R"({"data":"AAAA","media_type":"application/pdf","type":"base64"})", "[]"},
        FileCase{std::nullopt, "data:application/pdf;base64,JVBE", std::nullopt,
                 R"({"data":"JVBE","media_type":"application/pdf","type":"base64"})", "[]"},
        FileCase{std::nullopt, "data:;base64,JVBE", "a.pdf",
                 R"({"data":"JVBE","media_type":"application/pdf","type":"base64"})", "[]"},
        FileCase{
            std::nullopt, "data:text/plain,hi", "a.pdf",
            R"({"data":"","media_type":"application/pdf","type":"base64"})",
            R"([{"action":"changed","field":"file","message":"malformed data URL: missing ;base64, segment, using empty data"}])"}));

// The title and each text go on lines of their own. An empty title with no texts gives an empty
// string, not a lone newline.
TEST(AnthropicDocuments, SearchResultText) {
  auto part = open_responses_text_from_search_result(
      "T", read_text<std::vector<AnthropicSearchResultText>>(R"([{"text":"a"},{"text":"b"}])"));
  EXPECT_EQ(text_of(part), R"({"text":"T\na\nb","type":"input_text"})");
  EXPECT_EQ(text_of(open_responses_text_from_search_result("", {})),
            R"({"text":"","type":"input_text"})");
}

// Base64 documents become data URLs, and text documents are base64-encoded into one; the title
// becomes the filename only for file parts. Content documents become plain input text: a string as
// it is, or a block list as its text blocks joined by newlines, with the image block left out and
// the title unused.
TEST(AnthropicDocuments, PartFromDocument) {
  auto part = [](const char* source, std::optional<std::string> title) {
    return text_of(open_responses_part_from_document(read_text<DocumentSource>(source), title));
  };
  EXPECT_EQ(
      part(R"({"type":"base64","media_type":"application/pdf","data":"JVBE"})", "t"),
      R"({"file_data":"data:application/pdf;base64,JVBE","filename":"t","type":"input_file"})");
  EXPECT_EQ(part(R"({"type":"text","media_type":"text/plain","data":"hello"})", std::nullopt),
            R"({"file_data":"data:text/plain;base64,aGVsbG8=","type":"input_file"})");
  EXPECT_EQ(part(R"({"type":"url","url":"https://x/a.pdf"})", "t"),
            R"({"file_url":"https://x/a.pdf","filename":"t","type":"input_file"})");
  EXPECT_EQ(part(R"({"type":"content","content":"plain"})", "t"),
            R"({"text":"plain","type":"input_text"})");
  EXPECT_EQ(part(R"({"type":"content","content":[{"type":"text","text":"a"},
                   {"type":"image","source":{"type":"url","url":"u"}},{"type":"text","text":"b"}]})",
                 "t"),
            R"({"text":"a\nb","type":"input_text"})");
}

}  // namespace
}  // namespace vantorel
