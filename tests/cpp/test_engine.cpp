// Route behaviours of the reading engine that no payload of the module reaches
// on its own: the by-value / by-reference difference of buffered content, the
// JsonValue route's texts and numeric tags.
#include <gtest/gtest.h>

#include "de/read.h"
#include "de/write.h"
#include "json/reader.h"
#include "json/writer.h"

namespace vantorel {
namespace engine_test {
// Declared first inside engine_test and defined below under their qualified names; the
// using-declarations let the tests name them unqualified.
enum class Mode : uint8_t;
enum class Strict : uint8_t;
}  // namespace engine_test
using engine_test::Mode;
using engine_test::Strict;
enum class engine_test::Mode : uint8_t { Auto, Disabled };
// The names follow enumerator order, so "auto" reads as Auto and "disabled" as Disabled. Matching
// is case-sensitive: setting_from_name("Auto") gives nullopt, and "Auto" as text fails as an
// unknown variant.
VANTOREL_SETTING(Mode, "auto", "disabled");

enum class engine_test::Strict : uint8_t { Low, High };
// Unlike Mode, this form refuses a name whose value is {}: on the Content route {"low":{}} fails
// with "expected unit", where Mode takes {"auto":{}}.
VANTOREL_SETTING_NULL_ONLY(Strict, "low", "high");

namespace {

// Its array form is read by position against the two fields. [1,null,3] is too long on both
// routes, and [1] is too short on the Content route even though b is optional.
struct Pair {
  uint64_t a = 0;
  std::optional<std::string> b;
  static constexpr std::string_view expecting = "struct Pair";
  static constexpr auto fields = std::make_tuple(req("a", &Pair::a), opt("b", &Pair::b));
};

// A list that is empty when absent or null, and then not written.
struct Marks {
  std::vector<uint64_t> marks;
  std::string label = "none";
  static constexpr std::string_view expecting = "struct Marks";
  // Because of null_as_default, "marks":null counts as absent and leaves an empty vector.
  // OmitEmpty then drops the empty list on writing, so {"marks":null} and {"marks":[]} both write
  // back as {"label":"none"}. A null label still fails.
  static constexpr auto fields =
      std::make_tuple(null_as_default(dflt("marks", &Marks::marks, Write::OmitEmpty)),
                      dflt("label", &Marks::label));
};

struct Text {
  std::string text;
  static constexpr std::string_view expecting = "struct variant Part::Text";
  static constexpr auto fields = std::make_tuple(req("text", &Text::text));
};
struct Empty {
  static constexpr std::string_view expecting = "struct variant Part::Empty";
  static constexpr auto fields = std::make_tuple();
};
// The tag is read from "type", and the order of tags matches the alternatives of value, so "text"
// is Text. On the Content route a number is also taken as a position: 0 is Text, and 2 fails
// because only 0 and 1 exist.
struct Part {
  std::variant<Text, Empty> value;
  static constexpr std::string_view expecting = "internally tagged enum Part";
  static constexpr auto tags = std::to_array<std::string_view>({"text", "empty"});
};

// A search tool whose versioned names are one family, written back as read.
struct Search {
  std::string type;
  std::optional<std::string> name;
  JsonObject other;
  static constexpr std::string_view expecting = "struct variant Tool::Search";
  // A name of the wrong kind is left empty instead of failing the read, and the rest of the object
  // still reads.
  static constexpr auto fields = std::make_tuple(lenient(opt("name", &Search::name)));
  // The tag text is stored as read, so "search_2026" writes back unchanged rather than as
  // "search".
  static constexpr auto tag_member = &Search::type;
  // Keys the struct does not declare are collected here. They are written back in key order around
  // the tag and the declared keys, and they are not reported as undeclared paths.
  static constexpr auto catch_all = &Search::other;
};
struct Named {
  std::string name;
  static constexpr std::string_view expecting = "struct variant Tool::Named";
  // The lenient required name counts as absent when it has the wrong kind, so {"name":5} fails
  // with missing field `name`.
  static constexpr auto fields = std::make_tuple(lenient(req("name", &Named::name)));
};
struct Gone {
  static constexpr std::string_view expecting = "struct variant Tool::Unknown";
  static constexpr auto fields = std::make_tuple();
};
// A tag starting with "search_" reads as Search, the alternative at index 1, and an absent tag
// reads as Named. Any other string tag becomes Gone, which drops its keys and writes back as
// {"type":"Unknown"}.
struct Tool {
  std::variant<Named, Search, Gone> value;
  static constexpr std::string_view expecting = "internally tagged enum Tool";
  static constexpr auto tags = std::to_array<std::string_view>({"named", "search"});
  static constexpr auto tag_families = std::to_array<TagFamily>({{1, "search_", "search*"}});
  // A "labelled" tag reads as Named and is written back as "named".
  static constexpr auto read_aliases = std::to_array<TagAlias>({{"labelled", "named"}});
  static constexpr std::string_view default_tag = "named";
  static constexpr bool read_as_value = true;
  static constexpr bool lenient_tag = true;
  static constexpr bool has_fallback = true;
};
// StrictTool has the same tags and family but no fallback, so an unknown tag fails, and the error
// names the family by its pattern `search*`.
struct StrictTool {
  std::variant<Named, Search> value;
  static constexpr std::string_view expecting = "internally tagged enum StrictTool";
  static constexpr auto tags = std::to_array<std::string_view>({"named", "search"});
  static constexpr auto tag_families = std::to_array<TagFamily>({{1, "search_", "search*"}});
};

// A place kept as given and checked: its keys of another kind are reported, not
// fatal; "note" is there even when null.
struct Place {
  // A city that does not read as a string, such as [1], is kept as given with its Checked value
  // empty instead of failing Place.
  std::optional<Checked<std::string>> city;
  std::optional<JsonValue> note;
  static constexpr std::string_view expecting = "struct Place";
  // null_as_value makes "note":null a present JSON null, while a missing note stays empty.
  static constexpr auto fields =
      std::make_tuple(opt("city", &Place::city), null_as_value(opt("note", &Place::note)));
  // The array form ["c",null] does not read as a Place. The Checked place in Trip then keeps the
  // raw value and leaves its value empty.
  static constexpr bool object_form_only = true;
};
struct Trip {
  std::optional<Checked<Place>> place;
  std::optional<Checked<Mode>> mode;
  static constexpr std::string_view expecting = "struct Trip";
  static constexpr auto fields =
      std::make_tuple(opt("place", &Trip::place), opt("mode", &Trip::mode));
};
using OpenMode = SettingOrText<Mode, "OpenMode">;

// Reads T and writes it back as JSON text, so each case compares a single string. A JsonError
// becomes "ERR " followed by its display text.
template <class T, class Src>
std::string read_text(Src& src) {
  try {
    T out{};
    read(src, out);
    return to_json_text(to_json_value(out));
  } catch (const JsonError& e) {
    return "ERR " + e.display();
  }
}

template <class T>
std::string on_route(Route route, std::string_view json) {
  // The Content routes fill v through TextReader instead. RecordArrayFormTooLong shows that those
  // routes still see both copies of a repeated key, while parse_json_value keeps only the last
  // one.
  JsonValue v = route == Route::Value ? parse_json_value(json) : JsonValue();
  if (route != Route::Value) {
    TextReader r(json);
    r.parse_value(v, true);
  }
  switch (route) {
    case Route::Value: {
      ValueSource s(&v);
      return read_text<T>(s);
    }
    case Route::Content: {
      BufferSource s(&v);
      return read_text<T>(s);
    }
    case Route::ContentRef: {
      BufferRefSource s(&v);
      return read_text<T>(s);
    }
  }
  // Reached only for a route outside the three handled above.
  return "";
}

// One input read on one route, with the exact text expected back from read_text.
struct Case {
  Route route;
  const char* json;
  const char* expected;
};

TEST(Engine, SettingOneKeyForms) {
  const Case cases[] = {
      {Route::Content, R"({"auto":{}})", R"("auto")"},
      {Route::ContentRef, R"({"auto":{}})", "ERR invalid type: map, expected unit"},
      {Route::Value, R"({"auto":{}})", "ERR invalid type: map, expected unit"},
      {Route::Value, R"({"disabled":null})", R"("disabled")"},
      {Route::Content, R"({"auto":null,"disabled":null})",
       "ERR invalid value: map, expected map with a single key"},
      {Route::Content, "{}", "ERR invalid value: map, expected map with a single key"},
      {Route::Content, "1", "ERR invalid type: integer `1`, expected string or map"},
      {Route::Content, R"("Auto")", "ERR unknown variant `Auto`, expected `auto` or `disabled`"},
  };
  // Streaming c.json into the assertion names the input that failed.
  for (const auto& c : cases) EXPECT_EQ(on_route<Mode>(c.route, c.json), c.expected) << c.json;
  EXPECT_EQ(on_route<Strict>(Route::Content, R"({"low":{}})"),
            "ERR invalid type: map, expected unit");
}

TEST(Engine, RecordArrayFormTooLong) {
  EXPECT_EQ(on_route<Pair>(Route::Value, "[1,null,3]"),
            "ERR invalid length 3, expected fewer elements in array");
  EXPECT_EQ(on_route<Pair>(Route::Content, "[1,null,3]"),
            "ERR invalid length 3, expected 2 elements in sequence");
  EXPECT_EQ(on_route<Pair>(Route::Content, "[1]"),
            "ERR invalid length 1, expected struct Pair with 2 elements");
  // On the Content route, the second "a" fails as a duplicate. On the Value route only a=2 is
  // left, so the same text reads.
  EXPECT_EQ(on_route<Pair>(Route::Content, R"({"a":1,"a":2})"), "ERR duplicate field `a`");
  // A JsonValue keeps the last of repeated keys.
  EXPECT_EQ(on_route<Pair>(Route::Value, R"({"a":1,"a":2})"), R"({"a":2})");
}

TEST(Engine, NullAsDefault) {
  const Case cases[] = {
      {Route::Content, R"({"marks":null})", R"({"label":"none"})"},
      {Route::Content, R"({"marks":[1,2]})", R"({"label":"none","marks":[1,2]})"},
      {Route::Content, R"({"marks":[]})", R"({"label":"none"})"},
      {Route::Content, R"([null,"x"])", R"({"label":"x"})"},
      {Route::Content, R"([[3]])", R"({"label":"none","marks":[3]})"},
      {Route::Content, R"({"marks":5})", "ERR invalid type: integer `5`, expected a sequence"},
      // Only the marked field takes null as its default.
      {Route::Content, R"({"label":null})", "ERR invalid type: null, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(on_route<Marks>(c.route, c.json), c.expected) << c.json;
  std::vector<std::string> paths;
  // read_from_text gives the same result for a null list as the Content route does.
  EXPECT_EQ(to_json_text(to_json_value(read_from_text<Marks>(R"({"marks":null})", &paths))),
            R"({"label":"none"})");
}

TEST(Engine, TagsByRoute) {
  EXPECT_EQ(on_route<Part>(Route::Content, R"({"type":0,"text":"a"})"),
            R"({"text":"a","type":"text"})");
  EXPECT_EQ(on_route<Part>(Route::Value, R"({"type":0,"text":"a"})"),
            "ERR invalid type: integer `0`, expected variant identifier");
  EXPECT_EQ(on_route<Part>(Route::Content, R"({"type":2})"),
            "ERR invalid value: integer `2`, expected variant index 0 <= i < 2");
  // The array form puts the tag first and the fields after it. Empty has no fields, so the one
  // element after the tag fails.
  EXPECT_EQ(on_route<Part>(Route::Content, R"(["empty",1])"),
            "ERR invalid length 1, expected 0 elements in sequence");
  EXPECT_EQ(on_route<Part>(Route::Value, R"({"type":"bogus","text":5})"),
            "ERR unknown variant `bogus`, expected `text` or `empty`");
  EXPECT_EQ(on_route<Part>(Route::Value, R"([])"), "ERR missing field `type`");
}

TEST(Engine, TagFamiliesAliasesDefaultsAndCatchAll) {
  const Case cases[] = {
      // A versioned name keeps itself; undeclared keys come back in key order,
      // around the tag and the declared ones.
      {Route::Content, R"({"z":1,"type":"search_2026","a":[2],"name":"n"})",
       R"({"a":[2],"name":"n","type":"search_2026","z":1})"},
      {Route::Content, R"({"type":"search"})", R"({"type":"search"})"},
      {Route::Content, R"({"type":"labelled","name":"x"})", R"({"name":"x","type":"named"})"},
      // No tag: the default; a lenient member of the wrong kind is absent.
      {Route::Value, R"({"name":"x"})", R"({"name":"x","type":"named"})"},
      {Route::Value, R"({"type":"search","name":5})", R"({"type":"search"})"},
      {Route::Value, R"({"name":5})", "ERR missing field `name`"},
      {Route::Value, R"({"type":7})", "ERR missing field `type`"},
      {Route::Value, R"(["named","x"])", "ERR missing field `type`"},
      // Anything else is the fallback, written back as "Unknown".
      {Route::Value, R"({"type":"other","name":5})", R"({"type":"Unknown"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(on_route<Tool>(c.route, c.json), c.expected) << c.json;
  // StrictTool has no fallback, so an unknown tag is an error instead of Gone.
  EXPECT_EQ(on_route<StrictTool>(Route::Value, R"({"type":"other"})"),
            "ERR unknown variant `other`, expected `named` or `search*`");
}

TEST(Engine, LenientMemberOnTheTextRoute) {
  // The value that does not read is passed over whole; a kept key is not reported.
  std::vector<std::string> paths;
  // The "]" sits inside a string in the skipped value. The lenient name passes over the whole
  // object, and x is kept in other, so no path is reported.
  auto search = read_from_text<Search>(R"({"name":{"a":[1,"]"]},"x":1})", &paths);
  EXPECT_EQ(search.name, std::nullopt);
  EXPECT_EQ(to_json_text(JsonValue(search.other)), R"({"x":1})");
  EXPECT_TRUE(paths.empty());
  EXPECT_EQ(to_json_text(to_json_value(read_from_text<Search>(R"({"name":"n"})", nullptr))),
            R"({"name":"n"})");
  EXPECT_EQ(setting_name(Mode::Disabled), "disabled");
  EXPECT_EQ(setting_from_name<Mode>("auto"), Mode::Auto);
  EXPECT_EQ(setting_from_name<Mode>("Auto"), std::nullopt);
}

TEST(Engine, SkippedValuesCountNoNesting) {
  // Skipping the undeclared x passes over 5000 nested arrays without failing, and x is the only
  // path reported.
  std::string deep = R"({"a":1,"x":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
  std::vector<std::string> paths;
  auto p = read_from_text<Pair>(deep, &paths);
  EXPECT_EQ(p.a, 1u);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0], "x");
}

TEST(Engine, CheckedValuesKeepWhatTheyWereGiven) {
  // Read whole as a value: the last of repeated keys, nothing inside reported.
  std::vector<std::string> paths;
  // Place is read whole as a value, so the repeated city keeps its last value "c", although the
  // first value, 1, would not read.
  Trip trip = read_from_text<Trip>(
      R"({"place":{"city":1,"z":{"b":1,"a":2},"city":"c"},"mode":{"auto":null}})", &paths);
  EXPECT_TRUE(paths.empty());
  ASSERT_TRUE(trip.place && trip.place->value && trip.place->value->city);
  EXPECT_EQ(trip.place->value->city->value, "c");
  EXPECT_EQ(trip.mode->value, Mode::Auto);
  // Keys are written sorted, so mode comes before place and a before b inside z.
  EXPECT_EQ(to_json_text(to_json_value(trip)),
            R"({"mode":{"auto":null},"place":{"city":"c","z":{"a":2,"b":1}}})");
  // What does not read is kept, and reported as none.
  const Case cases[] = {
      {Route::Content, R"({"place":["c",null]})", R"({"place":["c",null]})"},
      {Route::Content, R"({"place":{"city":[1]}})", R"({"place":{"city":[1]}})"},
      {Route::Content, R"({"mode":{"auto":{}}})", R"({"mode":{"auto":{}}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(on_route<Trip>(c.route, c.json), c.expected) << c.json;
  // Neither member reads: place is in array form and mode's name has a {} value. Both keep their
  // raw values with value empty, and the Trip itself still reads.
  trip = read_from_text<Trip>(R"({"place":["c",null],"mode":{"auto":{}}})", nullptr);
  EXPECT_FALSE(trip.place->value);
  EXPECT_FALSE(trip.mode->value);
  trip = read_from_text<Trip>(R"({"place":{"city":[1],"note":null}})", nullptr);
  EXPECT_FALSE(trip.place->value->city->value);
  EXPECT_TRUE(trip.place->value->note);
  EXPECT_FALSE(read_from_text<Trip>(R"({"place":{}})", nullptr).place->value->note);
  // field_name maps a member pointer to its JSON key.
  EXPECT_EQ(field_name<&Place::note>, "note");
}

TEST(Engine, SettingOrText) {
  EXPECT_EQ(on_route<OpenMode>(Route::Content, R"("auto")"), R"("auto")");
  EXPECT_EQ(on_route<OpenMode>(Route::Content, R"("other")"), R"("other")");
  // A known setting name reads as the setting and any other string as text, but a number matches
  // neither alternative.
  EXPECT_EQ(on_route<OpenMode>(Route::Content, "1"),
            "ERR data did not match any variant of untagged enum OpenMode");
  EXPECT_EQ(*OpenMode::of("disabled").known(), Mode::Disabled);
  // of() matches names exactly, so "Disabled" is kept as other text.
  EXPECT_EQ(*OpenMode::of("Disabled").other(), "Disabled");
}
}  // namespace
}  // namespace vantorel
