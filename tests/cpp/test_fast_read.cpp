// Reading straight from the text must give what the exact route gives wherever
// it succeeds: the same value for payloads, and for stream events the same value
// as parsing the text and reading the tree. Where the two routes could part
// (repeated keys, settings and tags only buffered content accepts, lenient
// fields, limits met in skipped values, tags after other keys), the fast read
// has to miss or agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "anthropic/request.h"
#include "anthropic/response.h"
#include "anthropic/stream_event.h"
#include "chat_completions/request.h"
#include "chat_completions/response.h"
#include "chat_completions/stream_chunk.h"
#include "corpus.h"
#include "de/io.h"
#include "de/read.h"
#include "de/write.h"
#include "json/reader.h"
#include "json/text_reader.h"
#include "json/writer.h"
#include "open_responses/enums.h"
#include "open_responses/request.h"
#include "open_responses/response.h"
#include "open_responses/stream_event.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

// The written value, or the error text with its position.
template <class F>
std::string outcome(F&& read) {
  try {
    std::string out;
    write_json_text(read(), out);
    return out;
  } catch (const JsonError& e) {
    return "error: " + e.display();
  }
}

// Where the fast read fails, the exact one answers; where it succeeds, the two agree.
template <class T>
void expect_payload_agrees(const std::string& text) {
  std::vector<std::string> exact_paths, paths;
  std::string exact = outcome([&] { return read_from_text_exact<T>(text, &exact_paths); });
  std::string read = outcome([&] { return read_from_text<T>(text, &paths); });
  EXPECT_EQ(read, exact) << text;
  EXPECT_EQ(paths, exact_paths) << text;
}

template <class T>
void expect_event_agrees(const std::string& text) {
  std::string exact = outcome([&] { return read_from_value<T>(parse_json_value(text)); });
  T typed{};
  if (!try_read_event_text(text, typed)) return;
  std::string fast;
  write_json_text(typed, fast);
  EXPECT_EQ(fast, exact) << text;
}

std::string file_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Rewrites every object of `v` with `change`; `top` says whether `v` is the outermost value.
template <class F>
void each_object(JsonValue& v, F& change, bool top = true) {
  if (v.is_array()) {
    for (JsonValue& e : v.as_array()) each_object(e, change, false);
  } else if (v.is_object()) {
    for (auto& m : v.as_object()) each_object(m.second, change, false);
    change(v.as_object(), top);
  }
}

// A recorded text as it might also arrive: every object's keys reversed (tags
// after the other keys), or sorted (tags found from the end of the text), or
// the first key repeated at the end, of the outermost object or of every object
// inside it.
std::vector<std::string> mutations(const std::string& text) {
  JsonValue v;
  try {
    TextReader r(text);
    r.parse_value(v, true);
  } catch (const JsonError&) {
    return {};
  }
  std::vector<std::string> out;
  auto rewrite = [&](auto change) {
    JsonValue w = v;
    each_object(w, change);
    out.push_back(to_json_text(w));
  };
  rewrite([](JsonObject& o, bool) { std::reverse(o.begin(), o.end()); });
  rewrite([](JsonObject& o, bool) {
    std::stable_sort(o.begin(), o.end(),
                     [](const JsonMember& a, const JsonMember& b) { return a.first < b.first; });
  });
  for (bool outermost : {true, false})
    rewrite([outermost](JsonObject& o, bool top) {
      if (top == outermost && !o.empty()) o.push_back(o.front());
    });
  return out;
}

template <class T>
void expect_payload_and_mutations_agree(const std::string& text) {
  expect_payload_agrees<T>(text);
  for (const std::string& changed : mutations(text)) expect_payload_agrees<T>(changed);
}

template <class T>
void expect_event_and_mutations_agree(const std::string& text) {
  expect_event_agrees<T>(text);
  for (const std::string& changed : mutations(text)) expect_event_agrees<T>(changed);
}

