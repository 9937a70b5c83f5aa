// The rules of the stream adapters (single stage, chain) and of the collector
// adapter, run on test doubles, and the edge cases of the output accumulator.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "collect/typed_response_collector.h"
#include "convert/error.h"
#include "convert/item_id.h"
#include "convert/output_accum.h"
#include "de/read.h"
#include "de/write.h"
#include "stream/chained_stream_converter.h"
#include "stream/single_stage_stream_converter.h"

namespace vantorel {
namespace {

// The input event of the doubles: {"n": count}.
struct CountEvent {
  uint64_t n = 0;
  // The reader quotes this text in type errors, as in the expected message "invalid type: integer
  // `5`, expected struct CountEvent".
  static constexpr std::string_view expecting = "struct CountEvent";
  // `n` is required: reading {} fails with "missing field `n`", and the tests expect {"n":-1} to
  // be refused as SchemaValidation as well.
  static constexpr auto fields = std::make_tuple(req("n", &CountEvent::n));
};

// The intermediate event of the doubles (and the collector double's response),
// written as its number.
struct Number {
  uint64_t n = 0;
  template <class Sink>
  static void write_hook(const Number& number, Sink& sink) {
    // The event is written as a bare number, so a list of Numbers appears as "[10,11]" in the
    // expected texts.
    sink.u64(number.n);
  }
};

// First stage: an input {"n": k} becomes the intermediate events seen*10+0 .. seen*10+k-1.
// The doubles show what they were asked to do in their events and warnings.
class SourceStage {
 public:
  using InputEvent = CountEvent;
  using OutputEvent = Number;
  // `seen` is raised before the loop, so the first call with n=2 gives 10 and 11, and a second
  // call with n=1 gives 20. The warning marks every call that reached the stage, which is how the
  // tests prove that a refused event never got here.
  std::vector<OutputEvent> convert(InputEvent e) {
    ++seen;
    ctx.warn("n", WarningAction::Changed, "source " + std::to_string(e.n));
    std::vector<OutputEvent> out;
    for (uint64_t i = 0; i < e.n; ++i) out.push_back({seen * 10 + i});
    return out;
  }
  // Leaves `seen` alone and returns the fixed events 90 and 91 on every call, so closing events
  // are easy to tell from converted ones.
  std::vector<OutputEvent> finish() {
    ctx.warn("n", WarningAction::Changed, "source finish");
    return {{90}, {91}};
  }
  // The adapters gather warnings through this reference; both stages warn into their own context.
  WarningContext& warnings() { return ctx; }

  WarningContext ctx;
  uint64_t seen = 0;
};

// The same without an end of input.
class EndlessSourceStage : public SourceStage {
 public:
  // Deleting `finish` makes the type fail StageWithEndOfInput, as the asserts below check, which
  // sends the adapters down their no-end-of-input path.
  std::vector<OutputEvent> finish() = delete;
};

// Second stage: each intermediate event becomes its text; fails on `fail_on`.
class SinkStage {
 public:
  using InputEvent = Number;
  using OutputEvent = std::string;
  std::vector<OutputEvent> convert(InputEvent e) {
    // The throw comes before the warning, so a refused event leaves no "sink" warning behind; the
    // chain failure test relies on this.
    if (e.n == fail_on) throw ConvertError::invalid_input("sink refused " + std::to_string(e.n));
    ctx.warn("e", WarningAction::Dropped, "sink " + std::to_string(e.n));
    return {"e" + std::to_string(e.n)};
  }
  std::vector<OutputEvent> finish() {
    ctx.warn("e", WarningAction::Dropped, "sink finish");
    return {"closed"};
  }
  WarningContext& warnings() { return ctx; }

