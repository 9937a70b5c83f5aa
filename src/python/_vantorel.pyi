"""Converts the JSON payloads of Open Responses, OpenAI Chat Completions and Anthropic Messages.

Every payload goes in and comes out as a JSON text (`str`). The format names are
"open_responses", "openai_chat_completions" and "anthropic_messages". Whole conversions return
an envelope text {"value": ..., "warnings": [...]}, each warning
{"action": "dropped" | "changed" | "added", "field": ..., "message": ...}.
"""

import types
from typing import Literal, TypeAlias, final, type_check_only

_Format: TypeAlias = Literal["open_responses", "openai_chat_completions", "anthropic_messages"]
"""The format names every function takes.

For type checkers only: the module has no such attribute at run time.
"""

__all__ = [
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

class ConversionError(ValueError):
    """The base of every error a conversion reports about its input.

    Its class name at run time is `ConversionErrorPy`. Catch it to handle the three kinds below
    alike. The message is the whole text; it ends with a line and column when the fault is in the
    JSON syntax of any text, or in the shape of a request, a whole response or `config_json`, but
    not for the shape of a stream event (parsed before it is read) or an `InvalidInputError`.
    """

class InvalidInputError(ConversionError):
    """Well-formed input that cannot be carried out.

    Raised for an unknown format name, for a payload that reads but cannot be converted (for
    example a Chat Completions response without choices, an Open Responses response still in
    progress going to Anthropic Messages, or `max_output_tokens` below 1 for an Anthropic
    request), for an error event in an Anthropic stream, and for a
    collector used out of turn (fed after finalizing, finalized twice, or finalized with nothing to
    collect).
    """

class UnsupportedConversionError(ConversionError):
    """A pair of formats the module does not convert between.

    Raised by `create_response_stream_converter` when the source and target formats are the same.
    """

class SchemaValidationError(ConversionError):
    """Input that is not JSON, or not the shape of the named format.

    Raised for a JSON syntax error, a missing required field, a value of the wrong type or an
    unknown tagged variant, in a payload, an event or `config_json` (whose messages start with
    "invalid config: ").
    """

class _PanicException(BaseException):
    """An internal failure, or a converter or collector used from a thread that did not make it.

    Not an attribute of the module: its class name at run time is `PanicException` and it derives
    from `BaseException` only, so `except Exception` does not catch it. Described here for
    reference only.
    """

@final
class PyStreamConverter:
    """Converts a stream of response events from one format to another, one event at a time.

    Made only by `create_response_stream_converter` (calling the class raises `TypeError`). It
    belongs to the thread that made it: a call from any other thread raises `PanicException`.
    """

    def transform_json_str(self, event_json: str) -> str:
        """Converts one event (a JSON object text) into a JSON array text of target events.

        The array may be empty while the converter waits for more. Raises
        `SchemaValidationError` for an event that does not read, which leaves the converter as
        it was, and `InvalidInputError` for an event the conversion cannot carry (such as an
        Anthropic error event before the response started).
        """

    def flush_json_str(self) -> str:
        """Ends the stream: a JSON array text of the target events that close it.

        Call it once the source stream is over; it is empty when the stream already ended
        properly.
        """

    def take_warnings_json_str(self) -> str:
        """The warnings gathered since the last call, as a JSON array text, and forgets them."""

@final
class PyResponseCollector:
    """Collects a stream of response events of one format into the whole response it describes.

    Made only by `create_response_collector` (calling the class raises `TypeError`). It belongs to
    the thread that made it: a call from any other thread raises `PanicException`.
    """

    def feed_json_str(self, event_json: str) -> None:
        """Adds one event (a JSON object text) to the response being collected.

        Raises `SchemaValidationError` for an event that does not read, which changes nothing, and
        `InvalidInputError` once the collector is finalized.
        """

    def finalize_json_str(self) -> str:
        """The collected response as an envelope text {"value": response, "warnings": [...]}.

        Call it once: a second call, or one with no usable event fed, raises `InvalidInputError`.
        """

def convert_request_json_str(
    payload_json: str,
    source_format: _Format,
    target_format: _Format,
    config_json: str | None = None,
) -> str:
    """Converts a request between any two formats; returns the envelope text.

    `config_json` is an optional JSON object text whose only option is
    `strip_encrypted_reasoning` (false by default). It matters only on the way into or out of
    Anthropic Messages: reasoning items are left out of an Anthropic request, thinking signatures
    and redacted thinking out of a request made from one, and an Anthropic request going into
    its own format goes through Open Responses to drop them. Raises `InvalidInputError` for an
    unknown format name or a request the target cannot express, and `SchemaValidationError` for a
    payload or configuration that does not read.
    """

def convert_response_json_str(
    payload_json: str, source_format: _Format, target_format: _Format
) -> str:
    """Converts a whole (non-streamed) response between any two formats; returns the envelope text.

    Chat Completions and Anthropic Messages go through Open Responses. Raises
    `InvalidInputError` for an unknown format name or a response the target cannot express, and
    `SchemaValidationError` for a payload that does not read.
    """

def create_response_stream_converter(
    source_format: _Format, target_format: _Format
) -> PyStreamConverter:
    """A new stream converter from `source_format` events to `target_format` events.

    Raises `InvalidInputError` for an unknown format name and `UnsupportedConversionError` when
    the two formats are the same.
    """

def create_response_collector(format: _Format) -> PyResponseCollector:
    """A new collector of `format` stream events into the whole response.

    Raises `InvalidInputError` for an unknown format name.
    """

def decompose_response_to_stream_json_str(response_json: str, format: _Format) -> str:
    """Decomposes a whole response into the stream of `format` events that carries it.

    Returns the envelope text whose value is the array of events. Raises `InvalidInputError` for
    an unknown format name or a response with nothing to stream, and `SchemaValidationError` for a
    payload that does not read.
    """

@type_check_only
class _ErrorsModule(types.ModuleType):
    """The type of `errors`: a module object named "errors" holding the same four classes."""

    ConversionError = ConversionError
    InvalidInputError = InvalidInputError
    UnsupportedConversionError = UnsupportedConversionError
    SchemaValidationError = SchemaValidationError

errors: _ErrorsModule
"""A module holding the same four exception classes (`errors.ConversionError`, ...).

It is an attribute only: `import _vantorel.errors` fails.
"""