TEST(FastRead, RecordedPayloadsAndEventsAgree) {
  VANTOREL_REQUIRE_CORPUS();
  for (const auto& p : test::files_of(test::corpus() / "responses", ".json"))
    expect_payload_and_mutations_agree<OpenResponsesResponse>(file_text(p));
  for (const auto& p : test::files_of(test::corpus() / "chat_completions", ".json"))
    expect_payload_and_mutations_agree<ChatCompletionsOpenAiResponse>(file_text(p));
  for (const auto& p : test::files_of(test::corpus() / "anthropic_messages", ".json"))
    expect_payload_and_mutations_agree<AnthropicResponse>(file_text(p));
  for (const auto& line : test::lines_of(test::corpus() / "responses", ".jsonl"))
    expect_event_and_mutations_agree<OpenResponsesStreamEvent>(line);
  for (const auto& line : test::lines_of(test::corpus() / "chat_completions", ".jsonl"))
    expect_event_and_mutations_agree<ChatCompletionsStreamChunk>(line);
  for (const auto& line : test::lines_of(test::corpus() / "anthropic_messages", ".jsonl"))
    expect_event_and_mutations_agree<AnthropicStreamEvent>(line);
}

std::string deep(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(FastRead, EventsWhereTheRoutesCouldPart) {
  const std::string delta = R"({"type":"text_delta","text":"hi"})";
  for (
      const std::string& text : std::vector<std::string>{
          // The last of repeated keys wins in a parsed value.
          R"({"type":"content_block_delta","index":0,"index":1,"delta":)" + delta + "}",
          R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"a","text":"b"}})",
          R"({"type":"ping","type":"message_stop"})",
          R"({"type":"message_stop","x":1,"type":"ping"})",
          // The tag after other keys, in the event and in a nested union.
          R"({"index":0,"type":"content_block_delta","delta":)" + delta + "}",
          R"({"type":"content_block_delta","index":0,"delta":{"text":"hi","type":"text_delta"}})",
          // Keys in byte order: the tag last, found from the end of the text.
          R"({"delta":{"text":"a","type":"text_delta"},"index":0,"type":"content_block_delta"})",
          R"( {"delta":{"text":"a\"}","type":"text_delta"} , "index" : 0 , "type" : "content_block_delta" } )",
          R"({"type":"message_stop","x":"a\",\"type\":\"ping","type":"ping"})",
          R"({"x":{"type":"ping"},"type":"message_stop"})",
          R"({"index":0,"type":"content_block_stop","type":"message_stop"})",
          // Inside a variant, a setting may be {"name":{}} and a tag a position.
          R"({"type":"message_delta","delta":{"stop_reason":{"end_turn":{}}},"usage":{"output_tokens":1}})",
          R"({"type":"message_delta","delta":{"stop_reason":{"end_turn":null}},"usage":{"output_tokens":1}})",
          R"({"type":"content_block_delta","index":0,"delta":{"type":0,"text":"hi"}})",
          // Limits met inside values nothing reads.
          R"({"type":"message_stop","extra":1e400})",
          R"({"type":"message_stop","extra":)" + deep(130) + "}",
          R"({"type":"message_stop","extra":)" + deep(100) + "}",
          R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"hi","x":)" +
              deep(126) + "}}",
          R"({"type":"message_stop","extra":"\ud800"})",
          // A block of a type not known: kept whole by the exact route.
          R"({"type":"content_block_start","index":0,"content_block":{"type":"mystery","x":1}})",
      })
    expect_event_agrees<AnthropicStreamEvent>(text);

  for (
      const std::string& text : std::vector<std::string>{
          R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","model":"n","choices":[]})",
          R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"content":"a","content":"b"}}]})",
          R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[],"x":1e400})",
      })
    expect_event_agrees<ChatCompletionsStreamChunk>(text);

  const std::string response =
      R"({"id":"r","object":"response","created_at":1,"status":"in_progress","model":"m","output":[]})";
  for (
      const std::string& text : std::vector<std::string>{
          R"({"type":"response.created","sequence_number":0,"response":)" + response + "}",
          R"({"sequence_number":0,"type":"response.created","response":)" + response + "}",
          R"({"type":"response.output_item.added","sequence_number":1,"output_index":0,"item":{"id":"m","type":"message","role":"assistant","status":"in_progress","content":[]}})",
          R"({"type":"response.output_item.added","sequence_number":1,"output_index":0,"item":{"type":"message","id":"m","id":"n","role":"assistant","status":"in_progress","content":[]}})",
          R"({"type":"error","sequence_number":1,"error":{"message":"x","code":"c"}})",
          R"({"type":"error","sequence_number":1,"message":"x"})",
      })
    expect_event_agrees<OpenResponsesStreamEvent>(text);
}

