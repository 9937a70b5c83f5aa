"""The JSON layer as callers meet it: syntax errors with their positions, the
nesting limit, and the written forms of numbers and strings."""

import pytest

from helpers import OR, convert_request, request_envelope, request_error


@pytest.mark.parametrize(
    "payload, message",
    [
        ("", "EOF while parsing a value at line 1 column 0"),
        ("   \n  ", "EOF while parsing a value at line 2 column 2"),
        ('{"model":"m","input":"hi"}x', "trailing characters at line 1 column 27"),
        ('{"model":"m","input":"hi"}\n\n  }', "trailing characters at line 3 column 3"),
        ('{"model":"m","input":"hi",}', "trailing comma at line 1 column 27"),
        ('{"model":"m" "input":"hi"}', "expected `,` or `}` at line 1 column 14"),
        ('{"model" "m"}', "expected `:` at line 1 column 10"),
        ('{"model":"m",1:2}', "key must be a string at line 1 column 14"),
        ('{"model":"m","input":"hi"', "EOF while parsing an object at line 1 column 25"),
        ('{"model":"m","input":"hi', "EOF while parsing a string at line 1 column 24"),
        ('{"model":"m","input":[1,]}', "trailing comma at line 1 column 25"),
        ('{"model":"m","input":[1 2]}', "expected `,` or `]` at line 1 column 25"),
        ('{"model":"m","input":[1', "EOF while parsing a list at line 1 column 23"),
        ('{"model":"m","input":tru}', "expected ident at line 1 column 25"),
        ('{"model":"m","input":01}', "invalid number at line 1 column 23"),
        ('{"model":"m","input":1.}', "invalid number at line 1 column 24"),
        ('{"model":"m","input":-}', "invalid number at line 1 column 23"),
        ('{"model":"m","input":1e}', "invalid number at line 1 column 24"),
        ('{"model":"m","input":"hi","temperature":1e400}', "number out of range at line 1 column 45"),
        ('{"model":"a\\qb","input":"hi"}', "invalid escape at line 1 column 13"),
        ('{"model":"\\u12G4","input":"hi"}', "invalid escape at line 1 column 16"),
        ('{"model":"\\udc00","input":"hi"}', "lone leading surrogate in hex escape at line 1 column 16"),
        ('{"model":"\\ud800x","input":"hi"}', "unexpected end of hex escape at line 1 column 17"),
        ('{"model":"\\ud800\\u0041","input":"hi"}', "lone leading surrogate in hex escape at line 1 column 22"),
        ('{"model":"a\tb","input":"hi"}', "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"),
        ('{"model":"m","input":"hi","extra":[1,}', "expected value at line 1 column 38"),
        ('{"model":"m","input":"hi","extra":{"a" 1}}', "expected `:` at line 1 column 40"),
    ],
)
def test_syntax_errors_and_positions(payload, message):
    assert request_error(payload, OR) == message


def nested(depth: int) -> str:
    # The top-level object is the first level.
    return '{"model":"m","input":' + "[" * (depth - 1) + "]" * (depth - 1) + "}"


def test_nesting_limit():
    assert request_error(nested(128), OR).startswith("recursion limit exceeded at line 1 column ")
    # 127 levels read; the value is then simply not a valid input.
    assert request_error(nested(127), OR).startswith(
        "data did not match any variant of untagged enum OpenResponsesInput"
    )


def test_skipped_values_count_no_nesting():
    deep = "[" * 5000 + "]" * 5000
    out = request_envelope('{"model":"m","input":"hi","x":' + deep + "}", OR)
    assert out["warnings"][0]["field"] == "x"


@pytest.mark.parametrize(
    "number, written",
    [
        ("1", "1.0"),
        ("0", "0.0"),
        ("-0", "-0.0"),
        ("-0.0", "-0.0"),
        ("1.5", "1.5"),
        ("100", "100.0"),
        ("1e15", "1000000000000000.0"),
        ("1e16", "1e+16"),
        ("123456789012345678901", "1.2345678901234568e+20"),
        ("0.00001", "0.00001"),
        ("0.000001", "1e-6"),
        ("1.5e-6", "1.5e-6"),
        ("-2.5E3", "-2500.0"),
        ("0.1", "0.1"),
        ("1e-400", "0.0"),
        ("18446744073709551615", "1.8446744073709552e+19"),
    ],
)
def test_double_forms(number, written):
    text = convert_request('{"model":"m","input":"hi","temperature":' + number + "}", OR)
    assert '"temperature":' + written + "}" in text


def test_string_escapes_written():
    payload = '{"model":"\\u0001\\u001f\\"\\\\\\/\\u007f\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00","input":"hi"}'
    text = convert_request(payload, OR)
    assert text == (
        '{"value":{"input":"hi","model":"\\u0001\\u001f\\"\\\\/\x7f\\b\\f\\n\\r\\t\u00e9\U0001F600"},'
        '"warnings":[]}'
    )


def test_output_is_compact_with_sorted_keys():
    text = convert_request(
        '{ "model" : "m" , "input" : "hi" , "metadata" : { "b" : "1" , "a" : "2" , "b" : "3" } }', OR
    )
    assert text == '{"value":{"input":"hi","metadata":{"a":"2","b":"3"},"model":"m"},"warnings":[]}'
