"""Chat Completions chunk streams through the module: their conversion into Open Responses
stream events, and their collection into one whole Chat Completions response. Constructed
cases first, then the recorded corpus."""

import hashlib
import json
import os

import pytest
from openai import omit
from openai._models import construct_type
from openai.lib.streaming.responses import ResponseStreamState
from openai.types.responses import ResponseStreamEvent

import _vantorel as v
from helpers import (
    AM,
    CC,
    CHAT_ID,
    OR,
    TERMINAL_EVENTS,
    am_tool_block,
    assert_each_block_once,
    cc_function_call,
    chat_choice,
    chat_chunk,
    chat_completion,
    chunk_choice,
    collect,
    content_event,
    corpus_files,
    corpus_lines,
    custom_call_item,
    dumps,
    function_call_item,
    item_event,
    item_id,
    lifecycle,
    message_item,
    open_response,
    output_item_event,
    output_text,
    raised,
    response_envelope,
    run_stream,
    sdk_accumulate,
    sdk_responses_completed,
    warning,
    written_response,
)

STREAMS = corpus_files("chat_completions/*.jsonl")


# ---------------------------------------------------------------------------
# Building chunks


def chunk(delta=None, finish=None, *, choices=None, usage=None, **top):
    """A chunk of the stream CHAT_ID; without a delta or finish_reason it has no choices."""
    if choices is None:
        choices = [] if delta is None and finish is None else [chunk_choice(delta or {}, finish)]
    fields = {"id": CHAT_ID, "created": 7, "model": "m"}
    if usage is not None:
        fields["usage"] = usage
    return chat_chunk(choices, **{**fields, **top})


def call(index, id=None, type=None, function=None, custom=None):
    d = {"index": index}
    for key, value in (("id", id), ("type", type), ("function", function), ("custom", custom)):
        if value is not None:
            d[key] = value
    return d


def tools(*calls):
    return {"tool_calls": list(calls)}


USAGE = {"prompt_tokens": 3, "completion_tokens": 5, "total_tokens": 8}
USAGE_2 = {"prompt_tokens": 30, "completion_tokens": 50, "total_tokens": 80}
OR_USAGE = {
    "input_tokens": 3,
    "output_tokens": 5,
    "total_tokens": 8,
    "input_tokens_details": {"cached_tokens": 0},
    "output_tokens_details": {"reasoning_tokens": 0},
}


# ---------------------------------------------------------------------------
# Expected Open Responses events (sequence numbers are checked separately)


M0 = item_id("message", 0)


def response(status, output=(), **extra):
    fields = {"id": CHAT_ID, "created_at": 7, "model": "m", **extra}
    return written_response(open_response(output, status, **fields))


def header():
    r = response("in_progress")
    return [lifecycle("created", r, None), lifecycle("in_progress", r, None)]


def terminal(status, output=(), **extra):
    return lifecycle(status, response(status, output, **extra), None)


def message(index, status, content=()):
    return message_item(item_id("message", index), content, status)


def refusal_part(refusal):
    return {"type": "refusal", "refusal": refusal}


def summary_part(text):
    return {"type": "summary_text", "text": text}


def reasoning(index, text=None):
    summary = [] if text is None else [summary_part(text)]
    return {"type": "reasoning", "id": item_id("reasoning", index), "summary": summary}


def function_call(index, call_id, name, arguments, status, sent=None):
    """The item of a call the server named `call_id`, which carries `sent` when replaced."""
    iid = item_id("function_call", index, call_id or None)
    return function_call_item(iid, call_id if sent is None else sent, name, arguments, status)


def custom_call(index, call_id, name, input, status):
    iid = item_id("custom_tool_call", index, call_id or None)
    return custom_call_item(iid, call_id, name, input, status)


def added(index, item):
    return output_item_event("added", index, item, None)


def done(index, item):
    return output_item_event("done", index, item, None)


def part_added(iid, index, content_index, part):
    return content_event("content_part.added", iid, index, content_index, None, part=part)


def part_done(iid, index, content_index, part):
    return content_event("content_part.done", iid, index, content_index, None, part=part)


def text_delta(iid, index, content_index, delta):
    return content_event(
        "output_text.delta", iid, index, content_index, None, delta=delta, logprobs=[]
    )


def text_done(iid, index, content_index, text):
    return content_event(
        "output_text.done", iid, index, content_index, None, text=text, logprobs=[]
    )


def refusal_delta(iid, index, content_index, delta):
    return content_event("refusal.delta", iid, index, content_index, None, delta=delta)


def refusal_done(iid, index, content_index, refusal):
    return content_event("refusal.done", iid, index, content_index, None, refusal=refusal)


def summary_event(kind, iid, index, **rest):
    return item_event(f"reasoning_summary_{kind}", iid, index, None, summary_index=0, **rest)


def opened_reasoning(index, delta):
    iid = item_id("reasoning", index)
    return [
        added(index, reasoning(index)),
        summary_event("part.added", iid, index, part=summary_part("")),
        summary_event("text.delta", iid, index, delta=delta),
    ]


def closed_reasoning(index, text):
    iid = item_id("reasoning", index)
    return [
        summary_event("text.done", iid, index, text=text),
        summary_event("part.done", iid, index, part=summary_part(text)),
        done(index, reasoning(index, text)),
    ]


def opened_message(index, delta):
    iid = item_id("message", index)
    return [
        added(index, message(index, "in_progress")),
        part_added(iid, index, 0, output_text("")),
        text_delta(iid, index, 0, delta),
    ]


def closed_message(index, text, status="completed"):
    iid = item_id("message", index)
    return [
        text_done(iid, index, 0, text),
        part_done(iid, index, 0, output_text(text)),
        done(index, message(index, status, [output_text(text)])),
    ]


def tool_event(kind, iid, index, **rest):
    return item_event(kind, iid, index, None, **rest)


def finished_call(index, item):
    """The done events of a call at `index` that finishes as `item`: its whole text, then
    the item."""
    if item["type"] == "custom_tool_call":
        whole = tool_event("custom_tool_call_input.done", item["id"], index, input=item["input"])
    else:
        whole = tool_event(
            "function_call_arguments.done", item["id"], index, arguments=item["arguments"]
        )
    return [whole, done(index, item)]


def one_call_stream(call_id, name, announced, deltas=(), sent=None):
    """The events of a stream whose one function call is announced with the arguments
    `announced`, followed by their `deltas`, and finished by a tool_calls finish."""
    iid = item_id("function_call", 0, call_id or None)
    arguments = announced + "".join(deltas)
    final = function_call(0, call_id, name, arguments, "completed", sent)
    return header() + [
        added(0, function_call(0, call_id, name, announced, "in_progress", sent)),
        *(tool_event("function_call_arguments.delta", iid, 0, delta=d) for d in deltas),
        *finished_call(0, final),
        terminal("completed", [final]),
    ]


NO_FINISH = warning(
    "finish_reason",
    "dropped",
    "stream finalized without explicit terminal finish_reason; emitted response as incomplete",
)


def tool_warning(position, field, action, message_text):
    return warning(f"choices[0].delta.tool_calls[{position}].{field}", action, message_text)


# ---------------------------------------------------------------------------
# Driving the module


def strip_sequence_numbers(events):
    assert [e["sequence_number"] for e in events] == list(range(len(events)))
    for e in events:
        del e["sequence_number"]
    return events


