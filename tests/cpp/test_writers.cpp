// The one writer over its two sinks: the text sink's output parses to exactly
// the tree the value sink builds, and what is written reads back to itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "chat_completions/response.h"
#include "chat_completions/stream_chunk.h"
#include "convert/error.h"
#include "corpus.h"
#include "de/write.h"
#include "json/reader.h"
#include "json/writer.h"
#include "open_responses/response.h"
#include "open_responses/stream_event.h"
#include "route/router.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

using test::corpus;
using test::lines_of;

template <class T, class Read>
void expect_stable(const T& value, Read read_back) {
  std::string text;
  write_json_text(value, text);
  EXPECT_EQ(parse_json_value(text), to_json_value(value)) << text;
  std::string again;
  write_json_text(read_back(text), again);
  EXPECT_EQ(again, text);
}

// Runs `check` on every line that reads; lines that do not read are another
// test's business.
template <class F>
size_t for_each_read(const std::vector<std::string>& lines, F&& check) {
  size_t read = 0;
  for (const auto& line : lines) {
    try {
      check(line);
      ++read;
    } catch (const JsonError&) {
    }
  }
  return read;
}

TEST(Writers, SinksAgreeAndTextReadsBack) {
  VANTOREL_REQUIRE_CORPUS();
  size_t n = 0;
  auto whole = [](auto tag) {
    using T = typename decltype(tag)::type;
    return [](const std::string& text) {
      expect_stable(read_from_text<T>(text, nullptr),
                    [](const std::string& t) { return read_from_text<T>(t, nullptr); });
    };
  };
  n += for_each_read(lines_of(corpus() / "responses", ".json"),
                     whole(std::type_identity<OpenResponsesResponse>()));
  n += for_each_read(lines_of(corpus() / "chat_completions", ".json"),
                     whole(std::type_identity<ChatCompletionsOpenAiResponse>()));
  auto event = [](const std::string& text) {
    auto read_back = [](const std::string& t) {
      return read_from_value<OpenResponsesStreamEvent>(parse_json_value(t));
    };
    expect_stable(read_back(text), read_back);
  };
  n += for_each_read(lines_of(corpus() / "responses", ".jsonl"), event);
  auto chunk = [](const std::string& text) {
    auto read_back = [](const std::string& t) {
      return read_from_value<ChatCompletionsStreamChunk>(parse_json_value(t));
    };
    expect_stable(read_back(text), read_back);
  };
  n += for_each_read(lines_of(corpus() / "chat_completions", ".jsonl"), chunk);
  EXPECT_GT(n, 1500u);
}

// Every event a stream converter writes is what the value sink builds for the
// same event, and reads back as itself (the recorded streams run one after
// another through one converter, which also drives it through unusual orders).
TEST(Writers, StreamEventsAsTextAgreeWithTheValueSink) {
  VANTOREL_REQUIRE_CORPUS();
  size_t events = 0;
  auto run = [&]<class Event>(std::type_identity<Event>, ApiFormat from, ApiFormat to,
                              const char* dir) {
    auto read_back = [](const std::string& t) { return read_from_text<Event>(t, nullptr); };
    auto check = [&](const std::string& events_text) {
      const JsonValue written = parse_json_value(events_text);
      for (const JsonValue& event : written.as_array()) {
        const std::string text = to_json_text(event);
        const Event typed = read_back(text);
        std::string again;
        write_json_text(typed, again);
        EXPECT_EQ(again, text);
        expect_stable(typed, read_back);
      }
      EXPECT_EQ(to_json_text(written), events_text);
    };
    auto converter = new_stream_converter(from, to);
    for (const auto& line : lines_of(corpus() / dir, ".jsonl")) {
      try {
        check(converter->process_event_text(line));
      } catch (const ConvertError&) {
      }
      ++events;
    }
    check(converter->finish_text());
  };
  run(std::type_identity<OpenResponsesStreamEvent>(), ApiFormat::OpenAiChatCompletions,
      ApiFormat::OpenResponses, "chat_completions");
  run(std::type_identity<ChatCompletionsStreamChunk>(), ApiFormat::OpenResponses,
      ApiFormat::OpenAiChatCompletions, "responses");
  EXPECT_GT(events, 1500u);
}

}  // namespace
}  // namespace vantorel
