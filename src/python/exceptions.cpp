/*
 * Creates the module's exception classes lazily in process-wide cells and turns C++ exceptions
 * into pending Python errors. The conversion classes form a hierarchy under ValueError:
 * ConversionErrorPy is the base, and its three subclasses name it as their base, so asking for any
 * subclass creates the parent too. raise_current_exception rethrows the active exception and picks
 * the class by its C++ type. Anything unexpected becomes the panic exception, which derives from
 * BaseException, so a plain except Exception does not catch it.
 */
#include "python/exceptions.h"

#include <exception>
#include <stdexcept>

#include "json/error.h"
#include "python/binding.h"

namespace vantorel::py {

namespace {

PyObject* g_conversion_error = nullptr;
PyObject* g_invalid_input_error = nullptr;
PyObject* g_unsupported_conversion_error = nullptr;
PyObject* g_schema_validation_error = nullptr;
PyObject* g_panic_exception = nullptr;

// Returns the cached class or creates it once; on failure it clears the Python error and throws
// instead.
PyObject* exception_class(PyObject*& cell, const char* full_name, PyObject* base) {
  if (cell == nullptr) {
    cell = PyErr_NewException(full_name, base, nullptr);
    if (cell == nullptr) {
      PyErr_Clear();
      throw std::runtime_error("Failed to initialize new exception type.");
    }
  }
  return cell;
}

}  // namespace

PyObject* conversion_error_class() {
  return exception_class(g_conversion_error, "_vantorel.ConversionErrorPy", PyExc_ValueError);
}
PyObject* invalid_input_error_class() {
  return exception_class(g_invalid_input_error, "_vantorel.InvalidInputError",
                         conversion_error_class());
}
PyObject* unsupported_conversion_error_class() {
  return exception_class(g_unsupported_conversion_error, "_vantorel.UnsupportedConversionError",
                         conversion_error_class());
}
PyObject* schema_validation_error_class() {
  return exception_class(g_schema_validation_error, "_vantorel.SchemaValidationError",
                         conversion_error_class());
}

void raise_with_message(PyObject* cls, std::string_view message) noexcept {
  // Core texts echo caller input, which is valid UTF-8; "replace" only guards against a bug.
  PyObject* text =
      PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace");
  // If decoding fails, its own error stays pending and no class is raised.
  if (text == nullptr) return;
  PyErr_SetObject(cls, text);
  Py_DECREF(text);
}

void conversion_error_to_py_err(const ConvertError& error) noexcept {
  try {
    PyObject* cls = nullptr;
    switch (error.kind()) {
      case ConvertError::Kind::InvalidInput:
        cls = invalid_input_error_class();
        break;
      case ConvertError::Kind::UnsupportedConversion:
        cls = unsupported_conversion_error_class();
        break;
      case ConvertError::Kind::SchemaValidation:
        cls = schema_validation_error_class();
        break;
    }
    raise_with_message(cls, error.message());
  } catch (const std::exception& e) {
    // Failure to create a class becomes a panic instead of escaping this noexcept function.
    raise_panic(e.what());
  }
}

void raise_panic(std::string_view message) noexcept {
  if (g_panic_exception == nullptr) {
    g_panic_exception =
        PyErr_NewException("_vantorel.PanicException", PyExc_BaseException, nullptr);
    if (g_panic_exception == nullptr) return;  // its own error (memory) stays pending
  }
  raise_with_message(g_panic_exception, message);
}

void raise_current_exception() noexcept {
  try {
    // Rethrows the active exception, so this must be called inside a catch handler; with none
    // active, throw; calls std::terminate.
    throw;
  } catch (const PyErrAlreadySet&) {
  } catch (const ConvertError& e) {
    conversion_error_to_py_err(e);
  } catch (const JsonError& e) {
    // Only event and option texts reach here unconverted; both count as schema faults.
    try {
      raise_with_message(schema_validation_error_class(), e.display());
    } catch (const std::exception& inner) {
      raise_panic(inner.what());
    }
  } catch (const std::exception& e) {
    raise_panic(e.what());
  } catch (...) {
    raise_panic("internal failure without a message");
  }
}

}  // namespace vantorel::py