def run_calls(chunks, flush=True):
    """The events of each call (one per chunk, then the flush), and the warnings."""
    outs, flushed, warnings = run_stream(CC, OR, chunks, int(flush))
    return outs + flushed, warnings


def run(chunks, flush=True):
    calls, warnings = run_calls(chunks, flush)
    return strip_sequence_numbers([e for events in calls for e in events]), warnings


# ---------------------------------------------------------------------------
# Stream conversion: constructed cases


def test_typical_stream_yields_events_chunk_by_chunk():
    fc1 = item_id("function_call", 1, "call_1")
    chunks = [
        chunk({"role": "assistant", "content": ""}),
        chunk({"content": "Hel"}),
        chunk({"content": "lo"}),
        chunk(
            tools(call(0, id="call_1", type="function", function={"name": "get", "arguments": ""}))
        ),
        chunk(tools(call(0, function={"arguments": '{"a":1}'}))),
        chunk({}, "tool_calls"),
        chunk(usage=USAGE),
    ]
    calls, warnings = run_calls(chunks)
    final_message = message(0, "completed", [output_text("Hello")])
    final_call = function_call(1, "call_1", "get", '{"a":1}', "completed")
    expected = [
        header(),
        [
            added(0, message(0, "in_progress")),
            part_added(M0, 0, 0, output_text("")),
            text_delta(M0, 0, 0, "Hel"),
        ],
        [text_delta(M0, 0, 0, "lo")],
        [
            text_done(M0, 0, 0, "Hello"),
            part_done(M0, 0, 0, output_text("Hello")),
            done(0, final_message),
        ],
        # The first piece of the arguments shows the name whole: the call is announced
        # with that piece.
        [added(1, function_call(1, "call_1", "get", '{"a":1}', "in_progress"))],
        [],
        [
            tool_event("function_call_arguments.done", fc1, 1, arguments='{"a":1}'),
            done(1, final_call),
            terminal("completed", [final_message, final_call], usage=OR_USAGE),
        ],
        [],
    ]
    strip_sequence_numbers([e for events in calls for e in events])
    assert calls == expected
    assert warnings == []


