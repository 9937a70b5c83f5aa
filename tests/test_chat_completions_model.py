"""The Chat Completions model through the same-format routes: requests and whole
responses read from text (with their unknown-field warnings) and written back."""

import copy
import json

import pytest

import _vantorel as v
from helpers import (
    CC,
    convert_request,
    convert_response,
    drop_path,
    dropped,
    raised,
    recorded_responses,
    request_envelope,
    request_error,
    response_envelope,
    response_error,
)

REQUEST_DROPPED = "unknown OpenAI Chat Completions request field dropped"
RESPONSE_DROPPED = "unknown OpenAI Chat Completions response field dropped"

ROLES = "one of `system`, `developer`, `user`, `assistant`, `tool`"
FINISH_REASONS = "one of `stop`, `length`, `tool_calls`, `content_filter`, `error`"
NO_CONTENT = "data did not match any variant of untagged enum ChatCompletionsContent"
NO_TOOL_CHOICE = "data did not match any variant of untagged enum ChatCompletionsToolChoice"


# ---- request record ----

NULLS_33 = ",null" * 33


@pytest.mark.parametrize(
    "payload, written",
    [
        ('{"model":"m","messages":[]}', '{"messages":[],"model":"m"}'),
        (
            '{"messages":[],"model":"m","temperature":1}',
            '{"messages":[],"model":"m","temperature":1.0}',
        ),
        ('{"model":"m","messages":[],"temperature":null}', '{"messages":[],"model":"m"}'),
        (
            '{"model":"m","messages":[],"max_tokens":18446744073709551615}',
            '{"max_tokens":18446744073709551615,"messages":[],"model":"m"}',
        ),
        (
            '{"model":"m","messages":[],"n":4294967295}',
            '{"messages":[],"model":"m","n":4294967295}',
        ),
        (
            '{"model":"m","messages":[],"top_logprobs":255}',
            '{"messages":[],"model":"m","top_logprobs":255}',
        ),
        ('{"model":"m","messages":[],"seed":-1}', '{"messages":[],"model":"m","seed":-1}'),
        (
            '{"model":"m","messages":[],"logit_bias":{"1":-100}}',
            '{"logit_bias":{"1":-100.0},"messages":[],"model":"m"}',
        ),
        (
            '{"model":"m","messages":[],"logit_bias":{"2":0.5,"1":3,"1":5}}',
            '{"logit_bias":{"1":5.0,"2":0.5},"messages":[],"model":"m"}',
        ),
        (
            '{"model":"m","messages":[],"metadata":{"b":1,"a":2},"prediction":"text","audio":null}',
            '{"messages":[],"metadata":{"a":2,"b":1},"model":"m","prediction":"text"}',
        ),
        (
            '{"model":"m","messages":[],"metadata":"text"}',
            '{"messages":[],"metadata":"text","model":"m"}',
        ),
        ('["m",[]' + NULLS_33 + "]", '{"messages":[],"model":"m"}'),
        (
            '{"model":"m","messages":[],"reasoning_effort":{"high":null}}',
            '{"messages":[],"model":"m","reasoning_effort":"high"}',
        ),
        ('{"model":"m","messages":[],"verbosity":null}', '{"messages":[],"model":"m"}'),
        (
            '{"model":"m","messages":[],"verbosity":"low"}',
            '{"messages":[],"model":"m","verbosity":"low"}',
        ),
        (
            '{"model":"m","messages":[],"stream_options":{}}',
            '{"messages":[],"model":"m","stream_options":{}}',
        ),
        (
            '{"model":"m","messages":[],"stream_options":[true,null]}',
            '{"messages":[],"model":"m","stream_options":{"include_usage":true}}',
        ),
        (
            '{"model":"m","messages":[],"cache_control":{"type":"anything","ttl":"5m"}}',
            '{"cache_control":{"ttl":"5m","type":"anything"},"messages":[],"model":"m"}',
        ),
        (
            '{"model":"m","messages":[],"reasoning":true}',
            '{"messages":[],"model":"m","reasoning":true}',
        ),
        (
            '{"model":"m","messages":[],"reasoning":{}}',
            '{"messages":[],"model":"m","reasoning":{}}',
        ),
        (
            '{"model":"m","messages":[],"reasoning":{"x":1}}',
            '{"messages":[],"model":"m","reasoning":{}}',
        ),
        (
            '{"model":"m","messages":[],"reasoning":{"summary":"detailed","effort":"xhigh"}}',
            '{"messages":[],"model":"m","reasoning":{"effort":"xhigh","summary":"detailed"}}',
        ),
        (
            '{"model":"m","messages":[],"reasoning":{"effort":{"low":null}}}',
            '{"messages":[],"model":"m","reasoning":{"effort":"low"}}',
        ),
        (
            '{"model":"m","messages":[],"service_tier":"scale"}',
            '{"messages":[],"model":"m","service_tier":"scale"}',
        ),
        (
            '{"model":"m","messages":[],"service_tier":"Flex"}',
            '{"messages":[],"model":"m","service_tier":"Flex"}',
        ),
        (
            '{"model":"m","messages":[],"service_tier":{"flex":null}}',
            '{"messages":[],"model":"m","service_tier":"flex"}',
        ),
        ('{"model":"m","messages":[],"stop":"end"}', '{"messages":[],"model":"m","stop":"end"}'),
        ('{"model":"m","messages":[],"stop":["a"]}', '{"messages":[],"model":"m","stop":["a"]}'),
        ('{"model":"m","messages":[],"stop":[]}', '{"messages":[],"model":"m","stop":[]}'),
        (
            '{"model":"m","messages":[],"response_format":{"x":1,"type":"text"}}',
            '{"messages":[],"model":"m","response_format":{"type":"text"}}',
        ),
        (
            '{"model":"m","messages":[],"response_format":{"type":"json_object"}}',
            '{"messages":[],"model":"m","response_format":{"type":"json_object"}}',
        ),
        (
            '{"model":"m","messages":[],"response_format":'
            '{"type":"json_schema","json_schema":{"name":"n","schema":null,"x":1}}}',
            '{"messages":[],"model":"m","response_format":{"json_schema":{"name":"n"},"type":"json_schema"}}',
        ),
        (
            '{"model":"m","messages":[],"response_format":["json_schema",["n","d",{"b":1,"a":0},false]]}',
            '{"messages":[],"model":"m","response_format":{"json_schema":'
            '{"description":"d","name":"n","schema":{"a":0,"b":1},"strict":false},"type":"json_schema"}}',
        ),
        (
            '{"model":"m","messages":[],"modalities":["text","audio"],"user":"u","store":true,'
            '"parallel_tool_calls":false,"stream":true,"logprobs":true,"safety_identifier":"s",'
            '"prompt_cache_key":"k","prompt_cache_retention":"24h","web_search_options":{},'
            '"frequency_penalty":0,"presence_penalty":-0.5,"top_p":0.25,"max_completion_tokens":5}',
            '{"frequency_penalty":0.0,"logprobs":true,"max_completion_tokens":5,"messages":[],'
            '"modalities":["text","audio"],"model":"m","parallel_tool_calls":false,'
            '"presence_penalty":-0.5,"prompt_cache_key":"k","prompt_cache_retention":"24h",'
            '"safety_identifier":"s","store":true,"stream":true,"top_p":0.25,"user":"u",'
            '"web_search_options":{}}',
        ),
    ],
)
def test_request_written_back(payload, written):
    assert convert_request(payload, CC) == '{"value":' + written + ',"warnings":[]}'


