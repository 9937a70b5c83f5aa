// The five module-level functions.
#pragma once

#include <Python.h>

namespace vantorel::py {

// Null-terminated, in registration order.
PyMethodDef* module_functions();

}  // namespace vantorel::py