STREAM_CASES = [
    pytest.param(
        [chunk()],
        header() + [terminal("incomplete", incomplete_details={"reason": "stream_ended"})],
        [NO_FINISH],
        id="only-chunk-without-choices",
    ),
    pytest.param(
        [chunk({"content": "", "refusal": "", "reasoning_content": ""}), chunk({}, "stop")],
        header() + [terminal("completed")],
        [],
        id="empty-texts-open-nothing",
    ),
    pytest.param(
        [chunk({"content": "A"}), chunk(tools())],
        header()
        + opened_message(0, "A")
        + closed_message(0, "A")
        + [
            terminal(
                "incomplete",
                [message(0, "completed", [output_text("A")])],
                incomplete_details={"reason": "stream_ended"},
            )
        ],
        [NO_FINISH],
        id="empty-tool-calls-closes-message",
    ),
    pytest.param(
        [
            chunk({"content": "A"}),
            chunk({"reasoning_content": "R"}),
            chunk({"content": "B"}),
            chunk(tools()),
            chunk({}, "stop"),
        ],
        header()
        + opened_message(0, "A")
        + closed_message(0, "A")
        + opened_reasoning(1, "R")
        + closed_reasoning(1, "R")
        + opened_message(2, "B")
        + closed_message(2, "B")
        + [
            terminal(
                "completed",
                [
                    message(0, "completed", [output_text("A")]),
                    reasoning(1, "R"),
                    message(2, "completed", [output_text("B")]),
                ],
            )
        ],
        [],
        id="text-reasoning-text-switches-items",
    ),
    pytest.param(
        [chunk({"content": "A", "reasoning_content": "R"}), chunk({}, "length")],
        header()
        + opened_message(0, "A")
        + closed_message(0, "A")
        + opened_reasoning(1, "R")
        + closed_reasoning(1, "R")
        + [
            terminal(
                "incomplete",
                [message(0, "completed", [output_text("A")]), reasoning(1, "R")],
                incomplete_details={"reason": "max_output_tokens"},
            )
        ],
        [],
        id="text-before-reasoning-within-one-chunk",
    ),
    pytest.param(
        [
            chunk({"refusal": "No"}),
            chunk({"content": "Yes"}),
            chunk({"refusal": "pe"}),
            chunk({}, "stop"),
        ],
        header()
        + [
            added(0, message(0, "in_progress")),
            part_added(M0, 0, 0, refusal_part("")),
            refusal_delta(M0, 0, 0, "No"),
            part_added(M0, 0, 1, output_text("")),
            text_delta(M0, 0, 1, "Yes"),
            refusal_delta(M0, 0, 0, "pe"),
            text_done(M0, 0, 1, "Yes"),
            part_done(M0, 0, 1, output_text("Yes")),
            refusal_done(M0, 0, 0, "Nope"),
            part_done(M0, 0, 0, refusal_part("Nope")),
            done(0, message(0, "completed", [output_text("Yes"), refusal_part("Nope")])),
            terminal(
                "completed", [message(0, "completed", [output_text("Yes"), refusal_part("Nope")])]
            ),
        ],
        [],
        id="refusal-before-text-text-listed-first",
    ),
    pytest.param(
        [
            chunk(tools(call(0, id="c1", custom={"name": "grep", "input": "x"}))),
            chunk(tools(call(0, type="function", function={"name": "ignored", "arguments": "y"}))),
            chunk({}, "tool_calls"),
        ],
        header()
        + [
            added(0, custom_call(0, "c1", "grep", "x", "in_progress")),
            tool_event(
                "custom_tool_call_input.delta", item_id("custom_tool_call", 0, "c1"), 0, delta="y"
            ),
            tool_event(
                "custom_tool_call_input.done", item_id("custom_tool_call", 0, "c1"), 0, input="xy"
            ),
            done(0, custom_call(0, "c1", "grepignored", "xy", "completed")),
            terminal("completed", [custom_call(0, "c1", "grepignored", "xy", "completed")]),
        ],
        [
            tool_warning(
                0, "type", "changed", "tool call type changed mid-stream; kept original type"
            )
        ],
        id="custom-inferred-then-function-type-kept-custom",
    ),
    pytest.param(
        [
            chunk(tools(call(0, type="function", function={"name": "get", "arguments": '{"a"'}))),
            chunk(tools(call(0, function={"arguments": ":1"}))),
            chunk(tools(call(0, id="call_9", function={"arguments": "}"}))),
            chunk(tools(call(0, id="", function={"arguments": " "}))),
            chunk({}, "tool_calls"),
        ],
        one_call_stream("call_9", "get", '{"a":1}', [" "]),
        [],
        id="announced-once-name-and-id-are-known",
    ),
    pytest.param(
        [
            chunk(
                tools(
                    call(1, id="b", type="function", function={"name": "second", "arguments": ""})
                )
            ),
            chunk(
                tools(
                    call(0, id="a", type="function", function={"name": "first", "arguments": "{}"})
                )
            ),
            chunk({}, "tool_calls"),
        ],
        header()
        + [
            added(0, function_call(0, "b", "second", "", "in_progress")),
            added(1, function_call(1, "a", "first", "{}", "in_progress")),
            tool_event(
                "function_call_arguments.done", item_id("function_call", 0, "b"), 0, arguments=""
            ),
            done(0, function_call(0, "b", "second", "", "completed")),
            tool_event(
                "function_call_arguments.done", item_id("function_call", 1, "a"), 1, arguments="{}"
            ),
            done(1, function_call(1, "a", "first", "{}", "completed")),
            terminal(
                "completed",
                [
                    function_call(0, "b", "second", "", "completed"),
                    function_call(1, "a", "first", "{}", "completed"),
                ],
            ),
        ],
        [],
        id="output-indexes-in-announcement-order",
    ),
    pytest.param(
        [
            chunk(tools(call(0, type="function", function={"name": "get", "arguments": "{}"}))),
            chunk({}, "tool_calls"),
        ],
        # A call needs an id its client can send back.
        one_call_stream("", "get", "{}", sent=hashlib.sha256(b"").hexdigest()[:8]),
        [warning("tool_calls[0].id", "changed", "tool call id is empty; replaced")],
        id="named-call-without-id-placed-at-finalization",
    ),
    pytest.param(
        [
            chunk(
                tools(
                    call(0, id="c0", type="function", function={"arguments": "{}"}),
                    call(2, id="c2", type="custom", custom={"input": "x"}),
                    call(5, id="c5"),
                )
            ),
            chunk({}, "stop"),
        ],
        header() + [terminal("completed")],
        [
            warning(
                "tool_calls[0].function.name",
                "dropped",
                "tool call finalized without a function name",
            ),
            warning(
                "tool_calls[2].custom.name",
                "dropped",
                "tool call finalized without a custom tool name",
            ),
            warning(
                "tool_calls[5].function.name",
                "dropped",
                "tool call finalized without a function name",
            ),
        ],
        id="nameless-calls-dropped-with-warnings",
    ),
    pytest.param(
        [
            chunk(tools(call(0, id="call_x"))),
            chunk(tools(call(0, function={"name": "get", "arguments": "{}"}))),
            chunk({}, "tool_calls"),
        ],
        one_call_stream("call_x", "get", "{}"),
        [],
        id="kindless-element-keeps-only-its-id",
    ),
    pytest.param(
        [
            chunk(
                tools(
                    call(0, id="a", type="FUNCTION", function={"name": "f", "arguments": ""}),
                    call(
                        1,
                        id="b",
                        function={"name": "g", "arguments": ""},
                        custom={"name": "h", "input": "z"},
                    ),
                    call(2, id="c", type="function", custom={"name": "k", "input": "i"}),
                )
            ),
            chunk({}, "tool_calls"),
        ],
        header()
        + [
            added(0, function_call(0, "a", "f", "", "in_progress")),
            added(1, function_call(1, "b", "g", "", "in_progress")),
            added(2, custom_call(2, "c", "k", "i", "in_progress")),
            tool_event(
                "function_call_arguments.done", item_id("function_call", 0, "a"), 0, arguments=""
            ),
            done(0, function_call(0, "a", "f", "", "completed")),
            tool_event(
                "function_call_arguments.done", item_id("function_call", 1, "b"), 1, arguments=""
            ),
            done(1, function_call(1, "b", "g", "", "completed")),
            tool_event(
                "custom_tool_call_input.done", item_id("custom_tool_call", 2, "c"), 2, input="i"
            ),
            done(2, custom_call(2, "c", "k", "i", "completed")),
            terminal(
                "completed",
                [
                    function_call(0, "a", "f", "", "completed"),
                    function_call(1, "b", "g", "", "completed"),
                    custom_call(2, "c", "k", "i", "completed"),
                ],
            ),
        ],
        [
            tool_warning(
                0,
                "type",
                "changed",
                "unsupported tool call type 'FUNCTION', inferred from payload when possible",
            ),
            tool_warning(
                1,
                "tool_call",
                "changed",
                "tool call delta contained both function and custom payloads; defaulted to "
                "function payload",
            ),
            tool_warning(
                2,
                "type",
                "changed",
                "tool call type=function carried only custom payload; inferred custom tool " "call",
            ),
        ],
        id="tool-type-inference-warnings",
    ),
    pytest.param(
        [
            chunk(
                tools(call(0, id="c", type="function", function={"name": "f", "arguments": "{}"}))
            ),
            chunk({"content": "A"}),
            chunk({}, "stop"),
        ],
        header()
        + [added(0, function_call(0, "c", "f", "{}", "in_progress"))]
        + opened_message(1, "A")
        + closed_message(1, "A")
        + [
            tool_event(
                "function_call_arguments.done", item_id("function_call", 0, "c"), 0, arguments="{}"
            ),
            done(0, function_call(0, "c", "f", "{}", "completed")),
            terminal(
                "completed",
                [
                    message(1, "completed", [output_text("A")]),
                    function_call(0, "c", "f", "{}", "completed"),
                ],
            ),
        ],
        [],
        id="message-after-announced-call-finishes-first",
    ),
    pytest.param(
        [
            chunk(tools(call(0, id="c", type="function", function={"name": "get_", "arguments": ""}))),
            chunk(tools(call(0, function={"name": "weather"}))),
            chunk(tools(call(0, function={"arguments": '{"a"'}))),
            chunk(tools(call(0, function={"arguments": ":1}"}))),
            chunk({}, "tool_calls"),
        ],
        one_call_stream("c", "get_weather", '{"a"', [":1}"]),
        [],
        id="name-in-pieces-announced-at-the-first-arguments-piece",
    ),
    pytest.param(
        [
            chunk(tools(call(0, id="a", type="custom", custom={"name": "gr"}))),
            chunk(tools(call(0, custom={"name": "ep"}))),
            chunk(tools(call(1, id="b", type="function", function={"name": "f", "arguments": ""}))),
            chunk(tools(call(1, function={"name": "etch"}))),
            chunk({"content": "A"}),
            chunk({}, "tool_calls"),
        ],
        header()
        + [
            added(0, custom_call(0, "a", "grep", "", "in_progress")),
            added(1, function_call(1, "b", "fetch", "", "in_progress")),
        ]
        + opened_message(2, "A")
        + closed_message(2, "A")
        + finished_call(0, custom_call(0, "a", "grep", "", "completed"))
        + finished_call(1, function_call(1, "b", "fetch", "", "completed"))
        + [
            terminal(
                "completed",
                [
                    message(2, "completed", [output_text("A")]),
                    custom_call(0, "a", "grep", "", "completed"),
                    function_call(1, "b", "fetch", "", "completed"),
                ],
            ),
        ],
        [],
        id="name-in-pieces-announced-when-the-next-call-or-other-output-begins",
    ),
    pytest.param(
        [chunk(tools(call(0, id="c", type="function", function={"name": "get_"})))],
        header()
        + [added(0, function_call(0, "c", "get_", "", "in_progress"))]
        + finished_call(0, function_call(0, "c", "get_", "", "incomplete"))
        + [
            terminal(
                "incomplete",
                [function_call(0, "c", "get_", "", "incomplete")],
                incomplete_details={"reason": "stream_ended"},
            ),
        ],
        [NO_FINISH],
        id="name-waiting-at-the-stream-end-announced-there",
    ),
    pytest.param(
        [chunk({"content": "A"}, usage=USAGE), chunk({}, "stop")],
        header()
        + opened_message(0, "A")
        + closed_message(0, "A")
        + [terminal("completed", [message(0, "completed", [output_text("A")])], usage=OR_USAGE)],
        [],
        id="usage-before-finish-finalizes-at-finish",
    ),
    pytest.param(
        [
            chunk(tools(call(0, id="c", function={"arguments": "{}"}))),
            chunk(
                usage={
                    **USAGE,
                    "prompt_tokens_details": {"audio_tokens": 0, "cached_tokens": 2},
                    "completion_tokens_details": {
                        "reasoning_tokens": 1,
                        "rejected_prediction_tokens": 4,
                    },
                }
            ),
        ],
        header()
        + [
            terminal(
                "incomplete",
                incomplete_details={"reason": "stream_ended"},
                usage={
                    **OR_USAGE,
                    "input_tokens_details": {"cached_tokens": 2},
                    "output_tokens_details": {"reasoning_tokens": 1},
                },
            )
        ],
        [
            NO_FINISH,
            warning(
                "tool_calls[0].function.name",
                "dropped",
                "tool call finalized without a function name",
            ),
            warning(
                "usage.prompt_tokens_details.audio_tokens",
                "dropped",
                "not supported in Open Responses usage",
            ),
            warning(
                "usage.completion_tokens_details.rejected_prediction_tokens",
                "dropped",
                "not supported in Open Responses usage",
            ),
        ],
        id="finalization-warning-order",
    ),
]


