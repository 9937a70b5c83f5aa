"""Chat Completions chunks made from elsewhere: Open Responses event streams converted
into chunks, and whole Chat Completions responses decomposed into chunks. Checked on
constructed cases, with the official OpenAI SDK's chunk model and stream accumulator,
and on the recorded corpus."""

import collections
import copy
import json
import os

import pytest
from openai import LengthFinishReasonError
from openai.lib.streaming.chat import ChatCompletionStreamState
from openai.types.chat import ChatCompletionChunk

import _vantorel as v
import helpers
from helpers import (
    CC,
    CHAT_ID,
    FILE_CITATION,
    FILE_SEARCH_TOOL,
    OR,
    UNKNOWN_EVENT,
    cc_function_call,
    changed,
    chat_chunk,
    chat_completion,
    chunk_choice,
    collect,
    content_event,
    corpus_files,
    custom_call_item,
    decompose,
    drop_path,
    dumps,
    event,
    function_call_item,
    item_event,
    open_response,
    output_item_event,
    raised,
    recorded_responses,
    response_envelope,
    run_stream,
    warning,
)

OR_STREAMS = corpus_files("responses/*.jsonl")

# ---------------------------------------------------------------------------
# Open Responses events into chunks

NO_HEADER = warning(
    "response",
    "dropped",
    "emitting Chat Completions stream chunk before response header was observed; "
    "id/model/created may be unset",
)
NO_TERMINAL = warning(
    "response",
    "dropped",
    "stream ended without terminal Open Responses event; final Chat Completions "
    "finish_reason was not emitted",
)
NOT_IN_STREAMING = "not supported in Chat Completions streaming"
ARGS_SYNTHESIZED = warning(
    "function_call_arguments.item_id",
    "added",
    "function call arguments delta arrived before tool-call prelude; synthesized tool-call index",
)
INPUT_SYNTHESIZED = warning(
    "custom_tool_call_input.item_id",
    "added",
    "custom tool call input delta arrived before tool-call prelude; synthesized tool-call index",
)
CONFLICT = "inline tool call arguments conflicted with previously emitted argument deltas"
ROLE = {"role": "assistant"}

DEFAULT_STATUS = {
    "created": "in_progress",
    "queued": "queued",
    "in_progress": "in_progress",
    "completed": "completed",
    "failed": "failed",
    "incomplete": "incomplete",
}


def response(status, rid="resp_1", model="m1", created=7, **extra):
    return open_response((), status, id=rid, created_at=created, model=model, **extra)


def lifecycle(kind, status=None, **resp):
    return helpers.lifecycle(kind, response(status or DEFAULT_STATUS[kind], **resp))


def item_added(item):
    return output_item_event("added", 0, item)


def part_added(part):
    return content_event("content_part.added", "msg_1", 0, 0, part=part)


def text_delta(delta, logprobs=(), **extra):
    return content_event(
        "output_text.delta", "msg_1", 0, 0, delta=delta, logprobs=list(logprobs), **extra
    )


def args_delta(item_id, delta, **extra):
    return item_event("function_call_arguments.delta", item_id, 0, delta=delta, **extra)


def input_delta(item_id, delta, **extra):
    return item_event("custom_tool_call_input.delta", item_id, 0, delta=delta, **extra)


def summary_delta(delta, **extra):
    return item_event(
        "reasoning_summary_text.delta", "rs_1", 0, summary_index=0, delta=delta, **extra
    )


def reasoning_delta(kind, delta, **extra):
    return event(kind, item_id="rs_1", output_index=0, content_index=0, delta=delta, **extra)


def refusal_delta(delta, **extra):
    return content_event("refusal.delta", "msg_1", 0, 0, delta=delta, **extra)


def function_call(arguments="", item_id="fc_1", call_id="call_1", name="get"):
    return function_call_item(item_id, call_id, name, arguments, "in_progress")


def custom_call(input_text="", item_id="ctc_1", call_id="call_2", name="run"):
    return custom_call_item(item_id, call_id, name, input_text, "in_progress")


def message_item(role="assistant"):
    return helpers.message_item("msg_1", status="in_progress", role=role)


def chunk(
    delta=None, finish=None, rid="resp_1", model="m1", created=7, tier=None, obfuscation=None
):
    extra = {"service_tier": tier, "obfuscation": obfuscation}
    return chat_chunk(
        [chunk_choice(delta or {}, finish)],
        id=rid,
        created=created,
        model=model,
        **{k: x for k, x in extra.items() if x is not None},
    )


def usage_chunk(usage, **header):
    out = chunk(**header)
    out["choices"] = []
    out["usage"] = usage
    return out


def tool_delta(index, **fields):
    return {"tool_calls": [{"index": index, **fields}]}


def chunks_of_source(source, events):
    outs, _, warnings = run_stream(source, CC, events)
    return [c for out in outs for c in out], warnings


def chunks_of(events):
    return chunks_of_source(OR, events)


def test_plain_text_stream_event_by_event():
    usage = {"input_tokens": 5, "output_tokens": 2, "total_tokens": 7}
    events = [
        lifecycle("created"),
        item_added(message_item()),
        part_added({"type": "output_text", "text": "", "annotations": [], "logprobs": []}),
        text_delta("A"),
        text_delta("B"),
        event(
            "response.output_text.done",
            item_id="msg_1",
            output_index=0,
            content_index=0,
            text="AB",
        ),
        event(
            "response.content_part.done",
            item_id="msg_1",
            output_index=0,
            content_index=0,
            part={"type": "output_text", "text": "AB"},
        ),
        event("response.output_item.done", output_index=0, item=message_item()),
        lifecycle("completed", usage=usage),
    ]
    outs, flushed, warnings = run_stream(OR, CC, events, flushes=1)
    assert outs == [
        [],
        [],
        [],
        [chunk(ROLE), chunk({"content": "A"})],
        [chunk({"content": "B"})],
        [],
        [],
        [],
        [
            chunk(finish="stop"),
            usage_chunk({"completion_tokens": 2, "prompt_tokens": 5, "total_tokens": 7}),
        ],
    ]
    assert flushed == [[]]
    assert warnings == []


def test_chunks_before_the_header_carry_empty_header_fields_and_warn_once():
    outs, _, warnings = run_stream(
        OR, CC, [text_delta("A"), text_delta("B"), lifecycle("created"), text_delta("C")]
    )
    empty = {"rid": "", "model": "", "created": 0}
    assert outs == [
        [chunk(ROLE, **empty), chunk({"content": "A"}, **empty)],
        [chunk({"content": "B"}, **empty)],
        [],
        [chunk({"content": "C"})],
    ]
    assert warnings == [NO_HEADER]


def test_announced_function_call_then_argument_deltas():
    chunks, warnings = chunks_of(
        [
            lifecycle("created"),
            item_added(function_call()),
            args_delta("fc_1", "P"),
            args_delta("fc_1", "Q"),
            lifecycle("completed"),
        ]
    )
    assert chunks == [
        chunk(ROLE),
        chunk(
            tool_delta(0, id="call_1", type="function", function={"name": "get", "arguments": ""})
        ),
        chunk(tool_delta(0, function={"arguments": "P"})),
        chunk(tool_delta(0, function={"arguments": "Q"})),
        chunk(finish="tool_calls"),
    ]
    assert warnings == []


# A call's first chunk carries its id even when empty, as the whole response does: the SDK
# then holds "" rather than None, and the client sends back an id, not null.
@pytest.mark.parametrize("announced", [True, False], ids=["added", "done_only"])
def test_an_empty_call_id_goes_out_as_the_whole_route_gives_it(announced):
    done_item = dict(function_call("{}", call_id=""), status="completed")
    events = [lifecycle("created"), *([item_added(function_call(call_id=""))] if announced else []),
              event("response.output_item.done", output_index=0, item=done_item),
              lifecycle("completed")]
    chunks, warnings = chunks_of(events)
    assert [c["choices"][0]["delta"]["tool_calls"][0].get("id") for c in chunks
            if c["choices"] and "tool_calls" in c["choices"][0]["delta"]][0] == ""
    state = ChatCompletionStreamState()
    for c in chunks:
        state.handle_chunk(ChatCompletionChunk.model_validate(c))
    whole = response_envelope(whole_output([done_item]), OR, CC)["value"]
    assert [c.id for c in state.current_completion_snapshot.choices[0].message.tool_calls] == [
        c["id"] for c in whole["choices"][0]["message"]["tool_calls"]] == [""]
    assert warnings == []


