/*
 * Implements the five module-level functions with one pattern. Each binds its fast-call arguments
 * against a Signature, reads each argument as a string, parses format names into ApiFormat values
 * and calls the core routine. It then returns the resulting text as a Python str or wraps a new
 * streaming object. Every body runs inside guarded, and failures leave as C++ exceptions.
 * g_functions lists the functions with their text-signature docstrings, and module_functions hands
 * that null-terminated table to the module's initialisation.
 */
#include "python/functions.h"

#include <optional>
#include <string>
#include <string_view>

#include "convert/error.h"
#include "convert/format.h"
#include "json/error.h"
#include "python/binding.h"
#include "python/classes.h"
#include "route/router.h"

namespace vantorel::py {

namespace {

// A JSON parse failure in the options becomes a schema ConvertError whose message starts with
// "invalid config:", so it leaves through the conversion-error path rather than as a raw
// JsonError.
ConversionConfig read_config(std::string_view text) {
  try {
    return read_conversion_config(text);
  } catch (const JsonError& e) {
    throw ConvertError::schema(JsonError("invalid config: " + e.display()));
  }
}

constexpr const char* kRequestParams[] = {"payload_json", "source_format", "target_format",
                                          "config_json"};
// Four parameter names, of which the first three are required; config_json defaults to None, as
// the docstring shows.
constexpr Signature kRequestSig{"convert_request_json_str()", kRequestParams, 4, 3};

PyObject* convert_request_json_str(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
  return guarded([&] {
    PyObject* bound[4];
    bind_arguments(kRequestSig, args, nargs, kwnames, bound);
    std::string_view payload = str_arg("payload_json", bound[0]);
    std::string_view source = str_arg("source_format", bound[1]);
    std::string_view target = str_arg("target_format", bound[2]);
    std::optional<std::string_view> config_text = optional_str_arg("config_json", bound[3]);
    // Both format names are parsed before the config, so an unknown format is reported even when
    // the config is also bad.
    ApiFormat from = parse_format_name(source);
    ApiFormat to = parse_format_name(target);
    std::optional<ConversionConfig> config;
    // An empty optional leaves config empty, so the core is called without options.
    if (config_text) config = read_config(*config_text);
    return new_str(convert_request_json(payload, from, to, config));
  });
}

constexpr const char* kResponseParams[] = {"payload_json", "source_format", "target_format"};
constexpr Signature kResponseSig{"convert_response_json_str()", kResponseParams, 3, 3};

PyObject* convert_response_json_str(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
  return guarded([&] {
    PyObject* bound[3];
    bind_arguments(kResponseSig, args, nargs, kwnames, bound);
    std::string_view payload = str_arg("payload_json", bound[0]);
    std::string_view source = str_arg("source_format", bound[1]);
    std::string_view target = str_arg("target_format", bound[2]);
    ApiFormat from = parse_format_name(source);
    ApiFormat to = parse_format_name(target);
    return new_str(convert_response_json(payload, from, to));
  });
}

constexpr const char* kStreamParams[] = {"source_format", "target_format"};
constexpr Signature kStreamSig{"create_response_stream_converter()", kStreamParams, 2, 2};

PyObject* create_response_stream_converter(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) {
  return guarded([&] {
    PyObject* bound[2];
    bind_arguments(kStreamSig, args, nargs, kwnames, bound);
    ApiFormat from = parse_format_name(str_arg("source_format", bound[0]));
    ApiFormat to = parse_format_name(str_arg("target_format", bound[1]));
    // new_py_stream_converter stamps the instance with the calling thread, so every later method
    // call on it must come from this thread.
    return new_py_stream_converter(new_stream_converter(from, to));
  });
}

constexpr const char* kCollectorParams[] = {"format"};
constexpr Signature kCollectorSig{"create_response_collector()", kCollectorParams, 1, 1};

PyObject* create_response_collector(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
  return guarded([&] {
    PyObject* bound[1];
    bind_arguments(kCollectorSig, args, nargs, kwnames, bound);
    ApiFormat format = parse_format_name(str_arg("format", bound[0]));
    return new_py_response_collector(new_response_collector(format));
  });
}

constexpr const char* kDecomposeParams[] = {"response_json", "format"};
constexpr Signature kDecomposeSig{"decompose_response_to_stream_json_str()", kDecomposeParams, 2,
                                  2};

PyObject* decompose_response_to_stream_json_str(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                                PyObject* kwnames) {
  return guarded([&] {
    PyObject* bound[2];
    bind_arguments(kDecomposeSig, args, nargs, kwnames, bound);
    std::string_view payload = str_arg("response_json", bound[0]);
    ApiFormat format = parse_format_name(str_arg("format", bound[1]));
    return new_str(decompose_response_json(payload, format));
  });
}

constexpr int kFastKeywords = METH_FASTCALL | METH_KEYWORDS;

// The module adds the functions and lists them in __all__ in this order; the all-null entry ends
// the table.
PyMethodDef g_functions[] = {
    {"convert_request_json_str", as_pycfunction(convert_request_json_str), kFastKeywords,
     "convert_request_json_str(payload_json, source_format, target_format, config_json=None)"
     "\n--\n\n"},
    {"convert_response_json_str", as_pycfunction(convert_response_json_str), kFastKeywords,
     "convert_response_json_str(payload_json, source_format, target_format)\n--\n\n"},
    {"create_response_stream_converter", as_pycfunction(create_response_stream_converter),
     kFastKeywords, "create_response_stream_converter(source_format, target_format)\n--\n\n"},
    {"create_response_collector", as_pycfunction(create_response_collector), kFastKeywords,
     "create_response_collector(format)\n--\n\n"},
    {"decompose_response_to_stream_json_str", as_pycfunction(decompose_response_to_stream_json_str),
     kFastKeywords, "decompose_response_to_stream_json_str(response_json, format)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Returns the table itself; the function objects made from it keep pointers to its entries, so it
// must stay alive and unchanged.
PyMethodDef* module_functions() { return g_functions; }

}  // namespace vantorel::py