@pytest.mark.parametrize("chunks, events, warnings", STREAM_CASES)
def test_stream_cases(chunks, events, warnings):
    assert run(chunks) == (events, warnings)


@pytest.mark.parametrize(
    "finish, status, item_status, extra",
    [
        ("stop", "completed", "completed", {}),
        ("tool_calls", "completed", "completed", {}),
        (
            "length",
            "incomplete",
            "incomplete",
            {"incomplete_details": {"reason": "max_output_tokens"}},
        ),
        (
            "content_filter",
            "incomplete",
            "incomplete",
            {"incomplete_details": {"reason": "content_filter"}},
        ),
        (
            "error",
            "failed",
            "incomplete",
            {
                "error": {
                    "code": "error",
                    "message": "chat completions stream ended with error finish_reason",
                }
            },
        ),
        (None, "incomplete", "incomplete", {"incomplete_details": {"reason": "stream_ended"}}),
    ],
)
def test_finish_reason_decides_terminal_and_open_items(finish, status, item_status, extra):
    fc = function_call(2, "c", "f", "{}", item_status)
    chunks = [
        chunk({"reasoning_content": "R"}),
        chunk({"content": "A"}),
        chunk(tools(call(0, id="c", type="function", function={"name": "f", "arguments": "{}"}))),
        chunk({"content": "B"}),
    ]
    if finish is not None:
        chunks.append(chunk({}, finish))
    events, warnings = run(chunks)
    open_message = message(3, item_status, [output_text("B")])
    output = [reasoning(0, "R"), message(1, "completed", [output_text("A")]), open_message, fc]
    assert events[-6:] == [
        text_done(item_id("message", 3), 3, 0, "B"),
        part_done(item_id("message", 3), 3, 0, output_text("B")),
        done(3, open_message),
        tool_event("function_call_arguments.done", fc["id"], 2, arguments="{}"),
        done(2, fc),
        terminal(status, output, **extra),
    ]
    assert warnings == ([] if finish else [NO_FINISH])


def test_a_call_waiting_for_its_name_is_announced_at_the_finish_reason():
    calls, warnings = run_calls(
        [
            chunk(tools(call(0, id="c", type="function", function={"name": "get_"}))),
            chunk(tools(call(0, function={"name": "weather"}))),
            chunk({}, "tool_calls"),
            chunk(usage=USAGE),
        ]
    )
    strip_sequence_numbers([e for events in calls for e in events])
    final_call = function_call(0, "c", "get_weather", "", "completed")
    assert calls == [
        header(),
        [],
        [added(0, function_call(0, "c", "get_weather", "", "in_progress"))],
        [*finished_call(0, final_call), terminal("completed", [final_call], usage=OR_USAGE)],
        [],
    ]
    assert warnings == []


# Function names sent in pieces, each stream ending with its finish and usage chunks.
NAME_IN_PIECES = {
    "arguments-in-pieces": [
        tools(call(0, id="call_1", type="function", function={"name": "get_", "arguments": ""})),
        tools(call(0, function={"name": "weather"})),
        tools(call(0, function={"arguments": '{"city"'})),
        tools(call(0, function={"arguments": ':"Paris"}'})),
    ],
    "ended-by-the-next-call": [
        tools(call(0, id="call_1", type="function", function={"name": "get_"})),
        tools(call(0, function={"name": "time"})),
        tools(call(1, id="call_2", type="function", function={"name": "get_"})),
        tools(call(1, function={"name": "weather", "arguments": '{"city":"Paris"}'})),
    ],
    "ended-by-the-finish": [
        tools(call(0, id="call_1", type="function", function={"name": "get_", "arguments": ""})),
        tools(call(0, function={"name": "weather", "arguments": ""})),
    ],
}


def sdk_response_calls(events):
    """(call_id, name, arguments) of each function call as openai's ResponseStreamState
    gathers it: the name of its added item, the arguments grown by its deltas."""
    state = ResponseStreamState(input_tools=omit, text_format=omit)
    calls = {}
    for e in events:
        for out in state.handle_event(construct_type(type_=ResponseStreamEvent, value=e)):
            if out.type == "response.output_item.added" and out.item.type == "function_call":
                calls[out.output_index] = (out.item.call_id, out.item.name, out.item.arguments)
            elif out.type == "response.function_call_arguments.delta":
                calls[out.output_index] = calls[out.output_index][:2] + (out.snapshot,)
    return [calls[index] for index in sorted(calls)]


@pytest.mark.parametrize("pieces", NAME_IN_PIECES.values(), ids=NAME_IN_PIECES)
def test_a_name_in_pieces_is_whole_where_its_call_starts(pieces):
    """An Anthropic tool_use block takes its name at its start, and so may a reader of the
    Open Responses added item: both get the whole name, and each stream collects as its
    whole route."""
    chunks = [chunk({"role": "assistant"}), *map(chunk, pieces), chunk({}, "tool_calls")]
    chunks.append(chunk(usage=USAGE))
    chat = collect(CC, chunks)["value"]
    calls = [
        (c["id"], c["function"]["name"], c["function"]["arguments"])
        for c in chat["choices"][0]["message"]["tool_calls"]
    ]
    assert [name for _, name, _ in calls][-1] == "get_weather"

    outs, flushed, _ = run_stream(CC, AM, chunks, flushes=1)
    events = [e for out in outs + flushed for e in out]
    assert_each_block_once(events)
    message, _ = sdk_accumulate(events)
    assert message["content"] == [
        am_tool_block(id, name, json.loads(arguments or "{}")) for id, name, arguments in calls
    ]
    assert collect(AM, events)["value"] == response_envelope(chat, CC, AM)["value"]

    outs, warnings = run_calls(chunks)
    events = [e for out in outs for e in out]
    assert warnings == []
    assert sdk_response_calls(events) == calls
    assert collect(OR, events)["value"] == response_envelope(chat, CC, OR)["value"]


