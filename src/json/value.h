// The generic JSON value: opaque JSON inside typed records (tool arguments, schemas,
// metadata), values a converter builds inside a payload through the tree sink, and
// the engine's buffered content.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vantorel {

class JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonMember = std::pair<std::string, JsonValue>;
// Objects keep one entry per key in ascending byte order (see JsonObjectBuilder).
// Buffered content reuses the same node with entries in input order and repeated keys.
using JsonObject = std::vector<JsonMember>;

struct JsonNull {
  bool operator==(const JsonNull&) const = default;
};

class JsonValue {
 public:
  enum class Kind : uint8_t { Null, Bool, U64, I64, F64, String, Array, Object };

  JsonValue() = default;
  JsonValue(std::nullptr_t) {}
  JsonValue(bool b) : v_(b) {}
  JsonValue(uint64_t u) : v_(u) {}
  // Non-negative signed values are held as unsigned, as the reader does.
  JsonValue(int64_t i) {
    if (i >= 0)
      v_ = static_cast<uint64_t>(i);
    else
      v_ = i;
  }
  JsonValue(int i) : JsonValue(static_cast<int64_t>(i)) {}
  JsonValue(unsigned u) : v_(static_cast<uint64_t>(u)) {}
  JsonValue(double d) : v_(d) {}
  JsonValue(std::string s) : v_(std::move(s)) {}
  JsonValue(std::string_view s) : v_(std::string(s)) {}
  JsonValue(const char* s) : v_(std::string(s)) {}
  JsonValue(JsonArray a) : v_(std::move(a)) {}
  JsonValue(JsonObject o) : v_(std::move(o)) {}

  static JsonValue signed_int(int64_t i) {
    JsonValue v;
    v.v_ = i;
    return v;
  }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }
  bool is_number() const {
    auto k = kind();
    return k == Kind::U64 || k == Kind::I64 || k == Kind::F64;
  }

  bool as_bool() const { return std::get<bool>(v_); }
  uint64_t as_u64() const { return std::get<uint64_t>(v_); }
  int64_t as_i64() const { return std::get<int64_t>(v_); }
  double as_f64() const { return std::get<double>(v_); }
  // Any number as a double.
  double number_as_double() const;
  const std::string& as_string() const { return std::get<std::string>(v_); }
  std::string& as_string() { return std::get<std::string>(v_); }
  const JsonArray& as_array() const { return std::get<JsonArray>(v_); }
  JsonArray& as_array() { return std::get<JsonArray>(v_); }
  const JsonObject& as_object() const { return std::get<JsonObject>(v_); }
  JsonObject& as_object() { return std::get<JsonObject>(v_); }

  // Lookup in a sorted object; nullptr when absent or not an object.
  const JsonValue* find(std::string_view key) const;
  JsonValue* find(std::string_view key);

  bool operator==(const JsonValue& o) const { return v_ == o.v_; }

 private:
  std::variant<JsonNull, bool, uint64_t, int64_t, double, std::string, JsonArray, JsonObject> v_;
};

// Builds an object with sorted, unique keys. Writers add keys in any order.
class JsonObjectBuilder {
 public:
  JsonObjectBuilder() = default;
  explicit JsonObjectBuilder(size_t reserve) { members_.reserve(reserve); }
  void add(std::string key, JsonValue value) {
    members_.emplace_back(std::move(key), std::move(value));
  }
  void add(std::string_view key, JsonValue value) { add(std::string(key), std::move(value)); }
  void add(const char* key, JsonValue value) { add(std::string(key), std::move(value)); }
  // Sorts and keeps the last value of a repeated key.
  JsonValue build() &&;

 private:
  JsonObject members_;
};

// The byte order of keys. Keys nearly always differ at their first byte, which
// is compared inline before falling back to the library comparison.
inline bool key_less(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a[0] != b[0])
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  return a < b;
}

// Sorts the members of an object in place by key bytes, keeping the last of repeated keys.
void sort_object_members(JsonObject& members);

}  // namespace vantorel
