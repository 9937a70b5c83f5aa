/*
 * Maps a parsed value to the Unexpected description of its kind. Null, bools, numbers and strings
 * carry the value itself, while arrays and objects carry only their kind.
 */
#include "de/read.h"

namespace vantorel {

Unexpected unexpected_of(const JsonValue& v) {
  switch (v.kind()) {
    case JsonValue::Kind::Null:
      return Unexpected::null();
    case JsonValue::Kind::Bool:
      return Unexpected::boolean(v.as_bool());
    case JsonValue::Kind::U64:
      return Unexpected::unsigned_int(v.as_u64());
    case JsonValue::Kind::I64:
      return Unexpected::signed_int(v.as_i64());
    case JsonValue::Kind::F64:
      return Unexpected::floating(v.as_f64());
    case JsonValue::Kind::String:
      return Unexpected::str(v.as_string());
    case JsonValue::Kind::Array:
      return Unexpected::seq();
    case JsonValue::Kind::Object:
      return Unexpected::map();
  }
  // Any kind not handled above falls through to null.
  return Unexpected::null();
}

}  // namespace vantorel
