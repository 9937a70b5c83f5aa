// The Open Responses event builder where no converter of the module reaches yet:
// keepalives, items shown only whole, and deltas outside an open part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "de/write.h"
#include "open_responses/event_builder.h"

namespace vantorel {
namespace {

std::vector<std::string> written(const OpenResponsesEventBuilder::Events& events) {
  std::vector<std::string> texts;
  for (const auto& e : events) {
    std::string text;
    write_json_text(e, text);
    texts.push_back(std::move(text));
  }
  return texts;
}

TEST(OpenResponsesEventBuilder, NumbersRunOnAcrossCallsAndTheTerminalTakesTheFinishedItems) {
  OpenResponsesEventBuilder b;
  b.keepalive();
  EXPECT_EQ(written(b.take_events()),
            std::vector<std::string>{R"({"sequence_number":0,"type":"keepalive"})"});

  b.completed_item(OutputItem{OutputItem::Reasoning{
      .id = "rs", .summary = {}, .content = std::nullopt, .encrypted_content = "e"}});
  b.unshown_item(OutputItem{OutputItem::Unknown{}});
  EXPECT_EQ(b.next_output_index(), 2u);
  OpenResponsesResponse response;
  response.status = ResponseStatus::Queued;
  b.finish_response(response);
  const std::string reasoning =
      R"({"encrypted_content":"e","id":"rs","summary":[],"type":"reasoning"})";
  const auto events = written(b.take_events());
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0],
            R"({"item":)" + reasoning +
                R"(,"output_index":0,"sequence_number":1,"type":"response.output_item.added"})");
  EXPECT_EQ(events[1],
            R"({"item":)" + reasoning +
                R"(,"output_index":0,"sequence_number":2,"type":"response.output_item.done"})");
  EXPECT_NE(events[2].find(R"("output":[)" + reasoning + R"(,{"type":"Unknown"}])"),
            std::string::npos)
      << events[2];
  EXPECT_NE(events[2].find(R"("sequence_number":3,"type":"response.completed")"), std::string::npos)
      << events[2];

  // The list of finished items starts empty again.
  b.finish_response(response);
  EXPECT_NE(written(b.take_events())[0].find(R"("output":[])"), std::string::npos);
}

TEST(OpenResponsesEventBuilder, DeltaOutsideAnOpenPartStillLands) {
  OpenResponsesEventBuilder b;
  // Before any message: the empty id, output index 0, and no part added.
  b.output_text_delta(0, "x");
  EXPECT_EQ(b.content_part_text(0), "x");
  EXPECT_EQ(
      written(b.take_events()),
      std::vector<std::string>{
          R"({"content_index":0,"delta":"x","item_id":"","logprobs":[],"output_index":0,"sequence_number":0,"type":"response.output_text.delta"})"});

  b.open_message("m");
  const uint64_t ci = b.add_content_part(ContentPart{ContentPart::OutputText{}});
  EXPECT_EQ(b.content_part_text(ci), "");
  b.output_text_delta(ci, "ab");
  b.finish_output_text(ci);
  b.close_message(ItemStatus::Completed);
  b.close_message(ItemStatus::Completed);  // nothing open: nothing to close
  // The message's id, index and part count stay for deltas after it closed.
  EXPECT_FALSE(b.message_open());
  EXPECT_EQ(b.message_item_id(), "m");
  EXPECT_EQ(b.message_output_index(), 0u);
  EXPECT_EQ(b.content_part_count(), 1u);
  EXPECT_EQ(
      written(b.take_events()).back(),
      R"({"item":{"content":[{"annotations":[],"logprobs":[],"text":"ab","type":"output_text"}],"id":"m","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":6,"type":"response.output_item.done"})");
}

}  // namespace
}  // namespace vantorel
