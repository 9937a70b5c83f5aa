"""Requests between Chat Completions and Open Responses: the rule of every key,
the warnings in their order, round trips, and every Chat Completions request we
write checked against the request types of the official openai SDK."""

import hashlib

import pydantic
import pytest
from openai.types.chat import completion_create_params as sdk_params
from openai.types.responses import response_create_params as responses_params

from api_rules import request_faults
from helpers import (
    CC,
    NOT_IN_CC,
    NOT_IN_OR,
    OR,
    cc_custom_call,
    cc_function_call,
    changed,
    dropped,
    open_responses_schema_errors,
    request_envelope,
    sdk_consume,
    sdk_lost_keys,
    sdk_request_lost_keys,
)

# Keys that we write on purpose although the SDK's request types do not declare
# them; list elements are written "[]".
SDK_GAPS = {
    "messages[].reasoning_content",  # an assistant message's reasoning text
}

_SDK_NON_STREAMING = pydantic.TypeAdapter(sdk_params.CompletionCreateParamsNonStreaming)
_SDK_STREAMING = pydantic.TypeAdapter(sdk_params.CompletionCreateParamsStreaming)


def check_against_sdk(request):
    adapter = _SDK_STREAMING if request.get("stream") is True else _SDK_NON_STREAMING
    validated = sdk_consume(adapter.validate_python(request))
    lost = set(sdk_lost_keys(request, validated))
    assert lost <= SDK_GAPS, f"keys the SDK does not know: {sorted(lost - SDK_GAPS)}"


@pytest.mark.parametrize(
    "request_, error",
    [
        ({"model": "m", "messages": [], "bogus": 1}, AssertionError),
        (
            {"model": "m", "messages": [{"role": "user", "content": "x", "nick": "n"}]},
            AssertionError,
        ),
        ({"model": "m", "messages": [], "service_tier": "SCALE"}, pydantic.ValidationError),
        # Message lists validate lazily: only consuming them finds the missing tool_call_id.
        ({"model": "m", "messages": [{"role": "tool", "content": "x"}]}, pydantic.ValidationError),
        ({"model": "m", "messages": [], "stream": True, "top_p": "x"}, pydantic.ValidationError),
    ],
)
def test_sdk_check_is_not_vacuous(request_, error):
    with pytest.raises(error):
        check_against_sdk(request_)


def test_sdk_check_allows_only_the_listed_gaps():
    check_against_sdk(
        {
            "model": "m",
            "messages": [{"role": "assistant", "content": "", "reasoning_content": "r"}],
        }
    )


def into(request):
    """Chat Completions request -> Open Responses request and warnings."""
    env = request_envelope(request, CC, OR)
    assert request_faults(env["value"], OR) == []
    return env["value"], env["warnings"]


def out_of(request):
    """Open Responses request -> Chat Completions request and warnings."""
    env = request_envelope(request, OR, CC)
    check_against_sdk(env["value"])
    assert request_faults(env["value"], CC) == []
    return env["value"], env["warnings"]


def item(role, content):
    return {"type": "message", "role": role, "content": content}


def text_part(text):
    return {"type": "text", "text": text}


def fn_tool(name, **rest):
    return {"type": "function", "function": {"name": name, **rest}}


# A function tool named f and a custom tool named c, in each format.
OR_F = {"type": "function", "name": "f"}
# A Chat function tool says nothing of strict where it is loose; in Open Responses that is strict.
OR_F_LOOSE = {**OR_F, "strict": False}
OR_C = {"type": "custom", "name": "c"}
CC_C = {"type": "custom", "custom": {"name": "c"}}


def fn_choice(name):
    return {"type": "function", "function": {"name": name}}


LOGPROBS = ["message.output_text.logprobs"]
NOT_IN_CC_REQUEST = "not supported in Chat Completions request"
NO_TOOLS_LEFT = "dropped because no representable tools remain after conversion"


# ---- Chat Completions -> Open Responses: top-level keys ----


@pytest.mark.parametrize(
    "keys, expected, warnings",
    [
        ({}, {}, []),
        ({"max_completion_tokens": 100, "max_tokens": 100}, {"max_output_tokens": 100}, []),
        (
            {"max_completion_tokens": 100, "max_tokens": 200},
            {"max_output_tokens": 100},
            [
                changed(
                    "max_tokens",
                    "both max_completion_tokens and max_tokens are set with different values; "
                    "max_completion_tokens was used",
                )
            ],
        ),
        ({"max_tokens": 200}, {"max_output_tokens": 200}, []),
        ({"max_completion_tokens": 0}, {"max_output_tokens": 0}, []),
        (
            {"logprobs": False, "top_logprobs": 3},
            {"include": LOGPROBS, "top_logprobs": 3},
            [
                changed(
                    "logprobs",
                    "logprobs=false with top_logprobs set; normalized to include logprobs",
                )
            ],
        ),
        ({"top_logprobs": 3}, {"include": LOGPROBS, "top_logprobs": 3}, []),
        ({"top_logprobs": 0}, {"include": LOGPROBS, "top_logprobs": 0}, []),
        ({"logprobs": False}, {}, []),
        ({"logprobs": True}, {"include": LOGPROBS}, []),
        ({"reasoning": False, "reasoning_effort": "high"}, {"reasoning": {"effort": "none"}}, []),
        ({"reasoning": False}, {"reasoning": {"effort": "none"}}, []),
        (
            {"reasoning": True, "reasoning_effort": "low"},
            {"reasoning": {"effort": "low"}},
            [
                dropped(
                    "reasoning", "boolean reasoning is not representable in Open Responses request"
                )
            ],
        ),
        ({"reasoning": {}}, {}, []),
        ({"reasoning": {"summary": "auto"}}, {"reasoning": {"summary": "auto"}}, []),
        (
            {"reasoning": {"summary": "concise"}, "reasoning_effort": "minimal"},
            {"reasoning": {"effort": "minimal", "summary": "concise"}},
            [],
        ),
        (
            {"reasoning": {"effort": "high"}, "reasoning_effort": "low"},
            {"reasoning": {"effort": "high"}},
            [
                changed(
                    "reasoning_effort",
                    "both reasoning.effort and reasoning_effort are set with different values; "
                    "reasoning.effort was used",
                )
            ],
        ),
        (
            {"reasoning": {"effort": "low"}, "reasoning_effort": "low"},
            {"reasoning": {"effort": "low"}},
            [],
        ),
        ({"reasoning_effort": "xhigh"}, {"reasoning": {"effort": "xhigh"}}, []),
        ({"verbosity": "low"}, {"text": {"verbosity": "low"}}, []),
        ({"response_format": {"type": "text"}}, {"text": {"format": {"type": "text"}}}, []),
        (
            {"response_format": {"type": "json_object"}, "verbosity": "high"},
            {"text": {"format": {"type": "json_object"}, "verbosity": "high"}},
            [],
        ),
        (
            {
                "response_format": {
                    "type": "json_schema",
                    "json_schema": {
                        "name": "s",
                        "description": "d",
                        "schema": {"type": "object"},
                        "strict": False,
                    },
                }
            },
            {
                "text": {
                    "format": {
                        "type": "json_schema",
                        "name": "s",
                        "description": "d",
                        "schema": {"type": "object"},
                        "strict": False,
                    }
                }
            },
            [],
        ),
        (
            {"response_format": {"type": "json_schema", "json_schema": {"name": "s"}}},
            {"text": {"format": {"type": "json_schema", "name": "s"}}},
            [],
        ),
        (
            {"stream_options": {"include_usage": False}},
            {"stream_options": {}},
            [
                dropped(
                    "stream_options.include_usage",
                    "not supported in Open Responses request (usage included by default)",
                )
            ],
        ),
        (
            {"stream": True, "stream_options": {"include_obfuscation": False}},
            {"stream": True, "stream_options": {"include_obfuscation": False}},
            [],
        ),
        (
            {
                "stream": False,
                "parallel_tool_calls": False,
                "store": False,
                "temperature": 0.5,
                "top_p": 1,
                "frequency_penalty": 0,
                "presence_penalty": -1.25,
            },
            {
                "stream": False,
                "parallel_tool_calls": False,
                "store": False,
                "temperature": 0.5,
                "top_p": 1.0,
                "frequency_penalty": 0.0,
                "presence_penalty": -1.25,
            },
            [],
        ),
        (
            {"prompt_cache_retention": "24h", "safety_identifier": "s", "prompt_cache_key": "k"},
            {"prompt_cache_retention": "24h", "safety_identifier": "s", "prompt_cache_key": "k"},
            [],
        ),
        ({"n": 1, "stop": []}, {}, [dropped("stop", NOT_IN_OR), dropped("n", NOT_IN_OR)]),
        (
            {
                "cache_control": {"type": "ephemeral"},
                "prediction": {"type": "content", "content": "x"},
                "audio": {"voice": "alloy", "format": "mp3"},
                "modalities": [],
                "logit_bias": {},
                "seed": -3,
                "stop": "x",
            },
            {},
            [
                dropped("stop", NOT_IN_OR),
                dropped("seed", NOT_IN_OR),
                dropped("logit_bias", NOT_IN_OR),
                dropped("modalities", NOT_IN_OR),
                dropped("audio", NOT_IN_OR),
                dropped("prediction", NOT_IN_OR),
                dropped("cache_control", NOT_IN_OR),
            ],
        ),
        # Null counts as absent for the opaque keys.
        ({"audio": None, "prediction": None, "metadata": None, "web_search_options": None}, {}, []),
        (
            {"metadata": {"a": 1}},
            {},
            [
                dropped(
                    "metadata",
                    "non-string metadata value dropped (Open Responses metadata values must be "
                    "strings)",
                )
            ],
        ),
        ({"metadata": "x"}, {}, [dropped("metadata", "metadata must be an object")]),
        ({"metadata": []}, {}, [dropped("metadata", "metadata must be an object")]),
        ({"metadata": {}}, {}, []),
        (
            {"user": "u", "metadata": {"user": "v", "k": "w"}},
            {"metadata": {"k": "w", "user": "u"}},
            [changed("user", "user conflicts with metadata.user; user field takes precedence")],
        ),
        ({"user": "u", "metadata": {"user": "u"}}, {"metadata": {"user": "u"}}, []),
        ({"user": ""}, {"metadata": {"user": ""}}, []),
        (
            {"user": "u", "metadata": {"user": None, "b": True}},
            {"metadata": {"user": "u"}},
            [
                dropped(
                    "metadata",
                    "non-string metadata value dropped (Open Responses metadata values must be "
                    "strings)",
                ),
                dropped(
                    "metadata",
                    "non-string metadata value dropped (Open Responses metadata values must be "
                    "strings)",
                ),
            ],
        ),
        (
            {"service_tier": "scale"},
            {"service_tier": "priority"},
            [
                changed(
                    "service_tier",
                    "service_tier=scale is not available in Open Responses and was mapped to "
                    "priority",
                )
            ],
        ),
        ({"service_tier": "SCALE"}, {}, [dropped("service_tier", "unknown service_tier 'SCALE'")]),
        ({"service_tier": ""}, {}, [dropped("service_tier", "unknown service_tier ''")]),
        ({"service_tier": "priority"}, {"service_tier": "priority"}, []),
        ({"service_tier": "default"}, {"service_tier": "default"}, []),
        ({"service_tier": "flex"}, {"service_tier": "flex"}, []),
        ({"service_tier": "auto"}, {"service_tier": "auto"}, []),
    ],
)
def test_into_open_responses_top_level(keys, expected, warnings):
    value, got = into({"model": "m", "messages": [], **keys})
    assert value == {"model": "m", "input": [], **expected}
    assert got == warnings


