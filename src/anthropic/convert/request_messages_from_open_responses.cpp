#include "anthropic/convert/request_messages_from_open_responses.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <variant>

#include "anthropic/convert/documents.h"
#include "anthropic/convert/mappings.h"

namespace vantorel {

namespace {

using Guard = WarningContext::PathGuard;
using Block = AnthropicInputContentBlock;
using Blocks = std::vector<Block>;

Block text_block(std::string text) { return Block{Block::Text{std::move(text), {}, {}}}; }

bool is_empty(const AnthropicMessageContent& content) {
  return std::visit([](const auto& value) { return value.empty(); }, content.value);
}

constexpr std::string_view kEmptyMessage = "empty message";

// A message that still holds plain text holds it as one text block afterwards,
// followed by the new content. Empty content adds nothing (Anthropic refuses
// empty text), and an empty message takes the content as it is.
void append_anthropic_message_content(AnthropicMessage& message, AnthropicMessageContent content) {
  if (is_empty(content)) return;
  if (is_empty(message.content)) {
    message.content = std::move(content);
    return;
  }
  if (auto* text = std::get_if<std::string>(&message.content.value))
    message.content.value = Blocks{text_block(std::move(*text))};
  auto& blocks = std::get<Blocks>(message.content.value);
  if (auto* text = std::get_if<std::string>(&content.value)) {
    blocks.push_back(text_block(std::move(*text)));
    return;
  }
  auto& more = std::get<Blocks>(content.value);
  blocks.reserve(blocks.size() + more.size());
  for (auto& block : more) blocks.push_back(std::move(block));
}

// The image, document and text kinds of message blocks and of tool result
// blocks have the same members, so one rule builds both.
template <class B>
std::optional<B> anthropic_block_from_open_responses_part(InputContentPart part,
                                                          WarningContext& ctx) {
  // Anthropic refuses empty text blocks.
  auto text = [](std::string& t) -> std::optional<B> {
    if (t.empty()) return std::nullopt;
    typename B::Text b;
    b.text = std::move(t);
    return B{std::move(b)};
  };
  return std::visit(
      overloaded{
          [&](InputContentPart::Text& p) { return text(p.text); },
          [&](InputContentPart::OutputText& p) { return text(p.text); },
          [&](InputContentPart::Image& p) -> std::optional<B> {
            if (!p.image_url) return std::nullopt;
            typename B::Image b;
            if (auto parts = parse_data_url(*p.image_url)) {
              if (parts->warning)
                ctx.warn("image", WarningAction::Changed, std::string(*parts->warning));
              b.source.value =
                  ImageSource::Base64{std::move(parts->data), std::move(parts->media_type)};
            } else {
              b.source.value = ImageSource::Url{std::move(*p.image_url)};
            }
            return B{std::move(b)};
          },
          [&](InputContentPart::File& p) -> std::optional<B> {
            auto source = anthropic_source_from_file(std::move(p.file_url), std::move(p.file_data),
                                                     p.filename, ctx);
            if (!source) return std::nullopt;
            if (auto* image = std::get_if<ImageSource>(&*source)) {
              typename B::Image b;
              b.source = std::move(*image);
              return B{std::move(b)};
            }
            typename B::Document b;
            b.source = std::get<DocumentSource>(std::move(*source));
            b.title = std::move(p.filename);
            return B{std::move(b)};
          },
      },
      part.value);
}

// `list` names each part's segment: "content" or "output".
template <class B>
std::vector<B> collect_anthropic_blocks(std::vector<InputContentPart> parts, std::string_view list,
                                        WarningContext& ctx) {
  std::vector<B> out;
  out.reserve(parts.size());
  for (size_t j = 0; j < parts.size(); ++j) {
    Guard g(ctx, indexed(list, j));
    if (auto block = anthropic_block_from_open_responses_part<B>(std::move(parts[j]), ctx))
      out.push_back(std::move(*block));
  }
  return out;
}

// Anthropic refuses an assistant turn whose thinking comes after its other
// blocks; each kind keeps its order.
void put_thinking_first(AnthropicMessage& message) {
  auto* blocks = std::get_if<Blocks>(&message.content.value);
  if (message.role != AnthropicRole::Assistant || !blocks) return;
  std::stable_partition(blocks->begin(), blocks->end(), [](const Block& block) {
    return std::holds_alternative<Block::Thinking>(block.value) ||
           std::holds_alternative<Block::RedactedThinking>(block.value);
  });
}

// No text and no other part.
bool is_empty_input(const InputContent& content) {
  if (auto* text = std::get_if<std::string>(&content.value)) return text->empty();
  return std::ranges::all_of(std::get<std::vector<InputContentPart>>(content.value),
                             [](const InputContentPart& part) {
                               if (auto* p = std::get_if<InputContentPart::Text>(&part.value))
                                 return p->text.empty();
                               auto* p = std::get_if<InputContentPart::OutputText>(&part.value);
                               return p && p->text.empty();
                             });
}

AnthropicSystemBlock system_block(std::string text) {
  return AnthropicSystemBlock{"text", std::move(text), std::nullopt};
}

// The walk over the input items, with the state that spans them.
class MessagesBuilder {
 public:
  MessagesBuilder(bool mid_conversation_system, AnthropicConversionContext& context)
      : mid_conversation_system_(mid_conversation_system),
        context_(context),
        ctx_(context.warning_context) {}

