"""The Anthropic Messages collector: a stream of events into the whole response."""

import json

import pytest

import _vantorel as v
from helpers import (
    AM,
    AM_PING,
    AM_STOP,
    PARALLEL_CALLS,
    am_block_events,
    am_block_start,
    am_block_stop,
    am_delta,
    am_error,
    am_interleaved_calls,
    am_message_delta,
    am_response,
    am_start,
    am_text,
    am_thinking,
    am_tool_block,
    am_web_search_citation,
    changed,
    collect,
    corpus_files,
    corpus_lines,
    dropped,
    dumps,
    raised,
    response_envelope,
    sdk_accumulate,
)

USAGE = {"input_tokens": 3, "output_tokens": 7}
CITATION = am_web_search_citation()
NO_STOP = changed("message_stop", "stream ended without message_stop event")


def collected(*events):
    return collect(AM, [am_start(), *events])


def written(response):
    """A response as the module writes it."""
    return response_envelope(response, AM)["value"]


def test_text_stream():
    envelope = collected(
        *am_block_events(am_text(), 0, ("text_delta", {"text": "Hel"}), ("text_delta", {"text": "lo"})),
        am_message_delta("end_turn", USAGE),
        AM_STOP,
    )
    assert envelope == {
        "value": written(am_response([am_text("Hello")], stop_reason="end_turn", usage=USAGE)),
        "warnings": [],
    }


BLOCKS = {
    "start texts are not content": (
        am_block_events(am_text("lost", [CITATION]), 0, ("text_delta", {"text": "kept"})),
        [am_text("kept", [CITATION])],
    ),
    "citations deltas join the start's": (
        am_block_events(am_text("", [CITATION]), 0, ("citations_delta", {"citation": CITATION})),
        [am_text("", [CITATION, CITATION])],
    ),
    "thinking and signature apart": (
        am_block_events(
            am_thinking("lost", "lost"),
            0,
            ("thinking_delta", {"thinking": "a"}),
            ("signature_delta", {"signature": "s"}),
            ("thinking_delta", {"thinking": "b"}),
            ("signature_delta", {"signature": "t"}),
        ),
        [am_thinking("ab", "st")],
    ),
    "a start at an open index closes that block first": (
        [am_block_start(am_text()), am_delta("text_delta", text="a"), am_block_start(am_text(), 0)]
        + [am_delta("text_delta", text="b"), am_block_stop(3), am_block_stop(0)],
        [am_text("a"), am_text("b")],
    ),
    "blocks are kept by index, in the order they started": (
        [am_block_start(am_text(), 0), am_block_start(am_thinking(), 1), am_delta("thinking_delta", 1, thinking="t")]
        + [am_delta("text_delta", 0, text="a"), am_block_stop(1), am_delta("text_delta", 0, text="b"), am_block_stop(0)],
        [am_text("ab"), am_thinking("t")],
    ),
    "blocks whole at their start": (
        [
            am_block_start({"type": "redacted_thinking", "data": "d"}),
            am_block_start({"type": "mystery", "x": [1]}),
            am_block_start(
                {"type": "web_search_tool_result", "tool_use_id": "s", "content": [{"type": "web_search_tool_result_error", "error_code": "unavailable"}]}
            ),
        ],
        [
            {"type": "redacted_thinking", "data": "d"},
            {"type": "mystery", "x": [1]},
            {"type": "web_search_tool_result", "tool_use_id": "s", "content": [{"type": "web_search_tool_result_error", "error_code": "unavailable"}]},
        ],
    ),
    "a block left open is settled at the end": (
        [am_block_start(am_text()), am_delta("text_delta", text="x")],
        [am_text("x")],
    ),
    "tool input joined and read": (
        am_block_events(am_tool_block(), 0, ("input_json_delta", {"partial_json": '{"a": [1,'}), ("input_json_delta", {"partial_json": " 2]}"}))
        + am_block_events(am_tool_block("toolu_2"), 1, ("input_json_delta", {"partial_json": "[1]"}))
        + am_block_events(am_tool_block("toolu_3"), 2, ("input_json_delta", {"partial_json": " 7 "})),
        [am_tool_block(input={"a": [1, 2]}), am_tool_block("toolu_2", input=[1]), am_tool_block("toolu_3", input=7)],
    ),
    "server tool with its caller": (
        am_block_events(
            {**am_tool_block("srv", "web_search", {"lost": 1}, "server_tool_use"), "caller": {"type": "direct"}},
            0,
            ("input_json_delta", {"partial_json": '{"query":"q"}'}),
        ),
        [{**am_tool_block("srv", "web_search", {"query": "q"}, "server_tool_use"), "caller": {"type": "direct"}}],
    ),
    # A whole input in the start block and no text after it: real streams do this.
    "tool input without deltas keeps the start's": (
        am_block_events(am_tool_block(input={"a": 1}), 0)
        + am_block_events(am_tool_block("toolu_2", input={}), 1, ("input_json_delta", {"partial_json": ""}))
        + am_block_events(am_tool_block("srv", "web_search", {"query": "q"}, "server_tool_use"), 2),
        [am_tool_block(input={"a": 1}), am_tool_block("toolu_2"), am_tool_block("srv", "web_search", {"query": "q"}, "server_tool_use")],
    ),
}


