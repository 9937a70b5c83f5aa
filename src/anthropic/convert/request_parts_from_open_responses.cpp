/*
 * Turns Open Responses input content parts into Anthropic blocks, either for message content or
 * for tool result content. Both public functions pass their block type and warning segment name to
 * `blocks_from_parts`. That function walks the parts in order under a warning path and keeps only
 * what `block_from_part` returns. `block_from_part` picks a rule per part kind: both text kinds
 * share one lambda, while images and files get their sources from the helpers in documents.h. A
 * file can come back as an image or as a document.
 */
#include "anthropic/convert/request_parts_from_open_responses.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "anthropic/convert/documents.h"
#include "de/describe.h"

namespace vantorel {

namespace {

// The image, document and text kinds of message blocks and of tool result
// blocks have the same members, so one rule builds both.
template <class B>
std::optional<B> block_from_part(InputContentPart part, WarningContext& ctx) {
  // Anthropic refuses empty text blocks.
  auto text = [](std::string& t) -> std::optional<B> {
    // No block is built, and the caller skips the part without a warning.
    if (t.empty()) return std::nullopt;
    typename B::Text b;
    b.text = std::move(t);
    return B{std::move(b)};
  };
  auto image = [](ImageSource source) {
    typename B::Image b;
    b.source = std::move(source);
    return B{std::move(b)};
  };
  return std::visit(overloaded{
                        [&](InputContentPart::Text& p) { return text(p.text); },
                        [&](InputContentPart::OutputText& p) { return text(p.text); },
                        [&](InputContentPart::Image& p) -> std::optional<B> {
                          // An image part without a URL gives no block and no warning.
                          if (!p.image_url) return std::nullopt;
                          auto source =
                              anthropic_image_source_from_url(std::move(*p.image_url), ctx);
                          // An empty source leaves the part out.
                          if (!source) return std::nullopt;
                          return image(std::move(*source));
                        },
                        [&](InputContentPart::File& p) -> std::optional<B> {
                          auto source = anthropic_source_from_file(
                              std::move(p.file_url), std::move(p.file_data), p.filename, ctx);
                          if (!source) return std::nullopt;
                          // The file helper yields either an image source or a document source, so
                          // a file holding a picture is sent as an image block, without a title.
                          if (auto* picture = std::get_if<ImageSource>(&*source))
                            return image(std::move(*picture));
                          typename B::Document b;
                          // Otherwise the source is a document, and the part's filename becomes
                          // its title.
                          b.source = std::get<DocumentSource>(std::move(*source));
                          b.title = std::move(p.filename);
                          return B{std::move(b)};
                        },
                    },
                    part.value);
}

// `list` names each part's segment in warnings.
template <class B>
std::vector<B> blocks_from_parts(std::vector<InputContentPart> parts, std::string_view list,
                                 WarningContext& ctx) {
  std::vector<B> out;
  // The output can be shorter than `parts`, because dropped parts leave no gap.
  out.reserve(parts.size());
  for (size_t j = 0; j < parts.size(); ++j) {
    // Warnings carry the input index, not the output one. For example, with parts [empty text,
    // image], the image's warnings name segment 1 although it becomes block 0.
    WarningContext::PathGuard g(ctx, indexed(list, j));
    if (auto block = block_from_part<B>(std::move(parts[j]), ctx)) out.push_back(std::move(*block));
  }
  return out;
}

}  // namespace

std::vector<AnthropicInputContentBlock> anthropic_blocks_from_open_responses_parts(
    std::vector<InputContentPart> parts, WarningContext& ctx) {
  // Warnings from message parts are indexed under "content".
  return blocks_from_parts<AnthropicInputContentBlock>(std::move(parts), "content", ctx);
}

std::vector<AnthropicToolResultBlock> anthropic_tool_result_blocks_from_open_responses_parts(
    std::vector<InputContentPart> parts, WarningContext& ctx) {
  // Warnings from tool output parts are indexed under "output".
  return blocks_from_parts<AnthropicToolResultBlock>(std::move(parts), "output", ctx);
}

}  // namespace vantorel