# Deltas '{"a"' and ':1' stream first; then the item is announced carrying its
# arguments whole. A second announcement with the full text shows what was
# counted as streamed.
@pytest.mark.parametrize(
    "inline, function_delta, second_function_delta, extra_warnings",
    [
        ('{"a":1', {"name": "get"}, {"name": "get", "arguments": "}"}, []),
        ('{"a":1}', {"name": "get", "arguments": "}"}, {"name": "get"}, []),
        ('{"a"', {"name": "get"}, {"name": "get", "arguments": "}"}, []),
        ("", {"name": "get", "arguments": ""}, {"name": "get", "arguments": "}"}, []),
        (
            '{"b":2}',
            {"name": "get"},
            {"name": "get", "arguments": "}"},
            [warning("function_call.arguments", "dropped", CONFLICT)],
        ),
    ],
    ids=["equal", "extends", "shorter", "empty", "conflict"],
)
def test_inline_arguments_are_reconciled_with_streamed_deltas(
    inline, function_delta, second_function_delta, extra_warnings
):
    outs, _, warnings = run_stream(
        OR,
        CC,
        [
            lifecycle("created"),
            args_delta("fc_1", '{"a"'),
            args_delta("fc_1", ":1"),
            item_added(function_call(inline)),
            item_added(function_call('{"a":1}')),
        ],
    )
    header = {"id": "call_1", "type": "function"}
    assert outs == [
        [],
        [chunk(ROLE), chunk(tool_delta(0, function={"arguments": '{"a"'}))],
        [chunk(tool_delta(0, function={"arguments": ":1"}))],
        [chunk(tool_delta(0, **header, function=function_delta))],
        [chunk(tool_delta(0, **header, function=second_function_delta))],
    ]
    assert warnings == [ARGS_SYNTHESIZED, *extra_warnings]


def test_custom_tool_calls_share_the_indexes_and_reconcile_their_input():
    outs, _, warnings = run_stream(
        OR,
        CC,
        [
            lifecycle("created"),
            input_delta("ctc_1", "ls", obfuscation="ob"),
            item_added(custom_call("rm")),
            item_added(function_call('{"x":1}', item_id="fc_9")),
            input_delta("ctc_1", " -l"),
            lifecycle("completed"),
        ],
    )
    assert outs == [
        [],
        [chunk(ROLE), chunk(tool_delta(0, custom={"input": "ls"}), obfuscation="ob")],
        [chunk(tool_delta(0, id="call_2", type="custom", custom={"name": "run"}))],
        [
            chunk(
                tool_delta(
                    1,
                    id="call_1",
                    type="function",
                    function={"name": "get", "arguments": '{"x":1}'},
                )
            )
        ],
        [chunk(tool_delta(0, custom={"input": " -l"}))],
        [chunk(finish="tool_calls")],
    ]
    assert warnings == [
        INPUT_SYNTHESIZED,
        warning("custom_tool_call.input", "dropped", CONFLICT),
    ]


def test_tool_call_indexes_follow_item_ids_in_order_of_first_appearance():
    chunks, warnings = chunks_of(
        [
            lifecycle("created"),
            item_added(function_call(item_id="fc_a", call_id="same")),
            item_added(function_call(item_id="fc_b", call_id="same", name="")),
            args_delta("fc_c", "x"),
            args_delta("fc_b", "y"),
            item_added(function_call(item_id="fc_a", call_id="")),
        ]
    )
    assert chunks == [
        chunk(ROLE),
        chunk(tool_delta(0, id="same", type="function", function={"name": "get", "arguments": ""})),
        chunk(tool_delta(1, id="same", type="function", function={"arguments": ""})),
        chunk(tool_delta(2, function={"arguments": "x"})),
        chunk(tool_delta(1, function={"arguments": "y"})),
        chunk(tool_delta(0, type="function", function={"name": "get", "arguments": ""})),
    ]
    assert warnings == [ARGS_SYNTHESIZED]


def test_arguments_only_in_the_done_events_are_streamed_once():
    done_item = dict(function_call('{"a":1}'), status="completed")
    outs, _, warnings = run_stream(
        OR,
        CC,
        [
            lifecycle("created"),
            item_added(function_call()),
            event(
                "response.function_call_arguments.done",
                item_id="fc_1",
                output_index=0,
                arguments='{"a":1}',
            ),
            event("response.output_item.done", output_index=0, item=done_item),
        ],
        flushes=1,
    )
    assert outs == [
        [],
        [
            chunk(ROLE),
            chunk(
                tool_delta(
                    0, id="call_1", type="function", function={"name": "get", "arguments": ""}
                )
            ),
        ],
        [chunk(tool_delta(0, function={"arguments": '{"a":1}'}))],
        [],
    ]
    assert warnings == [NO_TERMINAL]


def item_done(item):
    return output_item_event("done", 0, dict(item, status="completed"))


DONE_DIFFERS = "done text differs from the streamed deltas; the deltas are kept"
HEAD = {"id": "call_1", "type": "function"}


# A call announced with the first pieces of its name; its done item holds the whole name.
# A call the done item is the first to show opens there.
@pytest.mark.parametrize(
    "announce, done, expected, warnings",
    [
        (
            [item_added(function_call(name="get_"))],
            function_call(name="get_weather"),
            [tool_delta(0, function={"name": "weather"})],
            [],
        ),
        (
            [item_added(function_call(name=""))],
            function_call(name="get"),
            [tool_delta(0, function={"name": "get"})],
            [],
        ),
        (
            [args_delta("fc_1", "{}")],
            function_call("{}", name="get"),
            [tool_delta(0, **HEAD, function={"name": "get", "arguments": ""})],
            [ARGS_SYNTHESIZED],
        ),
        ([item_added(function_call(name="get"))], function_call(name="get"), [], []),
        (
            [item_added(function_call(name="get_weather"))],
            function_call(name="get"),
            [],
            [changed("function_call.name", DONE_DIFFERS)],
        ),
        (
            [item_added(function_call(name="get_"))],
            function_call(name="put_weather"),
            [],
            [changed("function_call.name", DONE_DIFFERS)],
        ),
        (
            [],
            function_call(name="get"),
            [ROLE, tool_delta(0, **HEAD, function={"name": "get", "arguments": ""})],
            [],
        ),
        (
            [item_added(function_call(name="get_"))],
            function_call(name="get_w", item_id="fc_2"),
            [tool_delta(1, **HEAD, function={"name": "get_w", "arguments": ""})],
            [],
        ),
        (
            [item_added(custom_call(name="ru"))],
            custom_call(name="run"),
            [tool_delta(0, custom={"name": "n"})],
            [],
        ),
        (
            [],
            custom_call("ls", name="run"),
            [
                ROLE,
                tool_delta(0, id="call_2", type="custom", custom={"name": "run", "input": "ls"}),
            ],
            [],
        ),
    ],
    ids=[
        "extends",
        "announced-nameless",
        "known-by-deltas",
        "equal",
        "shorter",
        "differs",
        "never-announced",
        "other-item",
        "custom",
        "custom-never-announced",
    ],
)
def test_the_rest_of_a_name_goes_out_with_the_done_item(announce, done, expected, warnings):
    events = [lifecycle("created"), *announce, item_done(done), item_done(done)]
    outs, _, got = run_stream(OR, CC, events)
    # Only the first done event has news; the second finds the call whole.
    assert outs[-2:] == [[chunk(delta) for delta in expected], []]
    assert got == warnings


# ---------------------------------------------------------------------------
# Text a server sends whole in the done events. A client of the chunks ends with what
# the whole response gives: the part's rest goes out once, at the first done event that
# shows it.

TEXT = "Hello"
PartKind = collections.namedtuple(
    "PartKind", "added delta done_events done_item chunk_delta field"
)


def reasoning_item(summary=(), content=None):
    item = {"type": "reasoning", "id": "rs_1", "summary": list(summary)}
    return item if content is None else dict(item, content=list(content))


def summary_event(kind, **fields):
    return item_event(kind, "rs_1", 0, summary_index=0, **fields)


