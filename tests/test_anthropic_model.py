"""Anthropic Messages requests and whole responses read and written back in the same
format: every kind of block and setting, the reading routes and their exact error texts,
undeclared-key paths, response blocks kept whole when they do not read, the recorded
responses, and what we write checked against the official anthropic SDK's types."""

import copy
import json

import pydantic
import pytest
from anthropic.types import Message
from anthropic.types import message_create_params as sdk_params

import _vantorel as v
from helpers import (
    AM,
    ANTHROPIC_USAGE,
    am_message,
    am_request,
    am_response,
    convert_request,
    convert_response,
    drop_path,
    dropped,
    dumps,
    recorded_responses,
    request_envelope,
    request_error,
    response_envelope,
    response_error,
    sdk_consume,
    sdk_lost_keys,
    sdk_undeclared_keys,
)

CONTENT_MISMATCH = "data did not match any variant of untagged enum AnthropicMessageContent"
STOP_REASONS = (
    "`end_turn`, `max_tokens`, `stop_sequence`, `tool_use`, `pause_turn`, `refusal`,"
    " `model_context_window_exceeded`"
)


def written_request(payload):
    return request_envelope(payload, AM)["value"]


def written_response(payload):
    return response_envelope(payload, AM)["value"]


def unknown_request_field(path):
    return dropped(path, "unknown Anthropic Messages request field dropped")


def unknown_response_field(path):
    return dropped(path, "unknown Anthropic Messages response field dropped")


def at_end(text, value):
    """The error position the reader gives a failed union: the byte after the closing
    brace of the object that holds `value`, which ends `text` before "]}"."""
    return f"at line 1 column {text.rindex(value) + len(value)}"


# ---- the same-format routes ----


@pytest.mark.parametrize("config", [None, "{}", '{"strip_encrypted_reasoning":false}'])
def test_request_is_read_and_written_back(config):
    text = '{"messages":[],"max_tokens":1,"model":"m","x":1}'
    assert json.loads(v.convert_request_json_str(text, AM, AM, config)) == {
        "value": am_request(max_tokens=1),
        "warnings": [unknown_request_field("x")],
    }


# ---- requests: every setting ----

REQUEST_SETTINGS = {
    "nothing optional": ({}, {}),
    "sampling written as doubles": (
        {"temperature": 1, "top_p": 0.5, "top_k": 5, "stop_sequences": [], "stream": False},
        {"temperature": 1.0, "top_p": 0.5, "top_k": 5, "stop_sequences": [], "stream": False},
    ),
    "null settings are absent": (
        {k: None for k in ["system", "temperature", "metadata", "tools", "tool_choice"]}
        | {k: None for k in ["thinking", "service_tier", "cache_control", "output_config"]},
        {},
    ),
    "system text": ({"system": ""}, {"system": ""}),
    "system blocks": (
        {
            "system": [
                {
                    "type": "text",
                    "text": "a",
                    "extra": 1,
                    "cache_control": {"type": "ephemeral", "ttl": "1h"},
                },
                {"type": "image", "text": "b", "cache_control": None},
                ["text", "c", ["ephemeral", None]],
            ]
        },
        {
            "system": [
                {"type": "text", "text": "a", "cache_control": {"type": "ephemeral", "ttl": "1h"}},
                {"type": "image", "text": "b"},
                {"type": "text", "text": "c", "cache_control": {"type": "ephemeral"}},
            ]
        },
    ),
    "no system blocks": ({"system": []}, {"system": []}),
    "metadata": ({"metadata": {"user_id": None}}, {"metadata": {}}),
    "metadata array": ({"metadata": ["u"]}, {"metadata": {"user_id": "u"}}),
    "cache control": (
        {"cache_control": {"type": "other", "ttl": None}},
        {"cache_control": {"type": "other"}},
    ),
    "container is a text": (
        {"container": "c", "inference_geo": "us"},
        {"container": "c", "inference_geo": "us"},
    ),
    "tool choice auto": (
        {"tool_choice": {"type": "auto", "disable_parallel_tool_use": False}},
        {"tool_choice": {"type": "auto", "disable_parallel_tool_use": False}},
    ),
    "tool choice any": ({"tool_choice": {"type": "any", "x": 1}}, {"tool_choice": {"type": "any"}}),
    "tool choice tool array": (
        {"tool_choice": ["tool", "x", None]},
        {"tool_choice": {"type": "tool", "name": "x"}},
    ),
    "tool choice none ignores other keys": (
        {"tool_choice": {"name": "x", "type": "none", "disable_parallel_tool_use": True}},
        {"tool_choice": {"type": "none"}},
    ),
    "tool choice none array": ({"tool_choice": ["none"]}, {"tool_choice": {"type": "none"}}),
    "thinking enabled": (
        {"thinking": {"budget_tokens": 2048, "type": "enabled"}},
        {"thinking": {"type": "enabled", "budget_tokens": 2048}},
    ),
    "thinking enabled array": (
        {"thinking": ["enabled", 1024, "omitted"]},
        {"thinking": {"type": "enabled", "budget_tokens": 1024, "display": "omitted"}},
    ),
    "thinking disabled ignores other keys": (
        {"thinking": {"type": "disabled", "budget_tokens": 5}},
        {"thinking": {"type": "disabled"}},
    ),
    "thinking adaptive": (
        {"thinking": {"type": "adaptive", "display": None}},
        {"thinking": {"type": "adaptive"}},
    ),
    "thinking display as a one-key object": (
        {"thinking": {"type": "adaptive", "display": {"summarized": {}}}},
        {"thinking": {"type": "adaptive", "display": "summarized"}},
    ),
    "output config empty": ({"output_config": {}}, {"output_config": {}}),
    "output config": (
        {
            "output_config": {
                "effort": "max",
                "format": {"type": "json_schema", "schema": None, "x": 1},
            }
        },
        {"output_config": {"effort": "max", "format": {"type": "json_schema", "schema": None}}},
    ),
    "output config array": (
        {"output_config": [{"xhigh": None}, ["json_schema", {"b": 1, "a": 2}]]},
        {
            "output_config": {
                "effort": "xhigh",
                "format": {"type": "json_schema", "schema": {"a": 2, "b": 1}},
            }
        },
    ),
    "known service tier": ({"service_tier": "standard"}, {"service_tier": "standard"}),
    "service tier one-key object": (
        {"service_tier": {"priority": None}},
        {"service_tier": "priority"},
    ),
    "other service tier": ({"service_tier": "flex"}, {"service_tier": "flex"}),
    "tools": (
        {
            "tools": [
                {"name": "x", "input_schema": {"type": "object"}, "extra": 1},
                {
                    "name": "x",
                    "input_schema": None,
                    "description": None,
                    "strict": None,
                    "defer_loading": None,
                },
                {
                    "type": "custom",
                    "name": "x",
                    "input_schema": {},
                    "strict": True,
                    "cache_control": {"type": "e"},
                },
                ["x", "d", {}, None, None, None, False],
            ]
        },
        {
            "tools": [
                {"name": "x", "input_schema": {"type": "object"}},
                {"name": "x", "input_schema": None},
                {
                    "type": "custom",
                    "name": "x",
                    "input_schema": {},
                    "strict": True,
                    "cache_control": {"type": "e"},
                },
                {"name": "x", "description": "d", "input_schema": {}, "defer_loading": False},
            ]
        },
    ),
    # Server tools and entries that are no client tool are kept whole.
    "tools kept whole": (
        {
            "tools": [
                {"type": "web_search_20260209", "name": "web_search", "max_uses": 5, "a": 1.50},
                {"name": "x", "input_schema": {}, "strict": "yes"},
                {"name": "x"},
                "abc",
                ["x", None, {}, None, None, None],
                ["x", None, {}, None, None, None, None, None],
                {"name": "x", "input_schema": {}, "cache_control": {"ttl": "1h"}},
            ]
        },
        {
            "tools": [
                {"a": 1.5, "max_uses": 5, "name": "web_search", "type": "web_search_20260209"},
                {"input_schema": {}, "name": "x", "strict": "yes"},
                {"name": "x"},
                "abc",
                ["x", None, {}, None, None, None],
                ["x", None, {}, None, None, None, None, None],
                {"name": "x", "input_schema": {}, "cache_control": {"ttl": "1h"}},
            ]
        },
    ),
}


