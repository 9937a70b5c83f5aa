// Open Responses stream events: read from a JsonValue, written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corpus.h"
#include "de/read.h"
#include "de/write.h"
#include "json/error.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "open_responses/stream_event.h"

namespace vantorel {
namespace {

// Reads one stream event from a JSON value and writes it back as text. The value is forwarded
// unchanged, so an lvalue takes the borrowing read and an rvalue takes the consuming read. Any
// JsonError becomes "error: " followed by the error's text, so a table row can expect either
// outcome as a plain string.
template <class V>
std::string written_or_error(V&& input) {
  // The read and the write-back share one try block, so a JsonError thrown by either step ends up
  // as the returned error string.
  try {
    // read_from_value gets the caller's value category through std::forward. This is what lets
    // round_trip run the same input through both read paths.
    OpenResponsesStreamEvent event =
        read_from_value<OpenResponsesStreamEvent>(std::forward<V>(input));
    // As the expected strings throughout show, the written object lists its keys in sorted order,
    // with "type" coming last among them, whatever order the input used.
    return to_json_text(to_json_value<OpenResponsesStreamEvent>(event));
  } catch (const JsonError& e) {
    // An error raised while reading from an already parsed value must not carry a text position.
    // The test fails if it does, and display() then shows the full message.
    EXPECT_FALSE(e.has_position()) << e.display();
    // text() is compared rather than display(), so the expected strings hold only the bare error
    // message.
    return "error: " + e.text();
  }
}

// The written text of an event, or "error: " and the read error's text; a value
// handed over for good reads exactly like a borrowed one.
std::string round_trip(std::string_view text) {
  // The text is parsed only once. The resulting value feeds the borrowed read first and the moved
  // read second.
  JsonValue input = parse_json_value(text);
  // The cast binds V to a const reference, so this first read only borrows input; it must run
  // before the move on the next line, after which input may already have been taken apart.
  std::string borrowed = written_or_error(static_cast<const JsonValue&>(input));
  // The same value handed over by rvalue must give the same written text or the same error text as
  // the borrowed read, so both read paths are held to one result.
  EXPECT_EQ(written_or_error(std::move(input)), borrowed) << text;
  // The caller receives the borrowed result. By this point the moved read has already been checked
  // against it.
  return borrowed;
}

// One row of a parameterised table: a gtest name, an input event text and the exact text it should
// produce.
struct Case {
  // Used as the gtest parameter name through case_name, so within one suite each name must be
  // unique and made only of letters, digits and underscores.
  const char* name;
  // The input points at string literals, so the view stays valid for as long as the test runs.
  std::string_view input;
  std::string_view expected;  // written text, or "error: " and the error text
};

// Passed as the last argument of each INSTANTIATE_TEST_SUITE_P, so a failing row reports under its
// own name, for example Events/EventUnionTest.ReadsAndWritesBack/keepalive_object.
std::string case_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// Covers the event union as a whole: how the tag is matched, the object and array forms, unknown
// tags, values that are not events, and number rules, mostly shown through keepalive.
class EventUnionTest : public testing::TestWithParam<Case> {};

// Each row is read, written back and compared as a string, so an error row passes only when the
// message text matches exactly.
TEST_P(EventUnionTest, ReadsAndWritesBack) {
  EXPECT_EQ(round_trip(GetParam().input), GetParam().expected);
}

// In the array form the tag comes first and the fields follow in declared order. An object keeps
// only its declared keys, and a repeated key keeps its last value. The tag must match a whole tag
// exactly, with case and blanks counting. Any other tag, even "Unknown", reads as Unknown without
// its other keys being examined, although its array form allows no further element. A u64 field
// takes every integer from 0 to 18446744073709551615 but no float, not even 1.0 or 1e2, and no
// string.
INSTANTIATE_TEST_SUITE_P(
    Events, EventUnionTest,
    testing::Values(
        Case{"keepalive_object", R"({"type":"keepalive","sequence_number":3})",
             R"({"sequence_number":3,"type":"keepalive"})"},
        Case{"keepalive_array", R"(["keepalive",3])",
             R"({"sequence_number":3,"type":"keepalive"})"},
        Case{
            "undeclared_keys_dropped",
            R"({"type":"keepalive","sequence_number":3,"Type":"error","extra":{},"list":[{"a":1}]})",
            R"({"sequence_number":3,"type":"keepalive"})"},
        Case{"repeated_key_keeps_last",
             R"({"type":"keepalive","sequence_number":1,"sequence_number":2})",
             R"({"sequence_number":2,"type":"keepalive"})"},
        Case{"largest_sequence_number",
             R"({"type":"keepalive","sequence_number":18446744073709551615})",
             R"({"sequence_number":18446744073709551615,"type":"keepalive"})"},
        Case{"unknown_other_case", R"({"type":"Response.Created","sequence_number":1})",
             R"({"type":"Unknown"})"},
        Case{"unknown_leading_blank", R"({"type":" keepalive","sequence_number":1})",
             R"({"type":"Unknown"})"},
        Case{"unknown_empty", R"({"type":""})", R"({"type":"Unknown"})"},
        Case{"unknown_itself", R"({"type":"Unknown"})", R"({"type":"Unknown"})"},
        Case{
            "unknown_fields_never_examined",
            R"({"type":"response.file_search_call.searching","sequence_number":"x","item":null,"z":[1,{}]})",
            R"({"type":"Unknown"})"},
        Case{"unknown_array_alone", R"(["response.future"])", R"({"type":"Unknown"})"},
        Case{"unknown_array_with_element", R"(["response.future",1])",
             "error: invalid length 1, expected 0 elements in sequence"},
        Case{
            "not_an_event_string", R"("keepalive")",
            R"(error: invalid type: string "keepalive", expected internally tagged enum OpenResponsesStreamEvent)"},
        Case{"not_an_event_null", "null",
             "error: invalid type: null, expected internally tagged enum OpenResponsesStreamEvent"},
        Case{"not_an_event_bool", "true",
             "error: invalid type: boolean `true`, expected internally tagged enum "
             "OpenResponsesStreamEvent"},
        Case{"not_an_event_number", "7",
             "error: invalid type: integer `7`, expected internally tagged enum "
             "OpenResponsesStreamEvent"},
        Case{"no_type", R"({"sequence_number":3})", "error: missing field `type`"},
        Case{"empty_array", "[]", "error: missing field `type`"},
        Case{"type_number", R"({"type":5})",
             "error: invalid type: integer `5`, expected variant identifier"},
        Case{"type_null", R"({"type":null})",
             "error: invalid type: null, expected variant identifier"},
        Case{"type_object", R"({"type":{}})",
             "error: invalid type: map, expected variant identifier"},
        Case{"type_array", R"({"type":["keepalive"]})",
             "error: invalid type: sequence, expected variant identifier"},
        Case{"array_type_number", "[5,1]",
             "error: invalid type: integer `5`, expected variant identifier"},
        Case{"type_reported_before_fields", R"({"type":5,"sequence_number":"x","item_id":7})",
             "error: invalid type: integer `5`, expected variant identifier"},
        Case{"keepalive_missing_sequence_number", R"({"type":"keepalive"})",
             "error: missing field `sequence_number`"},
        Case{"keys_match_exactly", R"({"type":"keepalive","Sequence_number":3})",
             "error: missing field `sequence_number`"},
        Case{"keepalive_array_short", R"(["keepalive"])",
             "error: invalid length 0, expected struct variant "
             "OpenResponsesStreamEvent::Keepalive with 1 element"},
        Case{"keepalive_array_long", R"(["keepalive",3,4])",
             "error: invalid length 2, expected 1 element in sequence"},
        Case{"sequence_number_negative", R"({"type":"keepalive","sequence_number":-1})",
             "error: invalid value: integer `-1`, expected u64"},
        Case{"sequence_number_point", R"({"type":"keepalive","sequence_number":1.0})",
             "error: invalid type: floating point `1.0`, expected u64"},
        Case{"sequence_number_fraction", R"({"type":"keepalive","sequence_number":1.5})",
             "error: invalid type: floating point `1.5`, expected u64"},
        Case{"sequence_number_exponent", R"({"type":"keepalive","sequence_number":1e2})",
             "error: invalid type: floating point `100.0`, expected u64"},
        Case{"sequence_number_string", R"({"type":"keepalive","sequence_number":"3"})",
             R"(error: invalid type: string "3", expected u64)"}),
    case_name);

// Covers the error event. Its code and param are optional strings. A null value reads as absent,
// but an empty string stays present. Its details may also come nested in an "error" object.
class ErrorEventTest : public testing::TestWithParam<Case> {};

// Same check as the other tables. The array form here is [tag, sequence_number, code, message,
// param], where param may be left off at the end, as the array_three and array_four rows show.
TEST_P(ErrorEventTest, ReadsAndWritesBack) {
  EXPECT_EQ(round_trip(GetParam().input), GetParam().expected);
}

// The details_nested row takes the message from inside "error", but
// details_nested_no_sequence_number shows that sequence_number is never taken from there. A
// numeric code is rejected rather than turned into text. More than four fields after the tag fails
// the length check.
INSTANTIATE_TEST_SUITE_P(
    Events, ErrorEventTest,
    testing::Values(
        Case{"message_only", R"({"type":"error","sequence_number":1,"message":"m"})",
             R"({"message":"m","sequence_number":1,"type":"error"})"},
        Case{"null_code_and_param",
             R"({"type":"error","sequence_number":1,"code":null,"message":"m","param":null})",
             R"({"message":"m","sequence_number":1,"type":"error"})"},
        Case{"empty_code_is_present",
             R"({"type":"error","sequence_number":1,"code":"","message":"m","param":"p"})",
             R"({"code":"","message":"m","param":"p","sequence_number":1,"type":"error"})"},
        Case{"numeric_code", R"({"type":"error","sequence_number":1,"code":500,"message":"m"})",
             "error: invalid type: integer `500`, expected a string"},
        Case{"details_nested", R"({"type":"error","sequence_number":2,"error":{"message":"m"}})",
             R"({"message":"m","sequence_number":2,"type":"error"})"},
        Case{"details_nested_no_sequence_number", R"({"type":"error","error":{"message":"m"}})",
             "error: missing field `sequence_number`"},
        Case{"array_three", R"(["error",3,null,"m"])",
             R"({"message":"m","sequence_number":3,"type":"error"})"},
        Case{"array_four", R"(["error",3,"c","m","p"])",
             R"({"code":"c","message":"m","param":"p","sequence_number":3,"type":"error"})"},
        Case{
            "array_empty", R"(["error"])",
            "error: invalid length 0, expected struct variant OpenResponsesStreamEvent::Error with "
            "4 elements"},
        Case{
            "array_one", R"(["error",3])",
            "error: invalid length 2, expected struct variant OpenResponsesStreamEvent::Error with "
            "4 elements"},
        Case{
            "array_two", R"(["error",3,"c"])",
            "error: invalid length 2, expected struct variant OpenResponsesStreamEvent::Error with "
            "4 elements"},
        Case{"array_five", R"(["error",3,null,"m",null,1])",
             "error: invalid length 5, expected 4 elements in sequence"}),
    case_name);

// Covers events that carry a whole output item or content part. An item of a kind the model lacks
// reads as an Unknown item and its other keys are dropped. A content part of an unknown kind, by
// contrast, is an error that lists every part kind that is accepted.
class OutputItemEventTest : public testing::TestWithParam<Case> {};

// Same round trip. The rows also fix the order in which errors are reported, which matters when
// more than one thing is wrong with an input.
TEST_P(OutputItemEventTest, ReadsAndWritesBack) {
  EXPECT_EQ(round_trip(GetParam().input), GetParam().expected);
}

// The rows show the rules. A bad value is reported before any missing key. Missing keys are named
// in declared order, so output_index is named before item. In the array form every element is read
// before the length is checked, so a null item in a too-long array reports the null. Element
// positions are typed, so a number where item_id belongs is rejected.
INSTANTIATE_TEST_SUITE_P(
    Events, OutputItemEventTest,
    testing::Values(
        Case{
            "unknown_item_kind",
            R"({"type":"response.output_item.added","sequence_number":0,"output_index":1,"item":{"type":"file_search_call","id":"x","queries":[]},"item_id":"x","content_index":0})",
            R"({"item":{"type":"Unknown"},"output_index":1,"sequence_number":0,"type":"response.output_item.added"})"},
        Case{
            "unknown_item_kind_done", R"(["response.output_item.done",2,0,["computer_call"]])",
            R"({"item":{"type":"Unknown"},"output_index":0,"sequence_number":2,"type":"response.output_item.done"})"},
        Case{
            "item_null",
            R"({"type":"response.output_item.added","sequence_number":0,"output_index":0,"item":null})",
            "error: invalid type: null, expected internally tagged enum OutputItem"},
        Case{
            "item_without_type",
            R"({"type":"response.output_item.added","sequence_number":0,"output_index":0,"item":{"id":"m"}})",
            "error: missing field `type`"},
        Case{"bad_value_before_missing_key",
             R"({"type":"response.output_item.done","output_index":-1})",
             "error: invalid value: integer `-1`, expected u64"},
        Case{"missing_output_index_named_first",
             R"({"type":"response.output_item.done","sequence_number":1})",
             "error: missing field `output_index`"},
        Case{"array_short", R"(["response.output_item.done",1,0])",
             "error: invalid length 2, expected struct variant "
             "OpenResponsesStreamEvent::OutputItemDone with 3 elements"},
        Case{"array_long", R"(["response.output_item.done",1,0,{"type":"x"},1])",
             "error: invalid length 4, expected 3 elements in sequence"},
        Case{"array_long_item_read_first", R"(["response.output_item.done",1,0,null,1])",
             "error: invalid type: null, expected internally tagged enum OutputItem"},
        Case{
            "part_input_image",
            R"({"type":"response.content_part.added","sequence_number":0,"item_id":"m","output_index":0,"content_index":0,"part":{"type":"input_image","image_url":"u","detail":"low"}})",
            R"({"content_index":0,"item_id":"m","output_index":0,"part":{"detail":"low","image_url":"u","type":"input_image"},"sequence_number":0,"type":"response.content_part.added"})"},
        Case{
            "part_array_form",
            R"(["response.content_part.done",4,"m",1,2,{"type":"refusal","refusal":"no"}])",
            R"({"content_index":2,"item_id":"m","output_index":1,"part":{"refusal":"no","type":"refusal"},"sequence_number":4,"type":"response.content_part.done"})"},
        Case{
            "part_unknown_kind",
            R"({"type":"response.content_part.added","sequence_number":0,"item_id":"m","output_index":0,"content_index":0,"part":{"type":"bogus","text":5}})",
            "error: unknown variant `bogus`, expected one of `input_text`, `output_text`, `text`, "
            "`summary_text`, `reasoning_text`, `refusal`, `input_image`, `input_file`"},
        Case{
            "part_event_missing_item_id",
            R"({"type":"response.content_part.added","sequence_number":0,"output_index":0,"content_index":0,"part":{"type":"refusal","refusal":"r"}})",
            "error: missing field `item_id`"},
        Case{"part_array_swapped",
             R"(["response.content_part.added",0,0,"m",0,{"type":"refusal","refusal":"r"}])",
             "error: invalid type: integer `0`, expected a string"}),
    case_name);

class OutputTextEventTest : public testing::TestWithParam<Case> {};

TEST_P(OutputTextEventTest, ReadsAndWritesBack) {
  EXPECT_EQ(round_trip(GetParam().input), GetParam().expected);
}

// An annotation that is absent or null is left out of the written event, and only the url_citation
// kind reads. When several values are bad, the key that sorts first is reported, so "annotation"
// beats "annotation_index". The -2 of a top logprob comes back written as -2.0.
INSTANTIATE_TEST_SUITE_P(
    Events, OutputTextEventTest,
    testing::
        Values(
            Case{
                "delta_without_logprobs",
                R"({"type":"response.output_text.delta","sequence_number":1,"item_id":"m","output_index":0,"content_index":0,"delta":""})",
                R"({"content_index":0,"delta":"","item_id":"m","logprobs":[],"output_index":0,"sequence_number":1,"type":"response.output_text.delta"})"},
            Case{
                "delta_obfuscation_null",
                R"({"type":"response.output_text.delta","sequence_number":1,"item_id":"m","output_index":0,"content_index":0,"delta":"a","logprobs":[],"obfuscation":null})",
                R"({"content_index":0,"delta":"a","item_id":"m","logprobs":[],"output_index":0,"sequence_number":1,"type":"response.output_text.delta"})"},
            Case{
                "delta_obfuscation_empty",
                R"({"type":"response.output_text.delta","sequence_number":1,"item_id":"m","output_index":0,"content_index":0,"delta":"a","obfuscation":""})",
                R"({"content_index":0,"delta":"a","item_id":"m","logprobs":[],"obfuscation":"","output_index":0,"sequence_number":1,"type":"response.output_text.delta"})"},
            Case{
                "delta_obfuscation_number",
                R"({"type":"response.output_text.delta","sequence_number":1,"item_id":"m","output_index":0,"content_index":0,"delta":"a","obfuscation":5})",
                "error: invalid type: integer `5`, expected a string"},
            Case{
                "delta_logprobs_null",
                R"({"type":"response.output_text.delta","sequence_number":1,"item_id":"m","output_index":0,"content_index":0,"delta":"a","logprobs":null})",
                "error: invalid type: null, expected a sequence"},
            Case{
                "logprob_without_bytes",
                R"({"type":"response.output_text.done","sequence_number":1,"item_id":"m","output_index":0,"content_index":0,"text":"a","logprobs":[{"token":"a","logprob":-0.5,"top_logprobs":[]}]})",
                "error: missing field `bytes`"},
            Case{
                "bad_delta_before_missing_sequence_number",
                R"({"type":"response.output_text.delta","item_id":"m","output_index":0,"content_index":0,"delta":5})",
                "error: invalid type: integer `5`, expected a string"},
            Case{"done_only_type", R"({"type":"response.output_text.done"})",
                 "error: missing field `sequence_number`"},
            Case{
                "done_without_text",
                R"({"type":"response.output_text.done","sequence_number":1,"item_id":"m","output_index":0,"content_index":0})",
                "error: missing field `text`"},
            Case{
                "done_drops_other_events_keys",
                R"({"type":"response.output_text.done","sequence_number":1,"item_id":"m","output_index":0,"content_index":0,"text":"t","obfuscation":"o","annotation":{"type":"x"}})",
                R"({"content_index":0,"item_id":"m","logprobs":[],"output_index":0,"sequence_number":1,"text":"t","type":"response.output_text.done"})"},
            Case{
                "done_array_without_logprobs", R"(["response.output_text.done",1,"m",0,0,"t"])",
                R"({"content_index":0,"item_id":"m","logprobs":[],"output_index":0,"sequence_number":1,"text":"t","type":"response.output_text.done"})"},
            Case{
                "done_array_with_logprobs",
                R"(["response.output_text.done",1,"m",0,0,"t",[{"token":"t","logprob":-0.25,"bytes":[116],"top_logprobs":[{"token":"u","logprob":-2,"bytes":[117]}]}]])",
                R"({"content_index":0,"item_id":"m","logprobs":[{"bytes":[116],"logprob":-0.25,"token":"t","top_logprobs":[{"bytes":[117],"logprob":-2.0,"token":"u"}]}],"output_index":0,"sequence_number":1,"text":"t","type":"response.output_text.done"})"},
            Case{"done_array_logprobs_null", R"(["response.output_text.done",1,"m",0,0,"t",null])",
                 "error: invalid type: null, expected a sequence"},
            Case{"done_array_long", R"(["response.output_text.done",1,"m",0,0,"t",[],1])",
                 "error: invalid length 7, expected 6 elements in sequence"},
            Case{"delta_array_four", R"(["response.output_text.delta",1,"m",0,0])",
                 "error: invalid length 4, expected struct variant "
                 "OpenResponsesStreamEvent::OutputTextDelta with 7 elements"},
            Case{"delta_array_five", R"(["response.output_text.delta",1,"m",0,0,"d"])",
                 "error: invalid length 6, expected struct variant "
                 "OpenResponsesStreamEvent::OutputTextDelta with 7 elements"},
            Case{"delta_array_six", R"(["response.output_text.delta",1,"m",0,0,"d",[]])",
                 "error: invalid length 6, expected struct variant "
                 "OpenResponsesStreamEvent::OutputTextDelta with 7 elements"},
            Case{
                "delta_array_seven", R"(["response.output_text.delta",1,"m",0,0,"d",[],null])",
                R"({"content_index":0,"delta":"d","item_id":"m","logprobs":[],"output_index":0,"sequence_number":1,"type":"response.output_text.delta"})"},
            Case{
                "annotation_absent",
                R"({"type":"response.output_text.annotation.added","sequence_number":1,"item_id":"m","output_index":0,"content_index":0,"annotation_index":0,"logprobs":[]})",
                R"({"annotation_index":0,"content_index":0,"item_id":"m","output_index":0,"sequence_number":1,"type":"response.output_text.annotation.added"})"},
            Case{
                "annotation_null",
                R"({"type":"response.output_text.annotation.added","sequence_number":1,"item_id":"m","output_index":0,"content_index":0,"annotation_index":0,"annotation":null})",
                R"({"annotation_index":0,"content_index":0,"item_id":"m","output_index":0,"sequence_number":1,"type":"response.output_text.annotation.added"})"},
            Case{
                "annotation_url_citation",
                R"({"type":"response.output_text.annotation.added","sequence_number":1,"item_id":"m","output_index":0,"content_index":0,"annotation_index":2,"annotation":{"type":"url_citation","url":"u","title":"t","start_index":1,"end_index":3}})", R"({"annotation":{"end_index":3,"start_index":1,"title":"t","type":"url_citation","url":"u"},"annotation_index":2,"content_index":0,"item_id":"m","output_index":0,"sequence_number":1,"type":"response.output_text.annotation.added"})"},
            Case{
                "annotation_other_kind",
                R"({"type":"response.output_text.annotation.added","sequence_number":1,"item_id":"m","output_index":0,"content_index":0,"annotation_index":0,"annotation":{"type":"file_citation","file_id":"f"}})",
                "error: unknown variant `file_citation`, expected `url_citation`"},
            Case{
                "annotation_sorts_before_annotation_index",
                R"({"type":"response.output_text.annotation.added","sequence_number":1,"item_id":"m","output_index":0,"content_index":0,"annotation_index":-1,"annotation":5})",
                "error: invalid type: integer `5`, expected internally tagged enum Annotation"},
            Case{
                "annotation_index_missing",
                R"({"type":"response.output_text.annotation.added","sequence_number":1,"item_id":"m","output_index":0,"content_index":0,"annotation":null})",
                "error: missing field `annotation_index`"},
            Case{"annotation_array_five",
                 R"(["response.output_text.annotation.added",1,"m",0,0,0])",
                 "error: invalid length 5, expected struct variant "
                 "OpenResponsesStreamEvent::OutputTextAnnotationAdded with 6 elements"},
            Case{
                "annotation_array_six",
                R"(["response.output_text.annotation.added",1,"m",0,0,0,null])",
                R"({"annotation_index":0,"content_index":0,"item_id":"m","output_index":0,"sequence_number":1,"type":"response.output_text.annotation.added"})"}),
    case_name);

class RefusalReasoningEventTest : public testing::TestWithParam<Case> {};

// Same round trip. The alias rows show the tag being renamed on the way out, in both the object
// and the array form.
TEST_P(RefusalReasoningEventTest, ReadsAndWritesBack) {
  EXPECT_EQ(round_trip(GetParam().input), GetParam().expected);
}

// These events index by content_index, so a summary_index does not stand in for it. With two bad
// values the one whose key sorts first is reported: content_index -1 is named before output_index
// "x". In an over-long array, a bad value is still reported before the length.
INSTANTIATE_TEST_SUITE_P(
    Events, RefusalReasoningEventTest,
    testing::Values(
        Case{
            "refusal_delta_drops_obfuscation",
            R"({"type":"response.refusal.delta","sequence_number":1,"item_id":"m","output_index":0,"content_index":0,"delta":"","obfuscation":"o"})",
            R"({"content_index":0,"delta":"","item_id":"m","output_index":0,"sequence_number":1,"type":"response.refusal.delta"})"},
        Case{"refusal_delta_only_type", R"({"type":"response.refusal.delta"})",
             "error: missing field `sequence_number`"},
        Case{
            "refusal_delta_item_id_named_first",
            R"({"type":"response.refusal.delta","sequence_number":1,"output_index":0,"content_index":0})",
            "error: missing field `item_id`"},
        Case{
            "refusal_done_array", R"(["response.refusal.done",1,"m",0,0,"no"])",
            R"({"content_index":0,"item_id":"m","output_index":0,"refusal":"no","sequence_number":1,"type":"response.refusal.done"})"},
        Case{"refusal_done_array_short", R"(["response.refusal.done",1,"m",0,0])",
             "error: invalid length 4, expected struct variant "
             "OpenResponsesStreamEvent::RefusalDone with 5 elements"},
        Case{"array_long_bad_value_first", R"(["response.refusal.delta",1,2,0,0,"d",9])",
             "error: invalid type: integer `2`, expected a string"},
        Case{"reasoning_done_bad_text", R"({"type":"response.reasoning.done","text":5})",
             "error: invalid type: integer `5`, expected a string"},
        Case{
            "content_index_sorts_first",
            R"({"type":"response.reasoning.done","sequence_number":1,"item_id":"r","content_index":-1,"output_index":"x","text":"t"})",
            "error: invalid value: integer `-1`, expected u64"},
        Case{
            "reasoning_delta_obfuscation_null",
            R"({"type":"response.reasoning.delta","sequence_number":1,"item_id":"r","output_index":0,"content_index":0,"delta":"d","obfuscation":null})",
            R"({"content_index":0,"delta":"d","item_id":"r","output_index":0,"sequence_number":1,"type":"response.reasoning.delta"})"},
        Case{
            "reasoning_delta_obfuscation_number",
            R"({"type":"response.reasoning.delta","sequence_number":1,"item_id":"r","output_index":0,"content_index":0,"delta":"d","obfuscation":1})",
            "error: invalid type: integer `1`, expected a string"},
        Case{
            "reasoning_text_delta_alias",
            R"({"type":"response.reasoning_text.delta","sequence_number":1,"item_id":"r","output_index":0,"content_index":0,"delta":"d","obfuscation":""})",
            R"({"content_index":0,"delta":"d","item_id":"r","obfuscation":"","output_index":0,"sequence_number":1,"type":"response.reasoning.delta"})"},
        Case{
            "reasoning_text_done_alias",
            R"({"type":"response.reasoning_text.done","sequence_number":1,"item_id":"r","output_index":0,"content_index":0,"text":"t"})",
            R"({"content_index":0,"item_id":"r","output_index":0,"sequence_number":1,"text":"t","type":"response.reasoning.done"})"},
        Case{
            "reasoning_text_done_alias_array", R"(["response.reasoning_text.done",1,"r",0,0,"t"])",
            R"({"content_index":0,"item_id":"r","output_index":0,"sequence_number":1,"text":"t","type":"response.reasoning.done"})"},
        Case{"reasoning_delta_array_five", R"(["response.reasoning.delta",1,"r",0,0,"d"])",
             "error: invalid length 5, expected struct variant "
             "OpenResponsesStreamEvent::ReasoningDelta with 6 elements"},
        Case{
            "reasoning_delta_array_six", R"(["response.reasoning.delta",1,"r",0,0,"d",null])",
            R"({"content_index":0,"delta":"d","item_id":"r","output_index":0,"sequence_number":1,"type":"response.reasoning.delta"})"},
        Case{"reasoning_delta_array_seven", R"(["response.reasoning.delta",1,"r",0,0,"d",null,1])",
             "error: invalid length 7, expected 6 elements in sequence"},
        Case{
            "summary_index_is_not_content_index",
            R"({"type":"response.reasoning.done","sequence_number":1,"item_id":"r","output_index":0,"summary_index":0,"text":"t"})",
            "error: missing field `content_index`"}),
    case_name);

// Covers reasoning summary part and text events, which index by summary_index rather than
// content_index. A summary part may be any content part kind, even refusal, but it may not be null
// or lack a type.
class ReasoningSummaryEventTest : public testing::TestWithParam<Case> {};

TEST_P(ReasoningSummaryEventTest, ReadsAndWritesBack) {
  EXPECT_EQ(round_trip(GetParam().input), GetParam().expected);
}

// The part inside an array-form event may itself be in array form, as ["summary_text","s"] shows.
// A text delta array needs its sixth field, though that field may be null.
INSTANTIATE_TEST_SUITE_P(
    Events, ReasoningSummaryEventTest,
    testing::Values(
        Case{
            "part_summary_text",
            R"({"type":"response.reasoning_summary_part.added","sequence_number":1,"item_id":"r","output_index":0,"summary_index":0,"part":{"type":"summary_text","text":""}})",
            R"({"item_id":"r","output_index":0,"part":{"text":"","type":"summary_text"},"sequence_number":1,"summary_index":0,"type":"response.reasoning_summary_part.added"})"},
        Case{
            "part_of_other_kind",
            R"({"type":"response.reasoning_summary_part.added","sequence_number":1,"item_id":"r","output_index":0,"summary_index":0,"part":{"type":"refusal","refusal":"no"}})",
            R"({"item_id":"r","output_index":0,"part":{"refusal":"no","type":"refusal"},"sequence_number":1,"summary_index":0,"type":"response.reasoning_summary_part.added"})"},
        Case{
            "part_null",
            R"({"type":"response.reasoning_summary_part.done","sequence_number":1,"item_id":"r","output_index":0,"summary_index":0,"part":null})",
            "error: invalid type: null, expected internally tagged enum ContentPart"},
        Case{
            "part_without_type",
            R"({"type":"response.reasoning_summary_part.done","sequence_number":1,"item_id":"r","output_index":0,"summary_index":0,"part":{"text":"s"}})",
            "error: missing field `type`"},
        Case{
            "content_index_is_not_summary_index",
            R"({"type":"response.reasoning_summary_part.done","sequence_number":1,"item_id":"r","output_index":0,"content_index":0,"part":{"type":"summary_text","text":"s"}})",
            "error: missing field `summary_index`"},
        Case{
            "output_index_sorts_first",
            R"({"type":"response.reasoning_summary_text.done","sequence_number":1,"item_id":"r","output_index":"x","summary_index":-1,"text":"t"})",
            R"(error: invalid type: string "x", expected u64)"},
        Case{
            "text_delta_obfuscation_empty",
            R"({"type":"response.reasoning_summary_text.delta","sequence_number":1,"item_id":"r","output_index":0,"summary_index":18446744073709551615,"delta":"d","obfuscation":""})",
            R"({"delta":"d","item_id":"r","obfuscation":"","output_index":0,"sequence_number":1,"summary_index":18446744073709551615,"type":"response.reasoning_summary_text.delta"})"},
        Case{"text_delta_array_five", R"(["response.reasoning_summary_text.delta",1,"r",0,0,"d"])",
             "error: invalid length 5, expected struct variant "
             "OpenResponsesStreamEvent::ReasoningSummaryTextDelta with 6 elements"},
        Case{
            "text_delta_array_six",
            R"(["response.reasoning_summary_text.delta",1,"r",0,0,"d",null])",
            R"({"delta":"d","item_id":"r","output_index":0,"sequence_number":1,"summary_index":0,"type":"response.reasoning_summary_text.delta"})"},
        Case{
            "part_done_array",
            R"(["response.reasoning_summary_part.done",1,"r",0,0,["summary_text","s"]])",
            R"({"item_id":"r","output_index":0,"part":{"text":"s","type":"summary_text"},"sequence_number":1,"summary_index":0,"type":"response.reasoning_summary_part.done"})"},
        Case{
            "part_done_array_long",
            R"(["response.reasoning_summary_part.done",1,"r",0,0,{"type":"summary_text","text":"s"},1])",
            "error: invalid length 6, expected 5 elements in sequence"},
        Case{"text_done_only_type", R"({"type":"response.reasoning_summary_text.done"})",
             "error: missing field `sequence_number`"}),
    case_name);

// Covers web search, function call argument and custom tool input events. A web search event
// carries only sequence_number, output_index and item_id. In its array form output_index comes
// before item_id, which is the opposite of the other events.
class ToolCallEventTest : public testing::TestWithParam<Case> {};

// Same round trip. Keys are matched exactly, so "Arguments" does not supply arguments. A custom
// tool done event needs "input" and does not accept "arguments".
TEST_P(ToolCallEventTest, ReadsAndWritesBack) {
  EXPECT_EQ(round_trip(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Events, ToolCallEventTest,
    testing::Values(
        Case{"web_search_only_type", R"({"type":"response.web_search_call.completed"})",
             "error: missing field `sequence_number`"},
        Case{"web_search_missing_output_index",
             R"({"type":"response.web_search_call.completed","sequence_number":1,"item_id":"ws"})",
             "error: missing field `output_index`"},
        Case{"web_search_bad_item_id",
             R"({"type":"response.web_search_call.in_progress","item_id":7})",
             "error: invalid type: integer `7`, expected a string"},
        Case{
            "web_search_drops_item_keys",
            R"({"type":"response.web_search_call.in_progress","sequence_number":1,"output_index":0,"item_id":"ws","status":"searching","action":{"type":"search"},"obfuscation":"o"})",
            R"({"item_id":"ws","output_index":0,"sequence_number":1,"type":"response.web_search_call.in_progress"})"},
        Case{
            "web_search_array", R"(["response.web_search_call.searching",3,0,"ws"])",
            R"({"item_id":"ws","output_index":0,"sequence_number":3,"type":"response.web_search_call.searching"})"},
        Case{"web_search_array_swapped", R"(["response.web_search_call.searching",3,"ws",0])",
             R"(error: invalid type: string "ws", expected u64)"},
        Case{
            "arguments_done_missing_arguments",
            R"({"type":"response.function_call_arguments.done","sequence_number":1,"item_id":"fc","output_index":0,"Arguments":"{}"})",
            "error: missing field `arguments`"},
        Case{
            "input_done_with_arguments",
            R"({"type":"response.custom_tool_call_input.done","sequence_number":1,"item_id":"ct","output_index":0,"arguments":"x"})",
            "error: missing field `input`"},
        Case{"arguments_delta_missing_item_id",
             R"({"type":"response.function_call_arguments.delta","sequence_number":1,"delta":"d"})",
             "error: missing field `item_id`"},
        Case{
            "delta_sorts_before_sequence_number",
            R"({"type":"response.function_call_arguments.delta","sequence_number":"x","item_id":"fc","output_index":0,"delta":5})",
            "error: invalid type: integer `5`, expected a string"},
        Case{
            "arguments_not_json_kept",
            R"({"type":"response.function_call_arguments.done","sequence_number":1,"item_id":"fc","output_index":0,"arguments":"{\"a\":","obfuscation":"o"})",
            R"({"arguments":"{\"a\":","item_id":"fc","output_index":0,"sequence_number":1,"type":"response.function_call_arguments.done"})"},
        Case{
            "arguments_object",
            R"({"type":"response.function_call_arguments.done","sequence_number":1,"item_id":"fc","output_index":0,"arguments":{}})",
            "error: invalid type: map, expected a string"},
        Case{
            "delta_null",
            R"({"type":"response.custom_tool_call_input.delta","sequence_number":1,"item_id":"ct","output_index":0,"delta":null})",
            "error: invalid type: null, expected a string"},
        Case{
            "input_delta_obfuscation_empty",
            R"({"type":"response.custom_tool_call_input.delta","sequence_number":1,"item_id":"ct","output_index":0,"delta":"","obfuscation":""})",
            R"({"delta":"","item_id":"ct","obfuscation":"","output_index":0,"sequence_number":1,"type":"response.custom_tool_call_input.delta"})"},
        Case{"arguments_delta_array_four",
             R"(["response.function_call_arguments.delta",1,"fc",0,"d"])",
             "error: invalid length 4, expected struct variant "
             "OpenResponsesStreamEvent::FunctionCallArgumentsDelta with 5 elements"},
        Case{
            "arguments_delta_array_five",
            R"(["response.function_call_arguments.delta",1,"fc",0,"d",null])",
            R"({"delta":"d","item_id":"fc","output_index":0,"sequence_number":1,"type":"response.function_call_arguments.delta"})"},
        Case{"arguments_delta_array_six",
             R"(["response.function_call_arguments.delta",1,"fc",0,"d",null,1])",
             "error: invalid length 6, expected 5 elements in sequence"},
        Case{"input_done_array_three", R"(["response.custom_tool_call_input.done",1,"ct",0])",
             "error: invalid length 3, expected struct variant "
             "OpenResponsesStreamEvent::CustomToolCallInputDone with 4 elements"},
        Case{
            "input_done_array", R"(["response.custom_tool_call_input.done",1,"ct",0,""])",
            R"({"input":"","item_id":"ct","output_index":0,"sequence_number":1,"type":"response.custom_tool_call_input.done"})"}),
    case_name);

// The lifecycle events carry a whole response, whose own form belongs to the
// response model: these cases take it as the response reader and writer give it.
JsonValue written_response(std::string_view text) {
  // Parses the response text once into a buffer. The reader below takes its input from this
  // buffer.
  JsonValue buffered = parse_json_value(text);
  // The source keeps a pointer to buffered, so buffered has to outlive it. Both live to the end of
  // this function.
  BufferSource src(&buffered);
  OpenResponsesResponse response{};
  // read throws a JsonError if the text does not hold a response this reader accepts. The result
  // is exactly what the event writer is expected to embed.
  read(src, response);
  // Writing the response back gives the JSON value that the expected event texts in these tests
  // embed under "response".
  return to_json_value(response);
}

// A failed response with an empty output list and one undeclared key. Lifecycle events are
// expected to carry whatever the response reader keeps of it.
constexpr std::string_view kResponse =
    R"({"id":"resp_1","object":"response","created_at":1,"status":"failed","model":"m","output":[],"undeclared":1})";

// One response, three inputs: the object form with an extra key, the array form, and the array
// form with one element too many.
TEST(LifecycleEventTest, CarriesTheResponseWhole) {
  // The reference text of the response comes from its own reader and writer, not from kResponse
  // itself.
  std::string response = to_json_text(written_response(kResponse));
  // The written event puts the response first and sequence_number next, in sorted key order.
  std::string expected =
      R"({"response":)" + response + R"(,"sequence_number":3,"type":"response.completed"})";
  // The extra key is dropped from the event object, and the whole response is read in place.
  EXPECT_EQ(
      round_trip(R"({"type":"response.completed","sequence_number":3,"extra":[],"response":)" +
                 std::string(kResponse) + "}"),
      expected);
  // The array form [tag, sequence_number, response] gives the same event.
  EXPECT_EQ(round_trip(R"(["response.completed",3,)" + std::string(kResponse) + "]"), expected);
  // A third field after the tag fails the length check, and the message counts only the elements
  // that follow the tag.
  EXPECT_EQ(round_trip(R"(["response.completed",3,)" + std::string(kResponse) + ",1]"),
            "error: invalid length 3, expected 2 elements in sequence");
}

// The response is handed over by value, so a setting's one-key form may hold {}.
TEST(LifecycleEventTest, ResponseIsReadByValue) {
  // Status and truncation are each given in their one-key object form with an empty object as the
  // value.
  constexpr std::string_view response =
      R"({"id":"r","object":"response","created_at":1,"status":{"in_progress":{}},"model":"m","output":[],"truncation":{"disabled":{}}})";
  // The same response with status and truncation given as plain strings. It is the reference form
  // for the comparison below.
  constexpr std::string_view plain =
      R"({"id":"r","object":"response","created_at":1,"status":"in_progress","model":"m","output":[],"truncation":"disabled"})";
  // The event built from the one-key forms must come out equal to one built from the plain
  // strings.
  EXPECT_EQ(round_trip(R"(["response.in_progress",0,)" + std::string(response) + "]"),
            R"({"response":)" + to_json_text(written_response(plain)) +
                R"(,"sequence_number":0,"type":"response.in_progress"})");
}

// Every lifecycle tag shares the same fields, so each one must still be written with its own tag.
TEST(LifecycleEventTest, EachVariantWritesItsOwnType) {
  // The six tags that the declared_keys table below also treats as lifecycle events.
  for (std::string_view type : {"response.created", "response.queued", "response.in_progress",
                                "response.completed", "response.failed", "response.incomplete"}) {
    // The input is built already in written form, so a correct round trip gives back the identical
    // text.
    std::string event = R"({"response":)" + to_json_text(written_response(kResponse)) +
                        R"(,"sequence_number":0,"type":")" + std::string(type) + "\"}";
    // Passing here shows that no tag is written as another one.
    EXPECT_EQ(round_trip(event), event);
  }
}

// Covers lifecycle events that must fail, each row with the read error it must produce.
class LifecycleErrorTest : public testing::TestWithParam<Case> {};

// The same round trip, which returns the error string on failure.
TEST_P(LifecycleErrorTest, FailsWithTheReadError) {
  EXPECT_EQ(round_trip(GetParam().input), GetParam().expected);
}

// An empty response object fails on its first required key, id. "response" sorts before
// "sequence_number", so its bad value is the one reported. In an over-long array the response is
// read, and fails, before the length is checked.
INSTANTIATE_TEST_SUITE_P(
    Events, LifecycleErrorTest,
    testing::Values(Case{"response_null",
                         R"({"type":"response.created","sequence_number":0,"response":null})",
                         "error: invalid type: null, expected struct OpenResponsesResponse"},
                    Case{"response_empty",
                         R"({"type":"response.created","sequence_number":0,"response":{}})",
                         "error: missing field `id`"},
                    Case{"response_sorts_before_sequence_number",
                         R"({"type":"response.in_progress","sequence_number":-1,"response":5})",
                         "error: invalid type: integer `5`, expected struct OpenResponsesResponse"},
                    Case{"neither_key", R"({"type":"response.failed"})",
                         "error: missing field `sequence_number`"},
                    Case{"missing_response", R"({"type":"response.failed","sequence_number":1})",
                         "error: missing field `response`"},
                    Case{"array_short", R"(["response.completed",3])",
                         "error: invalid length 1, expected struct variant "
                         "OpenResponsesStreamEvent::ResponseCompleted with 2 elements"},
                    Case{"array_long_response_read_first", R"(["response.completed",3,{},1])",
                         "error: missing field `id`"}),
    case_name);

// The type lookup returns a number for each tag. Each alias returns the same number as its primary
// tag.
TEST(EventTypeTest, MatchesWholeTextsOnly) {
  // The first lifecycle tag returns 0.
  EXPECT_EQ(open_responses_stream_event_type_from_str("response.created"), 0u);
  // The primary reasoning delta tag.
  EXPECT_EQ(open_responses_stream_event_type_from_str("response.reasoning.delta"), 15u);
  // Its alias returns the same number, 15.
  EXPECT_EQ(open_responses_stream_event_type_from_str("response.reasoning_text.delta"), 15u);
  // The reasoning done alias returns 16, the same number as the primary response.reasoning.done.
  EXPECT_EQ(open_responses_stream_event_type_from_str("response.reasoning_text.done"), 16u);
  // The last web search tag returns 27.
  EXPECT_EQ(open_responses_stream_event_type_from_str("response.web_search_call.completed"), 27u);
  // keepalive returns 28, and error on the next line returns 29.
  EXPECT_EQ(open_responses_stream_event_type_from_str("keepalive"), 28u);
  EXPECT_EQ(open_responses_stream_event_type_from_str("error"), 29u);
  // Each of these texts misses every tag: the empty text, "Unknown", a case change, a trailing
  // blank, a longer tag, an alias with its suffix cut off, and an undeclared event. All of them
  // return 30.
  for (std::string_view other : {"", "Unknown", "Keepalive", "keepalive ", "response.created.x",
                                 "response.reasoning_text", "response.file_search_call.searching"})
    EXPECT_EQ(open_responses_stream_event_type_from_str(other), 30u) << other;
}

// Absent optional fields must be left out of the written event, not written as null.
TEST(EventWriteTest, AbsentOptionalsAreLeftOut) {
  // The fields are positional, as sequence_number, code, message and param. The code is absent
  // here while param is present.
  OpenResponsesStreamEvent event{OpenResponsesStreamEvent::Error{7, std::nullopt, "boom", "p"}};
  // Only the missing code disappears from the output. Param is still written.
  EXPECT_EQ(to_json_text(to_json_value<OpenResponsesStreamEvent>(event)),
            R"({"message":"boom","param":"p","sequence_number":7,"type":"error"})");
  event.value = OpenResponsesStreamEvent::ReasoningDelta{1, "r", 0, 0, "d", std::nullopt};
  EXPECT_EQ(
      to_json_text(to_json_value<OpenResponsesStreamEvent>(event)),
      R"({"content_index":0,"delta":"d","item_id":"r","output_index":0,"sequence_number":1,"type":"response.reasoning.delta"})");
  // Unknown holds no fields, so its written form is just the tag.
  event.value = OpenResponsesStreamEvent::Unknown{};
  EXPECT_EQ(to_json_text(to_json_value<OpenResponsesStreamEvent>(event)), R"({"type":"Unknown"})");
}

// ---------------------------------------------------------------------------
// Every event of the recorded Responses streams.

// The declared keys of each event type, as the wire format defines them.
enum class Key { Plain, Optional, Logprobs, Response, Item, Part, Annotation };

// Maps each event tag to its declared keys, in declared order, with a kind for each key telling
// expected_event how to write it. The map is built once, on first call, by the lambda.
const std::map<std::string, std::vector<std::pair<std::string, Key>>>& declared_keys() {
  // A function-local static, so the map is built at most once, even when tests call this
  // repeatedly.
  static const auto* keys = [] {
    using K = Key;
    // Lists for event types that share fields are filled in loops, one entry per tag.
    auto* m = new std::map<std::string, std::vector<std::pair<std::string, Key>>>();
    // The six lifecycle events carry sequence_number and the whole response.
    for (const char* t : {"response.created", "response.queued", "response.in_progress",
                          "response.completed", "response.failed", "response.incomplete"})
      (*m)[t] = {{"sequence_number", K::Plain}, {"response", K::Response}};
    // Item events carry the item to be written through OutputItem's reader and writer.
    for (const char* t : {"response.output_item.added", "response.output_item.done"})
      (*m)[t] = {{"sequence_number", K::Plain}, {"output_index", K::Plain}, {"item", K::Item}};
    // Content part events index by both output_index and content_index.
    for (const char* t : {"response.content_part.added", "response.content_part.done"})
      (*m)[t] = {{"sequence_number", K::Plain},
                 {"item_id", K::Plain},
                 {"output_index", K::Plain},
                 {"content_index", K::Plain},
                 {"part", K::Part}};
    (*m)["response.output_text.delta"] = {
        {"sequence_number", K::Plain}, {"item_id", K::Plain}, {"output_index", K::Plain},
        {"content_index", K::Plain},   {"delta", K::Plain},   {"logprobs", K::Logprobs},
        {"obfuscation", K::Optional}};
    (*m)["response.output_text.done"] = {
        {"sequence_number", K::Plain}, {"item_id", K::Plain}, {"output_index", K::Plain},
        {"content_index", K::Plain},   {"text", K::Plain},    {"logprobs", K::Logprobs}};
    (*m)["response.output_text.annotation.added"] = {
        {"sequence_number", K::Plain},  {"item_id", K::Plain},
        {"output_index", K::Plain},     {"content_index", K::Plain},
        {"annotation_index", K::Plain}, {"annotation", K::Annotation}};
    for (const char* t : {"response.refusal.delta", "response.reasoning.delta"})
      (*m)[t] = {{"sequence_number", K::Plain},
                 {"item_id", K::Plain},
                 {"output_index", K::Plain},
                 {"content_index", K::Plain},
                 {"delta", K::Plain}};
    (*m)["response.reasoning.delta"].push_back({"obfuscation", K::Optional});
    (*m)["response.refusal.done"] = {{"sequence_number", K::Plain},
                                     {"item_id", K::Plain},
                                     {"output_index", K::Plain},
                                     {"content_index", K::Plain},
                                     {"refusal", K::Plain}};
    (*m)["response.reasoning.done"] = {{"sequence_number", K::Plain},
                                       {"item_id", K::Plain},
                                       {"output_index", K::Plain},
                                       {"content_index", K::Plain},
                                       {"text", K::Plain}};
    // Summary part events index by summary_index in place of content_index.
    for (const char* t :
         {"response.reasoning_summary_part.added", "response.reasoning_summary_part.done"})
      (*m)[t] = {{"sequence_number", K::Plain},
                 {"item_id", K::Plain},
                 {"output_index", K::Plain},
                 {"summary_index", K::Plain},
                 {"part", K::Part}};
    (*m)["response.reasoning_summary_text.delta"] = {
        {"sequence_number", K::Plain}, {"item_id", K::Plain}, {"output_index", K::Plain},
        {"summary_index", K::Plain},   {"delta", K::Plain},   {"obfuscation", K::Optional}};
    (*m)["response.reasoning_summary_text.done"] = {{"sequence_number", K::Plain},
                                                    {"item_id", K::Plain},
                                                    {"output_index", K::Plain},
                                                    {"summary_index", K::Plain},
                                                    {"text", K::Plain}};
    for (const char* t :
         {"response.function_call_arguments.delta", "response.custom_tool_call_input.delta"})
      (*m)[t] = {{"sequence_number", K::Plain},
                 {"item_id", K::Plain},
                 {"output_index", K::Plain},
                 {"delta", K::Plain},
                 {"obfuscation", K::Optional}};
    (*m)["response.function_call_arguments.done"] = {{"sequence_number", K::Plain},
                                                     {"item_id", K::Plain},
                                                     {"output_index", K::Plain},
                                                     {"arguments", K::Plain}};
    (*m)["response.custom_tool_call_input.done"] = {{"sequence_number", K::Plain},
                                                    {"item_id", K::Plain},
                                                    {"output_index", K::Plain},
                                                    {"input", K::Plain}};
    // The web search events list output_index before item_id.
    for (const char* t :
         {"response.web_search_call.in_progress", "response.web_search_call.searching",
          "response.web_search_call.completed"})
      (*m)[t] = {{"sequence_number", K::Plain}, {"output_index", K::Plain}, {"item_id", K::Plain}};
    (*m)["keepalive"] = {{"sequence_number", K::Plain}};
    (*m)["error"] = {{"sequence_number", K::Plain},
                     {"code", K::Optional},
                     {"message", K::Plain},
                     {"param", K::Optional}};
    // The finished map is handed to the static pointer.
    return m;
  }();
  // Every call returns a reference to the same map.
  return *keys;
}

// A nested record as its own reader and writer give it back.
template <class T>
JsonValue nested_written(const JsonValue& value) {
  // The value is copied first, because the reader below takes its input from the buffer. This
  // leaves the caller's corpus value whole for its other keys.
  JsonValue buffered = value;
  BufferSource src(&buffered);
  // Value-initialised, so fields the reader does not set start from their defaults.
  T out{};
  // A bad nested value throws a JsonError here, the same way it would inside the event read.
  read(src, out);
  // The result is the record's own written form, which the expected event embeds in place of the
  // raw input.
  return to_json_value(out);
}

// What an event object should be written as: its declared keys kept, the rest
// dropped, null optional keys left out, an alias tag replaced by its primary.
JsonValue expected_event(const JsonValue& event) {
  // Every corpus line is an object whose "type" key holds a string, so the key is looked up
  // without a check.
  std::string type = event.find("type")->as_string();
  // The alias tags are written under their primary tag, so the expected value uses the primary tag
  // as well.
  if (type == "response.reasoning_text.delta") type = "response.reasoning.delta";
  if (type == "response.reasoning_text.done") type = "response.reasoning.done";
  // The expected event is built key by key. For a known tag, the type goes in first.
  JsonObjectBuilder out;
  auto found = declared_keys().find(type);
  // A tag with no declared keys is expected to come back as Unknown, with nothing else kept.
  if (found == declared_keys().end()) {
    out.add("type", JsonValue("Unknown"));
    return std::move(out).build();
  }
  // The tag after alias mapping, so for example response.reasoning_text.done becomes
  // response.reasoning.done.
  out.add("type", JsonValue(type));
  // An error event's details may stand nested, read when no message stands at the top.
  const JsonValue* nested = event.find("error");
  // The nested details are lifted only for an error event, only when it has no top-level "message"
  // key at all, and only when "error" holds an object.
  bool lift = type == "error" && !event.find("message") && nested && nested->is_object();
  // The keys are walked in declared order. Any key the input has but the table lacks is never
  // copied.
  for (const auto& [key, kind] : found->second) {
    const JsonValue* v = event.find(key);
    // A key that is missing or null at the top is taken from the nested object, except
    // sequence_number, which must stand at the top.
    if (lift && (!v || v->is_null()) && key != "sequence_number") v = nested->find(key);
    // logprobs are always written. When absent they become an empty array; when present they are
    // read as a LogProb list and written back.
    if (kind == Key::Logprobs) {
      // A present null reaches the LogProb reader and fails there, as the delta_logprobs_null row
      // expects.
      out.add(key, v ? nested_written<std::vector<LogProb>>(*v) : JsonValue(JsonArray{}));
      continue;
    }
    // Missing keys are skipped. A null optional or a null annotation is also skipped. A null plain
    // key is copied as null.
    if (!v || ((kind == Key::Optional || kind == Key::Annotation) && v->is_null())) continue;
    // Nested records are written through their own reader and writer. Plain and optional values
    // are copied as they stand.
    switch (kind) {
      case Key::Response:
        out.add(key, nested_written<OpenResponsesResponse>(*v));
        break;
      case Key::Item:
        out.add(key, nested_written<OutputItem>(*v));
        break;
      case Key::Part:
        out.add(key, nested_written<ContentPart>(*v));
        break;
      case Key::Annotation:
        out.add(key, nested_written<Annotation>(*v));
        break;
      default:
        // Plain and Optional values are copied from the input unchanged.
        out.add(key, *v);
    }
  }
  // The built object is compared as text, so the builder must come out with keys in the same
  // sorted order as the event writer uses.
  return std::move(out).build();
}

// Recorded lines that do not read, and why.
struct KnownFailure {
  // The file is given as a bare filename, so it matches path.filename() whatever directory the
  // corpus sits in.
  const char* file;
  // The line number counts from 1, the same way the loop in the corpus test counts lines.
  size_t line;
  // The exact text() of the error that this line must throw.
  const char* error;
};

// Each (file, line) pair appears once. The corpus test requires that every listed line throws, and
// that the text matches.
constexpr KnownFailure kKnownFailures[] = {
    // The response snapshots list a file_search tool, which no tool kind takes.
    {"openai_file_search_citations.jsonl", 1,
     "unknown variant `file_search`, expected one of `function`, `web_search*`, `custom`, "
     "`tool_search`"},
    {"openai_file_search_citations.jsonl", 2,
     "unknown variant `file_search`, expected one of `function`, `web_search*`, `custom`, "
     "`tool_search`"},
    // Nor is a file_citation annotation a kind the model knows: the annotation
    // events fail, and so does every later event that carries the finished text
    // (the final snapshot reports it too: "output" is read before "tools").
    {"openai_file_search_citations.jsonl", 47,
     "unknown variant `file_citation`, expected `url_citation`"},
    {"openai_file_search_citations.jsonl", 89,
     "unknown variant `file_citation`, expected `url_citation`"},
    {"openai_file_search_citations.jsonl", 92,
     "unknown variant `file_citation`, expected `url_citation`"},
    {"openai_file_search_citations.jsonl", 93,
     "unknown variant `file_citation`, expected `url_citation`"},
    {"openai_file_search_citations.jsonl", 94,
     "unknown variant `file_citation`, expected `url_citation`"},
    // A hand-made response snapshot without id (nor object, created_at, model, output).
    {"constructed_incomplete_max_output_tokens.jsonl", 2, "missing field `id`"},
};

// Reads every line of every recorded Responses stream, writes it back and compares the result
// against expected_event. Only the lines listed as known failures may throw.
TEST(EventCorpusTest, EveryRecordedEventReadsAndWritesBack) {
  // Runs before any file is listed, so the corpus check comes first.
  VANTOREL_REQUIRE_CORPUS();
  // Only the .jsonl files under the responses directory of the corpus are read.
  std::vector<std::filesystem::path> files = test::files_of(test::corpus() / "responses", ".jsonl");
  // An empty list fails the test outright, so an empty walk cannot pass as success.
  ASSERT_FALSE(files.empty());

  // events counts every line read. failures_met counts listed lines that did throw.
  size_t events = 0, failures_met = 0;
  for (const auto& path : files) {
    std::ifstream in(path);
    std::string text;
    // Lines count from 1 here, matching KnownFailure::line.
    for (size_t line = 1; std::getline(in, text); ++line) {
      // The file:line label is attached to every failure message from this line.
      std::string where = path.filename().string() + ":" + std::to_string(line);
      // The table is scanned in full for each line. A null result means the line must read.
      const KnownFailure* known = nullptr;
      for (const auto& k : kKnownFailures)
        if (path.filename() == k.file && line == k.line) known = &k;
      // Counted before parsing, so lines that go on to fail still count toward the total.
      ++events;
      JsonValue input = parse_json_value(text);
      // The read and the write-back both run inside the try, so a JsonError from either is caught
      // by the handler below.
      try {
        JsonValue written = to_json_value<OpenResponsesStreamEvent>(
            read_from_value<OpenResponsesStreamEvent>(input));
        // gtest streams the message only when the check fails, that is, when known is non-null, so
        // known->error is read only then.
        EXPECT_EQ(known, nullptr) << where << " read, expected: " << known->error;
        // Compared as text against the expectation built from the same input, with undeclared keys
        // dropped and aliases mapped to their primary tag.
        EXPECT_EQ(to_json_text(written), to_json_text(expected_event(input))) << where;
      } catch (const JsonError& e) {
        // A line missing from the table must not throw. The failure is recorded and the walk moves
        // on to the next line.
        if (!known) {
          ADD_FAILURE() << where << " failed: " << e.display();
          continue;
        }
        // The text must match the listed error exactly.
        EXPECT_EQ(e.text(), known->error) << where;
        // Counted even when the text check above fails, so the count alone shows that the line
        // threw.
        ++failures_met;
      }
    }
  }
  // Each table pair is unique, so equality here means that every listed line did throw.
  EXPECT_EQ(failures_met, std::size(kKnownFailures));
  // More than 800 events must be read in total, so the walk cannot pass over a nearly empty
  // corpus.
  EXPECT_GT(events, 800u);
}

}  // namespace
}  // namespace vantorel