def tool_call_part(added, delta, done_kind, text_key, payload_key):
    item_id = added["id"]
    return PartKind(
        added,
        lambda d: delta(item_id, d),
        lambda t: [item_event(done_kind, item_id, 0, **{text_key: t})],
        lambda t: dict(added, status="completed", **{text_key: t}),
        lambda p: tool_delta(0, **{payload_key: {text_key: p}}),
        f"{added['type']}.{text_key}",
    )


def refusal_part(text):
    return {"type": "refusal", "refusal": text}


PART_KINDS = {
    "output_text": PartKind(
        message_item(),
        text_delta,
        lambda t: [
            content_event("output_text.done", "msg_1", 0, 0, text=t, logprobs=[]),
            content_event("content_part.done", "msg_1", 0, 0, part=helpers.output_text(t)),
        ],
        lambda t: helpers.message_item("msg_1", [helpers.output_text(t)]),
        lambda p: {"content": p},
        "output_text.text",
    ),
    "refusal": PartKind(
        message_item(),
        refusal_delta,
        lambda t: [
            content_event("refusal.done", "msg_1", 0, 0, refusal=t),
            content_event("content_part.done", "msg_1", 0, 0, part=refusal_part(t)),
        ],
        lambda t: helpers.message_item("msg_1", [refusal_part(t)]),
        lambda p: {"refusal": p},
        "refusal.refusal",
    ),
    "summary_text": PartKind(
        reasoning_item(),
        lambda d: summary_event("reasoning_summary_text.delta", delta=d),
        lambda t: [
            summary_event("reasoning_summary_text.done", text=t),
            summary_event("reasoning_summary_part.done", part={"type": "summary_text", "text": t}),
        ],
        lambda t: reasoning_item([{"type": "summary_text", "text": t}]),
        lambda p: {"reasoning_content": p},
        "summary_text.text",
    ),
    "reasoning_text": PartKind(
        reasoning_item(content=[]),
        lambda d: reasoning_delta("response.reasoning_text.delta", d),
        lambda t: [
            content_event("reasoning_text.done", "rs_1", 0, 0, text=t),
            content_event(
                "content_part.done", "rs_1", 0, 0, part={"type": "reasoning_text", "text": t}
            ),
        ],
        lambda t: reasoning_item(content=[{"type": "reasoning_text", "text": t}]),
        lambda p: {"reasoning_content": p},
        "reasoning_text.text",
    ),
    "function_call_arguments": tool_call_part(
        function_call(), args_delta, "function_call_arguments.done", "arguments", "function"
    ),
    "custom_tool_call_input": tool_call_part(
        custom_call(), input_delta, "custom_tool_call_input.done", "input", "custom"
    ),
}

# The deltas sent, whether the part's done events come before its done item, and the
# rest that goes out (at the first done event, else at the done item).
DONE_SCENARIOS = {
    "done-only": ([], True, TEXT),
    "item-only": ([], False, TEXT),
    "whole-deltas": (["Hel", "lo"], True, None),
    "extends": (["Hel"], True, "lo"),
    "extends-at-item": (["Hel"], False, "lo"),
    "differs": (["Bye"], True, None),
}


def whole_output(output):
    """The whole response of the events' header with this output."""
    return open_response(output, id="resp_1", created_at=7, model="m1")


def without_role(out):
    return [c for c in out if c != chunk(ROLE)]


@pytest.mark.parametrize("scenario", DONE_SCENARIOS)
@pytest.mark.parametrize("kind", PART_KINDS)
def test_a_done_text_sends_what_the_deltas_did_not(kind, scenario):
    part = PART_KINDS[kind]
    deltas, with_done_events, rest = DONE_SCENARIOS[scenario]
    done_item = part.done_item(TEXT)
    done_events = part.done_events(TEXT) if with_done_events else []
    events = [
        lifecycle("created"),
        item_added(part.added),
        *(part.delta(d) for d in deltas),
        *done_events,
        output_item_event("done", 0, done_item),
        helpers.lifecycle("completed", whole_output([done_item])),
    ]
    outs, _, warnings = run_stream(OR, CC, events)

    # Every done event after the first, and the done item after them, finds the part whole.
    after_deltas = [without_role(out) for out in outs[2 + len(deltas) : -1]]
    expected = [[] for _ in after_deltas]
    if rest is not None:
        expected[0] = [chunk(part.chunk_delta(rest))]
    assert after_deltas == expected
    if scenario == "differs":
        # The deltas stand; the contradiction is told once, however many done events repeat it.
        assert warnings == [changed(part.field, DONE_DIFFERS)]
        return
    assert warnings == []
    chunks = [c for out in outs for c in out]
    whole = response_envelope(whole_output([done_item]), OR, CC)["value"]
    assert collect(CC, chunks)["value"] == whole
    if kind != "custom_tool_call_input":  # outside the SDK's chunk model
        assert sdk_accumulate(chunks) == sdk_view(whole)


def msg(item_id, *parts):
    return helpers.message_item(item_id, parts)


def summaries(item_id, *texts, content=None):
    item = {
        "type": "reasoning",
        "id": item_id,
        "summary": [{"type": "summary_text", "text": t} for t in texts],
    }
    if content is not None:
        item["content"] = [{"type": "reasoning_text", "text": t} for t in content]
    return item


OT = helpers.output_text

# Separate parts of one text are joined as the whole response joins them: a line feed
# between message items, between refusal parts and between reasoning parts; the parts
# of one message item's content run on.
JOINED_OUTPUTS = {
    "two-messages": ([msg("m1", OT("A")), msg("m2", OT("B"))], {"content": "A\nB"}),
    "one-message-two-parts": ([msg("m1", OT("A"), OT("B"))], {"content": "AB"}),
    "empty-part-first": (
        [msg("m1", OT("A")), msg("m2", OT(""), OT("B"))],
        {"content": "A\nB"},
    ),
    "two-refusals": (
        [msg("m1", refusal_part("R1"), refusal_part("R2"))],
        {"refusal": "R1\nR2"},
    ),
    "two-summary-parts": ([summaries("r1", "S1", "S2")], {"reasoning_content": "S1\nS2"}),
    "summary-then-text": (
        [summaries("r1", "S1", content=["T1"])],
        {"reasoning_content": "S1\nT1"},
    ),
    "two-reasoning-items": (
        [summaries("r1", "S1"), summaries("r2", "S2")],
        {"reasoning_content": "S1\nS2"},
    ),
    "everything": (
        [
            summaries("r1", "S"),
            msg("m1", OT("A"), refusal_part("R")),
            function_call_item("fc_1", "call_1", "get", '{"a":1}'),
            msg("m2", OT("B")),
        ],
        {
            "content": "A\nB",
            "refusal": "R",
            "reasoning_content": "S",
            "tool_calls": [cc_function_call("call_1", "get", '{"a":1}')],
        },
    ),
}

# Which events of the decomposed stream a server sends: all, none of the deltas, or only
# the done items.
STREAM_FORMS = {
    "deltas": lambda kind: True,
    "done-events": lambda kind: not kind.endswith(".delta"),
    "done-items": lambda kind: (
        not kind.endswith((".delta", "text.done", "part.done"))
        and kind not in {"response.refusal.done", "response.reasoning.done"}
    ),
}


@pytest.mark.parametrize("form", STREAM_FORMS)
@pytest.mark.parametrize("name", JOINED_OUTPUTS)
def test_collected_texts_join_as_the_whole_route(name, form):
    output, message = JOINED_OUTPUTS[name]
    resp = whole_output(output)
    events = [e for e in decompose(resp, OR)["value"] if STREAM_FORMS[form](e["type"])]
    chunks, _ = chunks_of(events)
    whole = response_envelope(resp, OR, CC)["value"]
    assert whole["choices"][0]["message"] == {"role": "assistant", **message}
    assert collect(CC, chunks)["value"] == whole
    assert sdk_accumulate(chunks) == sdk_view(whole)