# DeepSeek and other servers send an empty content beside tool calls. It says nothing:
# the whole response gives no message item and no Anthropic text block (Anthropic refuses
# an empty one when the client sends the turn back), as its stream gives none.
@pytest.mark.parametrize("reasoning", [None, "think"], ids=["calls", "reasoning-and-calls"])
def test_empty_content_beside_calls_whole_as_streamed(reasoning):
    call = cc_function_call("call_1", "weather", '{"city":"Paris"}')
    extra = {"reasoning_content": reasoning} if reasoning else {}
    whole = chat_completion(
        [chat_choice({"content": "", "tool_calls": [call], **extra}, "tool_calls")],
        id=CHAT_ID, created=7, model="m", usage=USAGE,
    )
    chunks = [
        chunk({"role": "assistant", "content": ""}),
        *([chunk({"content": "", **extra})] if reasoning else []),
        chunk({"content": "", "tool_calls": [{"index": 0, **call}]}),
        chunk({}, "tool_calls", usage=USAGE),
    ]

    expected = response_envelope(whole, CC, OR)["value"]
    assert [item["type"] for item in expected["output"]] == ["reasoning"] * bool(reasoning) + ["function_call"]
    events = [e for out in run_calls(chunks)[0] for e in out]
    assert collect(OR, events)["value"] == expected
    sdk_output = sdk_responses_completed(events)["output"]
    assert [{k: v for k, v in i.items() if k != "parsed_arguments"} for i in sdk_output] == expected["output"]

    expected = response_envelope(whole, CC, AM)["value"]
    assert [b["type"] for b in expected["content"]] == ["thinking"] * bool(reasoning) + ["tool_use"]
    outs, flushed, _ = run_stream(CC, AM, chunks, flushes=1)
    events = [e for out in outs + flushed for e in out]
    assert_each_block_once(events)
    assert collect(AM, events)["value"] == expected
    assert sdk_accumulate(events)[0]["content"] == expected["content"]


def test_usage_on_finish_chunk_finalizes_there_and_later_usage_is_unused():
    calls, warnings = run_calls(
        [chunk({"content": "A"}), chunk({}, "stop", usage=USAGE), chunk(usage=USAGE_2)]
    )
    strip_sequence_numbers([e for events in calls for e in events])
    assert calls == [
        header() + opened_message(0, "A"),
        closed_message(0, "A")
        + [terminal("completed", [message(0, "completed", [output_text("A")])], usage=OR_USAGE)],
        [],
        [],
    ]
    assert warnings == []


def test_chunk_after_finalization_opens_items_that_only_a_new_finish_reason_closes():
    conv = v.create_response_stream_converter(CC, OR)

    def feed(c):
        return json.loads(conv.transform_json_str(dumps(c)))

    events = feed(chunk({"content": "A"})) + feed(chunk({}, "stop", usage=USAGE))
    after = feed(chunk({"content": "B"}))
    flushed = json.loads(conv.flush_json_str())
    waiting = feed(chunk({}, "stop"))
    closing = json.loads(conv.flush_json_str())
    assert json.loads(conv.flush_json_str()) == []
    strip_sequence_numbers(events + after + flushed + waiting + closing)
    assert after == opened_message(1, "B")
    assert flushed == waiting == []
    assert closing == closed_message(1, "B") + [
        terminal("completed", [message(1, "completed", [output_text("B")])])
    ]
    assert json.loads(conv.take_warnings_json_str()) == []


def test_flush_before_any_chunk_emits_nothing():
    conv = v.create_response_stream_converter(CC, OR)
    assert conv.flush_json_str() == "[]"
    assert conv.take_warnings_json_str() == "[]"


def test_some_warnings_once_per_stream_others_on_every_chunk():
    noisy = chunk(
        choices=[
            chunk_choice({"role": "user"}, logprobs={"content": []}),
            chunk_choice({"content": "second choice"}, index=1),
        ],
        system_fingerprint="fp",
        service_tier="scale",
        obfuscation="xyz",
    )
    events, warnings = run([noisy, noisy])
    assert events == header() + [
        terminal("incomplete", incomplete_details={"reason": "stream_ended"})
    ]
    every_chunk = [
        warning(
            "choices",
            "dropped",
            "multiple stream choices are not representable in Open Responses stream; only "
            "the first choice was used",
        ),
        warning(
            "choices[0].logprobs",
            "dropped",
            "choice-level logprobs are not supported in Open Responses stream",
        ),
        warning(
            "choices[0].delta.role",
            "changed",
            "non-assistant delta role is not valid in Open Responses stream and was coerced "
            "to assistant",
        ),
    ]
    assert warnings == [
        warning("system_fingerprint", "dropped", "not supported in Open Responses streaming"),
        warning("service_tier", "dropped", "not supported in Open Responses streaming"),
        warning("obfuscation", "dropped", "not supported in Open Responses streaming"),
        *every_chunk,
        *every_chunk,
        NO_FINISH,
    ]


def test_header_comes_from_the_first_chunk_only():
    first = dict(chunk({"content": "A"}), id="first", model="m1", created=1)
    later = dict(
        chunk({}, "stop", usage=USAGE), id="later", model="m2", created=2, object="anything"
    )
    events, _ = run([first, later])
    assert events[0]["response"]["id"] == events[-1]["response"]["id"] == "first"
    assert events[-1]["response"]["model"] == "m1"
    assert events[-1]["response"]["created_at"] == 1
    assert events[2]["item"]["id"] == item_id("message", 0, seed="first")


MALFORMED = [
    ("5", "invalid type: integer `5`, expected struct ChatCompletionsStreamChunk"),
    ('{"id":"x"}', "missing field `object`"),
    (dumps(chunk(tools({"id": "c"}))), "missing field `index`"),
    (dumps(dict(chunk(), created=-1)), "invalid value: integer `-1`, expected u64"),
    ("{", "EOF while parsing an object at line 1 column 1"),
]


@pytest.mark.parametrize("text, message_text", MALFORMED)
def test_malformed_chunk_is_refused_and_changes_nothing(text, message_text):
    conv = v.create_response_stream_converter(CC, OR)
    assert raised(v.SchemaValidationError, conv.transform_json_str, text) == message_text
    assert conv.take_warnings_json_str() == "[]"
    assert conv.flush_json_str() == "[]"
    events = json.loads(conv.transform_json_str(dumps(chunk({}, "stop", usage=USAGE))))
    assert strip_sequence_numbers(events) == header() + [terminal("completed", usage=OR_USAGE)]


# ---------------------------------------------------------------------------
# Collector: constructed cases


def completion(message_fields=None, finish="stop", **top):
    fields = {"id": CHAT_ID, "created": 7, "model": "m", **top}
    return chat_completion([chat_choice(message_fields, finish)], **fields)


NO_FINISH_CHUNK = warning("finish_reason", "changed", "stream ended without a finish_reason chunk")