@pytest.mark.parametrize(
    "payload, message",
    [
        (
            "5",
            "invalid type: integer `5`, expected struct ChatCompletionsOpenAiRequest at line 1 column 1",
        ),
        (
            '"x"',
            'invalid type: string "x", expected struct ChatCompletionsOpenAiRequest at line 1 column 3',
        ),
        ("{}", "missing field `model` at line 1 column 2"),
        ('{"messages":[]}', "missing field `model` at line 1 column 15"),
        ('{"model":"m"}', "missing field `messages` at line 1 column 13"),
        ('{"Model":"x","messages":[]}', "missing field `model` at line 1 column 27"),
        (
            '{"model":"m","messages":[],"temperature":null,"temperature":0.5}',
            "duplicate field `temperature` at line 1 column 59",
        ),
        (
            '{"model":"m","messages":[],"max_tokens":2.0}',
            "invalid type: floating point `2.0`, expected u64 at line 1 column 43",
        ),
        (
            '{"model":"m","messages":[],"max_tokens":1e2}',
            "invalid type: floating point `100.0`, expected u64 at line 1 column 43",
        ),
        (
            '{"model":"m","messages":[],"max_tokens":-1}',
            "invalid value: integer `-1`, expected u64 at line 1 column 42",
        ),
        (
            '{"model":"m","messages":[],"n":4294967296}',
            "invalid value: integer `4294967296`, expected u32 at line 1 column 41",
        ),
        (
            '{"model":"m","messages":[],"top_logprobs":256}',
            "invalid value: integer `256`, expected u8 at line 1 column 45",
        ),
        (
            '{"model":"m","messages":[],"seed":9223372036854775808}',
            "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 53",
        ),
        (
            '{"model":"m","messages":[],"seed":1.5}',
            "invalid type: floating point `1.5`, expected i64 at line 1 column 37",
        ),
        (
            '{"model":"m","messages":[],"temperature":"hot"}',
            'invalid type: string "hot", expected f64 at line 1 column 46',
        ),
        (
            '{"model":5,"messages":[]}',
            "invalid type: integer `5`, expected a string at line 1 column 10",
        ),
        (
            '{"model":"m","messages":{}}',
            "invalid type: map, expected a sequence at line 1 column 24",
        ),
        (
            '{"model":"m","messages":[],"stream":"yes"}',
            'invalid type: string "yes", expected a boolean at line 1 column 41',
        ),
        (
            '{"model":"m","messages":[],"logit_bias":{"1":"x"}}',
            'invalid type: string "x", expected f64 at line 1 column 48',
        ),
        (
            '{"model":"m","messages":[],"logit_bias":[1]}',
            "invalid type: sequence, expected a map at line 1 column 40",
        ),
        (
            '["m",[]' + ",null" * 32 + "]",
            "invalid length 34, expected struct ChatCompletionsOpenAiRequest with 35 elements"
            " at line 1 column 168",
        ),
        ('["m",[]' + ",null" * 34 + "]", "trailing characters at line 1 column 174"),
        ('{"model":"m","messages":[]} x', "trailing characters at line 1 column 29"),
        # Unit names read straight from the text.
        ('{"model":"m","messages":[],"reasoning_effort":3}', "expected value at line 1 column 47"),
        (
            '{"model":"m","messages":[],"reasoning_effort":true}',
            "expected value at line 1 column 47",
        ),
        (
            '{"model":"m","messages":[],"reasoning_effort":["low"]}',
            "expected value at line 1 column 47",
        ),
        ('{"model":"m","messages":[],"reasoning_effort":{}}', "expected value at line 1 column 48"),
        (
            '{"model":"m","messages":[],"reasoning_effort":{"high":null,"low":null}}',
            "expected value at line 1 column 58",
        ),
        (
            '{"model":"m","messages":[],"reasoning_effort":{"high":{}}}',
            "invalid type: map, expected unit at line 1 column 54",
        ),
        (
            '{"model":"m","messages":[],"reasoning_effort":"max"}',
            "unknown variant `max`, expected one of `none`, `minimal`, `low`, `medium`, `high`, `xhigh`"
            " at line 1 column 51",
        ),
        (
            '{"model":"m","messages":[],"verbosity":"HIGH"}',
            "unknown variant `HIGH`, expected one of `low`, `medium`, `high` at line 1 column 45",
        ),
        # Settings records and unions; each union value is followed by a comma here.
        (
            '{"model":"m","messages":[],"cache_control":{"ttl":"1h"}}',
            "missing field `type` at line 1 column 55",
        ),
        (
            '{"model":"m","messages":[],"cache_control":["ephemeral"]}',
            "invalid length 1, expected struct ChatCompletionsCacheControl with 2 elements"
            " at line 1 column 56",
        ),
        (
            '{"model":"m","messages":[],"stream_options":5}',
            "invalid type: integer `5`, expected struct ChatCompletionsStreamOptions at line 1 column 45",
        ),
        (
            '{"model":"m","reasoning":{"effort":"max"},"messages":[]}',
            "data did not match any variant of untagged enum ChatCompletionsReasoning at line 1 column 41",
        ),
        (
            '{"model":"m","reasoning":"high","messages":[]}',
            "data did not match any variant of untagged enum ChatCompletionsReasoning at line 1 column 31",
        ),
        (
            '{"model":"m","reasoning":{"effort":"low","effort":"low"},"messages":[]}',
            "data did not match any variant of untagged enum ChatCompletionsReasoning at line 1 column 56",
        ),
        (
            '{"model":"m","service_tier":5,"messages":[]}',
            "data did not match any variant of untagged enum ChatCompletionsServiceTier"
            " at line 1 column 29",
        ),
        (
            '{"model":"m","service_tier":{"flex":{}},"messages":[]}',
            "data did not match any variant of untagged enum ChatCompletionsServiceTier"
            " at line 1 column 39",
        ),
        (
            '{"model":"m","stop":[1],"messages":[]}',
            "data did not match any variant of untagged enum ChatCompletionsStop at line 1 column 23",
        ),
        (
            '{"model":"m","messages":[],"response_format":{"type":"json_schema"}}',
            "missing field `json_schema` at line 1 column 68",
        ),
        (
            '{"model":"m","messages":[],"response_format":{"type":"json_schema","json_schema":{"schema":{}}}}',
            "missing field `name` at line 1 column 96",
        ),
        (
            '{"model":"m","messages":[],"response_format":{"type":"xml"}}',
            "unknown variant `xml`, expected one of `text`, `json_object`, `json_schema` at line 1 column 58",
        ),
        (
            '{"model":"m","messages":[],"response_format":{"type":5}}',
            "invalid type: integer `5`, expected variant identifier at line 1 column 54",
        ),
        (
            '{"model":"m","messages":[],"response_format":["text",1]}',
            "invalid length 1, expected 0 elements in sequence at line 1 column 56",
        ),
        (
            '{"model":"m","messages":[],"response_format":["json_schema"]}',
            "invalid length 0, expected struct variant ChatCompletionsResponseFormat::JsonSchema"
            " with 1 element at line 1 column 61",
        ),
    ],
)
def test_request_errors(payload, message):
    assert request_error(payload, CC) == message