@pytest.mark.parametrize("given, written", REQUEST_SETTINGS.values(), ids=REQUEST_SETTINGS.keys())
def test_request_settings(given, written):
    assert written_request(am_request(**given)) == am_request(**written)


def test_request_array_form():
    fields = ["m", 1, [["user", "hi"]], None, 1, None, None, None, None, None, None, None]
    fields += [None, "auto", None, None, None, None]
    assert written_request(fields) == am_request(
        [am_message("hi")], max_tokens=1, temperature=1.0, service_tier="auto"
    )


def test_request_keeps_numbers_and_texts():
    given = am_request([am_message("é\u2028")], max_tokens=18446744073709551615, top_k=0)
    assert written_request(given) == given


# ---- requests: message content ----

BLOCKS = {
    "text": ({"text": "a", "type": "text"}, {"text": "a", "type": "text"}),
    "text nulls": (
        {"type": "text", "text": "a", "citations": None, "cache_control": None},
        {"type": "text", "text": "a"},
    ),
    "text empty citations": (
        {"type": "text", "text": "", "citations": []},
        {"type": "text", "text": "", "citations": []},
    ),
    "text citations": (
        {
            "type": "text",
            "text": "a",
            "citations": [
                {
                    "type": "page_location",
                    "cited_text": "c",
                    "document_index": 0,
                    "document_title": "d",
                    "start_page_number": 1,
                    "end_page_number": 2,
                    "url": "undeclared",
                },
                ["search_result_location", "c", 0, 1, 2, "s", None],
            ],
        },
        {
            "type": "text",
            "text": "a",
            "citations": [
                {
                    "type": "page_location",
                    "cited_text": "c",
                    "document_index": 0,
                    "document_title": "d",
                    "start_page_number": 1,
                    "end_page_number": 2,
                },
                {
                    "type": "search_result_location",
                    "cited_text": "c",
                    "search_result_index": 0,
                    "start_block_index": 1,
                    "end_block_index": 2,
                    "source": "s",
                    "title": None,
                },
            ],
        },
    ),
    "kind by position": (
        {"signature": "s", "type": 6, "thinking": "t"},
        {"type": "thinking", "thinking": "t", "signature": "s"},
    ),
    "array form": (["text", "hi", None, None], {"type": "text", "text": "hi"}),
    "image": (
        {
            "type": "image",
            "source": {"type": "url", "url": "u", "data": "x"},
            "cache_control": {"type": "ephemeral"},
        },
        {
            "type": "image",
            "source": {"type": "url", "url": "u"},
            "cache_control": {"type": "ephemeral"},
        },
    ),
    "image by positions": (
        {"type": 1, "source": [0, "not base64", "any/type"]},
        {
            "type": "image",
            "source": {"type": "base64", "data": "not base64", "media_type": "any/type"},
        },
    ),
    "tool use with null input": (
        {"type": "tool_use", "id": "i", "name": "n", "input": None},
        {"type": "tool_use", "id": "i", "name": "n", "input": None},
    ),
    "server tool use": (
        {
            "type": "server_tool_use",
            "id": "i",
            "name": "web_search",
            "input": {"q": [1, 2.50]},
            "cache_control": None,
        },
        {"type": "server_tool_use", "id": "i", "name": "web_search", "input": {"q": [1, 2.5]}},
    ),
    "tool result bare": (
        {"type": "tool_result", "tool_use_id": "t", "content": None},
        {"type": "tool_result", "tool_use_id": "t"},
    ),
    "tool result text": (
        {"type": "tool_result", "tool_use_id": "t", "content": "done", "is_error": False},
        {"type": "tool_result", "tool_use_id": "t", "content": "done", "is_error": False},
    ),
    "tool result blocks": (
        {
            "type": "tool_result",
            "tool_use_id": "t",
            "content": [
                {
                    "type": "text",
                    "text": "a",
                    "cache_control": {"type": "ephemeral"},
                    "citations": [],
                },
                {"type": 1, "source": {"type": "url", "url": "u"}},
                {
                    "type": "document",
                    "source": {"type": "text", "data": "d", "media_type": "text/plain"},
                    "title": None,
                    "citations": {"enabled": True},
                },
                {
                    "type": "search_result",
                    "source": "s",
                    "title": "t",
                    "content": [{"type": "text", "text": "abc"}, ["x", None]],
                },
                ["tool_reference", "f"],
            ],
        },
        {
            "type": "tool_result",
            "tool_use_id": "t",
            "content": [
                {"type": "text", "text": "a"},
                {"type": "image", "source": {"type": "url", "url": "u"}},
                {
                    "type": "document",
                    "source": {"type": "text", "data": "d", "media_type": "text/plain"},
                    "citations": {"enabled": True},
                },
                {
                    "type": "search_result",
                    "source": "s",
                    "title": "t",
                    "content": [{"type": "text", "text": "abc"}, {"type": "text", "text": "x"}],
                },
                {"type": "tool_reference", "tool_name": "f"},
            ],
        },
    ),
    "tool result no blocks": (
        {"type": "tool_result", "tool_use_id": "t", "content": []},
        {"type": "tool_result", "tool_use_id": "t", "content": []},
    ),
    "document bare": (
        {"type": "document", "source": {"type": "url", "url": "u"}},
        {"type": "document", "source": {"type": "url", "url": "u"}},
    ),
    "document": (
        {
            "type": "document",
            "source": ["base64", "ZA==", "application/pdf"],
            "cache_control": {"type": "ephemeral"},
            "citations": {"enabled": None},
            "context": "c",
            "title": "t",
        },
        {
            "type": "document",
            "source": {"type": "base64", "data": "ZA==", "media_type": "application/pdf"},
            "cache_control": {"type": "ephemeral"},
            "citations": {},
            "context": "c",
            "title": "t",
        },
    ),
    "document of blocks": (
        {
            "type": "document",
            "source": {
                "type": 3,
                "content": [{"type": "document", "source": {"type": "content", "content": ""}}],
            },
        },
        {
            "type": "document",
            "source": {
                "type": "content",
                "content": [{"type": "document", "source": {"type": "content", "content": ""}}],
            },
        },
    ),
    "document of no blocks": (
        {"type": "document", "source": {"type": "content", "content": []}, "citations": [False]},
        {
            "type": "document",
            "source": {"type": "content", "content": []},
            "citations": {"enabled": False},
        },
    ),
    "search result": (
        {
            "type": "search_result",
            "source": "s",
            "title": "t",
            "content": [],
            "citations": {},
            "cache_control": None,
        },
        {"type": "search_result", "source": "s", "title": "t", "content": [], "citations": {}},
    ),
    "thinking drops cache control": (
        {
            "type": "thinking",
            "thinking": "t",
            "signature": "s",
            "cache_control": {"type": "ephemeral"},
        },
        {"type": "thinking", "thinking": "t", "signature": "s"},
    ),
    "redacted thinking": (
        {"type": "redacted_thinking", "data": "d", "cache_control": 5},
        {"type": "redacted_thinking", "data": "d"},
    ),
    "web search result": (
        {
            "type": "web_search_tool_result",
            "tool_use_id": "s",
            "content": [
                {"type": 0, "url": "u", "title": "t", "encrypted_content": "e", "page_age": None},
                {"type": "web_search_tool_result_error", "error_code": "unavailable"},
                {
                    "type": "web_search_result",
                    "url": "u",
                    "title": "t",
                    "encrypted_content": "e",
                    "page_age": "1 day",
                },
            ],
        },
        {
            "type": "web_search_tool_result",
            "tool_use_id": "s",
            "content": [
                {"type": "web_search_result", "url": "u", "title": "t", "encrypted_content": "e"},
                {"type": "web_search_tool_result_error", "error_code": "unavailable"},
                {
                    "type": "web_search_result",
                    "url": "u",
                    "title": "t",
                    "encrypted_content": "e",
                    "page_age": "1 day",
                },
            ],
        },
    ),
    "web search no results": (
        {"type": "web_search_tool_result", "tool_use_id": "s", "content": []},
        {"type": "web_search_tool_result", "tool_use_id": "s", "content": []},
    ),
    "tool search error by position": (
        {
            "type": "tool_search_tool_result",
            "tool_use_id": "s",
            "content": {"type": 0, "error_code": "x"},
        },
        {
            "type": "tool_search_tool_result",
            "tool_use_id": "s",
            "content": {"type": "tool_search_tool_result_error", "error_code": "x"},
        },
    ),
    "tool search references": (
        {
            "type": "tool_search_tool_result",
            "tool_use_id": "s",
            "cache_control": {"type": "e"},
            "content": {
                "type": "tool_search_tool_search_result",
                "tool_references": [
                    {"tool_name": "a"},
                    {"type": "custom", "tool_name": "b"},
                    ["tool_reference", "c"],
                ],
            },
        },
        {
            "type": "tool_search_tool_result",
            "tool_use_id": "s",
            "cache_control": {"type": "e"},
            "content": {
                "type": "tool_search_tool_search_result",
                "tool_references": [
                    {"type": "tool_reference", "tool_name": "a"},
                    {"type": "custom", "tool_name": "b"},
                    {"type": "tool_reference", "tool_name": "c"},
                ],
            },
        },
    ),
}


