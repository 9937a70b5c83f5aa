// Anthropic stream events and their deltas, read from the JsonValue an event
// text parses into and written back (no module route carries them yet): every
// recorded event, and constructed cases of the event route's own rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "anthropic/stream_event.h"
#include "corpus.h"
#include "json/error.h"
#include "json/reader.h"
#include "json/writer.h"
#include "text_of.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

// The event written back, or "ERR " and the reading error.
std::string round_trip(std::string_view text) {
  // Parsing happens inside the try too, so malformed JSON text also comes back as an "ERR" string.
  try {
    return test::text_of(read_from_value<AnthropicStreamEvent>(parse_json_value(text)));
  } catch (const JsonError& e) {
    return "ERR " + e.display();
  }
}

// One input event text and its expected result: the event as written back, or "ERR " followed by
// the error message.
struct Case {
  const char* json;
  const char* expected;
};

void check(const Case (&cases)[std::size_t(0) + 1]) = delete;

// Each mismatch is reported with its input text.
template <size_t N>
void check_all(const Case (&cases)[N]) {
  for (const auto& c : cases) EXPECT_EQ(round_trip(c.json), c.expected) << c.json;
}

// Unit kinds such as ping ignore extra fields and drop any index; in the array form, tag first,
// they take no further elements. content_block_stop needs its index as a non-negative integer and
// refuses 1.0. An unknown type name, matched with exact case, reads as Unknown without its other
// fields being checked, as "index":"x" shows.
TEST(AnthropicEvents, KindsAndTheirForms) {
  const Case cases[] = {
      {R"({"type":"ping"})", R"({"type":"ping"})"},
      {R"({"type":"ping","extra":[1,2]})", R"({"type":"ping"})"},
      {R"(["ping"])", R"({"type":"ping"})"},
      {R"(["ping",1])", "ERR invalid length 1, expected 0 elements in sequence"},
      {R"({"type":"message_stop","index":0})", R"({"type":"message_stop"})"},
      {R"({"type":"content_block_stop","index":3})", R"({"index":3,"type":"content_block_stop"})"},
      {R"(["content_block_stop",3])", R"({"index":3,"type":"content_block_stop"})"},
      {R"(["content_block_stop",3,4])", "ERR invalid length 2, expected 1 element in sequence"},
      {R"({"type":"content_block_stop"})", "ERR missing field `index`"},
      {R"({"type":"content_block_stop","index":-1})",
       "ERR invalid value: integer `-1`, expected u64"},
      {R"({"type":"content_block_stop","index":1.0})",
       "ERR invalid type: floating point `1.0`, expected u64"},
      // Any type it does not know, "Unknown" and letter case included.
      {R"({"type":"Ping","index":"x"})", R"({"type":"Unknown"})"},
      {R"({"type":"Unknown"})", R"({"type":"Unknown"})"},
      {R"({"type":""})", R"({"type":"Unknown"})"},
      {R"(["other",1])", "ERR invalid length 1, expected 0 elements in sequence"},
      // The event's own type is a name, never a position.
      {R"({"type":5})", "ERR invalid type: integer `5`, expected variant identifier"},
      {R"({"index":0})", "ERR missing field `type`"},
      {"[]", "ERR missing field `type`"},
      {R"("ping")",
       "ERR invalid type: string \"ping\", expected internally tagged enum AnthropicStreamEvent"},
      {"null", "ERR invalid type: null, expected internally tagged enum AnthropicStreamEvent"},
      // A repeated key keeps its last value when the text is parsed.
      {R"({"type":"ping","type":"message_stop"})", R"({"type":"message_stop"})"},
  };
  check_all(cases);
}