  void add_system_text(std::string text) {
    if (!text.empty()) system_blocks_.push_back(system_block(std::move(text)));
  }

  void add_item(Tagged item, size_t position) {
    item_ = position;
    Guard g(ctx_, indexed("input", position));
    if (auto* m = std::get_if<Tagged::Message>(&item.value);
        m && (m->role == MessageRole::System || m->role == MessageRole::Developer)) {
      add_instruction(std::move(m->content));
      return;
    }
    std::visit(
        overloaded{
            [&](Tagged::Message& m) { add_message(std::move(m)); },
            [&](Tagged::FunctionCall& c) { add_function_call(std::move(c)); },
            [&](Tagged::FunctionCallOutput& o) { add_function_call_output(std::move(o)); },
            [&](Tagged::CustomToolCall&) {
              ctx_.warn("custom_tool_call", WarningAction::Dropped,
                        "custom tool calls are not supported in Anthropic");
            },
            [&](Tagged::CustomToolCallOutput&) {
              ctx_.warn("custom_tool_call_output", WarningAction::Dropped,
                        "custom tool call outputs are not supported in Anthropic");
            },
            [&](Tagged::WebSearchCall&) {
              ctx_.warn("web_search_call", WarningAction::Dropped,
                        "web_search_call cannot be converted to Anthropic (missing "
                        "encrypted_content)");
            },
            [&](Tagged::ToolSearchCall& c) { add_tool_search_call(std::move(c), position); },
            [&](Tagged::ToolSearchOutput& o) { add_tool_search_output(std::move(o), position); },
            [&](Tagged::Reasoning& r) { add_reasoning(std::move(r)); },
            [&](Tagged::ItemReference&) {
              ctx_.warn("item_reference", WarningAction::Dropped, "not supported in Anthropic");
            },
        },
        item.value);
    conversation_started_ = true;
  }

  AnthropicConversation finish() && {
    drop_empty_messages();
    for (auto& message : messages_) put_thinking_first(message);
    check_system_placement();
    AnthropicConversation out;
    out.messages = std::move(messages_);
    if (system_blocks_.size() == 1)
      out.system = AnthropicSystem{std::move(system_blocks_.front().text)};
    else if (!system_blocks_.empty())
      out.system = AnthropicSystem{std::move(system_blocks_)};
    return out;
  }

 private:
  // Adds content under the merging rule: the last message takes it when it has
  // the same role, so two neighbours never share a role. A new message
  // remembers the item that opened it.
  void push_content(AnthropicRole role, AnthropicMessageContent content) {
    if (!messages_.empty() && messages_.back().role == role) {
      append_anthropic_message_content(messages_.back(), std::move(content));
      return;
    }
    messages_.push_back(AnthropicMessage{role, std::move(content)});
    openers_.push_back(item_);
  }