@pytest.mark.parametrize("given, written", BLOCKS.values(), ids=BLOCKS.keys())
def test_request_blocks(given, written):
    out = written_request(am_request([am_message([given], "assistant")]))
    assert out["messages"] == [am_message([written], "assistant")]


@pytest.mark.parametrize("content", ["", "text", []])
def test_message_content_keeps_its_form(content):
    messages = [am_message(content, role) for role in ["user", "assistant", "system"]]
    assert written_request(am_request(messages))["messages"] == messages


@pytest.mark.parametrize(
    "content",
    [
        "null",
        "5",
        "true",
        '{"type":"text","text":"a"}',
        '["hi"]',
        '[{"type":11}]',
        '[{"type":-1}]',
        '[{"type":null,"text":"a"}]',
        '[{"type":"Text","text":"a"}]',
        '[{"text":"a"}]',
        '[{"type":"text","text":"a","type":"text"}]',
        '[{"type":"text","text":"a","text":"b"}]',
        '[{"type":"text","text":"a"},{"type":"text"}]',
        '[["text","hi"]]',
        '[["text","hi",null,null,null]]',
        '[{"type":"tool_use","id":"i","name":"n"}]',
        '[{"type":"search_result","source":"s","content":[]}]',
        '[{"type":"image","source":"u"}]',
        '[{"type":"image","source":{"type":"text","data":"d","media_type":"m"}}]',
        '[{"type":"image","source":{"type":2,"url":"u"}}]',
        '[{"type":"image","source":["base64","d"]}]',
        '[{"type":"document","source":{"type":"base64","data":"d"}}]',
        '[{"type":"document","source":{"type":"base64","data":"d","media_type":null}}]',
        '[{"type":"document","source":{"type":"content","content":null}}]',
        '[{"type":"document","source":{"type":"content"}}]',
        '[{"type":"document","source":{"type":"content","content":[{"type":"x"}]}}]',
        '[{"type":"document","source":{"type":"url","url":"u"},"citations":true}]',
        '[{"type":"tool_result","tool_use_id":"t","content":5}]',
        '[{"type":"tool_result","tool_use_id":"t","content":{"type":"text","text":"a"}}]',
        '[{"type":"tool_result","tool_use_id":"t","content":[{"type":"audio"}]}]',
        '[{"type":"tool_result","tool_use_id":"t","content":[{"type":"text"}]}]',
        '[{"type":"text","text":"a","cache_control":{"ttl":"1h"}}]',
        '[{"type":"text","text":"a","cache_control":["e",null,1]}]',
        '[{"type":"text","text":"a","citations":[{"type":"char_location"}]}]',
        '[{"type":"text","text":"a","citations":[["char_location","c",0,"d"]]}]',
        '[{"type":"text","text":"a","citations":[{"type":"web_search_result_location","cited_text":"c","encrypted_index":"e","url":"u","title":5}]}]',
        '[{"type":"web_search_tool_result","tool_use_id":"s","content":[{"type":"web_search_result","url":"u","title":"t"}]}]',
        '[{"type":"web_search_tool_result","tool_use_id":"s","content":{"type":"web_search_result","url":"u","title":"t","encrypted_content":"e"}}]',
        '[{"type":"tool_search_tool_result","tool_use_id":"s","content":{"type":"tool_search_tool_result"}}]',
        '[{"type":"tool_search_tool_result","tool_use_id":"s","content":[{"type":0,"error_code":"x"}]}]',
        '[{"type":"tool_search_tool_result","tool_use_id":"s","content":{"type":1,"tool_references":[{"type":null,"tool_name":"a"}]}}]',
        '[{"type":"tool_search_tool_result","tool_use_id":"s","content":{"type":1,"tool_references":[["search"]]}}]',
    ],
)
def test_any_defect_in_the_content_is_one_error(content):
    text = '{"model":"m","max_tokens":1,"messages":[{"role":"user","content":' + content + "}]}"
    assert request_error(text, AM) == f"{CONTENT_MISMATCH} {at_end(text, content + '}')}"


@pytest.mark.parametrize(
    "content, message",
    [
        ('[{"type":"text","text":"a"]', "expected `,` or `}` at line 1 column 92"),
        ('[{"type":"text","text":"a"},]', "trailing comma at line 1 column 94"),
        ("[" * 200 + "]" * 200, "recursion limit exceeded at line 1 column 190"),
    ],
)
def test_content_syntax_errors_keep_their_text(content, message):
    text = '{"model":"m","max_tokens":1,"messages":[{"role":"user","content":' + content + "}]}"
    assert request_error(text, AM) == message


# ---- requests: what fails ----