// A null stop_sequence and a null usage vanish from the output. The array form of message_delta
// needs two elements even when the second is null. A stop reason may also come as a single-key map
// such as {"end_turn":{}} and is written back as the plain name; an unlisted name fails and the
// error lists the accepted ones. In usage, output_tokens is required and a null input_tokens reads
// as absent.
TEST(AnthropicEvents, MessageDeltaAndError) {
  const Case cases[] = {
      {R"({"type":"message_delta","delta":{}})", R"({"delta":{},"type":"message_delta"})"},
      {R"({"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},"usage":null})",
       R"({"delta":{"stop_reason":"end_turn"},"type":"message_delta"})"},
      {R"({"type":"message_delta"})", "ERR missing field `delta`"},
      {R"({"type":"message_delta","delta":null})",
       "ERR invalid type: null, expected struct AnthropicMessageDelta"},
      {R"(["message_delta",{"stop_reason":"tool_use"}])",
       "ERR invalid length 1, expected struct variant AnthropicStreamEvent::MessageDelta with 2 "
       "elements"},
      {R"(["message_delta",{"stop_reason":"tool_use"},null])",
       R"({"delta":{"stop_reason":"tool_use"},"type":"message_delta"})"},
      {R"({"type":"message_delta","delta":["end_turn",null,1]})",
       "ERR invalid length 3, expected 2 elements in sequence"},
      {R"({"type":"message_delta","delta":{"stop_reason":{"end_turn":{}}}})",
       R"({"delta":{"stop_reason":"end_turn"},"type":"message_delta"})"},
      {R"({"type":"message_delta","delta":{"stop_reason":"stop"}})",
       "ERR unknown variant `stop`, expected one of `end_turn`, `max_tokens`, `stop_sequence`, "
       "`tool_use`, `pause_turn`, `refusal`, `model_context_window_exceeded`"},
      {R"({"type":"message_delta","delta":{"stop_reason":"model_context_window_exceeded"}})",
       R"({"delta":{"stop_reason":"model_context_window_exceeded"},"type":"message_delta"})"},
      // The documented streaming usage may carry the output count alone.
      {R"({"type":"message_delta","delta":{},"usage":{"output_tokens":7}})",
       R"({"delta":{},"type":"message_delta","usage":{"output_tokens":7}})"},
      {R"({"type":"message_delta","delta":{},"usage":{"input_tokens":null,"output_tokens":7}})",
       R"({"delta":{},"type":"message_delta","usage":{"output_tokens":7}})"},
      {R"({"type":"message_delta","delta":{},"usage":{"input_tokens":61,"output_tokens":2}})",
       R"({"delta":{},"type":"message_delta","usage":{"input_tokens":61,"output_tokens":2}})"},
      {R"({"type":"message_delta","delta":{},"usage":{"input_tokens":1}})",
       "ERR missing field `output_tokens`"},
      {R"({"type":"error","error":{"type":"t","message":"m"}})",
       R"({"error":{"message":"m","type":"t"},"type":"error"})"},
      {R"({"type":"error","error":{"type":"t"}})", "ERR missing field `message`"},
      {R"({"type":"error","error":{}})", "ERR missing field `type`"},
  };
  check_all(cases);
}

TEST(AnthropicEvents, MessageStartHoldsAResponse) {
  const std::string usage = R"("usage":{"input_tokens":1,"output_tokens":2})";
  const std::string head = R"({"type":"message_start","message":{"id":"x","type":"message",)";
  // Wraps the given message fields in a message_start event and closes both objects.
  auto start = [&](const std::string& rest) { return head + rest + "}}"; };
  const std::string ok = R"("model":"m","content":[],)" + usage;
  // A role given as a single-key map is written back as the plain string, and the message's keys
  // come out in ascending order.
  EXPECT_EQ(
      round_trip(start(R"("role":{"assistant":{}},)" + ok)),
      R"({"message":{"content":[],"id":"x","model":"m","role":"assistant","type":"message",)" +
          usage + R"(},"type":"message_start"})");
  // Other role forms fail: an integer, or a map with more than one key.
  EXPECT_EQ(round_trip(start(R"("role":1,)" + ok)),
            "ERR invalid type: integer `1`, expected string or map");
  EXPECT_EQ(round_trip(start(R"("role":{"user":null,"x":null},)" + ok)),
            "ERR invalid value: map, expected map with a single key");
  // The whole response still needs its input count.
  EXPECT_EQ(
      round_trip(start(R"("role":"user","model":"m","content":[],"usage":{"output_tokens":2})")),
      "ERR missing field `input_tokens`");
  // Keys are met in ascending order: a bad id is reported before a bad usage.
  EXPECT_EQ(round_trip(R"({"type":"message_start","message":{"usage":5,"id":5}})"),
            "ERR invalid type: integer `5`, expected a string");
  // The array form of the response has ten positions, so eleven fail.
  EXPECT_EQ(round_trip(R"({"type":"message_start","message":["x","message","assistant","m",[],)"
                       R"(null,null,{"input_tokens":1,"output_tokens":2},null,null,1]})"),
            "ERR invalid length 11, expected 10 elements in sequence");
  // The bad delta is reported and the bad index -1 is not, matching the ascending key order in
  // which fields are met ("delta" comes before "index").
  EXPECT_EQ(round_trip(R"({"type":"content_block_delta","index":-1,"delta":5})"),
            "ERR invalid type: integer `5`, expected internally tagged enum AnthropicStreamDelta");
}

