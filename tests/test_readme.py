"""What the README tells a user: its SSE relay, run from its own text, reads a body framed as
each API sends it and frames what the converter makes as each API's clients read it; the drops
it lists carry no warning; the errors it says have no position have none."""

import asyncio
import json
import pathlib
import re

import pytest

import _vantorel as v
from helpers import (
    AM,
    CC,
    OR,
    am_block_start,
    am_block_stop,
    am_delta,
    am_message,
    am_request,
    am_start,
    am_text,
    corpus_files,
    corpus_lines,
    dumps,
    needs_corpus,
    raised,
    request_envelope,
    run_stream,
)

README = pathlib.Path(__file__).resolve().parents[1] / "README.md"
CORPUS_DIRS = {OR: "responses", CC: "chat_completions", AM: "anthropic_messages"}


def readme_relay():
    blocks = re.findall(r"```python\n(.*?)```", README.read_text(encoding="utf-8"), re.DOTALL)
    [code] = [b for b in blocks if "async def relay(" in b]
    namespace = {}
    exec(code, namespace)
    return namespace["relay"]


def upstream_body(events, fmt):
    """The lines of an SSE body carrying the event texts as `fmt`'s server sends them."""
    lines = []
    for text in events:
        if fmt != CC:
            lines.append(f"event: {json.loads(text)['type']}")
        lines += [f"data: {text}", ""]
    if fmt == CC:
        lines += ["data: [DONE]", ""]
    return lines


def parse_sse(body):
    """Each event of an SSE body as (event name or None, data)."""
    events = []
    for block in body.split("\n\n"):
        if not block:
            continue
        fields = dict(line.split(": ", 1) for line in block.split("\n"))
        assert set(fields) <= {"event", "data"}, block
        events.append((fields.get("event"), fields["data"]))
    return events


def relayed(events, source, target):
    async def lines():
        for line in upstream_body(events, source):
            yield line

    async def run():
        return "".join([frame async for frame in readme_relay()(lines(), source, target)])

    return asyncio.run(run())


def converted(events, source, target):
    converter = v.create_response_stream_converter(source, target)
    out = [e for text in events for e in json.loads(converter.transform_json_str(text))]
    return out + json.loads(converter.flush_json_str())


PAIRS = [(s, t) for s in (OR, CC, AM) for t in (OR, CC, AM) if s != t]
# Recorded streams whose headers the module refuses.
UNREADABLE = {
    "openai_file_search_citations.jsonl",
    "constructed_incomplete_max_output_tokens.jsonl",
}


@needs_corpus
@pytest.mark.parametrize(("source", "target"), PAIRS)
def test_relay_frames_what_the_converter_makes(source, target):
    paths = corpus_files(f"{CORPUS_DIRS[source]}/*.jsonl")
    assert paths
    for path in paths:
        if path.name in UNREADABLE:
            continue
        events = corpus_lines(path, skip_blank=True)
        frames = parse_sse(relayed(events, source, target))
        if target == CC:
            assert frames[-1] == (None, "[DONE]"), path.name
            frames = frames[:-1]
        made = [json.loads(data) for _, data in frames]
        assert made == converted(events, source, target), path.name
        for (name, _), event in zip(frames, made, strict=True):
            assert name == (None if target == CC else event["type"]), path.name


# ---- the drops that carry no warning ----

AM_CITATION = {
    "type": "char_location",
    "cited_text": "c",
    "document_index": 0,
    "start_char_index": 0,
    "end_char_index": 1,
}


def or_request(**fields):
    return {"model": "m", "input": "hi", **fields}


def cc_request(*messages):
    return {"model": "m", "messages": list(messages)}


SILENT_REQUEST_DROPS = {
    "unknown key in a content part": (
        OR,
        CC,
        or_request(
            input=[
                {
                    "type": "message",
                    "role": "user",
                    "content": [{"type": "input_text", "text": "hi", "zz": 1}],
                }
            ]
        ),
        "zz",
    ),
    "unknown key in a tool": (
        OR,
        CC,
        or_request(tools=[{"type": "function", "name": "f", "parameters": {}, "zz": 1}]),
        "zz",
    ),
    "unknown key in a tool choice": (
        AM,
        OR,
        am_request(
            [am_message("hi")],
            tools=[{"name": "f", "input_schema": {"type": "object"}}],
            tool_choice={"type": "tool", "name": "f", "zz": 1},
        ),
        "zz",
    ),
    "unknown key in a Chat Completions request message": (
        CC,
        OR,
        cc_request({"role": "user", "content": "hi", "zz": 1}),
        "zz",
    ),
    "unknown key in an Anthropic block": (
        AM,
        OR,
        am_request([am_message([{**am_text("hi"), "zz": 1}])]),
        "zz",
    ),
    "a message's name": (CC, AM, cc_request({"role": "user", "content": "hi", "name": "zz"}), "zz"),
    "a text part's cache_control": (
        CC,
        OR,
        cc_request(
            {
                "role": "user",
                "content": [{"type": "text", "text": "hi", "cache_control": {"type": "ephemeral"}}],
            }
        ),
        "cache_control",
    ),
    "defer_loading into Chat Completions": (
        OR,
        CC,
        or_request(
            tools=[{"type": "function", "name": "f", "parameters": {}, "defer_loading": True}]
        ),
        "defer_loading",
    ),
    "cache_control on an Anthropic block": (
        AM,
        OR,
        am_request(
            [am_message([{**am_text("hi"), "cache_control": {"type": "ephemeral"}}, am_text("yo")])]
        ),
        "cache_control",
    ),
    "citations of an Anthropic text block": (
        AM,
        CC,
        am_request([am_message([am_text("hi", [AM_CITATION])], "assistant")]),
        "cited_text",
    ),
}