def test_request_unknown_keys_of_tracked_records_are_warnings():
    payload = (
        '{"model":"m","x":1,"messages":[{"role":"user","content":[{"type":"text","text":"a","p":1}],'
        '"q":1}],"stream_options":{"include_usage":true,"x":1},"cache_control":{"type":"t","y":2},'
        '"response_format":{"type":"text","r":1},"reasoning":{"s":1},"tool_choice":'
        '{"type":"function","function":{"name":"f","t":1}},"tools":[{"type":"function",'
        '"function":{"name":"f","u":1},"v":1}],"metadata":{"w":1},"Model":2}'
    )
    envelope = request_envelope(payload, CC)
    assert envelope["warnings"] == [
        dropped("x", REQUEST_DROPPED),
        dropped("stream_options.?.x", REQUEST_DROPPED),
        dropped("cache_control.?.y", REQUEST_DROPPED),
        dropped("Model", REQUEST_DROPPED),
    ]
    assert envelope["value"]["metadata"] == {"w": 1}
    assert envelope["value"]["messages"] == [
        {"content": [{"text": "a", "type": "text"}], "role": "user"}
    ]


def test_request_unknown_key_in_array_form_is_tracked_by_position():
    payload = '["m",[]' + ",null" * 13 + ',{"x":1}' + ",null" * 19 + "]"
    assert request_envelope(payload, CC)["warnings"] == [dropped("15.?.x", REQUEST_DROPPED)]


# ---- request messages and content ----


def with_message(message):
    return '{"model":"m","messages":[' + message + "]}"


@pytest.mark.parametrize(
    "message, written",
    [
        ('{"role":"user","content":"hi"}', '{"content":"hi","role":"user"}'),
        (
            '{"content":"hi","role":"system","name":"n","extra":1}',
            '{"content":"hi","name":"n","role":"system"}',
        ),
        ('{"role":"developer","content":"d"}', '{"content":"d","role":"developer"}'),
        ('{"role":"assistant"}', '{"role":"assistant"}'),
        ('{"role":"assistant","content":null}', '{"role":"assistant"}'),
        (
            '{"role":"assistant","audio":{"id":"a"},"content":"a"}',
            '{"content":"a","role":"assistant"}',
        ),
        (
            '{"role":"tool","name":"n","content":"x","tool_call_id":"c"}',
            '{"content":"x","role":"tool","tool_call_id":"c"}',
        ),
        ('["user","hi",null]', '{"content":"hi","role":"user"}'),
        ('["user","hi","n"]', '{"content":"hi","name":"n","role":"user"}'),
        ('{"role":"user","content":"hi","name":""}', '{"content":"hi","name":"","role":"user"}'),
        ('{"role":"user","content":"hi","name":null}', '{"content":"hi","role":"user"}'),
        ('{"role":"user","content":[]}', '{"content":[],"role":"user"}'),
        (
            '{"role":"user","content":[{"type":"text","text":"a"},'
            '{"type":"image_url","image_url":{"url":"u","detail":"low"}}]}',
            '{"content":[{"text":"a","type":"text"},{"image_url":{"detail":"low","url":"u"},'
            '"type":"image_url"}],"role":"user"}',
        ),
        (
            '{"role":"user","content":[{"type":0,"text":"a"}]}',
            '{"content":[{"text":"a","type":"text"}],"role":"user"}',
        ),
        (
            '{"role":"user","content":[{"image_url":{"url":"u"},"type":1}]}',
            '{"content":[{"image_url":{"url":"u"},"type":"image_url"}],"role":"user"}',
        ),
        (
            '{"role":"user","content":[{"type":3,"file":{"filename":"f"}}]}',
            '{"content":[{"file":{"filename":"f"},"type":"file"}],"role":"user"}',
        ),
        (
            '{"role":"user","content":[{"type":"image_url","image_url":{"url":"u","detail":"ULTRA"}}]}',
            '{"content":[{"image_url":{"detail":"ULTRA","url":"u"},"type":"image_url"}],"role":"user"}',
        ),
        (
            '{"role":"user","content":[{"type":"image_url","image_url":{"url":"u","detail":{"high":null}}}]}',
            '{"content":[{"image_url":{"detail":"high","url":"u"},"type":"image_url"}],"role":"user"}',
        ),
        (
            '{"role":"user","content":[{"type":"file","file":{}}]}',
            '{"content":[{"file":{},"type":"file"}],"role":"user"}',
        ),
        (
            '{"role":"user","content":[{"type":"input_audio","input_audio":{"data":"d","format":"wav"}}]}',
            '{"content":[{"input_audio":{"data":"d","format":"wav"},"type":"input_audio"}],"role":"user"}',
        ),
        (
            '{"role":"user","content":[["text","a",{"type":"ephemeral","ttl":"1h","x":1}],'
            '["image_url",["u",null]],["file",[null,"f",null]]]}',
            '{"content":[{"cache_control":{"ttl":"1h","type":"ephemeral"},"text":"a","type":"text"},'
            '{"image_url":{"url":"u"},"type":"image_url"},{"file":{"file_id":"f"},"type":"file"}],"role":"user"}',
        ),
        (
            '{"role":"assistant","content":"a","name":"n","tool_calls":[],"refusal":"r","reasoning_content":"rc"}',
            '{"content":"a","name":"n","reasoning_content":"rc","refusal":"r","role":"assistant","tool_calls":[]}',
        ),
        ('{"role":"assistant","tool_calls":null}', '{"role":"assistant"}'),
        (
            '{"role":"assistant","tool_calls":[{"type":1,"id":"c","custom":{"name":"n","input":"i"}}]}',
            '{"role":"assistant","tool_calls":[{"custom":{"input":"i","name":"n"},"id":"c","type":"custom"}]}',
        ),
        (
            '{"role":"assistant","tool_calls":[{"id":"c","type":"function","index":0,'
            '"function":{"name":"n","arguments":"not json"},"custom":{}}]}',
            '{"role":"assistant","tool_calls":[{"function":{"arguments":"not json","name":"n"},'
            '"id":"c","type":"function"}]}',
        ),
        (
            '{"role":"assistant","tool_calls":[[0,"c",["n","{}"]]]}',
            '{"role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"n"},"id":"c",'
            '"type":"function"}]}',
        ),
    ],
)
def test_message_written_back(message, written):
    assert convert_request(with_message(message), CC) == (
        '{"value":{"messages":[' + written + '],"model":"m"},"warnings":[]}'
    )


