"""The module's edge: import, classes, exceptions, argument binding and error mapping."""

import gc
import importlib
import inspect
import json
import subprocess
import sys
import threading

import pytest

import _vantorel as v
from helpers import CC, FORMATS, OR, raised

SUPPORTED = "Supported formats: open_responses, openai_chat_completions, anthropic_messages"
REQUEST = '{"model":"m","input":"hi"}'
REQUEST_ENVELOPE = '{"value":{"input":"hi","model":"m"},"warnings":[]}'

EXPORTED = [
    "PyStreamConverter",
    "PyResponseCollector",
    "convert_request_json_str",
    "convert_response_json_str",
    "create_response_stream_converter",
    "create_response_collector",
    "decompose_response_to_stream_json_str",
    "errors",
    "ConversionError",
    "InvalidInputError",
    "UnsupportedConversionError",
    "SchemaValidationError",
]
ERROR_NAMES = EXPORTED[8:]
CLASSES = [v.PyStreamConverter, v.PyResponseCollector]


def stream_converter():
    return v.create_response_stream_converter(CC, OR)


def collector():
    return v.create_response_collector(OR)


def transform(converter, event):
    return converter.transform_json_str(event)


def feed(collector, event):
    return collector.feed_json_str(event)


def run_in_thread(fn):
    """Runs fn on a new thread; returns (type, message) of what it raised, or None.

    Only plain values leave the thread: a kept exception would hold its frames, and with
    them the object under test, in a cycle that the collector may free on any thread.
    """
    caught = []

    def target():
        try:
            fn()
        except BaseException as e:  # the panic exception is not an Exception
            caught.append((type(e), str(e)))

    # Garbage left by earlier tests (converters in reference cycles) must not be
    # collected on that thread, where dropping it is reported.
    gc.collect()
    t = threading.Thread(target=target)
    t.start()
    t.join()
    return caught[0] if caught else None


# ---- module ----


def test_module_exports_in_order():
    assert v.__all__ == EXPORTED
    assert v.errors.__all__ == ERROR_NAMES
    assert v.__name__ == "_vantorel"
    assert v.__doc__ == ""
    for name in EXPORTED:
        assert hasattr(v, name)


def test_panic_exception_is_not_exported():
    assert not any("Panic" in name for name in dir(v))


def test_errors_submodule_is_an_attribute_only():
    assert v.errors.__name__ == "errors"
    assert "_vantorel.errors" not in sys.modules
    assert "errors" not in sys.modules or sys.modules["errors"] is not v.errors
    with pytest.raises(ModuleNotFoundError):
        importlib.import_module("_vantorel.errors")


@pytest.mark.parametrize("name", ERROR_NAMES)
def test_errors_submodule_holds_the_same_classes(name):
    assert getattr(v.errors, name) is getattr(v, name)


def test_import_emits_no_warning():
    result = subprocess.run(
        [sys.executable, "-W", "error", "-c", "import _vantorel"], capture_output=True, text=True
    )
    assert result.returncode == 0, result.stderr


def test_reimport_returns_the_same_module():
    original = sys.modules.pop("_vantorel")
    try:
        again = importlib.import_module("_vantorel")
        assert again is original
    finally:
        sys.modules["_vantorel"] = original


def test_sub_interpreter_is_refused():
    interpreters = pytest.importorskip("_xxsubinterpreters")
    interp = interpreters.create()
    try:
        with pytest.raises(interpreters.RunFailedError, match="ImportError.*sub-?interpreters"):
            interpreters.run_string(interp, "import _vantorel")
    finally:
        interpreters.destroy(interp)


# ---- exception classes ----


@pytest.mark.parametrize(
    ("attr", "name", "base"),
    [
        ("ConversionError", "ConversionErrorPy", ValueError),
        ("InvalidInputError", "InvalidInputError", v.ConversionError),
        ("UnsupportedConversionError", "UnsupportedConversionError", v.ConversionError),
        ("SchemaValidationError", "SchemaValidationError", v.ConversionError),
    ],
)
def test_exception_class(attr, name, base):
    cls = getattr(v, attr)
    assert cls.__name__ == name
    assert cls.__qualname__ == name
    assert cls.__module__ == "_vantorel"
    assert cls.__bases__ == (base,)
    assert cls.__doc__ is None
    e = cls("some text")
    assert str(e) == "some text"
    assert e.args == ("some text",)


