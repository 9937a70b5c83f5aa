/*
 * Exposes two C++ stream objects to Python as heap types that cannot be subclassed or constructed
 * from Python; instances come only from new_instance, which stamps each with the creating thread.
 * Each method wrapper binds its arguments, then takes a Borrow, which checks the receiver's type,
 * rejects calls from any thread but the owner and holds an exclusive flag for the length of the
 * call. make_type builds each type object lazily into its class's cell. dealloc deletes the held
 * object only on its owner thread; on any other thread it leaks the object and reports it.
 */
#include "python/classes.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "convert/warning.h"
#include "python/binding.h"

namespace vantorel::py {

namespace {

// A process-unique id per thread. Unlike pthread ids these are never reused, so an
// object cannot pass as owned by a later thread that got a dead owner's id.
uint64_t current_thread_id() {
  // Starts at 1 so that 0, the owner value of a zero-filled fresh instance, is never a thread's
  // id. Relaxed order is enough because only the uniqueness of each fetched value matters.
  static std::atomic<uint64_t> next{1};
  // Initialised once per thread on its first call; later calls on that thread return the same
  // value.
  thread_local const uint64_t id = next.fetch_add(1, std::memory_order_relaxed);
  return id;
}

// Value of the borrow word while a Borrow holds the object; 0 means free.
constexpr uintptr_t kBorrowed = ~uintptr_t{0};

template <class Held>
struct Instance {
  // Must come first so a PyObject* can be cast to Instance* and back; sizeof this struct is the
  // basic size given in make_type.
  PyObject ob_base;  // what PyObject_HEAD expands to
  // Owned raw pointer, taken from a released unique_ptr and deleted in dealloc on the owner
  // thread.
  Held* held;
  std::atomic<uintptr_t> borrow;
  // Thread id from current_thread_id at creation, compared on every borrow and at dealloc.
  uint64_t owner;
};

// Exclusive access to the held object for the length of one method call.
template <class Class>
class Borrow {
 public:
  explicit Borrow(PyObject* receiver) {
    PyObject* type = Class::type();
    if (!PyObject_TypeCheck(receiver, reinterpret_cast<PyTypeObject*>(type))) {
      std::string text =
          "'" + type_name_of(receiver) + "' object cannot be converted to '" + Class::kName + "'";
      PyErr_SetString(PyExc_TypeError, text.c_str());
      throw PyErrAlreadySet{};
    }
    self_ = reinterpret_cast<Instance<typename Class::Held>*>(receiver);
    // Checked before the flag is touched, so a call from another thread fails without leaving the
    // object marked borrowed.
    if (self_->owner != current_thread_id())
      throw std::runtime_error(std::string(Class::kQualifiedName) +
                               " is unsendable, but sent to another thread");
    uintptr_t expected = 0;
    // Succeeds only when the word is 0. A second Borrow of the same object while one is alive,
    // such as a nested call on the same thread, finds kBorrowed and raises RuntimeError.
    if (!self_->borrow.compare_exchange_strong(expected, kBorrowed)) {
      PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
      throw PyErrAlreadySet{};
    }
  }
  // Runs only for a fully constructed Borrow, so a failed type, thread or flag check never clears
  // a flag that another call holds.
  ~Borrow() { self_->borrow.store(0); }
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;

  typename Class::Held* operator->() const { return self_->held; }

