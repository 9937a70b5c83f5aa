"""Whole responses between Chat Completions and Open Responses, in both directions:
the flattening into one assistant message, the items built from one choice, the
status and finish-reason mappings, usage, service tiers, every warning in its order,
round trips, the official SDK's view of what we write, and the recorded payloads."""

import copy
import functools
import hashlib
import json
import re

import pytest

import _vantorel as v
import helpers
from helpers import (
    AM,
    CC,
    CHAT_ID,
    CORPUS,
    NOT_IN_CC,
    NOT_IN_OR,
    OR,
    cc_custom_call,
    cc_function_call,
    changed,
    chat_choice,
    chat_completion,
    corpus_files,
    custom_call_item,
    dropped,
    function_call_item,
    item_id,
    message_item,
    output_text,
    raised,
    response_envelope,
    sdk_undeclared_keys,
)

NOT_IN_CC_RESPONSE = "not supported in Chat Completions response"
NOT_IN_OR_USAGE = "not supported in Open Responses usage"
U64_MAX = 2**64 - 1


def to_chat(response):
    return response_envelope(response, OR, CC)


def to_open(response):
    return response_envelope(response, CC, OR)


# ---- Open Responses -> Chat Completions ----

SEED = "resp_1"


def open_response(output, status="completed", **extra):
    return helpers.open_response(
        output, status, id=SEED, created_at=1700000000, model="gpt-x", **extra
    )


def message(*parts, role="assistant"):
    return message_item("msg_a", parts, role=role)


# As providers send them: no logprobs unless given.
out_text = functools.partial(output_text, logprobs=None)


def citation(start, end, url="https://a.example", title="A"):
    return {
        "type": "url_citation",
        "url": url,
        "title": title,
        "start_index": start,
        "end_index": end,
    }


def cc_citation(start, end, url="https://a.example", title="A"):
    return {
        "type": "url_citation",
        "url_citation": {"url": url, "title": title, "start_index": start, "end_index": end},
    }


def simple(kind, text):
    return {"type": kind, "text": text}


FUNCTION_CALL = function_call_item("fc_a", "call_1", "f", '{"a":1}')
CUSTOM_CALL = custom_call_item("ctc_a", "call_2", "g", "raw")
CC_FUNCTION_CALL = cc_function_call("call_1", "f", '{"a":1}')
CC_CUSTOM_CALL = cc_custom_call("call_2")
LOGPROB = {"token": "A", "logprob": -0.5, "bytes": [65], "top_logprobs": []}


def id_status(i):
    return [
        dropped(f"output[{i}].id", NOT_IN_CC_RESPONSE),
        dropped(f"output[{i}].status", NOT_IN_CC_RESPONSE),
    ]


def chat_response(msg, finish_reason, **extra):
    return chat_completion(
        [chat_choice(msg, finish_reason)], id=SEED, created=1700000000, model="gpt-x", **extra
    )


# (output list, message keys besides the role, finish reason, warnings)
FLATTEN_CASES = {
    "one text": ([message(out_text("Hi"))], {"content": "Hi"}, "stop", id_status(0)),
    "two messages, offsets moved by the characters before the text": (
        [message(out_text("h\u00e9llo")), message(out_text("B", [citation(0, 1)]))],
        {"content": "h\u00e9llo\nB", "annotations": [cc_citation(6, 7)]},
        "stop",
        id_status(0) + id_status(1),
    ),
    "empty text adds neither text nor line feed": (
        [message(out_text("A"), out_text("", [citation(0, 0)]), out_text("B", [citation(0, 1)]))],
        {"content": "AB", "annotations": [cc_citation(1, 1), cc_citation(1, 2)]},
        "stop",
        id_status(0),
    ),
    "one message's parts join with nothing, separate messages keep a line feed": (
        [
            message(
                out_text("The sky ", [citation(4, 7)]),
                out_text("is blue", [citation(0, 7)]),
                out_text("."),
            ),
            message(out_text("", [citation(0, 0)])),
            message(out_text("B", [citation(0, 1)])),
        ],
        {
            "content": "The sky is blue.\nB",
            "annotations": [
                cc_citation(4, 7),
                cc_citation(8, 15),
                cc_citation(16, 16),
                cc_citation(17, 18),
            ],
        },
        "stop",
        id_status(0) + id_status(1) + id_status(2),
    ),
    "function call": (
        [FUNCTION_CALL],
        {"tool_calls": [CC_FUNCTION_CALL]},
        "tool_calls",
        id_status(0),
    ),
    "text then custom call": (
        [message(out_text("A")), CUSTOM_CALL],
        {"content": "A", "tool_calls": [CC_CUSTOM_CALL]},
        "tool_calls",
        id_status(0) + id_status(1),
    ),
    "user message dropped whole, its parts not looked at": (
        [message(simple("input_text", "q"), role="user"), message(out_text("A"))],
        {"content": "A"},
        "stop",
        [
            dropped(
                "output[0].role",
                "non-assistant output message role is not valid in Chat Completions response",
            ),
            *id_status(1),
        ],
    ),
    "items a message cannot hold, positions counting every item": (
        [
            {
                "type": "function_call_output",
                "id": "o1",
                "call_id": "c",
                "output": "r",
                "status": "completed",
            },
            {
                "type": "custom_tool_call_output",
                "id": "o2",
                "call_id": "c",
                "output": [],
                "status": "completed",
            },
            {"type": "web_search_call", "id": "ws", "status": "completed"},
            {"type": "tool_search_call", "id": "ts", "arguments": None, "status": "completed"},
            {"type": "tool_search_output", "id": "to", "tools": [], "status": "completed"},
            {"type": "image_generation_call", "id": "ig", "result": "..."},
            message(out_text("A")),
        ],
        {"content": "A"},
        "stop",
        [
            dropped(
                "output[0].function_call_output", "not valid in Chat Completions response output"
            ),
            dropped(
                "output[1].custom_tool_call_output", "not valid in Chat Completions response output"
            ),
            dropped("output[2].web_search_call", NOT_IN_CC_RESPONSE),
            dropped("output[3].tool_search_call", NOT_IN_CC_RESPONSE),
            dropped("output[4].tool_search_output", NOT_IN_CC_RESPONSE),
            dropped("output[5].type", "unknown Open Responses output item dropped"),
            *id_status(6),
        ],
    ),
    "message parts": (
        [
            message(
                {"type": "refusal", "refusal": "no"},
                simple("input_text", "i"),
                {"type": "input_image", "image_url": "https://i"},
                {"type": "input_file", "filename": "f.pdf"},
                simple("text", "t"),
                simple("summary_text", "s"),
                simple("reasoning_text", "r"),
                out_text("A"),
                {"type": "refusal", "refusal": "again"},
            )
        ],
        {"content": "A", "refusal": "no\nagain"},
        "stop",
        [
            *id_status(0),
            *[
                dropped(f"output[0].content[{j}].content_part", "input-type content in output")
                for j in (1, 2, 3)
            ],
            *[
                dropped(
                    f"output[0].content[{j}].content_part",
                    "non-output content part in output message is not representable in Chat Completions response",
                )
                for j in (4, 5, 6)
            ],
        ],
    ),
    "reasoning summary, then content": (
        [
            {
                "type": "reasoning",
                "id": "rs_a",
                "summary": [
                    simple("summary_text", "S1"),
                    simple("text", "t"),
                    simple("summary_text", "S2"),
                ],
                "content": [
                    simple("reasoning_text", "R"),
                    out_text("A", [citation(0, 1)]),
                    {"type": "refusal", "refusal": "r"},
                    simple("input_text", "i"),
                ],
                "encrypted_content": "enc",
            },
            message(out_text("B", [citation(0, 1)])),
        ],
        {
            "content": "A\nB",
            "refusal": "r",
            "reasoning_content": "S1\nS2\nR",
            "annotations": [cc_citation(0, 1), cc_citation(2, 3)],
        },
        "stop",
        [
            dropped("output[0].id", NOT_IN_CC_RESPONSE),
            dropped("output[0].encrypted_content", NOT_IN_CC_RESPONSE),
            dropped(
                "output[0].summary[1].content_part",
                "reasoning part is not representable in Chat Completions response",
            ),
            dropped("output[0].content[3].content_part", "input-type content in reasoning"),
            *id_status(1),
        ],
    ),
    "reasoning without content or encrypted content": (
        [{"type": "reasoning", "id": "rs_a", "summary": [simple("reasoning_text", "R")]}],
        {"reasoning_content": "R"},
        "stop",
        [dropped("output[0].id", NOT_IN_CC_RESPONSE)],
    ),
    "log probabilities": (
        [message(out_text("A", logprobs=[LOGPROB]), out_text("B", logprobs=[]))],
        {"content": "AB"},
        "stop",
        [
            *id_status(0),
            dropped(
                "output[0].content[0].logprobs",
                "output_text.logprobs is not supported in Chat Completions response",
            ),
        ],
    ),
    "annotation offsets that overflow": (
        [
            message(out_text("A")),
            message(
                out_text(
                    "B",
                    [
                        citation(0, 1),
                        citation(U64_MAX - 1, 3),
                        citation(0, U64_MAX),
                        citation(U64_MAX - 2, U64_MAX - 2),
                    ],
                ),
            ),
        ],
        {"content": "A\nB", "annotations": [cc_citation(2, 3), cc_citation(U64_MAX, U64_MAX)]},
        "stop",
        [
            *id_status(0),
            *id_status(1),
            dropped(
                "output[1].content[0].annotations[1]", "annotation offset overflow after flattening"
            ),
            dropped(
                "output[1].content[0].annotations[2]", "annotation offset overflow after flattening"
            ),
        ],
    ),
    "empty output": ([], {}, "stop", []),
}