# The message list opens at column 25, so a message starts at column 26. A bad
# role is found where it stands, a missing one at the end of the message, and
# errors of the fields (content included) once the message list has been read.
@pytest.mark.parametrize(
    "message, text",
    [
        (
            "5",
            "invalid type: integer `5`, expected internally tagged enum ChatCompletionsMessage at line 1 column 26",
        ),
        ('{"content":"x"}', "missing field `role` at line 1 column 40"),
        ("[]", "missing field `role` at line 1 column 27"),
        (
            '{"role":"user","role":"user","content":"x"}',
            "duplicate field `role` at line 1 column 46",
        ),
        (
            '{"role":"function","content":"x"}',
            f"unknown variant `function`, expected {ROLES} at line 1 column 43",
        ),
        (
            '{"role":"User","content":"x"}',
            f"unknown variant `User`, expected {ROLES} at line 1 column 39",
        ),
        ('{"role":"","content":"x"}', f"unknown variant ``, expected {ROLES} at line 1 column 35"),
        (
            '{"role":3,"content":"x"}',
            "invalid type: integer `3`, expected variant identifier at line 1 column 34",
        ),
        (
            '{"role":null,"content":"x"}',
            "invalid type: null, expected variant identifier at line 1 column 37",
        ),
        ('{"role":"tool"}', "missing field `content` at line 1 column 41"),
        ('{"role":"tool","content":"x"}', "missing field `tool_call_id` at line 1 column 55"),
        (
            '{"role":"user","content":"x","content":"y"}',
            "duplicate field `content` at line 1 column 69",
        ),
        (
            '{"role":"user","content":"hi","name":5}',
            "invalid type: integer `5`, expected a string at line 1 column 65",
        ),
        (
            '["user","hi"]',
            "invalid length 1, expected struct variant ChatCompletionsMessage::User with 2 elements at line 1 column 39",
        ),
        (
            '["user","hi",null,1]',
            "invalid length 3, expected 2 elements in sequence at line 1 column 46",
        ),
        (
            '["assistant","a"]',
            "invalid length 1, expected struct variant ChatCompletionsMessage::Assistant with 5 elements"
            " at line 1 column 43",
        ),
        # Content: every failure inside it is the union's own text.
        ('{"role":"user","content":null}', f"{NO_CONTENT} at line 1 column 56"),
        ('{"role":"user","content":5}', f"{NO_CONTENT} at line 1 column 53"),
        (
            '{"role":"user","content":{"type":"text","text":"a"}}',
            f"{NO_CONTENT} at line 1 column 78",
        ),
        ('{"role":"user","content":[{"type":4}]}', f"{NO_CONTENT} at line 1 column 64"),
        ('{"role":"user","content":[{"type":"text"}]}', f"{NO_CONTENT} at line 1 column 69"),
        (
            '{"role":"user","content":[{"type":"bogus","text":"a"}]}',
            f"{NO_CONTENT} at line 1 column 81",
        ),
        ('{"role":"user","content":[{"text":"a"}]}', f"{NO_CONTENT} at line 1 column 66"),
        (
            '{"role":"user","content":[{"type":"image_url","image_url":"u"}]}',
            f"{NO_CONTENT} at line 1 column 90",
        ),
        ('{"role":"user","content":[["image_url",["u"]]]}', f"{NO_CONTENT} at line 1 column 73"),
        (
            '{"role":"user","content":[{"type":"image_url","image_url":{"url":"u","detail":{"high":{}}}}]}',
            f"{NO_CONTENT} at line 1 column 119",
        ),
        (
            '{"role":"user","content":[{"type":"image_url","image_url":{"url":"u","detail":1}}]}',
            f"{NO_CONTENT} at line 1 column 109",
        ),
        (
            '{"role":"user","content":[{"type":"input_audio","input_audio":{"data":"d"}}]}',
            f"{NO_CONTENT} at line 1 column 103",
        ),
        # Tool calls of a request message are read from buffered content.
        (
            '{"role":"assistant","tool_calls":[{"type":2,"id":"c","custom":{"name":"n","input":"i"}}]}',
            "invalid value: integer `2`, expected variant index 0 <= i < 2 at line 1 column 115",
        ),
        (
            '{"role":"assistant","tool_calls":[{"id":"c","type":"function","function":{"name":"n","arguments":{}}}]}',
            "invalid type: map, expected a string at line 1 column 129",
        ),
        (
            '{"role":"assistant","tool_calls":{}}',
            "invalid type: map, expected a sequence at line 1 column 62",
        ),
    ],
)
def test_message_errors(message, text):
    assert request_error(with_message(message), CC) == text


# ---- tools entries ----


def with_tools(entry):
    return '{"model":"m","messages":[],"tools":[' + entry + "]}"


@pytest.mark.parametrize(
    "entry, written",
    [
        (
            '{"type":"function","function":{"name":"f"},"strict":true}',
            '{"function":{"name":"f"},"type":"function"}',
        ),
        (
            '{"type":"function","function":{"name":"f","parameters":null,"strict":null}}',
            '{"function":{"name":"f"},"type":"function"}',
        ),
        (
            '{"type":"function","function":["f",null,{"type":"object"},true]}',
            '{"function":{"name":"f","parameters":{"type":"object"},"strict":true},"type":"function"}',
        ),
        (
            '{"type":"custom","custom":{"name":"c","format":{"type":"grammar"},"description":"d"}}',
            '{"custom":{"description":"d","format":{"type":"grammar"},"name":"c"},"type":"custom"}',
        ),
        (
            '{"type":"function","type":"custom","custom":{"name":"c"}}',
            '{"custom":{"name":"c"},"type":"custom"}',
        ),
        (
            '{"type":"web_search_20260209","search_context_size":"high","user_location":null,"max_uses":3,"zz":null}',
            '{"max_uses":3,"search_context_size":"high","type":"web_search","zz":null}',
        ),
        ('{"type":"web_search_","filters":7}', '{"filters":7,"type":"web_search"}'),
        (
            '{"type":"web_search","domains":["a"],"search_content_types":{"b":1,"a":2},"user_location":{}}',
            '{"domains":["a"],"search_content_types":{"a":2,"b":1},"type":"web_search","user_location":{}}',
        ),
    ],
)
def test_tools_entry_written_back(entry, written):
    assert convert_request(with_tools(entry), CC) == (
        '{"value":{"messages":[],"model":"m","tools":[' + written + ']},"warnings":[]}'
    )