 private:
  Instance<typename Class::Held>* self_ = nullptr;
};

// Installed as tp_new so that calling the class from Python always raises TypeError; instances are
// made only through new_instance.
PyObject* no_constructor(PyTypeObject* type, PyObject*, PyObject*) {
  return guarded([&]() -> PyObject* {
    std::string name = "<unknown>";
    Ref attr(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__"));
    Py_ssize_t size = 0;
    // Falls back to <unknown> when __name__ is missing or not a str; PyErr_Clear drops any lookup
    // error so that the TypeError below is the one left pending.
    const char* text = attr.get() != nullptr && PyUnicode_Check(attr.get())
                           ? PyUnicode_AsUTF8AndSize(attr.get(), &size)
                           : nullptr;
    if (text != nullptr)
      name.assign(text, static_cast<size_t>(size));
    else
      PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "No constructor defined for %s", name.c_str());
    return nullptr;
  });
}

template <class Class>
void dealloc(PyObject* obj) noexcept {
  auto* self = reinterpret_cast<Instance<typename Class::Held>*>(obj);
  PyTypeObject* type = Py_TYPE(obj);
  if (self->owner == current_thread_id()) {
    delete self->held;
  } else {
    // The held state may not be touched off its thread: leak it and say so.
    PyObject *err_type, *err_value, *err_tb;
    // dealloc can run while another exception is pending; it is saved here and restored after the
    // report, so the report neither loses nor replaces it.
    PyErr_Fetch(&err_type, &err_value, &err_tb);
    std::string text = std::string(Class::kQualifiedName) +
                       " is unsendable, but is being dropped on another thread";
    PyErr_SetString(PyExc_RuntimeError, text.c_str());
    // The instance is half gone; its class names the culprit instead.
    PyErr_WriteUnraisable(reinterpret_cast<PyObject*>(type));
    PyErr_Restore(err_type, err_value, err_tb);
  }
  // Destroying the atomic pairs with the placement new in new_instance.
  self->held = nullptr;
  self->borrow.~atomic();
  // The type pointer was read before freeing because obj is gone afterwards; the final DECREF
  // drops the reference that an instance of a heap type holds on its type.
  auto free_slot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_slot(obj);
  Py_DECREF(type);
}

template <class Class>
PyObject* make_type(PyObject*& cell) {
  // Cached per class in cell, so the type is built once and later calls return the same object.
  if (cell != nullptr) return cell;
  static PyType_Slot slots[] = {
      {Py_tp_new, reinterpret_cast<void*>(no_constructor)},
      {Py_tp_dealloc, reinterpret_cast<void*>(dealloc<Class>)},
      {Py_tp_methods, Class::methods},
      {0, nullptr},
  };
  static PyType_Spec spec = {
      Class::kSpecName,
      static_cast<int>(sizeof(Instance<typename Class::Held>)),
      0,
      Py_TPFLAGS_DEFAULT,  // no BASETYPE: the classes cannot be subclassed
      slots,
  };
  // On failure PyErr_Print reports and clears the Python error before the C++ exception is thrown.
  cell = PyType_FromSpec(&spec);
  if (cell == nullptr) {
    PyErr_Print();
    throw std::runtime_error(std::string("failed to create type object for ") + Class::kName);
  }
  return cell;
}

template <class Class>
PyObject* new_instance(std::unique_ptr<typename Class::Held> held) {
  auto* type = reinterpret_cast<PyTypeObject*>(Class::type());
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
  // PyType_GenericAlloc zero-fills the memory, so held, borrow and owner read as zero until they
  // are set below.
  if (alloc == nullptr) alloc = PyType_GenericAlloc;
  PyObject* obj = check(alloc(type, 0));
  auto* self = reinterpret_cast<Instance<typename Class::Held>*>(obj);
  // held is released only after allocation succeeded, so if allocation fails the unique_ptr still
  // owns the object and destroys it.
  self->held = held.release();
  // Zero-filled bytes are not a constructed atomic, so it is built in place; dealloc runs its
  // destructor.
  new (&self->borrow) std::atomic<uintptr_t>(0);
  self->owner = current_thread_id();
  return obj;
}

// ---- PyStreamConverter ----

struct StreamConverterClass {
  using Held = StreamConverter;
  static constexpr const char* kName = "PyStreamConverter";
  // No module of ours: registered like a builtin, which also avoids the interpreter's
  // warning about a type without __module__.
  static constexpr const char* kSpecName = "builtins.PyStreamConverter";
  // Used in the wrong-thread and drop-on-another-thread messages.
  static constexpr const char* kQualifiedName = "_vantorel::PyStreamConverter";
  static PyMethodDef methods[];
  // Filled by make_type on the first call of type().
  static PyObject* cell;
  static PyObject* type() { return make_type<StreamConverterClass>(cell); }
};
PyObject* StreamConverterClass::cell = nullptr;

using StreamBorrow = Borrow<StreamConverterClass>;

constexpr const char* kEventParams[] = {"event_json"};
constexpr Signature kTransformSig{"PyStreamConverter.transform_json_str()", kEventParams, 1, 1};
// Used further down by PyResponseCollector.feed_json_str; both signatures take one required
// argument, event_json.
constexpr Signature kFeedSig{"PyResponseCollector.feed_json_str()", kEventParams, 1, 1};

PyObject* transform_json_str(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
  return guarded([&] {
    PyObject* bound[1];
    bind_arguments(kTransformSig, args, nargs, kwnames, bound);
    // The borrow is taken after argument binding, so a bad argument fails before the receiver is
    // checked or locked.
    StreamBorrow converter(self);
    std::string_view text = str_arg("event_json", bound[0]);
    return new_str(converter->process_event_text(text));
  });
}

PyObject* flush_json_str(PyObject* self, PyObject*) {
  return guarded([&] {
    StreamBorrow converter(self);
    return new_str(converter->finish_text());
  });
}

PyObject* take_warnings_json_str(PyObject* self, PyObject*) {
  return guarded([&] {
    StreamBorrow converter(self);
    std::string out;
    write_conversion_warnings_json(converter->take_warnings(), out);
    return new_str(out);
  });
}

// Each docstring has the form name(...)\n--\n\n, from which CPython reads __text_signature__ for
// introspection.
PyMethodDef StreamConverterClass::methods[] = {
    {"transform_json_str", as_pycfunction(transform_json_str), METH_FASTCALL | METH_KEYWORDS,
     "transform_json_str($self, event_json)\n--\n\n"},
    {"flush_json_str", as_pycfunction(flush_json_str), METH_NOARGS,
     "flush_json_str($self)\n--\n\n"},
    {"take_warnings_json_str", as_pycfunction(take_warnings_json_str), METH_NOARGS,
     "take_warnings_json_str($self)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

// ---- PyResponseCollector ----

struct ResponseCollectorClass {
  using Held = ResponseCollector;
  static constexpr const char* kName = "PyResponseCollector";
  static constexpr const char* kSpecName = "builtins.PyResponseCollector";
  static constexpr const char* kQualifiedName = "_vantorel::PyResponseCollector";
  static PyMethodDef methods[];
  static PyObject* cell;
  static PyObject* type() { return make_type<ResponseCollectorClass>(cell); }
};
PyObject* ResponseCollectorClass::cell = nullptr;

using CollectorBorrow = Borrow<ResponseCollectorClass>;

PyObject* feed_json_str(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames) {
  return guarded([&] {
    PyObject* bound[1];
    bind_arguments(kFeedSig, args, nargs, kwnames, bound);
    CollectorBorrow collector(self);
    std::string_view text = str_arg("event_json", bound[0]);
    collector->push_event_text(text);
    // A method that returns nothing must still return a new reference to None.
    Py_INCREF(Py_None);
    return Py_None;
  });
}

PyObject* finalize_json_str(PyObject* self, PyObject*) {
  return guarded([&] {
    CollectorBorrow collector(self);
    return new_str(collector->finalize());
  });
}

PyMethodDef ResponseCollectorClass::methods[] = {
    {"feed_json_str", as_pycfunction(feed_json_str), METH_FASTCALL | METH_KEYWORDS,
     "feed_json_str($self, event_json)\n--\n\n"},
    {"finalize_json_str", as_pycfunction(finalize_json_str), METH_NOARGS,
     "finalize_json_str($self)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

PyObject* stream_converter_type() { return StreamConverterClass::type(); }
PyObject* response_collector_type() { return ResponseCollectorClass::type(); }

// Ownership of held moves into the Python object.
PyObject* new_py_stream_converter(std::unique_ptr<StreamConverter> held) {
  return new_instance<StreamConverterClass>(std::move(held));
}
PyObject* new_py_response_collector(std::unique_ptr<ResponseCollector> held) {
  return new_instance<ResponseCollectorClass>(std::move(held));
}

}  // namespace vantorel::py
