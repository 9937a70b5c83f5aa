"""Open Responses requests and whole responses with their settings: read from JSON text,
written back, unknown keys reported, and the exact texts and positions of read errors."""

import pytest

import _vantorel as v
from helpers import (
    OR,
    convert_request,
    convert_response,
    raised,
    request_envelope,
    request_error,
    response_error,
)

REQUEST_HEAD = '{"model":"m","input":"hi",'
RESPONSE_HEAD = (
    '{"id":"x","object":"response","created_at":1,"status":"completed","model":"m","output":[],'
)

# The written minimal records, as (key, exact value text); `written` adds or replaces keys.
REQUEST_KEYS = {"input": '"hi"', "model": '"m"'}
RESPONSE_KEYS = {
    "created_at": "1",
    "error": "null",
    "id": '"x"',
    "incomplete_details": "null",
    "instructions": "null",
    "metadata": "null",
    "model": '"m"',
    "object": '"response"',
    "output": "[]",
    "previous_response_id": "null",
    "status": '"completed"',
    "temperature": "null",
    "top_p": "null",
}


def request(rest):
    return REQUEST_HEAD + rest + "}"


def response(rest):
    return RESPONSE_HEAD + rest + "}"


def written(base, **keys):
    """The exact text of a written object: the keys of `base` and `keys`, in byte order."""
    members = {**base, **keys}
    return "{" + ",".join(f'"{k}":{members[k]}' for k in sorted(members)) + "}"


def envelope(value, paths=(), kind="request"):
    warnings = ",".join(
        f'{{"action":"dropped","field":"{p}","message":"unknown Open Responses {kind} field dropped"}}'
        for p in paths
    )
    return f'{{"value":{value},"warnings":[{warnings}]}}'


# ---------------------------------------------------------------------------
# The request record


@pytest.mark.parametrize(
    "payload, value",
    [
        ('{"model": "m", "input": "hi"}', '{"input":"hi","model":"m"}'),
        (request('"stream":null'), written(REQUEST_KEYS)),
        (
            request('"temperature":1,"max_output_tokens":1024'),
            written(REQUEST_KEYS, temperature="1.0", max_output_tokens="1024"),
        ),
        (request('"metadata":{}'), written(REQUEST_KEYS, metadata="{}")),
        (
            request('"metadata":{"b":"1","a":"2","b":"3"}'),
            written(REQUEST_KEYS, metadata='{"a":"2","b":"3"}'),
        ),
        (
            request(
                '"instructions":"i","previous_response_id":"p","temperature":0.5,"top_p":0,'
                '"presence_penalty":-1,"frequency_penalty":1e16,"parallel_tool_calls":true,'
                '"stream":false,"background":true,"max_output_tokens":18446744073709551615,'
                '"max_tool_calls":0,"safety_identifier":"s","prompt_cache_key":"k",'
                '"prompt_cache_retention":"anything","truncation":"auto","store":false,'
                '"service_tier":"priority","top_logprobs":3'
            ),
            written(
                REQUEST_KEYS,
                instructions='"i"',
                previous_response_id='"p"',
                temperature="0.5",
                top_p="0.0",
                presence_penalty="-1.0",
                frequency_penalty="1e+16",
                parallel_tool_calls="true",
                stream="false",
                background="true",
                max_output_tokens="18446744073709551615",
                max_tool_calls="0",
                safety_identifier='"s"',
                prompt_cache_key='"k"',
                prompt_cache_retention='"anything"',
                truncation='"auto"',
                store="false",
                service_tier='"priority"',
                top_logprobs="3",
            ),
        ),
        # The array form: 27 elements in declared order, null for none.
        ('["m","hi"' + ",null" * 25 + "]", written(REQUEST_KEYS)),
        (
            '["m","hi"' + ",null" * 15 + ",1" + ",null" * 9 + "]",
            written(REQUEST_KEYS, max_output_tokens="1"),
        ),
        # An empty list is present and distinct from none.
        (request('"include":[],"tools":[]'), written(REQUEST_KEYS, include="[]", tools="[]")),
        (
            request(
                '"include":null,"tools":null,"text":null,"stream_options":null,"reasoning":null,'
                '"tool_choice":null,"metadata":null,"truncation":null,"service_tier":null'
            ),
            written(REQUEST_KEYS),
        ),
    ],
)
def test_request_is_written_back(payload, value):
    assert convert_request(payload, OR) == envelope(value)


@pytest.mark.parametrize(
    "payload, message",
    [
        ("{}", "missing field `model` at line 1 column 2"),
        ('{"input": "hi"}', "missing field `model` at line 1 column 15"),
        ('{"model": "m"}', "missing field `input` at line 1 column 14"),
        (
            '{"model": null, "input": "hi"}',
            "invalid type: null, expected a string at line 1 column 14",
        ),
        (
            '{\n  "model": null,\n  "input": "hi"\n}',
            "invalid type: null, expected a string at line 2 column 15",
        ),
        (
            '{"model": "m", "model": "m", "input": "hi"}',
            "duplicate field `model` at line 1 column 22",
        ),
        (
            request('"stream":null,"stream":true'),
            "duplicate field `stream` at line 1 column 48",
        ),
        (
            request('"max_output_tokens":-1'),
            "invalid value: integer `-1`, expected u64 at line 1 column 48",
        ),
        (
            request('"max_output_tokens":1.5'),
            "invalid type: floating point `1.5`, expected u64 at line 1 column 49",
        ),
        (
            request('"top_logprobs":1e3'),
            "invalid type: floating point `1000.0`, expected u64 at line 1 column 44",
        ),
        (
            request('"temperature":"hot"'),
            'invalid type: string "hot", expected f64 at line 1 column 45',
        ),
        (
            request('"stream":1'),
            "invalid type: integer `1`, expected a boolean at line 1 column 36",
        ),
        (
            request('"metadata":{"k":1}'),
            "invalid type: integer `1`, expected a string at line 1 column 43",
        ),
        (request('"metadata":[]'), "invalid type: sequence, expected a map at line 1 column 37"),
        (
            request('"include":"x"'),
            'invalid type: string "x", expected a sequence at line 1 column 39',
        ),
        (
            '["m","hi"' + ",null" * 24 + "]",
            "invalid length 26, expected struct OpenResponsesRequest with 27 elements at line 1 column 130",
        ),
        ('["m","hi"' + ",null" * 26 + "]", "trailing characters at line 1 column 136"),
        (
            '"x"',
            'invalid type: string "x", expected struct OpenResponsesRequest at line 1 column 3',
        ),
        ("5", "invalid type: integer `5`, expected struct OpenResponsesRequest at line 1 column 1"),
        ("null", "invalid type: null, expected struct OpenResponsesRequest at line 1 column 4"),
        ("", "EOF while parsing a value at line 1 column 0"),
        (
            '{"model":"m","input":5}',
            "data did not match any variant of untagged enum OpenResponsesInput at line 1 column 23",
        ),
    ],
)
def test_request_read_errors(payload, message):
    assert request_error(payload, OR) == message