# The tools list opens at column 36; an entry is checked once it has been read whole.
@pytest.mark.parametrize(
    "entry, text",
    [
        ('"function"', "missing field `type` at line 1 column 47"),
        ("{}", "missing field `type` at line 1 column 39"),
        ('{"type":5}', "missing field `type` at line 1 column 47"),
        ('{"type":null}', "missing field `type` at line 1 column 50"),
        (
            '{"type":"tool_search"}',
            "unknown variant `tool_search`, expected `function` or `custom` at line 1 column 59",
        ),
        (
            '{"type":"Web_search"}',
            "unknown variant `Web_search`, expected `function` or `custom` at line 1 column 58",
        ),
        (
            '{"type":"web_searc"}',
            "unknown variant `web_searc`, expected `function` or `custom` at line 1 column 57",
        ),
        (
            '{"type":"web_search","type":"x"}',
            "unknown variant `x`, expected `function` or `custom` at line 1 column 69",
        ),
        ('{"type":"function"}', "missing field `function` at line 1 column 56"),
        ('{"type":"custom","function":{"name":"f"}}', "missing field `custom` at line 1 column 78"),
        (
            '{"type":"function","function":["f"]}',
            "invalid length 1, expected struct ChatCompletionsFunctionDef with 4 elements at line 1 column 73",
        ),
        (
            '{"type":"function","function":["f",null,null,null,1]}',
            "invalid length 5, expected 4 elements in sequence at line 1 column 90",
        ),
        (
            '{"type":"function","function":"f"}',
            'invalid type: string "f", expected struct ChatCompletionsFunctionDef at line 1 column 71',
        ),
        (
            '{"type":"custom","custom":7}',
            "invalid type: integer `7`, expected struct ChatCompletionsCustomToolDef at line 1 column 65",
        ),
        (
            '{"type":"function","function":{"name":5}}',
            "invalid type: integer `5`, expected a string at line 1 column 78",
        ),
        (
            '{"type":"function","function":{"name":"f","strict":"yes"}}',
            'invalid type: string "yes", expected a boolean at line 1 column 95',
        ),
    ],
)
def test_tools_entry_errors(entry, text):
    assert request_error(with_tools(entry), CC) == text


# ---- tool choice ----


@pytest.mark.parametrize(
    "choice, written",
    [
        ('"required"', '"required"'),
        ('"allowed_tools"', '"allowed_tools"'),
        ('"anything"', '"anything"'),
        (
            '{"type":"function","function":{"name":"f","x":1}}',
            '{"function":{"name":"f"},"type":"function"}',
        ),
        ('{"type":"custom","function":{"name":"f"}}', '{"function":{"name":"f"},"type":"custom"}'),
        ('{"type":"custom","custom":{"name":"c"}}', '{"custom":{"name":"c"},"type":"custom"}'),
        ('["function",["f"]]', '{"function":{"name":"f"},"type":"function"}'),
        (
            '{"type":"allowed_tools","allowed_tools":{"mode":"auto","tools":[{"type":"function","function":{"name":"f","z":1,"a":2}}]}}',
            '{"allowed_tools":{"mode":"auto","tools":[{"function":{"a":2,"name":"f","z":1},"type":"function"}]},'
            '"type":"allowed_tools"}',
        ),
        (
            '{"type":"x","allowed_tools":{"mode":"auto","tools":[]},"function":{"name":"f"}}',
            '{"allowed_tools":{"mode":"auto","tools":[]},"type":"x"}',
        ),
        (
            '{"type":"x","custom":{"name":"c"},"function":{"name":"f"}}',
            '{"function":{"name":"f"},"type":"x"}',
        ),
    ],
)
def test_tool_choice_written_back(choice, written):
    payload = '{"model":"m","messages":[],"tool_choice":' + choice + "}"
    assert (
        convert_request(payload, CC)
        == '{"value":{"messages":[],"model":"m","tool_choice":' + written + '},"warnings":[]}'
    )


@pytest.mark.parametrize(
    "choice, column",
    [
        ("7", 28),
        ("{}", 29),
        ("true", 31),
        ('{"type":"function"}', 46),
        ('{"type":"function","function":{}}', 60),
        ('{"type":"allowed_tools","allowed_tools":{"mode":"auto"}}', 83),
    ],
)
def test_tool_choice_matching_no_kind(choice, column):
    payload = '{"model":"m","tool_choice":' + choice + ',"messages":[]}'
    assert request_error(payload, CC) == f"{NO_TOOL_CHOICE} at line 1 column {column}"


# ---- whole response ----

HEAD = '"id":"i","object":"chat.completion","created":1,"model":"m"'
HEAD_WRITTEN = '"created":1,"id":"i","model":"m","object":"chat.completion"'


def with_choice(choice):
    return "{" + HEAD + ',"choices":[' + choice + "]}"


@pytest.mark.parametrize(
    "payload, written",
    [
        ("{" + HEAD + ',"choices":[]}', '{"choices":[],' + HEAD_WRITTEN + "}"),
        (
            '{"id":"i","object":"chat.completion.chunk","created":1,"model":"m","choices":[],'
            '"service_tier":"scale","system_fingerprint":null,"usage":null}',
            '{"choices":[],"created":1,"id":"i","model":"m","object":"chat.completion.chunk","service_tier":"scale"}',
        ),
        (
            '["i","o",1,"m",[],null,null,null]',
            '{"choices":[],"created":1,"id":"i","model":"m","object":"o"}',
        ),
        (
            "{" + HEAD + ',"choices":[],"usage":[1,2,3,null,null]}',
            '{"choices":[],'
            + HEAD_WRITTEN
            + ',"usage":{"completion_tokens":2,"prompt_tokens":1,"total_tokens":3}}',
        ),
        (
            "{"
            + HEAD
            + ',"choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,'
            '"prompt_tokens_details":{"cached_tokens":null},"completion_tokens_details":{}}}',
            '{"choices":[],'
            + HEAD_WRITTEN
            + ',"usage":{"completion_tokens":2,"completion_tokens_details":{},'
            '"prompt_tokens":1,"prompt_tokens_details":{},"total_tokens":3}}',
        ),
        (
            "{"
            + HEAD
            + ',"choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,'
            '"prompt_tokens_details":{"cache_write_tokens":5,"audio_tokens":0},'
            '"completion_tokens_details":{"reasoning_tokens":1,"audio_tokens":2,'
            '"accepted_prediction_tokens":3,"rejected_prediction_tokens":4}}}',
            '{"choices":[],'
            + HEAD_WRITTEN
            + ',"usage":{"completion_tokens":2,"completion_tokens_details":'
            '{"accepted_prediction_tokens":3,"audio_tokens":2,"reasoning_tokens":1,"rejected_prediction_tokens":4},'
            '"prompt_tokens":1,"prompt_tokens_details":{"audio_tokens":0,"cache_write_tokens":5},"total_tokens":3}}',
        ),
    ],
)
def test_response_written_back(payload, written):
    assert convert_response(payload, CC) == '{"value":' + written + ',"warnings":[]}'


