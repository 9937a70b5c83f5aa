// Chat Completions stream chunks read from their JsonValue and written back as
// the chunk's declared keys (no module route carries chunks alone): every
// recorded chunk, and constructed edge cases. The corpus lives outside the
// repository: VANTOREL_CORPUS names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "chat_completions/stream_chunk.h"
#include "corpus.h"
#include "json/error.h"
#include "json/reader.h"
#include "json/writer.h"
#include "text_of.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using Keys = std::initializer_list<std::string_view>;

// Chunk files are looked for in the chat_completions subdirectory of the corpus.
fs::path corpus_dir() { return test::corpus() / "chat_completions"; }

// The listed keys of `obj` that hold something other than null.
JsonObjectBuilder kept(const JsonValue& obj, Keys keys) {
  JsonObjectBuilder b;
  // Keys are added in the listed order; a key that is missing or holds null is skipped, matching
  // how the writer leaves null optionals out.
  for (std::string_view k : keys)
    if (const JsonValue* v = obj.find(k); v && !v->is_null()) b.add(k, *v);
  return b;
}

// Builds a new array by applying f to each element of list.
JsonValue each(const JsonValue& list, JsonValue (*f)(const JsonValue&)) {
  JsonArray out;
  for (const JsonValue& e : list.as_array()) out.push_back(f(e));
  return JsonValue(std::move(out));
}

JsonValue details(const JsonValue& v, Keys keys) { return kept(v, keys).build(); }

// A details object is kept whenever it is present and non-null, even if all of its listed keys are
// null, in which case it is expected as {}.
JsonValue expected_usage(const JsonValue& u) {
  JsonObjectBuilder b = kept(u, {"prompt_tokens", "completion_tokens", "total_tokens"});
  if (const JsonValue* d = u.find("prompt_tokens_details"); d && !d->is_null())
    b.add("prompt_tokens_details",
          details(*d, {"cached_tokens", "cache_write_tokens", "audio_tokens"}));
  if (const JsonValue* d = u.find("completion_tokens_details"); d && !d->is_null())
    b.add("completion_tokens_details",
          details(*d, {"reasoning_tokens", "audio_tokens", "accepted_prediction_tokens",
                       "rejected_prediction_tokens"}));
  return std::move(b).build();
}

JsonValue expected_tool_call(const JsonValue& t) {
  JsonObjectBuilder b = kept(t, {"index", "id", "type"});
  // function and custom follow the same rule, so an empty custom object is expected as {}.
  if (const JsonValue* f = t.find("function"); f && !f->is_null())
    b.add("function", details(*f, {"name", "arguments"}));
  if (const JsonValue* c = t.find("custom"); c && !c->is_null())
    b.add("custom", details(*c, {"name", "input"}));
  return std::move(b).build();
}

JsonValue expected_choice(const JsonValue& c) {
  JsonObjectBuilder b = kept(c, {"index", "logprobs"});
  // finish_reason is always added, as null when absent, because the writer emits it for every
  // choice.
  const JsonValue* reason = c.find("finish_reason");
  b.add("finish_reason", reason ? *reason : JsonValue());
  // Each choice is assumed to carry a delta, since the lookup is dereferenced without a check.
  const JsonValue& d = *c.find("delta");
  JsonObjectBuilder delta = kept(d, {"role", "content", "refusal", "reasoning_content"});
  if (const JsonValue* t = d.find("tool_calls"); t && !t->is_null())
    delta.add("tool_calls", each(*t, expected_tool_call));
  b.add("delta", std::move(delta).build());
  return std::move(b).build();
}

// What the writer gives back: declared keys only, null optionals left out, and
// every choice with a finish_reason (null when it had none).
JsonValue expected_chunk(const JsonValue& chunk) {
  JsonObjectBuilder b = kept(chunk, {"id", "object", "created", "model", "system_fingerprint",
                                     "service_tier", "obfuscation"});
  // The chunk is likewise assumed to carry choices.
  b.add("choices", each(*chunk.find("choices"), expected_choice));
  if (const JsonValue* u = chunk.find("usage"); u && !u->is_null())
    b.add("usage", expected_usage(*u));
  return std::move(b).build();
}

