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
enum class Mode : uint8_t;
enum class Strict : uint8_t;
}  // namespace engine_test
using engine_test::Mode;
using engine_test::Strict;
enum class engine_test::Mode : uint8_t { Auto, Disabled };
VANTOREL_SETTING(Mode, "auto", "disabled");

enum class engine_test::Strict : uint8_t { Low, High };
template <>
struct Setting<Strict> {
  static constexpr auto names = std::to_array<std::string_view>({"low", "high"});
  static constexpr bool accepts_empty_object = false;
};

namespace {

struct Pair {
  uint64_t a = 0;
  std::optional<std::string> b;
  static constexpr std::string_view expecting = "struct Pair";
  static constexpr auto fields = std::make_tuple(req("a", &Pair::a), opt("b", &Pair::b));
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
struct Part {
  std::variant<Text, Empty> value;
  static constexpr std::string_view expecting = "internally tagged enum Part";
  static constexpr auto tags = std::to_array<std::string_view>({"text", "empty"});
};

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
  return "";
}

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
  EXPECT_EQ(on_route<Pair>(Route::Content, R"({"a":1,"a":2})"), "ERR duplicate field `a`");
  // A JsonValue keeps the last of repeated keys.
  EXPECT_EQ(on_route<Pair>(Route::Value, R"({"a":1,"a":2})"), R"({"a":2})");
}

TEST(Engine, TagsByRoute) {
  EXPECT_EQ(on_route<Part>(Route::Content, R"({"type":0,"text":"a"})"),
            R"({"text":"a","type":"text"})");
  EXPECT_EQ(on_route<Part>(Route::Value, R"({"type":0,"text":"a"})"),
            "ERR invalid type: integer `0`, expected variant identifier");
  EXPECT_EQ(on_route<Part>(Route::Content, R"({"type":2})"),
            "ERR invalid value: integer `2`, expected variant index 0 <= i < 2");
  EXPECT_EQ(on_route<Part>(Route::Content, R"(["empty",1])"),
            "ERR invalid length 1, expected 0 elements in sequence");
  EXPECT_EQ(on_route<Part>(Route::Value, R"({"type":"bogus","text":5})"),
            "ERR unknown variant `bogus`, expected `text` or `empty`");
  EXPECT_EQ(on_route<Part>(Route::Value, R"([])"), "ERR missing field `type`");
}

TEST(Engine, SkippedValuesCountNoNesting) {
  std::string deep = R"({"a":1,"x":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
  std::vector<std::string> paths;
  auto p = read_from_text<Pair>(deep, &paths);
  EXPECT_EQ(p.a, 1u);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0], "x");
}

}  // namespace
}  // namespace vantorel