@pytest.mark.parametrize(
    "kind, status, extra, finish",
    [
        ("completed", "completed", {}, "stop"),
        ("completed", "incomplete", {}, "length"),
        (
            "incomplete",
            "incomplete",
            {"incomplete_details": {"reason": "max_output_tokens"}},
            "length",
        ),
        (
            "failed",
            "failed",
            {"error": {"code": "content_filter", "message": "no"}},
            "content_filter",
        ),
        ("failed", "failed", {"error": {"code": "Content_Filter", "message": "no"}}, "error"),
        ("failed", "failed", {}, "error"),
        ("completed", "failed", {}, "error"),
        ("failed", "completed", {}, "stop"),
        ("completed", "in_progress", {}, "stop"),
        ("incomplete", "queued", {}, "stop"),
        (
            "completed",
            "completed",
            {"output": [dict(function_call(), status="completed")]},
            "tool_calls",
        ),
        (
            "completed",
            "completed",
            {"output": [dict(custom_call(), status="completed")]},
            "tool_calls",
        ),
        (
            "incomplete",
            "incomplete",
            {"output": [dict(function_call(), status="completed")]},
            "length",
        ),
        ("incomplete", "incomplete", {"incomplete_details": {"reason": "stop_sequence"}}, "stop"),
        ("incomplete", "incomplete", {"incomplete_details": {"reason": "pause_turn"}}, "length"),
        (
            "incomplete",
            "incomplete",
            {"incomplete_details": {"reason": "content_filter"}},
            "content_filter",
        ),
    ],
)
def test_finish_reason_follows_the_status_of_the_carried_response(kind, status, extra, finish):
    event_value = lifecycle(kind, status)
    event_value["response"].update(extra)
    outs, flushed, warnings = run_stream(OR, CC, [event_value], flushes=1)
    assert outs == [[chunk(ROLE), chunk(finish=finish)]]
    assert flushed == [[]]
    # A chunk cannot carry the error object: it is dropped with a word.
    error = extra.get("error")
    assert warnings == (
        [
            warning(
                "error",
                "dropped",
                f"not supported in Chat Completions streaming: {error['code']}: no",
            )
        ]
        if error
        else []
    )


# A tool the client parses strictly: with it, openai's stream helper raises on a length finish.
STRICT_TOOL = {
    "type": "function",
    "function": {
        "name": "f",
        "parameters": {"type": "object", "properties": {}, "required": [], "additionalProperties": False},
        "strict": True,
    },
}


@pytest.mark.parametrize(
    "stop_reason, finish",
    [("stop_sequence", "stop"), ("end_turn", "stop"), ("max_tokens", "length"), ("pause_turn", "length")],
)
def test_an_anthropic_stop_sequence_is_a_stop_in_chat_completions(stop_reason, finish):
    """The answer ended where the client asked: not cut, whole or streamed."""
    whole = response_envelope(
        helpers.am_response([helpers.am_text("a")], stop_reason=stop_reason, stop_sequence="END"),
        helpers.AM,
        CC,
    )["value"]
    assert whole["choices"][0]["finish_reason"] == finish
    events = [
        helpers.am_start(),
        *helpers.am_block_events(helpers.am_text(), 0, ("text_delta", {"text": "a"})),
        helpers.am_message_delta(stop_reason, {"output_tokens": 2}, stop_sequence="END"),
        helpers.AM_STOP,
    ]
    chunks, _ = chunks_of_source(helpers.AM, events)
    collected = collect(CC, chunks)["value"]["choices"][0]
    assert (collected["message"]["content"], collected["finish_reason"]) == ("a", finish)
    state = ChatCompletionStreamState(input_tools=[STRICT_TOOL])

    def accumulate():
        for c in chunks:
            state.handle_chunk(ChatCompletionChunk.model_validate(c))
        return state.current_completion_snapshot.choices[0]

    if finish == "length":
        with pytest.raises(LengthFinishReasonError):
            accumulate()
    else:
        choice = accumulate()
        assert (choice.message.content, choice.finish_reason) == ("a", finish)


@pytest.mark.parametrize(
    "details, expected",
    [
        ({}, {}),
        (
            {"input_tokens_details": {"cached_tokens": 3}},
            {"prompt_tokens_details": {"cached_tokens": 3}},
        ),
        (
            {"input_tokens_details": {"cached_tokens": 3, "cache_write_tokens": 4}},
            {"prompt_tokens_details": {"cached_tokens": 3, "cache_write_tokens": 4}},
        ),
        (
            {"output_tokens_details": {"reasoning_tokens": 6}},
            {"completion_tokens_details": {"reasoning_tokens": 6}},
        ),
    ],
)
def test_usage_chunk_maps_the_token_counts(details, expected):
    usage = {"input_tokens": 10, "output_tokens": 20, "total_tokens": 31, **details}
    outs, _, _ = run_stream(OR, CC, [lifecycle("completed", usage=usage, service_tier="priority")])
    assert outs[0][-1] == usage_chunk(
        {"completion_tokens": 20, "prompt_tokens": 10, "total_tokens": 31, **expected},
        tier="priority",
    )


@pytest.mark.parametrize(
    "code, shown",
    [("rate_limited", "rate_limited"), (None, "unknown")],
)
def test_error_event_finishes_with_error(code, shown):
    error = {"message": "slow down", "param": "p"}
    if code is not None:
        error["code"] = code
    outs, flushed, warnings = run_stream(
        OR, CC, [lifecycle("created"), event("error", **error)], flushes=1
    )
    assert outs == [[], [chunk(ROLE), chunk(finish="error")]]
    assert flushed == [[]]
    assert warnings == [
        warning(
            "error",
            "changed",
            f'Open Responses error event ({shown}) surfaced as finish_reason="error": slow down',
        )
    ]


@pytest.mark.parametrize(
    "fields, shown",
    [
        # As the dialect and real servers send it: everything nested, its type not kept.
        ({"error": {"type": "t", "code": "quota", "message": "n", "param": None}}, "(quota) "
         'surfaced as finish_reason="error": n'),
        # A top-level message wins, and then nothing nested is taken.
        ({"message": "m", "error": {"code": "c", "message": "n"}}, '(unknown) surfaced as '
         'finish_reason="error": m'),
        # Without one, the nested fields fill in what the top level lacks.
        ({"code": "tc", "error": {"code": "c", "message": "n"}}, '(tc) surfaced as '
         'finish_reason="error": n'),
    ],
)
def test_error_event_details_may_be_nested(fields, shown):
    _, _, warnings = run_stream(OR, CC, [lifecycle("created"), event("error", **fields)])
    assert warnings == [warning("error", "changed", "Open Responses error event " + shown)]


@pytest.mark.parametrize(
    "fields", [{"error": {"code": "c"}}, {"error": "m"}, {"error": {"message": 1}}]
)
def test_error_event_without_any_message_is_refused(fields):
    converter = v.create_response_stream_converter(OR, CC)
    text = dumps(event("error", 1, **fields))
    assert raised(v.SchemaValidationError, converter.transform_json_str, text) == (
        "missing field `message`"
    )


def test_stream_beginning_with_an_error_warns_about_the_header_after_the_error():
    outs, _, warnings = run_stream(OR, CC, [event("error", code="c", message="m")])
    empty = {"rid": "", "model": "", "created": 0}
    assert outs == [[chunk(ROLE, **empty), chunk(finish="error", **empty)]]
    assert warnings == [
        warning(
            "error",
            "changed",
            'Open Responses error event (c) surfaced as finish_reason="error": m',
        ),
        NO_HEADER,
    ]


def test_unrecognised_events_only():
    outs, flushed, warnings = run_stream(
        OR,
        CC,
        [{"type": "response.image_generation_call.partial_image"}, {"type": "ping", "x": 1}],
        flushes=1,
    )
    assert outs == [[], []]
    assert flushed == [[]]
    assert warnings == [UNKNOWN_EVENT, UNKNOWN_EVENT]


def test_stream_without_terminal_event_warns_at_every_finish():
    outs, flushed, warnings = run_stream(OR, CC, [lifecycle("created"), text_delta("A")], flushes=2)
    assert outs == [[], [chunk(ROLE), chunk({"content": "A"})]]
    assert flushed == [[], []]
    assert warnings == [NO_TERMINAL, NO_TERMINAL]


def test_two_terminal_events_give_two_finish_chunks_and_one_role_chunk():
    usage = {"input_tokens": 1, "output_tokens": 1, "total_tokens": 2}
    plain = {"completion_tokens": 1, "prompt_tokens": 1, "total_tokens": 2}
    outs, _, warnings = run_stream(
        OR,
        CC,
        [
            lifecycle("completed", usage=usage),
            lifecycle("incomplete", usage=usage, rid="resp_2"),
            text_delta("late"),
        ],
    )
    assert outs == [
        [chunk(ROLE), chunk(finish="stop"), usage_chunk(plain)],
        [chunk(finish="length"), usage_chunk(plain)],
        [chunk({"content": "late"})],
    ]
    assert warnings == []


