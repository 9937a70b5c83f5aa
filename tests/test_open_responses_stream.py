"""Open Responses streams through the module: the collector, the decomposer and the
round trip between them, on constructed cases and on the recorded corpus."""

import json
import os

import pytest
from openai._models import construct_type
from openai._types import omit
from openai.lib.streaming.chat import ChatCompletionStreamState
from openai.lib.streaming.responses import ResponseStreamState
from openai.types.chat import ChatCompletionChunk
from openai.types.responses import ResponseStreamEvent

import _vantorel as v
import helpers
from helpers import (
    FILE_CITATION,
    FILE_SEARCH_TOOL,
    OR,
    TERMINAL_EVENTS,
    UNKNOWN_EVENT,
    changed,
    collect,
    corpus_files,
    corpus_lines,
    custom_call_item,
    decompose,
    dumps,
    function_call_item,
    lifecycle,
    output_text,
    raised,
    response_envelope,
    written_response,
)

STREAMS = corpus_files("responses/*.jsonl")
WHOLE = corpus_files("responses/*.json")

NO_EVENTS = "cannot collect stream: no events received"
NO_HEADER = "cannot collect stream: no response header or terminal event found"
AFTER_FINALIZE = "cannot feed events after finalize"
FINALIZED = "collector has already been finalized"
NO_TERMINAL_WARNING = changed(
    "response",
    "stream ended without a terminal event (response.completed / "
    "response.incomplete / response.failed); response was reconstructed from the last "
    "header event and marked incomplete",
)
MULTIPLE_TERMINALS_WARNING = changed(
    "response", "multiple terminal events in stream; used the last one"
)


def response(rid="r", status="completed", output=(), **extra):
    return helpers.open_response(output, status, id=rid, created_at=1, model="m", **extra)


def keepalive(seq=0):
    return helpers.event("keepalive", seq)


def message(mid="m1", content=(), status="completed"):
    return helpers.message_item(mid, content, status)


CITATION = {
    "type": "url_citation",
    "url": "https://a.example",
    "title": "A",
    "start_index": 0,
    "end_index": 2,
}
LOGPROB = {"token": "Hi", "logprob": -0.5, "bytes": [72, 105], "top_logprobs": []}
FUNCTION_CALL = function_call_item("fc1", "call_1", "get", '{"a":1}')
CUSTOM_TOOL_CALL = custom_call_item("ctc1", "call_2", "run", "ls")
REASONING = {
    "type": "reasoning",
    "id": "rs1",
    "summary": [{"type": "summary_text", "text": "S"}],
    "content": [{"type": "reasoning_text", "text": "R"}],
    "encrypted_content": "enc",
}
WEB_SEARCH = {
    "type": "web_search_call",
    "id": "ws1",
    "status": "completed",
    "action": {"type": "search", "query": "q"},
}
FUNCTION_CALL_OUTPUT = {
    "type": "function_call_output",
    "id": "fco1",
    "call_id": "call_1",
    "output": "42",
    "status": "incomplete",
}
TOOL_SEARCH_CALL = {
    "type": "tool_search_call",
    "id": "ts1",
    "arguments": None,
    "status": "completed",
}
UNKNOWN_ITEM = {"type": "file_search_call", "id": "x1"}


# ---- decompose, then collect ----

ROUND_TRIP_RESPONSES = {
    "empty": response(),
    "every item kind": response(
        output=[
            message(
                content=[
                    output_text("Hi", [CITATION], [LOGPROB]),
                    output_text(""),
                    {"type": "refusal", "refusal": "no"},
                    {
                        "type": "input_image",
                        "image_url": "https://i.example/x.png",
                        "detail": "low",
                    },
                ]
            ),
            FUNCTION_CALL,
            CUSTOM_TOOL_CALL,
            REASONING,
            WEB_SEARCH,
            FUNCTION_CALL_OUTPUT,
            TOOL_SEARCH_CALL,
        ],
        usage={"input_tokens": 1, "output_tokens": 2, "total_tokens": 3},
        completed_at=5,
    ),
    "failed": response(status="failed", error={"code": "server_error", "message": "boom"}),
    "incomplete": response(status="incomplete", incomplete_details={"reason": "max_output_tokens"}),
}