REQUEST_ERRORS = [
    ("", "EOF while parsing a value at line 1 column 0"),
    ('"m"', 'invalid type: string "m", expected struct AnthropicRequest at line 1 column 3'),
    ("null", "invalid type: null, expected struct AnthropicRequest at line 1 column 4"),
    ("{}", "missing field `model` at line 1 column 2"),
    ('{"Model":"m","messages":[]}', "missing field `model` at line 1 column 27"),
    ('{"model":"m","messages":[]}', "missing field `max_tokens` at line 1 column 27"),
    ('{"model":"m","max_tokens":1}', "missing field `messages` at line 1 column 28"),
    ('{"model":"m","model":"m"}', "duplicate field `model` at line 1 column 20"),
    ('{"temperature":null,"temperature":0.5}', "duplicate field `temperature` at line 1 column 33"),
    (
        '{"model":"m","max_tokens":-1}',
        "invalid value: integer `-1`, expected u64 at line 1 column 28",
    ),
    (
        '{"model":"m","max_tokens":10.5}',
        "invalid type: floating point `10.5`, expected u64 at line 1 column 30",
    ),
    ('{"model":"m","max_tokens":null}', "invalid type: null, expected u64 at line 1 column 30"),
    ('{"temperature":"1"}', 'invalid type: string "1", expected f64 at line 1 column 18'),
    ('{"stream":1}', "invalid type: integer `1`, expected a boolean at line 1 column 11"),
    ('{"stop_sequences":"x"}', 'invalid type: string "x", expected a sequence at line 1 column 21'),
    (
        '{"container":{"id":"c","expires_at":"t"}}',
        "invalid type: map, expected a string at line 1 column 13",
    ),
    (
        "[]",
        "invalid length 0, expected struct AnthropicRequest with 18 elements at line 1 column 2",
    ),
    (
        '["m",1,[]' + ",null" * 14 + "]",
        "invalid length 17, expected struct AnthropicRequest with 18 elements at line 1 column 80",
    ),
    ('["m",1,[]' + ",null" * 16 + "]", "trailing characters at line 1 column 86"),
    ('["m",1,[]' + ",null" * 15 + ",]", "trailing comma at line 1 column 86"),
    # Messages.
    ('{"messages":[{"role":"user"}]}', "missing field `content` at line 1 column 28"),
    ('{"messages":[{"content":"x"}]}', "missing field `role` at line 1 column 28"),
    ('{"messages":[{"role":"user","role":"user"}]}', "duplicate field `role` at line 1 column 34"),
    (
        '{"messages":[["user"]]}',
        "invalid length 1, expected struct AnthropicMessage with 2 elements at line 1 column 21",
    ),
    ('{"messages":[["user","hi",1]]}', "trailing characters at line 1 column 27"),
    (
        '{"messages":["user"]}',
        'invalid type: string "user", expected struct AnthropicMessage at line 1 column 19',
    ),
    (
        '{"messages":[{"role":"developer"}]}',
        "unknown variant `developer`, expected one of `user`, `assistant`, `system` at line 1 column 32",
    ),
    ('{"messages":[{"role":1}]}', "expected value at line 1 column 22"),
    ('{"messages":[{"role":null}]}', "expected value at line 1 column 22"),
    ('{"messages":[{"role":{"user":{}}}]}', "invalid type: map, expected unit at line 1 column 29"),
    ('{"messages":[{"role":{"user":null,"x":null}}]}', "expected value at line 1 column 33"),
    ('{"messages":[{"role":{"user":null', "EOF while parsing an object at line 1 column 33"),
    # Settings read as unions show the union's text.
    (
        '{"system":5}',
        "data did not match any variant of untagged enum AnthropicSystem at line 1 column 12",
    ),
    (
        '{"system":[{"text":"a"}]}',
        "data did not match any variant of untagged enum AnthropicSystem at line 1 column 25",
    ),
    (
        '{"system":[{"type":"text","text":"a","text":"b"}]}',
        "data did not match any variant of untagged enum AnthropicSystem at line 1 column 50",
    ),
    (
        '{"system":[["text","a"]]}',
        "data did not match any variant of untagged enum AnthropicSystem at line 1 column 25",
    ),
    (
        '{"service_tier":5}',
        "data did not match any variant of untagged enum AnthropicServiceTier at line 1 column 18",
    ),
    (
        '{"service_tier":{"priority":{}}}',
        "data did not match any variant of untagged enum AnthropicServiceTier at line 1 column 32",
    ),
    (
        '{"service_tier":{"priority":null,"auto":null}}',
        "data did not match any variant of untagged enum AnthropicServiceTier at line 1 column 46",
    ),
    # Records of the request itself.
    (
        '{"metadata":[]}',
        "invalid length 0, expected struct AnthropicMetadata with 1 element at line 1 column 14",
    ),
    ('{"metadata":["u",1]}', "trailing characters at line 1 column 18"),
    (
        '{"metadata":{"user_id":5}}',
        "invalid type: integer `5`, expected a string at line 1 column 24",
    ),
    (
        '{"metadata":"u"}',
        'invalid type: string "u", expected struct AnthropicMetadata at line 1 column 15',
    ),
    ('{"cache_control":{"ttl":"1h"}}', "missing field `type` at line 1 column 29"),
    (
        '{"cache_control":["ephemeral"]}',
        "invalid length 1, expected struct CacheControl with 2 elements at line 1 column 30",
    ),
    (
        '{"output_config":[null]}',
        "invalid length 1, expected struct AnthropicOutputConfig with 2 elements at line 1 column 23",
    ),
    (
        '{"output_config":{"effort":"minimal"}}',
        "unknown variant `minimal`, expected one of `low`, `medium`, `high`, `xhigh`, `max` at line 1 column 36",
    ),
    ('{"output_config":{"effort":1}}', "expected value at line 1 column 28"),
    # Tagged unions in the request keep their own texts; kinds are names only.
    (
        '{"tool_choice":"auto"}',
        'invalid type: string "auto", expected internally tagged enum AnthropicToolChoice at line 1 column 21',
    ),
    (
        '{"tool_choice":{"type":0}}',
        "invalid type: integer `0`, expected variant identifier at line 1 column 24",
    ),
    ('{"tool_choice":{"type":"tool"}}', "missing field `name` at line 1 column 31"),
    (
        '{"tool_choice":{"type":"required"}}',
        "unknown variant `required`, expected one of `auto`, `any`, `tool`, `none` at line 1 column 33",
    ),
    ('{"tool_choice":{"type":"any","type":"any"}}', "duplicate field `type` at line 1 column 35"),
    (
        '{"tool_choice":{"disable_parallel_tool_use":true}}',
        "missing field `type` at line 1 column 49",
    ),
    (
        '{"tool_choice":{"type":"auto","disable_parallel_tool_use":1}}',
        "invalid type: integer `1`, expected a boolean at line 1 column 61",
    ),
    (
        '{"tool_choice":{"type":"auto","disable_parallel_tool_use":true,"disable_parallel_tool_use":true}}',
        "duplicate field `disable_parallel_tool_use` at line 1 column 97",
    ),
    ('{"tool_choice":[]}', "missing field `type` at line 1 column 17"),
    (
        '{"tool_choice":["auto"]}',
        "invalid length 0, expected struct variant AnthropicToolChoice::Auto with 1 element at line 1 column 24",
    ),
    (
        '{"tool_choice":["any",null,1]}',
        "invalid length 2, expected 1 element in sequence at line 1 column 30",
    ),
    (
        '{"tool_choice":["tool","x"]}',
        "invalid length 1, expected struct variant AnthropicToolChoice::Tool with 2 elements at line 1 column 28",
    ),
    (
        '{"tool_choice":["tool","x",null,1]}',
        "invalid length 3, expected 2 elements in sequence at line 1 column 35",
    ),
    (
        '{"tool_choice":["none",1]}',
        "invalid length 1, expected 0 elements in sequence at line 1 column 26",
    ),
    (
        '{"thinking":"enabled"}',
        'invalid type: string "enabled", expected internally tagged enum AnthropicThinkingConfig at line 1 column 21',
    ),
    (
        '{"thinking":{"type":"auto"}}',
        "unknown variant `auto`, expected one of `enabled`, `disabled`, `adaptive` at line 1 column 26",
    ),
    ('{"thinking":{"type":"enabled"}}', "missing field `budget_tokens` at line 1 column 31"),
    (
        '{"thinking":{"type":"enabled","budget_tokens":-1}}',
        "invalid value: integer `-1`, expected u64 at line 1 column 50",
    ),
    (
        '{"thinking":{"type":"enabled","budget_tokens":1.5}}',
        "invalid type: floating point `1.5`, expected u64 at line 1 column 51",
    ),
    (
        '{"thinking":{"type":"enabled","budget_tokens":1e3}}',
        "invalid type: floating point `1000.0`, expected u64 at line 1 column 51",
    ),
    (
        '{"thinking":{"type":"adaptive","display":"hidden"}}',
        "unknown variant `hidden`, expected `summarized` or `omitted` at line 1 column 51",
    ),
    (
        '{"thinking":{"type":"adaptive","display":5}}',
        "invalid type: integer `5`, expected string or map at line 1 column 44",
    ),
    (
        '{"thinking":{"type":"adaptive","display":{"omitted":1}}}',
        "invalid type: integer `1`, expected unit at line 1 column 56",
    ),
    (
        '{"thinking":{"type":"adaptive","display":{}}}',
        "invalid value: map, expected map with a single key at line 1 column 45",
    ),
    (
        '{"thinking":["adaptive"]}',
        "invalid length 0, expected struct variant AnthropicThinkingConfig::Adaptive with 1 element at line 1 column 25",
    ),
    (
        '{"thinking":["enabled",1,null,null]}',
        "invalid length 3, expected 2 elements in sequence at line 1 column 36",
    ),
    (
        '{"thinking":["disabled",null]}',
        "invalid length 1, expected 0 elements in sequence at line 1 column 30",
    ),
    (
        '{"output_config":{"format":"json_schema"}}',
        'invalid type: string "json_schema", expected internally tagged enum AnthropicOutputFormat at line 1 column 40',
    ),
    (
        '{"output_config":{"format":{"type":"text"}}}',
        "unknown variant `text`, expected `json_schema` at line 1 column 41",
    ),
    (
        '{"output_config":{"format":{"type":0,"schema":{}}}}',
        "invalid type: integer `0`, expected variant identifier at line 1 column 36",
    ),
    (
        '{"output_config":{"format":{"type":"json_schema"}}}',
        "missing field `schema` at line 1 column 50",
    ),
    (
        '{"output_config":{"format":{"type":"json_schema","schema":1,"schema":2}}}',
        "duplicate field `schema` at line 1 column 72",
    ),
    (
        '{"output_config":{"format":["json_schema"]}}',
        "invalid length 0, expected struct variant AnthropicOutputFormat::JsonSchema with 1 element at line 1 column 43",
    ),
    (
        '{"output_config":{"format":["json_schema",1,2]}}',
        "invalid length 2, expected 1 element in sequence at line 1 column 47",
    ),
    # A tools entry never fails; the list itself must be one.
    ('{"tools":{}}', "invalid type: map, expected a sequence at line 1 column 9"),
]