COLLECTOR_CASES = [
    pytest.param(
        [
            chunk({"role": "assistant", "content": "A"}),
            chunk({"content": "B"}),
            chunk({}, "stop"),
            chunk(usage=USAGE),
        ],
        completion({"content": "AB"}, usage=USAGE),
        [],
        id="text-then-usage-chunk",
    ),
    pytest.param(
        [chunk({"content": "A"}), chunk({}, "stop", usage=USAGE)],
        completion({"content": "A"}, usage=USAGE),
        [],
        id="usage-on-finish-chunk-is-collected",
    ),
    pytest.param(
        [chunk({"content": "A"}, usage=USAGE), chunk(usage=USAGE_2), chunk({}, "stop")],
        completion({"content": "A"}, usage=USAGE_2),
        [],
        id="later-choiceless-usage-wins",
    ),
    pytest.param(
        [chunk({"content": "A"}), chunk(usage=USAGE), chunk({}, "stop", usage=USAGE_2)],
        completion({"content": "A"}, usage=USAGE_2),
        [],
        id="later-usage-on-choice-chunk-wins",
    ),
    pytest.param(
        [
            chunk(
                choices=[
                    chunk_choice({"content": "A"}),
                    chunk_choice({"content": "X"}, index=1),
                    chunk_choice({"content": "Y"}, index=2),
                ]
            ),
            chunk(
                choices=[
                    chunk_choice({"content": "B"}, "stop", index=3),
                    chunk_choice({"content": "Z"}),
                ]
            ),
        ],
        completion({"content": "AB"}),
        [
            warning(
                "choices",
                "changed",
                "stream chunk has 3 choices; only the first is collected, rest dropped",
            )
        ],
        id="several-choices-warned-once",
    ),
    pytest.param(
        [chunk({"role": "tool", "content": "A"}), chunk({"role": "assistant"}, "stop")],
        completion({"role": "tool", "content": "A"}),
        [],
        id="first-role-wins",
    ),
    pytest.param(
        [chunk({}, "length"), chunk({}, "stop")],
        completion(),
        [],
        id="last-finish-reason-wins-and-empty-buffers-left-out",
    ),
    pytest.param(
        [
            chunk(
                tools(call(2, id="c2", type="function", function={"name": "two", "arguments": "["}))
            ),
            chunk(tools(call(0, id="c0", type="function", function={"name": "zero"}))),
            chunk(
                tools(call(2, function={"arguments": "]"}), call(0, function={"arguments": "{}"}))
            ),
            chunk({}, "tool_calls"),
        ],
        completion(
            {
                "tool_calls": [
                    cc_function_call("c0", "zero", "{}"),
                    cc_function_call("c2", "two", "[]"),
                ]
            },
            "tool_calls",
        ),
        [],
        id="tool-calls-in-index-order",
    ),
    pytest.param(
        [
            chunk(tools(call(0, id="", function={"name": "f", "arguments": "a"}))),
            chunk(tools(call(1, id="x", type="Function", function={"name": "g"}))),
            chunk(tools(call(3, function={"name": "h", "arguments": "b"}))),
            chunk(tools(call(3, function={"arguments": "c"}))),
            chunk({}, "stop"),
        ],
        completion(
            {
                "tool_calls": [
                    cc_function_call("", "f", "a"),
                    cc_function_call("x", "g", ""),
                    cc_function_call("", "h", "bc"),
                ]
            }
        ),
        [
            tool_warning(
                0,
                "type",
                "changed",
                "unsupported tool call type 'Function', inferred from payload when possible",
            )
        ],
        id="calls-without-a-known-type-read-by-payload",
    ),
    pytest.param(
        [
            chunk(
                tools(
                    call(
                        0,
                        id="k",
                        type="custom",
                        custom={"name": "grep", "input": "a"},
                        function={"name": "no", "arguments": "no"},
                    )
                )
            ),
            chunk(
                tools(
                    call(
                        0,
                        id="other",
                        type="function",
                        function={"name": "n", "arguments": "x"},
                        custom={"name": "m", "input": "b"},
                    )
                )
            ),
            chunk({}, "tool_calls"),
        ],
        completion(
            {
                "tool_calls": [
                    {"type": "custom", "id": "k", "custom": {"name": "grepm", "input": "ab"}}
                ]
            },
            "tool_calls",
        ),
        [
            tool_warning(0, "id", "changed", "tool call id changed mid-stream; kept the first"),
            tool_warning(0, "type", "changed", "tool call type changed mid-stream; kept original type"),
        ],
        id="custom-call-joins-names-keeps-its-kind-and-its-announced-id",
    ),
    pytest.param(
        [
            chunk(tools(call(0, id="c", type="function", function={"name": "get_"}))),
            chunk(tools(call(0, function={"name": "weather", "arguments": "{}"}))),
            chunk({}, "tool_calls"),
        ],
        completion(
            {"tool_calls": [{"type": "function", "id": "c", "function": {
                "name": "get_weather", "arguments": "{}"}}]},
            "tool_calls",
        ),
        [],
        id="function-name-in-pieces",
    ),
    pytest.param(
        [
            chunk({"reasoning_content": "think", "refusal": "no"}),
            chunk({"reasoning_content": "ing", "refusal": "pe"}, "content_filter"),
        ],
        completion({"reasoning_content": "thinking", "refusal": "nope"}, "content_filter"),
        [],
        id="reasoning-and-refusal-buffers",
    ),
    pytest.param(
        [
            dict(
                chunk({"content": "A"}),
                system_fingerprint="fp1",
                service_tier="flex",
                created=1,
                object="x",
            ),
            dict(
                chunk({}, "stop"),
                id="other",
                model="m2",
                system_fingerprint="fp2",
                service_tier="priority",
                created=2,
                obfuscation="o",
            ),
        ],
        completion({"content": "A"}, created=1, system_fingerprint="fp1", service_tier="flex"),
        [],
        id="header-from-first-chunk",
    ),
    pytest.param(
        [
            chunk(choices=[chunk_choice({"content": "A"}, logprobs={"content": []})]),
            chunk(choices=[chunk_choice({"content": "B"}, "stop", logprobs={"content": []})]),
        ],
        completion({"content": "AB"}),
        [
            warning(
                "logprobs", "dropped", "per-token logprobs dropped; not collected into the response"
            )
        ],
        id="logprobs-warned-once",
    ),
    pytest.param(
        [chunk({"content": "A"})],
        completion({"content": "A"}, None),
        [NO_FINISH_CHUNK],
        id="no-finish-reason",
    ),
    pytest.param(
        [chunk(usage=USAGE)],
        completion(None, None, usage=USAGE),
        [NO_FINISH_CHUNK],
        id="only-a-usage-chunk",
    ),
]


@pytest.mark.parametrize("chunks, value, warnings", COLLECTOR_CASES)
def test_collector_cases(chunks, value, warnings):
    assert collect(CC, chunks) == {"value": value, "warnings": warnings}


TOOL_CALL_STREAMS = [
    pytest.param(case.values[0], id=case.id)
    for case in STREAM_CASES + COLLECTOR_CASES
    if "tool_calls" in dumps(case.values[0])
]


def stage_call(item):
    """(type, id, name, text) of an Open Responses tool call item."""
    if item["type"] == "custom_tool_call":
        return "custom", item["call_id"], item["name"], item["input"]
    return "function", item["call_id"], item["name"], item["arguments"]


def collected_call(call):
    """(type, id, name, text) of a Chat Completions tool call."""
    payload = call[call["type"]]
    return call["type"], call["id"], payload["name"], payload.get("arguments", payload.get("input"))


