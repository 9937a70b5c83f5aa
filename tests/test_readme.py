"""What the README tells a user: its SSE relay, run from its own text, reads a body framed as
each API sends it and frames what the converter makes as each API's clients read it; the drops
it lists carry no warning; the errors it says have no position have none."""

import asyncio
import json
import pathlib
import re

import pytest

import _vantorel as v
import corpus
from helpers import (
    AM,
    CC,
    FORMATS,
    OR,
    TOOL_LOOP_THINKING,
    am_block_start,
    am_block_stop,
    am_delta,
    am_message,
    am_request,
    am_response,
    am_server_tool_use,
    am_start,
    am_text,
    am_thinking,
    am_tool_block,
    am_tool_use,
    changed,
    chat_choice,
    chat_chunk,
    chat_completion,
    corpus_files,
    corpus_lines,
    dropped,
    dumps,
    message_item,
    output_text,
    raised,
    request_envelope,
    response_envelope,
    run_python,
    run_stream,
)

README = pathlib.Path(__file__).resolve().parents[1] / "README.md"


def example_blocks():
    """The Python blocks of the README's Examples section."""
    text = README.read_text(encoding="utf-8")
    section = text.split("\n## Examples\n", 1)[1].split("\n## ", 1)[0]
    return re.findall(r"```python\n(.*?)```", section, re.DOTALL)


# Each example runs as pasted into an interpreter of its own, and gives what it says.
@pytest.mark.parametrize("index", range(5))
def test_each_example_runs_as_pasted(index):
    blocks = example_blocks()
    assert len(blocks) == 5
    code = blocks[index] + "\nimport json as _j\nprint(_j.dumps({k: v for k, v in globals().items() if k in "
    code += "('envelope', 'response', 'closing', 'warnings', 'events', 'request')}))\n"
    result = run_python(["-c", code])
    assert result.returncode == 0, result.stderr
    names = json.loads(result.stdout.splitlines()[-1])
    expected = [
        lambda n: n["request"]["messages"] == [{"role": "user", "content": "Hi"}] and n["warnings"] == [],
        lambda n: n["response"]["output"][0]["content"][0]["text"] == "Hello!",
        lambda n: (n["closing"], n["warnings"]) == ([], []),
        lambda n: n["envelope"]["value"]["content"] == [{"type": "text", "text": "Hello!"}],
        lambda n: [e["type"] for e in n["events"]][0] == "message_start",
    ]
    assert expected[index](names), names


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


@pytest.mark.parametrize(("source", "target"), PAIRS)
def test_relay_frames_what_the_converter_makes(source, target):
    paths = corpus_files(f"{corpus.CORPUS_DIRS[source]}/*.jsonl")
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
    "cache_control on an Anthropic request and its tools": (
        AM,
        OR,
        am_request(
            [am_message("hi")],
            cache_control={"type": "ephemeral"},
            tools=[{"name": "f", "input_schema": {}, "cache_control": {"type": "ephemeral"}}],
        ),
        "cache_control",
    ),
    "a document's context and citations, a search result's source and citations": (
        AM,
        OR,
        am_request(
            [
                am_message(
                    [
                        {
                            "type": "document",
                            "source": {"type": "url", "url": "https://x/a.pdf"},
                            "context": "zz",
                            "citations": {"enabled": True},
                        },
                        {
                            "type": "search_result",
                            "source": "yy",
                            "title": "t",
                            "content": [{"type": "text", "text": "r"}],
                            "citations": {"enabled": True},
                        },
                    ]
                )
            ]
        ),
        ("zz", "yy", "citations"),
    ),
    "metadata into Anthropic": (OR, AM, or_request(metadata={"zz": "1"}), "zz"),
    "a Chat Completions user into Anthropic": (
        CC,
        AM,
        {**cc_request({"role": "user", "content": "hi"}), "user": "zz"},
        "zz",
    ),
    "safety_identifier into Anthropic": (OR, AM, or_request(safety_identifier="zz"), "zz"),
    "include into Anthropic": (
        OR,
        AM,
        or_request(include=["reasoning.encrypted_content"]),
        "include",
    ),
    "Chat Completions logprobs into Anthropic": (
        CC,
        AM,
        {**cc_request({"role": "user", "content": "hi"}), "logprobs": True},
        "logprobs",
    ),
    "prompt_cache_key into Anthropic": (OR, AM, or_request(prompt_cache_key="zz"), "zz"),
    "stream_options into Anthropic": (
        OR,
        AM,
        or_request(stream_options={"include_obfuscation": False}),
        "include_obfuscation",
    ),
    "max_tool_calls into Anthropic": (OR, AM, or_request(max_tool_calls=3), "max_tool_calls"),
    "parallel_tool_calls true into Anthropic": (
        OR,
        AM,
        or_request(parallel_tool_calls=True),
        "parallel_tool_calls",
    ),
    "parallel_tool_calls without tools into Anthropic": (
        OR,
        AM,
        or_request(parallel_tool_calls=False),
        "parallel_tool_calls",
    ),
    "a blank text beside tool calls into Anthropic": (
        CC,
        AM,
        {
            **cc_request(
                {"role": "user", "content": "hi"},
                {"role": "assistant", "content": "\n\n", "tool_calls": [
                    {"id": "c1", "type": "function", "function": {"name": "f", "arguments": "{}"}}]},
                {"role": "tool", "tool_call_id": "c1", "content": "ok"},
            ),
            "tools": [{"type": "function", "function": {"name": "f", "parameters": {"type": "object"}}}],
        },
        r"\n\n",
    ),
    "an empty tools list": (AM, OR, am_request([am_message("hi")], tools=[]), "tools"),
    "tool_choice auto without tools": (OR, CC, or_request(tool_choice="auto"), "tool_choice"),
    "tool_choice none without tools": (
        AM,
        OR,
        am_request([am_message("hi")], tools=[], tool_choice={"type": "none"}),
        ("tools", "tool_choice"),
    ),
}