def test_into_open_responses_warning_order():
    request = {
        "stream_options": {"include_usage": True},
        "cache_control": {"type": "ephemeral"},
        "n": 2,
        "service_tier": "scale",
        "reasoning": True,
        "max_tokens": 1,
        "max_completion_tokens": 2,
        "tool_choice": "any",
        "web_search_options": "x",
        "tools": [{"type": "web_search", "zz": 1}],
        "logprobs": False,
        "top_logprobs": 1,
        "user": "a",
        "metadata": {"user": "b"},
        "messages": [{"role": "user", "content": [{"type": "file", "file": {"file_id": "f"}}]}],
        "model": "m",
        "unknown_key": 1,
    }
    value, warnings = into(request)
    assert [(w["field"], w["action"]) for w in warnings] == [
        ("unknown_key", "dropped"),
        ("messages[0].content[0].file.file_id", "dropped"),
        ("user", "changed"),
        ("logprobs", "changed"),
        ("tools[0].zz", "dropped"),
        ("web_search_options", "dropped"),
        ("tool_choice", "dropped"),
        ("max_tokens", "changed"),
        ("reasoning", "dropped"),
        ("service_tier", "changed"),
        ("n", "dropped"),
        ("cache_control", "dropped"),
        ("stream_options.include_usage", "dropped"),
    ]
    assert warnings[0]["message"] == "unknown OpenAI Chat Completions request field dropped"
    # System and developer instructions never leave the input; these keys are never set.
    for key in (
        "instructions",
        "previous_response_id",
        "background",
        "max_tool_calls",
        "truncation",
    ):
        assert key not in value


# ---- Chat Completions -> Open Responses: messages ----

INPUT_AUDIO = {"type": "input_audio", "input_audio": {"data": "AAAA", "format": "wav"}}
REFUSAL_WARNING = (
    "refusal has no dedicated Open Responses input type and was converted to assistant text"
)


@pytest.mark.parametrize(
    "messages, expected, warnings",
    [
        ([{"role": "system", "content": "s"}], [item("system", "s")], []),
        ([{"role": "developer", "content": "d", "name": "n"}], [item("developer", "d")], []),
        ([{"role": "user", "content": ""}], [item("user", "")], []),
        ([{"role": "user", "content": []}], [], []),
        (
            [{"role": "user", "content": [INPUT_AUDIO]}],
            [],
            [
                dropped(
                    "messages[0].content[0].input_audio",
                    "audio input content is not supported in Open Responses request",
                )
            ],
        ),
        (
            [
                {
                    "role": "system",
                    "content": [
                        {"type": "text", "text": "a", "cache_control": {"type": "ephemeral"}}
                    ],
                }
            ],
            [item("system", [{"type": "input_text", "text": "a"}])],
            [],
        ),
        (
            [
                {"role": "user", "content": "x"},
                {
                    "role": "user",
                    "content": [
                        INPUT_AUDIO,
                        {"type": "image_url", "image_url": {"url": "u1", "detail": "ultra"}},
                        {"type": "image_url", "image_url": {"url": "u2", "detail": "auto"}},
                        {"type": "image_url", "image_url": {"url": "u3", "detail": "AUTO"}},
                        {"type": "image_url", "image_url": {"url": "u4"}},
                    ],
                },
            ],
            [
                item("user", "x"),
                item(
                    "user",
                    [
                        {"type": "input_image", "image_url": "u1"},
                        {"type": "input_image", "image_url": "u2", "detail": "auto"},
                        {"type": "input_image", "image_url": "u3"},
                        {"type": "input_image", "image_url": "u4"},
                    ],
                ),
            ],
            [
                dropped(
                    "messages[1].content[0].input_audio",
                    "audio input content is not supported in Open Responses request",
                ),
                dropped("messages[1].content[1].image_url.detail", "unknown image detail 'ultra'"),
                dropped("messages[1].content[3].image_url.detail", "unknown image detail 'AUTO'"),
            ],
        ),
        (
            [
                {
                    "role": "user",
                    "content": [
                        {"type": "file", "file": {"file_id": "id"}},
                        {
                            "type": "file",
                            "file": {"file_id": "id", "file_data": "d", "filename": "n"},
                        },
                        {"type": "file", "file": {"filename": "n"}},
                        {"type": "file", "file": {}},
                    ],
                }
            ],
            [
                item(
                    "user",
                    [
                        {"type": "input_file", "file_data": "d", "filename": "n"},
                        {"type": "input_file", "filename": "n"},
                        {"type": "input_file"},
                    ],
                )
            ],
            [
                dropped(
                    "messages[0].content[0].file.file_id",
                    "file_id has no Open Responses request equivalent; part dropped",
                ),
                dropped(
                    "messages[0].content[1].file.file_id",
                    "file_id has no Open Responses request equivalent",
                ),
            ],
        ),
        (
            [
                {
                    "role": "assistant",
                    "content": "x",
                    "refusal": "r",
                    "reasoning_content": "t",
                    "name": "n",
                    "tool_calls": [cc_function_call("c1", "f", "not json {")],
                }
            ],
            [
                item("assistant", "x"),
                item("assistant", "r"),
                {"type": "reasoning", "summary": [{"type": "summary_text", "text": "t"}]},
                {"type": "function_call", "call_id": "c1", "name": "f", "arguments": "not json {"},
            ],
            [changed("messages[0].messages.assistant.refusal", REFUSAL_WARNING)],
        ),
        (
            [{"role": "assistant", "content": [text_part("a")]}],
            [
                item(
                    "assistant",
                    [{"type": "output_text", "text": "a", "annotations": [], "logprobs": []}],
                )
            ],
            [],
        ),
        ([{"role": "assistant", "content": ""}], [item("assistant", "")], []),
        ([{"role": "assistant", "content": None}], [], []),
        ([{"role": "assistant"}], [], []),
        (
            [{"role": "assistant", "reasoning_content": ""}],
            [{"type": "reasoning", "summary": [{"type": "summary_text", "text": ""}]}],
            [],
        ),
        (
            [
                {
                    "role": "assistant",
                    "content": [{"type": "image_url", "image_url": {"url": "u", "detail": "x"}}],
                    "tool_calls": [
                        {"type": "custom", "id": "c2", "custom": {"name": "g", "input": "in"}},
                        cc_function_call("c3"),
                    ],
                }
            ],
            [
                item("assistant", [{"type": "input_image", "image_url": "u"}]),
                {"type": "custom_tool_call", "call_id": "c2", "name": "g", "input": "in"},
                {"type": "function_call", "call_id": "c3", "name": "f", "arguments": "{}"},
            ],
            [dropped("messages[0].content[0].image_url.detail", "unknown image detail 'x'")],
        ),
        (
            [{"role": "tool", "tool_call_id": "c1", "content": "out"}],
            [{"type": "function_call_output", "call_id": "c1", "output": "out"}],
            [],
        ),
        (
            [{"role": "tool", "tool_call_id": "c1", "content": [text_part("o")]}],
            [
                {
                    "type": "function_call_output",
                    "call_id": "c1",
                    "output": [{"type": "input_text", "text": "o"}],
                }
            ],
            [],
        ),
        (
            [
                {"role": "user", "content": "q"},
                {"role": "tool", "tool_call_id": "c1", "content": []},
            ],
            [item("user", "q")],
            [dropped("messages[1].tool", "tool message had no representable output content")],
        ),
        (
            [{"role": "tool", "tool_call_id": "c1", "content": [INPUT_AUDIO]}],
            [],
            [
                dropped(
                    "messages[0].content[0].input_audio",
                    "audio input content is not supported in Open Responses request",
                ),
                dropped("messages[0].tool", "tool message had no representable output content"),
            ],
        ),
    ],
)
def test_into_open_responses_messages(messages, expected, warnings):
    value, got = into({"model": "m", "messages": messages})
    assert value == {"model": "m", "input": expected}
    assert got == warnings