@pytest.mark.parametrize(
    "payload, paths",
    [
        (
            '{"model": "m", "input": [{"role": "user", "content": "hi", "extra": 1}], "Model": "x",'
            ' "text": {"verbosity": "low", "foo": 1}, "tools": [{"type": "function", "name": "f", "foo": 1}]}',
            ["Model", "text.?.foo"],
        ),
        (
            request('"x":{"deep":[1,{"y":2}]},"reasoning":{"extra":1},"stream_options":{"z":null}'),
            ["x", "reasoning.?.extra", "stream_options.?.z"],
        ),
        # Nothing inside a union, item or tool is tracked.
        (
            request(
                '"text":{"format":{"type":"json_schema","name":"n","inner":1}},'
                '"tool_choice":{"type":"function","inner":1},"tools":[{"type":"web_search","inner":1}]'
            ),
            [],
        ),
        # In the array form the element number is the step.
        ('["m","hi"' + ",null" * 6 + ',{"foo":1}' + ",null" * 18 + "]", ["8.?.foo"]),
    ],
)
def test_request_unknown_fields_are_reported_in_order(payload, paths):
    warnings = request_envelope(payload, OR)["warnings"]
    assert [w["field"] for w in warnings] == paths


def test_request_unknown_field_value_is_dropped():
    payload = request('"text":{"verbosity":"low","foo":1},"Model":"x"')
    value = written(REQUEST_KEYS, text='{"verbosity":"low"}')
    assert convert_request(payload, OR) == envelope(value, ["text.?.foo", "Model"])


# ---------------------------------------------------------------------------
# The whole response


@pytest.mark.parametrize(
    "payload, value",
    [
        (
            '{"id":"x","object":"response","created_at":1,"status":"completed","model":"m","output":[]}',
            '{"created_at":1,"error":null,"id":"x","incomplete_details":null,"instructions":null,'
            '"metadata":null,"model":"m","object":"response","output":[],"previous_response_id":null,'
            '"status":"completed","temperature":null,"top_p":null}',
        ),
        (
            response('"object":"chat.completion"').replace('"object":"response",', ""),
            written(RESPONSE_KEYS, object='"chat.completion"'),
        ),
        (response('"top_p":1,"presence_penalty":null'), written(RESPONSE_KEYS, top_p="1.0")),
        (response('"completed_at":null'), written(RESPONSE_KEYS)),
        (response('"completed_at":0'), written(RESPONSE_KEYS, completed_at="0")),
        (response('"tools":[]'), written(RESPONSE_KEYS, tools="[]")),
        (response('"tools":null'), written(RESPONSE_KEYS)),
        (
            response('"metadata":{"b":"2","a":"1"}'),
            written(RESPONSE_KEYS, metadata='{"a":"1","b":"2"}'),
        ),
        (response('"metadata":{}'), written(RESPONSE_KEYS, metadata="{}")),
        (response('"metadata":null'), written(RESPONSE_KEYS)),
        (
            response('"status":{"completed":null}').replace('"status":"completed",', ""),
            written(RESPONSE_KEYS),
        ),
        (
            response(
                '"instructions":"i","previous_response_id":"p","temperature":0,"frequency_penalty":2,'
                '"presence_penalty":0.25,"top_logprobs":5,"parallel_tool_calls":false,'
                '"truncation":{"disabled":null},"max_output_tokens":9,"max_tool_calls":1,"store":true,'
                '"background":false,"service_tier":"flex","safety_identifier":"s","prompt_cache_key":"k"'
            ),
            written(
                RESPONSE_KEYS,
                instructions='"i"',
                previous_response_id='"p"',
                temperature="0.0",
                frequency_penalty="2.0",
                presence_penalty="0.25",
                top_logprobs="5",
                parallel_tool_calls="false",
                truncation='"disabled"',
                max_output_tokens="9",
                max_tool_calls="1",
                store="true",
                background="false",
                service_tier='"flex"',
                safety_identifier='"s"',
                prompt_cache_key='"k"',
            ),
        ),
        (
            response('"created_at":0').replace('"created_at":1,', ""),
            written(RESPONSE_KEYS, created_at="0"),
        ),
        (
            response('"created_at":18446744073709551615').replace('"created_at":1,', ""),
            written(RESPONSE_KEYS, created_at="18446744073709551615"),
        ),
        # The array form: 31 elements, the six required ones first.
        ('["x","response",1,"completed","m",[]' + ",null" * 25 + "]", written(RESPONSE_KEYS)),
    ],
)
def test_response_is_written_back(payload, value):
    assert convert_response(payload, OR) == envelope(value, kind="response")