@pytest.mark.parametrize(
    ("source", "target", "payload", "dropped"),
    SILENT_REQUEST_DROPS.values(),
    ids=SILENT_REQUEST_DROPS.keys(),
)
def test_request_drops_without_a_warning(source, target, payload, dropped):
    assert_silent_drop(request_envelope(payload, source, target), payload, dropped)


def assert_silent_drop(envelope, payload, dropped):
    """Each marker (a text, or a tuple of them) is in the payload, not in what was written,
    and nothing is warned."""
    for marker in dropped if isinstance(dropped, tuple) else (dropped,):
        assert marker in dumps(payload)
        assert marker not in dumps(envelope["value"])
    assert envelope["warnings"] == []


AM_USAGE_EXTRAS = {
    "input_tokens": 1,
    "output_tokens": 2,
    "server_tool_use": {"web_search_requests": 1},
    "cache_creation": {"ephemeral_5m_input_tokens": 0, "ephemeral_1h_input_tokens": 0},
    "inference_geo": "us",
}
AM_CITED = {
    "type": "web_search_result_location",
    "cited_text": "lo",
    "encrypted_index": "e",
    "title": "T",
    "url": "https://a",
}
OR_CITED = output_text(
    "hello",
    [{"type": "url_citation", "url": "https://a", "title": "T", "start_index": 3, "end_index": 5}],
    [{"token": "hello", "logprob": -0.1, "bytes": [104], "top_logprobs": []}],
)
OR_USAGE = {
    "input_tokens": 1,
    "output_tokens": 2,
    "total_tokens": 3,
    "input_tokens_details": {"cached_tokens": 0},
    "output_tokens_details": {"reasoning_tokens": 0},
}
CC_CITED = {
    "type": "url_citation",
    "url_citation": {"url": "https://a", "title": "T", "start_index": 3, "end_index": 5},
}

SILENT_RESPONSE_DROPS = {
    "out of Anthropic": (
        AM,
        OR,
        am_response(
            [
                am_text("hello", [AM_CITED]),
                {**am_tool_block("s1", "web_search", {"query": "q"}, "server_tool_use"),
                 "caller": {"type": "direct"}},
            ],
            stop_reason="end_turn",
            usage=AM_USAGE_EXTRAS,
        ),
        ("cited_text", "encrypted_index", "server_tool_use", "cache_creation", "inference_geo",
         "caller"),
    ),
    "Open Responses into Anthropic": (
        OR,
        AM,
        {
            "id": "resp_1", "object": "response", "created_at": 1, "completed_at": 2,
            "status": "completed", "model": "m", "previous_response_id": "zz_previous",
            "instructions": "zz_instructions", "safety_identifier": "zz_safety",
            "prompt_cache_key": "zz_cache", "usage": OR_USAGE,
            "output": [
                {"type": "reasoning", "id": "zz_rs", "summary": [{"type": "summary_text", "text": "s"}],
                 "content": [{"type": "reasoning_text", "text": "zz_thought"}],
                 "encrypted_content": "E"},
                message_item("zz_msg", [OR_CITED]),
            ],
        },
        ("created_at", "completed_at", "zz_previous", "zz_instructions", "zz_safety", "zz_cache",
         "zz_rs", "zz_msg", "status", "zz_thought", "logprobs", "start_index", "end_index"),
    ),
    "Chat Completions into Anthropic": (
        CC,
        AM,
        chat_completion(
            [chat_choice({"content": "hello", "annotations": [CC_CITED]})],
            id="c", created=1, model="m",
            usage={"prompt_tokens": 1, "completion_tokens": 2, "total_tokens": 3},
        ),
        ("created", "start_index", "end_index"),
    ),
}


