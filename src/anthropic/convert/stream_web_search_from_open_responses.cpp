// The web searches of an Open Responses stream turned into Anthropic server tool
// blocks, held in the order they were added until each can be given whole.
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "anthropic/convert/server_tools.h"
#include "anthropic/convert/stream_event_parts.h"
#include "anthropic/convert/stream_from_open_responses.h"

namespace vantorel {

namespace {

using Converter = AnthropicFromOpenResponsesStreamConverter;
using Known = AnthropicKnownOutputContentBlock;
using Delta = AnthropicStreamDelta;

}  // namespace

// ---- Web search: each search is a server tool block whose query comes when the
// search is done, followed by a block of its results. A search's blocks stand
// together and one block is open at a time, so searches are given in the order
// they were added, as the whole response lists them: a search added while an
// earlier one is not given opens its block only when it can be given whole, and
// one done before an earlier one waits for it.

uint64_t Converter::open_web_search_block(Events& out, std::string id) {
  return open_block(out,
                    anthropic_known_block(Known::ServerToolUse{
                        std::move(id), std::string(AnthropicConversionContext::web_search_type),
                        JsonValue(JsonObject{}), std::nullopt}));
}

// A search is waiting when it was seen and not yet given: those before it in the
// order they came were given first.
Converter::WebSearch* Converter::waiting_web_search(const std::string& id) {
  const auto found = web_search_numbers_.find(id);
  if (found == web_search_numbers_.end() || found->second < web_searches_given_) return nullptr;
  return &web_searches_[found->second - web_searches_given_];
}

// Takes the next place in the order for a search not seen before; none for one seen.
Converter::WebSearch* Converter::new_web_search(const std::string& id) {
  const uint64_t number = web_searches_given_ + web_searches_.size();
  if (!web_search_numbers_.try_emplace(id, number).second) return nullptr;
  return &web_searches_.emplace_back();
}

// A search added again keeps what it had; one already given gives nothing more.
void Converter::web_search_added(Events& out, OutputItem::WebSearchCall item) {
  const bool first = web_searches_.empty();
  WebSearch* search = new_web_search(item.id);
  if (!search) return;
  if (first) search->block = open_web_search_block(out, item.id);
  search->item = std::move(item);
}

// A search done that was never added is given as one added then; done again, it
// gives nothing.
void Converter::web_search_done(Events& out, OutputItem::WebSearchCall item) {
  WebSearch* search = waiting_web_search(item.id);
  if (!search) search = new_web_search(item.id);
  if (!search) return;
  search->item = std::move(item);
  search->done = true;
  while (!web_searches_.empty() && web_searches_.front().done) give_first_web_search(out);
}

// Before the message ends, every search still waiting is given as the terminal
// response lists it, or else as it was last seen.
void Converter::give_waiting_web_searches(Events& out, const OpenResponsesResponse& response) {
  if (web_searches_.empty()) return;
  std::unordered_map<std::string_view, const OutputItem::WebSearchCall*> listed;
  for (const OutputItem& item : response.output)
    if (const auto* call = std::get_if<OutputItem::WebSearchCall>(&item.value))
      listed.try_emplace(call->id, call);
  while (!web_searches_.empty()) {
    WebSearch& search = web_searches_.front();
    if (const auto found = listed.find(search.item.id); !search.done && found != listed.end())
      search.item = *found->second;
    give_first_web_search(out);
  }
}

void Converter::give_first_web_search(Events& out) {
  WebSearch search = std::move(web_searches_.front());
  web_searches_.pop_front();
  ++web_searches_given_;
  OutputItem::WebSearchCall& item = search.item;
  const uint64_t block = search.block ? *search.block : open_web_search_block(out, item.id);
  out.push_back(anthropic_block_delta(
      block, Delta::InputJsonDelta{web_search_query_json(web_search_call_query(item))}));
  stop_block(out, block);
  AnthropicWebSearchToolResultContent results = web_search_call_results(item);
  stop_block(out, open_block(out, anthropic_known_block(Known::WebSearchToolResult{
                                      std::move(item.id), std::move(results)})));
}

}  // namespace vantorel