def test_header_is_fixed_by_the_first_response_and_tier_follows_the_latest():
    outs, _, warnings = run_stream(
        OR,
        CC,
        [
            lifecycle("created", service_tier="auto"),
            text_delta("A"),
            lifecycle("in_progress", rid="resp_2", model="m2", created=9, service_tier="flex"),
            text_delta("B"),
            lifecycle("in_progress", rid="resp_3"),
            text_delta("C"),
        ],
    )
    assert outs == [
        [],
        [chunk(ROLE, tier="auto"), chunk({"content": "A"}, tier="auto")],
        [],
        [chunk({"content": "B"}, tier="flex")],
        [],
        [chunk({"content": "C"}, tier="flex")],
    ]
    assert warnings == []


@pytest.mark.parametrize(
    "item, warnings",
    [
        (message_item(), []),
        (
            message_item("user"),
            [
                warning(
                    "role",
                    "dropped",
                    "non-assistant output message role is not valid in Chat Completions streaming",
                )
            ],
        ),
        (
            {
                "type": "function_call_output",
                "id": "o",
                "call_id": "c",
                "output": "x",
                "status": "completed",
            },
            [
                warning(
                    "function_call_output",
                    "dropped",
                    "not valid in Chat Completions streaming output",
                )
            ],
        ),
        (
            {
                "type": "custom_tool_call_output",
                "id": "o",
                "call_id": "c",
                "output": "x",
                "status": "completed",
            },
            [
                warning(
                    "custom_tool_call_output",
                    "dropped",
                    "not valid in Chat Completions streaming output",
                )
            ],
        ),
        ({"type": "reasoning", "id": "rs", "summary": []}, []),
        (
            {"type": "web_search_call", "id": "ws", "status": "in_progress"},
            [warning("web_search_call", "dropped", NOT_IN_STREAMING)],
        ),
        (
            {"type": "tool_search_call", "id": "ts", "arguments": {}, "status": "completed"},
            [warning("tool_search_call", "dropped", NOT_IN_STREAMING)],
        ),
        (
            {"type": "tool_search_output", "id": "to", "tools": [], "status": "completed"},
            [warning("tool_search_output", "dropped", NOT_IN_STREAMING)],
        ),
        (
            {"type": "image_generation_call", "id": "ig"},
            [warning("output_item.type", "dropped", "unknown Open Responses output item dropped")],
        ),
    ],
    ids=lambda x: (
        x["type"] + ("/" + x["role"] if "role" in x else "") if isinstance(x, dict) else ""
    ),
)
def test_output_items_that_are_not_tool_calls_yield_no_chunk(item, warnings):
    outs, _, got = run_stream(
        OR, CC, [lifecycle("created"), item_added(item), lifecycle("completed")]
    )
    assert outs == [[], [], [chunk(ROLE), chunk(finish="stop")]]
    assert got == warnings


NON_OUTPUT_PART = warning(
    "content_part",
    "dropped",
    "non-output content part in output message is not representable in Chat Completions streaming",
)
INPUT_PART = warning("content_part", "dropped", "input-type content in output")


@pytest.mark.parametrize(
    "part, warnings",
    [
        ({"type": "output_text", "text": ""}, []),
        ({"type": "refusal", "refusal": ""}, []),
        ({"type": "text", "text": ""}, [NON_OUTPUT_PART]),
        ({"type": "summary_text", "text": ""}, []),
        ({"type": "reasoning_text", "text": ""}, []),
        ({"type": "input_text", "text": ""}, [INPUT_PART]),
        ({"type": "input_image", "image_url": "https://i.example/a.png"}, [INPUT_PART]),
        ({"type": "input_file", "file_id": "f"}, [INPUT_PART]),
    ],
    ids=lambda x: x["type"] if isinstance(x, dict) else "",
)
def test_content_part_added_yields_no_chunk(part, warnings):
    outs, _, got = run_stream(OR, CC, [lifecycle("created"), part_added(part)])
    assert outs == [[], []]
    assert got == warnings


@pytest.mark.parametrize(
    "item", [{"type": "reasoning", "id": "rs_1", "summary": []}, message_item()], ids=lambda x: x["type"]
)
@pytest.mark.parametrize("kind", ["reasoning_text", "summary_text", "text"])
def test_a_part_warns_only_where_its_text_is_lost(item, kind):
    """Reasoning and summary text go into reasoning_content from whichever item they come;
    a plain text part's text goes nowhere, and only it warns."""
    iid = item["id"]
    events = [
        lifecycle("created"),
        output_item_event("added", 0, item),
        content_event("content_part.added", iid, 0, 0, part={"type": kind, "text": ""}),
        event("response.reasoning_text.delta", item_id=iid, output_index=0, content_index=0, delta="a")
        if kind == "reasoning_text"
        else event("keepalive"),
        content_event("content_part.done", iid, 0, 0, part={"type": kind, "text": "ab"}),
        lifecycle("completed"),
    ]
    chunks, warnings = chunks_of(events)
    texts = [c["choices"][0]["delta"].get("reasoning_content") for c in chunks]
    carried = {"reasoning_text": ["a", "b"], "summary_text": ["ab"], "text": []}[kind]
    assert [t for t in texts if t is not None] == carried
    assert warnings == ([NON_OUTPUT_PART] if kind == "text" else [])


@pytest.mark.parametrize(
    "event_value, delta, obfuscation",
    [
        (text_delta("hi", obfuscation="x1"), {"content": "hi"}, "x1"),
        (text_delta(""), {"content": ""}, None),
        (refusal_delta("no", obfuscation="x2"), {"refusal": "no"}, None),
        (
            reasoning_delta("response.reasoning.delta", "r", obfuscation="x3"),
            {"reasoning_content": "r"},
            "x3",
        ),
        (reasoning_delta("response.reasoning_text.delta", "t"), {"reasoning_content": "t"}, None),
        (summary_delta("s", obfuscation="x4"), {"reasoning_content": "s"}, "x4"),
        (
            args_delta("fc_1", "{", obfuscation="x5"),
            tool_delta(0, function={"arguments": "{"}),
            "x5",
        ),
    ],
    ids=[
        "text",
        "empty-text",
        "refusal",
        "reasoning",
        "reasoning-text-alias",
        "summary",
        "arguments",
    ],
)
def test_delta_events_and_their_obfuscation(event_value, delta, obfuscation):
    announce = [item_added(function_call())] if "tool_calls" in delta else []
    outs, _, warnings = run_stream(OR, CC, [lifecycle("created"), *announce, event_value])
    assert outs[-1][-1] == chunk(delta, obfuscation=obfuscation)
    assert warnings == []


LOGPROB = {"token": "A", "logprob": -0.1, "bytes": [65], "top_logprobs": []}
ANNOTATION = {
    "type": "url_citation",
    "url": "https://a.example",
    "title": "A",
    "start_index": 0,
    "end_index": 1,
}


@pytest.mark.parametrize(
    "event_value, chunks, warnings",
    [
        (
            text_delta("A", logprobs=[LOGPROB]),
            [
                chunk(ROLE, rid="", model="", created=0),
                chunk({"content": "A"}, rid="", model="", created=0),
            ],
            [warning("output_text.logprobs", "dropped", NOT_IN_STREAMING), NO_HEADER],
        ),
        (
            event(
                "response.output_text.done",
                item_id="msg_1",
                output_index=0,
                content_index=0,
                text="A",
                logprobs=[LOGPROB],
            ),
            [
                chunk(ROLE, rid="", model="", created=0),
                chunk({"content": "A"}, rid="", model="", created=0),
            ],
            [warning("output_text.logprobs", "dropped", NOT_IN_STREAMING), NO_HEADER],
        ),
        (
            event(
                "response.output_text.annotation.added",
                item_id="msg_1",
                output_index=0,
                content_index=0,
                annotation_index=0,
                annotation=ANNOTATION,
            ),
            [],
            [warning("annotation", "dropped", NOT_IN_STREAMING)],
        ),
        (
            event(
                "response.output_text.annotation.added",
                item_id="msg_1",
                output_index=0,
                content_index=0,
                annotation_index=0,
            ),
            [],
            [],
        ),
    ],
    ids=["delta-logprobs", "done-logprobs", "annotation", "no-annotation"],
)
def test_what_text_events_cannot_carry(event_value, chunks, warnings):
    outs, _, got = run_stream(OR, CC, [event_value])
    assert outs == [chunks]
    assert got == warnings