@pytest.mark.parametrize(
    "payload, message",
    [
        ("{}", "missing field `id` at line 1 column 2"),
        (
            '{"id":"x","object":"response","created_at":1,"status":"completed","model":"m"}',
            "missing field `output` at line 1 column 78",
        ),
        (
            '{"id":"x","object":"response","created_at":1,"model":"m","output":[]}',
            "missing field `status` at line 1 column 69",
        ),
        (
            '{"id":"x","object":"response","created_at":-1,"status":"completed","model":"m","output":[]}',
            "invalid value: integer `-1`, expected u64 at line 1 column 45",
        ),
        (
            '{"id":"x","object":"response","created_at":1.5,"status":"completed","model":"m","output":[]}',
            "invalid type: floating point `1.5`, expected u64 at line 1 column 46",
        ),
        (
            '{"id":"x","object":"response","created_at":2.0,"status":"completed","model":"m","output":[]}',
            "invalid type: floating point `2.0`, expected u64 at line 1 column 46",
        ),
        (
            '{"id":"x","object":"response","created_at":1e3,"status":"completed","model":"m","output":[]}',
            "invalid type: floating point `1000.0`, expected u64 at line 1 column 46",
        ),
        (
            '{"id":"x","object":"response","created_at":18446744073709551616,"status":"completed"}',
            "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 63",
        ),
        (
            response('"metadata":{"a":1}'),
            "invalid type: integer `1`, expected a string at line 1 column 107",
        ),
        (
            '{"id":"x","object":"response","created_at":1,"status":"done","model":"m","output":[]}',
            "unknown variant `done`, expected one of `completed`, `failed`, `in_progress`, `incomplete`, "
            "`queued` at line 1 column 60",
        ),
        (
            '{"id":"x","object":"response","created_at":1,"status":null,"model":"m","output":[]}',
            "expected value at line 1 column 55",
        ),
        (
            '{"id":"x","object":"response","created_at":1,"status":{"queued":{}},"model":"m","output":[]}',
            "invalid type: map, expected unit at line 1 column 64",
        ),
        (
            '{"id":"x","id":"y","object":"response","created_at":1,"status":"completed","model":"m","output":[]}',
            "duplicate field `id` at line 1 column 14",
        ),
        (
            response('"previous_response_id":null,"previous_response_id":null'),
            "duplicate field `previous_response_id` at line 1 column 140",
        ),
        (
            response('"instructions":["a"]'),
            "invalid type: sequence, expected a string at line 1 column 105",
        ),
        (
            response('"output":{}').replace('"output":[],', ""),
            "invalid type: map, expected a sequence at line 1 column 87",
        ),
        (response('"tools":{}'), "invalid type: map, expected a sequence at line 1 column 98"),
        (
            '"x"',
            'invalid type: string "x", expected struct OpenResponsesResponse at line 1 column 3',
        ),
        (
            "1.5",
            "invalid type: floating point `1.5`, expected struct OpenResponsesResponse at line 1 column 3",
        ),
        ("null", "invalid type: null, expected struct OpenResponsesResponse at line 1 column 4"),
        (
            '["x","response",1,"completed","m",[]' + ",null" * 24 + "]",
            "invalid length 30, expected struct OpenResponsesResponse with 31 elements at line 1 column 157",
        ),
        (
            '["x","response",1,"completed","m",[]' + ",null" * 26 + "]",
            "trailing characters at line 1 column 163",
        ),
    ],
)
def test_response_read_errors(payload, message):
    assert response_error(payload, OR) == message


def test_response_unknown_fields_are_reported_in_order():
    payload = response(
        '"extra":1,"usage":{"input_tokens":1,"output_tokens":2,"total_tokens":3,"k1":1,'
        '"input_tokens_details":{"cached_tokens":0,"k2":1},"output_tokens_details":{"reasoning_tokens":0,"k3":2}},'
        '"incomplete_details":{"reason":"r","k4":1},"error":{"code":"c","message":"m","k5":1},'
        '"reasoning":{"effort":"low","k6":1},"text":{"k7":1,"format":{"type":"text","inner":1}},'
        '"tool_choice":{"type":"function","inner":1},"tools":[{"type":"custom","name":"c","inner":1}],'
        '"output":[]'
    ).replace('"output":[],', "", 1)
    value = written(
        RESPONSE_KEYS,
        usage='{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":2,'
        '"output_tokens_details":{"reasoning_tokens":0},"total_tokens":3}',
        incomplete_details='{"reason":"r"}',
        error='{"code":"c","message":"m"}',
        reasoning='{"effort":"low","summary":null}',
        text='{"format":{"type":"text"}}',
        tool_choice='{"type":"function"}',
        tools='[{"name":"c","type":"custom"}]',
    )
    paths = [
        "extra",
        "usage.?.k1",
        "usage.?.input_tokens_details.?.k2",
        "usage.?.output_tokens_details.?.k3",
        "incomplete_details.?.k4",
        "error.?.k5",
        "reasoning.?.k6",
        "text.?.k7",
    ]
    assert convert_response(payload, OR) == envelope(value, paths, kind="response")


def test_response_array_form_paths_use_the_element_number():
    usage = '{"input_tokens":1,"output_tokens":1,"total_tokens":7,"k":1}'
    payload = (
        '["x","response",1,"completed","m",[]' + ",null" * 16 + "," + usage + ",null" * 8 + "]"
    )
    value = written(
        RESPONSE_KEYS,
        usage='{"input_tokens":1,"output_tokens":1,"output_tokens_details":null,"total_tokens":7}',
    )
    assert convert_response(payload, OR) == envelope(value, ["22.?.k"], kind="response")


# ---------------------------------------------------------------------------
# Usage, incomplete details and error