TEST(FastRead, PayloadsWhereTheRoutesCouldPart) {
  for (
      const std::string& text : std::vector<std::string>{
          // Undeclared keys inside a union's variant are not reported, before
          // or after the fast read.
          R"({"model":"m","messages":[{"role":"user","content":"hi","extra":1}],"extra":2})",
          R"({"model":"m","messages":[{"content":"hi","role":"user","extra":1}]})",
          R"({"model":"m","messages":[{"role":"user","content":"hi","role":"user"}]})",
          R"({"model":"m","messages":[{"role":"user","content":"hi","x":1e400}]})",
          R"({"model":"m","messages":[{"role":"user","content":"hi","x":)" + deep(130) + "}]}",
          R"({"model":"m","messages":[{"role":"user","content":[{"type":"text","text":"a","text":"b"}]}]})",
          R"({"model":"m","messages":[{"role":"user","content":[{"type":0,"text":"a"}]}]})",
      })
    expect_payload_agrees<ChatCompletionsOpenAiRequest>(text);

  for (
      const std::string& text : std::vector<std::string>{
          R"({"model":"m","max_tokens":1,"messages":[{"role":"user","content":[{"type":"text","text":"a","cache_control":{"type":"ephemeral","ttl":"5m"}}]}]})",
          R"({"model":"m","max_tokens":1,"messages":[{"role":"assistant","content":[{"type":"tool_use","id":"t","name":"n","input":{"b":1,"a":2,"a":3}}]}]})",
          R"({"model":"m","max_tokens":1,"tool_choice":{"type":"auto","x":1},"messages":[]})",
      })
    expect_payload_agrees<AnthropicRequest>(text);

  for (
      const std::string& text : std::vector<std::string>{
          R"({"model":"m","input":[{"type":"message","role":"user","content":[{"type":"input_text","text":"a","x":1}]}]})",
          R"({"model":"m","input":"hi","tools":[{"type":"function","name":"f","parameters":{"b":1,"a":2}}]})",
          // Input items are read as values: the tag anywhere or absent, the
          // last of repeated keys kept, nothing inside reported.
          R"({"model":"m","input":[{"role":"user","content":"hi","x":1}]})",
          R"({"model":"m","input":[{"role":"user","content":"hi","type":"message"}]})",
          R"({"model":"m","input":[{"role":"user","role":"assistant","content":"hi"}]})",
          R"({"model":"m","input":[{"type":"message","role":"user","content":"hi","type":"function_call"}]})",
          R"({"model":"m","input":[{"type":5,"role":"user","content":"hi"}]})",
          R"({"model":"m","input":[{"type":"mystery","role":"user","content":"hi"}]})",
          R"({"model":"m","input":[{"role":"user","content":[{"type":"input_text","text":"a","text":"b"}]}]})",
          R"({"model":"m","input":[{"role":"user","content":"hi","x":1e400}]})",
          R"({"model":"m","input":[{"call_id":"c","type":"function_call","name":"f","arguments":"{}","id":"fc"}]})",
          R"({"model":"m","input":[{"type":"function_call_output","call_id":"c","output":[{"type":"input_text","text":"a"}]}]})",
      })
    expect_payload_agrees<OpenResponsesRequest>(text);

  // Untagged unions: the alternative tried first, read straight from the text.
  const std::string head =
      R"({"id":"m","type":"message","role":"assistant","model":"c","stop_reason":"end_turn","usage":{"input_tokens":1,"output_tokens":1},"content":)";
  for (const std::string& content : std::vector<std::string>{
           R"([{"type":"text","text":"a","extra":1}])",
           R"([{"type":"mystery","x":1e400}])",
           R"([{"type":"mystery","b":1,"a":2}])",
           R"([{"type":0,"text":"a"}])",
           R"([{"text":"a","type":"text"}])",
           R"([{"type":"text","text":"a","text":"b"}])",
           R"([{"type":"tool_use","id":"t","name":"n","input":{"b":1,"a":2,"b":3}}])",
           R"([{"type":"text","text":"a","citations":[{"type":"mystery"}]}])",
       })
    expect_payload_agrees<AnthropicResponse>(head + content + "}");

  for (
      const std::string& text : std::vector<std::string>{
          R"({"model":"m","messages":[{"role":"user","content":"hi"}]})",
          R"({"model":"m","messages":[{"role":"user","content":null}]})",
          R"({"model":"m","messages":[{"role":"user","content":[{"type":"text","text":"a","x":[1]}]}]})",
          R"({"model":"m","messages":[{"role":"user","content":[{"type":"text","text":"a"}],"name":"x"}],"stop":["a"],"tool_choice":{"type":"function","function":{"name":"f"}}})",
          R"({"model":"m","messages":[],"stop":"a","tool_choice":"auto","reasoning_effort":"low"})",
          // Limits met in values the exact route passes over unparsed.
          R"({"model":"m","messages":[],"x":1e400})",
          R"({"model":"m","messages":[],"x":"\ud800"})",
          R"({"model":"m","messages":[],"x":)" + deep(130) + "}",
      })
    expect_payload_agrees<ChatCompletionsOpenAiRequest>(text);

  // A setting's object form.
  expect_payload_agrees<AnthropicResponse>(
      R"({"id":"m","type":"message","role":"assistant","model":"c","stop_reason":{"end_turn":null},"usage":{"input_tokens":1,"output_tokens":1},"content":[]})");

  // Tools entries, an untagged union read from a buffer on every route.
  for (
      const std::string& tools : std::vector<std::string>{
          R"([{"input_schema":{"b":1,"a":2},"name":"a"},{"type":"web_search_20250305","name":"web_search","max_uses":5}])",
          R"([{"name":"a","input_schema":{},"name":"b"}])",
          R"([{"name":"a","input_schema":{"b":1,"b":2}}])",
          R"([{"name":"a","input_schema":{"x":1e400}}])",
      })
    expect_payload_agrees<AnthropicRequest>(
        R"({"model":"m","max_tokens":1,"messages":[],"tools":)" + tools + "}");
}

