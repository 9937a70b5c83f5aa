// The tool calls of a Chat Completions chunk stream by their index, and the moment
// each is announced: the stage into Open Responses emits a call's added item then,
// and the collector marks it alike, so a call keeps the id it was announced with
// whichever way the stream is read.
//
// A name may come in pieces, and a consumer may take it from the added item alone
// (an Anthropic tool_use block's name is fixed at its start): a call that has a name
// and an id is announced once its name is whole, which a piece of its text shows, or
// another call's delta, a chunk's other output, the finish_reason, or the end.
// Every reader drives it with a chunk's parts in one order: its text, refusal and
// reasoning, then its tool calls, then its finish_reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "chat_completions/convert/tool_call_accum.h"
#include "chat_completions/stream_chunk.h"
#include "convert/warning.h"

namespace vantorel {

template <class Call>
class ChatCompletionsToolCallsByIndex {
  static_assert(std::is_base_of_v<ChatCompletionsToolCallAccum, Call>);

  // What a reader that emits nothing is told of an announcement.
  struct Unheard {
    void operator()(Call&, uint32_t) const {}
  };

 public:
  // A delta's effect on its call.
  struct Applied {
    Call& call;
    // The text the delta appended to a call announced before it, left in the delta
    // for the caller to move from; null otherwise, as the fragments up to the
    // announcement travel inside the announced call.
    std::string* text;
  };

  // Each entry below calls `announce(call, index)` for every call it announces,
  // once the call is marked, so its added item holds all gathered so far.

  // A chunk's text, refusal and reasoning, before its tool calls.
  template <class Announce = Unheard>
  void chunk_text(const ChatCompletionsStreamDelta& delta, Announce&& announce = {}) {
    auto has_text = [](const std::optional<std::string>& text) { return text && !text->empty(); };
    if (has_text(delta.content) || has_text(delta.refusal) || has_text(delta.reasoning_content))
      announce_waiting(announce);
  }

  // One of a chunk's tool calls, the `position`th of them.
  template <class Announce = Unheard>
  Applied apply(ChatCompletionsStreamToolCall& delta, size_t position, WarningContext& warnings,
                Announce&& announce = {}) {
    if (waiting_ != delta.index) announce_waiting(announce);
    Call& call = calls_[delta.index];
    const bool was_announced = call.announced;
    std::string* text = call.apply(delta, position, warnings);
    if (!call.announced && !call.name.empty() && !call.call_id.empty()) {
      if (!text) {
        waiting_ = delta.index;
        return {call, nullptr};
      }
      waiting_.reset();
      mark(call, delta.index, announce);
    }
    return {call, was_announced ? text : nullptr};
  }

  // A chunk's finish_reason, after its tool calls.
  template <class Announce = Unheard>
  void finish_reason(Announce&& announce = {}) {
    announce_waiting(announce);
  }

  // The end: the calls gathered so far, in ascending index, handed over whole; the
  // reader announces the ones it still holds.
  std::map<uint32_t, Call> take() {
    waiting_.reset();
    return std::exchange(calls_, {});
  }

 private:
  template <class Announce>
  void mark(Call& call, uint32_t index, Announce& announce) {
    call.announced = true;
    announce(call, index);
  }

  template <class Announce>
  void announce_waiting(Announce& announce) {
    if (!waiting_) return;
    const auto found = calls_.find(*waiting_);
    waiting_.reset();
    if (found != calls_.end() && !found->second.announced)
      mark(found->second, found->first, announce);
  }

  std::map<uint32_t, Call> calls_;
  // The call that has a name and an id but is not announced yet.
  std::optional<uint32_t> waiting_;
};

}  // namespace vantorel