@pytest.mark.parametrize(
    "usage, written_usage",
    [
        (
            '{"input_tokens":10,"output_tokens":5,"total_tokens":15}',
            '{"input_tokens":10,"output_tokens":5,"output_tokens_details":null,"total_tokens":15}',
        ),
        (
            '{"input_tokens":10,"output_tokens":5,"total_tokens":15,"input_tokens_details":null,"output_tokens_details":null}',
            '{"input_tokens":10,"output_tokens":5,"output_tokens_details":null,"total_tokens":15}',
        ),
        (
            '{"total_tokens":7,"output_tokens":1,"input_tokens":1,'
            '"input_tokens_details":{"cached_tokens":3,"cache_write_tokens":null},"output_tokens_details":{"reasoning_tokens":4}}',
            '{"input_tokens":1,"input_tokens_details":{"cached_tokens":3},"output_tokens":1,'
            '"output_tokens_details":{"reasoning_tokens":4},"total_tokens":7}',
        ),
        (
            '{"input_tokens":18446744073709551615,"output_tokens":0,"total_tokens":0,'
            '"input_tokens_details":{"cached_tokens":1,"cache_write_tokens":2}}',
            '{"input_tokens":18446744073709551615,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":1},'
            '"output_tokens":0,"output_tokens_details":null,"total_tokens":0}',
        ),
        (
            "[10,5,15,null,null]",
            '{"input_tokens":10,"output_tokens":5,"output_tokens_details":null,"total_tokens":15}',
        ),
        (
            "[10,5,15,[3,null],[4]]",
            '{"input_tokens":10,"input_tokens_details":{"cached_tokens":3},"output_tokens":5,'
            '"output_tokens_details":{"reasoning_tokens":4},"total_tokens":15}',
        ),
    ],
)
def test_usage_is_written_back(usage, written_usage):
    assert convert_response(response('"usage":' + usage), OR) == envelope(
        written(RESPONSE_KEYS, usage=written_usage), kind="response"
    )


@pytest.mark.parametrize(
    "rest, message",
    [
        (
            '"usage":[10,5,15]',
            "invalid length 3, expected struct Usage with 5 elements at line 1 column 107",
        ),
        ('"usage":[10,5,15,null,null,0]', "trailing characters at line 1 column 118"),
        (
            '"usage":{"input_tokens":10,"output_tokens":5,"total_tokens":15,"input_tokens_details":null,"input_tokens_details":null}',
            "duplicate field `input_tokens_details` at line 1 column 203",
        ),
        ('"usage":{"output_tokens":5}', "missing field `input_tokens` at line 1 column 117"),
        (
            '"usage":{"input_tokens":1,"output_tokens":-1}',
            "invalid value: integer `-1`, expected u64 at line 1 column 134",
        ),
        (
            '"usage":{"input_tokens":2.0}',
            "invalid type: floating point `2.0`, expected u64 at line 1 column 117",
        ),
        ('"usage":5', "invalid type: integer `5`, expected struct Usage at line 1 column 99"),
        (
            '"usage":{"input_tokens":1,"output_tokens":1,"total_tokens":1,"input_tokens_details":{}}',
            "missing field `cached_tokens` at line 1 column 176",
        ),
        (
            '"usage":{"input_tokens":1,"output_tokens":1,"total_tokens":1,"output_tokens_details":[]}',
            "invalid length 0, expected struct OutputTokensDetails with 1 element at line 1 column 177",
        ),
        (
            '"usage":{"input_tokens":1,"output_tokens":1,"total_tokens":1,"input_tokens_details":[1]}',
            "invalid length 1, expected struct InputTokensDetails with 2 elements at line 1 column 177",
        ),
        ('"incomplete_details":{}', "missing field `reason` at line 1 column 113"),
        (
            '"incomplete_details":[]',
            "invalid length 0, expected struct IncompleteDetails with 1 element at line 1 column 113",
        ),
        (
            '"incomplete_details":"max_output_tokens"',
            'invalid type: string "max_output_tokens", expected struct IncompleteDetails at line 1 column 130',
        ),
        ('"error":{"code":"c"}', "missing field `message` at line 1 column 110"),
        (
            '"error":["c"]',
            "invalid length 1, expected struct OpenResponsesError with 2 elements at line 1 column 103",
        ),
        (
            '"error":{"code":1,"message":"m"}',
            "invalid type: integer `1`, expected a string at line 1 column 107",
        ),
    ],
)
def test_usage_and_error_read_errors(rest, message):
    assert response_error(response(rest), OR) == message


def test_incomplete_details_and_error_keep_free_text():
    payload = response(
        '"incomplete_details":{"reason":"no such reason"},"error":["weird_code","m"]'
    )
    value = written(
        RESPONSE_KEYS,
        incomplete_details='{"reason":"no such reason"}',
        error='{"code":"weird_code","message":"m"}',
    )
    assert convert_response(payload, OR) == envelope(value, kind="response")


# ---------------------------------------------------------------------------
# Text settings


@pytest.mark.parametrize(
    "text, written_text",
    [
        ("{}", "{}"),
        ('{"format":null,"verbosity":null}', "{}"),
        ('{"format":{"type":"text","name":"x"}}', '{"format":{"type":"text"}}'),
        (
            '{"format":{"type":"json_object"},"verbosity":"medium"}',
            '{"format":{"type":"json_object"},"verbosity":"medium"}',
        ),
        (
            '{"format":{"name":"n","type":"json_schema"}}',
            '{"format":{"name":"n","type":"json_schema"}}',
        ),
        (
            '{"format":{"type":"json_schema","name":"n","schema":null,"strict":true,"extra":1}}',
            '{"format":{"name":"n","strict":true,"type":"json_schema"}}',
        ),
        (
            '{"format":{"type":"json_schema","name":"n","description":"d","schema":{"b":1,"a":[1,{"d":0,"c":0}],"b":3}}}',
            '{"format":{"description":"d","name":"n","schema":{"a":[1,{"c":0,"d":0}],"b":3},"type":"json_schema"}}',
        ),
        (
            '{"format":["json_schema","n",null,null,true]}',
            '{"format":{"name":"n","strict":true,"type":"json_schema"}}',
        ),
        ('{"format":["text"]}', '{"format":{"type":"text"}}'),
        ('{"verbosity":{"high":null}}', '{"verbosity":"high"}'),
        ('[null,"low"]', '{"verbosity":"low"}'),
    ],
)
def test_text_config_is_written_back(text, written_text):
    assert convert_request(request('"text":' + text), OR) == envelope(
        written(REQUEST_KEYS, text=written_text)
    )