@pytest.mark.parametrize("chunks", TOOL_CALL_STREAMS)
def test_collector_and_stage_gather_tool_calls_by_one_rule(chunks):
    """The same calls, with the same warnings on the way; the stage alone leaves out the calls
    without a name, which Open Responses cannot hold. The stage's calls are those the collected
    response gives through the whole route, ids replaced alike."""
    events, stage_warnings = run(chunks)
    collected = collect(CC, chunks)
    output = events[-1]["response"]["output"]
    calls = collected["value"]["choices"][0]["message"].get("tool_calls", [])
    whole = json.loads(v.convert_response_json_str(dumps(collected["value"]), CC, OR))["value"]["output"]
    named = [i for i, c in enumerate(map(collected_call, calls)) if c[2]]
    whole_calls = [stage_call(i) for i in whole if i["type"] in ("function_call", "custom_tool_call")]
    assert sorted(whole_calls[i] for i in named) == sorted(
        stage_call(i) for i in output if i["type"] in ("function_call", "custom_tool_call")
    )
    assert [c[::2] for c in map(collected_call, calls)] == [c[::2] for c in whole_calls]
    assert [w for w in collected["warnings"] if w["field"].startswith("choices[0].")] == [
        w for w in stage_warnings if w["field"].startswith("choices[0].delta.tool_calls")
    ]


# Some servers give a call a fresh id in later chunks. Its client sends the result back by
# the id the call was announced with (openai's stream helper refuses an item that completes
# under another), so that one stays, streamed or collected.
ID_CHANGED = tool_warning(0, "id", "changed", "tool call id changed mid-stream; kept the first")
OPENED = call(0, id="call_1", type="function", function={"name": "get", "arguments": ""})

CHANGING_IDS = {
    "fresh-id-in-every-chunk": (
        [
            OPENED,
            call(0, id="call_2", function={"arguments": '{"a"'}),
            call(0, id="call_3", function={"arguments": ":1"}),
            call(0, id="call_4", function={"arguments": "}"}),
        ],
        "call_2",
        [":1", "}"],
        [ID_CHANGED],
    ),
    "another-id-once-the-arguments-began": (
        [
            OPENED,
            call(0, id="call_1", function={"arguments": '{"a"'}),
            call(0, id="call_2", function={"arguments": ":1"}),
            call(0, id="call_2", function={"arguments": "}"}),
        ],
        "call_1",
        [":1", "}"],
        [ID_CHANGED],
    ),
    # Until the call is announced, its last id is the one it has.
    "another-id-before-the-announcement": (
        [
            OPENED,
            call(0, id="call_2"),
            call(0, function={"arguments": '{"a"'}),
            call(0, function={"arguments": ":1}"}),
        ],
        "call_2",
        [":1}"],
        [],
    ),
}


@pytest.mark.parametrize("deltas, call_id, pieces, warnings", CHANGING_IDS.values(), ids=CHANGING_IDS)
def test_a_call_keeps_the_id_it_was_announced_with(deltas, call_id, pieces, warnings):
    chunks = [chunk(tools(d)) for d in deltas] + [chunk({}, "tool_calls")]

    calls, stage_warnings = run_calls(chunks)
    events = [e for out in calls for e in out]
    assert sdk_responses_completed(events)["output"][0]["call_id"] == call_id
    assert (strip_sequence_numbers(events), stage_warnings) == (
        one_call_stream(call_id, "get", '{"a"', pieces),
        warnings,
    )

    collected = collect(CC, chunks)
    assert collected == {
        "value": completion({"tool_calls": [cc_function_call(call_id, "get", '{"a":1}')]}, "tool_calls"),
        "warnings": warnings,
    }
    whole = response_envelope(collected["value"], CC, OR)
    assert whole == {"value": events[-1]["response"], "warnings": []}

    outs, flushed, chain_warnings = run_stream(CC, AM, chunks, flushes=1)
    am_events = [e for out in outs + flushed for e in out]
    message, _ = sdk_accumulate(am_events)
    assert message["content"] == [am_tool_block(call_id, "get", {"a": 1})]
    assert collect(AM, am_events)["value"] == response_envelope(collected["value"], CC, AM)["value"]
    # The stream carries no usage, which Anthropic needs: that is warned apart.
    assert [w for w in chain_warnings if w["field"] != "usage"] == warnings


def test_collector_lifecycle_errors():
    col = v.create_response_collector(CC)
    with pytest.raises(v.InvalidInputError, match="^cannot collect stream: no events received$"):
        col.finalize_json_str()
    with pytest.raises(v.InvalidInputError, match="^collector has already been finalized$"):
        col.finalize_json_str()
    with pytest.raises(v.InvalidInputError, match="^cannot feed events after finalize$"):
        col.feed_json_str(dumps(chunk({}, "stop")))
    with pytest.raises(v.SchemaValidationError, match="^invalid type: string"):
        col.feed_json_str('"not a chunk"')


def test_collector_refuses_malformed_chunk_and_goes_on():
    col = v.create_response_collector(CC)
    col.feed_json_str(dumps(chunk({"content": "A"})))
    for text, message_text in MALFORMED:
        assert raised(v.SchemaValidationError, col.feed_json_str, text) == message_text
    col.feed_json_str(dumps(chunk({"content": "B"}, "stop")))
    assert json.loads(col.finalize_json_str()) == {
        "value": completion({"content": "AB"}),
        "warnings": [],
    }
    with pytest.raises(v.InvalidInputError, match="^cannot feed events after finalize$"):
        col.feed_json_str(dumps(chunk({"content": "C"})))


def test_collector_failing_pushes_only_still_means_no_events():
    col = v.create_response_collector(CC)
    with pytest.raises(v.SchemaValidationError):
        col.feed_json_str("{}")
    with pytest.raises(v.InvalidInputError, match="^cannot collect stream: no events received$"):
        col.finalize_json_str()


# ---------------------------------------------------------------------------
# The recorded corpus

USAGE_DETAILS = [
    "usage.prompt_tokens_details.audio_tokens",
    "usage.completion_tokens_details.audio_tokens",
    "usage.completion_tokens_details.accepted_prediction_tokens",
    "usage.completion_tokens_details.rejected_prediction_tokens",
]
OPENAI_HEADER = ["system_fingerprint", "service_tier", "obfuscation"]

# file: (finish_reason, tool names, warning fields of the stream conversion, what finalized it)
CORPUS_EXPECTED = {
    "azure_prompt_filter_results.jsonl": (
        "stop",
        [],
        ["obfuscation", *USAGE_DETAILS],
        "last chunk",
    ),
    "deepseek_length.jsonl": ("length", [], ["system_fingerprint"], "last chunk"),
    "deepseek_reasoning_tool_call_split_args.jsonl": (
        "tool_calls",
        ["weather"],
        ["system_fingerprint"],
        "last chunk",
    ),
    "gateway_tool_call_index_starts_at_1.jsonl": ("tool_calls", ["read_file"], [], "flush"),
    "groq_tool_call_whole_args.jsonl": (
        "tool_calls",
        ["weather"],
        ["system_fingerprint"],
        "last chunk",
    ),
    "openai_text_include_usage.jsonl": ("stop", [], [*OPENAI_HEADER, *USAGE_DETAILS], "last chunk"),
    "openai_text_then_tool_call.jsonl": (
        "tool_calls",
        ["weather"],
        [*OPENAI_HEADER, *USAGE_DETAILS],
        "last chunk",
    ),
    "perplexity_citations.jsonl": ("stop", [], [], "last chunk"),
    "qwen_tool_call_empty_id_continuations.jsonl": ("tool_calls", ["weather"], [], "last chunk"),
    "xai_reasoning_tool_call_whole_args.jsonl": (
        "tool_calls",
        ["weather"],
        ["system_fingerprint", *USAGE_DETAILS],
        "last chunk",
    ),
}

