// The router's chain of two real stages through the hub, here the Chat Completions
// stages chained with each other (a pair Python cannot ask for): the chain must
// give what the two single-stage converters give when run one after the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "chat_completions/convert/stream_from_open_responses.h"
#include "chat_completions/convert/stream_into_open_responses.h"
#include "convert/error.h"
#include "corpus.h"
#include "json/reader.h"
#include "json/writer.h"
#include "route/router.h"
#include "stream/chained_stream_converter.h"
#include "text_of.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::corpus;

// The events of an output text (a JSON array), appended to `out`.
void append_events(JsonArray& out, const std::string& events_text) {
  JsonValue events = parse_json_value(events_text);
  for (JsonValue& event : events.as_array()) out.push_back(std::move(event));
}

// The second converter fed with every event the first one gave, one event text
// at a time; what it gives, as one array.
JsonArray through(StreamConverter& second, const std::string& events_text) {
  JsonArray out;
  const JsonValue events = parse_json_value(events_text);
  for (const JsonValue& event : events.as_array())
    append_events(out, second.process_event_text(to_json_text(event)));
  return out;
}

std::string array_text(JsonArray events) { return to_json_text(JsonValue(std::move(events))); }

TEST(RouteChain, TwoRealStagesGiveWhatTheSingleStagesGiveInTurn) {
  VANTOREL_REQUIRE_CORPUS();
  ChainedStreamConverter<ChatCompletionsIntoOpenResponsesStreamConverter,
                         ChatCompletionsFromOpenResponsesStreamConverter>
      chain;
  auto into = new_stream_converter(ApiFormat::OpenAiChatCompletions, ApiFormat::OpenResponses);
  auto from = new_stream_converter(ApiFormat::OpenResponses, ApiFormat::OpenAiChatCompletions);

  // Every recorded Chat Completions stream, one after another through one chain.
  size_t chunks = 0;
  for (const auto& line : test::lines_of(corpus() / "chat_completions", ".jsonl")) {
    std::string chained = chain.process_event_text(line);
    EXPECT_EQ(chained, array_text(through(*from, into->process_event_text(line)))) << line;
    chunks += chained != "[]";
  }
  JsonArray closing = through(*from, into->finish_text());
  append_events(closing, from->finish_text());
  EXPECT_EQ(chain.finish_text(), array_text(std::move(closing)));

  // The source side's warnings first.
  std::vector<ConversionWarning> by_hand = into->take_warnings();
  for (auto& w : from->take_warnings()) by_hand.push_back(w);
  EXPECT_FALSE(by_hand.empty());
  EXPECT_EQ(test::warnings_text(chain.take_warnings()), test::warnings_text(by_hand));
  EXPECT_GT(chunks, 500u);
}

}  // namespace
}  // namespace vantorel