  void push_block(AnthropicRole role, Block block) {
    Blocks blocks;
    blocks.push_back(std::move(block));
    push_content(role, AnthropicMessageContent{std::move(blocks)});
  }

  // A message left without content (its text empty, its parts empty or
  // dropped) is left out, unless content of its role followed it (an empty
  // assistant text before tool calls); its neighbours may then share a role
  // and become one message.
  void drop_empty_messages() {
    std::vector<AnthropicMessage> kept;
    kept.reserve(messages_.size());
    for (size_t k = 0; k < messages_.size(); ++k) {
      if (is_empty(messages_[k].content)) {
        Guard g(ctx_, indexed("input", openers_[k]));
        ctx_.warn("message", WarningAction::Dropped, std::string(kEmptyMessage));
      } else if (!kept.empty() && kept.back().role == messages_[k].role) {
        append_anthropic_message_content(kept.back(), std::move(messages_[k].content));
      } else {
        kept.push_back(std::move(messages_[k]));
      }
    }
    messages_ = std::move(kept);
  }

  void add_message(Tagged::Message m) {
    AnthropicRole role =
        m.role == MessageRole::Assistant ? AnthropicRole::Assistant : AnthropicRole::User;
    if (auto* text = std::get_if<std::string>(&m.content.value)) {
      push_content(role, AnthropicMessageContent{std::move(*text)});
      return;
    }
    push_content(role, AnthropicMessageContent{collect_anthropic_blocks<Block>(
                           std::move(std::get<std::vector<InputContentPart>>(m.content.value)),
                           "content", ctx_)});
  }

  void add_function_call(Tagged::FunctionCall c) {
    JsonValue input =
        anthropic_tool_input_from_arguments(c.arguments, ctx_, "function_call.arguments");
    push_block(
        AnthropicRole::Assistant,
        Block{Block::ToolUse{std::move(c.call_id), std::move(c.name), std::move(input), {}}});
  }

  void add_function_call_output(Tagged::FunctionCallOutput o) {
    Block::ToolResult result;
    result.tool_use_id = std::move(o.call_id);
    if (auto* text = std::get_if<std::string>(&o.output.value)) {
      // An empty output is said by no content at all.
      if (!text->empty()) result.content = AnthropicToolResultContent{std::move(*text)};
    } else {
      auto blocks = collect_anthropic_blocks<AnthropicToolResultBlock>(
          std::move(std::get<std::vector<InputContentPart>>(o.output.value)), "output", ctx_);
      if (!blocks.empty()) result.content = AnthropicToolResultContent{std::move(blocks)};
    }
    push_block(AnthropicRole::User, Block{std::move(result)});
  }

  static std::string tool_search_id(std::optional<std::string> call_id, size_t position) {
    return call_id ? std::move(*call_id) : "ts_" + std::to_string(position);
  }

  void add_tool_search_call(Tagged::ToolSearchCall c, size_t position) {
    push_block(AnthropicRole::Assistant,
               Block{Block::ServerToolUse{tool_search_id(std::move(c.call_id), position),
                                          std::string(context_.tool_search_type),
                                          std::move(c.arguments),
                                          {}}});
  }

