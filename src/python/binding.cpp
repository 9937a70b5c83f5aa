/*
 * Binds the arguments of a vectorcall-style call to a Signature's parameter slots and converts str
 * arguments, raising TypeError texts worded like the interpreter's own. Positional values fill the
 * first slots, keywords are matched to slots by name, and then the required slots are checked.
 * Each failure sets a pending Python exception and throws PyErrAlreadySet, which guarded turns
 * into a NULL return. Successful binding leaves borrowed references in out, and str_arg hands back
 * views into the argument objects.
 */
#include "python/binding.h"

#include <string>
#include <vector>

namespace vantorel::py {

namespace {

// Uses exact wording when every parameter is required and range wording otherwise; with count 3,
// required 1 and 4 given the text is "f() takes from 1 to 3 positional arguments but 4 were
// given".
[[noreturn]] void raise_too_many_positional(const Signature& sig, Py_ssize_t given) {
  const char* verb = given == 1 ? "was" : "were";
  if (sig.required == sig.count) {
    PyErr_Format(PyExc_TypeError, "%s takes %zd positional arguments but %zd %s given",
                 sig.callable, sig.count, given, verb);
  } else {
    PyErr_Format(PyExc_TypeError, "%s takes from %zd to %zd positional arguments but %zd %s given",
                 sig.callable, sig.required, sig.count, given, verb);
  }
  throw PyErrAlreadySet{};
}

// 'a' / 'a' and 'b' / 'a', 'b', and 'c'
std::string quoted_name_list(const std::vector<const char*>& names) {
  // Joins the names as 'a' and 'b' for two names, and as 'a', 'b', and 'c' for three or more.
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      if (names.size() == 2)
        out += " and ";
      else if (i + 1 == names.size())
        out += ", and ";
      else
        out += ", ";
    }
    out += '\'';
    out += names[i];
    out += '\'';
  }
  return out;
}

[[noreturn]] void raise_missing(const Signature& sig, const std::vector<const char*>& missing) {
  // For two missing slots named a and b this gives "f() missing 2 required positional arguments:
  // 'a' and 'b'".
  std::string text = std::string(sig.callable) + " missing " + std::to_string(missing.size()) +
                     " required positional " + (missing.size() == 1 ? "argument" : "arguments") +
                     ": " + quoted_name_list(missing);
  PyErr_SetString(PyExc_TypeError, text.c_str());
  throw PyErrAlreadySet{};
}

}  // namespace

void bind_arguments(const Signature& sig, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, PyObject** out) {
  // Too many positionals is reported before any keyword is looked at, so it wins over a bad
  // keyword in the same call.
  if (nargs > sig.count) raise_too_many_positional(sig, nargs);
  // Every slot starts as nullptr unless given positionally; the duplicate check and the missing
  // scan below rely on nullptr meaning "not given".
  for (Py_ssize_t i = 0; i < sig.count; ++i) out[i] = i < nargs ? args[i] : nullptr;

  if (kwnames != nullptr) {
    // In the vectorcall layout the keyword values follow the positional ones in args, which is why
    // the k-th name's value is args[nargs + k].
    Py_ssize_t nkw = PyTuple_Size(kwnames);
    for (Py_ssize_t k = 0; k < nkw; ++k) {
      PyObject* name = PyTuple_GetItem(kwnames, k);
      Py_ssize_t slot = -1;
      for (Py_ssize_t i = 0; i < sig.count; ++i) {
        if (PyUnicode_CompareWithASCIIString(name, sig.params[i]) == 0) {
          slot = i;
          break;
        }
      }
      if (slot < 0) {
        PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%U'", sig.callable,
                     name);
        throw PyErrAlreadySet{};
      }
      // Catches a keyword naming a slot already filled, either positionally or by an earlier
      // keyword.
      if (out[slot] != nullptr) {
        PyErr_Format(PyExc_TypeError, "%s got multiple values for argument '%s'", sig.callable,
                     sig.params[slot]);
        throw PyErrAlreadySet{};
      }
      out[slot] = args[nargs + k];
    }
  }

  std::vector<const char*> missing;
  // Only the first `required` slots are checked, and every gap is collected so the message names
  // all missing parameters in parameter order.
  for (Py_ssize_t i = 0; i < sig.required; ++i)
    if (out[i] == nullptr) missing.push_back(sig.params[i]);
  if (!missing.empty()) raise_missing(sig, missing);
}

std::string type_name_of(PyObject* obj) {
  // Any failure here, such as a missing attribute, a non-str value or a failed encoding, has its
  // error cleared and gives "<unknown>".
  Ref name(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(obj)), "__qualname__"));
  if (name.get() != nullptr && PyUnicode_Check(name.get())) {
    Py_ssize_t size = 0;
    if (const char* text = PyUnicode_AsUTF8AndSize(name.get(), &size))
      return std::string(text, static_cast<size_t>(size));
  }
  PyErr_Clear();
  return "<unknown>";
}

void raise_argument_type_error(const char* name, const std::string& why) {
  // Every step goes through check, so a failed allocation throws with its own error pending, while
  // the Refs drop whatever was already built.
  Ref why_text(check(PyUnicode_FromStringAndSize(why.data(), static_cast<Py_ssize_t>(why.size()))));
  Ref cause(check(PyObject_CallFunctionObjArgs(PyExc_TypeError, why_text.get(), nullptr)));
  Ref text(check(PyUnicode_FromFormat("argument '%s': %U", name, why_text.get())));
  Ref error(check(PyObject_CallFunctionObjArgs(PyExc_TypeError, text.get(), nullptr)));
  // PyException_SetCause takes over the reference it is given, so the cause is released from its
  // Ref instead of being dropped twice.
  PyException_SetCause(error.get(), cause.release());
  PyErr_SetObject(PyExc_TypeError, error.get());
  throw PyErrAlreadySet{};
}

std::string_view str_arg(const char* name, PyObject* value) {
  if (!PyUnicode_Check(value))
    raise_argument_type_error(name,
                              "'" + type_name_of(value) + "' object cannot be converted to 'str'");
  Py_ssize_t size = 0;
  // A lone surrogate cannot be encoded: the interpreter's UnicodeEncodeError goes out unchanged.
  const char* text = PyUnicode_AsUTF8AndSize(value, &size);
  if (text == nullptr) throw PyErrAlreadySet{};
  return {text, static_cast<size_t>(size)};
}

std::optional<std::string_view> optional_str_arg(const char* name, PyObject* value) {
  // nullptr is how bind_arguments marks a parameter that was not given.
  if (value == nullptr || value == Py_None) return std::nullopt;
  return str_arg(name, value);
}

PyObject* new_str(std::string_view text) {
  // The result is a new reference the caller owns; on failure check throws with the interpreter's
  // error pending.
  return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

}  // namespace vantorel::py