@pytest.mark.parametrize("text, message", REQUEST_ERRORS)
def test_request_errors(text, message):
    assert request_error(text, AM) == message


def test_only_whitespace_may_follow():
    text = dumps(am_request())
    assert json.loads(convert_request(text + " \n", AM))["value"] == am_request()
    assert (
        request_error(text + " {}", AM) == f"trailing characters at line 1 column {len(text) + 2}"
    )


# ---- requests: undeclared keys ----

UNDECLARED_REQUEST_KEYS = [
    ({"extra": {"a": [1]}, "Model": 1}, ["extra", "Model"]),
    (
        {
            "messages": [
                {"role": "user", "content": "x", "name": "n"},
                {"role": "user", "content": [], "x": 1},
            ]
        },
        ["messages.0.name", "messages.1.x"],
    ),
    ({"metadata": {"user_id": "u", "x": 1}}, ["metadata.?.x"]),
    ({"cache_control": {"type": "ephemeral", "x": 1}}, ["cache_control.?.x"]),
    (
        {
            "output_config": {
                "verbosity": "low",
                "format": {"type": "json_schema", "schema": {}, "x": 1},
            }
        },
        ["output_config.?.verbosity"],
    ),
    # Nothing read as a union is tracked.
    (
        {
            "system": [
                {"type": "text", "text": "a", "x": 1, "cache_control": {"type": "e", "y": 1}}
            ],
            "messages": [am_message([{"type": "text", "text": "a", "x": 1}])],
            "tools": [{"name": "t", "input_schema": {}, "x": 1}],
            "tool_choice": {"type": "auto", "x": 1},
            "thinking": {"type": "enabled", "budget_tokens": 1, "x": 1},
        },
        [],
    ),
]


@pytest.mark.parametrize("fields, paths", UNDECLARED_REQUEST_KEYS)
def test_undeclared_request_keys(fields, paths):
    envelope = request_envelope(am_request(**fields), AM)
    assert envelope["warnings"] == [unknown_request_field(p) for p in paths]
    expected = am_request(**copy.deepcopy(fields))
    for path in paths:
        drop_path(expected, path)
    assert envelope["value"] == written_request(expected)


def test_undeclared_keys_of_an_array_form_request_start_with_the_position():
    fields = ["m", 1, [{"role": "user", "content": "x", "extra": 1}]] + [None] * 6
    fields += (
        [{"user_id": None, "extra": 1}] + [None] * 4 + [{"type": "e", "extra": 1}, None, None, None]
    )
    assert [w["field"] for w in request_envelope(fields, AM)["warnings"]] == [
        "2.0.extra",
        "9.?.extra",
        "14.?.extra",
    ]


# ---- responses ----

RESPONSE_BLOCKS = {
    "text": ({"type": "text", "text": "Hi"}, {"type": "text", "text": "Hi"}),
    "text with no citations": (
        {"type": "text", "text": "Hi", "citations": []},
        {"type": "text", "text": "Hi"},
    ),
    # The service's own dumps write null for a text block without citations.
    "text with null citations": (
        {"type": "text", "text": "Hi", "citations": None},
        {"type": "text", "text": "Hi"},
    ),
    "text drops cache control": (
        {"type": "text", "text": "Hi", "cache_control": {"type": "e"}},
        {"type": "text", "text": "Hi"},
    ),
    "kind by position": ({"type": 0, "text": "Hi"}, {"type": "text", "text": "Hi"}),
    "array form": (["text", "Hi"], {"type": "text", "text": "Hi"}),
    "citations": (
        {
            "type": "text",
            "text": "a",
            "citations": [
                {
                    "type": "char_location",
                    "cited_text": "c",
                    "document_index": 0,
                    "document_title": None,
                    "start_char_index": 0,
                    "end_char_index": 18446744073709551615,
                    "x": 1,
                },
                {
                    "type": "content_block_location",
                    "cited_text": "c",
                    "document_index": 1,
                    "start_block_index": 2,
                    "end_block_index": 1,
                },
                ["web_search_result_location", "c", "e", "t", "u"],
                {
                    "type": 4,
                    "cited_text": "c",
                    "search_result_index": 0,
                    "start_block_index": 0,
                    "end_block_index": 0,
                    "source": "s",
                    "title": "t",
                },
            ],
        },
        {
            "type": "text",
            "text": "a",
            "citations": [
                {
                    "type": "char_location",
                    "cited_text": "c",
                    "document_index": 0,
                    "document_title": None,
                    "start_char_index": 0,
                    "end_char_index": 18446744073709551615,
                },
                {
                    "type": "content_block_location",
                    "cited_text": "c",
                    "document_index": 1,
                    "document_title": None,
                    "start_block_index": 2,
                    "end_block_index": 1,
                },
                {
                    "type": "web_search_result_location",
                    "cited_text": "c",
                    "encrypted_index": "e",
                    "title": "t",
                    "url": "u",
                },
                {
                    "type": "search_result_location",
                    "cited_text": "c",
                    "search_result_index": 0,
                    "start_block_index": 0,
                    "end_block_index": 0,
                    "source": "s",
                    "title": "t",
                },
            ],
        },
    ),
    "tool use with null input": (
        {"type": "tool_use", "id": "i", "name": "n", "input": None, "caller": {"type": "direct"}},
        {"type": "tool_use", "id": "i", "name": "n", "input": None},
    ),
    "server tool use": (
        {"type": "server_tool_use", "id": "i", "name": "n", "input": {}, "caller": None},
        {"type": "server_tool_use", "id": "i", "name": "n", "input": {}},
    ),
    "server tool use with caller": (
        ["server_tool_use", "i", "n", {}, {"id": "c1"}],
        {"type": "server_tool_use", "id": "i", "name": "n", "input": {}, "caller": {"id": "c1"}},
    ),
    "server tool use array without caller": (
        ["server_tool_use", "i", "n", {}, None],
        {"type": "server_tool_use", "id": "i", "name": "n", "input": {}},
    ),
    "thinking": (
        {"type": "thinking", "thinking": "t", "signature": "s"},
        {"type": "thinking", "thinking": "t", "signature": "s"},
    ),
    "redacted thinking": ({"type": 3, "data": "d"}, {"type": "redacted_thinking", "data": "d"}),
    "web search result": (
        {
            "type": "web_search_tool_result",
            "tool_use_id": "s",
            "content": [
                {
                    "type": "web_search_result",
                    "url": "u",
                    "title": "t",
                    "encrypted_content": "e",
                    "page_age": None,
                }
            ],
        },
        {
            "type": "web_search_tool_result",
            "tool_use_id": "s",
            "content": [
                {"type": "web_search_result", "url": "u", "title": "t", "encrypted_content": "e"}
            ],
        },
    ),
    "tool search result": (
        {
            "type": "tool_search_tool_result",
            "tool_use_id": "s",
            "cache_control": None,
            "content": {
                "type": "tool_search_tool_result_error",
                "error_code": "x",
                "error_message": None,
            },
        },
        {
            "type": "tool_search_tool_result",
            "tool_use_id": "s",
            "content": {"type": "tool_search_tool_result_error", "error_code": "x"},
        },
    ),
}