TEST(AnthropicEvents, ContentBlockStartNeverFailsOnTheBlock) {
  auto start = [](const std::string& block) {
    return R"({"type":"content_block_start","index":0,"content_block":)" + block + "}";
  };
  // The expected event lists its keys in ascending order, with the block first.
  auto written = [](const std::string& block) {
    return R"({"content_block":)" + block + R"(,"index":0,"type":"content_block_start"})";
  };
  // Web fetch results are kept as raw JSON, so their keys come back sorted and their numbers as
  // floats: 1.50 is written as 1.5 and 1e2 as 100.0. A web search error comes back in the shape it
  // arrived in, a single object or a one-element list.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"type":"text","text":"","citations":null})", R"({"text":"","type":"text"})"},
      // Kinds by position below the event; a repeated key kept its last value.
      {R"({"type":0,"text":"a","text":"b"})", R"({"text":"b","type":"text"})"},
      {R"({"type":"tool_use","id":"t","name":"f","input":{},"caller":{"type":"direct"}})",
       R"({"id":"t","input":{},"name":"f","type":"tool_use"})"},
      {R"({"type":"web_fetch_tool_result","tool_use_id":"s","content":{"b":1.50,"a":1e2}})",
       R"({"content":{"a":100.0,"b":1.5},"tool_use_id":"s","type":"web_fetch_tool_result"})"},
      // A failed search comes as one error object, and goes back as one.
      {R"({"type":"web_search_tool_result","tool_use_id":"s","content":{"type":"web_search_tool_result_error","error_code":"max_uses_exceeded"}})",
       R"({"content":{"error_code":"max_uses_exceeded","type":"web_search_tool_result_error"},"tool_use_id":"s","type":"web_search_tool_result"})"},
      {R"({"type":"web_search_tool_result","tool_use_id":"s","content":[{"type":"web_search_tool_result_error","error_code":"unavailable"}]})",
       R"({"content":[{"error_code":"unavailable","type":"web_search_tool_result_error"}],"tool_use_id":"s","type":"web_search_tool_result"})"},
  };
  // Each block is wrapped in an event with index 0, both for reading and for the expectation.
  for (const auto& [in, out] : cases) EXPECT_EQ(round_trip(start(in)), written(out)) << in;
  // A well-formed block does not make up for a missing index.
  EXPECT_EQ(
      round_trip(R"({"type":"content_block_start","content_block":{"type":"text","text":"a"}})"),
      "ERR missing field `index`");
}