  void add_tool_search_output(Tagged::ToolSearchOutput o, size_t position) {
    std::vector<std::string> names;
    names.reserve(o.tools.size());
    for (auto& tool : o.tools) {
      if (auto* function = std::get_if<FunctionTool>(&tool.value)) {
        names.push_back(std::move(function->name));
        continue;
      }
      ctx_.warn("tool_search_output", WarningAction::Dropped,
                "only function tools can be referenced, dropped " +
                    std::string(OpenResponsesTool::tags[tool.value.index()]));
    }
    std::string id = tool_search_id(std::move(o.call_id), position);
    if (o.execution == ToolSearchExecution::Client) {
      std::vector<AnthropicToolResultBlock> references;
      references.reserve(names.size());
      for (auto& name : names)
        references.push_back(
            AnthropicToolResultBlock{AnthropicToolResultBlock::ToolReference{std::move(name)}});
      Block::ToolResult result;
      result.tool_use_id = std::move(id);
      result.content = AnthropicToolResultContent{std::move(references)};
      push_block(AnthropicRole::User, Block{std::move(result)});
      return;
    }
    AnthropicToolSearchToolResultContent::SearchResult found;
    found.tool_references.reserve(names.size());
    for (auto& name : names)
      found.tool_references.push_back(AnthropicToolReference{"tool_reference", std::move(name)});
    Block::ToolSearchToolResult result;
    result.tool_use_id = std::move(id);
    result.content.value = std::move(found);
    push_block(AnthropicRole::User, Block{std::move(result)});
  }

  void add_reasoning(Tagged::Reasoning r) {
    if (context_.strip_encrypted_reasoning) return;
    bool is_signed = r.encrypted_content && !r.encrypted_content->empty();
    if (!r.summary.empty()) {
      // Anthropic checks the signature of every thinking block it is sent:
      // another provider's reasoning has none.
      if (!is_signed) {
        ctx_.warn("reasoning", WarningAction::Dropped, "thinking without a signature");
        return;
      }
      Block::Thinking thinking;
      for (size_t k = 0; k < r.summary.size(); ++k) {
        if (k) thinking.thinking += '\n';
        thinking.thinking += r.summary[k].text;
      }
      thinking.signature = std::move(*r.encrypted_content);
      push_block(AnthropicRole::Assistant, Block{std::move(thinking)});
    } else if (is_signed) {
      push_block(AnthropicRole::Assistant,
                 Block{Block::RedactedThinking{std::move(*r.encrypted_content)}});
    } else {
      ctx_.warn("reasoning", WarningAction::Dropped, "empty reasoning item");
    }
  }

  // The texts of an instruction message's content; images and files are
  // dropped with `where` ("Anthropic system" or "an Anthropic system message").
  std::vector<std::string> instruction_texts(InputContent content, std::string_view where) {
    std::vector<std::string> texts;
    auto add_text = [&](std::string& text) {
      if (!text.empty()) texts.push_back(std::move(text));
    };
    if (auto* text = std::get_if<std::string>(&content.value)) {
      add_text(*text);
      return texts;
    }
    auto& parts = std::get<std::vector<InputContentPart>>(content.value);
    for (size_t j = 0; j < parts.size(); ++j) {
      Guard g(ctx_, indexed("content", j));
      std::visit(overloaded{
                     [&](InputContentPart::Text& p) { add_text(p.text); },
                     [&](InputContentPart::OutputText& p) { add_text(p.text); },
                     [&](InputContentPart::Image&) {
                       ctx_.warn("image", WarningAction::Dropped,
                                 "images are not representable in " + std::string(where));
                     },
                     [&](InputContentPart::File&) {
                       ctx_.warn("file", WarningAction::Dropped,
                                 "files are not representable in " + std::string(where));
                     },
                 },
                 parts[j].value);
    }
    return texts;
  }

  void add_instruction(InputContent content) {
    if (is_empty_input(content)) {
      ctx_.warn("message", WarningAction::Dropped, std::string(kEmptyMessage));
      return;
    }
    if (conversation_started_ && mid_conversation_system_) {
      if (auto* text = std::get_if<std::string>(&content.value)) {
        push_content(AnthropicRole::System, AnthropicMessageContent{std::move(*text)});
        return;
      }
      auto texts = instruction_texts(std::move(content), "an Anthropic system message");
      if (texts.empty()) {
        ctx_.warn("content", WarningAction::Dropped,
                  "mid-conversation system message had no representable text");
        return;
      }
      Blocks blocks;
      blocks.reserve(texts.size());
      for (auto& text : texts) blocks.push_back(text_block(std::move(text)));
      push_content(AnthropicRole::System, AnthropicMessageContent{std::move(blocks)});
      return;
    }
    auto texts = instruction_texts(std::move(content), "Anthropic system");
    if (texts.empty()) {
      ctx_.warn("content", WarningAction::Dropped,
                "instruction message had no representable Anthropic system text");
      return;
    }
    for (auto& text : texts) add_system_text(std::move(text));
    if (conversation_started_)
      ctx_.warn("role", WarningAction::Changed,
                "instruction message was hoisted to Anthropic system; original position not "
                "preserved (mid-conversation system messages require Claude Opus 4.8)");
  }