@pytest.mark.parametrize(
    "text, message",
    [
        (
            "5",
            "invalid type: integer `5`, expected internally tagged enum OpenResponsesStreamEvent",
        ),
        ('{"sequence_number":0}', "missing field `type`"),
        ('{"type":"response.output_text.delta","sequence_number":0}', "missing field `item_id`"),
    ],
)
def test_event_that_does_not_fit_changes_nothing(text, message):
    converter = v.create_response_stream_converter(OR, CC)
    assert raised(v.SchemaValidationError, converter.transform_json_str, text) == message
    assert json.loads(converter.flush_json_str()) == []
    assert json.loads(converter.take_warnings_json_str()) == []
    out = json.loads(converter.transform_json_str(dumps(text_delta("A"))))
    assert out[0] == chunk(ROLE, rid="", model="", created=0)
    assert json.loads(converter.take_warnings_json_str()) == [NO_HEADER]


# ---------------------------------------------------------------------------
# Whole Chat Completions responses into chunks


CC_HEAD = {"id": CHAT_ID, "created": 11, "model": "gpt-x"}


def cc_response(message=None, finish="stop", index=0, extra_choices=(), **extra):
    choice = {"index": index, "message": message or {"role": "assistant", "content": "Hi"}}
    if finish is not None:
        choice["finish_reason"] = finish
    return chat_completion([choice, *extra_choices], **{**CC_HEAD, **extra})


def cc_chunk(delta=None, finish=None, index=0, **header):
    return chat_chunk([chunk_choice(delta or {}, finish, index)], **{**CC_HEAD, **header})


USAGE = {"prompt_tokens": 3, "completion_tokens": 4, "total_tokens": 7}
CC_ROLE = {"role": "assistant", "content": ""}


def cc_usage_chunk(usage, **header):
    out = cc_chunk(**header)
    out["choices"] = []
    out["usage"] = usage
    return out


@pytest.mark.parametrize(
    "resp, chunks",
    [
        (
            cc_response(usage=USAGE),
            [
                cc_chunk(CC_ROLE),
                cc_chunk({"content": "Hi"}),
                cc_chunk(finish="stop"),
                cc_usage_chunk(USAGE),
            ],
        ),
        (cc_response({"role": "assistant"}), [cc_chunk(CC_ROLE), cc_chunk(finish="stop")]),
        (
            cc_response({"role": "assistant", "content": ""}),
            [cc_chunk(CC_ROLE), cc_chunk(finish="stop")],
        ),
        (
            cc_response({"role": "tool", "content": None, "refusal": "", "reasoning_content": ""}),
            [cc_chunk({"role": "tool", "content": ""}), cc_chunk(finish="stop")],
        ),
        (
            cc_response(
                {
                    "role": "assistant",
                    "content": "C",
                    "refusal": "F",
                    "reasoning_content": "R",
                    "tool_calls": [cc_function_call("call_1", "f", "{}")],
                },
                finish="tool_calls",
            ),
            [
                cc_chunk(CC_ROLE),
                cc_chunk({"reasoning_content": "R"}),
                cc_chunk({"content": "C"}),
                cc_chunk({"refusal": "F"}),
                cc_chunk(
                    tool_delta(
                        0, id="call_1", type="function", function={"name": "f", "arguments": ""}
                    )
                ),
                cc_chunk(tool_delta(0, function={"arguments": "{}"})),
                cc_chunk(finish="tool_calls"),
            ],
        ),
        (
            cc_response(
                {
                    "role": "assistant",
                    "tool_calls": [
                        cc_function_call("call_1", "f", "A1"),
                        cc_function_call("call_2", "g", ""),
                        {
                            "id": "call_3",
                            "type": "custom",
                            "custom": {"name": "run", "input": "ls"},
                        },
                        {"id": "", "type": "custom", "custom": {"name": "", "input": ""}},
                    ],
                },
                finish="tool_calls",
            ),
            [
                cc_chunk(CC_ROLE),
                cc_chunk(
                    tool_delta(
                        0, id="call_1", type="function", function={"name": "f", "arguments": ""}
                    )
                ),
                cc_chunk(tool_delta(0, function={"arguments": "A1"})),
                cc_chunk(
                    tool_delta(
                        1, id="call_2", type="function", function={"name": "g", "arguments": ""}
                    )
                ),
                cc_chunk(
                    tool_delta(2, id="call_3", type="custom", custom={"name": "run", "input": ""})
                ),
                cc_chunk(tool_delta(2, custom={"input": "ls"})),
                cc_chunk(tool_delta(3, id="", type="custom", custom={"name": "", "input": ""})),
                cc_chunk(finish="tool_calls"),
            ],
        ),
        (
            cc_response(index=3, usage=USAGE),
            [
                cc_chunk(CC_ROLE, index=3),
                cc_chunk({"content": "Hi"}, index=3),
                cc_chunk(finish="stop", index=3),
                cc_usage_chunk(USAGE),
            ],
        ),
        (cc_response(finish=None), [cc_chunk(CC_ROLE), cc_chunk({"content": "Hi"}), cc_chunk()]),
        (
            cc_response(system_fingerprint="fp_1", service_tier="scale", usage=USAGE),
            [
                cc_chunk(CC_ROLE, system_fingerprint="fp_1", service_tier="scale"),
                cc_chunk({"content": "Hi"}, system_fingerprint="fp_1", service_tier="scale"),
                cc_chunk(finish="stop", system_fingerprint="fp_1", service_tier="scale"),
                cc_usage_chunk(USAGE, system_fingerprint="fp_1", service_tier="scale"),
            ],
        ),
    ],
    ids=[
        "text-usage",
        "no-content",
        "empty-content",
        "other-role-empty-texts",
        "texts-in-order",
        "tool-calls",
        "first-choice-index",
        "no-finish-reason",
        "fingerprint-and-tier",
    ],
)
def test_decompose_chunks(resp, chunks):
    assert decompose(resp, CC) == {"value": chunks, "warnings": []}


AUDIO = {"id": "au", "data": "AAAA", "expires_at": 1, "transcript": "t"}
URL_CITATION = {
    "type": "url_citation",
    "url_citation": {"url": "https://a.example", "title": "A", "start_index": 0, "end_index": 1},
}
CHOICES_WARNING = warning(
    "choices", "changed", "response has 2 choices; only the first is decomposed, rest dropped"
)
AUDIO_WARNING = warning(
    "audio", "dropped", "audio output dropped; audio has no stream delta representation"
)
LOGPROBS_WARNING = warning(
    "logprobs",
    "dropped",
    "logprobs dropped; per-token logprobs have no stream delta representation",
)


@pytest.mark.parametrize(
    "resp, warnings",
    [
        (
            cc_response(
                {
                    "role": "assistant",
                    "content": "Hi",
                    "annotations": [URL_CITATION, URL_CITATION],
                    "audio": AUDIO,
                }
            ),
            [
                warning(
                    "annotations",
                    "dropped",
                    "2 annotation(s) dropped; annotations have no stream delta representation",
                ),
                AUDIO_WARNING,
            ],
        ),
        (
            cc_response(
                extra_choices=[
                    {
                        "index": 1,
                        "message": {
                            "role": "assistant",
                            "content": "Other",
                            "audio": AUDIO,
                            "annotations": [URL_CITATION],
                        },
                        "logprobs": {"content": []},
                        "finish_reason": "length",
                    }
                ]
            ),
            [CHOICES_WARNING],
        ),
    ],
    ids=["annotations-audio", "second-choice-ignored"],
)
def test_decompose_warnings(resp, warnings):
    out = decompose(resp, CC)
    assert out["value"] == [cc_chunk(CC_ROLE), cc_chunk({"content": "Hi"}), cc_chunk(finish="stop")]
    assert out["warnings"] == warnings