@pytest.mark.parametrize(
    "text, message",
    [
        (
            '{"format":{"type":"json_schema","schema":{}}}',
            "missing field `name` at line 1 column 78",
        ),
        ('{"format":{"name":"n"}}', "missing field `type` at line 1 column 55"),
        ('{"format":{"type":"text","type":"text"}}', "duplicate field `type` at line 1 column 64"),
        (
            '{"format":{"type":"bogus","name":5}}',
            "unknown variant `bogus`, expected one of `text`, `json_object`, `json_schema` at line 1 column 58",
        ),
        (
            '{"format":{"type":2,"name":"n"}}',
            "invalid type: integer `2`, expected variant identifier at line 1 column 52",
        ),
        (
            '{"format":"text"}',
            'invalid type: string "text", expected internally tagged enum TextFormat at line 1 column 49',
        ),
        ('{"format":[]}', "missing field `type` at line 1 column 45"),
        (
            '{"format":["text",1]}',
            "invalid length 1, expected 0 elements in sequence at line 1 column 54",
        ),
        (
            '{"format":["json_schema","n"]}',
            "invalid length 1, expected struct variant TextFormat::JsonSchema with 4 elements at line 1 column 63",
        ),
        (
            '{"format":{"type":"json_schema","name":"n","name":"m"}}',
            "duplicate field `name` at line 1 column 88",
        ),
        (
            '{"verbosity":"Low"}',
            "unknown variant `Low`, expected one of `low`, `medium`, `high` at line 1 column 51",
        ),
        ('{"verbosity":{"high":{}}}', "invalid type: map, expected unit at line 1 column 54"),
        ('{"verbosity":5}', "expected value at line 1 column 47"),
        ("[]", "invalid length 0, expected struct TextConfig with 2 elements at line 1 column 35"),
        (
            "[null]",
            "invalid length 1, expected struct TextConfig with 2 elements at line 1 column 39",
        ),
        ('[null,"low",1]', "trailing characters at line 1 column 46"),
        ("5", "invalid type: integer `5`, expected struct TextConfig at line 1 column 34"),
    ],
)
def test_text_config_read_errors(text, message):
    assert request_error(request('"text":' + text), OR) == message


# ---------------------------------------------------------------------------
# Reasoning settings


@pytest.mark.parametrize(
    "reasoning, in_request, in_response",
    [
        ("{}", "{}", '{"summary":null}'),
        ('{"effort":"none"}', '{"effort":"none"}', '{"effort":"none","summary":null}'),
        ('{"effort":"high"}', '{"effort":"high"}', '{"effort":"high","summary":null}'),
        (
            '{"effort":"low","summary":"auto"}',
            '{"effort":"low","summary":"auto"}',
            '{"effort":"low","summary":"auto"}',
        ),
        ('{"summary":"concise","effort":null}', '{"summary":"concise"}', '{"summary":"concise"}'),
        ('{"effort":{"xhigh":null}}', '{"effort":"xhigh"}', '{"effort":"xhigh","summary":null}'),
        ('["low",null]', '{"effort":"low"}', '{"effort":"low","summary":null}'),
    ],
)
def test_reasoning_is_written_back(reasoning, in_request, in_response):
    assert convert_request(request('"reasoning":' + reasoning), OR) == envelope(
        written(REQUEST_KEYS, reasoning=in_request)
    )
    assert convert_response(response('"reasoning":' + reasoning), OR) == envelope(
        written(RESPONSE_KEYS, reasoning=in_response), kind="response"
    )


def test_response_reasoning_summary_may_be_left_off_the_array_form():
    assert convert_response(response('"reasoning":["low"]'), OR) == envelope(
        written(RESPONSE_KEYS, reasoning='{"effort":"low","summary":null}'), kind="response"
    )
    assert request_error(request('"reasoning":["low"]'), OR) == (
        "invalid length 1, expected struct ReasoningConfig with 2 elements at line 1 column 45"
    )


@pytest.mark.parametrize(
    "reasoning, message",
    [
        (
            "[]",
            "invalid length 0, expected struct ReasoningConfig with 2 elements at line 1 column 40",
        ),
        ('{"effort":null,"effort":"low"}', "duplicate field `effort` at line 1 column 61"),
        (
            '{"effort":"High"}',
            "unknown variant `High`, expected one of `none`, `minimal`, `low`, `medium`, `high`, `xhigh` at line 1 column 54",
        ),
        (
            '{"summary":"brief"}',
            "unknown variant `brief`, expected one of `concise`, `detailed`, `auto` at line 1 column 56",
        ),
        ('{"effort":{"high":{}}}', "invalid type: map, expected unit at line 1 column 56"),
        ('{"effort":{"high":null,"low":null}}', "expected value at line 1 column 60"),
        ('{"effort":{}}', "expected value at line 1 column 50"),
    ],
)
def test_reasoning_read_errors(reasoning, message):
    assert request_error(request('"reasoning":' + reasoning), OR) == message


def test_response_reasoning_read_errors():
    assert response_error(response('"reasoning":[]'), OR) == (
        "invalid length 0, expected struct ResponseReasoningConfig with 2 elements at line 1 column 104"
    )
    assert (
        response_error(response('"reasoning":["low",null,null]'), OR)
        == "trailing characters at line 1 column 115"
    )


# ---------------------------------------------------------------------------
# Tool choice


@pytest.mark.parametrize(
    "choice, written_choice",
    [
        ('"auto"', '"auto"'),
        ('"none"', '"none"'),
        ('{"required":null}', '"required"'),
        ('{"type":"function"}', '{"type":"function"}'),
        ('{"type":"function","name":null}', '{"type":"function"}'),
        # The specific shape is tried first; its undeclared keys are dropped.
        ('{"type":"function","name":"f","tools":[]}', '{"name":"f","type":"function"}'),
        # Not a valid custom choice (no name), so it is an allowed-tools choice.
        ('{"type":"custom","tools":[]}', '{"tools":[],"type":"custom"}'),
        ('{"name":"c","type":"custom","extra":{"z":1}}', '{"name":"c","type":"custom"}'),
        (
            '{"type":"allowed_tools","tools":[{"type":"function","name":"a"},{"type":"custom","name":"b"}],"mode":"required"}',
            '{"mode":"required","tools":[{"name":"a","type":"function"},{"name":"b","type":"custom"}],"type":"allowed_tools"}',
        ),
        (
            '{"type":"allowed_tools","tools":[{"type":"function"}],"mode":null}',
            '{"tools":[{"type":"function"}],"type":"allowed_tools"}',
        ),
        (
            '{"type":"allowed_tools","tools":[],"mode":{"auto":null}}',
            '{"mode":"auto","tools":[],"type":"allowed_tools"}',
        ),
        ('{"type":0,"name":"f"}', '{"name":"f","type":"function"}'),
        ('["custom","x"]', '{"name":"x","type":"custom"}'),
        ('["function",null]', '{"type":"function"}'),
        ('["allowed_tools",[],"auto"]', '{"mode":"auto","tools":[],"type":"allowed_tools"}'),
    ],
)
def test_tool_choice_is_written_back(choice, written_choice):
    assert convert_request(request('"tool_choice":' + choice), OR) == envelope(
        written(REQUEST_KEYS, tool_choice=written_choice)
    )


