// The interpreter edge shared by every entry point: owned references, the guard that
// keeps C++ exceptions out of the interpreter, argument binding and str conversion.
#pragma once

#include <Python.h>

#include <optional>
#include <string>
#include <string_view>

namespace vantorel::py {

// Thrown once a Python exception is pending; the guard then just reports failure.
struct PyErrAlreadySet {};

// Throws PyErrAlreadySet when a C API call returned NULL.
inline PyObject* check(PyObject* result) {
  if (result == nullptr) throw PyErrAlreadySet{};
  return result;
}
inline void check_status(int status) {
  if (status < 0) throw PyErrAlreadySet{};
}

// Owns one strong reference.
class Ref {
 public:
  Ref() = default;
  explicit Ref(PyObject* p) : p_(p) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Py_XDECREF(p_); }
  PyObject* get() const { return p_; }
  PyObject* release() {
    PyObject* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  PyObject* p_ = nullptr;
};

// Sets the Python exception for the C++ exception being handled. Call only inside a catch block.
void raise_current_exception() noexcept;

// Runs an entry point's body. No C++ exception leaves: each is turned into a Python exception
// and the error indicator (NULL) is returned instead.
template <class Body>
PyObject* guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    raise_current_exception();
    return nullptr;
  }
}

// What a function or method accepts, for binding and for the arity texts.
struct Signature {
  const char* callable;  // "name()" or "Class.method()"
  const char* const* params;
  Py_ssize_t count;
  Py_ssize_t required;  // the first `required` parameters have no default
};

// Fills out[0..count) with borrowed references, nullptr for parameters not given.
// Raises TypeError with the binding texts and throws PyErrAlreadySet on an arity fault.
void bind_arguments(const Signature& sig, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, PyObject** out);

// The UTF-8 text of a str argument, valid while the argument lives.
std::string_view str_arg(const char* name, PyObject* value);
// As str_arg, except that a missing argument or None gives nullopt.
std::optional<std::string_view> optional_str_arg(const char* name, PyObject* value);

// Raises TypeError "argument '{name}': {why}" with the plain TypeError attached as its cause.
[[noreturn]] void raise_argument_type_error(const char* name, const std::string& why);

// The qualified name of an object's type, for error texts.
std::string type_name_of(PyObject* obj);

// A new str from UTF-8 text.
PyObject* new_str(std::string_view text);

// Registers a function pointer of any calling convention in a PyMethodDef.
template <class F>
PyCFunction as_pycfunction(F* f) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

}  // namespace vantorel::py
