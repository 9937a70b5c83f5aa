// The module's initialisation: single-phase, made once per process, refused in a
// second interpreter.
#include <Python.h>

#include <atomic>
#include <cstdint>

#include "python/binding.h"
#include "python/classes.h"
#include "python/exceptions.h"
#include "python/functions.h"

namespace vantorel::py {

namespace {

// No module state: everything lives in process-wide cells, which is why a second
// interpreter is refused.
PyModuleDef g_module_def = {
    PyModuleDef_HEAD_INIT, "_vantorel", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Cached module; a repeated initialisation in the same interpreter returns it with a new reference
// instead of building a second module.
PyObject* g_module = nullptr;
// Id of the first interpreter to import the module; -1 means none yet.
std::atomic<int64_t> g_interpreter_id{-1};

void refuse_other_interpreters() {
  int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
  if (id == -1) throw PyErrAlreadySet{};
  int64_t expected = -1;
  // The exchange stores the first id. On a later call it fails and expected holds the stored id,
  // so the same interpreter passes: with 0 stored, id 0 passes and id 1 gets ImportError.
  if (!g_interpreter_id.compare_exchange_strong(expected, id) && expected != id) {
    PyErr_SetString(PyExc_ImportError, "_vantorel does not support sub-interpreters");
    throw PyErrAlreadySet{};
  }
}

// Adds the attribute and appends its name to the module's __all__.
void add_exported(PyObject* module, const char* name, PyObject* value) {
  PyObject* dict = check(PyModule_GetDict(module));
  // Borrowed reference; the module dict keeps the list alive.
  PyObject* all = PyDict_GetItemString(dict, "__all__");
  if (all == nullptr) {
    Ref list(check(PyList_New(0)));
    check_status(PyModule_AddObjectRef(module, "__all__", list.get()));
    all = list.get();
  }
  Ref name_text(check(PyUnicode_FromString(name)));
  check_status(PyList_Append(all, name_text.get()));
  check_status(PyModule_AddObjectRef(module, name, value));
}

void add_exception_classes(PyObject* module) {
  add_exported(module, "ConversionError", conversion_error_class());
  add_exported(module, "InvalidInputError", invalid_input_error_class());
  add_exported(module, "UnsupportedConversionError", unsupported_conversion_error_class());
  add_exported(module, "SchemaValidationError", schema_validation_error_class());
}

void init_python_module(PyObject* module) {
  add_exported(module, "PyStreamConverter", stream_converter_type());
  add_exported(module, "PyResponseCollector", response_collector_type());

  Ref module_name(check(PyModule_GetNameObject(module)));
  for (PyMethodDef* def = module_functions(); def->ml_name != nullptr; ++def) {
    // Each function is bound to the module as its self and gets the module's name as __module__.
    Ref function(check(PyCFunction_NewEx(def, module, module_name.get())));
    add_exported(module, def->ml_name, function.get());
  }

  // The errors submodule exists only as an attribute of this module; the same four class objects
  // are also exported at the top level.
  Ref errors(check(PyModule_New("errors")));
  add_exception_classes(errors.get());
  add_exported(module, "errors", errors.get());
  add_exception_classes(module);
}

PyObject* init() {
  // Checked before the cache, so a second interpreter cannot receive the cached module.
  refuse_other_interpreters();
  if (g_module != nullptr) {
    Py_INCREF(g_module);
    return g_module;
  }
  Ref module(check(PyModule_Create(&g_module_def)));
  init_python_module(module.get());
  g_module = module.get();
  Py_INCREF(g_module);  // the cache's own reference
  // The caller gets the creation reference, and the cache keeps the one taken above.
  return module.release();
}

}  // namespace

}  // namespace vantorel::py

// The entry point CPython looks up by the name PyInit_ followed by the module name.
PyMODINIT_FUNC PyInit__vantorel(void) {
  return vantorel::py::guarded([] { return vantorel::py::init(); });
}