// Delta kinds given as integers: 1 reads as input_json_delta and 2 as citations_delta, while 5 and
// 99 read as Unknown; -1 and null fail as not variant identifiers. A name in the wrong case is
// Unknown even though its text is not a string. Citation kinds given by integer behave
// differently: 5 is out of range and fails. Unsigned counts refuse negatives and every float, even
// 2.0, and 1e3 is reported as 1000.0.
TEST(AnthropicEvents, Deltas) {
  auto delta = [](const std::string& d) {
    return R"({"type":"content_block_delta","index":0,"delta":)" + d + "}";
  };
  const std::pair<std::string, std::string> cases[] = {
      {R"({"type":"text_delta","text":"Hi"})", R"({"text":"Hi","type":"text_delta"})"},
      {R"({"type":"text_delta","text":""})", R"({"text":"","type":"text_delta"})"},
      {R"({"type":"input_json_delta","partial_json":"{\"a\":"})",
       R"({"partial_json":"{\"a\":","type":"input_json_delta"})"},
      {R"({"type":1,"partial_json":"x"})", R"({"partial_json":"x","type":"input_json_delta"})"},
      {R"({"type":5})", R"({"type":"Unknown"})"},
      {R"({"type":99,"text":"x"})", R"({"type":"Unknown"})"},
      {R"({"type":"TEXT_DELTA","text":5})", R"({"type":"Unknown"})"},
      {R"({"type":-1})", "ERR invalid type: integer `-1`, expected variant identifier"},
      {R"({"type":null})", "ERR invalid type: null, expected variant identifier"},
      {R"({"type":"text_delta"})", "ERR missing field `text`"},
      {R"({"type":"text_delta","text":null})", "ERR invalid type: null, expected a string"},
      {R"(["thinking_delta","hmm"])", R"({"thinking":"hmm","type":"thinking_delta"})"},
      {R"(["thinking_delta"])",
       "ERR invalid length 0, expected struct variant AnthropicStreamDelta::ThinkingDelta with 1 "
       "element"},
      {R"(["thinking_delta","a","b"])", "ERR invalid length 2, expected 1 element in sequence"},
      {R"(["other"])", R"({"type":"Unknown"})"},
      {R"(["other",1])", "ERR invalid length 1, expected 0 elements in sequence"},
      {R"("x")",
       "ERR invalid type: string \"x\", expected internally tagged enum "
       "AnthropicStreamDelta"},
      {R"({"text":"x"})", "ERR missing field `type`"},
      {R"({"type":"signature_delta","signature":"abc","text":"ignored"})",
       R"({"signature":"abc","type":"signature_delta"})"},
      {R"({"type":2,"citation":{"type":"web_search_result_location","cited_text":"c","encrypted_index":"e","title":null,"url":"u"}})",
       R"({"citation":{"cited_text":"c","encrypted_index":"e","title":null,"type":"web_search_result_location","url":"u"},"type":"citations_delta"})"},
      // Below the event, kinds come by position too, and the citation's counts
      // are unsigned integers.
      {R"({"type":"citations_delta","citation":[1,"c",0,null,1,2]})",
       R"({"citation":{"cited_text":"c","document_index":0,"document_title":null,"end_page_number":2,"start_page_number":1,"type":"page_location"},"type":"citations_delta"})"},
      {R"({"type":"citations_delta","citation":{"type":5}})",
       "ERR invalid value: integer `5`, expected variant index 0 <= i < 5"},
      {R"({"type":"citations_delta","citation":["char_location","c",-1,"d",0,1]})",
       "ERR invalid value: integer `-1`, expected u64"},
      {R"({"type":"citations_delta","citation":["char_location","c",2.0,"d",0,1]})",
       "ERR invalid type: floating point `2.0`, expected u64"},
      {R"({"type":"citations_delta","citation":["char_location","c",1e3,"d",0,1]})",
       "ERR invalid type: floating point `1000.0`, expected u64"},
      {R"({"type":"citations_delta","citation":["char_location","c",0,"d",0]})",
       "ERR invalid length 4, expected struct variant AnthropicCitation::CharLocation with 5 "
       "elements"},
      {R"({"type":"citations_delta","citation":["char_location","c",0,"d",0,1,2]})",
       "ERR invalid length 6, expected 5 elements in sequence"},
      {R"({"type":"citations_delta","citation":{"type":"char_location","cited_text":"c","document_index":0,"start_char_index":0}})",
       "ERR missing field `end_char_index`"},
      {R"({"type":"citations_delta","citation":{"type":"file_location"}})",
       "ERR unknown variant `file_location`, expected one of `char_location`, `page_location`, "
       "`content_block_location`, `web_search_result_location`, `search_result_location`"},
  };
  // Error strings are compared as they are; any other expectation is the delta wrapped in its
  // event, with keys in ascending order.
  for (const auto& [in, out] : cases) {
    std::string expected =
        out.starts_with("ERR")
            ? out
            : R"({"delta":)" + out + R"(,"index":0,"type":"content_block_delta"})";
    EXPECT_EQ(round_trip(delta(in)), expected) << in;
  }
}

// ---------------------------------------------------------------------------
// The recorded streams.

// Whether every key `written` holds is in `input` with the same value; the
// input may hold more (undeclared keys, nulls that read as absent).
bool written_within(const JsonValue& written, const JsonValue& input) {
  if (written.is_object() && input.is_object()) {
    for (const auto& [k, v] : written.as_object()) {
      const JsonValue* in = input.find(k);
      if (!in || !written_within(v, *in)) return false;
    }
    return true;
  }
  if (written.is_array() && input.is_array()) {
    const auto &a = written.as_array(), &b = input.as_array();
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!written_within(a[i], b[i])) return false;
    return true;
  }
  return to_json_text(written) == to_json_text(input);
}

// Response blocks of a kind the model does not know, kept whole.
bool holds_raw_block(const AnthropicStreamEvent& event) {
  // A block held as its JsonValue alternative is a raw block; a message_start counts if any of its
  // content blocks is one.
  if (const auto* start = std::get_if<AnthropicContentBlockStart>(&event.value))
    return std::holds_alternative<JsonValue>(start->content_block.value);
  if (const auto* m = std::get_if<AnthropicStreamEvent::MessageStart>(&event.value))
    return std::any_of(m->message.content.begin(), m->message.content.end(),
                       [](const auto& b) { return std::holds_alternative<JsonValue>(b.value); });
  return false;
}

