"""The Anthropic Messages decomposer: a whole response into the events that would have made it."""

import json

import pytest

import _vantorel as v
from helpers import (
    AM,
    AM_STOP,
    am_block_start,
    am_block_stop,
    am_delta,
    am_message_delta,
    am_response,
    am_start,
    am_text,
    am_thinking,
    am_tool_block,
    am_web_search_citation,
    collect,
    decompose,
    dropped,
    raised,
    recorded_responses,
    response_envelope,
    sdk_accumulate,
)

USAGE = {"input_tokens": 5, "output_tokens": 57, "cache_read_input_tokens": 2}
CITATION = am_web_search_citation()


def written(response):
    return response_envelope(response, AM)["value"]


def start(**fields):
    """The message_start event as written for a response with `fields`."""
    event = am_start(**fields)
    event["message"] = written(event["message"])
    return event


def test_no_content_gives_three_events():
    assert decompose(am_response(usage={"input_tokens": 4, "output_tokens": 0}), AM) == {
        "value": [
            start(usage={"input_tokens": 4, "output_tokens": 0}),
            am_message_delta(None, {"input_tokens": 4, "output_tokens": 0}),
            AM_STOP,
        ],
        "warnings": [],
    }


def test_text_then_tool_use():
    response = am_response(
        [am_text("Hi", [CITATION]), am_tool_block(input={"b": 1, "a": [2]})],
        stop_reason="tool_use",
        usage=USAGE,
        service_tier="standard",
        container={"id": "c", "expires_at": "t"},
    )
    shared = {"service_tier": "standard", "container": {"id": "c", "expires_at": "t"}}
    assert decompose(response, AM)["value"] == [
        start(usage={**USAGE, "output_tokens": 1}, **shared),
        am_block_start(am_text("", [CITATION]), 0),
        am_delta("text_delta", 0, text="Hi"),
        am_block_stop(0),
        am_block_start(am_tool_block(), 1),
        am_delta("input_json_delta", 1, partial_json='{"a":[2],"b":1}'),
        am_block_stop(1),
        am_message_delta("tool_use", USAGE),
        AM_STOP,
    ]


BLOCK_EVENTS = {
    "empty text": (am_text(), []),
    "empty object input": (am_tool_block(), []),
    "empty array input": (am_tool_block(input=[]), [("input_json_delta", {"partial_json": "[]"})]),
    "string input": (am_tool_block(input="x"), [("input_json_delta", {"partial_json": '"x"'})]),
    "signature only": (am_thinking("", "sig"), [("signature_delta", {"signature": "sig"})]),
    "thinking only": (am_thinking("t", ""), [("thinking_delta", {"thinking": "t"})]),
    "thinking and signature": (
        am_thinking("t", "s"),
        [("thinking_delta", {"thinking": "t"}), ("signature_delta", {"signature": "s"})],
    ),
    "server tool": (
        {**am_tool_block("srv", "web_search", {"query": "q"}, "server_tool_use"), "caller": {"type": "direct"}},
        [("input_json_delta", {"partial_json": '{"query":"q"}'})],
    ),
    "redacted thinking": ({"type": "redacted_thinking", "data": "d"}, []),
    "unknown block": ({"type": "mystery", "n": 1.5}, []),
    "tool search result": (
        {"type": "tool_search_tool_result", "tool_use_id": "t", "content": {"type": "tool_search_tool_search_result", "tool_references": []}},
        [],
    ),
}

# What the start carries for each block: streamed fields empty, whole blocks as they are.
START_BLOCKS = {
    "thinking only": am_thinking(),
    "thinking and signature": am_thinking(),
    "signature only": am_thinking(),
    "empty array input": am_tool_block(),
    "string input": am_tool_block(),
    "server tool": {**am_tool_block("srv", "web_search", {}, "server_tool_use"), "caller": {"type": "direct"}},
}


@pytest.mark.parametrize("name", BLOCK_EVENTS)
def test_block_events(name):
    block, deltas = BLOCK_EVENTS[name]
    events = decompose(am_response([am_text("x"), block]), AM)["value"]
    written_block = written(am_response([START_BLOCKS.get(name, block)]))["content"][0]
    assert events[4:-2] == [
        am_block_start(written_block, 1),
        *(am_delta(kind, 1, **fields) for kind, fields in deltas),
        am_block_stop(1),
    ]


def test_stop_sequence_is_repeated_in_the_message_delta():
    events = decompose(am_response(stop_reason="stop_sequence", stop_sequence="END"), AM)["value"]
    assert events[0]["message"].keys() == written(am_response()).keys()
    assert events[1]["delta"] == {"stop_reason": "stop_sequence", "stop_sequence": "END"}


def test_unknown_fields_come_first():
    envelope = decompose(am_response(extra=1, usage={**USAGE, "more": 2}), AM)
    assert envelope["warnings"] == [
        dropped("usage.more", "unknown Anthropic Messages response field dropped"),
        dropped("extra", "unknown Anthropic Messages response field dropped"),
    ]


def test_bad_response_text():
    assert raised(v.SchemaValidationError, v.decompose_response_to_stream_json_str, '{"id": 1}', AM) == (
        "invalid type: integer `1`, expected a string at line 1 column 8"
    )
    assert raised(v.SchemaValidationError, v.decompose_response_to_stream_json_str, dumps_response() + "x", AM) == (
        "trailing characters at line 1 column " + str(len(dumps_response()) + 1)
    )


def dumps_response():
    return json.dumps(am_response())


# ---- round trips through the official SDK and the collector ----

CONSTRUCTED = {
    "every kind": am_response(
        [
            am_thinking("think", "sig"),
            {"type": "redacted_thinking", "data": "d"},
            am_text("Hi there", [CITATION]),
            am_text(""),
            am_tool_block(input={"city": "Paris", "days": [1, 2]}),
            am_tool_block("toolu_2"),
            am_tool_block("srv", "web_search", {"query": "q"}, "server_tool_use"),
            {"type": "web_search_tool_result", "tool_use_id": "srv", "content": [{"type": "web_search_result", "url": "u", "title": "t", "encrypted_content": "e", "page_age": None}]},
        ],
        stop_reason="tool_use",
        usage=USAGE,
    ),
    "empty": am_response(usage={"input_tokens": 0, "output_tokens": 0}),
}
RESPONSES = {p.name: json.loads(p.read_text()) for p in recorded_responses(AM)} | CONSTRUCTED


@pytest.mark.parametrize("name", RESPONSES)
def test_round_trip(name):
    original = written(RESPONSES[name])
    events = decompose(original, AM)["value"]
    assert collect(AM, events) == {"value": original, "warnings": []}

    snapshot, joined = sdk_accumulate(events)
    for block in snapshot["content"]:
        block.pop("parsed_output", None)
    assert [b["type"] for b in snapshot["content"]] == [b["type"] for b in original["content"]]
    for index, (sdk, ours) in enumerate(zip(snapshot["content"], original["content"], strict=True)):
        for key in ("text", "thinking", "signature", "input", "id", "name", "data"):
            if key in ours:
                assert sdk[key] == ours[key], key
        if "input" in ours:
            assert json.loads(joined.get(index, "{}")) == ours["input"]
    assert (snapshot["stop_reason"], snapshot["usage"]["output_tokens"]) == (
        original.get("stop_reason"),
        original["usage"]["output_tokens"],
    )