@pytest.mark.parametrize(
    "choice",
    [
        '"Auto"',
        '"any"',
        "5",
        '{"auto":{}}',
        '{"auto":1}',
        '{"auto":null,"none":null}',
        '{"type":"custom"}',
        '{"type":"custom","name":null}',
        '{"type":"mcp","name":"x"}',
        '{"type":"allowed_tools","tools":[{"type":"web_search"}]}',
        '{"type":"allowed_tools","mode":"auto"}',
        '{"type":"allowed_tools","tools":[],"mode":{"auto":{}}}',
        '{"type":2,"name":"f"}',
        '["allowed_tools",[]]',
        '["function"]',
        # Inside a tool choice a repeated key is kept, so the specific shape fails.
        '{"type":"function","name":"a","name":"b"}',
    ],
)
def test_tool_choice_that_fits_no_shape_fails(choice):
    payload = request('"tool_choice":' + choice)
    # Positioned after the request's closing brace, like every failure passed up to it.
    assert request_error(payload, OR) == (
        f"data did not match any variant of untagged enum ToolChoice at line 1 column {len(payload)}"
    )


def test_tool_choice_syntax_error_keeps_its_own_text():
    assert (
        request_error(request('"tool_choice":{"type":"function",}'), OR)
        == "trailing comma at line 1 column 60"
    )


def test_tool_choice_null_is_none():
    assert convert_request(request('"tool_choice":null'), OR) == envelope(written(REQUEST_KEYS))


def test_tool_choice_failure_position_follows_the_enclosing_object():
    assert request_error(request('"tool_choice":"Auto" , "x":1'), OR) == (
        "data did not match any variant of untagged enum ToolChoice at line 1 column 47"
    )


# ---------------------------------------------------------------------------
# Tool definitions


@pytest.mark.parametrize(
    "tool, written_tool",
    [
        ('{"type":"function","name":"f"}', '{"name":"f","type":"function"}'),
        (
            '{"type":"function","name":"f","description":5,"strict":"true","defer_loading":null}',
            '{"name":"f","type":"function"}',
        ),
        (
            '{"type":"function","name":"f","description":"d","strict":true,"defer_loading":false,'
            '"parameters":{"type":"object","b":1,"a":2},"format":"ignored"}',
            '{"defer_loading":false,"description":"d","name":"f","parameters":{"a":2,"b":1,"type":"object"},'
            '"strict":true,"type":"function"}',
        ),
        ('{"type":"function","name":"f","parameters":null}', '{"name":"f","type":"function"}'),
        (
            '{"type":"function","name":"f","parameters":{}}',
            '{"name":"f","parameters":{},"type":"function"}',
        ),
        (
            '{"type":"function","name":"f","parameters":"x"}',
            '{"name":"f","parameters":"x","type":"function"}',
        ),
        # A tool is read as a whole JSON value first: a repeated key keeps its last value.
        ('{"type":"function","name":"a","name":"b"}', '{"name":"b","type":"function"}'),
        (
            '{"type":"web_search_20260209","search_context_size":"high"}',
            '{"search_context_size":"high","type":"web_search"}',
        ),
        ('{"type":"web_search_","name":"x","format":1}', '{"type":"web_search"}'),
        ('{"type":"web_search_call"}', '{"type":"web_search"}'),
        (
            '{"type":"web_search","search_context_size":{"low":null}}',
            '{"search_context_size":"low","type":"web_search"}',
        ),
        (
            '{"type":"web_search","user_location":{"type":"approximate","city":"x","extra":1}}',
            '{"type":"web_search","user_location":{"city":"x","type":"approximate"}}',
        ),
        (
            '{"type":"web_search","user_location":["approximate",null,null,null,null]}',
            '{"type":"web_search","user_location":{"type":"approximate"}}',
        ),
        (
            '{"type":"web_search","user_location":{"type":"t","city":"c","country":"k","region":"r","timezone":"z"}}',
            '{"type":"web_search","user_location":{"city":"c","country":"k","region":"r","timezone":"z","type":"t"}}',
        ),
        ('{"type":"web_search","filters":{}}', '{"filters":{},"type":"web_search"}'),
        (
            '{"type":"web_search","filters":{"allowed_domains":[]}}',
            '{"filters":{},"type":"web_search"}',
        ),
        ('{"type":"web_search","filters":[]}', '{"filters":{},"type":"web_search"}'),
        (
            '{"type":"web_search","filters":[["a"]]}',
            '{"filters":{"allowed_domains":["a"]},"type":"web_search"}',
        ),
        (
            '{"type":"web_search","filters":{"allowed_domains":["b","a"]}}',
            '{"filters":{"allowed_domains":["b","a"]},"type":"web_search"}',
        ),
        (
            '{"type":"tool_search","execution":"client"}',
            '{"execution":"client","type":"tool_search"}',
        ),
        (
            '{"type":"tool_search","description":"d","parameters":[1],"execution":{"server":null}}',
            '{"description":"d","execution":"server","parameters":[1],"type":"tool_search"}',
        ),
        (
            '{"type":"custom","name":"c","format":{"type":"grammar"},"description":"d","defer_loading":true,"strict":true}',
            '{"defer_loading":true,"description":"d","format":{"type":"grammar"},"name":"c","type":"custom"}',
        ),
    ],
)
def test_tool_is_written_back(tool, written_tool):
    expected = envelope(written(REQUEST_KEYS, tools=f"[{written_tool}]"))
    assert convert_request(request(f'"tools":[{tool}]'), OR) == expected
    expected = envelope(written(RESPONSE_KEYS, tools=f"[{written_tool}]"), kind="response")
    assert convert_response(response(f'"tools":[{tool}]'), OR) == expected