# Open Responses refuses an empty call id, which some servers give. A call gets a replacement,
# new for each call, and the result answering it the same: of the unanswered calls of its id,
# the earliest in the latest turn that holds any.
def test_into_open_responses_empty_call_ids():
    def assistant(*ids):
        return {"role": "assistant", "content": None, "tool_calls": [
            {"id": id_, "type": "function", "function": {"name": "f", "arguments": "{}"}} for id_ in ids]}

    empty = hashlib.sha256(b"").hexdigest()[:8]
    value, warnings = into({"model": "m", "messages": [
        {"role": "user", "content": "q"}, assistant("", "", "c"),
        *({"role": "tool", "tool_call_id": id_, "content": out} for id_, out in [("", "a"), ("c", "c"), ("", "b")]),
        {"role": "user", "content": "again"}, assistant(""), {"role": "tool", "tool_call_id": "", "content": "d"}]})
    check_open_responses(value)
    assert [(i["type"], i["call_id"], i.get("output")) for i in value["input"] if "call_id" in i] == [
        ("function_call", empty, None), ("function_call", f"{empty}_2", None), ("function_call", "c", None),
        ("function_call_output", empty, "a"), ("function_call_output", "c", "c"),
        ("function_call_output", f"{empty}_2", "b"),
        ("function_call", f"{empty}_3", None), ("function_call_output", f"{empty}_3", "d")]
    assert warnings == [changed(f"messages[{i}].tool_calls[{k}].id", "tool call id is empty; replaced")
                        for i, k in [(1, 0), (1, 1), (6, 0)]]


# ---- Chat Completions -> Open Responses: tools and tool choice ----

WS = {"type": "web_search"}


@pytest.mark.parametrize(
    "keys, expected, warnings",
    [
        ({"tools": []}, {}, []),
        ({"web_search_options": {}}, {"tools": [WS]}, []),
        (
            {
                "tools": [
                    fn_tool("a"),
                    {"type": "web_search_preview"},
                    {
                        "type": "custom",
                        "custom": {"name": "c", "description": "d", "format": {"type": "text"}},
                    },
                ],
                "web_search_options": {},
            },
            {
                "tools": [
                    {"type": "function", "name": "a", "strict": False},
                    WS,
                    {"type": "custom", "name": "c", "description": "d", "format": {"type": "text"}},
                    WS,
                ]
            },
            [],
        ),
        (
            {"tools": [fn_tool("a", description="d", parameters={"type": "object"}, strict=False)]},
            {
                "tools": [
                    {
                        "type": "function",
                        "name": "a",
                        "description": "d",
                        "parameters": {"type": "object"},
                        "strict": False,
                    }
                ]
            },
            [],
        ),
        # A given strict is kept; a tool that says nothing of it is loose (above).
        (
            {"tools": [fn_tool("a", strict=True)]},
            {"tools": [{"type": "function", "name": "a", "strict": True}]},
            [],
        ),
        # A choice that makes the model call a tool needs one; none says nothing without one.
        ({"tool_choice": "required"}, {}, [dropped("tool_choice", NO_TOOLS_LEFT)]),
        ({"tool_choice": "none"}, {}, []),
        ({"tool_choice": "any"}, {}, [dropped("tool_choice", "unknown tool_choice mode")]),
        ({"tool_choice": "Auto"}, {}, [dropped("tool_choice", "unknown tool_choice mode")]),
        (
            {
                "tools": [fn_tool("f")],
                "tool_choice": {"type": "function", "function": {"name": "f"}},
            },
            {"tools": [OR_F_LOOSE], "tool_choice": {"type": "function", "name": "f"}},
            [],
        ),
        (
            {"tools": [CC_C], "tool_choice": {"type": "custom", "custom": {"name": "c"}}},
            {"tools": [OR_C], "tool_choice": {"type": "custom", "name": "c"}},
            [],
        ),
        (
            {
                "tools": [fn_tool("f")],
                "tool_choice": {
                    "type": "allowed_tools",
                    "allowed_tools": {
                        "mode": "none",
                        "tools": [
                            fn_tool("f"),
                            {"type": "mcp", "server_label": "s"},
                            {"type": "custom"},
                        ],
                    },
                },
            },
            {
                "tools": [OR_F_LOOSE],
                "tool_choice": {
                    "type": "allowed_tools",
                    "mode": "auto",
                    "tools": [{"type": "function", "name": "f"}],
                },
            },
            [
                dropped(
                    "tool_choice.allowed_tools",
                    "allowed_tools entry at index 1 has unsupported type",
                ),
                dropped(
                    "tool_choice.allowed_tools",
                    "allowed_tools entry at index 2 is missing custom tool name",
                ),
                changed(
                    "tool_choice.allowed_tools.mode",
                    "mode=none is not valid for allowed_tools in Open Responses; defaulted to auto",
                ),
            ],
        ),
        (
            {
                "tool_choice": {
                    "type": "allowed_tools",
                    "allowed_tools": {"mode": "required", "tools": []},
                }
            },
            {},
            [dropped("tool_choice", NO_TOOLS_LEFT)],
        ),
        (
            {
                "tools": [CC_C],
                "tool_choice": {
                    "type": "anything",
                    "allowed_tools": {
                        "mode": "Required",
                        "tools": [
                            5,
                            {"type": "function", "function": {"name": 1}},
                            {"type": 1},
                            {"type": "custom", "custom": {"name": "c"}, "extra": 1},
                            {"function": {"name": "f"}},
                        ],
                    },
                },
            },
            {
                "tools": [OR_C],
                "tool_choice": {
                    "type": "allowed_tools",
                    "mode": "auto",
                    "tools": [{"type": "custom", "name": "c"}],
                },
            },
            [
                dropped(
                    "tool_choice.allowed_tools",
                    "allowed_tools entry at index 0 has unsupported type",
                ),
                dropped(
                    "tool_choice.allowed_tools",
                    "allowed_tools entry at index 1 is missing function name",
                ),
                dropped(
                    "tool_choice.allowed_tools",
                    "allowed_tools entry at index 2 has unsupported type",
                ),
                dropped(
                    "tool_choice.allowed_tools",
                    "allowed_tools entry at index 4 has unsupported type",
                ),
                changed(
                    "tool_choice.allowed_tools.mode",
                    "unknown allowed_tools.mode, defaulted to auto",
                ),
            ],
        ),
    ],
)
def test_into_open_responses_tools(keys, expected, warnings):
    value, got = into({"model": "m", "messages": [], **keys})
    assert value == {"model": "m", "input": [], **expected}
    assert got == warnings


# ---- Chat Completions -> Open Responses: web search settings ----