@pytest.mark.parametrize(
    "output, msg, finish_reason, warnings", FLATTEN_CASES.values(), ids=FLATTEN_CASES.keys()
)
def test_output_flattened_into_one_message(output, msg, finish_reason, warnings):
    assert to_chat(open_response(output)) == {
        "value": chat_response(msg, finish_reason),
        "warnings": warnings,
    }


def test_flattening_moves_strings_byte_for_byte():
    text = '\u00e9\u4e2d\U0001f600 "q" \\ \n\t'
    out = to_chat(open_response([message(out_text(text))]))
    assert out["value"]["choices"][0]["message"]["content"] == text


STATUS_CASES = {
    "completed": ("completed", [], None, "stop", []),
    "completed with a custom call": ("completed", [CUSTOM_CALL], None, "tool_calls", id_status(0)),
    "failed by the content filter": (
        "failed",
        [],
        {"code": "content_filter", "message": "m"},
        "content_filter",
        [dropped("error.message", NOT_IN_CC_RESPONSE)],
    ),
    "failed otherwise": (
        "failed",
        [],
        {"code": "server_error", "message": "m"},
        "error",
        [dropped("error.code", NOT_IN_CC_RESPONSE), dropped("error.message", NOT_IN_CC_RESPONSE)],
    ),
    "failed without error": ("failed", [], None, "error", []),
    "content_filter code on a completed response": (
        "completed",
        [],
        {"code": "content_filter", "message": "m"},
        "stop",
        [dropped("error.code", NOT_IN_CC_RESPONSE), dropped("error.message", NOT_IN_CC_RESPONSE)],
    ),
    "incomplete": ("incomplete", [], None, "length", []),
    "in progress": (
        "in_progress",
        [],
        None,
        None,
        [
            dropped(
                "status",
                "non-terminal Open Responses status in non-streaming response; finish_reason omitted",
            )
        ],
    ),
    "queued, status warning before the output's": (
        "queued",
        [message(out_text("A"))],
        None,
        None,
        [
            dropped(
                "status",
                "non-terminal Open Responses status in non-streaming response; finish_reason omitted",
            ),
            *id_status(0),
        ],
    ),
}


@pytest.mark.parametrize(
    "status, output, error, finish_reason, warnings", STATUS_CASES.values(), ids=STATUS_CASES.keys()
)
def test_finish_reason_follows_status(status, output, error, finish_reason, warnings):
    extra = {} if error is None else {"error": error}
    out = to_chat(open_response(output, status, **extra))
    assert out["value"]["choices"][0]["finish_reason"] == finish_reason
    assert out["warnings"] == warnings


@pytest.mark.parametrize(
    "reason, finish_reason",
    [
        ("content_filter", "content_filter"),
        ("max_output_tokens", "length"),
        ("pause_turn", "length"),
        ("stop_sequence", "stop"),
    ],
)
def test_incomplete_reason_and_finish_reason(reason, finish_reason):
    out = to_chat(open_response([], "incomplete", incomplete_details={"reason": reason}))
    assert out["value"]["choices"][0]["finish_reason"] == finish_reason
    assert out["warnings"] == [dropped("incomplete_details", NOT_IN_CC)]