UNKNOWN_TOOL = "expected one of `function`, `web_search*`, `custom`, `tool_search`"


@pytest.mark.parametrize(
    "tools, message",
    [
        ('[{"type":"function"}]', "missing field `name` at line 1 column 55"),
        ('[{"type":"function","name":7}]', "missing field `name` at line 1 column 64"),
        ('[{"type":"custom"}]', "missing field `name` at line 1 column 53"),
        ('[{"name":"f"}]', "missing field `type` at line 1 column 48"),
        ('[{"type":null}]', "missing field `type` at line 1 column 49"),
        ('[{"type":5}]', "missing field `type` at line 1 column 46"),
        ('["function"]', "missing field `type` at line 1 column 46"),
        (
            '[{"type":"Function","name":"f"}]',
            f"unknown variant `Function`, {UNKNOWN_TOOL} at line 1 column 66",
        ),
        (
            '[{"type":"web_search*"}]',
            f"unknown variant `web_search*`, {UNKNOWN_TOOL} at line 1 column 58",
        ),
        (
            '[{"type":"function","name":"f"},{"type":"x"}]',
            f"unknown variant `x`, {UNKNOWN_TOOL} at line 1 column 79",
        ),
        (
            '[{"type":"web_search","search_context_size":"minimal"}]',
            "unknown variant `minimal`, expected one of `low`, `medium`, `high` at line 1 column 89",
        ),
        (
            '[{"type":"web_search","search_context_size":{"low":{}}}]',
            "invalid type: map, expected unit at line 1 column 90",
        ),
        (
            '[{"type":"web_search","search_context_size":{}}]',
            "invalid value: map, expected map with a single key at line 1 column 82",
        ),
        (
            '[{"type":"web_search","search_context_size":1}]',
            "invalid type: integer `1`, expected string or map at line 1 column 81",
        ),
        (
            '[{"type":"tool_search","execution":"local"}]',
            "unknown variant `local`, expected `server` or `client` at line 1 column 78",
        ),
        (
            '[{"type":"web_search","user_location":{"city":"x"}}]',
            "missing field `type` at line 1 column 86",
        ),
        (
            '[{"type":"web_search","user_location":{"type":null}}]',
            "invalid type: null, expected a string at line 1 column 87",
        ),
        (
            '[{"type":"web_search","user_location":{"type":"a","city":5}}]',
            "invalid type: integer `5`, expected a string at line 1 column 95",
        ),
        (
            '[{"type":"web_search","user_location":["approximate"]}]',
            "invalid length 1, expected struct UserLocation with 5 elements at line 1 column 89",
        ),
        (
            '[{"type":"web_search","user_location":["approximate",null,null,null,null,null]}]',
            "invalid length 6, expected fewer elements in array at line 1 column 114",
        ),
        (
            '[{"type":"web_search","user_location":"x"}]',
            'invalid type: string "x", expected struct UserLocation at line 1 column 77',
        ),
        (
            '[{"type":"web_search","filters":{"allowed_domains":null}}]',
            "invalid type: null, expected a sequence at line 1 column 92",
        ),
        (
            '[{"type":"web_search","filters":{"allowed_domains":["a",1]}}]',
            "invalid type: integer `1`, expected a string at line 1 column 95",
        ),
        (
            '[{"type":"web_search","filters":[["a"],1]}]',
            "invalid length 2, expected fewer elements in array at line 1 column 77",
        ),
        (
            '[{"type":"web_search","filters":"x"}]',
            'invalid type: string "x", expected struct WebSearchFilters at line 1 column 71',
        ),
        # The first failing setting, in the kind's reading order, gives the error.
        (
            '[{"type":"web_search","user_location":5,"search_context_size":"minimal"}]',
            "unknown variant `minimal`, expected one of `low`, `medium`, `high` at line 1 column 107",
        ),
        (
            '{"type":"function","name":"f"}',
            "invalid type: map, expected a sequence at line 1 column 34",
        ),
    ],
)
def test_tool_read_errors(tools, message):
    assert request_error(request('"tools":' + tools), OR) == message


# ---------------------------------------------------------------------------
# Include values and stream options


@pytest.mark.parametrize(
    "include, written_include",
    [
        (
            '["reasoning.encrypted_content","custom.value"]',
            '["reasoning.encrypted_content","custom.value"]',
        ),
        ('[{"message.output_text.logprobs":null}]', '["message.output_text.logprobs"]'),
        ('["Reasoning.Encrypted_Content",""]', '["Reasoning.Encrypted_Content",""]'),
    ],
)
def test_include_is_written_back(include, written_include):
    assert convert_request(request('"include":' + include), OR) == envelope(
        written(REQUEST_KEYS, include=written_include)
    )


@pytest.mark.parametrize(
    "include, column",
    [
        ("[null]", 42),
        ("[5]", 39),
        ('[{"custom":null}]', 53),
        ('[{"reasoning.encrypted_content":{}}]', 72),
        ('["a",["b"]]', 47),
        ('[5 , "a"]', 41),
    ],
)
def test_include_that_fits_no_shape_fails(include, column):
    assert request_error(request('"include":' + include), OR) == (
        f"data did not match any variant of untagged enum Include at line 1 column {column}"
    )


@pytest.mark.parametrize(
    "options, written_options, paths",
    [
        ("{}", "{}", []),
        ("[true]", '{"include_obfuscation":true}', []),
        ("[null]", "{}", []),
        ('{"include_obfuscation":false}', '{"include_obfuscation":false}', []),
        (
            '{"include_obfuscation":true,"x":1}',
            '{"include_obfuscation":true}',
            ["stream_options.?.x"],
        ),
    ],
)
def test_stream_options_are_written_back(options, written_options, paths):
    assert convert_request(request('"stream_options":' + options), OR) == envelope(
        written(REQUEST_KEYS, stream_options=written_options), paths
    )