  WarningContext ctx;
  // 1000 is above every number the tests feed the sink, so it refuses nothing unless a test lowers
  // it.
  uint64_t fail_on = 1000;
};

class EndlessSinkStage : public SinkStage {
 public:
  std::vector<OutputEvent> finish() = delete;
};

// Deleting `finish` still leaves a valid Stage, and a plain event struct is not one.
static_assert(Stage<EndlessSourceStage> && Stage<EndlessSinkStage>);
static_assert(StageWithEndOfInput<SourceStage>);
static_assert(!StageWithEndOfInput<EndlessSourceStage>);
static_assert(!StageWithEndOfInput<EndlessSinkStage>);
static_assert(!Stage<CountEvent>);

// Despite the name, this joins warning messages, putting ';' after each one, so a whole sequence
// of warnings can be compared as one string. An empty list gives "".
std::string fields_of(const std::vector<ConversionWarning>& ws) {
  std::string out;
  for (const auto& w : ws) out += w.message + ";";
  return out;
}

// Runs `f`, expecting a ConvertError; returns its kind and message.
template <class F>
std::pair<ConvertError::Kind, std::string> convert_error(F&& f) {
  // If `f` returns normally, a test failure is recorded and a placeholder pair is returned so the
  // caller's checks still run. Exceptions other than ConvertError pass through.
  try {
    f();
  } catch (const ConvertError& e) {
    return {e.kind(), e.message()};
  }
  ADD_FAILURE() << "no ConvertError";
  return {ConvertError::Kind::InvalidInput, ""};
}

// count(2) gives {"n":2}.
std::string count(uint64_t n) { return "{\"n\":" + std::to_string(n) + "}"; }

// Four malformed events (a bare number, an object without `n`, a negative `n` and an array) are
// each refused as SchemaValidation, and none of the messages carries a " at line " position. No
// warnings come out, so `convert` never ran. The next good event still yields 10 and 11, which
// shows `seen` stayed 0.
TEST(StreamSingleStage, MisfitEventIsRefusedBeforeAnyStateChanges) {
  SingleStageStreamConverter<SourceStage> c;
  for (const char* bad : {"5", "{}", "{\"n\":-1}", "[1,2]"}) {
    auto [kind, message] = convert_error([&] { c.process_event_text(bad); });
    EXPECT_EQ(kind, ConvertError::Kind::SchemaValidation);
    EXPECT_EQ(message.find(" at line "), std::string::npos) << message;
  }
  EXPECT_EQ(convert_error([&] { c.process_event_text("5"); }).second,
            "invalid type: integer `5`, expected struct CountEvent");
  EXPECT_EQ(convert_error([&] { c.process_event_text("{}"); }).second, "missing field `n`");
  EXPECT_TRUE(c.take_warnings().empty());

  // The next good event goes as if the bad ones never came.
  EXPECT_EQ(c.process_event_text(count(2)), "[10,11]");
  EXPECT_EQ(fields_of(c.take_warnings()), "source 2;");
}

// Calling `finish` twice gives the same closing events both times. The event that follows yields
// [10], so finishing did not advance `seen`.
TEST(StreamSingleStage, FinishMayComeAnyTimeAndEventsMayFollowIt) {
  SingleStageStreamConverter<SourceStage> c;
  EXPECT_EQ(c.finish_text(), "[90,91]");
  EXPECT_EQ(c.finish_text(), "[90,91]");
  EXPECT_EQ(c.process_event_text(count(1)), "[10]");
  EXPECT_EQ(fields_of(c.take_warnings()), "source finish;source finish;source 1;");
}

// With no `finish` on the stage, finish_text gives "[]" and adds no warning.
TEST(StreamSingleStage, WithoutEndOfInputFinishIsEmptyAndTouchesNothing) {
  SingleStageStreamConverter<EndlessSourceStage> c;
  EXPECT_EQ(c.finish_text(), "[]");
  EXPECT_EQ(c.process_event_text(count(1)), "[10]");
  EXPECT_EQ(c.finish_text(), "[]");
  EXPECT_EQ(c.finish_text(), "[]");
  EXPECT_EQ(fields_of(c.take_warnings()), "source 1;");
}

TEST(StreamChain, SecondStageEventsComeInOrder) {
  ChainedStreamConverter<SourceStage, SinkStage> c;
  EXPECT_EQ(c.process_event_text(count(3)), R"(["e10","e11","e12"])");
  // Zero intermediate events give an empty array, not an error.
  EXPECT_EQ(c.process_event_text(count(0)), "[]");
}

// The source yields 10, 11 and 12. The sink converts 10, then throws on 11, so the call returns
// nothing and 12 is never offered. The next event has seen=2, so it yields 20 and "e20".
TEST(StreamChain, SecondStageFailureDiscardsTheCallsOutputAndTheRemainingEvents) {
  SinkStage sink;
  sink.fail_on = 11;
  // The constructor takes the first stage, then the second; `{}` stands for a default SourceStage.
  ChainedStreamConverter<SourceStage, SinkStage> c({}, std::move(sink));
  auto [kind, message] = convert_error([&] { c.process_event_text(count(3)); });
  EXPECT_EQ(kind, ConvertError::Kind::InvalidInput);
  EXPECT_EQ(message, "sink refused 11");
  // The first stage took the whole event; the second converted 10 and never saw 12.
  EXPECT_EQ(fields_of(c.take_warnings()), "source 3;sink 10;");
  // Still usable.
  EXPECT_EQ(c.process_event_text(count(1)), R"(["e20"])");
}

TEST(StreamChain, MisfitEventReachesNeitherStage) {
  ChainedStreamConverter<SourceStage, SinkStage> c;
  // The text fails to read as CountEvent, so neither stage is called and no warnings appear.
  auto [kind, message] = convert_error([&] { c.process_event_text("\"x\""); });
  EXPECT_EQ(kind, ConvertError::Kind::SchemaValidation);
  EXPECT_EQ(message, "invalid type: string \"x\", expected struct CountEvent");
  EXPECT_TRUE(c.take_warnings().empty());
  EXPECT_EQ(c.process_event_text(count(1)), R"(["e10"])");
}

// All first-stage warnings come before all second-stage ones, even across calls: "source 2;source
// 1" precedes "sink 10;sink 11;sink 20", so warnings are grouped by stage, not by call. Taking
// them empties the store.
TEST(StreamChain, WarningsOfTheSourceSideComeFirst) {
  ChainedStreamConverter<SourceStage, SinkStage> c;
  c.process_event_text(count(2));
  c.process_event_text(count(1));
  EXPECT_EQ(fields_of(c.take_warnings()), "source 2;source 1;sink 10;sink 11;sink 20;");
  EXPECT_TRUE(c.take_warnings().empty());
}

// The first stage's closing events 90 and 91 pass through the sink's `convert`, then the sink's
// own `finish` adds "closed". Each missing `finish` drops only its own part.
TEST(StreamChain, FinishPassesTheFirstStagesClosingEventsThroughTheSecond) {
  ChainedStreamConverter<SourceStage, SinkStage> both;
  EXPECT_EQ(both.finish_text(), R"(["e90","e91","closed"])");

  ChainedStreamConverter<EndlessSourceStage, SinkStage> second_only;
  EXPECT_EQ(second_only.finish_text(), R"(["closed"])");
  EXPECT_EQ(fields_of(second_only.take_warnings()), "sink finish;");

  ChainedStreamConverter<SourceStage, EndlessSinkStage> first_only;
  EXPECT_EQ(first_only.finish_text(), R"(["e90","e91"])");

  ChainedStreamConverter<EndlessSourceStage, EndlessSinkStage> neither;
  EXPECT_EQ(neither.finish_text(), "[]");
}

// The sink refuses 90, the first closing event, so 91 is never converted and the sink's `finish`
// never runs. Only "source finish" is warned.
TEST(StreamChain, FinishStopsAtTheSecondStagesFirstError) {
  SinkStage sink;
  sink.fail_on = 90;
  ChainedStreamConverter<SourceStage, SinkStage> c({}, std::move(sink));
  EXPECT_EQ(convert_error([&] { c.finish_text(); }).second, "sink refused 90");
  EXPECT_EQ(fields_of(c.take_warnings()), "source finish;");
}

// A collector double: pushes count events; the adapter keeps its lifecycle.
class CounterCollector {
 public:
  using Event = CountEvent;
  using Response = Number;
  // Sums `n` with no checks; the adapter is what guards order and emptiness.
  void push(Event e) { total += e.n; }
  // Returns the sum with one "added" warning, which the adapter writes as
  // {"value":...,"warnings":[...]}.
  Converted<Response> finalize() {
    Converted<Response> r{{total}, {}};
    r.push_warning("total", WarningAction::Added, "summed");
    return r;
  }