TEST(ChatCompletionsChunks, CorpusChunksReadAndWriteBack) {
  VANTOREL_REQUIRE_CORPUS();
  size_t chunks = 0;
  for (const auto& path : test::files_of(corpus_dir(), ".jsonl")) {
    std::ifstream in(path);
    std::string line;
    // Numbering starts at 1 so the trace names the line in the file. Blank lines are skipped and
    // not counted as chunks.
    for (size_t n = 1; std::getline(in, line); ++n) {
      if (line.empty()) continue;
      SCOPED_TRACE(path.filename().string() + ":" + std::to_string(n));
      JsonValue value = parse_json_value(line);
      std::string written;
      // A JsonError from reading is reported with its display text. FAIL returns from the test
      // function, so the first unreadable chunk ends the whole run.
      try {
        written = test::text_of(read_from_value<ChatCompletionsStreamChunk>(value));
      } catch (const JsonError& e) {
        FAIL() << e.display();
      }
      // The chunk, once read and written, is compared against the expected object as rendered by
      // to_json_text.
      EXPECT_EQ(written, to_json_text(expected_chunk(value)));
      ++chunks;
    }
  }
  // At least one chunk must be seen, so an empty or unmatched corpus directory fails instead of
  // passing.
  EXPECT_GT(chunks, 0u);
}

// Read from its value and written again, a chunk loses its undeclared keys and
// the optional keys that held null, and every choice gains a finish_reason.
TEST(ChatCompletionsChunks, WrittenBack) {
  struct Case {
    std::string_view chunk, written;
  };
  const Case cases[] = {
      {R"({"id":"c1","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"role":"assistant","content":"Hi"}}]})",
       R"({"choices":[{"delta":{"content":"Hi","role":"assistant"},"finish_reason":null,"index":0}],"created":1,"id":"c1","model":"m","object":"chat.completion.chunk"})"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[],"usage":null,"obfuscation":null,"x":1})",
       R"({"choices":[],"created":1,"id":"c","model":"m","object":"o"})"},
      {R"(["c","o",1,"m",[],null,null,"scale","ob"])",
       R"({"choices":[],"created":1,"id":"c","model":"m","obfuscation":"ob","object":"o","service_tier":"scale"})"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{"x":1},"logprobs":null},{"index":1,"delta":{"role":"narrator"},"finish_reason":{"stop":null},"logprobs":{"content":[]}}]})",
       R"({"choices":[{"delta":{},"finish_reason":null,"index":0},{"delta":{"role":"narrator"},"finish_reason":"stop","index":1,"logprobs":{"content":[]}}],"created":1,"id":"c","model":"m","object":"o"})"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"type":"future_kind","function":{"name":"f","x":1},"custom":{},"y":2},{"index":1,"id":null}]}}]})",
       R"({"choices":[{"delta":{"tool_calls":[{"custom":{},"function":{"name":"f"},"index":0,"type":"future_kind"},{"index":1}]},"finish_reason":null,"index":0}],"created":1,"id":"c","model":"m","object":"o"})"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"u":1,"prompt_tokens_details":{"cached_tokens":null,"p":1},"completion_tokens_details":{"reasoning_tokens":4}}})",
       R"({"choices":[],"created":1,"id":"c","model":"m","object":"o","usage":{"completion_tokens":2,"completion_tokens_details":{"reasoning_tokens":4},"prompt_tokens":1,"prompt_tokens_details":{},"total_tokens":3}})"},
      {R"({"id":"a","id":"c","object":"o","created":1,"model":"m","choices":[]})",
       R"({"choices":[],"created":1,"id":"c","model":"m","object":"o"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chunk));
    const JsonValue value = parse_json_value(c.chunk);
    // The same chunk is read once from the const value and once from a temporary copy, and both
    // reads must write the same text.
    EXPECT_EQ(test::text_of(read_from_value<ChatCompletionsStreamChunk>(value)), c.written);
    EXPECT_EQ(test::text_of(read_from_value<ChatCompletionsStreamChunk>(JsonValue(value))),
              c.written);
  }
}

}  // namespace
}  // namespace vantorel