  // A system message kept in the conversation must follow a user turn (or a
  // server tool call) and end the list or precede an assistant turn.
  bool system_message_placed_well(size_t k) const {
    if (k == 0) return false;
    const AnthropicMessage& before = messages_[k - 1];
    bool after_user = before.role == AnthropicRole::User;
    if (before.role == AnthropicRole::Assistant) {
      auto* blocks = std::get_if<Blocks>(&before.content.value);
      after_user = blocks && !blocks->empty() &&
                   std::holds_alternative<Block::ServerToolUse>(blocks->back().value);
    }
    return after_user &&
           (k + 1 == messages_.size() || messages_[k + 1].role == AnthropicRole::Assistant);
  }

  void check_system_placement() {
    for (size_t k = 0; k < messages_.size();) {
      if (messages_[k].role != AnthropicRole::System || system_message_placed_well(k)) {
        ++k;
        continue;
      }
      AnthropicMessage removed = std::move(messages_[k]);
      messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(k));
      if (auto* text = std::get_if<std::string>(&removed.content.value)) {
        add_system_text(std::move(*text));
      } else {
        for (auto& block : std::get<Blocks>(removed.content.value)) {
          if (auto* text = std::get_if<Block::Text>(&block.value))
            add_system_text(std::move(text->text));
          else
            ctx_.warn("messages", WarningAction::Dropped,
                      "non-text block in hoisted system message is not representable in "
                      "Anthropic system");
        }
      }
      ctx_.warn("messages", WarningAction::Changed,
                "mid-conversation system message has invalid placement (must follow a user turn "
                "and be last or precede an assistant turn); hoisted to top-level system");
      if (k > 0 && k < messages_.size() && messages_[k - 1].role == messages_[k].role) {
        append_anthropic_message_content(messages_[k - 1], std::move(messages_[k].content));
        messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(k));
        put_thinking_first(messages_[k - 1]);
      }
    }
  }

  bool mid_conversation_system_;
  AnthropicConversionContext& context_;
  WarningContext& ctx_;
  std::vector<AnthropicMessage> messages_;
  std::vector<AnthropicSystemBlock> system_blocks_;
  // The input position of the item that opened each message.
  std::vector<size_t> openers_;
  size_t item_ = 0;
  bool conversation_started_ = false;
};

}  // namespace

AnthropicConversation anthropic_messages_from_open_responses_input(
    OpenResponsesInput input, std::optional<std::string> instructions, bool mid_conversation_system,
    AnthropicConversionContext& context) {
  MessagesBuilder builder(mid_conversation_system, context);
  // The instructions are the system prompt of a Responses-style client.
  if (instructions && !instructions->empty()) builder.add_system_text(std::move(*instructions));
  if (auto* text = std::get_if<std::string>(&input.value)) {
    AnthropicConversation out = std::move(builder).finish();
    if (text->empty())
      context.warning_context.warn("input", WarningAction::Dropped, std::string(kEmptyMessage));
    else
      out.messages.push_back(
          AnthropicMessage{AnthropicRole::User, AnthropicMessageContent{std::move(*text)}});
    return out;
  }
  auto& items = std::get<std::vector<Tagged>>(input.value);
  for (size_t i = 0; i < items.size(); ++i) builder.add_item(std::move(items[i]), i);
  return std::move(builder).finish();
}

}  // namespace vantorel