ECHO_KEYS = {
    "tools": [],
    "tool_choice": "auto",
    "truncation": "disabled",
    "parallel_tool_calls": False,
    "text": {},
    "top_p": 1,
    "presence_penalty": 0,
    "frequency_penalty": 0,
    "top_logprobs": 0,
    "temperature": 0,
    "reasoning": {},
    "max_output_tokens": 10,
    "max_tool_calls": 1,
    "store": False,
    "background": False,
    "metadata": {},
    "safety_identifier": "s",
    "prompt_cache_key": "k",
}

RECORD_WARNING_CASES = {
    "every key, in order": (
        {
            # given in reverse order: the warnings keep their own order
            **dict(reversed(ECHO_KEYS.items())),
            "object": "resp",
            "instructions": "be brief",
            "previous_response_id": "resp_0",
            "incomplete_details": {"reason": "x"},
            "completed_at": 1,
            "error": {"code": "c", "message": "m"},
        },
        [
            *id_status(0),
            changed("object", "unexpected value 'resp', expected 'response'"),
            dropped("completed_at", NOT_IN_CC),
            dropped("incomplete_details", NOT_IN_CC),
            dropped("previous_response_id", NOT_IN_CC),
            dropped("instructions", NOT_IN_CC),
            dropped("error.code", NOT_IN_CC_RESPONSE),
            dropped("error.message", NOT_IN_CC_RESPONSE),
            *[dropped(key, NOT_IN_CC) for key in ECHO_KEYS],
        ],
    ),
    "false and zero count as present": (
        {"store": False, "temperature": 0},
        [*id_status(0), dropped("temperature", NOT_IN_CC), dropped("store", NOT_IN_CC)],
    ),
    "empty object text": (
        {"object": ""},
        [*id_status(0), changed("object", "unexpected value '', expected 'response'")],
    ),
}


@pytest.mark.parametrize(
    "extra, warnings", RECORD_WARNING_CASES.values(), ids=RECORD_WARNING_CASES.keys()
)
def test_record_warnings_follow_the_output_warnings(extra, warnings):
    out = to_chat(open_response([message(out_text("A"))], **extra))
    assert out["value"] == chat_response({"content": "A"}, "stop")
    assert out["warnings"] == warnings


USAGE_TO_CHAT_CASES = {
    "counts only": (
        {"input_tokens": 3, "output_tokens": 4, "total_tokens": 9},
        {"prompt_tokens": 3, "completion_tokens": 4, "total_tokens": 9},
    ),
    "both details": (
        {
            "input_tokens": 3,
            "output_tokens": 4,
            "total_tokens": 7,
            "input_tokens_details": {"cached_tokens": 2},
            "output_tokens_details": {"reasoning_tokens": 1},
        },
        {
            "prompt_tokens": 3,
            "completion_tokens": 4,
            "total_tokens": 7,
            "prompt_tokens_details": {"cached_tokens": 2},
            "completion_tokens_details": {"reasoning_tokens": 1},
        },
    ),
    "cache writes": (
        {
            "input_tokens": 0,
            "output_tokens": 0,
            "total_tokens": 0,
            "input_tokens_details": {"cached_tokens": 0, "cache_write_tokens": 0},
        },
        {
            "prompt_tokens": 0,
            "completion_tokens": 0,
            "total_tokens": 0,
            "prompt_tokens_details": {"cached_tokens": 0, "cache_write_tokens": 0},
        },
    ),
    "largest counts": (
        {"input_tokens": U64_MAX, "output_tokens": U64_MAX, "total_tokens": U64_MAX},
        {"prompt_tokens": U64_MAX, "completion_tokens": U64_MAX, "total_tokens": U64_MAX},
    ),
}


@pytest.mark.parametrize(
    "usage, expected", USAGE_TO_CHAT_CASES.values(), ids=USAGE_TO_CHAT_CASES.keys()
)
def test_usage_into_chat_completions(usage, expected):
    out = to_chat(open_response([], usage=usage))
    assert out["value"]["usage"] == expected
    assert out["warnings"] == []


def test_no_usage_and_no_tier_write_nothing():
    value = to_chat(open_response([]))["value"]
    assert set(value) == {"id", "object", "created", "model", "choices"}


@pytest.mark.parametrize("tier", ["auto", "default", "flex", "priority"])
def test_service_tier_into_chat_completions(tier):
    out = to_chat(open_response([], service_tier=tier))
    assert out["value"]["service_tier"] == tier
    assert out["warnings"] == []


# ---- Chat Completions -> Open Responses ----


def cc_response(msg=None, finish_reason="stop", choices=None, **extra):
    if choices is None:
        choices = [chat_choice(msg, finish_reason)]
    return chat_completion(
        choices, **{"id": CHAT_ID, "created": 1700000000, "model": "gpt-x", **extra}
    )


def or_response(output, status="completed", **extra):
    """An Open Responses response as the converter builds it, absent keys written as the model writes them."""
    return helpers.open_response(
        output,
        status,
        id=CHAT_ID,
        created_at=1700000000,
        model="gpt-x",
        **{
            "error": None,
            "incomplete_details": None,
            "instructions": None,
            "metadata": None,
            "previous_response_id": None,
            "temperature": None,
            "top_p": None,
            **extra,
        },
    )


def or_message(index, *parts):
    return message_item(item_id("message", index), parts)


def digest8(text):
    return hashlib.sha256(text.encode()).hexdigest()[:8]


EMPTY_ID = digest8("")


def or_function_call(index, call_id, name="f", arguments="{}", sent=None):
    """The item of a call the server named `call_id`, which carries `sent` when replaced."""
    return function_call_item(
        item_id("function_call", index, call_id or None), call_id if sent is None else sent, name, arguments
    )


def or_custom_call(index, call_id, name="g", input="raw"):
    return custom_call_item(
        item_id("custom_tool_call", index, call_id or None), call_id, name, input
    )


def or_reasoning(index, text):
    return {
        "type": "reasoning",
        "id": item_id("reasoning", index),
        "summary": [{"type": "summary_text", "text": text}],
    }


AUDIO = {"id": "a", "data": "AAAA", "expires_at": 1, "transcript": "t"}
ANNOTATIONS_WITHOUT_CONTENT = dropped(
    "choices[0].message.annotations",
    "annotations without message content are not representable in Open Responses response",
)