@pytest.mark.parametrize("given, written", RESPONSE_BLOCKS.values(), ids=RESPONSE_BLOCKS.keys())
def test_response_blocks(given, written):
    assert written_response(am_response([given]))["content"] == [written]


# Whatever does not read as a known block is kept whole: keys sorted, numbers in the
# written forms.
RAW_BLOCKS = [
    {"type": "image", "source": {}},
    {"type": "tool_result", "tool_use_id": "t1"},
    {"type": "web_fetch_tool_result", "tool_use_id": "s", "content": {"b": 1.50, "a": 1e2, "c": 7}},
    {"type": 7, "text": "Hi"},
    {"type": "Text", "text": "Hi"},
    {"type": "text"},
    {"type": "text", "text": "Hi", "citations": [{"type": "file_location"}]},
    {
        "type": "text",
        "text": "Hi",
        "citations": [
            {
                "type": "char_location",
                "cited_text": "c",
                "document_index": -1,
                "document_title": "d",
                "start_char_index": 0,
                "end_char_index": 1,
            }
        ],
    },
    {
        "type": "text",
        "text": "Hi",
        "citations": [
            {
                "type": "page_location",
                "cited_text": "c",
                "document_index": 2.0,
                "document_title": "d",
                "start_page_number": 0,
                "end_page_number": 1,
            }
        ],
    },
    {
        "type": "text",
        "text": "Hi",
        "citations": [
            {"type": "web_search_result_location", "cited_text": "c", "title": "t", "url": "u"}
        ],
    },
    {"type": "text", "text": "Hi", "citations": {}},
    {"type": "tool_use", "id": "i", "name": "n"},
    ["server_tool_use", "id1", "web_search", {}],
    {"type": "thinking", "thinking": "t"},
    {"type": "thinking", "thinking": "t", "signature": None},
    {
        "type": "web_search_tool_result",
        "tool_use_id": "s",
        "content": {"type": "web_search_result"},
    },
    {
        "type": "tool_search_tool_result",
        "tool_use_id": "s",
        "content": [{"type": "tool_search_tool_result_error", "error_code": "x"}],
    },
    {
        "type": "tool_search_tool_result",
        "tool_use_id": "s",
        "content": {"type": 0, "error_code": "x"},
        "cache_control": {},
    },
    "s",
    5,
    None,
    {},
    [],
]


@pytest.mark.parametrize("block", RAW_BLOCKS, ids=lambda b: dumps(b)[:40])
def test_response_blocks_kept_whole(block):
    assert written_response(am_response([block]))["content"] == [json.loads(dumps(block))]


def test_raw_block_number_forms():
    text = dumps(am_response()).replace('"content":[]', '"content":[{"b":1.50,"a":1e2,"c":7}]')
    assert '"content":[{"a":100.0,"b":1.5,"c":7}]' in convert_response(text, AM)


def test_a_repeated_key_in_a_block_keeps_the_last_value():
    text = dumps(am_response()).replace(
        '"content":[]', '"content":[{"type":"text","text":"a","text":"b"}]'
    )
    assert written_response(text)["content"] == [{"type": "text", "text": "b"}]


RESPONSE_FIELDS = {
    "nothing optional": ({}, {}),
    "null optionals": (
        {"stop_reason": None, "stop_sequence": None, "container": None, "service_tier": None},
        {},
    ),
    "any type text, any role": ({"type": "x", "role": "user"}, {"type": "x", "role": "user"}),
    "system role": ({"role": {"system": None}}, {"role": "system"}),
    "stop": (
        {
            "stop_reason": "stop_sequence",
            "stop_sequence": "END",
            "container": {"id": "c", "expires_at": "t"},
        },
        {
            "stop_reason": "stop_sequence",
            "stop_sequence": "END",
            "container": {"id": "c", "expires_at": "t"},
        },
    ),
    "stop reason as a one-key object": (
        {"stop_reason": {"end_turn": None}},
        {"stop_reason": "end_turn"},
    ),
    "context window exceeded": (
        {"stop_reason": "model_context_window_exceeded"},
        {"stop_reason": "model_context_window_exceeded"},
    ),
    "service tiers apart": (
        {
            "service_tier": "priority",
            "usage": {**ANTHROPIC_USAGE, "service_tier": {"standard": None}},
        },
        {"service_tier": "priority", "usage": {**ANTHROPIC_USAGE, "service_tier": "standard"}},
    ),
    "full usage": (
        {
            "usage": {
                "input_tokens": 10,
                "output_tokens": 5,
                "cache_creation_input_tokens": 0,
                "cache_read_input_tokens": None,
                "output_tokens_details": {"thinking_tokens": 7},
                "cache_creation": [3, 4],
                "server_tool_use": {"web_search_requests": 2, "web_fetch_requests": None},
                "service_tier": "flex",
                "inference_geo": "us",
            }
        },
        {
            "usage": {
                "input_tokens": 10,
                "output_tokens": 5,
                "cache_creation_input_tokens": 0,
                "output_tokens_details": {"thinking_tokens": 7},
                "cache_creation": {"ephemeral_5m_input_tokens": 3, "ephemeral_1h_input_tokens": 4},
                "server_tool_use": {"web_search_requests": 2},
                "service_tier": "flex",
                "inference_geo": "us",
            }
        },
    ),
    "usage array": (
        {"usage": [10, 5, [7], None, None, None, None, None, None]},
        {
            "usage": {
                "input_tokens": 10,
                "output_tokens": 5,
                "output_tokens_details": {"thinking_tokens": 7},
            }
        },
    ),
}


@pytest.mark.parametrize("given, written", RESPONSE_FIELDS.values(), ids=RESPONSE_FIELDS.keys())
def test_response_fields(given, written):
    assert written_response(am_response(**given)) == am_response(**written)


def test_response_array_form():
    given = ["x", "message", "assistant", "m", [], None, None, ANTHROPIC_USAGE, None, None]
    assert written_response(given) == am_response(id="x")


