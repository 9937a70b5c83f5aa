// The one error of every conversion, stream converter, collector and decomposer.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "json/error.h"

namespace vantorel {

class ConvertError : public std::exception {
 public:
  enum class Kind : uint8_t { InvalidInput, UnsupportedConversion, SchemaValidation };

  static ConvertError invalid_input(std::string message) {
    return ConvertError(Kind::InvalidInput, std::move(message));
  }
  static ConvertError unsupported(std::string message) {
    return ConvertError(Kind::UnsupportedConversion, std::move(message));
  }
  static ConvertError schema(const JsonError& e) {
    return ConvertError(Kind::SchemaValidation, e.display());
  }

  Kind kind() const { return kind_; }
  // The text the caller sees: the message, or the JSON error's display text.
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  ConvertError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  Kind kind_;
  std::string message_;
};

// Runs a reader or writer; its JSON error becomes SchemaValidation. Errors found in
// an already parsed value carry no position.
template <class F>
decltype(auto) schema_on_json_error(F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const JsonError& e) {
    throw ConvertError::schema(e);
  }
}

}  // namespace vantorel