@pytest.mark.parametrize("resp", ROUND_TRIP_RESPONSES.values(), ids=ROUND_TRIP_RESPONSES.keys())
def test_decompose_then_collect_gives_back_the_response(resp):
    decomposed = decompose(resp, OR)
    assert decomposed["warnings"] == []
    events = decomposed["value"]
    assert [e["sequence_number"] for e in events] == list(range(len(events)))
    collected = collect(OR, events)
    assert collected == {"value": written_response(resp), "warnings": []}


# HTTP error bodies among the whole responses: {"error": {...}} is no response.
CORPUS_NOT_RESPONSES = {
    "openai_error_insufficient_quota.json": "missing field `id` at line 1 column 284",
    # The error's code is required text; this body has "code":null.
    "openai_error_unsupported_parameter.json": "invalid type: null, expected a string"
    " at line 1 column 157",
}


@pytest.mark.parametrize("path", WHOLE, ids=os.path.basename)
def test_corpus_whole_responses_decompose_and_collect_back(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    name = os.path.basename(path)
    if name in CORPUS_NOT_RESPONSES:
        assert raised(v.SchemaValidationError, decompose, text, OR) == CORPUS_NOT_RESPONSES[name]
        return
    expected = response_envelope(text, OR)
    decomposed = decompose(text, OR)
    # The unknown-field warnings of the response are the decomposition's only warnings.
    assert decomposed["warnings"] == expected["warnings"]
    assert collect(OR, decomposed["value"]) == {"value": expected["value"], "warnings": []}


# ---- the decomposer's events ----


def shape(events):
    """The events without their sequence numbers and lifecycle responses."""
    return [
        {k: val for k, val in e.items() if k not in ("sequence_number", "response")} for e in events
    ]


def item_events(item):
    """The events of one item, between the two opening and the terminal event."""
    events = decompose(response(output=[item]), OR)["value"]
    return shape(events[2:-1])


def test_decompose_empty_output():
    resp = response(
        completed_at=9,
        usage={"input_tokens": 1, "output_tokens": 2, "total_tokens": 3},
        error={"code": "c", "message": "m"},
        incomplete_details={"reason": "x"},
        temperature=0.5,
        metadata={"k": "v"},
    )
    events = decompose(resp, OR)["value"]
    assert [(e["type"], e["sequence_number"]) for e in events] == [
        ("response.created", 0),
        ("response.in_progress", 1),
        ("response.completed", 2),
    ]
    header = written_response(response(status="in_progress", temperature=0.5, metadata={"k": "v"}))
    assert events[0]["response"] == header
    assert events[1]["response"] == header
    assert events[2]["response"] == written_response(resp)


def test_decompose_message_with_annotated_text():
    item = message(content=[output_text("Hi", [CITATION], [LOGPROB])])
    events = decompose(response(output=[item]), OR)["value"]
    assert [(e["type"], e["sequence_number"]) for e in events] == [
        ("response.created", 0),
        ("response.in_progress", 1),
        ("response.output_item.added", 2),
        ("response.content_part.added", 3),
        ("response.output_text.delta", 4),
        ("response.output_text.annotation.added", 5),
        ("response.output_text.done", 6),
        ("response.content_part.done", 7),
        ("response.output_item.done", 8),
        ("response.completed", 9),
    ]
    at = {"item_id": "m1", "output_index": 0, "content_index": 0}
    assert shape(events[2:9]) == [
        {
            "type": "response.output_item.added",
            "output_index": 0,
            "item": message(status="in_progress"),
        },
        {"type": "response.content_part.added", **at, "part": output_text("")},
        {"type": "response.output_text.delta", **at, "delta": "Hi", "logprobs": []},
        {
            "type": "response.output_text.annotation.added",
            **at,
            "annotation_index": 0,
            "annotation": CITATION,
        },
        {"type": "response.output_text.done", **at, "text": "Hi", "logprobs": [LOGPROB]},
        {
            "type": "response.content_part.done",
            **at,
            "part": output_text("Hi", [CITATION], [LOGPROB]),
        },
        {"type": "response.output_item.done", "output_index": 0, "item": item},
    ]


AT0 = {"item_id": "m1", "output_index": 0, "content_index": 0}

PART_EVENTS = [
    pytest.param(
        output_text("", [CITATION]),
        [
            ("response.content_part.added", {"part": output_text("")}),
            (
                "response.output_text.annotation.added",
                {"annotation_index": 0, "annotation": CITATION},
            ),
            ("response.output_text.done", {"text": "", "logprobs": []}),
            ("response.content_part.done", {"part": output_text("", [CITATION])}),
        ],
        id="empty output_text: no delta",
    ),
    pytest.param(
        {"type": "refusal", "refusal": ""},
        [
            ("response.content_part.added", {"part": {"type": "refusal", "refusal": ""}}),
            ("response.refusal.done", {"refusal": ""}),
            ("response.content_part.done", {"part": {"type": "refusal", "refusal": ""}}),
        ],
        id="empty refusal",
    ),
    pytest.param(
        {"type": "refusal", "refusal": "no"},
        [
            ("response.content_part.added", {"part": {"type": "refusal", "refusal": ""}}),
            ("response.refusal.delta", {"delta": "no"}),
            ("response.refusal.done", {"refusal": "no"}),
            ("response.content_part.done", {"part": {"type": "refusal", "refusal": "no"}}),
        ],
        id="refusal",
    ),
    pytest.param(
        {"type": "input_text", "text": "t"},
        [
            ("response.content_part.added", {"part": {"type": "input_text", "text": ""}}),
            ("response.content_part.done", {"part": {"type": "input_text", "text": "t"}}),
        ],
        id="other text kind: no text events",
    ),
    pytest.param(
        {"type": "input_file", "filename": "a.pdf", "file_url": "https://f.example/a.pdf"},
        [
            (
                "response.content_part.added",
                {
                    "part": {
                        "type": "input_file",
                        "filename": "a.pdf",
                        "file_url": "https://f.example/a.pdf",
                    }
                },
            ),
            (
                "response.content_part.done",
                {
                    "part": {
                        "type": "input_file",
                        "filename": "a.pdf",
                        "file_url": "https://f.example/a.pdf",
                    }
                },
            ),
        ],
        id="input_file carried whole",
    ),
]


@pytest.mark.parametrize("part, expected", PART_EVENTS)
def test_decompose_message_part_events(part, expected):
    item = message(content=[part])
    assert item_events(item) == [
        {
            "type": "response.output_item.added",
            "output_index": 0,
            "item": message(status="in_progress"),
        },
        *({"type": t, **AT0, **fields} for t, fields in expected),
        {"type": "response.output_item.done", "output_index": 0, "item": item},
    ]


def fc_at(item_id):
    return {"item_id": item_id, "output_index": 0}


TOOL_CALL_EVENTS = [
    pytest.param(
        FUNCTION_CALL,
        [
            ("response.function_call_arguments.delta", {**fc_at("fc1"), "delta": '{"a":1}'}),
            ("response.function_call_arguments.done", {**fc_at("fc1"), "arguments": '{"a":1}'}),
        ],
        id="function_call",
    ),
    pytest.param(
        {**FUNCTION_CALL, "arguments": ""},
        [("response.function_call_arguments.done", {**fc_at("fc1"), "arguments": ""})],
        id="function_call with empty arguments",
    ),
    pytest.param(
        CUSTOM_TOOL_CALL,
        [
            ("response.custom_tool_call_input.delta", {**fc_at("ctc1"), "delta": "ls"}),
            ("response.custom_tool_call_input.done", {**fc_at("ctc1"), "input": "ls"}),
        ],
        id="custom_tool_call",
    ),
    pytest.param(
        {**CUSTOM_TOOL_CALL, "input": ""},
        [("response.custom_tool_call_input.done", {**fc_at("ctc1"), "input": ""})],
        id="custom_tool_call with empty input",
    ),
]


@pytest.mark.parametrize("item, expected", TOOL_CALL_EVENTS)
def test_decompose_tool_call_events(item, expected):
    # The added item carries no arguments or input yet: the delta brings them whole.
    text_key = "arguments" if item["type"] == "function_call" else "input"
    assert item_events(item) == [
        {
            "type": "response.output_item.added",
            "output_index": 0,
            "item": {**item, "status": "in_progress", text_key: ""},
        },
        *({"type": t, **fields} for t, fields in expected),
        {"type": "response.output_item.done", "output_index": 0, "item": item},
    ]


def test_decomposed_tool_call_texts_accumulate_once():
    # Accumulators append each delta to the added item, on both sides of the Chat conversion.
    resp = response(
        output=[
            {**FUNCTION_CALL, "arguments": '{"city":"Paris"}'},
            {**CUSTOM_TOOL_CALL, "input": "abc"},
        ]
    )
    events = decompose(resp, OR)["value"]

    state = ResponseStreamState(input_tools=omit, text_format=omit)
    handled = [
        out
        for e in events
        for out in state.handle_event(construct_type(type_=ResponseStreamEvent, value=e))
    ]
    assert [e.snapshot for e in handled if e.type == "response.function_call_arguments.delta"] == [
        '{"city":"Paris"}'
    ]
    # The SDK leaves custom tool call input to the caller; appended the same way:
    custom_added = [
        e["item"]["input"]
        for e in events
        if e["type"] == "response.output_item.added" and e["item"]["type"] == "custom_tool_call"
    ]
    custom_deltas = [
        e["delta"] for e in events if e["type"] == "response.custom_tool_call_input.delta"
    ]
    assert "".join(custom_added + custom_deltas) == "abc"

    conv = v.create_response_stream_converter("open_responses", "openai_chat_completions")
    chat = ChatCompletionStreamState()
    for e in events:
        for chunk in json.loads(conv.transform_json_str(dumps(e))):
            # Not validated: tool calls of type "custom" are outside the SDK's chunk model.
            chat.handle_chunk(construct_type(type_=ChatCompletionChunk, value=chunk))
    message = chat.current_completion_snapshot.model_dump(mode="json", exclude_none=True)
    calls = message["choices"][0]["message"]["tool_calls"]
    assert [c.get("function", c.get("custom")) for c in calls] == [
        {"name": "get", "arguments": '{"city":"Paris"}'},
        {"name": "run", "input": "abc"},
    ]


def test_decompose_reasoning_events():
    at = {"item_id": "rs1", "output_index": 0}
    summary = {**at, "summary_index": 0}
    opened = {"type": "reasoning", "id": "rs1", "summary": [], "encrypted_content": "enc"}
    summary_events = [
        {"type": "response.output_item.added", "output_index": 0, "item": opened},
        {
            "type": "response.reasoning_summary_part.added",
            **summary,
            "part": {"type": "summary_text", "text": ""},
        },
        {"type": "response.reasoning_summary_text.delta", **summary, "delta": "S"},
        {"type": "response.reasoning_summary_text.done", **summary, "text": "S"},
        {
            "type": "response.reasoning_summary_part.done",
            **summary,
            "part": {"type": "summary_text", "text": "S"},
        },
    ]
    assert item_events(REASONING) == [
        *summary_events,
        {"type": "response.reasoning.delta", **at, "content_index": 0, "delta": "R"},
        {"type": "response.reasoning.done", **at, "content_index": 0, "text": "R"},
        {"type": "response.output_item.done", "output_index": 0, "item": REASONING},
    ]
    without_content = {k: val for k, val in REASONING.items() if k != "content"}
    assert item_events(without_content) == [
        *summary_events,
        {"type": "response.output_item.done", "output_index": 0, "item": without_content},
    ]


def test_decompose_reasoning_summary_of_other_kinds():
    # Only summary_text and reasoning_text parts are emptied in the added event; empty
    # texts give no delta, and an image streams the empty text.
    parts = [
        {"type": "reasoning_text", "text": ""},
        output_text("O", [CITATION]),
        {"type": "refusal", "refusal": "F"},
        {"type": "input_image", "image_url": "u"},
    ]
    item = {"type": "reasoning", "id": "rs1", "summary": parts}
    events = item_events(item)
    texts = [
        (e["type"].split(".", 1)[1], e.get("part"), e.get("delta"), e.get("text"))
        for e in events[1:-1]
    ]
    assert texts == [
        ("reasoning_summary_part.added", {"type": "reasoning_text", "text": ""}, None, None),
        ("reasoning_summary_text.done", None, None, ""),
        ("reasoning_summary_part.done", parts[0], None, None),
        ("reasoning_summary_part.added", parts[1], None, None),
        ("reasoning_summary_text.delta", None, "O", None),
        ("reasoning_summary_text.done", None, None, "O"),
        ("reasoning_summary_part.done", parts[1], None, None),
        ("reasoning_summary_part.added", parts[2], None, None),
        ("reasoning_summary_text.delta", None, "F", None),
        ("reasoning_summary_text.done", None, None, "F"),
        ("reasoning_summary_part.done", parts[2], None, None),
        ("reasoning_summary_part.added", parts[3], None, None),
        ("reasoning_summary_text.done", None, None, ""),
        ("reasoning_summary_part.done", parts[3], None, None),
    ]
    assert [e["summary_index"] for e in events[1:-1]] == [0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3]


@pytest.mark.parametrize(
    "status, progress",
    [
        ("in_progress", ["in_progress"]),
        ("searching", ["in_progress", "searching"]),
        ("completed", ["in_progress", "searching", "completed"]),
        ("incomplete", ["in_progress"]),
        ("failed", ["in_progress"]),
    ],
)
def test_decompose_web_search_call_events(status, progress):
    item = {**WEB_SEARCH, "status": status}
    assert item_events(item) == [
        {
            "type": "response.output_item.added",
            "output_index": 0,
            "item": {**WEB_SEARCH, "status": "in_progress"},
        },
        *(
            {"type": f"response.web_search_call.{p}", "item_id": "ws1", "output_index": 0}
            for p in progress
        ),
        {"type": "response.output_item.done", "output_index": 0, "item": item},
    ]


@pytest.mark.parametrize(
    "item",
    [
        FUNCTION_CALL_OUTPUT,
        {**FUNCTION_CALL_OUTPUT, "type": "custom_tool_call_output"},
        TOOL_SEARCH_CALL,
        {"type": "tool_search_output", "id": "to1", "tools": [], "status": "incomplete"},
    ],
    ids=lambda item: item["type"],
)
def test_decompose_items_shown_only_whole(item):
    assert item_events(item) == [
        {"type": "response.output_item.added", "output_index": 0, "item": item},
        {"type": "response.output_item.done", "output_index": 0, "item": item},
    ]


def test_decompose_unknown_item_gives_no_events_but_takes_its_index():
    events = decompose(response(output=[message("a"), UNKNOWN_ITEM, message("b")]), OR)["value"]
    assert [(e["type"], e.get("output_index")) for e in events[2:-1]] == [
        ("response.output_item.added", 0),
        ("response.output_item.done", 0),
        ("response.output_item.added", 2),
        ("response.output_item.done", 2),
    ]
    # The terminal response keeps the unknown item in its written form.
    assert events[-1]["response"]["output"][1] == {"type": "Unknown"}


@pytest.mark.parametrize("status, name", [("in_progress", "InProgress"), ("queued", "Queued")])
def test_decompose_non_terminal_status_as_completed(status, name):
    decomposed = decompose(response(status=status, extra_key=1), OR)
    assert decomposed["warnings"] == [
        {
            "action": "dropped",
            "field": "extra_key",
            "message": "unknown Open Responses response field dropped",
        },
        {
            "action": "changed",
            "field": "status",
            "message": f"non-terminal status '{name}' decomposed as response.completed",
        },
    ]
    last = decomposed["value"][-1]
    assert last["type"] == "response.completed"
    assert last["response"] == written_response(response())


@pytest.mark.parametrize("status", ["completed", "failed", "incomplete"])
def test_decompose_terminal_event_follows_the_status(status):
    last = decompose(response(status=status), OR)["value"][-1]
    assert (last["type"], last["response"]["status"]) == (f"response.{status}", status)


def test_decompose_exact_text():
    assert v.decompose_response_to_stream_json_str(dumps(response()), OR) == (
        '{"value":['
        + ",".join(
            '{"response":{"created_at":1,"error":null,"id":"r","incomplete_details":null,'
            '"instructions":null,"metadata":null,"model":"m","object":"response","output":[],'
            f'"previous_response_id":null,"status":"{status}","temperature":null,"top_p":null}},'
            f'"sequence_number":{seq},"type":"response.{kind}"}}'
            for seq, kind, status in [
                (0, "created", "in_progress"),
                (1, "in_progress", "in_progress"),
                (2, "completed", "completed"),
            ]
        )
        + '],"warnings":[]}'
    )


@pytest.mark.parametrize(
    "text, message",
    [
        (dumps(response()) + " x", "trailing characters at line 1 column 92"),
        ('{"id":"r"}', "missing field `object` at line 1 column 10"),
        (
            "[]",
            "invalid length 0, expected struct OpenResponsesResponse with 31 elements"
            " at line 1 column 2",
        ),
    ],
)
def test_decompose_unreadable_response(text, message):
    assert raised(v.SchemaValidationError, decompose, text, OR) == message


# ---- the collector ----


def test_collect_returns_the_terminal_response_and_ignores_the_deltas():
    final = response(output=[message(content=[output_text("Hi")])])
    events = [
        lifecycle("created", response(status="in_progress")),
        {
            "type": "response.output_item.added",
            "sequence_number": 1,
            "output_index": 0,
            "item": message(),
        },
        {
            "type": "response.output_text.delta",
            "sequence_number": 2,
            "item_id": "m1",
            "output_index": 0,
            "content_index": 0,
            "delta": "Hello there",
        },
        lifecycle("completed", final, 3),
    ]
    assert collect(OR, events) == {"value": written_response(final), "warnings": []}


@pytest.mark.parametrize("kind", ["completed", "failed", "incomplete"])
def test_collect_terminal_event_alone_is_enough(kind):
    resp = response(status="in_progress", rid="only")
    assert collect(OR, [lifecycle(kind, resp)]) == {"value": written_response(resp), "warnings": []}


@pytest.mark.parametrize("header_kind", ["created", "queued", "in_progress"])
def test_collect_without_terminal_marks_the_last_header_incomplete(header_kind):
    last = response(
        rid="r2",
        status="in_progress",
        output=[message()],
        usage={"input_tokens": 1, "output_tokens": 0, "total_tokens": 1},
    )
    envelope = collect(
        OR, [lifecycle("created", response(rid="r1")), keepalive(), lifecycle(header_kind, last)]
    )
    expected = written_response(
        {
            **last,
            "status": "incomplete",
            "incomplete_details": {"reason": "stream_ended_without_terminal_event"},
        }
    )
    assert envelope == {"value": expected, "warnings": [NO_TERMINAL_WARNING]}


def test_collect_without_terminal_keeps_an_existing_incomplete_details():
    header = response(status="queued", incomplete_details={"reason": "content_filter"})
    envelope = collect(OR, [lifecycle("queued", header)])
    assert envelope["value"]["status"] == "incomplete"
    assert envelope["value"]["incomplete_details"] == {"reason": "content_filter"}
    assert envelope["warnings"] == [NO_TERMINAL_WARNING]


@pytest.mark.parametrize(
    "first, second",
    [("completed", "failed"), ("completed", "completed"), ("incomplete", "completed")],
)
def test_collect_multiple_terminals_uses_the_last(first, second):
    last = response(rid="r2", status=second)
    envelope = collect(
        OR, [lifecycle(first, response(rid="r1", status=first)), lifecycle(second, last)]
    )
    assert envelope == {"value": written_response(last), "warnings": [MULTIPLE_TERMINALS_WARNING]}


def test_collect_unknown_events_are_dropped_with_a_warning_each_and_come_first():
    events = [
        {"type": "response.file_search_call.searching", "sequence_number": 1, "anything": [1]},
        lifecycle("completed", response(), 2),
        lifecycle("completed", response(), 3),
        {"type": "Response.Completed", "sequence_number": 4},
    ]
    assert collect(OR, events)["warnings"] == [
        UNKNOWN_EVENT,
        UNKNOWN_EVENT,
        MULTIPLE_TERMINALS_WARNING,
    ]
    header_only = collect(OR, [{"type": ""}, lifecycle("created", response())])
    assert header_only["warnings"] == [UNKNOWN_EVENT, NO_TERMINAL_WARNING]


def test_collect_error_event_does_not_fail_the_stream():
    failed = response(status="failed", error={"code": "server_error", "message": "boom"})
    events = [
        lifecycle("created", response(status="in_progress")),
        {"type": "error", "sequence_number": 1, "code": "server_error", "message": "boom"},
        lifecycle("failed", failed, 2),
    ]
    assert collect(OR, events) == {"value": written_response(failed), "warnings": []}


def test_collect_repeated_key_keeps_its_last_value():
    first, last = dumps(response(rid="first")), dumps(response(rid="last"))
    text = (
        f'{{"type":"response.completed","sequence_number":0,"response":{first},"response":{last}}}'
    )
    assert collect(OR, [text])["value"]["id"] == "last"


@pytest.mark.parametrize(
    "events, message",
    [
        ([], NO_EVENTS),
        ([keepalive(), {"type": "error", "sequence_number": 1, "message": "m"}], NO_HEADER),
        # Ignored and unknown events still count as events.
        (
            [
                {
                    "type": "response.output_text.done",
                    "sequence_number": 0,
                    "item_id": "m",
                    "output_index": 0,
                    "content_index": 0,
                    "text": "",
                }
            ],
            NO_HEADER,
        ),
        ([{"type": "something.new"}], NO_HEADER),
    ],
    ids=["nothing", "keepalive and error", "ignored", "unknown"],
)
def test_collect_failed_finalize_ends_the_collector(events, message):
    c = v.create_response_collector(OR)
    for e in events:
        c.feed_json_str(dumps(e))
    assert raised(v.InvalidInputError, c.finalize_json_str) == message
    terminal = dumps(lifecycle("completed", response()))
    assert raised(v.InvalidInputError, c.feed_json_str, terminal) == AFTER_FINALIZE
    assert raised(v.InvalidInputError, c.finalize_json_str) == FINALIZED


def test_collect_successful_finalize_ends_the_collector():
    c = v.create_response_collector(OR)
    c.feed_json_str(dumps(lifecycle("completed", response())))
    c.finalize_json_str()
    assert raised(v.InvalidInputError, c.feed_json_str, dumps(keepalive())) == AFTER_FINALIZE
    assert raised(v.InvalidInputError, c.finalize_json_str) == FINALIZED


MALFORMED_EVENTS = [
    ("{", "EOF while parsing an object at line 1 column 1"),
    ('{"type":"keepalive",}', "trailing comma at line 1 column 21"),
    ("5", "invalid type: integer `5`, expected internally tagged enum OpenResponsesStreamEvent"),
    (
        '"response.completed"',
        'invalid type: string "response.completed",'
        " expected internally tagged enum OpenResponsesStreamEvent",
    ),
    ('{"sequence_number":1}', "missing field `type`"),
    ('{"type":7}', "invalid type: integer `7`, expected variant identifier"),
    ('{"type":"keepalive"}', "missing field `sequence_number`"),
    (
        '{"type":"response.completed","sequence_number":1,"response":null}',
        "invalid type: null, expected struct OpenResponsesResponse",
    ),
    ('{"type":"response.completed","sequence_number":1,"response":{}}', "missing field `id`"),
    ('{"type":"response.created","sequence_number":-1,"response":{}}', "missing field `id`"),
    (
        '{"type":"response.output_item.added","sequence_number":1,"output_index":0,"item":null}',
        "invalid type: null, expected internally tagged enum OutputItem",
    ),
]


@pytest.mark.parametrize("text, message", MALFORMED_EVENTS)
def test_collect_malformed_event_leaves_the_collector_as_it_was(text, message):
    c = v.create_response_collector(OR)
    assert raised(v.SchemaValidationError, c.feed_json_str, text) == message
    # A refused event is no event at all.
    empty = v.create_response_collector(OR)
    with pytest.raises(v.SchemaValidationError):
        empty.feed_json_str(text)
    assert raised(v.InvalidInputError, empty.finalize_json_str) == NO_EVENTS

    # Mid-stream: the next good event is taken as if the bad one never came.
    header = response(status="in_progress")
    c.feed_json_str(dumps(lifecycle("created", header)))
    with pytest.raises(v.SchemaValidationError):
        c.feed_json_str(text)
    final = response(rid="final")
    c.feed_json_str(dumps(lifecycle("completed", final, 1)))
    assert json.loads(c.finalize_json_str()) == {"value": written_response(final), "warnings": []}

    # After finalize the event is still read first.
    assert raised(v.SchemaValidationError, c.feed_json_str, text) == message


# ---- the recorded corpus ----

KNOWN_TYPES = TERMINAL_EVENTS | {
    "response.created",
    "response.queued",
    "response.in_progress",
    "response.output_item.added",
    "response.output_item.done",
    "response.content_part.added",
    "response.content_part.done",
    "response.output_text.delta",
    "response.output_text.done",
    "response.output_text.annotation.added",
    "response.refusal.delta",
    "response.refusal.done",
    "response.reasoning.delta",
    "response.reasoning.done",
    "response.reasoning_text.delta",
    "response.reasoning_text.done",
    "response.reasoning_summary_part.added",
    "response.reasoning_summary_part.done",
    "response.reasoning_summary_text.delta",
    "response.reasoning_summary_text.done",
    "response.function_call_arguments.delta",
    "response.function_call_arguments.done",
    "response.custom_tool_call_input.delta",
    "response.custom_tool_call_input.done",
    "response.web_search_call.in_progress",
    "response.web_search_call.searching",
    "response.web_search_call.completed",
    "keepalive",
    "error",
}

# Streams whose events do not all read, with the refused lines (from 0) and why; a
# refused event changes nothing, so the rest of the stream decides the outcome.
CORPUS_REFUSED = {
    # Constructed fixture: the response of response.incomplete has no id (nor any other
    # required key), so the only usable event is refused and nothing usable remains.
    "constructed_incomplete_max_output_tokens.jsonl": {1: "missing field `id`"},
    # Hosted file search: the responses list a file_search tool (no such tool kind here)
    # and the text carries file_citation annotations (only url_citation exists); every
    # lifecycle event is refused, so neither header nor terminal is held.
    "openai_file_search_citations.jsonl": {
        0: FILE_SEARCH_TOOL,
        1: FILE_SEARCH_TOOL,
        46: FILE_CITATION,
        88: FILE_CITATION,
        91: FILE_CITATION,
        92: FILE_CITATION,
        93: FILE_CITATION,
    },
}
CORPUS_NOT_COLLECTED = {
    "constructed_incomplete_max_output_tokens.jsonl": NO_HEADER,
    "openai_file_search_citations.jsonl": NO_HEADER,
}


def test_corpus_tables_name_only_existing_files():
    names = {os.path.basename(p) for p in STREAMS + WHOLE}
    assert set(CORPUS_REFUSED) | set(CORPUS_NOT_COLLECTED) | set(CORPUS_NOT_RESPONSES) <= names


@pytest.mark.parametrize("path", STREAMS, ids=os.path.basename)
def test_corpus_stream_collects_or_fails_as_the_rules_say(path):
    name = os.path.basename(path)
    lines = corpus_lines(path)
    c = v.create_response_collector(OR)
    refused = {}
    for i, line in enumerate(lines):
        try:
            c.feed_json_str(line)
        except v.SchemaValidationError as e:
            refused[i] = str(e)
    assert refused == CORPUS_REFUSED.get(name, {})

    if name in CORPUS_NOT_COLLECTED:
        assert raised(v.InvalidInputError, c.finalize_json_str) == CORPUS_NOT_COLLECTED[name]
        return

    envelope = json.loads(c.finalize_json_str())
    taken = [json.loads(line) for i, line in enumerate(lines) if i not in refused]
    terminals = [e for e in taken if e["type"] in TERMINAL_EVENTS]
    warnings = [UNKNOWN_EVENT for e in taken if e["type"] not in KNOWN_TYPES]
    if len(terminals) > 1:
        warnings.append(MULTIPLE_TERMINALS_WARNING)
    assert envelope == {"value": written_response(terminals[-1]["response"]), "warnings": warnings}

    # The collected response decomposes into a stream that collects back to it.
    again = collect(OR, decompose(dumps(envelope["value"]), OR)["value"])
    assert again == envelope