def expected_string(field):
    return dropped(field, "expected string")


@pytest.mark.parametrize(
    "options, tool, warnings",
    [
        ({}, WS, []),
        (
            "x",
            WS,
            [dropped("web_search_options", "expected object; emitted default web_search tool")],
        ),
        ({"search_context_size": "medium"}, {**WS, "search_context_size": "medium"}, []),
        ({"search_context_size": {"low": None}}, {**WS, "search_context_size": "low"}, []),
        ({"search_context_size": None, "user_location": None}, WS, []),
        (
            {"search_context_size": "huge"},
            WS,
            [
                dropped(
                    "web_search_options.search_context_size",
                    'invalid search_context_size value: "huge"',
                )
            ],
        ),
        (
            {"search_context_size": {"low": {}}},
            WS,
            [
                dropped(
                    "web_search_options.search_context_size",
                    'invalid search_context_size value: {"low":{}}',
                )
            ],
        ),
        (
            {"search_context_size": {"low": None, "high": None}},
            WS,
            [
                dropped(
                    "web_search_options.search_context_size",
                    'invalid search_context_size value: {"high":null,"low":null}',
                )
            ],
        ),
        (
            {"search_context_size": 5},
            WS,
            [
                dropped(
                    "web_search_options.search_context_size", "invalid search_context_size value: 5"
                )
            ],
        ),
        (
            {"user_location": {"type": "approximate", "approximate": {"city": "c", "country": 5}}},
            {**WS, "user_location": {"type": "approximate", "city": "c"}},
            [expected_string("web_search_options.user_location.approximate.country")],
        ),
        (
            {"user_location": {"type": "exact", "approximate": {"region": "r", "timezone": "t"}}},
            {**WS, "user_location": {"type": "approximate", "region": "r", "timezone": "t"}},
            [
                changed(
                    "web_search_options.user_location.type",
                    "expected approximate; normalized to approximate",
                )
            ],
        ),
        (
            {"user_location": {"type": 5, "approximate": {"type": "exact"}}},
            {**WS, "user_location": {"type": "approximate"}},
            [
                dropped(
                    "web_search_options.user_location.approximate.type",
                    "expected approximate; normalized to approximate",
                )
            ],
        ),
        ({"user_location": {"type": "approximate"}}, WS, []),
        (
            {"user_location": []},
            WS,
            [dropped("web_search_options.user_location", "expected object")],
        ),
        (
            {"user_location": {"approximate": "x"}},
            WS,
            [dropped("web_search_options.user_location.approximate", "expected object")],
        ),
        (
            {"zeta": 1, "alpha": None, "search_context_size": "x", "user_location": 1},
            WS,
            [
                dropped(
                    "web_search_options.search_context_size",
                    'invalid search_context_size value: "x"',
                ),
                dropped("web_search_options.user_location", "expected object"),
                dropped("web_search_options.alpha", "unsupported web_search_options field"),
                dropped("web_search_options.zeta", "unsupported web_search_options field"),
            ],
        ),
    ],
)
def test_into_open_responses_web_search_options(options, tool, warnings):
    value, got = into({"model": "m", "messages": [], "web_search_options": options})
    assert value["tools"] == [tool]
    assert got == warnings


@pytest.mark.parametrize(
    "entry, tool, warnings",
    [
        (
            {"filters": {"allowed_domains": ["a.com"]}, "domains": ["b.com"]},
            {**WS, "filters": {"allowed_domains": ["a.com"]}},
            [
                dropped(
                    "tools[1].domains", "ignored because filters.allowed_domains was also provided"
                )
            ],
        ),
        (
            {"filters": {"allowed_domains": []}, "domains": ["b.com"]},
            {**WS, "filters": {"allowed_domains": ["b.com"]}},
            [],
        ),
        (
            {"filters": "x", "domains": [1, "b.com"]},
            {**WS, "filters": {"allowed_domains": ["b.com"]}},
            [
                dropped("tools[1].filters", "expected object"),
                expected_string("tools[1].domains[0]"),
            ],
        ),
        (
            {"domains": [1, "b.com"]},
            {**WS, "filters": {"allowed_domains": ["b.com"]}},
            [expected_string("tools[1].domains[0]")],
        ),
        ({"domains": []}, WS, []),
        ({"domains": "b.com"}, WS, [dropped("tools[1].domains", "expected array of strings")]),
        (
            {"filters": {"allowed_domains": ["a.com"], "blocked_domains": ["c.com"]}},
            {**WS, "filters": {"allowed_domains": ["a.com"]}},
            [dropped("tools[1].filters.blocked_domains", "unsupported web_search filter field")],
        ),
        (
            {"filters": {"allowed_domains": "a.com", "z": 1}},
            WS,
            [
                dropped("tools[1].filters.allowed_domains", "expected array of strings"),
                dropped("tools[1].filters.z", "unsupported web_search filter field"),
            ],
        ),
        (
            {"filters": {"allowed_domains": [True, "a.com", None]}},
            {**WS, "filters": {"allowed_domains": ["a.com"]}},
            [
                expected_string("tools[1].filters.allowed_domains[0]"),
                expected_string("tools[1].filters.allowed_domains[2]"),
            ],
        ),
        (
            {"zz": 1, "search_content_types": ["text"], "aa": None},
            WS,
            [
                dropped(
                    "tools[1].search_content_types",
                    "not supported in Open Responses web_search tools",
                ),
                dropped("tools[1].aa", "unsupported web_search field"),
                dropped("tools[1].zz", "unsupported web_search field"),
            ],
        ),
        (
            {"user_location": {"city": "c"}, "search_context_size": "high"},
            {
                **WS,
                "search_context_size": "high",
                "user_location": {"type": "approximate", "city": "c"},
            },
            [],
        ),
        ({"user_location": "x"}, WS, [dropped("tools[1].user_location", "expected object")]),
        (
            {"user_location": {"type": "city", "city": 5}},
            {**WS, "user_location": {"type": "approximate"}},
            [
                dropped(
                    "tools[1].user_location.type",
                    "expected approximate; normalized to approximate",
                ),
                expected_string("tools[1].user_location.city"),
            ],
        ),
        (
            {"user_location": {"type": 5}, "search_context_size": "LOW"},
            {**WS, "user_location": {"type": "approximate"}},
            [
                dropped("tools[1].search_context_size", 'invalid search_context_size value: "LOW"'),
                expected_string("tools[1].user_location.type"),
            ],
        ),
    ],
)
def test_into_open_responses_web_search_tool(entry, tool, warnings):
    request = {
        "model": "m",
        "messages": [],
        "tools": [fn_tool("f"), {"type": "web_search", **entry}],
    }
    value, got = into(request)
    assert value["tools"] == [OR_F_LOOSE, tool]
    assert got == warnings


# ---- Open Responses -> Chat Completions: top-level keys ----

USER_HI = {"role": "user", "content": "hi"}


