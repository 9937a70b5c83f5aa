// Content parts of Open Responses messages and the small records below them:
// annotations, log probabilities, web-search actions and sources, and the
// summary entries of input reasoning items. All of them stand inside a union,
// so they are only ever read from buffered content.
//
// Union variants stand at namespace scope (Union + Variant, reachable as
// Union::Variant) so that their member initializers are complete when
// std::variant asks whether they are default-constructible.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "de/describe.h"
#include "open_responses/enums.h"

namespace vantorel {

struct AnnotationUrlCitation {
  std::string url;
  std::string title;
  uint64_t start_index = 0;
  uint64_t end_index = 0;
  static constexpr std::string_view expecting = "struct variant Annotation::UrlCitation";
  static constexpr auto fields = std::make_tuple(
      req("url", &AnnotationUrlCitation::url), req("title", &AnnotationUrlCitation::title),
      req("start_index", &AnnotationUrlCitation::start_index),
      req("end_index", &AnnotationUrlCitation::end_index));
};

// A citation attached to output text. One kind today; still a tagged union so
// that the tag is checked and written.
struct Annotation {
  using UrlCitation = AnnotationUrlCitation;

  std::variant<UrlCitation> value;
  static constexpr std::string_view expecting = "internally tagged enum Annotation";
  static constexpr auto tags = std::to_array<std::string_view>({"url_citation"});
};

struct TopLogProb {
  std::string token;
  double logprob = 0;
  std::vector<uint8_t> bytes;
  static constexpr std::string_view expecting = "struct TopLogProb";
  static constexpr auto fields =
      std::make_tuple(req("token", &TopLogProb::token), req("logprob", &TopLogProb::logprob),
                      req("bytes", &TopLogProb::bytes));
};

struct LogProb {
  std::string token;
  double logprob = 0;
  std::vector<uint8_t> bytes;
  std::vector<TopLogProb> top_logprobs;
  static constexpr std::string_view expecting = "struct LogProb";
  static constexpr auto fields =
      std::make_tuple(req("token", &LogProb::token), req("logprob", &LogProb::logprob),
                      req("bytes", &LogProb::bytes), req("top_logprobs", &LogProb::top_logprobs));
};

// One source a web search consulted; `type` is free text, not a tag.
struct WebSearchSource {
  std::string type;
  std::string url;
  static constexpr std::string_view expecting = "struct WebSearchSource";
  static constexpr auto fields =
      std::make_tuple(req("type", &WebSearchSource::type), req("url", &WebSearchSource::url));
};

struct WebSearchActionSearch {
  std::optional<std::string> query;
  std::vector<std::string> queries;
  std::vector<WebSearchSource> sources;
  static constexpr std::string_view expecting = "struct variant WebSearchAction::Search";
  static constexpr auto fields =
      std::make_tuple(opt("query", &WebSearchActionSearch::query),
                      dflt("queries", &WebSearchActionSearch::queries, Write::OmitEmpty),
                      dflt("sources", &WebSearchActionSearch::sources, Write::OmitEmpty));
};

struct WebSearchActionOpenPage {
  std::optional<std::string> url;
  static constexpr std::string_view expecting = "struct variant WebSearchAction::OpenPage";
  static constexpr auto fields = std::make_tuple(opt("url", &WebSearchActionOpenPage::url));
};

struct WebSearchActionFindInPage {
  std::string pattern;
  std::string url;
  static constexpr std::string_view expecting = "struct variant WebSearchAction::FindInPage";
  static constexpr auto fields =
      std::make_tuple(req("pattern", &WebSearchActionFindInPage::pattern),
                      req("url", &WebSearchActionFindInPage::url));
};

struct WebSearchAction {
  using Search = WebSearchActionSearch;
  using OpenPage = WebSearchActionOpenPage;
  using FindInPage = WebSearchActionFindInPage;

  std::variant<Search, OpenPage, FindInPage> value;
  static constexpr std::string_view expecting = "internally tagged enum WebSearchAction";
  static constexpr auto tags =
      std::to_array<std::string_view>({"search", "open_page", "find_in_page"});
};

// One entry of an input reasoning item's summary.
struct SummaryContent {
  SummaryTextType type = SummaryTextType::SummaryText;
  std::string text;
  static constexpr std::string_view expecting = "struct SummaryContent";
  static constexpr auto fields =
      std::make_tuple(req("type", &SummaryContent::type), req("text", &SummaryContent::text));
};

// The kinds of part that both unions hold, alike but for the variant their errors
// name.
template <FixedName Expecting>
struct TextPart {
  std::string text;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields = std::make_tuple(req("text", &TextPart::text));
};

template <FixedName Expecting>
struct OutputTextPart {
  std::string text;
  std::vector<Annotation> annotations;
  std::vector<LogProb> logprobs;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields = std::make_tuple(req("text", &OutputTextPart::text),
                                                 dflt("annotations", &OutputTextPart::annotations),
                                                 dflt("logprobs", &OutputTextPart::logprobs));
};

template <FixedName Expecting>
struct ImagePart {
  std::optional<std::string> image_url;
  std::optional<ImageDetail> detail;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(opt("image_url", &ImagePart::image_url), opt("detail", &ImagePart::detail));
};

template <FixedName Expecting>
struct FilePart {
  std::optional<std::string> filename;
  std::optional<std::string> file_data;
  std::optional<std::string> file_url;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(opt("filename", &FilePart::filename), opt("file_data", &FilePart::file_data),
                      opt("file_url", &FilePart::file_url));
};

struct ContentPartRefusal {
  std::string refusal;
  static constexpr std::string_view expecting = "struct variant ContentPart::Refusal";
  static constexpr auto fields = std::make_tuple(req("refusal", &ContentPartRefusal::refusal));
};

// A part of output message content, of reasoning output items and of content
// part events.
struct ContentPart {
  using InputText = TextPart<"struct variant ContentPart::InputText">;
  using OutputText = OutputTextPart<"struct variant ContentPart::OutputText">;
  using Text = TextPart<"struct variant ContentPart::Text">;
  using SummaryText = TextPart<"struct variant ContentPart::SummaryText">;
  using ReasoningText = TextPart<"struct variant ContentPart::ReasoningText">;
  using Refusal = ContentPartRefusal;
  using InputImage = ImagePart<"struct variant ContentPart::InputImage">;
  using InputFile = FilePart<"struct variant ContentPart::InputFile">;

  std::variant<InputText, OutputText, Text, SummaryText, ReasoningText, Refusal, InputImage,
               InputFile>
      value;
  static constexpr std::string_view expecting = "internally tagged enum ContentPart";
  static constexpr auto tags =
      std::to_array<std::string_view>({"input_text", "output_text", "text", "summary_text",
                                       "reasoning_text", "refusal", "input_image", "input_file"});
};

// A part of an input message's content and of a tool call's output. Same keys
// as the ContentPart kinds with the same tags, but its own names and tag list.
struct InputContentPart {
  using Text = TextPart<"struct variant InputContentPart::Text">;
  using OutputText = OutputTextPart<"struct variant InputContentPart::OutputText">;
  using Image = ImagePart<"struct variant InputContentPart::Image">;
  using File = FilePart<"struct variant InputContentPart::File">;

  std::variant<Text, OutputText, Image, File> value;
  static constexpr std::string_view expecting = "internally tagged enum InputContentPart";
  static constexpr auto tags =
      std::to_array<std::string_view>({"input_text", "output_text", "input_image", "input_file"});
};

}  // namespace vantorel