@pytest.mark.parametrize("events, content", BLOCKS.values(), ids=BLOCKS)
def test_blocks(events, content):
    envelope = collected(*events, am_message_delta(None), AM_STOP)
    assert envelope == {"value": written(am_response(content)), "warnings": []}


@pytest.mark.parametrize(
    "kind, pieces, input_json, error",
    [
        ("tool_use", ['{"a":', " 1"], '{"a": 1', "EOF while parsing an object at line 1 column 7"),
        ("tool_use", [" ", "  "], "   ", "EOF while parsing a value at line 1 column 3"),
        ("server_tool_use", ["{}x"], "{}x", "trailing characters at line 1 column 3"),
    ],
)
def test_tool_input_that_does_not_read(kind, pieces, input_json, error):
    deltas = [("input_json_delta", {"partial_json": p}) for p in pieces]
    envelope = collected(*am_block_events(am_tool_block(kind=kind, input={"a": 1}), 0, *deltas), AM_STOP)
    assert envelope["value"]["content"] == [am_tool_block(kind=kind)]
    assert envelope["warnings"] == [
        changed(
            f"{kind}.input",
            f"failed to parse {kind} input JSON ({error}), replaced with empty object; input_json: {input_json}",
        )
    ]


DELTAS = {
    "text_delta": {"text": "t"},
    "input_json_delta": {"partial_json": "{}"},
    "citations_delta": {"citation": CITATION},
    "thinking_delta": {"thinking": "t"},
    "signature_delta": {"signature": "s"},
}
TAKES = {
    "text_delta": "text",
    "input_json_delta": "tool_use",
    "citations_delta": "text",
    "thinking_delta": "thinking",
    "signature_delta": "thinking",
}
WRONG = {
    "text_delta": "non-text",
    "input_json_delta": "non-tool",
    "citations_delta": "non-text",
    "thinking_delta": "non-thinking",
    "signature_delta": "non-thinking",
}
OPEN = {"text": am_text(), "tool_use": am_tool_block(), "thinking": am_thinking()}


@pytest.mark.parametrize("kind", DELTAS)
@pytest.mark.parametrize("block", OPEN)
def test_misplaced_deltas_are_dropped(kind, block):
    envelope = collected(am_block_start(OPEN[block]), am_delta(kind, **DELTAS[kind]), am_block_stop(), AM_STOP)
    if TAKES[kind] == block:
        assert envelope["warnings"] == []
    else:
        assert envelope["value"]["content"] == [written(am_response([OPEN[block]]))["content"][0]]
        message = f"{kind} received for {WRONG[kind]} block, dropped"
        assert envelope["warnings"] == [dropped("content_block_delta", message)]


# A delta goes to the block of its index only.
@pytest.mark.parametrize("elsewhere", [[], [am_block_start(am_text(), 1), am_block_start(am_thinking(), 2)]])
@pytest.mark.parametrize("kind, fields", [*DELTAS.items(), ("mystery_delta", {"x": 1})])
def test_deltas_without_an_open_block(kind, fields, elsewhere):
    name = kind if kind in DELTAS else "unknown_delta"
    envelope = collected(*elsewhere, am_delta(kind, **fields), AM_STOP)
    message = f"{name} received without an active content block, dropped"
    assert envelope["warnings"] == [dropped("content_block_delta", message)]


def test_unknown_events_and_deltas():
    envelope = collected(
        {"type": "mystery", "x": 1},
        am_block_start(am_text()),
        am_delta("mystery_delta", text="x"),
        AM_PING,
    )
    assert envelope == {
        "value": written(am_response([am_text()])),
        "warnings": [
            dropped("type", "unknown Anthropic Messages stream event dropped"),
            dropped("content_block_delta.delta.type", "unknown Anthropic Messages stream delta dropped"),
            NO_STOP,
        ],
    }


USAGE_START = {"input_tokens": 25, "output_tokens": 1, "cache_read_input_tokens": 4}


@pytest.mark.parametrize(
    "deltas, usage",
    [
        ([], USAGE_START),
        ([{"output_tokens": 15}], {**USAGE_START, "output_tokens": 15}),
        (
            [{"output_tokens": 15, "input_tokens": 30}, {"output_tokens": 20, "cache_creation_input_tokens": 2}],
            {**USAGE_START, "input_tokens": 30, "output_tokens": 20, "cache_creation_input_tokens": 2},
        ),
        ([None, {"output_tokens": 9}, None], {**USAGE_START, "output_tokens": 9}),
    ],
)
def test_message_delta_usage_is_laid_over_the_start(deltas, usage):
    envelope = collect(AM, [am_start(usage=USAGE_START), *(am_message_delta(usage=u) for u in deltas), AM_STOP])
    assert envelope["value"]["usage"] == usage