@pytest.mark.parametrize(
    "choice, written",
    [
        (
            '{"index":0,"message":{"role":"assistant"}}',
            '{"finish_reason":null,"index":0,"message":{"role":"assistant"}}',
        ),
        (
            '{"index":0,"message":{"role":"assistant"},"finish_reason":null,"logprobs":null}',
            '{"finish_reason":null,"index":0,"message":{"role":"assistant"}}',
        ),
        (
            '{"index":0,"message":{"role":"assistant"},"finish_reason":{"stop":null}}',
            '{"finish_reason":"stop","index":0,"message":{"role":"assistant"}}',
        ),
        (
            '{"index":7,"message":{"role":"assistant"},"finish_reason":"content_filter","logprobs":{"content":[]}}',
            '{"finish_reason":"content_filter","index":7,"logprobs":{"content":[]},"message":{"role":"assistant"}}',
        ),
        (
            '{"index":0,"message":{"role":"narrator","content":null,"refusal":"no","reasoning_content":"r"}}',
            '{"finish_reason":null,"index":0,"message":{"reasoning_content":"r","refusal":"no","role":"narrator"}}',
        ),
        (
            '{"index":0,"message":{"role":"assistant","annotations":[],"tool_calls":[],"audio":null}}',
            '{"finish_reason":null,"index":0,"message":{"role":"assistant","tool_calls":[]}}',
        ),
        (
            '{"index":0,"message":{"role":"assistant","tool_calls":null}}',
            '{"finish_reason":null,"index":0,"message":{"role":"assistant"}}',
        ),
        (
            '{"index":0,"message":{"role":"assistant","tool_calls":[{"id":"c","index":0,"type":"function",'
            '"function":{"name":"n","arguments":"{\\"a\\":1}"}}]}}',
            '{"finish_reason":null,"index":0,"message":{"role":"assistant","tool_calls":[{"function":'
            '{"arguments":"{\\"a\\":1}","name":"n"},"id":"c","type":"function"}]}}',
        ),
        (
            '{"index":0,"message":{"role":"assistant","annotations":[{"x":1,"url_citation":'
            '{"url":"u","title":"t","start_index":3,"end_index":1,"y":2},"type":"url_citation"}]}}',
            '{"finish_reason":null,"index":0,"message":{"annotations":[{"type":"url_citation","url_citation":'
            '{"end_index":1,"start_index":3,"title":"t","url":"u"}}],"role":"assistant"}}',
        ),
        (
            '{"index":0,"message":{"role":"assistant","annotations":[["url_citation",["u","t",1,2]]]}}',
            '{"finish_reason":null,"index":0,"message":{"annotations":[{"type":"url_citation","url_citation":'
            '{"end_index":2,"start_index":1,"title":"t","url":"u"}}],"role":"assistant"}}',
        ),
        (
            '{"index":0,"message":{"role":"assistant","audio":{"id":"a","data":"d","expires_at":9,"transcript":"t"}}}',
            '{"finish_reason":null,"index":0,"message":{"audio":{"data":"d","expires_at":9,"id":"a",'
            '"transcript":"t"},"role":"assistant"}}',
        ),
        (
            '[0,["assistant","hi",null,null,null,[],null],"length",null]',
            '{"finish_reason":"length","index":0,"message":{"content":"hi","role":"assistant"}}',
        ),
    ],
)
def test_choice_written_back(choice, written):
    assert convert_response(with_choice(choice), CC) == (
        '{"value":{"choices":[' + written + "]," + HEAD_WRITTEN + '},"warnings":[]}'
    )


@pytest.mark.parametrize(
    "payload, text",
    [
        (
            "5",
            "invalid type: integer `5`, expected struct ChatCompletionsOpenAiResponse at line 1 column 1",
        ),
        (
            "null",
            "invalid type: null, expected struct ChatCompletionsOpenAiResponse at line 1 column 4",
        ),
        (
            '"r"',
            'invalid type: string "r", expected struct ChatCompletionsOpenAiResponse at line 1 column 3',
        ),
        (
            "true",
            "invalid type: boolean `true`, expected struct ChatCompletionsOpenAiResponse at line 1 column 4",
        ),
        ("{}", "missing field `id` at line 1 column 2"),
        (
            '{"id":"i","object":"o","created":1,"model":"m"}',
            "missing field `choices` at line 1 column 47",
        ),
        (
            "{" + HEAD + ',"choices":null}',
            "invalid type: null, expected a sequence at line 1 column 75",
        ),
        (
            '{"id":"i","object":"o","created":-1,"model":"m","choices":[]}',
            "invalid value: integer `-1`, expected u64 at line 1 column 35",
        ),
        (
            '{"id":"i","object":"o","created":1.5,"model":"m","choices":[]}',
            "invalid type: floating point `1.5`, expected u64 at line 1 column 36",
        ),
        (
            "{" + HEAD + ',"choices":[],"service_tier":5}',
            "invalid type: integer `5`, expected a string at line 1 column 90",
        ),
        (
            "{" + HEAD + ',"choices":[],"system_fingerprint":null,"system_fingerprint":"x"}',
            "duplicate field `system_fingerprint` at line 1 column 120",
        ),
        (
            "{" + HEAD + ',"choices":[],"usage":{}}',
            "missing field `prompt_tokens` at line 1 column 84",
        ),
        (
            "{" + HEAD + ',"choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2}}',
            "missing field `total_tokens` at line 1 column 123",
        ),
        (
            "{" + HEAD + ',"choices":[],"usage":[1,2,3]}',
            "invalid length 3, expected struct ChatCompletionsUsage with 5 elements at line 1 column 89",
        ),
        (
            '["i","o",1,"m",[],null,null]',
            "invalid length 7, expected struct ChatCompletionsOpenAiResponse with 8 elements at line 1 column 28",
        ),
        ('["i","o",1,"m",[],null,null,null,null]', "trailing characters at line 1 column 34"),
    ],
)
def test_response_errors(payload, text):
    assert response_error(payload, CC) == text