def test_exception_subclasses_are_siblings():
    subclasses = [v.InvalidInputError, v.UnsupportedConversionError, v.SchemaValidationError]
    for a in subclasses:
        for b in subclasses:
            assert issubclass(a, b) == (a is b)


# ---- classes ----


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_class_shape(cls):
    assert cls.__bases__ == (object,)
    assert cls.__doc__ is None
    assert cls.__dictoffset__ == 0
    assert cls.__weakrefoffset__ == 0
    assert cls.__module__ == "builtins"
    assert cls.__qualname__ == cls.__name__


@pytest.mark.parametrize(
    ("cls", "methods"),
    [
        (v.PyStreamConverter, {"transform_json_str", "flush_json_str", "take_warnings_json_str"}),
        (v.PyResponseCollector, {"feed_json_str", "finalize_json_str"}),
    ],
    ids=["PyStreamConverter", "PyResponseCollector"],
)
def test_class_methods(cls, methods):
    assert {name for name in vars(cls) if not name.startswith("__")} == methods


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_no_constructor(cls):
    message = f"No constructor defined for {cls.__name__}"
    with pytest.raises(TypeError) as info:
        cls()
    assert str(info.value) == message
    with pytest.raises(TypeError) as info:
        cls.__new__(cls)
    assert str(info.value) == message


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_not_subclassable(cls):
    with pytest.raises(TypeError, match="not an acceptable base type"):
        type("Sub", (cls,), {})


# ---- doc texts ----


@pytest.mark.parametrize(
    ("fn", "signature"),
    [
        (
            v.convert_request_json_str,
            "(payload_json, source_format, target_format, config_json=None)",
        ),
        (v.convert_response_json_str, "(payload_json, source_format, target_format)"),
        (v.create_response_stream_converter, "(source_format, target_format)"),
        (v.create_response_collector, "(format)"),
        (v.decompose_response_to_stream_json_str, "(response_json, format)"),
        (v.PyStreamConverter.transform_json_str, "($self, event_json)"),
        (v.PyStreamConverter.flush_json_str, "($self)"),
        (v.PyStreamConverter.take_warnings_json_str, "($self)"),
        (v.PyResponseCollector.feed_json_str, "($self, event_json)"),
        (v.PyResponseCollector.finalize_json_str, "($self)"),
    ],
    ids=lambda x: getattr(x, "__qualname__", None),
)
def test_text_signatures(fn, signature):
    assert fn.__text_signature__ == signature
    assert fn.__doc__ is None


def test_functions_belong_to_the_module():
    assert v.convert_request_json_str.__module__ == "_vantorel"
    assert v.convert_request_json_str.__self__ is v
    assert str(inspect.signature(v.convert_request_json_str)) == (
        "(payload_json, source_format, target_format, config_json=None)"
    )


# ---- argument binding ----