@pytest.mark.parametrize(
    ("source", "target", "payload", "dropped"),
    SILENT_RESPONSE_DROPS.values(),
    ids=SILENT_RESPONSE_DROPS.keys(),
)
def test_response_drops_without_a_warning(source, target, payload, dropped):
    assert_silent_drop(response_envelope(payload, source, target), payload, dropped)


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


def chat_loop(calls, user_after=False, reasoning="r"):
    """A Chat Completions history: the question, then per call id an assistant turn with
    `reasoning` (if any) and that call, and its result; `user_after` adds the user's next
    words."""
    messages = [{"role": "user", "content": "q"}]
    for id in calls:
        said = {"reasoning_content": reasoning} if reasoning else {}
        messages += [
            {"role": "assistant", **said,
             "tool_calls": [{"id": id, "type": "function", "function": {"name": "f", "arguments": "{}"}}]},
            {"role": "tool", "tool_call_id": id, "content": "ok"},
        ]
    if user_after:
        messages += [{"role": "assistant", "content": "done"}, {"role": "user", "content": "more"}]
    return {"model": "m", "messages": messages, "reasoning_effort": "high",
            "tools": [{"type": "function", "function": {"name": "f", "parameters": {"type": "object"}}}]}


NO_SIGNATURE = "thinking without a signature"


def test_a_warning_names_the_open_responses_path_between_chat_and_anthropic():
    envelope = request_envelope(chat_loop(["functions.get_weather:0"], reasoning=None), CC, AM)
    assert envelope["value"]["messages"][1]["content"][0]["id"] == "functions_get_weather_0"
    assert changed("input[1].function_call.call_id",
                   "tool call id has characters Anthropic does not accept; replaced") in envelope["warnings"]


def test_a_tool_loop_into_anthropic_as_the_readme_says():
    # Ids numbered afresh in each answer are made unique, the same at the call and its result.
    envelope = request_envelope(chat_loop(["call_0", "call_0"]), CC, AM)
    ids = [(b.get("id"), b.get("tool_use_id")) for m in envelope["value"]["messages"]
           if isinstance(m["content"], list) for b in m["content"]]
    replaced = ids[2][0]
    assert ids == [("call_0", None), (None, "call_0"), (replaced, None), (None, replaced)]
    assert replaced.startswith("call_0_")
    # A Chat client's reasoning has no signature: thinking goes while its loop goes on,
    # the effort stays, and thinking is back once the user speaks again.
    assert envelope["warnings"] == [
        dropped("input[1].reasoning", NO_SIGNATURE),
        dropped("input[4].reasoning", NO_SIGNATURE),
        changed("input[5].function_call.call_id", "tool call id repeats an earlier call's; replaced"),
        TOOL_LOOP_THINKING,
    ]
    assert ("thinking" not in envelope["value"], envelope["value"]["output_config"]) == (True, {"effort": "high"})
    after = request_envelope(chat_loop(["call_0"], user_after=True), CC, AM)
    assert after["value"]["thinking"] == {"display": "omitted", "type": "adaptive"}
    assert after["warnings"] == [dropped("input[1].reasoning", NO_SIGNATURE)]


def test_signed_thinking_opens_the_whole_loop_and_stripping_removes_it():
    turn = [am_message("q"), am_message([am_thinking("t", "sig"), am_tool_use("a")], "assistant"),
            am_message([{"type": "tool_result", "tool_use_id": "a", "content": "ok"}]),
            am_message([am_tool_use("b")], "assistant"),
            am_message([{"type": "tool_result", "tool_use_id": "b", "content": "ok"}])]
    request = am_request(turn, thinking={"type": "adaptive"}, tools=[{"name": "f", "input_schema": {}}])
    kept = request_envelope(request_envelope(request, AM, OR)["value"], OR, AM)
    assert (kept["value"]["thinking"]["type"], kept["warnings"]) == ("adaptive", [])
    stripped = json.loads(v.convert_request_json_str(dumps(request), AM, AM, '{"strip_encrypted_reasoning": true}'))
    assert "thinking" not in stripped["value"]
    assert stripped["warnings"] == [TOOL_LOOP_THINKING]