@pytest.mark.parametrize(
    "keys, expected, warnings",
    [
        ({}, {}, []),
        (
            {"instructions": ""},
            {"messages": [{"role": "system", "content": ""}, USER_HI]},
            [],
        ),
        (
            {"include": LOGPROBS, "top_logprobs": 300},
            {"logprobs": True, "top_logprobs": 255},
            [
                changed(
                    "top_logprobs",
                    "top_logprobs exceeds Chat Completions type range and was clamped",
                )
            ],
        ),
        (
            {"include": LOGPROBS + LOGPROBS, "top_logprobs": 255},
            {"logprobs": True, "top_logprobs": 255},
            [],
        ),
        ({"include": LOGPROBS}, {"logprobs": True}, []),
        ({"include": []}, {}, []),
        (
            {"top_logprobs": 5},
            {},
            [
                dropped(
                    "top_logprobs",
                    "top_logprobs requires include=message.output_text.logprobs in Open "
                    "Responses; dropped",
                )
            ],
        ),
        (
            {"include": ["X", "reasoning.encrypted_content"], "top_logprobs": 5},
            {},
            [
                dropped(
                    "include", "include value 'X' is not supported in Chat Completions request"
                ),
                dropped(
                    "include",
                    "include value 'reasoning.encrypted_content' is not supported in Chat "
                    "Completions request",
                ),
                dropped(
                    "top_logprobs",
                    "top_logprobs requires include=message.output_text.logprobs in Open "
                    "Responses; dropped",
                ),
            ],
        ),
        ({"text": {}}, {}, [dropped("text", "empty text config")]),
        ({"text": {"verbosity": "low"}}, {"verbosity": "low"}, []),
        (
            {"text": {"format": {"type": "json_object"}, "verbosity": "high"}},
            {"response_format": {"type": "json_object"}, "verbosity": "high"},
            [],
        ),
        ({"text": {"format": {"type": "text"}}}, {"response_format": {"type": "text"}}, []),
        (
            {
                "text": {
                    "format": {
                        "type": "json_schema",
                        "name": "s",
                        "schema": {"type": "object"},
                        "description": "d",
                        "strict": True,
                    }
                }
            },
            {
                "response_format": {
                    "type": "json_schema",
                    "json_schema": {
                        "name": "s",
                        "schema": {"type": "object"},
                        "description": "d",
                        "strict": True,
                    },
                }
            },
            [],
        ),
        ({"reasoning": {"effort": "high"}}, {"reasoning_effort": "high"}, []),
        # Chat Completions takes the effort alone: no field carries a summary.
        (
            {"reasoning": {"effort": "high", "summary": "auto"}},
            {"reasoning_effort": "high"},
            [dropped("reasoning.summary", NOT_IN_CC)],
        ),
        ({"reasoning": {"summary": "concise"}}, {}, [dropped("reasoning.summary", NOT_IN_CC)]),
        ({"reasoning": {}}, {}, []),
        ({"stream": True}, {"stream": True, "stream_options": {"include_usage": True}}, []),
        (
            {"stream": False, "stream_options": {"include_obfuscation": False}},
            {
                "stream": False,
                "stream_options": {"include_obfuscation": False, "include_usage": True},
            },
            [],
        ),
        ({"stream_options": {}}, {"stream_options": {"include_usage": True}}, []),
        ({"stream": False}, {"stream": False}, []),
        (
            {"metadata": {"user": "U", "K": "V"}},
            {"user": "U", "metadata": {"K": "V"}},
            [],
        ),
        ({"metadata": {"user": "U"}}, {"user": "U"}, []),
        ({"metadata": {}}, {}, []),
        (
            {
                "temperature": 0.5,
                "top_p": 1,
                "presence_penalty": 0,
                "frequency_penalty": -1,
                "max_output_tokens": 0,
                "parallel_tool_calls": False,
                "store": False,
                "safety_identifier": "s",
                "prompt_cache_key": "k",
                "prompt_cache_retention": "in_memory",
                "service_tier": "flex",
            },
            {
                "temperature": 0.5,
                "top_p": 1.0,
                "presence_penalty": 0.0,
                "frequency_penalty": -1.0,
                "max_completion_tokens": 0,
                "store": False,
                "safety_identifier": "s",
                "prompt_cache_key": "k",
                "prompt_cache_retention": "in_memory",
                "service_tier": "flex",
            },
            [],
        ),
        (
            {
                "background": False,
                "truncation": "disabled",
                "max_tool_calls": 0,
                "previous_response_id": "r",
                "text": {},
            },
            {},
            [
                dropped("text", "empty text config"),
                dropped("previous_response_id", NOT_IN_CC),
                dropped("max_tool_calls", NOT_IN_CC),
                dropped("truncation", NOT_IN_CC),
                dropped("background", NOT_IN_CC),
            ],
        ),
    ],
)
def test_out_of_open_responses_top_level(keys, expected, warnings):
    value, got = out_of({"model": "m", "input": "hi", **keys})
    assert value == {"model": "m", "messages": [USER_HI], **expected}
    assert got == warnings


@pytest.mark.parametrize("tier", ["auto", "default", "flex", "priority"])
def test_out_of_open_responses_service_tier(tier):
    value, warnings = out_of({"model": "m", "input": "", "service_tier": tier})
    assert value == {
        "model": "m",
        "messages": [{"role": "user", "content": ""}],
        "service_tier": tier,
    }
    assert warnings == []


# ---- Open Responses -> Chat Completions: tools and tool choice ----

WEB_SEARCH_DROPPED = "web_search is not supported in Chat Completions request"


@pytest.mark.parametrize(
    "keys, expected, warnings",
    [
        (
            {"tools": [{"type": "web_search"}, {"type": "function", "name": "f"}]},
            {"tools": [fn_tool("f")]},
            [dropped("tools[0]", WEB_SEARCH_DROPPED)],
        ),
        (
            {"tools": [{"type": "web_search_preview"}], "tool_choice": "required"},
            {},
            [dropped("tools[0]", WEB_SEARCH_DROPPED), dropped("tool_choice", NO_TOOLS_LEFT)],
        ),
        # Auto says nothing without tools, and Chat Completions takes no choice without them.
        ({"tools": [], "tool_choice": "auto"}, {}, []),
        ({"tools": []}, {}, []),
        ({"tool_choice": "auto"}, {}, []),
        (
            {
                "tools": [
                    {"type": "function", "name": "g"},
                    {"type": "tool_search"},
                    {
                        "type": "function",
                        "name": "f",
                        "description": "d",
                        "parameters": {"type": "object", "properties": {}},
                        "strict": False,
                        "defer_loading": True,
                    },
                    {
                        "type": "custom",
                        "name": "c",
                        "description": "d",
                        "format": {
                            "type": "grammar",
                            "grammar": {"definition": "x", "syntax": "regex"},
                        },
                        "defer_loading": False,
                    },
                ],
                "tool_choice": "none",
            },
            {
                "tools": [
                    fn_tool("g"),
                    fn_tool(
                        "f",
                        description="d",
                        parameters={"type": "object", "properties": {}},
                        strict=False,
                    ),
                    {
                        "type": "custom",
                        "custom": {
                            "name": "c",
                            "description": "d",
                            "format": {
                                "type": "grammar",
                                "grammar": {"definition": "x", "syntax": "regex"},
                            },
                        },
                    },
                ],
                "tool_choice": "none",
            },
            [dropped("tools[1]", "tool_search is not supported in Chat Completions request")],
        ),
        (
            {"tools": [OR_F], "tool_choice": {"type": "function", "name": "f"}},
            {
                "tools": [fn_tool("f")],
                "tool_choice": {"type": "function", "function": {"name": "f"}},
            },
            [],
        ),
        (
            {"tool_choice": {"type": "function"}},
            {},
            [
                dropped(
                    "tool_choice",
                    "specific function tool choice is missing name; tool_choice dropped",
                )
            ],
        ),
        (
            {"tools": [OR_C], "tool_choice": {"type": "custom", "name": "c"}},
            {"tools": [CC_C], "tool_choice": {"type": "custom", "custom": {"name": "c"}}},
            [],
        ),
        (
            {
                "tools": [{"type": "custom", "name": "C"}],
                "tool_choice": {
                    "type": "allowed_tools",
                    "mode": "none",
                    "tools": [{"type": "function"}, {"type": "custom", "name": "C"}],
                },
            },
            {
                "tools": [{"type": "custom", "custom": {"name": "C"}}],
                "tool_choice": {
                    "type": "allowed_tools",
                    "allowed_tools": {
                        "mode": "auto",
                        "tools": [{"type": "custom", "custom": {"name": "C"}}],
                    },
                },
            },
            [
                dropped("tool_choice.allowed_tools[0]", "function tool is missing name"),
                changed(
                    "tool_choice.allowed_tools.mode",
                    "mode=none is not valid for Chat Completions allowed_tools; defaulted to auto",
                ),
            ],
        ),
        (
            {
                "tools": [OR_F],
                "tool_choice": {
                    "type": "other",
                    "tools": [{"type": "function", "name": "f"}],
                },
            },
            {
                "tools": [fn_tool("f")],
                "tool_choice": {
                    "type": "allowed_tools",
                    "allowed_tools": {"mode": "auto", "tools": [fn_tool("f")]},
                },
            },
            [],
        ),
        (
            {
                "tools": [OR_F],
                "tool_choice": {
                    "type": "allowed_tools",
                    "mode": "required",
                    "tools": [{"type": "function", "name": "f"}],
                },
            },
            {
                "tools": [fn_tool("f")],
                "tool_choice": {
                    "type": "allowed_tools",
                    "allowed_tools": {"mode": "required", "tools": [fn_tool("f")]},
                },
            },
            [],
        ),
        (
            {
                "tools": [{"type": "custom", "name": "c"}],
                "tool_choice": {
                    "type": "allowed_tools",
                    "mode": "none",
                    "tools": [{"type": "function"}, {"type": "function"}],
                },
            },
            {"tools": [CC_C]},
            [
                dropped("tool_choice.allowed_tools[0]", "function tool is missing name"),
                dropped("tool_choice.allowed_tools[1]", "function tool is missing name"),
                dropped(
                    "tool_choice.allowed_tools",
                    "no representable tools remain; tool_choice dropped",
                ),
            ],
        ),
        # Without tools, a choice that makes the model call one goes before its entries are read.
        (
            {"tool_choice": {"type": "allowed_tools", "mode": "auto", "tools": [OR_F]}},
            {},
            [dropped("tool_choice", NO_TOOLS_LEFT)],
        ),
        ({"tool_choice": "required"}, {}, [dropped("tool_choice", NO_TOOLS_LEFT)]),
    ],
)
def test_out_of_open_responses_tools(keys, expected, warnings):
    value, got = out_of({"model": "m", "input": "hi", **keys})
    assert value == {"model": "m", "messages": [USER_HI], **expected}
    assert got == warnings