RESPONSE_ERRORS = [
    ('"abc"', 'invalid type: string "abc", expected struct AnthropicResponse at line 1 column 5'),
    ("true", "invalid type: boolean `true`, expected struct AnthropicResponse at line 1 column 4"),
    ("{}", "missing field `id` at line 1 column 2"),
    ('{"usage":{"input_tokens":1,"output_tokens":2}}', "missing field `id` at line 1 column 46"),
    (
        '{"id":"x","type":"t","role":"user","model":"m","content":[]}',
        "missing field `usage` at line 1 column 60",
    ),
    ('{"id":"x","id":"y"}', "duplicate field `id` at line 1 column 14"),
    (
        '{"stop_reason":null,"stop_reason":"end_turn"}',
        "duplicate field `stop_reason` at line 1 column 33",
    ),
    (
        '{"stop_reason":"length"}',
        f"unknown variant `length`, expected one of {STOP_REASONS} at line 1 column 23",
    ),
    ('{"stop_reason":0}', "expected value at line 1 column 16"),
    ('{"stop_reason":{"end_turn":null,"x":null}}', "expected value at line 1 column 31"),
    (
        '{"role":"tool"}',
        "unknown variant `tool`, expected one of `user`, `assistant`, `system` at line 1 column 14",
    ),
    ('{"content":{}}', "invalid type: map, expected a sequence at line 1 column 11"),
    ('{"content":null}', "invalid type: null, expected a sequence at line 1 column 15"),
    ('{"content":[{"type":"text"},]}', "trailing comma at line 1 column 29"),
    ('{"content":[{"type":"text"]}', "expected `,` or `}` at line 1 column 27"),
    ('{"stop_sequence":1}', "invalid type: integer `1`, expected a string at line 1 column 18"),
    ('{"container":{"id":"c"}}', "missing field `expires_at` at line 1 column 23"),
    (
        '{"container":["c"]}',
        "invalid length 1, expected struct AnthropicContainer with 2 elements at line 1 column 18",
    ),
    ('{"container":["c","t",1]}', "trailing characters at line 1 column 23"),
    (
        '{"container":"c"}',
        'invalid type: string "c", expected struct AnthropicContainer at line 1 column 16',
    ),
    (
        '{"service_tier":1}',
        "data did not match any variant of untagged enum AnthropicServiceTier at line 1 column 18",
    ),
    # Usage.
    (
        '{"usage":5}',
        "invalid type: integer `5`, expected struct AnthropicUsage at line 1 column 10",
    ),
    ('{"usage":{}}', "missing field `input_tokens` at line 1 column 11"),
    ('{"usage":{"input_tokens":1}}', "missing field `output_tokens` at line 1 column 27"),
    ('{"usage":{"output_tokens":1}}', "missing field `input_tokens` at line 1 column 28"),
    (
        '{"usage":{"input_tokens":-1}}',
        "invalid value: integer `-1`, expected u64 at line 1 column 27",
    ),
    (
        '{"usage":{"input_tokens":10.0}}',
        "invalid type: floating point `10.0`, expected u64 at line 1 column 29",
    ),
    ('{"usage":{"input_tokens":null}}', "invalid type: null, expected u64 at line 1 column 29"),
    (
        '{"usage":{"input_tokens":1,"input_tokens":1}}',
        "duplicate field `input_tokens` at line 1 column 41",
    ),
    (
        '{"usage":[10,5]}',
        "invalid length 2, expected struct AnthropicUsage with 9 elements at line 1 column 15",
    ),
    (
        '{"usage":{"output_tokens_details":{}}}',
        "missing field `thinking_tokens` at line 1 column 36",
    ),
    (
        '{"usage":{"output_tokens_details":[]}}',
        "invalid length 0, expected struct AnthropicOutputTokensDetails with 1 element at line 1 column 36",
    ),
    ('{"usage":{"output_tokens_details":[7,8]}}', "trailing characters at line 1 column 38"),
    (
        '{"usage":{"cache_creation":{"ephemeral_5m_input_tokens":3}}}',
        "missing field `ephemeral_1h_input_tokens` at line 1 column 58",
    ),
    (
        '{"usage":{"cache_creation":{}}}',
        "missing field `ephemeral_5m_input_tokens` at line 1 column 29",
    ),
    (
        '{"usage":{"cache_creation":5}}',
        "invalid type: integer `5`, expected struct AnthropicCacheCreation at line 1 column 28",
    ),
    (
        '{"usage":{"server_tool_use":{"web_fetch_requests":1}}}',
        "missing field `web_search_requests` at line 1 column 52",
    ),
    (
        '{"usage":{"server_tool_use":[1]}}',
        "invalid length 1, expected struct AnthropicServerToolUsage with 2 elements at line 1 column 31",
    ),
    (
        '{"usage":{"inference_geo":1}}',
        "invalid type: integer `1`, expected a string at line 1 column 27",
    ),
    (
        '{"usage":{"service_tier":{"priority":{}}}}',
        "data did not match any variant of untagged enum AnthropicServiceTier at line 1 column 41",
    ),
    # Array form.
    (
        '["x","message","assistant","m",[],null,null,{"input_tokens":1,"output_tokens":2},null]',
        "invalid length 9, expected struct AnthropicResponse with 10 elements at line 1 column 86",
    ),
    (
        '["x","message","assistant","m",[],null,null,{"input_tokens":1,"output_tokens":2},null,null,1]',
        "trailing characters at line 1 column 92",
    ),
]


@pytest.mark.parametrize("text, message", RESPONSE_ERRORS)
def test_response_errors(text, message):
    assert response_error(text, AM) == message


def test_undeclared_response_keys():
    given = am_response(
        [{"type": "text", "text": "a", "x": 1}],
        extra={"a": 1},
        stop_details=None,
        container={"id": "c", "expires_at": "t", "x": 1},
        usage={
            **ANTHROPIC_USAGE,
            "x": 1,
            "output_tokens_details": {"thinking_tokens": 1, "x": 1},
            "cache_creation": {
                "ephemeral_5m_input_tokens": 1,
                "ephemeral_1h_input_tokens": 1,
                "x": 1,
            },
            "server_tool_use": {"web_search_requests": 1, "x": 1},
        },
    )
    envelope = response_envelope(given, AM)
    paths = [
        "usage.x",
        "usage.output_tokens_details.?.x",
        "usage.cache_creation.?.x",
        "usage.server_tool_use.?.x",
        "extra",
        "stop_details",
        "container.?.x",
    ]
    assert envelope["warnings"] == [unknown_response_field(p) for p in paths]
    for path in paths:
        drop_path(given, path)
    given["content"][0].pop("x")
    assert envelope["value"] == given


def test_undeclared_keys_of_an_array_form_response_start_with_the_position():
    given = [
        "x",
        "message",
        "assistant",
        "m",
        [],
        None,
        None,
        {**ANTHROPIC_USAGE, "x": 1},
        {"id": "c", "expires_at": "t", "y": 1},
        None,
    ]
    assert [w["field"] for w in response_envelope(given, AM)["warnings"]] == ["7.x", "8.?.y"]


# ---- fixes of the dialect's documented forms ----


@pytest.mark.parametrize(
    "content",
    [
        {"type": "web_search_tool_result_error", "error_code": "max_uses_exceeded"},
        [{"type": "web_search_tool_result_error", "error_code": "unavailable"}],
    ],
    ids=["one error object", "a list"],
)
def test_a_failed_web_search_keeps_its_shape(content):
    block = {"type": "web_search_tool_result", "tool_use_id": "s", "content": content}
    assert written_request(am_request([am_message([block], "assistant")]))["messages"][0][
        "content"
    ] == [block]
    assert written_response(am_response([block]))["content"] == [block]
    as_position = {
        "type": "web_search_tool_result",
        "tool_use_id": "s",
        "content": {"type": 0, "error_code": "x"},
    }
    assert written_response(am_response([as_position]))["content"][0]["content"] == {
        "type": "web_search_tool_result_error",
        "error_code": "x",
    }


@pytest.mark.parametrize(
    "citation, written_title",
    [
        (
            {
                "type": "web_search_result_location",
                "cited_text": "c",
                "encrypted_index": "e",
                "title": None,
                "url": "u",
            },
            ("title", None),
        ),
        (
            {
                "type": "web_search_result_location",
                "cited_text": "c",
                "encrypted_index": "e",
                "url": "u",
            },
            ("title", None),
        ),
        (
            {
                "type": "search_result_location",
                "cited_text": "c",
                "search_result_index": 0,
                "start_block_index": 0,
                "end_block_index": 0,
                "source": "s",
                "title": None,
            },
            ("title", None),
        ),
        (
            {
                "type": "page_location",
                "cited_text": "c",
                "document_index": 0,
                "document_title": None,
                "start_page_number": 1,
                "end_page_number": 1,
            },
            ("document_title", None),
        ),
        (
            {
                "type": "char_location",
                "cited_text": "c",
                "document_index": 0,
                "document_title": "Doc",
                "start_char_index": 1,
                "end_char_index": 1,
            },
            ("document_title", "Doc"),
        ),
    ],
)
def test_citation_titles_may_be_null(citation, written_title):
    block = {"type": "text", "text": "a", "citations": [citation]}
    written = written_response(am_response([block]))["content"][0]
    assert written == {**block, "citations": [{**citation, written_title[0]: written_title[1]}]}
    request_block = written_request(am_request([am_message([block], "assistant")]))["messages"][0][
        "content"
    ]
    assert request_block == [written]


# ---- the recorded responses and the SDK ----


def strip_nulls(value):
    if isinstance(value, dict):
        return {k: strip_nulls(x) for k, x in value.items() if x is not None}
    if isinstance(value, list):
        return [strip_nulls(x) for x in value]
    return value


def check_message_against_sdk(value):
    """The SDK reads what we wrote, declares every key of it and dumps it back unchanged."""
    model = Message.model_validate(value)
    assert list(sdk_undeclared_keys(model, value)) == []
    assert model.model_dump(mode="json", exclude_unset=True) == value


RECORDED = recorded_responses(AM)


