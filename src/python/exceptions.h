// The module's exception classes and the one place where core errors become Python ones.
#pragma once

#include <Python.h>

#include <string_view>

#include "convert/error.h"

namespace vantorel::py {

// Each class is made once per process on first need; the references are never released.
PyObject* conversion_error_class();
PyObject* invalid_input_error_class();
PyObject* unsupported_conversion_error_class();
PyObject* schema_validation_error_class();

// Sets the pending exception; never throws.
void raise_with_message(PyObject* cls, std::string_view message) noexcept;
void conversion_error_to_py_err(const ConvertError& error) noexcept;
// The panic exception (a BaseException subclass) for internal failures.
void raise_panic(std::string_view message) noexcept;

}  // namespace vantorel::py