# ---- Open Responses -> Chat Completions: input items ----


def or_call(call_id, name="f"):
    return {"type": "function_call", "call_id": call_id, "name": name, "arguments": "{}"}


def or_output(call_id, output="ok"):
    return {"type": "function_call_output", "call_id": call_id, "output": output}


def cc_calls(*ids):
    return {"role": "assistant", "tool_calls": [cc_function_call(i) for i in ids]}


def cc_tool(call_id, content="ok"):
    return {"role": "tool", "tool_call_id": call_id, "content": content}


EMPTY_REASONING = dropped("input[0].reasoning", "empty reasoning item")
FILE_URL_DROPPED = "file_url is not representable in Chat Completions file content part"
TOOL_MESSAGE_TEXT_ONLY = "not supported in Chat Completions tool messages"


@pytest.mark.parametrize(
    "input_, messages, warnings",
    [
        ("", [{"role": "user", "content": ""}], []),
        ([], [], []),
        (
            [or_call("A"), or_call("B"), or_output("A"), or_output("B")],
            [cc_calls("A", "B"), cc_tool("A"), cc_tool("B")],
            [],
        ),
        (
            [or_call("A"), {"type": "item_reference", "id": "r"}, or_call("B")],
            [cc_calls("A"), cc_calls("B")],
            [
                dropped(
                    "input[1].item_reference",
                    "item_reference is not supported in Chat Completions request",
                )
            ],
        ),
        (
            [
                or_call("A"),
                {"type": "web_search_call", "id": "ws", "status": "completed"},
                {"type": "tool_search_call", "arguments": {}},
                {"type": "tool_search_output", "tools": []},
                or_call("B"),
            ],
            [cc_calls("A", "B")],
            [
                dropped(
                    "input[1].web_search_call",
                    "web_search_call is not supported in Chat Completions request",
                ),
                dropped(
                    "input[2].tool_search_call",
                    "tool_search_call is not supported in Chat Completions request",
                ),
                dropped(
                    "input[3].tool_search_output",
                    "tool_search_output is not supported in Chat Completions request",
                ),
            ],
        ),
        ([item("user", "q"), or_call("A")], [{"role": "user", "content": "q"}, cc_calls("A")], []),
        (
            [item("assistant", "a"), or_call("A"), or_call("B"), or_output("A"), or_output("B")],
            [
                {"role": "assistant", "content": "a"},
                cc_calls("A", "B"),
                cc_tool("A"),
                cc_tool("B"),
            ],
            [],
        ),
        (
            [
                {"type": "custom_tool_call", "call_id": "C", "name": "g", "input": "in", "id": "x"},
                {
                    "type": "custom_tool_call_output",
                    "call_id": "C",
                    "output": "out",
                    "status": "completed",
                },
            ],
            [
                {
                    "role": "assistant",
                    "tool_calls": [
                        {"type": "custom", "id": "C", "custom": {"name": "g", "input": "in"}}
                    ],
                },
                cc_tool("C", "out"),
            ],
            [
                dropped("input[0].id", NOT_IN_CC_REQUEST),
                dropped("input[1].status", NOT_IN_CC_REQUEST),
            ],
        ),
        ([item("user", [])], [], []),
        (
            [item("user", [{"type": "input_image"}])],
            [],
            [dropped("input[0].content[0].image_url", "missing image_url, content part dropped")],
        ),
        (
            [
                {
                    "type": "reasoning",
                    "summary": [
                        {"type": "summary_text", "text": "A"},
                        {"type": "summary_text", "text": "B"},
                    ],
                }
            ],
            [{"role": "assistant", "content": "", "reasoning_content": "A\nB"}],
            [],
        ),
        ([{"type": "reasoning", "summary": []}], [], [EMPTY_REASONING]),
        (
            [{"type": "reasoning", "summary": [{"type": "summary_text", "text": ""}]}],
            [],
            [EMPTY_REASONING],
        ),
        (
            [
                or_call("A"),
                {
                    "type": "reasoning",
                    "id": "rs",
                    "encrypted_content": "e",
                    "summary": [{"type": "summary_text", "text": "t"}],
                },
            ],
            [cc_calls("A"), {"role": "assistant", "content": "", "reasoning_content": "t"}],
            [
                dropped("input[1].id", NOT_IN_CC_REQUEST),
                dropped("input[1].encrypted_content", NOT_IN_CC_REQUEST),
            ],
        ),
        (
            [
                {
                    "type": "message",
                    "role": "user",
                    "id": "m",
                    "status": "completed",
                    "content": [
                        {"type": "input_image"},
                        {"type": "input_image", "image_url": "u", "detail": "high"},
                        {"type": "input_file", "file_url": "fu", "file_data": "d", "filename": "n"},
                        {"type": "input_file", "file_url": "fu"},
                        {"type": "input_file", "filename": "n"},
                        {"type": "input_text", "text": "t"},
                    ],
                }
            ],
            [
                {
                    "role": "user",
                    "content": [
                        {"type": "image_url", "image_url": {"url": "u", "detail": "high"}},
                        {"type": "file", "file": {"file_data": "d", "filename": "n"}},
                        {"type": "file", "file": {"filename": "n"}},
                        text_part("t"),
                    ],
                }
            ],
            [
                dropped("input[0].id", NOT_IN_CC_REQUEST),
                dropped("input[0].status", NOT_IN_CC_REQUEST),
                dropped("input[0].content[0].image_url", "missing image_url, content part dropped"),
                dropped("input[0].content[2].file_url", FILE_URL_DROPPED),
                dropped("input[0].content[3].file_url", FILE_URL_DROPPED),
            ],
        ),
        (
            [
                item("system", "s"),
                item("developer", [{"type": "input_text", "text": "d"}]),
                item(
                    "assistant",
                    [
                        {
                            "type": "output_text",
                            "text": "a",
                            "annotations": [
                                {
                                    "type": "url_citation",
                                    "url": "u",
                                    "title": "t",
                                    "start_index": 0,
                                    "end_index": 1,
                                }
                            ],
                            "logprobs": [
                                {"token": "a", "logprob": -0.5, "bytes": [97], "top_logprobs": []}
                            ],
                        },
                        {"type": "output_text", "text": "b"},
                    ],
                ),
            ],
            [
                {"role": "system", "content": "s"},
                {"role": "developer", "content": [text_part("d")]},
                {"role": "assistant", "content": [text_part("a"), text_part("b")]},
            ],
            [
                dropped(
                    "input[2].content[0].output_text.annotations",
                    "annotations are not representable in Chat Completions",
                ),
                dropped(
                    "input[2].content[0].output_text.logprobs",
                    "logprobs are not representable in Chat Completions",
                ),
            ],
        ),
        (
            [
                or_call("A"),
                or_output("A", [{"type": "input_text", "text": "o"}]),
                or_output("A", [{"type": "input_image"}]),
                or_call("B"),
            ],
            [cc_calls("A"), cc_tool("A", [text_part("o")]), cc_tool("A", ""), cc_calls("B")],
            [dropped("input[2].output[0].input_image", TOOL_MESSAGE_TEXT_ONLY)],
        ),
        # An output that converts to nothing still answers its call, which Chat
        # Completions servers require.
        (
            [or_call("A"), or_output("A", [{"type": "input_image"}])],
            [cc_calls("A"), cc_tool("A", "")],
            [dropped("input[1].output[0].input_image", TOOL_MESSAGE_TEXT_ONLY)],
        ),
    ],
)
def test_out_of_open_responses_input(input_, messages, warnings):
    value, got = out_of({"model": "m", "input": input_})
    assert value == {"model": "m", "messages": messages}
    assert got == warnings


def test_out_of_open_responses_instructions_come_first():
    value, warnings = out_of(
        {
            "model": "m",
            "input": [or_call("A"), {"type": "reasoning", "summary": []}],
            "instructions": "i",
        }
    )
    assert value["messages"] == [{"role": "system", "content": "i"}, cc_calls("A")]
    # The item index is the one in the input, not in the written messages.
    assert warnings == [dropped("input[1].reasoning", "empty reasoning item")]