def test_decompose_warnings_come_in_order_after_the_unknown_fields():
    resp = cc_response(
        {
            "role": "assistant",
            "content": "Hi",
            "annotations": [URL_CITATION],
            "audio": AUDIO,
            "extra": 1,
        },
        extra_choices=[{"index": 1, "message": {"role": "assistant"}}],
        surprise=True,
    )
    resp["choices"][0]["logprobs"] = {"content": []}
    out = decompose(resp, CC)
    unknown = "unknown OpenAI Chat Completions response field dropped"
    assert out["warnings"] == [
        warning("choices.0.message.extra", "dropped", unknown),
        warning("surprise", "dropped", unknown),
        CHOICES_WARNING,
        warning(
            "annotations",
            "dropped",
            "1 annotation(s) dropped; annotations have no stream delta representation",
        ),
        AUDIO_WARNING,
        LOGPROBS_WARNING,
    ]


def test_decompose_without_choices_fails():
    resp = cc_response(extra_choices=()) | {"choices": []}
    assert (
        raised(v.InvalidInputError, decompose, resp, CC)
        == "cannot decompose response with no choices"
    )


# ---------------------------------------------------------------------------
# The OpenAI SDK's view of the chunks
#
# Differences between this library's chunks and the SDK's chunk model, listed
# once: finish_reason "error" (a failed stream) and tool calls of type "custom"
# are outside the SDK's literals; the SDK addresses choices by list position, so
# only streams whose choice index is 0 accumulate.
#
# Differences between a decomposed-then-accumulated response and the original:
# - keys the response reader does not know are dropped (its unknown-field warnings);
# - annotations, audio and choice logprobs are dropped (the decomposer's warnings);
# - the role chunk carries an empty content, so an absent content comes back as "";
#   an empty refusal or reasoning_content comes back absent;
# - the SDK adds `index` to each tool call (and null `parsed`/`parsed_arguments`);
# - the SDK keeps the service_tier of the first chunk and the usage of the last.


def sdk_chunk(value):
    """Validates one chunk with the SDK's model, except for the listed differences."""
    finish = [c.get("finish_reason") for c in value["choices"]]
    if "error" in finish:
        with pytest.raises(ValueError, match="finish_reason"):
            ChatCompletionChunk.model_validate(value)
        value = copy.deepcopy(value)
        for choice in value["choices"]:
            choice["finish_reason"] = None
    return ChatCompletionChunk.model_validate(value)


def sdk_accumulate(chunks):
    state = ChatCompletionStreamState()
    for value in chunks:
        state.handle_chunk(sdk_chunk(value))
    return state.current_completion_snapshot.model_dump(mode="json", exclude_none=True)


def sdk_view(resp):
    """A whole Chat Completions response as the SDK's accumulator gives it: each tool call
    with its index."""
    resp = copy.deepcopy(resp)
    for choice in resp["choices"]:
        for i, call in enumerate(choice["message"].get("tool_calls", [])):
            call["index"] = i
    return resp


def without_nulls(value):
    if isinstance(value, dict):
        return {k: without_nulls(x) for k, x in value.items() if x is not None}
    if isinstance(value, list):
        return [without_nulls(x) for x in value]
    return value


def expected_after_round_trip(original, warnings):
    resp = copy.deepcopy(original)
    for w in warnings:
        if w["message"].startswith("unknown OpenAI Chat Completions"):
            drop_path(resp, w["field"], missing_ok=True)
    resp = without_nulls(resp)
    resp["choices"] = resp["choices"][:1]
    choice = resp["choices"][0]
    choice.pop("logprobs", None)
    message = choice["message"]
    for key in ("annotations", "audio"):
        message.pop(key, None)
    message.setdefault("content", "")
    for key in ("refusal", "reasoning_content"):
        if message.get(key) == "":
            del message[key]
    for i, call in enumerate(message.get("tool_calls", [])):
        call["index"] = i
    resp["object"] = "chat.completion"
    return resp


def assert_round_trip(text):
    out = decompose(text, CC)
    assert sdk_accumulate(out["value"]) == expected_after_round_trip(
        json.loads(text), out["warnings"]
    )
    return out


@pytest.mark.parametrize(
    "resp",
    [
        cc_response(usage=USAGE),
        cc_response(
            {
                "role": "assistant",
                "content": None,
                "refusal": "",
                "reasoning_content": "R",
                "tool_calls": [
                    cc_function_call("call_1", "f", '{"a":1}'),
                    cc_function_call("call_2", "g", ""),
                ],
            },
            finish="tool_calls",
            usage=dict(
                USAGE,
                prompt_tokens_details={"cached_tokens": 1},
                completion_tokens_details={"reasoning_tokens": 2},
            ),
            system_fingerprint="fp",
            service_tier="default",
        ),
        cc_response(
            {"role": "assistant", "content": "", "refusal": "I can't"}, finish="content_filter"
        ),
        cc_response(
            {"role": "assistant", "content": "Hi", "annotations": [URL_CITATION], "audio": AUDIO},
            finish="length",
            extra_choices=[{"index": 1, "message": {"role": "assistant", "content": "x"}}],
        ),
    ],
    ids=["text", "reasoning-tool-calls", "refusal", "dropped-parts"],
)
def test_decomposed_response_accumulates_back_with_the_sdk(resp):
    assert_round_trip(dumps(resp))


def test_custom_tool_call_chunks_are_outside_the_sdk_model():
    resp = cc_response(
        {
            "role": "assistant",
            "tool_calls": [{"id": "c", "type": "custom", "custom": {"name": "n", "input": "i"}}],
        },
        finish="tool_calls",
    )
    header = decompose(resp, CC)["value"][1]
    with pytest.raises(ValueError, match="Input should be 'function'"):
        ChatCompletionChunk.model_validate(header)


def test_a_name_in_pieces_survives_chat_open_responses_chat():
    """Chat Completions servers may send a name in pieces; through Open Responses and back
    the module's collector and the SDK's accumulator both gather the whole name."""

    def call(index, **fields):
        return cc_chunk({"tool_calls": [{"index": index, **fields}]})

    source = [
        cc_chunk({"role": "assistant", "content": None}),
        call(0, id="call_1", type="function", function={"name": "get_", "arguments": ""}),
        call(0, function={"name": "wea"}),
        call(0, function={"name": "ther", "arguments": '{"city"'}),
        call(1, id="call_2", type="function", function={"name": "get_"}),
        call(0, function={"arguments": ':"Paris"}'}),
        call(1, function={"name": "time", "arguments": "{}"}),
        cc_chunk(finish="tool_calls"),
        cc_usage_chunk(USAGE),
    ]
    outs, flushed, warnings = run_stream(CC, OR, source, flushes=1)
    assert warnings == []
    outs, _, warnings = run_stream(OR, CC, [e for out in outs + flushed for e in out])
    assert warnings == []
    chunks = [c for out in outs for c in out]
    expected = [
        cc_function_call("call_1", "get_weather", '{"city":"Paris"}'),
        cc_function_call("call_2", "get_time", "{}"),
    ]
    assert collect(CC, chunks)["value"]["choices"][0]["message"]["tool_calls"] == expected
    sdk_calls = sdk_accumulate(chunks)["choices"][0]["message"]["tool_calls"]
    assert sdk_calls == [dict(c, index=i) for i, c in enumerate(expected)]