TEST(AnthropicEvents, EveryRecordedEventReadsAndWritesBack) {
  // The test is skipped when the recorded corpus is not available.
  VANTOREL_REQUIRE_CORPUS();
  std::vector<fs::path> files = test::files_of(test::corpus() / "anthropic_messages", ".jsonl");
  ASSERT_FALSE(files.empty());

  size_t events = 0, raw_blocks = 0;
  for (const auto& path : files) {
    std::ifstream in(path);
    std::string text;
    // Lines are numbered from 1, so each failure names its file and line.
    for (size_t line = 1; std::getline(in, text); ++line) {
      std::string where = path.filename().string() + ":" + std::to_string(line);
      ++events;
      JsonValue input = parse_json_value(text);
      try {
        AnthropicStreamEvent event = read_from_value<AnthropicStreamEvent>(input);
        // No recorded event may fall back to Unknown.
        EXPECT_FALSE(std::holds_alternative<AnthropicStreamEvent::Unknown>(event.value)) << where;
        if (holds_raw_block(event)) {
          ++raw_blocks;
          // A raw block is expected only on a line that carries a web fetch result.
          EXPECT_NE(text.find("web_fetch_tool_result"), std::string::npos) << where;
        }
        std::string written = test::text_of(event);
        // Writing may drop keys, but it never adds one or changes a value compared with the
        // recorded input.
        EXPECT_TRUE(written_within(parse_json_value(written), input)) << where << "\n" << written;
        // What was written reads back to the same.
        EXPECT_EQ(test::text_of(read_from_value<AnthropicStreamEvent>(parse_json_value(written))),
                  written)
            << where;
      } catch (const JsonError& e) {
        // A reading error fails only this line, and the loop goes on to the next one.
        ADD_FAILURE() << where << " failed: " << e.display();
      }
    }
  }
  // There must be exactly one raw block across all the files, and more than 250 events, so the
  // corpus was read in full and not just a stub.
  EXPECT_EQ(raw_blocks, 1u);
  EXPECT_GT(events, 250u);
}

// The HTTP error body has the shape of an error event; its request id is not kept.
TEST(AnthropicEvents, RecordedErrorBodyReadsAsAnErrorEvent) {
  VANTOREL_REQUIRE_CORPUS();
  // Only the first line of the file is read, as the error body.
  fs::path file = test::corpus() / "anthropic_messages" / "error_invalid_request.json";
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  JsonValue input = parse_json_value(text);
  JsonValue expected = input;
  auto& members = expected.as_object();
  // The expected text is the input minus request_id, written through the same writer so key order
  // and number form match.
  std::erase_if(members, [](const auto& m) { return m.first == "request_id"; });
  EXPECT_EQ(round_trip(text), to_json_text(expected));
}

// Damaged events: reading fails with a reading error or succeeds, nothing else.
TEST(AnthropicEvents, DamagedEventsFailCleanly) {
  VANTOREL_REQUIRE_CORPUS();
  fs::path file = test::corpus() / "anthropic_messages" / "web_search_citations.jsonl";
  const std::string pieces[] = {"\"",         "{",  "}",     "[", "]",           ",",
                                "null",       "-1", "1e999", "0", R"("type":7)", R"("type":"x")",
                                R"("index":)"};
  // A fixed seed makes the damage the same on every run.
  std::mt19937 rng(7);
  std::ifstream in(file);
  size_t read = 0, failed = 0;
  for (std::string text; std::getline(in, text);) {
    for (int k = 0; k < 20; ++k) {
      std::string bad = text;
      // The position may equal the line's length, so damage can land at the very end.
      size_t i = rng() % (bad.size() + 1);
      // Odd rounds insert a piece of JSON syntax or a field fragment; even rounds erase up to
      // eleven bytes, possibly none.
      if (k % 2)
        bad.insert(i, pieces[rng() % std::size(pieces)]);
      else
        bad.erase(i, rng() % 12);
      try {
        JsonValue v = parse_json_value(bad);
        // The event is written too, so writing a damaged but readable event is exercised as well.
        test::text_of(read_from_value<AnthropicStreamEvent>(std::move(v)));
        ++read;
      } catch (const JsonError&) {
        // Any exception other than JsonError escapes the loop and fails the test.
        ++failed;
      }
    }
  }
  // Both outcomes must occur, so the damage neither always nor never breaks reading.
  EXPECT_GT(read, 0u);
  EXPECT_GT(failed, 0u);
}

}  // namespace
}  // namespace vantorel