def test_out_of_open_responses_warning_order():
    request = {
        "background": True,
        "previous_response_id": "p",
        "tool_choice": {"type": "function"},
        "tools": [{"type": "web_search"}, {"type": "function", "name": "f"}],
        "text": {},
        "top_logprobs": 1,
        "include": ["X"],
        "input": [{"type": "item_reference", "id": "r"}],
        "model": "m",
        "unknown_key": 1,
    }
    _, warnings = out_of(request)
    assert [(w["field"], w["action"]) for w in warnings] == [
        ("unknown_key", "dropped"),
        ("input[0].item_reference", "dropped"),
        ("include", "dropped"),
        ("top_logprobs", "dropped"),
        ("text", "dropped"),
        ("tools[0]", "dropped"),
        ("tool_choice", "dropped"),
        ("previous_response_id", "dropped"),
        ("background", "dropped"),
    ]
    assert warnings[0]["message"] == "unknown Open Responses request field dropped"


# ---- Round trips ----

SHARED = {
    "model": "gpt",
    "messages": [
        {"role": "system", "content": "s"},
        {"role": "developer", "content": [text_part("d")]},
        {
            "role": "user",
            "content": [
                text_part("look"),
                {"type": "image_url", "image_url": {"url": "https://x/i.png", "detail": "low"}},
                {"type": "file", "file": {"file_data": "ZGF0YQ==", "filename": "a.pdf"}},
            ],
        },
        {"role": "assistant", "content": [text_part("thinking out loud")]},
        {
            "role": "assistant",
            "tool_calls": [
                cc_function_call("c1", "f", '{"a":1}'),
                {"type": "custom", "id": "c2", "custom": {"name": "g", "input": "raw"}},
            ],
        },
        {"role": "tool", "tool_call_id": "c1", "content": "1"},
        {"role": "tool", "tool_call_id": "c2", "content": [text_part("2")]},
        {"role": "assistant", "content": "done"},
    ],
    "temperature": 0.25,
    "top_p": 0.5,
    "frequency_penalty": 0.125,
    "presence_penalty": -0.5,
    "max_completion_tokens": 512,
    "logprobs": True,
    "top_logprobs": 2,
    "tools": [
        fn_tool("f", description="d", parameters={"type": "object"}, strict=True),
        {"type": "custom", "custom": {"name": "g", "format": {"type": "text"}}},
    ],
    "tool_choice": {
        "type": "allowed_tools",
        "allowed_tools": {"mode": "required", "tools": [fn_tool("f")]},
    },
    "parallel_tool_calls": False,
    "response_format": {
        "type": "json_schema",
        "json_schema": {"name": "out", "schema": {"type": "object"}, "strict": True},
    },
    "verbosity": "medium",
    "reasoning_effort": "minimal",
    "user": "u",
    "metadata": {"k": "v"},
    "service_tier": "flex",
    "store": True,
    "safety_identifier": "sid",
    "prompt_cache_key": "pck",
    "prompt_cache_retention": "24h",
}


@pytest.mark.parametrize(
    "request_, back, warnings",
    [
        (SHARED, SHARED, []),
        (
            {
                "model": "m",
                "messages": [],
                "stream": True,
                "stream_options": {"include_usage": True, "include_obfuscation": False},
                "tools": [fn_tool("f")],
                "tool_choice": {"type": "function", "function": {"name": "f"}},
            },
            # Usage is requested again whenever the request streams; a loose tool says so.
            {
                "model": "m",
                "messages": [],
                "stream": True,
                "stream_options": {"include_usage": True, "include_obfuscation": False},
                "tools": [fn_tool("f", strict=False)],
                "tool_choice": {"type": "function", "function": {"name": "f"}},
            },
            [
                dropped(
                    "stream_options.include_usage",
                    "not supported in Open Responses request (usage included by default)",
                )
            ],
        ),
        (
            {
                "model": "m",
                "messages": [
                    {"role": "user", "content": "q", "name": "n"},
                    {
                        "role": "assistant",
                        "content": "a",
                        "reasoning_content": "r",
                        "tool_calls": [cc_function_call("c1")],
                    },
                ],
                "max_tokens": 7,
                "reasoning": {"effort": "low", "summary": "detailed"},
                "tools": [fn_tool("f"), {"type": "custom", "custom": {"name": "g"}}],
                "tool_choice": {"type": "custom", "custom": {"name": "g"}},
            },
            # The same content in other shapes; Chat Completions takes the reasoning effort
            # alone, as reasoning_effort.
            {
                "model": "m",
                "messages": [
                    {"role": "user", "content": "q"},
                    {"role": "assistant", "content": "a"},
                    {"role": "assistant", "content": "", "reasoning_content": "r"},
                    cc_calls("c1"),
                ],
                "max_completion_tokens": 7,
                "reasoning_effort": "low",
                "tools": [fn_tool("f", strict=False), {"type": "custom", "custom": {"name": "g"}}],
                "tool_choice": {"type": "custom", "custom": {"name": "g"}},
            },
            [dropped("reasoning.summary", NOT_IN_CC)],
        ),
        (
            {
                "model": "m",
                "messages": [
                    {
                        "role": "user",
                        "content": [
                            INPUT_AUDIO,
                            {"type": "file", "file": {"file_id": "f1", "file_data": "d"}},
                            {"type": "image_url", "image_url": {"url": "u", "detail": "original"}},
                        ],
                    },
                    {"role": "assistant", "refusal": "no"},
                ],
                "tools": [{"type": "web_search", "search_context_size": "low"}],
                "web_search_options": {},
                "tool_choice": "required",
                "service_tier": "scale",
                "seed": 1,
                "reasoning": False,
                "metadata": {"n": 1},
            },
            {
                "model": "m",
                "messages": [
                    {
                        "role": "user",
                        "content": [
                            {"type": "file", "file": {"file_data": "d"}},
                            {"type": "image_url", "image_url": {"url": "u"}},
                        ],
                    },
                    {"role": "assistant", "content": "no"},
                ],
                "service_tier": "priority",
                "reasoning_effort": "none",
            },
            [
                dropped(
                    "messages[0].content[0].input_audio",
                    "audio input content is not supported in Open Responses request",
                ),
                dropped(
                    "messages[0].content[1].file.file_id",
                    "file_id has no Open Responses request equivalent",
                ),
                dropped(
                    "messages[0].content[2].image_url.detail", "unknown image detail 'original'"
                ),
                changed("messages[1].messages.assistant.refusal", REFUSAL_WARNING),
                dropped(
                    "metadata",
                    "non-string metadata value dropped (Open Responses metadata values must be "
                    "strings)",
                ),
                changed(
                    "service_tier",
                    "service_tier=scale is not available in Open Responses and was mapped to "
                    "priority",
                ),
                dropped("seed", NOT_IN_OR),
                dropped("tools[0]", WEB_SEARCH_DROPPED),
                dropped("tools[1]", WEB_SEARCH_DROPPED),
                dropped("tool_choice", NO_TOOLS_LEFT),
            ],
        ),
    ],
)
def test_round_trip_through_open_responses(request_, back, warnings):
    hub, first = into(request_)
    value, second = out_of(hub)
    assert value == back
    assert first + second == warnings


def test_round_trip_from_open_responses_keeps_shared_keys():
    request = {
        "model": "m",
        "input": [
            item("system", "s"),
            item("user", [{"type": "input_text", "text": "q"}]),
            or_call("A"),
            or_output("A"),
            {"type": "reasoning", "summary": [{"type": "summary_text", "text": "r"}]},
        ],
        "include": LOGPROBS,
        "top_logprobs": 4,
        "tools": [{"type": "function", "name": "f"}],
        "tool_choice": {"type": "function", "name": "f"},
        "metadata": {"user": "u", "k": "v"},
        "text": {"format": {"type": "json_object"}, "verbosity": "low"},
        "reasoning": {"effort": "high", "summary": "auto"},
        "max_output_tokens": 9,
        "stream": True,
        "stream_options": {"include_obfuscation": True},
        "service_tier": "default",
        "store": False,
    }
    chat, first = out_of(request)
    value, second = into(chat)
    assert first == [dropped("reasoning.summary", NOT_IN_CC)]
    # Usage is always included by Open Responses, so the Chat Completions request's ask is warned.
    assert second == [
        dropped(
            "stream_options.include_usage",
            "not supported in Open Responses request (usage included by default)",
        )
    ]
    # A reasoning item comes back behind the empty assistant text that carried it; the
    # tool comes back loose, as Chat Completions sent it.
    reasoning = request["input"][-1]
    assert value == {**request, "input": request["input"][:-1] + [item("assistant", ""), reasoning],
                     "tools": [OR_F_LOOSE], "reasoning": {"effort": "high"}}


# ---- Requests the target API accepts ----

NAMES_UNSENT = "names a tool that is not sent"
SCHEMA = {"type": "object"}
# Complete function tools, as the Responses SDK's types insist on parameters and strict.
CC_F_FULL = fn_tool("f", parameters=SCHEMA, strict=True)
OR_F_FULL = {"type": "function", "name": "f", "parameters": SCHEMA, "strict": True}
_RESPONSES_SDK = pydantic.TypeAdapter(responses_params.ResponseCreateParamsNonStreaming)