@pytest.mark.parametrize("path", recorded_responses("chat_completions"), ids=os.path.basename)
def test_corpus_response_decomposes_and_accumulates_back(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    out = assert_round_trip(text)
    # Every recorded response has usage: the stream ends with the usage chunk.
    assert out["value"][-1]["choices"] == []


# ---------------------------------------------------------------------------
# Recorded Open Responses streams


# Lines (1-based) whose event the Open Responses model cannot read; a gateway
# would skip them. Every other line converts.
UNREADABLE_LINES = {
    "constructed_incomplete_max_output_tokens.jsonl": {2: "missing field `id`"},
    "openai_file_search_citations.jsonl": {
        1: FILE_SEARCH_TOOL,
        2: FILE_SEARCH_TOOL,
        47: FILE_CITATION,
        89: FILE_CITATION,
        92: FILE_CITATION,
        93: FILE_CITATION,
        94: FILE_CITATION,
    },
}

# The finish_reason each stream ends with (None: no finish chunk) and its warnings,
# counted by (field, message).
STREAM_OUTCOMES = {
    "constructed_incomplete_max_output_tokens.jsonl": (
        None,
        {(NO_TERMINAL["field"], NO_TERMINAL["message"]): 1},
    ),
    "deepseek_reasoning_text_web_search.jsonl": ("stop", {("web_search_call", NOT_IN_STREAMING): 1}),
    "lmstudio_reasoning_text_tool_call.jsonl": (
        "tool_calls",
        {("output_text.logprobs", NOT_IN_STREAMING): 14},
    ),
    "lmstudio_text.jsonl": ("stop", {}),
    "openai_encrypted_reasoning_function_call.jsonl": ("tool_calls", {}),
    # The error event's nested details reach the client; the response.failed after it
    # finishes once more.
    "openai_error_mid_stream.jsonl": (
        ["error", "error"],
        {
            (
                "error",
                'Open Responses error event (insufficient_quota) surfaced as finish_reason="error":'
                " You exceeded your current quota, please check your plan and billing details. For"
                " more information on this error, read the docs:"
                " https://platform.openai.com/docs/guides/error-codes/api-errors.",
            ): 1,
            (
                "error",
                "not supported in Chat Completions streaming: insufficient_quota: You exceeded"
                " your current quota, please check your plan and billing details. For more"
                " information on this error, read the docs:"
                " https://platform.openai.com/docs/guides/error-codes/api-errors.",
            ): 1,
        },
    ),
    "openai_file_search_citations.jsonl": (
        None,
        {
            (UNKNOWN_EVENT["field"], UNKNOWN_EVENT["message"]): 3,
            ("output_item.type", "unknown Open Responses output item dropped"): 1,
            (NO_HEADER["field"], NO_HEADER["message"]): 1,
            (NO_TERMINAL["field"], NO_TERMINAL["message"]): 1,
        },
    ),
    "openai_reasoning_summary_encrypted_function_call.jsonl": ("tool_calls", {}),
    "openai_text.jsonl": ("stop", {}),
    "openai_two_messages_phase.jsonl": ("stop", {}),
    "openai_web_search_citations.jsonl": (
        "stop",
        {("annotation", NOT_IN_STREAMING): 12, ("web_search_call", NOT_IN_STREAMING): 6},
    ),
}

CHOICE_TEXTS = ("content", "refusal", "reasoning_content")


def test_every_recorded_stream_has_an_expected_outcome():
    assert sorted(STREAM_OUTCOMES) == [os.path.basename(p) for p in OR_STREAMS]


@pytest.mark.parametrize("path", OR_STREAMS, ids=os.path.basename)
def test_recorded_stream_converts_into_chunks_the_sdk_accepts(path):
    name = os.path.basename(path)
    unreadable = UNREADABLE_LINES.get(name, {})
    converter = v.create_response_stream_converter(OR, CC)
    chunks, failed = [], {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, start=1):
            try:
                chunks += json.loads(converter.transform_json_str(line))
            except v.SchemaValidationError as e:
                failed[number] = str(e)
    assert failed == unreadable
    assert json.loads(converter.flush_json_str()) == []
    warnings = json.loads(converter.take_warnings_json_str())

    finish_reason, warning_counts = STREAM_OUTCOMES[name]
    assert collections.Counter((w["field"], w["message"]) for w in warnings) == warning_counts
    finishes = [c["choices"][0]["finish_reason"] for c in chunks if c["choices"]]
    expected_finishes = finish_reason if isinstance(finish_reason, list) else [finish_reason]
    assert [f for f in finishes if f is not None] == [f for f in expected_finishes if f]
    if not chunks:
        return
    assert chunks[0]["choices"][0]["delta"] == ROLE
    assert sum(1 for c in chunks if c["choices"] and "role" in c["choices"][0]["delta"]) == 1

    # The SDK gathers the texts the module's collector gathers.
    snapshot = sdk_accumulate(chunks)
    message = snapshot["choices"][0]["message"]
    collected = collect(CC, chunks)["value"]["choices"][0]["message"]
    assert {k: message.get(k, "") for k in CHOICE_TEXTS} == {
        k: collected.get(k, "") for k in CHOICE_TEXTS
    }
    last_finish = expected_finishes[-1]
    assert snapshot["choices"][0].get("finish_reason") == (
        None if last_finish == "error" else last_finish
    )


# Streams whose Open Responses header the model cannot read: no whole route to compare.
WITHOUT_WHOLE_ROUTE = {
    "constructed_incomplete_max_output_tokens.jsonl",
    "openai_file_search_citations.jsonl",
}


def as_streamed(whole, chunks):
    """The whole route's response as a stream of chunks can carry it: without annotations
    (dropped with a warning), and with the service tier of the first chunk, which a
    collector keeps while each chunk carries the tier of the latest response."""
    resp = copy.deepcopy(whole)
    resp["choices"][0]["message"].pop("annotations", None)
    resp.pop("service_tier", None)
    if "service_tier" in chunks[0]:
        resp["service_tier"] = chunks[0]["service_tier"]
    return resp


@pytest.mark.parametrize(
    "path",
    [p for p in OR_STREAMS if os.path.basename(p) not in WITHOUT_WHOLE_ROUTE],
    ids=os.path.basename,
)
def test_recorded_stream_collects_to_the_whole_route(path):
    events = helpers.corpus_lines(path)
    chunks, _ = chunks_of(events)
    whole = response_envelope(collect(OR, events)["value"], OR, CC)["value"]
    expected = as_streamed(whole, chunks)
    assert collect(CC, chunks)["value"] == expected
    sdk = sdk_view(expected)
    if sdk["choices"][0]["finish_reason"] == "error":  # outside the SDK's literals
        del sdk["choices"][0]["finish_reason"]
    assert sdk_accumulate(chunks) == sdk


@pytest.mark.parametrize("path", recorded_responses("responses"), ids=os.path.basename)
def test_recorded_response_decomposed_streams_into_the_whole_route(path):
    with open(path, encoding="utf-8") as f:
        resp = json.load(f)
    chunks, _ = chunks_of(decompose(resp, OR)["value"])
    whole = response_envelope(resp, OR, CC)["value"]
    expected = as_streamed(whole, chunks)
    assert collect(CC, chunks)["value"] == expected
    assert sdk_accumulate(chunks) == sdk_view(expected)


@pytest.mark.parametrize(
    "name", ["deepseek_reasoning_text_web_search.jsonl", "lmstudio_reasoning_text_tool_call.jsonl"]
)
def test_recorded_reasoning_text_arrives_in_reasoning_content_without_a_warning(name):
    lines = helpers.corpus_lines(helpers.CORPUS / "responses" / name)
    events = [json.loads(line) for line in lines]
    reasoning = "".join(e["text"] for e in events if e["type"] == "response.reasoning_text.done")
    assert reasoning and "response.content_part.added" in {e["type"] for e in events}
    chunks, warnings = chunks_of(lines)
    assert [w for w in warnings if w["field"] == "content_part"] == []
    assert collect(CC, chunks)["value"]["choices"][0]["message"]["reasoning_content"] == reasoning
    assert sdk_accumulate(chunks)["choices"][0]["message"]["reasoning_content"] == reasoning


@pytest.mark.parametrize(
    "name, key, expected",
    [
        # Its arguments come only in the done events.
        (
            "lmstudio_reasoning_text_tool_call.jsonl",
            "tool_calls",
            [cc_function_call("call_2025306790300011", "weather", '{"location":"San Francisco"}')],
        ),
        # Two message items; their deltas were thinned, their done events are whole.
        (
            "openai_two_messages_phase.jsonl",
            "content",
            "Got it — I’ll quickly check reliable, up-to-date sources for AI headlines from"
            " **today (February 25, 2026)** and then summarize the key items with links.\n"
            "Here are a few **AI headlines for today",
        ),
    ],
)
def test_recorded_stream_keeps_what_only_done_events_hold(name, key, expected):
    chunks, _ = chunks_of(helpers.corpus_lines(helpers.CORPUS / "responses" / name))
    collected = collect(CC, chunks)["value"]["choices"][0]["message"][key]
    sdk = sdk_accumulate(chunks)["choices"][0]["message"][key]
    if key == "content":
        assert collected.startswith(expected) and sdk.startswith(expected)
    else:
        assert collected == expected
        assert sdk == [dict(call, index=i) for i, call in enumerate(expected)]