# (message keys besides the role, output, warnings)
ITEM_CASES = {
    "content with annotations": (
        {"content": "Hi", "annotations": [cc_citation(0, 2, "https://x", "X")]},
        [or_message(0, output_text("Hi", [citation(0, 2, "https://x", "X")]))],
        [],
    ),
    "empty content still makes a part": ({"content": ""}, [or_message(0, output_text(""))], []),
    "nothing at all": ({"content": None, "refusal": None}, [], []),
    "content then refusal": (
        {"refusal": "no", "content": "A"},
        [or_message(0, output_text("A"), {"type": "refusal", "refusal": "no"})],
        [],
    ),
    "empty refusal counts": (
        {"refusal": ""},
        [or_message(0, {"type": "refusal", "refusal": ""})],
        [],
    ),
    "annotations without content": (
        {"annotations": [cc_citation(0, 1)]},
        [],
        [ANNOTATIONS_WITHOUT_CONTENT],
    ),
    "annotations beside a refusal only": (
        {"refusal": "no", "annotations": [cc_citation(0, 1)]},
        [or_message(0, {"type": "refusal", "refusal": "no"})],
        [ANNOTATIONS_WITHOUT_CONTENT],
    ),
    "reasoning, then message and calls": (
        {
            "reasoning_content": "think",
            "content": "A",
            "tool_calls": [
                cc_function_call("call_1"),
                cc_function_call("call_2", "h", '{"x":[1]}'),
            ],
        },
        [
            or_reasoning(0, "think"),
            or_message(1, output_text("A")),
            or_function_call(2, "call_1"),
            or_function_call(3, "call_2", "h", '{"x":[1]}'),
        ],
        [],
    ),
    "reasoning before a call without a message": (
        {"tool_calls": [cc_custom_call("call_9")], "reasoning_content": "r"},
        [or_reasoning(0, "r"), or_custom_call(1, "call_9")],
        [],
    ),
    # A client sends a call's id back with its result, and tells the calls apart by it: an
    # empty id, or one an earlier call had, is replaced (the item id still hashes the id the
    # server gave, an empty one as none).
    "calls without a message; an empty call id is replaced": (
        {"tool_calls": [cc_function_call(""), cc_custom_call("call_9")]},
        [or_function_call(0, "", sent=EMPTY_ID), or_custom_call(1, "call_9")],
        [changed("choices[0].message.tool_calls[0].id", "tool call id is empty; replaced")],
    ),
    "call ids that are empty or repeat are replaced": (
        {"tool_calls": [cc_function_call(""), cc_function_call(""), cc_function_call("call_0"),
                        cc_function_call("call_0"), cc_function_call(EMPTY_ID)]},
        [or_function_call(0, "", sent=EMPTY_ID), or_function_call(1, "", sent=f"{EMPTY_ID}_2"),
         or_function_call(2, "call_0"), or_function_call(3, "call_0", sent=f"call_0_{digest8('call_0')}"),
         or_function_call(4, EMPTY_ID, sent=f"{EMPTY_ID}_{digest8(EMPTY_ID)}")],
        [changed(f"choices[0].message.tool_calls[{k}].id", text_) for k, text_ in [
            (0, "tool call id is empty; replaced"), (1, "tool call id is empty; replaced"),
            (3, "tool call id repeats an earlier call's; replaced"),
            (4, "tool call id repeats an earlier call's; replaced")]],
    ),
    "empty tool call list": ({"tool_calls": []}, [], []),
    # An empty text beside calls says nothing (and the stream opens no message for it);
    # without calls the empty message stays.
    "empty content beside calls makes no message": (
        {"content": "", "tool_calls": [cc_function_call("call_1")]},
        [or_function_call(0, "call_1")],
        [],
    ),
    "empty content beside an empty call list still makes a part": (
        {"content": "", "tool_calls": []},
        [or_message(0, output_text(""))],
        [],
    ),
    "a refusal beside calls keeps its message without the empty text": (
        {"content": "", "refusal": "no", "tool_calls": [cc_function_call("call_1")]},
        [or_message(0, {"type": "refusal", "refusal": "no"}), or_function_call(1, "call_1")],
        [],
    ),
    "empty reasoning is dropped silently": (
        {"reasoning_content": "", "content": "A"},
        [or_message(0, output_text("A"))],
        [],
    ),
    "reasoning alone": ({"reasoning_content": "r"}, [or_reasoning(0, "r")], []),
    "non-assistant role": (
        {"role": "user", "content": "A"},
        [or_message(0, output_text("A"))],
        [
            changed(
                "choices[0].message.role",
                "non-assistant response role is not valid for Open Responses output and was coerced to assistant",
            )
        ],
    ),
    "role warning also without any item": (
        {"role": "Assistant"},
        [],
        [
            changed(
                "choices[0].message.role",
                "non-assistant response role is not valid for Open Responses output and was coerced to assistant",
            )
        ],
    ),
    "audio": (
        {"content": "A", "audio": AUDIO},
        [or_message(0, output_text("A"))],
        [
            dropped(
                "choices[0].message.audio",
                "audio output is not supported in Open Responses response",
            )
        ],
    ),
}


@pytest.mark.parametrize("msg, output, warnings", ITEM_CASES.values(), ids=ITEM_CASES.keys())
def test_message_into_items(msg, output, warnings):
    assert to_open(cc_response(msg)) == {"value": or_response(output), "warnings": warnings}


def test_item_ids_are_the_documented_digest():
    # Known-answer check of the shared helper against the byte layout, so both cannot drift together.
    data = b"chatcmpl-1\x00fc\x00" + (1).to_bytes(8, "little") + b"\x00function_call\x00\x01call_1"
    assert item_id("function_call", 1, "call_1") == "fc_" + hashlib.sha256(data).hexdigest()[:50]
    out = to_open(cc_response({"content": "A", "tool_calls": [cc_function_call("call_1")]}))[
        "value"
    ]
    assert [len(item["id"]) for item in out["output"]] == [54, 53]


MISSING_FINISH = dropped(
    "choices[0].finish_reason",
    "missing in non-streaming Chat Completions response; emitted response as incomplete",
)

FINISH_CASES = {
    "stop": ("stop", "completed", None, None, []),
    "tool_calls": ("tool_calls", "completed", None, None, []),
    "length": ("length", "incomplete", {"reason": "max_output_tokens"}, None, []),
    # A filter stops the response short, as the Responses API reports it; it is no failure.
    "content_filter": ("content_filter", "incomplete", {"reason": "content_filter"}, None, []),
    "error": ("error", "failed", None, None, []),
    "null": (None, "incomplete", {"reason": "missing_finish_reason"}, None, [MISSING_FINISH]),
}