# The choices list opens at column 72, so a choice starts at column 73.
@pytest.mark.parametrize(
    "choice, text",
    [
        ("{}", "missing field `index` at line 1 column 74"),
        (
            '{"index":4294967296,"message":{"role":"assistant"}}',
            "invalid value: integer `4294967296`, expected u32 at line 1 column 91",
        ),
        (
            '{"index":0,"message":null}',
            "invalid type: null, expected struct ChatCompletionsAssistantMessage at line 1 column 97",
        ),
        ('{"index":0,"message":{}}', "missing field `role` at line 1 column 95"),
        (
            '{"index":0,"message":{"role":"assistant"},"finish_reason":"function_call"}',
            f"unknown variant `function_call`, expected {FINISH_REASONS} at line 1 column 145",
        ),
        (
            '{"index":0,"message":{"role":"assistant"},"finish_reason":1}',
            "expected value at line 1 column 131",
        ),
        (
            '{"index":0,"message":{"role":"assistant"},"finish_reason":{}}',
            "expected value at line 1 column 132",
        ),
        (
            '{"index":0,"message":{"role":"assistant"},"finish_reason":{"stop":{}}}',
            "invalid type: map, expected unit at line 1 column 138",
        ),
        (
            '{"index":0,"message":{"role":"assistant","content":[]}}',
            "invalid type: sequence, expected a string at line 1 column 123",
        ),
        (
            '{"index":0,"message":{"role":"assistant","annotations":null}}',
            "invalid type: null, expected a sequence at line 1 column 131",
        ),
        (
            '{"index":0,"message":["assistant",null,null,null,null]}',
            "invalid length 6, expected struct ChatCompletionsAssistantMessage with 7 elements at line 1 column 126",
        ),
        (
            '{"index":0,"message":["assistant",null,null,null,null,[]]}',
            "invalid length 6, expected struct ChatCompletionsAssistantMessage with 7 elements at line 1 column 129",
        ),
        (
            '{"index":0,"message":{"role":"assistant","audio":{"id":"a"}}}',
            "missing field `data` at line 1 column 131",
        ),
        # Tool calls of a response are read from the text: the tag must be a string.
        (
            '{"index":0,"message":{"role":"assistant","tool_calls":[{"id":"c","type":1,"custom":{"name":"n","input":"i"}}]}}',
            "invalid type: integer `1`, expected variant identifier at line 1 column 145",
        ),
        (
            '{"index":0,"message":{"role":"assistant","tool_calls":[{"id":"c","type":"tool_search"}]}}',
            "unknown variant `tool_search`, expected `function` or `custom` at line 1 column 157",
        ),
        (
            '{"index":0,"message":{"role":"assistant","tool_calls":[{"id":"c","type":"custom","function":{"name":"n","arguments":"{}"}}]}}',
            "missing field `custom` at line 1 column 195",
        ),
        (
            '{"index":0,"message":{"role":"assistant","tool_calls":[{"id":"c","type":"function","function":{"name":"n"}}]}}',
            "missing field `arguments` at line 1 column 180",
        ),
        (
            '{"index":0,"message":{"role":"assistant","tool_calls":[{"id":"c"}]}}',
            "missing field `type` at line 1 column 137",
        ),
        # Annotations.
        (
            '{"index":0,"message":{"role":"assistant","annotations":[{"type":"file_citation"}]}}',
            "unknown variant `file_citation`, expected `url_citation` at line 1 column 151",
        ),
        (
            '{"index":0,"message":{"role":"assistant","annotations":[{"url_citation":{}}]}}',
            "missing field `type` at line 1 column 147",
        ),
        (
            '{"index":0,"message":{"role":"assistant","annotations":[{"type":"url_citation"}]}}',
            "missing field `url_citation` at line 1 column 152",
        ),
        (
            '{"index":0,"message":{"role":"assistant","annotations":[{"type":5}]}}',
            "invalid type: integer `5`, expected variant identifier at line 1 column 137",
        ),
        (
            '{"index":0,"message":{"role":"assistant","annotations":[[]]}}',
            "missing field `type` at line 1 column 130",
        ),
        (
            '{"index":0,"message":{"role":"assistant","annotations":[{"type":"url_citation","url_citation":{"url":"u","title":"t","start_index":0}}]}}',
            "missing field `end_index` at line 1 column 207",
        ),
        (
            '{"index":0,"message":{"role":"assistant","annotations":[{"type":"url_citation","url_citation":{"url":"u","title":"t","start_index":-3,"end_index":1}}]}}',
            "invalid value: integer `-3`, expected u64 at line 1 column 222",
        ),
        (
            '{"index":0,"message":{"role":"assistant","annotations":[["url_citation"]]}}',
            "invalid length 0, expected struct variant ChatCompletionsAnnotation::UrlCitation with 1 element at line 1 column 145",
        ),
        (
            '{"index":0,"message":{"role":"assistant","annotations":[["url_citation",["u","t",1,2],3]]}}',
            "invalid length 2, expected 1 element in sequence at line 1 column 161",
        ),
        (
            '{"index":0,"message":{"role":"assistant","annotations":[["url_citation",["u","t",1]]]}}',
            "invalid length 3, expected struct ChatCompletionsUrlCitation with 4 elements at line 1 column 157",
        ),
        (
            '{"index":0,"message":{"role":"assistant","annotations":[["url_citation",["u","t",1,2,3]]]}}',
            "invalid length 5, expected 4 elements in sequence at line 1 column 161",
        ),
    ],
)
def test_choice_errors(choice, text):
    assert response_error(with_choice(choice), CC) == text


def test_response_unknown_keys_are_warnings_in_text_order():
    payload = (
        '{"extra":1,' + HEAD + ',"choices":[{"x":1,"index":0,"message":{"role":"assistant","y":1,'
        '"tool_calls":[{"id":"c","type":"function","function":{"name":"n","arguments":"","q":1},"r":1}],'
        '"annotations":[{"type":"url_citation","s":1,"url_citation":{"url":"u","title":"t",'
        '"start_index":0,"end_index":1,"t":1}}],'
        '"audio":{"id":"a","data":"d","expires_at":1,"transcript":"t","z":1}},"logprobs":{"u":1}}],'
        '"usage":{"q":1,"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,'
        '"prompt_tokens_details":{"p":1},"completion_tokens_details":{"c":1}},"extra":2}'
    )
    envelope = response_envelope(payload, CC)
    assert [w["field"] for w in envelope["warnings"]] == [
        "extra",
        "choices.0.x",
        "choices.0.message.y",
        "choices.0.message.audio.?.z",
        "usage.?.q",
        "usage.?.prompt_tokens_details.?.p",
        "usage.?.completion_tokens_details.?.c",
        "extra",
    ]
    assert all(w == dropped(w["field"], RESPONSE_DROPPED) for w in envelope["warnings"])
    assert envelope["value"]["choices"][0]["logprobs"] == {"u": 1}