// A union with a lenient field and a setting in a variant read straight from the
// text, a shape the module's payloads do not have.
struct Call {
  std::string name;
  std::optional<uint64_t> limit;
  std::optional<Truncation> truncation;
  static constexpr std::string_view expecting = "struct variant Entry::Call";
  static constexpr auto fields =
      std::make_tuple(req("name", &Call::name), lenient(opt("limit", &Call::limit)),
                      opt("truncation", &Call::truncation));
};
struct Note {
  std::string text;
  static constexpr std::string_view expecting = "struct variant Entry::Note";
  static constexpr auto fields = std::make_tuple(req("text", &Note::text));
};
struct Entry {
  std::variant<Call, Note> value;
  static constexpr std::string_view expecting = "internally tagged enum Entry";
  static constexpr auto tags = std::to_array<std::string_view>({"call", "note"});
};
// An untagged union whose first alternative only the value can rule out: read
// from a buffer.
struct Tool {
  std::string name;
  static constexpr std::string_view expecting = "struct Tool";
  static constexpr auto fields = std::make_tuple(req("name", &Tool::name));
  static constexpr bool told_by_required_keys = true;
};
struct AnyTool {
  std::variant<Tool, JsonValue> value;
  static constexpr std::string_view untagged_name = "AnyTool";
};
// A setting or any other text: a name the setting does not know is the text.
struct Tier {
  std::variant<Truncation, std::string> value;
  static constexpr std::string_view untagged_name = "Tier";
};
struct Entries {
  std::vector<Entry> entries;
  std::optional<uint64_t> limit;
  std::vector<AnyTool> tools;
  std::optional<Tier> tier;
  static constexpr std::string_view expecting = "struct Entries";
  static constexpr auto fields = std::make_tuple(
      req("entries", &Entries::entries), lenient(opt("limit", &Entries::limit)),
      dflt("tools", &Entries::tools, Write::OmitEmpty), opt("tier", &Entries::tier));
};