def test_anthropic_searches_go_back_as_the_readme_says():
    found = {"type": "tool_search_tool_search_result", "tool_references": [{"type": "tool_reference", "tool_name": "f"}]}
    searches = [am_server_tool_use("srvtoolu_1", input={"query": "x"}),
                {"type": "web_search_tool_result", "tool_use_id": "srvtoolu_1", "content": [
                    {"type": "web_search_result", "url": "https://a", "title": "", "encrypted_content": "E"}]},
                am_server_tool_use("srvtoolu_2", "tool_search_tool_bm25", {"query": "w"}),
                {"type": "tool_search_tool_result", "tool_use_id": "srvtoolu_2", "content": found}]
    request = am_request([am_message("q"), am_message(searches, "assistant"), am_message("more")])
    for route in ("hub", "strip"):
        if route == "hub":
            back = request_envelope(request_envelope(request, AM, OR)["value"], OR, AM)
        else:
            back = json.loads(v.convert_request_json_str(dumps(request), AM, AM, '{"strip_encrypted_reasoning": true}'))
        assert back["value"]["messages"][1] == am_message(searches[2:], "assistant")
        assert back["warnings"][-1] == dropped(
            "input[1].web_search_call", "web_search_call cannot be converted to Anthropic (missing encrypted_content)")


@pytest.mark.parametrize(
    ("source", "tool"),
    [
        (CC, {"type": "function", "function": {"name": "f", "parameters": {}}}),
        (AM, {"name": "f", "input_schema": {}}),
    ],
)
def test_a_loose_tool_says_so_in_open_responses_without_a_warning(source, tool):
    request = cc_request({"role": "user", "content": "hi"}) if source == CC else am_request()
    envelope = request_envelope({**request, "tools": [tool]}, source, OR)
    assert envelope["value"]["tools"] == [
        {"type": "function", "name": "f", "parameters": {}, "strict": False}
    ]
    assert envelope["warnings"] == []


def with_key(text, key, value):
    return dumps({**json.loads(text), key: value})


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


# A request in each format whose model is not a string, and a format it may go to.
BAD_MODEL_REQUESTS = {
    OR: ('{"model":5,"input":"hi"}', CC),
    CC: ('{"model":5,"messages":[]}', OR),
    AM: ('{"model":5,"messages":[],"max_tokens":1}', OR),
}


@pytest.mark.parametrize("fmt", FORMATS)
def test_a_request_shape_error_has_a_position(fmt):
    payload, target = BAD_MODEL_REQUESTS[fmt]
    assert (
        raised(v.SchemaValidationError, v.convert_request_json_str, payload, fmt, target)
        == "invalid type: integer `5`, expected a string at line 1 column 10"
    )


# An event in each format that lacks its `delta`.
DELTALESS_EVENTS = {
    OR: {
        "type": "response.output_text.delta",
        "sequence_number": 1,
        "item_id": "m",
        "output_index": 0,
        "content_index": 0,
    },
    CC: chat_chunk([{"index": 0}], id="c", created=1, model="m"),
    AM: {"type": "content_block_delta", "index": 0},
}


@pytest.mark.parametrize("fmt", FORMATS)
def test_a_stream_event_shape_error_has_none(fmt):
    feed = v.create_response_collector(fmt).feed_json_str
    text = dumps(DELTALESS_EVENTS[fmt])
    assert raised(v.SchemaValidationError, feed, text) == "missing field `delta`"


# ---- stream error events and upstream error bodies ----

AM_ERROR_EVENT = {"type": "error", "error": {"type": "overloaded_error", "message": "Overloaded"}}


def test_an_anthropic_error_event_raises_in_the_collector_only():
    collector = v.create_response_collector(AM)
    collector.feed_json_str(dumps(am_start()))
    assert (
        raised(v.InvalidInputError, collector.feed_json_str, dumps(AM_ERROR_EVENT))
        == "Anthropic stream error: overloaded_error: Overloaded"
    )
    envelope = json.loads(collector.finalize_json_str())
    assert (envelope["value"]["content"], envelope["warnings"]) == (
        [],
        [changed("message_stop", "stream ended without message_stop event")],
    )

    outs, _, warnings = run_stream(AM, OR, [am_start(), AM_ERROR_EVENT])
    outs = [e for out in outs for e in out]
    assert (outs[-1]["type"], outs[-1]["response"]["status"], outs[-1]["response"]["error"]) == (
        "response.failed",
        "failed",
        {"code": "overloaded_error", "message": "Overloaded"},
    )
    assert warnings == []
    outs, _, warnings = run_stream(AM, CC, [am_start(), AM_ERROR_EVENT])
    outs = [c for out in outs for c in out]
    assert [c["choices"][0]["finish_reason"] for c in outs if c["choices"]][-1] == "error"
    assert "usage" in outs[-1]
    assert warnings == [
        dropped("error", "not supported in Chat Completions streaming: overloaded_error: Overloaded")
    ]