@pytest.mark.parametrize(
    "rest, message",
    [
        (
            '"stream_options":[]',
            "invalid length 0, expected struct StreamOptions with 1 element at line 1 column 45",
        ),
        ('"stream_options":[true,false]', "trailing characters at line 1 column 50"),
        (
            '"stream_options":5',
            "invalid type: integer `5`, expected struct StreamOptions at line 1 column 44",
        ),
        (
            '"stream_options":{"include_obfuscation":true,"include_obfuscation":true}',
            "duplicate field `include_obfuscation` at line 1 column 92",
        ),
        (
            '"stream_options":{"include_obfuscation":1}',
            "invalid type: integer `1`, expected a boolean at line 1 column 67",
        ),
    ],
)
def test_stream_options_read_errors(rest, message):
    assert request_error(request(rest), OR) == message


# ---------------------------------------------------------------------------
# String-valued settings read from JSON text


@pytest.mark.parametrize(
    "rest, message",
    [
        (
            '"truncation":"Auto"',
            "unknown variant `Auto`, expected `auto` or `disabled` at line 1 column 45",
        ),
        (
            '"service_tier":"scale"',
            "unknown variant `scale`, expected one of `auto`, `default`, `flex`, `priority` at line 1 column 48",
        ),
        ('"truncation":{"auto":{}}', "invalid type: map, expected unit at line 1 column 47"),
        ('"truncation":{"auto":null,"disabled":null}', "expected value at line 1 column 51"),
        ('"truncation":1', "expected value at line 1 column 40"),
        ('"truncation":{}', "expected value at line 1 column 41"),
        ('"truncation":{"auto"}', "expected `:` at line 1 column 47"),
        ('"service_tier":{"flex":null', "EOF while parsing an object at line 1 column 54"),
    ],
)
def test_setting_read_errors(rest, message):
    assert request_error(request(rest), OR) == message


@pytest.mark.parametrize(
    "rest, written_rest",
    [
        ('"truncation":{"disabled":null}', {"truncation": '"disabled"'}),
        ('"service_tier":{"default":null}', {"service_tier": '"default"'}),
        (
            '"truncation":"auto","service_tier":"auto"',
            {"truncation": '"auto"', "service_tier": '"auto"'},
        ),
    ],
)
def test_settings_are_written_back(rest, written_rest):
    assert convert_request(request(rest), OR) == envelope(written(REQUEST_KEYS, **written_rest))


# ---------------------------------------------------------------------------
# The response inside a stream event: read from buffered content, no positions,
# no key tracking, the one-key setting form {"name":{}} accepted.


def completed_event(response_text):
    return f'{{"type":"response.completed","sequence_number":1,"response":{response_text}}}'


def collected(response_text):
    collector = v.create_response_collector(OR)
    collector.feed_json_str(completed_event(response_text))
    return collector.finalize_json_str()


@pytest.mark.parametrize(
    "rest, written_rest",
    [
        (
            '"extra":1,"usage":{"input_tokens":1,"output_tokens":1,"total_tokens":2,"k":1}',
            {
                "usage": '{"input_tokens":1,"output_tokens":1,"output_tokens_details":null,"total_tokens":2}'
            },
        ),
        (
            '"truncation":{"auto":{}},"service_tier":{"flex":null}',
            {"truncation": '"auto"', "service_tier": '"flex"'},
        ),
        (
            '"text":{"verbosity":{"high":{}},"format":{"type":2,"name":"n"}},"reasoning":{"effort":{"high":{}}}',
            {
                "text": '{"format":{"name":"n","type":"json_schema"},"verbosity":"high"}',
                "reasoning": '{"effort":"high","summary":null}',
            },
        ),
        ('"tool_choice":{"type":1,"name":"c"}', {"tool_choice": '{"name":"c","type":"custom"}'}),
        ('"tools":[{"type":"web_search_preview","z":1}]', {"tools": '[{"type":"web_search"}]'}),
    ],
)
def test_response_inside_stream_event_is_read(rest, written_rest):
    assert collected(response(rest)) == envelope(
        written(RESPONSE_KEYS, **written_rest), kind="response"
    )


def test_response_inside_stream_event_keeps_last_of_repeated_key():
    payload = response('"id":"y"')
    assert collected(payload) == envelope(written(RESPONSE_KEYS, id='"y"'), kind="response")


@pytest.mark.parametrize(
    "response_text, message",
    [
        (
            response('"status":null').replace('"status":"completed",', ""),
            "invalid type: null, expected string or map",
        ),
        (
            response('"status":{"queued":null,"failed":null}').replace('"status":"completed",', ""),
            "invalid value: map, expected map with a single key",
        ),
        (
            response('"usage":[10,5,15,null,null,0]'),
            "invalid length 6, expected 5 elements in sequence",
        ),
        (
            '["x","response",1,"completed","m",[]' + ",null" * 26 + "]",
            "invalid length 32, expected 31 elements in sequence",
        ),
        (
            '["x","response",1,"completed","m",[]' + ",null" * 24 + "]",
            "invalid length 30, expected struct OpenResponsesResponse with 31 elements",
        ),
        (
            response('"reasoning":{"effort":{"high":null,"low":null}}'),
            "invalid value: map, expected map with a single key",
        ),
        (
            response('"tool_choice":{"auto":{}}'),
            "data did not match any variant of untagged enum ToolChoice",
        ),
        (
            response('"text":{"format":{"type":3}}'),
            "invalid value: integer `3`, expected variant index 0 <= i < 3",
        ),
        (
            response('"tools":[{"type":"web_search","search_context_size":{"low":{}}}]'),
            "invalid type: map, expected unit",
        ),
        (response('"tools":{}'), "invalid type: map, expected a sequence"),
        ("5", "invalid type: integer `5`, expected struct OpenResponsesResponse"),
    ],
)
def test_response_inside_stream_event_read_errors(response_text, message):
    collector = v.create_response_collector(OR)
    event = completed_event(response_text)
    assert raised(v.SchemaValidationError, collector.feed_json_str, event) == message