@pytest.mark.parametrize(
    "finish_reason, status, details, error, warnings",
    FINISH_CASES.values(),
    ids=FINISH_CASES.keys(),
)
def test_status_follows_finish_reason(finish_reason, status, details, error, warnings):
    out = to_open(cc_response({"content": "A"}, finish_reason))
    message = or_message(0, output_text("A"))
    if finish_reason == "content_filter":
        message["status"] = "incomplete"  # what the filter stopped did not finish
    assert out["value"] == or_response([message], status, incomplete_details=details, error=error)
    assert out["warnings"] == warnings


def test_absent_finish_reason_key():
    response = cc_response(choices=[{"index": 0, "message": {"role": "assistant"}}])
    out = to_open(response)
    assert out["value"]["status"] == "incomplete"
    assert out["value"]["incomplete_details"] == {"reason": "missing_finish_reason"}
    assert out["warnings"] == [MISSING_FINISH]


USAGE_TO_OPEN_CASES = {
    "no details": (
        {"prompt_tokens": 3, "completion_tokens": 4, "total_tokens": 7},
        {
            "input_tokens": 3,
            "output_tokens": 4,
            "total_tokens": 7,
            "input_tokens_details": {"cached_tokens": 0},
            "output_tokens_details": {"reasoning_tokens": 0},
        },
        [],
    ),
    "details mapped, zero and empty ones included": (
        {
            "prompt_tokens": 3,
            "completion_tokens": 9,
            "total_tokens": 12,
            "prompt_tokens_details": {"cached_tokens": 2, "cache_write_tokens": 0},
            "completion_tokens_details": {"reasoning_tokens": 5, "audio_tokens": 0},
        },
        {
            "input_tokens": 3,
            "output_tokens": 9,
            "total_tokens": 12,
            "input_tokens_details": {"cached_tokens": 2},
            "output_tokens_details": {"reasoning_tokens": 5},
        },
        [dropped("usage.completion_tokens_details.audio_tokens", NOT_IN_OR_USAGE)],
    ),
    "cache writes and every unmapped count": (
        {
            "prompt_tokens": 1,
            "completion_tokens": 1,
            "total_tokens": 2,
            "prompt_tokens_details": {"cache_write_tokens": 4, "audio_tokens": 1},
            "completion_tokens_details": {
                "rejected_prediction_tokens": 1,
                "accepted_prediction_tokens": 2,
                "audio_tokens": 3,
            },
        },
        {
            "input_tokens": 1,
            "output_tokens": 1,
            "total_tokens": 2,
            "input_tokens_details": {"cached_tokens": 0, "cache_write_tokens": 4},
            "output_tokens_details": {"reasoning_tokens": 0},
        },
        [
            dropped("usage.prompt_tokens_details.audio_tokens", NOT_IN_OR_USAGE),
            dropped("usage.completion_tokens_details.audio_tokens", NOT_IN_OR_USAGE),
            dropped("usage.completion_tokens_details.accepted_prediction_tokens", NOT_IN_OR_USAGE),
            dropped("usage.completion_tokens_details.rejected_prediction_tokens", NOT_IN_OR_USAGE),
        ],
    ),
    "empty detail records": (
        {
            "prompt_tokens": 0,
            "completion_tokens": 0,
            "total_tokens": 0,
            "prompt_tokens_details": {},
            "completion_tokens_details": {},
        },
        {
            "input_tokens": 0,
            "output_tokens": 0,
            "total_tokens": 0,
            "input_tokens_details": {"cached_tokens": 0},
            "output_tokens_details": {"reasoning_tokens": 0},
        },
        [],
    ),
}


@pytest.mark.parametrize(
    "usage, expected, warnings", USAGE_TO_OPEN_CASES.values(), ids=USAGE_TO_OPEN_CASES.keys()
)
def test_usage_into_open_responses(usage, expected, warnings):
    out = to_open(cc_response({"content": "A"}, usage=usage))
    assert out["value"]["usage"] == expected
    assert out["warnings"] == warnings


SERVICE_TIER_CASES = [
    ("auto", "auto", []),
    ("default", "default", []),
    ("flex", "flex", []),
    ("priority", "priority", []),
    (
        "scale",
        "priority",
        [
            changed(
                "service_tier",
                "service_tier=scale is not available in Open Responses and was mapped to priority",
            )
        ],
    ),
    ("Scale", None, [dropped("service_tier", "unknown service_tier 'Scale'")]),
    ("on_demand", None, [dropped("service_tier", "unknown service_tier 'on_demand'")]),
    ("", None, [dropped("service_tier", "unknown service_tier ''")]),
]


@pytest.mark.parametrize("tier, mapped, warnings", SERVICE_TIER_CASES)
def test_service_tier_into_open_responses(tier, mapped, warnings):
    out = to_open(cc_response({"content": "A"}, service_tier=tier))
    assert out["value"].get("service_tier") == mapped
    assert out["warnings"] == warnings


def test_every_warning_in_order():
    response = cc_response(
        choices=[
            {
                "index": 3,
                "message": {
                    "role": "tool",
                    "annotations": [cc_citation(0, 1)],
                    "audio": AUDIO,
                    "reasoning_content": "r",
                },
                "logprobs": {"content": []},
                "finish_reason": None,
            },
            {
                "index": 0,
                "message": {"role": "assistant", "content": "second"},
                "finish_reason": "stop",
            },
        ],
        system_fingerprint="fp",
        service_tier="scale",
        usage={
            "prompt_tokens": 1,
            "completion_tokens": 1,
            "total_tokens": 2,
            "prompt_tokens_details": {"audio_tokens": 0},
            "completion_tokens_details": {"rejected_prediction_tokens": 0},
        },
        x_extra=1,
    )
    out = to_open(response)
    assert out["value"]["output"] == [or_reasoning(0, "r")]
    assert out["value"]["status"] == "incomplete"
    assert out["value"]["service_tier"] == "priority"
    assert out["warnings"] == [
        dropped("x_extra", "unknown OpenAI Chat Completions response field dropped"),
        dropped(
            "choices",
            "multiple choices are not representable in Open Responses response; only the first choice was used",
        ),
        dropped(
            "choices[0].logprobs",
            "choice-level logprobs are not supported in Open Responses response",
        ),
        MISSING_FINISH,
        changed(
            "choices[0].message.role",
            "non-assistant response role is not valid for Open Responses output and was coerced to assistant",
        ),
        ANNOTATIONS_WITHOUT_CONTENT,
        dropped(
            "choices[0].message.audio", "audio output is not supported in Open Responses response"
        ),
        dropped("usage.prompt_tokens_details.audio_tokens", NOT_IN_OR_USAGE),
        dropped("usage.completion_tokens_details.rejected_prediction_tokens", NOT_IN_OR_USAGE),
        changed(
            "service_tier",
            "service_tier=scale is not available in Open Responses and was mapped to priority",
        ),
        dropped("system_fingerprint", NOT_IN_OR),
    ]