ERROR_BODIES = [
    AM_ERROR_EVENT,
    {"error": {"message": "Rate limit reached", "type": "rate_limit_error", "code": "rate_limit"}},
]


@pytest.mark.parametrize("body", ERROR_BODIES)
@pytest.mark.parametrize("fmt", FORMATS)
def test_an_upstream_error_body_is_no_response(fmt, body):
    target = AM if fmt == OR else OR
    with pytest.raises(v.SchemaValidationError):
        v.convert_response_json_str(dumps(body), fmt, target)
    with pytest.raises(v.SchemaValidationError):
        v.decompose_response_to_stream_json_str(dumps(body), fmt)


def test_the_anthropic_route_into_itself_passes_ids_as_sent_and_the_hub_mends_them():
    history = [am_message("q")]
    for _ in range(2):
        history += [am_message([am_tool_use("call_0")], "assistant"),
                    am_message([{"type": "tool_result", "tool_use_id": "call_0", "content": "ok"}])]
    request = am_request(history, tools=[{"name": "f", "input_schema": {}}])
    assert request_envelope(request, AM, AM) == {"value": request, "warnings": []}
    through_hub = request_envelope(request_envelope(request, AM, OR)["value"], OR, AM)
    ids = [b.get("id") or b.get("tool_use_id") for m in through_hub["value"]["messages"][1:]
           for b in m["content"]]
    assert ids[:2] == ["call_0", "call_0"] and ids[2] == ids[3] != "call_0"


def readme_loop_warnings():
    """(field, action, message) of each row of the README's table of a tool loop's warnings."""
    text = README.read_text(encoding="utf-8")
    table = text.split("The warnings a tool loop into Anthropic Messages meets:", 1)[1].split("\n\n")[1]
    rows = [[cell.strip() for cell in line.strip("|").split("|")] for line in table.splitlines()[2:]]
    return [(f.strip("`"), a.strip("`"), re.match(r'"(.*?)"', m).group(1)) for f, a, m in rows]


def test_a_tool_loops_warnings_are_those_the_readme_lists():
    items = [
        {"type": "message", "role": "user", "content": [
            {"type": "input_text", "text": "q"}, {"type": "input_image", "image_url": "data:image/png;base64,"}]},
        {"type": "reasoning", "summary": [{"type": "summary_text", "text": "t"}]},
        {"type": "function_call", "call_id": "functions.f:0", "name": "f", "arguments": "{}"},
        {"type": "function_call_output", "call_id": "functions.f:0", "output": [
            {"type": "input_image", "image_url": "data:image/png;base64,!!"}]},
        {"type": "web_search_call", "id": "ws_1", "status": "completed", "action": {"type": "search", "query": "x"}},
        {"type": "function_call", "call_id": "functions.f:0", "name": "f", "arguments": "{}"},
        {"type": "function_call_output", "call_id": "functions.f:0", "output": "ok"},
        {"type": "function_call", "call_id": "", "name": "f", "arguments": "{}"},
        {"type": "function_call_output", "call_id": "", "output": "ok"},
        # Results whose calls the history no longer holds.
        {"type": "function_call_output", "call_id": "functions.f:9", "output": "ok"},
        {"type": "tool_search_output", "call_id": "search:1", "execution": "client",
         "tools": [{"type": "function", "name": "f"}]},
    ]
    request = or_request(input=items, reasoning={"effort": "high"},
                         tools=[{"type": "function", "name": "f", "parameters": {}}])
    warnings = request_envelope(request, OR, AM)["warnings"]
    assert [w["field"] for w in warnings] == [
        "input[0].content[1].image",
        "input[1].reasoning",
        "input[2].function_call.call_id",
        "input[3].output[0].image",
        "input[4].web_search_call",
        "input[5].function_call.call_id",
        "input[7].function_call.call_id",
        "input[9].function_call_output.call_id",
        "input[10].tool_search_output.call_id",
        "thinking",
    ]
    seen = {(w["field"].rsplit("].", 1)[-1], w["action"], w["message"]) for w in warnings}
    assert seen == set(readme_loop_warnings())