@pytest.mark.parametrize("path", RECORDED, ids=lambda p: p.name)
def test_recorded_responses(path):
    text = path.read_text(encoding="utf-8")
    envelope = response_envelope(text, AM)
    given = json.loads(text)
    for w in envelope["warnings"]:
        assert w == unknown_response_field(w["field"])
        drop_path(given, w["field"])
    for block in given["content"]:
        # A client tool call declares no caller.
        if block["type"] == "tool_use":
            block.pop("caller", None)
    assert envelope["value"] == strip_nulls(given)
    check_message_against_sdk(envelope["value"])


def test_recorded_responses_are_there():
    assert len(RECORDED) >= 6


def test_recorded_undeclared_keys():
    names = {p.name: p for p in RECORDED}
    warnings = response_envelope(names["thinking_tool_use.json"].read_text(encoding="utf-8"), AM)[
        "warnings"
    ]
    assert warnings == [
        unknown_response_field("stop_details"),
        unknown_response_field("diagnostics"),
    ]


# One block of every known kind, with values the SDK's stricter types accept.
SDK_BLOCKS = [
    {
        "type": "text",
        "text": "a",
        "citations": [
            {
                "type": "char_location",
                "cited_text": "c",
                "document_index": 0,
                "document_title": None,
                "start_char_index": 0,
                "end_char_index": 1,
            },
            {
                "type": "page_location",
                "cited_text": "c",
                "document_index": 0,
                "document_title": "d",
                "start_page_number": 1,
                "end_page_number": 2,
            },
            {
                "type": "content_block_location",
                "cited_text": "c",
                "document_index": 0,
                "document_title": "d",
                "start_block_index": 1,
                "end_block_index": 2,
            },
            {
                "type": "web_search_result_location",
                "cited_text": "c",
                "encrypted_index": "e",
                "title": None,
                "url": "u",
            },
            {
                "type": "search_result_location",
                "cited_text": "c",
                "search_result_index": 0,
                "start_block_index": 0,
                "end_block_index": 1,
                "source": "s",
                "title": None,
            },
        ],
    },
    {"type": "tool_use", "id": "i", "name": "n", "input": {"a": 1}},
    {
        "type": "server_tool_use",
        "id": "s",
        "name": "web_search",
        "input": {"query": "q"},
        "caller": {"type": "direct"},
    },
    {
        "type": "web_search_tool_result",
        "tool_use_id": "s",
        "content": [
            {
                "type": "web_search_result",
                "url": "u",
                "title": "t",
                "encrypted_content": "e",
                "page_age": "1 day",
            }
        ],
    },
    {
        "type": "web_search_tool_result",
        "tool_use_id": "s",
        "content": {"type": "web_search_tool_result_error", "error_code": "max_uses_exceeded"},
    },
    {"type": "thinking", "thinking": "t", "signature": "s"},
    {"type": "redacted_thinking", "data": "d"},
    {
        "type": "tool_search_tool_result",
        "tool_use_id": "s",
        "content": {
            "type": "tool_search_tool_search_result",
            "tool_references": [{"type": "tool_reference", "tool_name": "f"}],
        },
    },
    {
        "type": "tool_search_tool_result",
        "tool_use_id": "s",
        "content": {
            "type": "tool_search_tool_result_error",
            "error_code": "unavailable",
            "error_message": "m",
        },
    },
]


@pytest.mark.parametrize("stop_reason", ["refusal", "model_context_window_exceeded"])
def test_sdk_reads_every_known_block(stop_reason):
    given = am_response(
        SDK_BLOCKS,
        stop_reason=stop_reason,
        container={"id": "c", "expires_at": "2026-01-01T00:00:00Z"},
    )
    value = written_response(given)
    assert value == given
    check_message_against_sdk(value)


# Request keys that we write although the SDK's request types do not declare them.
SDK_REQUEST_GAPS = {"temperature", "top_p", "top_k"}

_SDK_REQUEST = pydantic.TypeAdapter(sdk_params.MessageCreateParamsNonStreaming)


# One block of every request kind, with values the SDK's stricter types accept.
SDK_REQUEST_BLOCKS = [
    {
        "type": "text",
        "text": "a",
        "cache_control": {"type": "ephemeral", "ttl": "5m"},
        "citations": [
            {
                "type": "char_location",
                "cited_text": "c",
                "document_index": 0,
                "document_title": None,
                "start_char_index": 0,
                "end_char_index": 1,
            },
            {
                "type": "web_search_result_location",
                "cited_text": "c",
                "encrypted_index": "e",
                "title": None,
                "url": "u",
            },
        ],
    },
    {"type": "image", "source": {"type": "base64", "data": "iVBO", "media_type": "image/png"}},
    {"type": "image", "source": {"type": "url", "url": "https://x/y.png"}},
    {"type": "tool_use", "id": "t", "name": "f", "input": {"a": 1}},
    {"type": "server_tool_use", "id": "s", "name": "web_search", "input": {"query": "q"}},
    {
        "type": "web_search_tool_result",
        "tool_use_id": "s",
        "content": [
            {
                "type": "web_search_result",
                "url": "u",
                "title": "t",
                "encrypted_content": "e",
                "page_age": "1 day",
            }
        ],
    },
    {
        "type": "web_search_tool_result",
        "tool_use_id": "s",
        "content": {"type": "web_search_tool_result_error", "error_code": "max_uses_exceeded"},
    },
    {"type": "thinking", "thinking": "t", "signature": "s"},
    {"type": "redacted_thinking", "data": "d"},
    {
        "type": "document",
        "source": {"type": "base64", "data": "JVBE", "media_type": "application/pdf"},
        "citations": {"enabled": True},
        "context": "c",
        "title": "t",
    },
    {"type": "document", "source": {"type": "text", "data": "d", "media_type": "text/plain"}},
    {"type": "document", "source": {"type": "url", "url": "https://x/y.pdf"}},
    {"type": "document", "source": {"type": "content", "content": [{"type": "text", "text": "a"}]}},
    # The SDK wants the "type" of a search result's text entries, which is written.
    {
        "type": "search_result",
        "source": "s",
        "title": "t",
        "content": [{"type": "text", "text": "r1", "cache_control": {"type": "ephemeral"}}],
        "citations": {"enabled": True},
    },
]
SDK_REQUEST_RESULTS = [
    {
        "type": "tool_result",
        "tool_use_id": "t",
        "is_error": False,
        "content": [
            {"type": "text", "text": "a"},
            {"type": "image", "source": {"type": "url", "url": "https://x/y.png"}},
            {"type": "document", "source": {"type": "url", "url": "https://x/y.pdf"}, "title": "t"},
            {"type": "tool_reference", "tool_name": "f"},
            {"type": "search_result", "source": "s", "title": "t", "content": [{"type": "text", "text": "r1"}]},
        ],
    },
    {"type": "tool_result", "tool_use_id": "u", "content": "done"},
]


def test_sdk_accepts_written_requests():
    request = am_request(
        [
            am_message(SDK_REQUEST_BLOCKS, "assistant"),
            am_message(SDK_REQUEST_RESULTS),
            am_message("hi"),
        ],
        system=[{"type": "text", "text": "s", "cache_control": {"type": "ephemeral", "ttl": "1h"}}],
        temperature=0.5,
        top_p=1.0,
        top_k=3,
        stop_sequences=["x"],
        metadata={"user_id": "u"},
        tools=[
            {"name": "f", "description": "d", "input_schema": {"type": "object"}, "strict": True},
            {"type": "web_search_20250305", "name": "web_search", "max_uses": 5},
        ],
        tool_choice={"type": "tool", "name": "f", "disable_parallel_tool_use": True},
        thinking={"type": "enabled", "budget_tokens": 1024, "display": "summarized"},
        service_tier="standard_only",
        cache_control={"type": "ephemeral"},
        container="c",
        inference_geo="us",
        output_config={
            "effort": "high",
            "format": {"type": "json_schema", "schema": {"type": "object"}},
        },
    )
    written = written_request(request)
    assert written == request
    validated = sdk_consume(_SDK_REQUEST.validate_python(copy.deepcopy(written)))
    assert set(sdk_lost_keys(written, validated)) == SDK_REQUEST_GAPS