def test_null_choice_logprobs_count_as_absent():
    response = cc_response(
        choices=[
            {
                "index": 0,
                "message": {"role": "assistant"},
                "logprobs": None,
                "finish_reason": "stop",
            }
        ]
    )
    assert to_open(response)["warnings"] == []


@pytest.mark.parametrize(
    "extra",
    [{}, {"system_fingerprint": "fp", "service_tier": "scale", "x_extra": 1}],
    ids=["bare", "with would-be warnings"],
)
def test_no_choices_is_the_only_failure(extra):
    assert (
        raised(v.InvalidInputError, to_open, cc_response(choices=[], **extra))
        == "chat completions response has no choices"
    )


def test_response_fields_carried():
    out = to_open(
        cc_response({}, id="x\u00e9", created=U64_MAX, model="", object="chat.completion.done")
    )
    value = out["value"]
    assert (value["id"], value["created_at"], value["model"], value["object"]) == (
        "x\u00e9",
        U64_MAX,
        "",
        "response",
    )
    assert out["warnings"] == []


# ---- round trips: Chat Completions -> Open Responses -> Chat Completions ----


def field_path(field):
    """A warning field (converter form "choices[0].message" or key-tracker form "usage.?.x") as a path."""
    path = []
    for step in field.split("."):
        m = re.fullmatch(r"(\w+)\[(\d+)\]", step)
        if m:
            path += [m[1], int(m[2])]
        elif step.isdigit():
            path.append(int(step))
        elif step != "?":
            path.append(step)
    return tuple(path)


def differences(a, b, path=()):
    if isinstance(a, dict) and isinstance(b, dict):
        for key in sorted(a.keys() | b.keys()):
            if key in a and key in b:
                yield from differences(a[key], b[key], path + (key,))
            else:
                yield path + (key,)
    elif isinstance(a, list) and isinstance(b, list):
        for i in range(max(len(a), len(b))):
            if i < len(a) and i < len(b):
                yield from differences(a[i], b[i], path + (i,))
            else:
                yield path + (i,)
    elif a != b or type(a) is not type(b):
        yield path


def covers(warning, path):
    if warning["field"] == "choices":  # only the first choice was used
        return path[:1] == ("choices",) and len(path) > 1 and path[1] != 0
    w = field_path(warning["field"])
    return path[: len(w)] == w


def silent_differences(original):
    """Where the two dialects differ with no warning: these are the expected losses of the trip."""
    paths = set()
    choice = original["choices"][0]
    msg = choice["message"]
    base = ("choices", 0, "message")
    if choice["index"] != 0:
        paths.add(("choices", 0, "index"))
    # Chat Completions texts are written only when non-empty.
    for key in ("content", "refusal", "reasoning_content"):
        if msg.get(key) == "":
            paths.add(base + (key,))
    if msg.get("tool_calls") == []:
        paths.add(base + ("tool_calls",))
    # A completed response is "tool_calls" exactly when calls are there.
    reason = choice["finish_reason"]
    has_calls = bool(msg.get("tool_calls"))
    if (reason == "stop" and has_calls) or (reason == "tool_calls" and not has_calls):
        paths.add(("choices", 0, "finish_reason"))
    # Open Responses usage always has both detail records.
    usage = original.get("usage")
    if usage:
        prompt = usage.get("prompt_tokens_details")
        if prompt is None:
            paths.add(("usage", "prompt_tokens_details"))
        else:
            if "cached_tokens" not in prompt:
                paths.add(("usage", "prompt_tokens_details", "cached_tokens"))
            if prompt.get("cache_write_tokens") == 0:
                paths.add(("usage", "prompt_tokens_details", "cache_write_tokens"))
        completion = usage.get("completion_tokens_details")
        if completion is None:
            paths.add(("usage", "completion_tokens_details"))
        elif "reasoning_tokens" not in completion:
            paths.add(("usage", "completion_tokens_details", "reasoning_tokens"))
    return paths


# Warnings of the way back name only what the first stage invented.
SECOND_STAGE_FIELDS = re.compile(r"output\[\d+\]\.(id|status)|incomplete_details|error\.message")


def assert_round_trip(text):
    original = response_envelope(text, CC, CC)["value"]
    there = response_envelope(text, CC, OR)
    back = response_envelope(json.dumps(there["value"]), OR, CC)
    diffs = set(differences(original, back["value"]))
    converter_warnings = [
        w for w in there["warnings"] if not w["message"].startswith("unknown OpenAI")
    ]
    warned = {d for d in diffs if any(covers(w, d) for w in converter_warnings)}
    assert diffs - warned == silent_differences(original)
    for w in converter_warnings:
        assert any(covers(w, d) for d in diffs), f"warned but kept: {w}"
    for w in back["warnings"]:
        assert w["action"] == "dropped" and SECOND_STAGE_FIELDS.fullmatch(w["field"]), w
    return back["value"]