@pytest.mark.parametrize(
    ("source", "target", "payload", "dropped"),
    SILENT_REQUEST_DROPS.values(),
    ids=SILENT_REQUEST_DROPS.keys(),
)
def test_request_drops_without_a_warning(source, target, payload, dropped):
    envelope = request_envelope(payload, source, target)
    assert dropped in dumps(payload)
    assert dropped not in dumps(envelope["value"])
    assert envelope["warnings"] == []


def test_unknown_config_keys_are_ignored():
    out = v.convert_request_json_str(dumps(or_request()), OR, CC, '{"zz": 1}')
    assert json.loads(out)["warnings"] == []


def test_additions_into_anthropic_carry_no_warning():
    envelope = request_envelope(cc_request({"role": "user", "content": "hi"}), CC, AM)
    assert envelope == {
        "value": {
            "cache_control": {"type": "ephemeral"},
            "max_tokens": 32000,
            "messages": [{"content": "hi", "role": "user"}],
            "model": "m",
        },
        "warnings": [],
    }


def with_key(text, key, value):
    return dumps({**json.loads(text), key: value})


@needs_corpus
@pytest.mark.parametrize(
    ("source", "target", "path"),
    [
        (OR, CC, "responses/openai_text.jsonl"),
        (CC, AM, "chat_completions/openai_text_then_tool_call.jsonl"),
        (AM, OR, "anthropic_messages/text.jsonl"),
    ],
)
def test_unknown_keys_in_stream_events_are_dropped_silently(source, target, path):
    events = corpus_lines(corpus_files(path)[0], skip_blank=True)
    marked = [with_key(e, "zz", 1) for e in events]
    assert run_stream(source, target, marked, 1) == run_stream(source, target, events, 1)


@needs_corpus
@pytest.mark.parametrize("target", [CC, AM])
def test_settings_echoed_in_a_stream_response_are_dropped_silently(target):
    events = corpus_lines(corpus_files("responses/openai_text.jsonl")[0], skip_blank=True)
    completed = json.loads(events[-1])
    assert completed["type"] == "response.completed"
    settings = {"tools", "temperature", "metadata"}
    # The whole response conversion reports them.
    whole = v.convert_response_json_str(dumps(completed["response"]), OR, target)
    assert settings <= {w["field"] for w in json.loads(whole)["warnings"]}
    _, _, warnings = run_stream(OR, target, events, 1)
    assert not settings & {w["field"] for w in warnings}


def secrets(events, source):
    """The encrypted reasoning the events carry."""
    values = [json.loads(e) for e in events]
    if source == OR:
        items = [e["item"] for e in values if e["type"] == "response.output_item.done"]
        return [i["encrypted_content"] for i in items if i.get("encrypted_content")]
    deltas = [e["delta"] for e in values if e["type"] == "content_block_delta"]
    return [d["signature"] for d in deltas if d["type"] == "signature_delta"]


@needs_corpus
@pytest.mark.parametrize(
    ("source", "path"),
    [
        (OR, "responses/openai_encrypted_reasoning_function_call.jsonl"),
        (AM, "anthropic_messages/thinking_signature.jsonl"),
    ],
)
def test_encrypted_reasoning_into_a_chat_completions_stream_is_dropped_silently(source, path):
    events = corpus_lines(corpus_files(path)[0], skip_blank=True)
    hidden = secrets(events, source)
    assert hidden
    outs, flushed, warnings = run_stream(source, CC, events, 1)
    assert not any(secret in dumps(outs + flushed) for secret in hidden)
    assert warnings == []


def test_redacted_thinking_into_a_chat_completions_stream_is_dropped_silently():
    events = [
        am_start(),
        am_block_start({"type": "redacted_thinking", "data": "zz-secret"}),
        am_block_stop(),
        am_block_start(am_text(), 1),
        am_delta("text_delta", 1, text="hi"),
    ]
    outs, _, warnings = run_stream(AM, CC, events)
    assert "zz-secret" not in dumps(outs)
    assert warnings == []


# ---- positions in error messages ----


def test_a_request_shape_error_has_a_position():
    assert (
        raised(
            v.SchemaValidationError, v.convert_request_json_str, '{"model":5,"input":"hi"}', OR, CC
        )
        == "invalid type: integer `5`, expected a string at line 1 column 10"
    )


@pytest.mark.parametrize("fmt", [OR, AM])
def test_a_stream_event_shape_error_has_none(fmt):
    text = dumps(
        {"type": "content_block_delta", "index": 0}
        if fmt == AM
        else {
            "type": "response.output_text.delta",
            "sequence_number": 1,
            "item_id": "m",
            "output_index": 0,
            "content_index": 0,
        }
    )
    feed = v.create_response_collector(fmt).feed_json_str
    assert raised(v.SchemaValidationError, feed, text) == "missing field `delta`"