# ---- stream chunks ----
# A chunk is read from the value its event text parses into, so its errors carry
# no position; the collector shows the reader's text as it is.

CHUNK_HEAD = '"id":"c","object":"chat.completion.chunk","created":1,"model":"m"'


def with_chunk_choice(choice):
    return "{" + CHUNK_HEAD + ',"choices":[' + choice + "]}"


def feed_chunk(text):
    return v.create_response_collector(CC).feed_json_str(text)


@pytest.mark.parametrize(
    "text",
    [
        "{" + CHUNK_HEAD + ',"choices":[],"usage":null}',
        '["c","o",1,"m",[],null,null,null,null]',
        # A repeated key reaches the reader as its last occurrence.
        '{"created":-1,' + CHUNK_HEAD + ',"choices":[]}',
        with_chunk_choice('{"index":0,"delta":{},"finish_reason":{"stop":null}}'),
        with_chunk_choice('{"index":0,"delta":{"role":"narrator","x":1},"logprobs":null,"y":2}'),
        with_chunk_choice(
            '{"index":0,"delta":{"tool_calls":[{"index":0,"type":"future_kind","z":1,'
            '"function":{"name":"f"},"custom":{"input":"i"}}]}}'
        ),
        "{" + CHUNK_HEAD + ',"choices":[],"extra":1,"usage":{"prompt_tokens":1,'
        '"completion_tokens":2,"total_tokens":3,"u":1,"prompt_tokens_details":{"p":1},'
        '"completion_tokens_details":{"c":1}}}',
    ],
)
def test_chunk_read(text):
    assert feed_chunk(text) is None


@pytest.mark.parametrize(
    "text, message",
    [
        ('"s"', 'invalid type: string "s", expected struct ChatCompletionsStreamChunk'),
        ("true", "invalid type: boolean `true`, expected struct ChatCompletionsStreamChunk"),
        ("null", "invalid type: null, expected struct ChatCompletionsStreamChunk"),
        ("{}", "missing field `id`"),
        ("{" + CHUNK_HEAD + "}", "missing field `choices`"),
        ("{" + CHUNK_HEAD + ',"choices":null}', "invalid type: null, expected a sequence"),
        ('{"choices":null,"created":"x"}', "invalid type: null, expected a sequence"),
        (
            "{" + CHUNK_HEAD + ',"choices":[],"usage":{}}',
            "missing field `prompt_tokens`",
        ),
        (
            '["c","o",1,"m",[]]',
            "invalid length 5, expected struct ChatCompletionsStreamChunk with 9 elements",
        ),
        (
            '["c","o",1,"m",[],null,null,null,null,null]',
            "invalid length 10, expected fewer elements in array",
        ),
        (
            with_chunk_choice('{"index":0,"delta":{},"finish_reason":"stopped"}'),
            f"unknown variant `stopped`, expected {FINISH_REASONS}",
        ),
        (
            with_chunk_choice('{"index":0,"delta":{},"finish_reason":1}'),
            "invalid type: integer `1`, expected string or map",
        ),
        (
            with_chunk_choice('{"index":0,"delta":{},"finish_reason":{}}'),
            "invalid value: map, expected map with a single key",
        ),
        (
            with_chunk_choice('{"index":0,"delta":{},"finish_reason":{"stop":{}}}'),
            "invalid type: map, expected unit",
        ),
        (with_chunk_choice('{"delta":{}}'), "missing field `index`"),
        (with_chunk_choice("{}"), "missing field `index`"),
        (
            with_chunk_choice('{"index":0,"delta":null}'),
            "invalid type: null, expected struct ChatCompletionsStreamDelta",
        ),
        (
            with_chunk_choice('{"index":4294967296,"delta":{}}'),
            "invalid value: integer `4294967296`, expected u32",
        ),
        (
            with_chunk_choice('{"index":0.5,"delta":{}}'),
            "invalid type: floating point `0.5`, expected u32",
        ),
        (
            with_chunk_choice(
                "[0,[null,null,[[0,null,null,null,[null,null,null]]],null,null],null,null]"
            ),
            "invalid length 3, expected fewer elements in array",
        ),
    ],
)
def test_chunk_errors(text, message):
    assert raised(v.SchemaValidationError, feed_chunk, text) == message


# ---- recorded responses ----


def without_nulls(obj, keep=()):
    return {k: x for k, x in obj.items() if x is not None or k in keep}


def expected_written(response, warnings):
    """The response as written back: reported keys dropped, optional nulls left
    out, every choice with a finish_reason, no empty annotations, and no keys
    that tool calls do not declare (those are dropped without a report)."""
    out = copy.deepcopy(response)
    for w in warnings:
        drop_path(out, w["field"])
    out = without_nulls(out)
    for i, choice in enumerate(out["choices"]):
        choice = without_nulls(choice)
        choice.setdefault("finish_reason", None)
        message = without_nulls(choice["message"])
        if not message.get("annotations", True):
            del message["annotations"]
        for call in message.get("tool_calls", []):
            call.pop("index", None)
        choice["message"] = message
        out["choices"][i] = choice
    if "usage" in out:
        out["usage"] = {
            k: without_nulls(x) if isinstance(x, dict) else x for k, x in out["usage"].items()
        }
    return out


CACHE_HIT_KEYS = ["usage.?.prompt_cache_hit_tokens", "usage.?.prompt_cache_miss_tokens"]
RECORDED_WARNINGS = {
    "deepseek_length.json": CACHE_HIT_KEYS,
    "deepseek_reasoning.json": CACHE_HIT_KEYS,
    "deepseek_reasoning_tool_call.json": CACHE_HIT_KEYS,
    "openai_cached_tokens.json": [],
    "openai_text.json": [],
}


@pytest.mark.parametrize("path", recorded_responses("chat_completions"), ids=lambda p: p.name)
def test_recorded_response_reads_and_writes_back(path):
    text = path.read_text(encoding="utf-8")
    envelope = response_envelope(text, CC)
    warnings = envelope["warnings"]
    assert all(w == dropped(w["field"], RESPONSE_DROPPED) for w in warnings)
    assert [w["field"] for w in warnings] == RECORDED_WARNINGS[path.name]
    assert envelope["value"] == expected_written(json.loads(text), warnings)
