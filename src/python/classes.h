// PyStreamConverter and PyResponseCollector: heap types that each own one running
// stream conversion or collection.
#pragma once

#include <Python.h>

#include <memory>

#include "collect/response_collector.h"
#include "stream/stream_converter.h"

namespace vantorel::py {

// The type objects, made once per process on first use.
PyObject* stream_converter_type();
PyObject* response_collector_type();

// New instances owned by the calling thread. On failure the held object is destroyed.
PyObject* new_py_stream_converter(std::unique_ptr<StreamConverter> held);
PyObject* new_py_response_collector(std::unique_ptr<ResponseCollector> held);

}  // namespace vantorel::py