def test_the_latest_message_start_and_message_delta_count():
    envelope = collect(
        AM,
        [
            am_start(id="msg_a", stop_reason="max_tokens", content=[am_text("lost")]),
            am_message_delta("max_tokens", stop_sequence="x"),
            am_start(id="msg_b", model="m2", service_tier="priority", container={"id": "c", "expires_at": "t"}),
            am_message_delta(None),
            AM_STOP,
        ],
    )
    assert envelope["value"] == written(
        am_response(id="msg_b", model="m2", service_tier="priority", container={"id": "c", "expires_at": "t"})
    )


def test_stop_sequence():
    envelope = collected(am_message_delta("stop_sequence", stop_sequence="END"), AM_STOP)
    assert (envelope["value"]["stop_reason"], envelope["value"]["stop_sequence"]) == ("stop_sequence", "END")


def test_error_event_fails_that_push_only():
    collector = v.create_response_collector(AM)
    collector.feed_json_str(dumps(am_start()))
    error = am_error("overloaded_error", "Overloaded")
    assert raised(v.InvalidInputError, collector.feed_json_str, dumps(error)) == (
        "Anthropic stream error: overloaded_error: Overloaded"
    )
    collector.feed_json_str(dumps(AM_STOP))
    assert json.loads(collector.finalize_json_str()) == {"value": written(am_response()), "warnings": []}


def test_an_error_alone_counts_as_an_event():
    collector = v.create_response_collector(AM)
    raised(v.InvalidInputError, collector.feed_json_str, dumps(am_error("api_error", "x")))
    assert raised(v.InvalidInputError, collector.finalize_json_str) == (
        "cannot collect stream: no message_start event received"
    )


@pytest.mark.parametrize(
    "events, message",
    [
        ([], "cannot collect stream: no events received"),
        ([AM_PING], "cannot collect stream: no message_start event received"),
        ([am_block_start(am_text()), AM_STOP], "cannot collect stream: no message_start event received"),
    ],
)
def test_finalize_failures_end_the_collection(events, message):
    collector = v.create_response_collector(AM)
    for e in events:
        collector.feed_json_str(dumps(e))
    assert raised(v.InvalidInputError, collector.finalize_json_str) == message
    assert raised(v.InvalidInputError, collector.finalize_json_str) == "collector has already been finalized"
    assert raised(v.InvalidInputError, collector.feed_json_str, dumps(AM_PING)) == (
        "cannot feed events after finalize"
    )
    assert raised(v.SchemaValidationError, collector.feed_json_str, "[]") == "missing field `type`"


def test_a_misfit_event_changes_nothing():
    collector = v.create_response_collector(AM)
    collector.feed_json_str(dumps(am_start()))
    collector.feed_json_str(dumps(am_block_start(am_text())))
    for bad in ['{"type": "content_block_delta", "index": 0}', '{"type": "content_block_delta",', "7"]:
        raised(v.SchemaValidationError, collector.feed_json_str, bad)
    collector.feed_json_str(dumps(am_delta("text_delta", text="a")))
    assert json.loads(collector.finalize_json_str()) == {"value": written(am_response([am_text("a")])), "warnings": [NO_STOP]}


def test_missing_message_stop_is_warned_last():
    envelope = collected({"type": "mystery"}, am_block_start(am_tool_block()), am_delta("input_json_delta", partial_json="{"))
    assert [w["field"] for w in envelope["warnings"]] == ["type", "tool_use.input", "message_stop"]


# Blocks whose events interleave, as the module writes parallel Chat tool calls: each
# call keeps its own input, as the anthropic SDK reads them.
@pytest.mark.parametrize("from_chat", [False, True], ids=["written", "from_chat"])
def test_interleaved_blocks(from_chat):
    events = am_interleaved_calls(from_chat)
    envelope = collect(AM, events)
    assert envelope["warnings"] == []
    content = [am_tool_block(id, name, input) for id, name, input in PARALLEL_CALLS]
    assert envelope["value"]["content"] == content == sdk_accumulate(events)[0]["content"]


# ---- recorded streams ----

RECORDED = corpus_files("anthropic_messages/*.jsonl")


def test_recorded_streams_are_there():
    assert len(RECORDED) >= 10


@pytest.mark.parametrize("path", RECORDED, ids=lambda p: p.name)
def test_recorded_streams_collect_as_the_sdk_accumulates(path):
    events = [json.loads(line) for line in corpus_lines(path, skip_blank=True)]
    envelope = collect(AM, events)
    assert envelope["warnings"] == []
    ours, theirs = envelope["value"], sdk_accumulate(events)[0]
    assert ours["stop_reason"] == theirs["stop_reason"]
    assert ours["usage"]["output_tokens"] == theirs["usage"]["output_tokens"]
    assert ours["usage"]["input_tokens"] == theirs["usage"]["input_tokens"]
    assert [b["type"] for b in ours["content"]] == [b["type"] for b in theirs["content"]]
    for mine, sdk in zip(ours["content"], theirs["content"], strict=True):
        for key in ("text", "thinking", "signature", "input", "id", "name"):
            if key in sdk:
                assert mine[key] == sdk[key], key