// Where the routes could part the fast read does not follow either: it misses,
// takes back the undeclared keys it reported, and the exact route answers.
TEST(FastRead, MissesWhereTheRoutesCouldPart) {
  struct Case {
    std::string text;
    bool reads;
  };
  for (
      const auto& [text, reads] : std::vector<Case>{
          {R"({"entries":[{"type":"call","name":"f","truncation":"auto","x":1},{"text":"a","type":"note"}]})",
           true},
          {R"({"entries":[],"x":{"y":[1,"\u00e9"]}})", true},
          {R"({"entries":[],"tools":[{"name":"a"},{"x":1},{"name":"b","x":1}]})", true},
          // A name the setting does not know is read as the text on every route.
          {R"({"entries":[],"tier":"auto"})", true},
          {R"({"entries":[],"tier":"a\u0075to"})", true},
          {R"({"entries":[],"tier":"other"})", true},
          {R"({"entries":[],"tier":{"auto":null}})", false},
          // A repeated key in what is buffered: the last one on the value route.
          {R"({"entries":[],"tools":[{"name":"a","name":"b"}]})", false},
          {R"({"entries":[],"tools":[{"x":{"y":1,"y":2}}]})", false},
          // A lenient field, in a variant or not.
          {R"({"entries":[{"type":"call","name":"f","limit":1}]})", false},
          {R"({"entries":[],"limit":"x","x":1})", false},
          // A setting's object form.
          {R"({"entries":[{"type":"call","name":"f","truncation":{"auto":null}}]})", false},
          // A tag that is not a string, repeated, or not known.
          {R"({"entries":[{"type":0,"text":"a"}]})", false},
          {R"({"entries":[{"type":"note","text":"a","type":"note"}]})", false},
          {R"({"entries":[{"type":"other","text":"a"}]})", false},
          // A value passed over that a parse would not take.
          {R"({"entries":[],"x":1e400})", false},
          {R"({"entries":[],"x":"\ud800"})", false},
          {R"({"entries":[],"x":)" + deep(130) + "}", false},
      }) {
    Entries fast;
    std::vector<std::string> paths;
    EXPECT_EQ(read_text_fast(text, fast, &paths), reads) << text;
    if (!reads) {
      EXPECT_TRUE(paths.empty()) << text;
    }
    expect_payload_agrees<Entries>(text);
    expect_event_agrees<Entries>(text);
  }
}

// The usual shapes take the fast read; only the odd ones fall back.
TEST(FastRead, UsualEventsReadStraightFromText) {
  AnthropicStreamEvent anthropic;
  EXPECT_TRUE(try_read_event_text(
      R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"hi"}})",
      anthropic));
  EXPECT_TRUE(try_read_event_text(
      R"({"delta":{"text":"hi","type":"text_delta"},"index":0,"type":"content_block_delta"})",
      anthropic));
  ChatCompletionsStreamChunk chunk;
  EXPECT_TRUE(try_read_event_text(
      R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"content":"a"}}]})",
      chunk));
  OpenResponsesStreamEvent event;
  EXPECT_TRUE(try_read_event_text(
      R"({"type":"response.output_text.delta","sequence_number":3,"item_id":"m","output_index":0,"content_index":0,"delta":"a"})",
      event));
}

}  // namespace
}  // namespace vantorel