@pytest.mark.parametrize(
    ("call", "message"),
    [
        (
            lambda: v.convert_request_json_str(REQUEST, "open_responses"),
            "convert_request_json_str() missing 1 required positional argument: 'target_format'",
        ),
        (
            lambda: v.convert_request_json_str(),
            "convert_request_json_str() missing 3 required positional arguments: "
            "'payload_json', 'source_format', and 'target_format'",
        ),
        (
            lambda: v.convert_response_json_str(REQUEST),
            "convert_response_json_str() missing 2 required positional arguments: "
            "'source_format' and 'target_format'",
        ),
        (
            lambda: v.decompose_response_to_stream_json_str(format="open_responses"),
            "decompose_response_to_stream_json_str() missing 1 required positional argument: "
            "'response_json'",
        ),
        (
            lambda: v.convert_request_json_str("a", "b", "c", "d", "e"),
            "convert_request_json_str() takes from 3 to 4 positional arguments but 5 were given",
        ),
        (
            lambda: v.create_response_collector("open_responses", "open_responses"),
            "create_response_collector() takes 1 positional arguments but 2 were given",
        ),
        (
            lambda: v.create_response_stream_converter("a", "b", "c"),
            "create_response_stream_converter() takes 2 positional arguments but 3 were given",
        ),
        (
            lambda: v.create_response_collector(fmt="open_responses"),
            "create_response_collector() got an unexpected keyword argument 'fmt'",
        ),
        (
            lambda: v.create_response_collector("open_responses", format="open_responses"),
            "create_response_collector() got multiple values for argument 'format'",
        ),
        (
            lambda: v.convert_response_json_str(REQUEST, "a", "b", source_format="c"),
            "convert_response_json_str() got multiple values for argument 'source_format'",
        ),
        # Too many positional arguments come before keyword faults, which come before
        # missing ones, which come before argument types.
        (
            lambda: v.create_response_collector(1, 2, fmt=3),
            "create_response_collector() takes 1 positional arguments but 2 were given",
        ),
        (
            lambda: v.convert_request_json_str(1, bogus=2),
            "convert_request_json_str() got an unexpected keyword argument 'bogus'",
        ),
        (
            lambda: v.create_response_stream_converter(1),
            "create_response_stream_converter() missing 1 required positional argument: "
            "'target_format'",
        ),
        (
            lambda: stream_converter().transform_json_str(),
            "PyStreamConverter.transform_json_str() missing 1 required positional argument: "
            "'event_json'",
        ),
        (
            lambda: stream_converter().transform_json_str("{}", "{}"),
            "PyStreamConverter.transform_json_str() takes 1 positional arguments but 2 were given",
        ),
        (
            lambda: collector().feed_json_str(event="{}"),
            "PyResponseCollector.feed_json_str() got an unexpected keyword argument 'event'",
        ),
    ],
)
def test_binding_errors(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert type(info.value) is TypeError
    assert str(info.value) == message


@pytest.mark.parametrize(
    ("call", "param", "type_name"),
    [
        (lambda: v.create_response_collector(1), "format", "int"),
        (lambda: v.create_response_collector(format=None), "format", "NoneType"),
        (lambda: v.convert_request_json_str(b"{}", 2, 3), "payload_json", "bytes"),
        (lambda: v.convert_request_json_str(REQUEST, 2, 3), "source_format", "int"),
        # Every argument is turned into text before any format name is parsed.
        (lambda: v.convert_request_json_str(REQUEST, "bad", "bad", 5), "config_json", "int"),
        (lambda: v.convert_response_json_str(REQUEST, "bad", 3.5), "target_format", "float"),
        (lambda: v.decompose_response_to_stream_json_str([], "bad"), "response_json", "list"),
        (lambda: stream_converter().transform_json_str({}), "event_json", "dict"),
        (lambda: collector().feed_json_str(event_json=0), "event_json", "int"),
    ],
)
def test_non_str_argument(call, param, type_name):
    with pytest.raises(TypeError) as info:
        call()
    reason = f"'{type_name}' object cannot be converted to 'str'"
    assert str(info.value) == f"argument '{param}': {reason}"
    assert type(info.value.__cause__) is TypeError
    assert str(info.value.__cause__) == reason


@pytest.mark.parametrize(
    ("make", "method"),
    [
        (stream_converter, "flush_json_str"),
        (stream_converter, "take_warnings_json_str"),
        (collector, "finalize_json_str"),
    ],
)
def test_no_argument_methods_refuse_arguments(make, method):
    obj = make()
    with pytest.raises(TypeError) as info:
        getattr(obj, method)(1)
    assert str(info.value) == f"{type(obj).__name__}.{method}() takes no arguments (1 given)"


def test_method_through_the_class_checks_the_receiver():
    with pytest.raises(TypeError):
        v.PyStreamConverter.flush_json_str(collector())


@pytest.mark.parametrize(
    "call",
    [
        lambda: v.convert_request_json_str("\ud800", "open_responses", "open_responses"),
        lambda: v.create_response_collector("open_\udc80responses"),
        lambda: stream_converter().transform_json_str('{"a":"\udfff"}'),
    ],
)
def test_lone_surrogate_raises_the_encoding_error(call):
    with pytest.raises(UnicodeEncodeError) as info:
        call()
    assert "argument" not in str(info.value)


class Text(str):
    pass


def test_str_subclass_is_accepted():
    out = v.convert_request_json_str(Text(REQUEST), Text("open_responses"), "open_responses")
    assert out == REQUEST_ENVELOPE


@pytest.mark.parametrize(
    "call",
    [
        lambda: v.convert_request_json_str(REQUEST, "open_responses", "open_responses"),
        lambda: v.convert_request_json_str(REQUEST, "open_responses", "open_responses", None),
        lambda: v.convert_request_json_str(REQUEST, "open_responses", "open_responses", "{}"),
        lambda: v.convert_request_json_str(
            config_json=None,
            target_format="open_responses",
            source_format="open_responses",
            payload_json=REQUEST,
        ),
    ],
)
def test_config_json_absent_none_or_empty(call):
    assert call() == REQUEST_ENVELOPE


# ---- format names and options ----


@pytest.mark.parametrize(
    ("call", "name"),
    [
        (lambda: v.convert_request_json_str(REQUEST, "bad_source", "bad_target"), "bad_source"),
        (
            lambda: v.convert_request_json_str("{", "open_responses", "Open_Responses"),
            "Open_Responses",
        ),
        # A bad format name comes before a bad config.
        (lambda: v.convert_request_json_str(REQUEST, "open_responses", "x", "{"), "x"),
        (
            lambda: v.convert_response_json_str("{", " open_responses", "open_responses"),
            " open_responses",
        ),
        (
            lambda: v.create_response_stream_converter("anthropic_messages", "anthropic"),
            "anthropic",
        ),
        (lambda: v.create_response_stream_converter("nope", "nope"), "nope"),
        (lambda: v.create_response_collector(""), ""),
        (lambda: v.decompose_response_to_stream_json_str("{", "openai"), "openai"),
    ],
)
def test_unknown_format_name(call, name):
    assert raised(v.InvalidInputError, call) == f"unknown format name: {name}. {SUPPORTED}"


@pytest.mark.parametrize(
    ("config", "message"),
    [
        ("", "invalid config: EOF while parsing a value at line 1 column 0"),
        ("{", "invalid config: EOF while parsing an object at line 1 column 1"),
        ("{} x", "invalid config: trailing characters at line 1 column 4"),
        (
            "null",
            "invalid config: invalid type: null, expected struct ConversionConfig"
            " at line 1 column 4",
        ),
    ],
)
def test_invalid_config(config, message):
    # The options are read for every pair and before the payload, which is broken here too.
    convert = v.convert_request_json_str
    assert raised(v.SchemaValidationError, convert, "{", OR, OR, config) == message


@pytest.mark.parametrize("fmt", FORMATS)
def test_same_format_stream_is_refused(fmt):
    assert (
        raised(v.UnsupportedConversionError, v.create_response_stream_converter, fmt, fmt)
        == f"unsupported stream conversion: {fmt} -> {fmt}"
    )


# ---- stream converter and collector at the edge ----


@pytest.mark.parametrize(
    ("source", "target"),
    [(s, t) for s in FORMATS for t in FORMATS if s != t],
)
def test_new_stream_converter_has_no_warnings(source, target):
    converter = v.create_response_stream_converter(source, target)
    assert type(converter) is v.PyStreamConverter
    assert converter.take_warnings_json_str() == "[]"


@pytest.mark.parametrize("fmt", FORMATS)
def test_new_collector(fmt):
    assert type(v.create_response_collector(fmt)) is v.PyResponseCollector


@pytest.mark.parametrize(
    "feed",
    [
        lambda text: stream_converter().transform_json_str(text),
        lambda text: collector().feed_json_str(text),
    ],
    ids=["transform_json_str", "feed_json_str"],
)
def test_event_text_that_is_not_json(feed):
    assert (
        raised(v.SchemaValidationError, feed, "{")
        == "EOF while parsing an object at line 1 column 1"
    )


@pytest.mark.parametrize(
    ("feed", "expected"),
    [
        (
            lambda text: stream_converter().transform_json_str(text),
            "struct ChatCompletionsStreamChunk",
        ),
        (
            lambda text: v.create_response_stream_converter(
                "open_responses", "openai_chat_completions"
            ).transform_json_str(text),
            "internally tagged enum OpenResponsesStreamEvent",
        ),
        (
            lambda text: v.create_response_collector("openai_chat_completions").feed_json_str(text),
            "struct ChatCompletionsStreamChunk",
        ),
        (
            lambda text: collector().feed_json_str(text),
            "internally tagged enum OpenResponsesStreamEvent",
        ),
    ],
)
def test_event_value_that_is_not_an_event_has_no_position(feed, expected):
    # The value was already parsed, so the fault has no place in the text.
    assert (
        raised(v.SchemaValidationError, feed, " 5 ")
        == f"invalid type: integer `5`, expected {expected}"
    )


def test_converter_stays_usable_after_a_bad_event():
    converter = stream_converter()
    with pytest.raises(v.SchemaValidationError):
        converter.transform_json_str("{")
    json.loads(converter.flush_json_str())
    assert converter.take_warnings_json_str() == "[]"


def reentering_type(reenter, seen):
    """A class whose name lookup calls back into the module, as a bad-argument text is built."""

    class Meta(type):
        def __getattribute__(cls, name):
            if name == "__qualname__":
                try:
                    reenter()
                except RuntimeError as e:
                    seen.append(str(e))
            return super().__getattribute__(name)

    return Meta("Odd", (), {})


@pytest.mark.parametrize(
    ("make", "outer", "inner"),
    [
        (stream_converter, transform, lambda o: o.transform_json_str("{}")),
        (stream_converter, transform, lambda o: o.take_warnings_json_str()),
        (collector, feed, lambda o: o.finalize_json_str()),
    ],
)
def test_reentrant_call_is_refused(make, outer, inner):
    obj = make()
    seen = []
    odd = reentering_type(lambda: inner(obj), seen)()
    with pytest.raises(TypeError, match="^argument 'event_json': '.*Odd' object cannot be"):
        outer(obj, odd)
    assert seen == ["Already borrowed"]


def test_borrow_is_released_after_a_failed_call():
    converter = stream_converter()
    with pytest.raises(TypeError):
        converter.transform_json_str(reentering_type(lambda: None, [])())
    assert converter.take_warnings_json_str() == "[]"


# ---- threads ----

FOREIGN_CALLS = [
    ("PyStreamConverter", stream_converter, lambda o: o.transform_json_str("{}")),
    ("PyStreamConverter", stream_converter, lambda o: o.transform_json_str(5)),
    ("PyStreamConverter", stream_converter, lambda o: o.flush_json_str()),
    ("PyStreamConverter", stream_converter, lambda o: o.take_warnings_json_str()),
    ("PyResponseCollector", collector, lambda o: o.feed_json_str("{")),
    ("PyResponseCollector", collector, lambda o: o.finalize_json_str()),
]


@pytest.mark.parametrize(("cls_name", "make", "call"), FOREIGN_CALLS)
def test_call_from_another_thread_panics(cls_name, make, call):
    obj = make()
    error_type, message = run_in_thread(lambda: call(obj))
    assert error_type.__name__ == "PanicException"
    assert error_type.__module__ == "_vantorel"
    assert issubclass(error_type, BaseException)
    assert not issubclass(error_type, Exception)
    assert message == f"_vantorel::{cls_name} is unsendable, but sent to another thread"


def test_binding_comes_before_the_thread_check():
    converter = stream_converter()
    error_type, message = run_in_thread(lambda: converter.transform_json_str())
    assert error_type is TypeError
    assert "missing 1 required positional argument" in message


def test_owner_thread_can_still_use_the_object():
    converter = stream_converter()
    assert run_in_thread(converter.flush_json_str)[0].__name__ == "PanicException"
    assert converter.take_warnings_json_str() == "[]"


@pytest.mark.parametrize(
    ("cls", "make"),
    [(v.PyStreamConverter, stream_converter), (v.PyResponseCollector, collector)],
    ids=["PyStreamConverter", "PyResponseCollector"],
)
def test_drop_on_another_thread_is_reported(monkeypatch, cls, make):
    reports = []
    monkeypatch.setattr(
        sys, "unraisablehook", lambda u: reports.append((u.exc_type, str(u.exc_value), u.object))
    )
    holder = [make()]
    # Garbage left by earlier tests (converters in reference cycles) must not be
    # collected on that thread: it would be reported too.
    gc.collect()
    gc.disable()
    try:
        t = threading.Thread(target=holder.pop)  # the last reference dies on that thread
        t.start()
        t.join()
    finally:
        gc.enable()
    assert not holder
    message = f"_vantorel::{cls.__name__} is unsendable, but is being dropped on another thread"
    assert reports == [(RuntimeError, message, cls)]


@pytest.mark.parametrize("make", [stream_converter, collector])
def test_drop_on_the_owner_thread_is_silent(monkeypatch, make):
    reports = []
    monkeypatch.setattr(sys, "unraisablehook", reports.append)
    obj = make()
    del obj
    assert reports == []