# What the collected responses carry that the official SDK's ChatCompletion does not declare.
SDK_EXTRA_FIELDS = {
    "deepseek_reasoning_tool_call_split_args.jsonl": ["choices[0].message.reasoning_content"],
    "xai_reasoning_tool_call_whole_args.jsonl": ["choices[0].message.reasoning_content"],
}

STATUS_OF_FINISH = {"stop": "completed", "tool_calls": "completed", "length": "incomplete"}


def corpus_id(path):
    return os.path.basename(path)


def test_every_corpus_stream_has_expectations():
    assert sorted(map(corpus_id, STREAMS)) == sorted(CORPUS_EXPECTED)


def open_responses_summary(resp):
    output = resp["output"]
    return {
        "text": "".join(
            p["text"]
            for item in output
            if item["type"] == "message"
            for p in item["content"]
            if p["type"] == "output_text"
        ),
        "reasoning": "".join(
            s["text"] for item in output if item["type"] == "reasoning" for s in item["summary"]
        ),
        "calls": [
            (item["call_id"], item["name"], item["arguments"])
            for item in output
            if item["type"] == "function_call"
        ],
        "usage": resp.get("usage"),
    }


def chat_completions_summary(resp):
    msg = resp["choices"][0]["message"]
    usage = resp.get("usage")
    if usage is not None:
        usage = {
            "input_tokens": usage["prompt_tokens"],
            "output_tokens": usage["completion_tokens"],
            "total_tokens": usage["total_tokens"],
            "input_tokens_details": {
                "cached_tokens": (usage.get("prompt_tokens_details") or {}).get("cached_tokens", 0)
            },
            "output_tokens_details": {
                "reasoning_tokens": (usage.get("completion_tokens_details") or {}).get(
                    "reasoning_tokens", 0
                )
            },
        }
    return {
        "text": msg.get("content", ""),
        "reasoning": msg.get("reasoning_content", ""),
        "calls": [
            (c["id"], c["function"]["name"], c["function"]["arguments"])
            for c in msg.get("tool_calls", [])
        ],
        "usage": usage,
    }


@pytest.mark.parametrize("path", STREAMS, ids=corpus_id)
def test_corpus_stream_converts_and_both_collections_agree(path):
    finish, tool_names, warning_fields, finalized_by = CORPUS_EXPECTED[corpus_id(path)]
    lines = corpus_lines(path, skip_blank=True)

    conv = v.create_response_stream_converter(CC, OR)
    calls = [json.loads(conv.transform_json_str(line)) for line in lines]
    calls.append(json.loads(conv.flush_json_str()))
    events = [e for call_events in calls for e in call_events]
    assert [e["sequence_number"] for e in events] == list(range(len(events)))
    assert [e["type"] for e in events[:2]] == ["response.created", "response.in_progress"]
    terminals = [i for i, e in enumerate(events) if e["type"] in TERMINAL_EVENTS]
    assert terminals == [len(events) - 1]
    assert bool(calls[-1]) == (finalized_by == "flush")
    assert bool(calls[-2]) == (finalized_by == "last chunk")
    assert [w["field"] for w in json.loads(conv.take_warnings_json_str())] == warning_fields

    chat = collect(CC, lines)
    assert chat["warnings"] == []
    assert chat["value"]["choices"][0]["finish_reason"] == finish

    collector = v.create_response_collector(OR)
    for e in events:
        collector.feed_json_str(dumps(e))
    collected = json.loads(collector.finalize_json_str())
    assert collected["warnings"] == []
    assert collected["value"] == events[-1]["response"]
    assert collected["value"]["status"] == STATUS_OF_FINISH[finish]

    # Each call is announced with the name it finishes with.
    names = {
        kind: {e["output_index"]: e["item"]["name"] for e in events if e["type"] == kind and "name" in e["item"]}
        for kind in ("response.output_item.added", "response.output_item.done")
    }
    assert names["response.output_item.added"] == names["response.output_item.done"]

    chat_summary = chat_completions_summary(chat["value"])
    assert open_responses_summary(collected["value"]) == chat_summary
    assert [name for _, name, _ in chat_summary["calls"]] == tool_names


@pytest.mark.parametrize("path", STREAMS, ids=corpus_id)
def test_corpus_stream_same_output_however_driven(path):
    """Warnings drained after every call and a refused chunk before every real one change
    neither the events (to the byte) nor the warnings."""
    lines = corpus_lines(path, skip_blank=True)

    plain = v.create_response_stream_converter(CC, OR)
    plain_texts = [plain.transform_json_str(line) for line in lines] + [plain.flush_json_str()]
    plain_warnings = json.loads(plain.take_warnings_json_str())

    conv = v.create_response_stream_converter(CC, OR)
    texts, warnings = [], []
    for line in lines:
        with pytest.raises(v.SchemaValidationError, match="^missing field `choices`$"):
            conv.transform_json_str(line.replace('"choices"', '"choices_"', 1))
        warnings += json.loads(conv.take_warnings_json_str())
        texts.append(conv.transform_json_str(line))
        warnings += json.loads(conv.take_warnings_json_str())
    texts.append(conv.flush_json_str())
    warnings += json.loads(conv.take_warnings_json_str())

    assert texts == plain_texts
    assert warnings == plain_warnings


def sdk_extra_fields(model, path=""):
    """Dotted paths of the keys a validated SDK model kept without declaring them."""
    from pydantic import BaseModel

    found = []
    if isinstance(model, BaseModel):
        found += [f"{path}{key}" for key in (model.model_extra or {})]
        for name in type(model).model_fields:
            found += sdk_extra_fields(getattr(model, name), f"{path}{name}.")
    elif isinstance(model, list):
        for i, element in enumerate(model):
            found += sdk_extra_fields(element, f"{path[:-1]}[{i}].")
    return found


def validate_with_sdk(value):
    from openai.types.chat import ChatCompletion

    model = ChatCompletion.model_validate(value)
    assert model.model_dump(mode="json", exclude_unset=True) == value
    return sdk_extra_fields(model)


@pytest.mark.parametrize("path", STREAMS, ids=corpus_id)
def test_corpus_collected_response_validates_with_openai_sdk(path):
    value = collect(CC, corpus_lines(path, skip_blank=True))["value"]
    assert validate_with_sdk(value) == SDK_EXTRA_FIELDS.get(corpus_id(path), [])


def test_constructed_collected_response_validates_with_openai_sdk():
    value = collect(
        CC,
        [
            chunk({"role": "assistant", "reasoning_content": "r", "refusal": "no"}),
            chunk(
                tools(
                    call(0, id="k", type="custom", custom={"name": "grep", "input": "a"}),
                    call(1, id="f", function={"name": "get", "arguments": "{}"}),
                )
            ),
            chunk({}, "tool_calls", usage={**USAGE, "prompt_tokens_details": {"cached_tokens": 1}}),
        ],
    )["value"]
    assert validate_with_sdk(value) == ["choices[0].message.reasoning_content"]