ROUND_TRIP_CASES = {
    "rich": cc_response(
        choices=[
            {
                "index": 0,
                "message": {
                    "role": "assistant",
                    "content": "h\u00e9llo [1]",
                    "refusal": "partly",
                    "reasoning_content": "because",
                    "annotations": [cc_citation(7, 10)],
                    "tool_calls": [
                        cc_function_call("call_1", "f", '{"b":2,"a":1}'),
                        cc_custom_call("call_2"),
                    ],
                    "audio": AUDIO,
                },
                "logprobs": {"content": None},
                "finish_reason": "tool_calls",
            },
            {"index": 1, "message": {"role": "assistant", "content": "B"}, "finish_reason": "stop"},
        ],
        usage={
            "prompt_tokens": 10,
            "completion_tokens": 5,
            "total_tokens": 15,
            "prompt_tokens_details": {
                "cached_tokens": 4,
                "cache_write_tokens": 2,
                "audio_tokens": 0,
            },
            "completion_tokens_details": {"reasoning_tokens": 3, "accepted_prediction_tokens": 1},
        },
        service_tier="scale",
        system_fingerprint="fp",
    ),
    "tier kept": cc_response({"content": "A"}, service_tier="flex"),
    "length": cc_response({"content": "cut"}, "length"),
    "content filter": cc_response({"content": None, "refusal": "no"}, "content_filter"),
    "error": cc_response({"content": "A"}, "error"),
    "stop beside tool calls": cc_response({"tool_calls": [cc_function_call("c")]}, "stop"),
    "tool_calls without calls": cc_response({"content": "A", "tool_calls": []}, "tool_calls"),
    "missing finish reason, user role, annotations without content": cc_response(
        {"role": "user", "annotations": [cc_citation(0, 1)]}, None
    ),
    "empty texts, odd choice index": cc_response(
        choices=[
            {
                "index": 2,
                "message": {
                    "role": "assistant",
                    "content": "",
                    "refusal": "",
                    "reasoning_content": "",
                },
                "finish_reason": "stop",
            }
        ],
        usage={"prompt_tokens": 1, "completion_tokens": 2, "total_tokens": 3},
    ),
}


@pytest.mark.parametrize("response", ROUND_TRIP_CASES.values(), ids=ROUND_TRIP_CASES.keys())
def test_round_trip_loses_only_what_is_warned(response):
    assert_round_trip(json.dumps(response))


def test_round_trip_keeps_the_shared_message():
    back = assert_round_trip(json.dumps(ROUND_TRIP_CASES["rich"]))
    assert back["choices"] == [
        {
            "index": 0,
            "message": {
                "role": "assistant",
                "content": "h\u00e9llo [1]",
                "refusal": "partly",
                "reasoning_content": "because",
                "annotations": [cc_citation(7, 10)],
                "tool_calls": [
                    cc_function_call("call_1", "f", '{"b":2,"a":1}'),
                    cc_custom_call("call_2"),
                ],
            },
            "finish_reason": "tool_calls",
        }
    ]


# ---- the official SDK's reading of what we write ----

# What the Chat Completions output may hold that openai.types.chat.ChatCompletion does not
# declare: the reasoning text beside the message (DeepSeek and others send it), and the
# finish reasons of a failed ("error") or unfinished (null) response.
SDK_UNDECLARED_KEYS = {("choices", "message", "reasoning_content")}
SDK_MISSING_FINISH_REASONS = {"error", None}


def assert_sdk_reads(value):
    """The SDK validates the response, declares every key we wrote except the listed
    ones, and dumps back exactly what we wrote."""
    chat_completion = pytest.importorskip("openai.types.chat").ChatCompletion
    import pydantic

    data = copy.deepcopy(value)
    gaps = [
        i for i, c in enumerate(data["choices"]) if c["finish_reason"] in SDK_MISSING_FINISH_REASONS
    ]
    if gaps:
        with pytest.raises(pydantic.ValidationError) as e:
            chat_completion.model_validate(data)
        assert {err["loc"][:3] for err in e.value.errors()} == {
            ("choices", i, "finish_reason") for i in gaps
        }
        for i in gaps:
            data["choices"][i]["finish_reason"] = "stop"
    model = chat_completion.model_validate(data)
    assert set(sdk_undeclared_keys(model, data)) <= SDK_UNDECLARED_KEYS
    assert model.model_dump(mode="json", exclude_unset=True) == data


def test_sdk_check_sees_undeclared_keys():
    chat_completion = pytest.importorskip("openai.types.chat").ChatCompletion
    value = chat_response({"content": "A", "reasoning_content": "r"}, "stop")
    model = chat_completion.model_validate(value)
    assert set(sdk_undeclared_keys(model, value)) == {("choices", "message", "reasoning_content")}


@pytest.mark.parametrize(
    "output, msg, finish_reason, warnings", FLATTEN_CASES.values(), ids=FLATTEN_CASES.keys()
)
def test_sdk_reads_flattened_outputs(output, msg, finish_reason, warnings):
    assert_sdk_reads(
        to_chat(open_response(output, usage=USAGE_TO_CHAT_CASES["both details"][0]))["value"]
    )


@pytest.mark.parametrize(
    "status, output, error, finish_reason, warnings", STATUS_CASES.values(), ids=STATUS_CASES.keys()
)
def test_sdk_reads_every_finish_reason(status, output, error, finish_reason, warnings):
    extra = {} if error is None else {"error": error}
    assert_sdk_reads(
        to_chat(open_response(output, status, service_tier="priority", **extra))["value"]
    )


@pytest.mark.parametrize(
    "usage, expected", USAGE_TO_CHAT_CASES.values(), ids=USAGE_TO_CHAT_CASES.keys()
)
def test_sdk_reads_usage(usage, expected):
    assert_sdk_reads(to_chat(open_response([], usage=usage))["value"])


@pytest.mark.parametrize("response", ROUND_TRIP_CASES.values(), ids=ROUND_TRIP_CASES.keys())
def test_sdk_reads_round_trips(response):
    assert_sdk_reads(assert_round_trip(json.dumps(response)))


# ---- recorded payloads ----

# Whole-body files that are not responses: HTTP error bodies {"error": {...}}, which no
# response model reads.
ERROR_BODIES = {
    "chat_completions/dashscope_error.json",
    "chat_completions/openai_error_unsupported_parameter.json",
    "responses/openai_error_insufficient_quota.json",
    "responses/openai_error_unsupported_parameter.json",
}


def corpus_name(path):
    return f"{path.parent.name}/{path.name}"


def responses_in(kind):
    files = [p for p in corpus_files(f"{kind}/*.json") if corpus_name(p) not in ERROR_BODIES]
    return pytest.mark.parametrize("path", files, ids=[p.name for p in files])


@pytest.mark.parametrize("kind, fmt", [("chat_completions", CC), ("responses", OR)])
def test_error_bodies_are_the_only_unread_files(kind, fmt):
    files = corpus_files(f"{kind}/*.json")
    for path in files:
        text = path.read_text(encoding="utf-8")
        if corpus_name(path) in ERROR_BODIES:
            assert "error" in json.loads(text)
            with pytest.raises(v.SchemaValidationError):
                response_envelope(text, fmt, fmt)
        else:
            response_envelope(text, fmt, fmt)


@responses_in("chat_completions")
def test_recorded_chat_completions_round_trip(path):
    back = assert_round_trip(path.read_text(encoding="utf-8"))
    assert_sdk_reads(back)