  uint64_t total = 0;
};

static_assert(TypedCollector<CounterCollector>);
// A stage has no push/finalize, so it is not a collector.
static_assert(!TypedCollector<SourceStage>);

// An array is read by position, so "[]" fails on its length. 2 and 3 total 5. After finalize, a
// malformed event still reports its schema error, which means reading happens before the lifecycle
// check. A well-formed one fails as InvalidInput.
TEST(StreamCollectorLayer, MisfitEventFailsEvenAfterFinalizeAndChangesNothing) {
  TypedResponseCollector<CounterCollector> c;
  EXPECT_EQ(convert_error([&] { c.push_event_text("[]"); }).second,
            "invalid length 0, expected struct CountEvent with 1 element");
  c.push_event_text(count(2));
  c.push_event_text(count(3));
  EXPECT_EQ(c.finalize(),
            R"({"value":5,"warnings":[{"action":"added","field":"total","message":"summed"}]})");

  auto [kind, message] = convert_error([&] { c.push_event_text("null"); });
  EXPECT_EQ(kind, ConvertError::Kind::SchemaValidation);
  EXPECT_EQ(message, "invalid type: null, expected struct CountEvent");
  EXPECT_EQ(convert_error([&] { c.push_event_text(count(1)); }),
            std::make_pair(ConvertError::Kind::InvalidInput,
                           std::string("cannot feed events after finalize")));
  EXPECT_EQ(convert_error([&] { c.finalize(); }).second, "collector has already been finalized");
}

// Finalizing with no accepted event fails, yet it still ends the collection: later finalize and
// push calls report the finalized state.
TEST(StreamCollectorLayer, FinalizeWithoutEventsFailsAndEndsTheCollection) {
  TypedResponseCollector<CounterCollector> c;
  EXPECT_EQ(convert_error([&] { c.push_event_text("{}"); }).second, "missing field `n`");
  EXPECT_EQ(convert_error([&] { c.finalize(); }),
            std::make_pair(ConvertError::Kind::InvalidInput,
                           std::string("cannot collect stream: no events received")));
  EXPECT_EQ(convert_error([&] { c.finalize(); }).second, "collector has already been finalized");
  EXPECT_EQ(convert_error([&] { c.push_event_text(count(1)); }).second,
            "cannot feed events after finalize");
}

ContentPart text_part(std::string text) {
  // An output text part with empty second and third members.
  return ContentPart{ContentPart::OutputText{text, {}, {}}};
}

OutputItem function_call(std::string id, std::string call_id) {
  // A completed function call named "f" with arguments "{}".
  return OutputItem{OutputItem::FunctionCall{std::move(id), std::move(call_id), "f", "{}",
                                             ItemStatus::Completed}};
}

// `at` and `std::get` throw if the index is out of range or the item is not a message.
const OutputItem::Message& message_at(const std::vector<OutputItem>& items, size_t i) {
  return std::get<OutputItem::Message>(items.at(i).value);
}

TEST(OutputAccum, TextAroundAToolCallBecomesTwoMessages) {
  OpenResponsesOutputAccum acc("resp_1");
  acc.push_part(text_part("a"));
  acc.push_part(text_part("b"));
  // Getting the id first flushes "a" and "b" into message index 0, so the call takes index 1.
  // After "c" is flushed, it becomes message index 2.
  std::string fc_id = acc.generated_item_id_after_flush(ItemIdKind::FunctionCall, "call_9");
  acc.push_flushed_item(function_call(fc_id, "call_9"));
  acc.push_part(text_part("c"));
  acc.flush_pending_message();
  std::vector<OutputItem> items = std::move(acc).into_output_items();

  ASSERT_EQ(items.size(), 3u);
  const auto& first = message_at(items, 0);
  EXPECT_EQ(first.id, generated_item_id("resp_1", ItemIdKind::Message, 0, std::nullopt));
  EXPECT_EQ(first.role, MessageRole::Assistant);
  EXPECT_EQ(first.status, ItemStatus::Completed);
  ASSERT_EQ(first.content.size(), 2u);
  EXPECT_EQ(std::get<ContentPart::OutputText>(first.content[1].value).text, "b");
  EXPECT_EQ(fc_id, generated_item_id("resp_1", ItemIdKind::FunctionCall, 1, "call_9"));
  EXPECT_EQ(std::get<OutputItem::FunctionCall>(items[1].value).id, fc_id);
  const auto& last = message_at(items, 2);
  EXPECT_EQ(last.id, generated_item_id("resp_1", ItemIdKind::Message, 2, std::nullopt));
  EXPECT_EQ(last.content.size(), 1u);
}

// One text part gives a single message with index 0. A flush with nothing pending adds no item.
TEST(OutputAccum, OnlyTextGivesOneMessageAndNothingGivesNone) {
  OpenResponsesOutputAccum text("resp_1");
  text.push_part(text_part("a"));
  text.flush_pending_message();
  std::vector<OutputItem> items = std::move(text).into_output_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(message_at(items, 0).id,
            generated_item_id("resp_1", ItemIdKind::Message, 0, std::nullopt));

  OpenResponsesOutputAccum empty("resp_1");
  empty.flush_pending_message();
  EXPECT_TRUE(std::move(empty).into_output_items().empty());
}

// The second flush finds nothing pending and adds no empty message.
TEST(OutputAccum, FlushTwiceAddsOneMessage) {
  OpenResponsesOutputAccum acc("resp_1");
  acc.push_part(text_part("a"));
  acc.flush_pending_message();
  acc.flush_pending_message();
  EXPECT_EQ(acc.items().size(), 1u);
  EXPECT_TRUE(acc.pending().empty());
}

// Parts still pending when the items are taken out are dropped without error.
TEST(OutputAccum, IntoOutputItemsWithoutFlushLosesPendingParts) {
  OpenResponsesOutputAccum acc("resp_1");
  acc.push_flushed_item(function_call("fc_1", "c"));
  acc.push_part(text_part("lost"));
  std::vector<OutputItem> items = std::move(acc).into_output_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<OutputItem::FunctionCall>(items[0].value));
}

// With nothing pending, the id takes index 0 and no message is made. After "a", the flush makes
// message 0, so the call takes index 1. The second call also gets index 1, since nothing is
// pending by then, so the ids differ only because "" and nullopt differ.
TEST(OutputAccum, IdAfterFlushTakesTheNextIndexAndAnEmptyExtraIsNotNone) {
  OpenResponsesOutputAccum acc("resp_1");
  EXPECT_EQ(acc.generated_item_id_after_flush(ItemIdKind::Reasoning, std::nullopt),
            generated_item_id("resp_1", ItemIdKind::Reasoning, 0, std::nullopt));
  acc.push_part(text_part("a"));
  std::string with_empty = acc.generated_item_id_after_flush(ItemIdKind::FunctionCall, "");
  EXPECT_EQ(with_empty, generated_item_id("resp_1", ItemIdKind::FunctionCall, 1, ""));
  EXPECT_NE(with_empty, acc.generated_item_id_after_flush(ItemIdKind::FunctionCall, std::nullopt));
}

// Pushing an item while parts are pending throws std::logic_error and changes nothing: no item is
// added and the part stays pending.
TEST(OutputAccum, PushingWhilePartsArePendingIsAnInternalFailure) {
  OpenResponsesOutputAccum acc("resp_1");
  acc.push_part(text_part("a"));
  try {
    acc.push_flushed_item(function_call("fc_1", "c"));
    ADD_FAILURE() << "no logic_error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(),
                 "push_flushed_item called with pending message parts; call "
                 "generated_item_id_after_flush first");
  }
  EXPECT_TRUE(acc.items().empty());
  EXPECT_EQ(acc.pending().size(), 1u);
}

}  // namespace
}  // namespace vantorel