def check_open_responses(request):
    """The Responses SDK's request types, the API's rules and, for function tools (the only
    ones it knows), the Open Responses schema accept a request we wrote."""
    assert sdk_request_lost_keys(_RESPONSES_SDK, request) == set()
    assert request_faults(request, OR) == []
    if all(tool["type"] == "function" for tool in request.get("tools", [])):
        assert open_responses_schema_errors(request) == []


def test_request_checks_are_not_vacuous():
    assert request_faults({"messages": [], "parallel_tool_calls": True}, CC)
    # OpenAI's Chat API takes no tool choice without tools, not even none.
    assert request_faults({"messages": [], "tool_choice": "none"}, CC) == [
        "tool_choice 'none' without tools"
    ]
    with pytest.raises(AssertionError):
        check_open_responses(
            {"model": "m", "input": [], "tool_choice": {"type": "function", "name": "f"}}
        )
    # The SDK takes an empty allowed-tools list; the schema does not.
    with pytest.raises(AssertionError):
        check_open_responses(
            {"model": "m", "input": [], "tools": [OR_F_FULL], "tool_choice": or_allowed()}
        )


def cc_allowed(*names):
    return {
        "type": "allowed_tools",
        "allowed_tools": {"mode": "auto", "tools": [fn_tool(n) for n in names]},
    }


def or_allowed(*names):
    return {
        "type": "allowed_tools",
        "mode": "auto",
        "tools": [{"type": "function", "name": n} for n in names],
    }


# A tool choice names only a tool that is sent; other choices are left alone.
@pytest.mark.parametrize(
    "keys, expected, warnings",
    [
        (
            {"tools": [CC_F_FULL], "tool_choice": fn_choice("f")},
            {"tools": [OR_F_FULL], "tool_choice": OR_F},
            [],
        ),
        ({"tool_choice": fn_choice("f")}, {}, [dropped("tool_choice", NAMES_UNSENT)]),
        (
            {"tools": [CC_F_FULL], "tool_choice": fn_choice("g")},
            {"tools": [OR_F_FULL]},
            [dropped("tool_choice", NAMES_UNSENT)],
        ),
        (
            {"tools": [CC_C], "tool_choice": {"type": "custom", "custom": {"name": "d"}}},
            {"tools": [OR_C]},
            [dropped("tool_choice", NAMES_UNSENT)],
        ),
        # A web search is no function to name.
        (
            {"web_search_options": {}, "tool_choice": fn_choice("web_search")},
            {"tools": [WS]},
            [dropped("tool_choice", NAMES_UNSENT)],
        ),
        (
            {"tools": [CC_F_FULL], "tool_choice": cc_allowed("f", "g")},
            {"tools": [OR_F_FULL], "tool_choice": or_allowed("f")},
            [
                dropped(
                    "tool_choice.allowed_tools", f"allowed_tools entry at index 1 {NAMES_UNSENT}"
                )
            ],
        ),
        (
            {"tools": [CC_F_FULL], "tool_choice": cc_allowed("g")},
            {"tools": [OR_F_FULL]},
            [
                dropped(
                    "tool_choice.allowed_tools", f"allowed_tools entry at index 0 {NAMES_UNSENT}"
                ),
                dropped("tool_choice", NAMES_UNSENT),
            ],
        ),
    ],
)
def test_into_open_responses_tool_choice_names_a_sent_tool(keys, expected, warnings):
    value, got = into({"model": "m", "messages": [USER_HI], **keys})
    check_open_responses(value)
    assert value == {"model": "m", "input": [item("user", "hi")], **expected}
    assert got == warnings


@pytest.mark.parametrize(
    "keys, expected, warnings",
    [
        (
            {"tools": [OR_F], "tool_choice": OR_F},
            {"tools": [fn_tool("f")], "tool_choice": fn_choice("f")},
            [],
        ),
        ({"tool_choice": OR_F}, {}, [dropped("tool_choice", NAMES_UNSENT)]),
        # Also when no tool is left to send.
        (
            {"tools": [WS], "tool_choice": OR_F},
            {},
            [dropped("tools[0]", WEB_SEARCH_DROPPED), dropped("tool_choice", NAMES_UNSENT)],
        ),
        (
            {"tools": [{"type": "tool_search"}], "tool_choice": OR_C},
            {},
            [
                dropped("tools[0]", "tool_search is not supported in Chat Completions request"),
                dropped("tool_choice", NAMES_UNSENT),
            ],
        ),
        (
            {"tools": [OR_F], "tool_choice": {"type": "function", "name": "g"}},
            {"tools": [fn_tool("f")]},
            [dropped("tool_choice", NAMES_UNSENT)],
        ),
        (
            {"tools": [OR_F], "tool_choice": OR_C},
            {"tools": [fn_tool("f")]},
            [dropped("tool_choice", NAMES_UNSENT)],
        ),
        (
            {"tools": [OR_F], "tool_choice": {**or_allowed("f"), "tools": [OR_F, OR_C]}},
            {"tools": [fn_tool("f")], "tool_choice": cc_allowed("f")},
            [dropped("tool_choice.allowed_tools[1]", NAMES_UNSENT)],
        ),
        (
            {"tools": [OR_F], "tool_choice": or_allowed("g")},
            {"tools": [fn_tool("f")]},
            [
                dropped("tool_choice.allowed_tools[0]", NAMES_UNSENT),
                dropped(
                    "tool_choice.allowed_tools",
                    "no representable tools remain; tool_choice dropped",
                ),
            ],
        ),
        # A mode names no tool: it goes as before.
        (
            {"tools": [WS], "tool_choice": or_allowed("f")},
            {},
            [dropped("tools[0]", WEB_SEARCH_DROPPED), dropped("tool_choice", NO_TOOLS_LEFT)],
        ),
    ],
)
def test_out_of_open_responses_tool_choice_names_a_sent_tool(keys, expected, warnings):
    value, got = out_of({"model": "m", "input": "hi", **keys})
    assert request_faults(value, CC) == []
    assert value == {"model": "m", "messages": [USER_HI], **expected}
    assert got == warnings


# Chat Completions takes parallel_tool_calls only with tools; without, it says nothing.
@pytest.mark.parametrize(
    "keys, expected, warnings",
    [
        ({"parallel_tool_calls": True}, {}, []),
        ({"parallel_tool_calls": False, "tools": []}, {}, []),
        (
            {"parallel_tool_calls": False, "tools": [WS]},
            {},
            [dropped("tools[0]", WEB_SEARCH_DROPPED)],
        ),
        (
            {"parallel_tool_calls": False, "tools": [OR_F]},
            {"parallel_tool_calls": False, "tools": [fn_tool("f")]},
            [],
        ),
    ],
)
def test_out_of_open_responses_parallel_tool_calls_only_with_tools(keys, expected, warnings):
    value, got = out_of({"model": "m", "input": "hi", **keys})
    assert request_faults(value, CC) == []
    assert value == {"model": "m", "messages": [USER_HI], **expected}
    assert got == warnings


IMAGE = {"type": "input_image", "image_url": "data:image/png;base64,AAAA"}
FILE = {
    "type": "input_file",
    "file_data": "data:application/pdf;base64,JVBERi0=",
    "filename": "a.pdf",
}


# A tool message carries text only; a user message keeps its image.
@pytest.mark.parametrize(
    "input_, messages, warnings",
    [
        (
            [or_call("A"), or_output("A", [{"type": "input_text", "text": "o"}, IMAGE, FILE])],
            [cc_calls("A"), cc_tool("A", [text_part("o")])],
            [
                dropped("input[1].output[1].input_image", TOOL_MESSAGE_TEXT_ONLY),
                dropped("input[1].output[2].input_file", TOOL_MESSAGE_TEXT_ONLY),
            ],
        ),
        (
            [
                {"type": "custom_tool_call", "call_id": "A", "name": "g", "input": "raw"},
                {"type": "custom_tool_call_output", "call_id": "A", "output": [IMAGE]},
                item("user", [IMAGE]),
            ],
            [
                {"role": "assistant", "tool_calls": [cc_custom_call("A")]},
                cc_tool("A", ""),
                {
                    "role": "user",
                    "content": [{"type": "image_url", "image_url": {"url": IMAGE["image_url"]}}],
                },
            ],
            [dropped("input[1].output[0].input_image", TOOL_MESSAGE_TEXT_ONLY)],
        ),
    ],
)
def test_out_of_open_responses_tool_messages_carry_text_only(input_, messages, warnings):
    value, got = out_of({"model": "m", "input": input_})
    assert request_faults(value, CC) == []
    assert value == {"model": "m", "messages": messages}
    assert got == warnings