def expected_message(output):
    """The flattened message of a recorded output list, worked out here from the payload."""
    content, reasoning, annotations = [], [], []

    def add_output_text(part, glued=False):
        """`glued`: the part continues the text of the message it belongs to."""
        base = len("\n".join(content))
        base += 1 if content and part["text"] and not glued else 0
        if part["text"] and glued:
            content[-1] += part["text"]
        elif part["text"]:
            content.append(part["text"])
        for a in part.get("annotations", []):
            annotations.append(
                cc_citation(a["start_index"] + base, a["end_index"] + base, a["url"], a["title"])
            )

    for item in output:
        if item["type"] == "message" and item["role"] == "assistant":
            start = len(content)
            for part in item["content"]:
                if part["type"] == "output_text":
                    add_output_text(part, len(content) > start)
        elif item["type"] == "reasoning":
            for part in item["summary"] + (item.get("content") or []):
                if part["type"] in ("summary_text", "reasoning_text") and part["text"]:
                    reasoning.append(part["text"])
                elif part["type"] == "output_text":
                    add_output_text(part)
    calls = [
        {
            "type": "function",
            "id": i["call_id"],
            "function": {"name": i["name"], "arguments": i["arguments"]},
        }
        for i in output
        if i["type"] == "function_call"
    ]
    msg = {"role": "assistant"}
    for key, value in (
        ("content", "\n".join(content)),
        ("reasoning_content", "\n".join(reasoning)),
        ("annotations", annotations),
        ("tool_calls", calls),
    ):
        if value:
            msg[key] = value
    return msg


def test_recorded_reasoning_leads_the_output():
    path = CORPUS / "chat_completions" / "deepseek_reasoning_tool_call.json"
    output = response_envelope(path.read_text(encoding="utf-8"), CC, OR)["value"]["output"]
    seed = "7a630f5b-b7e6-4878-82f8-d77db164d42b"
    call_id = "call_00_9V0vrf86Pc9aelHCJMZqnJBo"
    assert [(i["type"], i["id"]) for i in output] == [
        ("reasoning", item_id("reasoning", 0, seed=seed)),
        ("function_call", item_id("function_call", 1, call_id, seed=seed)),
    ]


# Text before a citation, and the cited text, beyond ASCII: a client slices the joined
# content by the offsets, which count characters.
CITED_AFTER = {
    "CJK": ("\u65e5\u672c\u8a9e\u306e\u9996\u90fd", "\u6771\u4eac\u90fd"),
    "accented": ("\u00c7a co\u00fbte tr\u00e8s cher \u00e0", "Montr\u00e9al"),
    "emoji": ("Rain \U0001f327 then sun \U0001f31e in", "S\u00e3o Paulo \U0001f3d9"),
    "typographic": ("He said \u201cyes\u201d \u2014 twice\u2026", "\u2018Paris\u2019 \u2013 capital"),
}


def cited_slices(msg):
    return [
        msg["content"][a["url_citation"]["start_index"] : a["url_citation"]["end_index"]]
        for a in msg["annotations"]
    ]


@pytest.mark.parametrize("before, cited", CITED_AFTER.values(), ids=CITED_AFTER)
def test_a_client_slices_the_cited_text_from_open_responses(before, cited):
    """Separate messages, and the parts of one message, each with the cited text after
    non-ASCII text."""
    n = len(cited)
    output = [
        message(out_text(before)),
        message(out_text(f"See {cited}.", [citation(4, 4 + n)])),
        message(out_text(before), out_text(cited, [citation(0, n)]), out_text(f" {cited}", [citation(1, 1 + n)])),
    ]
    value = to_chat(open_response(output))["value"]
    msg = value["choices"][0]["message"]
    assert msg["content"] == f"{before}\nSee {cited}.\n{before}{cited} {cited}"
    assert cited_slices(msg) == [cited] * 3
    assert_sdk_reads(value)


@pytest.mark.parametrize("before, cited", CITED_AFTER.values(), ids=CITED_AFTER)
def test_a_client_slices_the_cited_text_from_anthropic(before, cited):
    """Anthropic splits a cited answer into text blocks around its citations."""

    def cites(text):
        location = {"type": "web_search_result_location", "cited_text": text, "encrypted_index": "e", "title": "T", "url": "https://u"}
        return [location]

    blocks = [
        {"type": "text", "text": f"{before} "},
        {"type": "text", "text": cited, "citations": cites(cited)},
        {"type": "text", "text": f", {before}, again {cited}", "citations": cites(cited)},
    ]
    value = response_envelope(helpers.am_response(blocks), AM, CC)["value"]
    msg = value["choices"][0]["message"]
    assert msg["content"] == f"{before} {cited}, {before}, again {cited}"
    assert cited_slices(msg) == [cited] * 2
    assert_sdk_reads(value)


def test_recorded_anthropic_paragraphs_stay_whole():
    """A paragraph that Anthropic splits into text blocks around its citations reads as one
    text; only the separate messages before and after a search keep a line feed."""
    text = (CORPUS / "anthropic_messages" / "web_search_citations.json").read_text(encoding="utf-8")
    blocks = [b for b in json.loads(text)["content"] if b["type"] == "text"]
    msg = response_envelope(text, AM, CC)["value"]["choices"][0]["message"]
    assert msg["content"] == blocks[0]["text"] + "\n" + "".join(b["text"] for b in blocks[1:])
    content = msg["content"]
    cited = [
        content[a["url_citation"]["start_index"] : a["url_citation"]["end_index"]]
        for a in msg["annotations"]
    ]
    assert cited == [b["text"] for b in blocks if b.get("citations")]


def test_recorded_citations_are_carried():
    path = CORPUS / "responses" / "openai_web_search_citations.json"
    msg = response_envelope(path.read_text(encoding="utf-8"), OR, CC)["value"]["choices"][0][
        "message"
    ]
    assert len(msg["annotations"]) == 10


@responses_in("responses")
def test_recorded_responses_into_chat_completions(path):
    text = path.read_text(encoding="utf-8")
    source = json.loads(text)
    out = response_envelope(text, OR, CC)
    value = out["value"]
    assert (value["id"], value["model"], value["created"]) == (
        source["id"],
        source["model"],
        source["created_at"],
    )
    assert value["choices"][0]["message"] == expected_message(source["output"])
    assert all(w["action"] == "dropped" for w in out["warnings"])
    assert_sdk_reads(value)
