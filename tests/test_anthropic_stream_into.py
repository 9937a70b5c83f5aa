"""Anthropic Messages streams into Open Responses events, and on to Chat Completions chunks."""

import hashlib
import json

import pytest
from openai.lib.streaming.chat import ChatCompletionStreamState
from openai.types.chat import ChatCompletionChunk

import _vantorel as v
from helpers import (
    AM,
    AM_PING,
    AM_STOP,
    AM_TOOL_REFERENCES,
    CC,
    OR,
    PARALLEL_CALLS,
    am_block_events,
    am_block_start,
    am_block_stop,
    am_delta,
    am_error,
    am_interleaved_calls,
    am_message_delta,
    am_response,
    am_server_tool_use,
    am_start,
    am_text,
    am_thinking,
    am_tool_block,
    am_web_search_citation,
    changed,
    collect,
    content_event,
    corpus_files,
    corpus_lines,
    decompose,
    dropped,
    dumps,
    event,
    function_call_item,
    item_event,
    item_id,
    lifecycle,
    message_item,
    open_response,
    output_item_event,
    output_text,
    raised,
    request_envelope,
    response_envelope,
    run_stream,
    sdk_responses_completed,
    tool_search_call_item,
    written_response,
)

SEED = "msg_1"
START_USAGE = {"input_tokens": 1, "input_tokens_details": {"cached_tokens": 0}, "output_tokens": 2}
START_USAGE |= {"output_tokens_details": {"reasoning_tokens": 0}, "total_tokens": 3}
RESULTS = [
    {"type": "web_search_result", "url": "https://a.example", "title": "A", "encrypted_content": "e"},
    {"type": "web_search_result", "url": "https://b.example", "title": "B", "encrypted_content": "f"},
]
SOURCES = [{"type": "url", "url": "https://a.example"}, {"type": "url", "url": "https://b.example"}]
# What Open Responses cannot hold of each web search result.
RESULT_WARNINGS = [
    dropped(f"web_search_result.{k}", "not supported in Open Responses") for k in ("title", "encrypted_content")
] * 2


def or_usage(input_tokens, output_tokens, cached=0, cache_write=None, reasoning=0):
    details = {"cached_tokens": cached, **({} if cache_write is None else {"cache_write_tokens": cache_write})}
    return {
        "input_tokens": input_tokens,
        "input_tokens_details": details,
        "output_tokens": output_tokens,
        "output_tokens_details": {"reasoning_tokens": reasoning},
        "total_tokens": input_tokens + output_tokens,
    }


def header(status="in_progress", output=(), usage=START_USAGE, reason=None, rid=SEED, model="m", **extra):
    resp = open_response(output, status, id=rid, created_at=0, model=model, **extra)
    if usage is not None:
        resp["usage"] = usage
    if reason is not None:
        resp["incomplete_details"] = {"reason": reason}
    return written_response(resp)


def converted(events, target=OR, numbered=False):
    """Every produced event and the warnings; Open Responses events are numbered without
    gaps from 0 (checked, then left out unless `numbered`)."""
    outs, flushed, warnings = run_stream(AM, target, events, flushes=1 if target == OR else 0)
    assert flushed in ([], [[]])
    produced = [e for out in outs for e in out]
    if target == OR:
        assert [e["sequence_number"] for e in produced] == list(range(len(produced)))
        if not numbered:
            produced = [unnumbered(e) for e in produced]
    return produced, warnings


def unnumbered(e):
    return {k: x for k, x in e.items() if k != "sequence_number"}


def started():
    return [unnumbered(lifecycle("created", header())), unnumbered(lifecycle("in_progress", header()))]


MSG = item_id("message", 0, seed=SEED)


def text_events(text, index=0, content_index=0, mid=MSG, annotations=()):
    """The events of one text block that opens the message item at `index`."""
    ids = dict(item_id=mid, output_index=index, content_index=content_index)
    return [
        unnumbered(output_item_event("added", index, message_item(mid, status="in_progress"))),
        unnumbered(content_event("content_part.added", mid, index, content_index, part=output_text(""))),
        *(unnumbered(event("response.output_text.delta", None, **ids, delta=text, logprobs=[])) for _ in [0] if text),
        *(
            unnumbered(event("response.output_text.annotation.added", None, **ids, annotation_index=i, annotation=a))
            for i, a in enumerate(annotations)
        ),
        unnumbered(event("response.output_text.done", None, **ids, text=text, logprobs=[])),
        unnumbered(content_event("content_part.done", mid, index, content_index, part=output_text(text, annotations))),
    ]


def message_done(parts, index=0, mid=MSG, status="completed"):
    return unnumbered(output_item_event("done", index, message_item(mid, parts, status)))


def test_text_stream():
    events, warnings = converted(
        [
            am_start(),
            *am_block_events(am_text(), 0, ("text_delta", {"text": "Hi"})),
            am_message_delta("end_turn", {"output_tokens": 15}),
            AM_STOP,
        ]
    )
    done = message_done([output_text("Hi")])
    assert events == [
        *started(),
        *text_events("Hi"),
        done,
        unnumbered(lifecycle("completed", header("completed", [done["item"]], or_usage(1, 15)))),
    ]
    assert warnings == []


@pytest.mark.parametrize(
    "start_usage, deltas, usage",
    [
        ({"input_tokens": 25, "output_tokens": 1}, [{"output_tokens": 15}], or_usage(25, 15)),
        ({"input_tokens": 25, "output_tokens": 1}, [], or_usage(25, 1)),
        (
            {"input_tokens": 10, "output_tokens": 1, "cache_read_input_tokens": 3},
            [{"output_tokens": 5}, None, {"output_tokens": 6, "input_tokens": 20, "cache_creation_input_tokens": 4}],
            or_usage(27, 6, cached=3, cache_write=4),
        ),
    ],
)
def test_message_delta_usage_is_laid_over_the_start(start_usage, deltas, usage):
    events, _ = converted([am_start(usage=start_usage), *(am_message_delta(usage=u) for u in deltas), AM_STOP])
    assert events[-1]["response"]["usage"] == usage


@pytest.mark.parametrize(
    "stop_reason, item_status, terminal, reason",
    [
        ("max_tokens", "incomplete", "incomplete", "max_output_tokens"),
        ("stop_sequence", "incomplete", "incomplete", "stop_sequence"),
        ("pause_turn", "completed", "incomplete", "pause_turn"),
        ("end_turn", "completed", "completed", None),
        ("refusal", "completed", "incomplete", "content_filter"),
        ("model_context_window_exceeded", "incomplete", "incomplete", "max_output_tokens"),
        ("tool_use", "completed", "completed", None),
        (None, "completed", "completed", None),
    ],
)
def test_stop_reasons(stop_reason, item_status, terminal, reason):
    events, _ = converted(
        [am_start(), *am_block_events(am_text(), 0, ("text_delta", {"text": "a"})), am_message_delta(stop_reason), AM_STOP]
    )
    done = message_done([output_text("a")], status=item_status)
    assert events[-2:] == [done, unnumbered(lifecycle(terminal, header(terminal, [done["item"]], START_USAGE, reason)))]


def test_two_text_blocks_make_one_message_and_start_texts_are_dropped():
    events, _ = converted(
        [am_start()]
        + am_block_events(am_text("lost"), 0, ("text_delta", {"text": "a"}))
        + am_block_events(am_text("lost"), 1, ("text_delta", {"text": "b"}))
        + [AM_STOP]
    )
    assert events[2:-1] == [
        *text_events("a"),
        *text_events("b", content_index=1)[1:],
        message_done([output_text("a"), output_text("b")]),
    ]


CITATION = am_web_search_citation(url="https://c.example", title="C", cited_text="")


def citation_warning(kind, block):
    return dropped("content_block_delta", f"citations_delta ({kind}) received for non-text block ({block}), dropped")


def test_citations():
    char_citation = {
        "type": "char_location",
        "cited_text": "x",
        "document_index": 0,
        "document_title": None,
        "start_char_index": 0,
        "end_char_index": 1,
    }
    events, warnings = converted(
        [
            am_start(),
            am_block_start(am_text("", [CITATION])),
            am_delta("text_delta", text="héllo"),
            am_delta("citations_delta", citation=CITATION),
            am_delta("citations_delta", citation=char_citation),
            am_delta("text_delta", text=" wörld"),
            am_block_stop(),
            am_block_start(am_thinking()),
            am_delta("citations_delta", citation=CITATION),
        ]
    )
    url = {"type": "url_citation", "url": "https://c.example", "title": "C"}
    annotations = [{**url, "start_index": 0, "end_index": 11}, {**url, "start_index": 5, "end_index": 11}]
    assert [e["annotation"] for e in events if e["type"] == "response.output_text.annotation.added"] == annotations
    assert warnings == [
        dropped("citation", "non-URL citation type or no generated text span available"),
        citation_warning("web_search_result_location", "thinking"),
    ]


@pytest.mark.parametrize(
    "cited, pieces_before, span",
    [
        # Sought from where the citation came ("ab é " is five characters in seven bytes).
        ("ab", 1, (5, 7)),
        ("ab ab", 1, (5, 10)),
        # Found only before that: its first occurrence in the whole text.
        ("b é", 1, (1, 4)),
        # Not found: from where it came to the end of the block's text.
        ("zz", 1, (5, 10)),
        # Coming after the whole text, it is sought from the beginning.
        ("ab", 2, (0, 2)),
        ("zz", 2, (10, 10)),
    ],
)
def test_citation_placed_from_where_it_came(cited, pieces_before, span):
    citation = am_web_search_citation(cited_text=cited)
    deltas = [am_delta("text_delta", text=t) for t in ("ab é ", "ab ab")]
    deltas.insert(pieces_before, am_delta("citations_delta", citation=citation))
    events, warnings = converted([am_start(), am_block_start(am_text("")), *deltas, am_block_stop()])
    [added] = [e for e in events if e["type"] == "response.output_text.annotation.added"]
    assert (added["annotation"]["start_index"], added["annotation"]["end_index"]) == span
    assert warnings == []


@pytest.mark.parametrize(
    "block, name",
    [
        (None, "none"),
        (am_tool_block(), "tool_use"),
        ({"type": "redacted_thinking", "data": "d"}, "redacted_thinking"),
        (am_tool_block("s", "web_search", kind="server_tool_use"), "server_tool_use(web_search)"),
        (am_tool_block("s", "tool_search_tool_regex", kind="server_tool_use"), "server_tool_use(tool_search)"),
        ({"type": "web_search_tool_result", "tool_use_id": "s", "content": []}, "web_search_tool_result"),
    ],
)
def test_citations_outside_text_blocks(block, name):
    starts = [] if block is None else [am_block_start(block)]
    _, warnings = converted([am_start(), *starts, am_delta("citations_delta", citation=CITATION)])
    assert warnings[-1] == citation_warning("web_search_result_location", name)


FC = item_id("function_call", 1, "toolu_1", seed=SEED)


def call_events(arguments, deltas, index=1, fid=FC):
    ids = dict(item_id=fid, output_index=index)
    return [
        unnumbered(output_item_event("added", index, function_call_item(fid, "toolu_1", "f", "", "in_progress"))),
        *(unnumbered(item_event("function_call_arguments.delta", fid, index, delta=d)) for d in deltas),
        unnumbered(event("response.function_call_arguments.done", None, **ids, arguments=arguments)),
        unnumbered(output_item_event("done", index, function_call_item(fid, "toolu_1", "f", arguments))),
    ]


def test_tool_use_closes_the_message():
    events, _ = converted(
        [am_start()]
        + am_block_events(am_text(), 0, ("text_delta", {"text": "a"}))
        + am_block_events(am_tool_block(), 1, *[("input_json_delta", {"partial_json": p}) for p in ['{"a":', " 1}"]])
        + [AM_STOP]
    )
    assert events[2:] == [
        *text_events("a"),
        message_done([output_text("a")]),
        *call_events('{"a": 1}', ['{"a":', " 1}"]),
        unnumbered(
            lifecycle(
                "completed",
                header("completed", [message_item(MSG, [output_text("a")]), function_call_item(FC, "toolu_1", "f", '{"a": 1}')]),
            )
        ),
    ]


# A start that closes the message item while a text block is still open (at its own index
# or another) finishes the text first: the text stays in the output.
@pytest.mark.parametrize("index", [0, 1])
@pytest.mark.parametrize(
    "block",
    [
        am_tool_block(),
        am_thinking(),
        {"type": "redacted_thinking", "data": "d"},
        am_tool_block("srvtoolu_1", "web_search", {"query": "q"}, "server_tool_use"),
        am_tool_block("srv", "tool_search_tool_bm25", {}, "server_tool_use"),
    ],
    ids=lambda b: b["type"] + ("_" + b["name"] if "name" in b else ""),
)
def test_a_start_that_closes_the_message_keeps_its_text(block, index):
    stream = [
        am_start(),
        am_block_start(am_text()),
        am_delta("text_delta", text="Hi"),
        am_block_start(block, index),
        am_block_stop(index),
        am_block_stop(0),
        am_message_delta("end_turn"),
        AM_STOP,
    ]
    events, warnings = converted(stream, numbered=True)
    done = message_done([output_text("Hi")])
    assert [unnumbered(e) for e in events[2:8]] == [*text_events("Hi"), done]
    assert events[-1]["response"]["output"][0] == collect(OR, events)["value"]["output"][0] == done["item"]
    assert warnings == []


# Parallel tool calls whose blocks interleave (as the module writes them from Chat): each
# call keeps its own item, name and arguments, on into Chat Completions.
@pytest.mark.parametrize("from_chat", [False, True], ids=["written", "from_chat"])
def test_interleaved_calls(from_chat):
    stream = am_interleaved_calls(from_chat)
    events, warnings = converted(stream, numbered=True)
    calls = [(i["call_id"], i["name"], json.loads(i["arguments"])) for i in collect(OR, events)["value"]["output"]]
    assert calls == PARALLEL_CALLS and warnings == []
    assert [(i["call_id"], i["name"], json.loads(i["arguments"])) for i in sdk_responses_completed(events)["output"]] == PARALLEL_CALLS
    chunks, warnings = converted(stream, CC)
    state = ChatCompletionStreamState()
    for chunk in chunks:
        state.handle_chunk(ChatCompletionChunk.model_validate(chunk))
    choice = state.current_completion_snapshot.choices[0]
    calls = [(c.id, c.function.name, json.loads(c.function.arguments)) for c in choice.message.tool_calls]
    assert calls == PARALLEL_CALLS and warnings == []


# The stream gives each call the id the whole response gives it: an empty one, or one an
# earlier call had, is replaced, so that the SDK tells the calls apart.
def test_tool_ids_the_whole_response_gives():
    stream = [am_start(), *(e for i, id_ in enumerate(["", "t1", "t1"])
                            for e in am_block_events(am_tool_block(id_), i, ("input_json_delta", {"partial_json": "{}"}))),
              am_message_delta("tool_use"), AM_STOP]
    events, warnings = converted(stream, numbered=True)
    whole = response_envelope(collect(AM, stream)["value"], AM, OR)["value"]["output"]
    empty = hashlib.sha256(b"").hexdigest()[:8]
    sent = [(i["id"], i["call_id"]) for i in whole]
    assert [i["call_id"] for i in whole] == [empty, "t1", f"t1_{hashlib.sha256(b't1').hexdigest()[:8]}"]
    assert [(i["id"], i["call_id"]) for i in sdk_responses_completed(events)["output"]] == sent
    assert [(e["item"]["id"], e["item"]["call_id"]) for e in events if e["type"] == "response.output_item.added"] == sent
    assert warnings == [changed("content_block.id", "tool call id is empty; replaced"),
                        changed("content_block.id", "tool call id repeats an earlier call's; replaced")]


# A tool input that came whole in the start block and no piece after it (real streams
# do this): the arguments are its JSON text, sent as one delta before the done event.
@pytest.mark.parametrize(
    "start_input, pieces, arguments, deltas",
    [
        ({}, [], "{}", ["{}"]),
        ({}, [""], "{}", ["", "{}"]),
        ({"b": [1], "a": "x"}, [], '{"a":"x","b":[1]}', ['{"a":"x","b":[1]}']),
        ({"a": 1}, ["[", "]"], "[]", ["[", "]"]),
    ],
)
def test_tool_input_without_deltas(start_input, pieces, arguments, deltas):
    fid = item_id("function_call", 0, "toolu_1", seed=SEED)
    events, _ = converted(
        [am_start(), *am_block_events(am_tool_block(input=start_input), 0, *[("input_json_delta", {"partial_json": p}) for p in pieces])]
    )
    assert events[2:] == call_events(arguments, deltas, 0, fid)


RS = item_id("reasoning", 0, seed=SEED)


def reasoning_events(thinking, deltas, signature, index=0, rid=RS):
    summary = [{"type": "summary_text", "text": thinking}]
    ids = dict(item_id=rid, output_index=index, summary_index=0)
    item = {"type": "reasoning", "id": rid, "summary": [], **({"encrypted_content": signature} if signature else {})}
    return [
        unnumbered(output_item_event("added", index, {"type": "reasoning", "id": rid, "summary": []})),
        unnumbered(event("response.reasoning_summary_part.added", None, **ids, part={"type": "summary_text", "text": ""})),
        *(unnumbered(event("response.reasoning_summary_text.delta", None, **ids, delta=d)) for d in deltas),
        unnumbered(event("response.reasoning_summary_text.done", None, **ids, text=thinking)),
        unnumbered(event("response.reasoning_summary_part.done", None, **ids, part=summary[0])),
        unnumbered(output_item_event("done", index, {**item, "summary": summary})),
    ]


@pytest.mark.parametrize(
    "deltas, signature",
    [
        ([("thinking_delta", {"thinking": "a"}), ("signature_delta", {"signature": "s"}), ("thinking_delta", {"thinking": "b"})], "s"),
        # Unsigned thinking (another provider's reasoning, as this module writes it) has no
        # encrypted content: an upstream would try to decrypt an empty one.
        ([("thinking_delta", {"thinking": "a"}), ("thinking_delta", {"thinking": "b"})], ""),
    ],
)
def test_thinking_goes_to_the_summary(deltas, signature):
    events, _ = converted([am_start(), *am_block_events(am_thinking("lost", "lost"), 0, *deltas)])
    assert events[2:] == reasoning_events("ab", ["a", "b"], signature)


def test_signatures_and_thinking_outside_a_thinking_block_are_dropped():
    events, warnings = converted(
        [
            am_start(),
            am_block_start(am_text()),
            am_delta("signature_delta", signature="s1"),
            am_delta("thinking_delta", thinking="lost"),
            am_block_stop(),
            *am_block_events(am_thinking(), 1, ("signature_delta", {"signature": "s2"})),
        ]
    )
    assert events[-1]["item"]["encrypted_content"] == "s2"
    assert "lost" not in json.dumps(events) and warnings == []


def test_redacted_thinking_is_added_and_done_at_once():
    events, _ = converted([am_start(), *am_block_events({"type": "redacted_thinking", "data": "d"})])
    item = {"type": "reasoning", "id": RS, "summary": [], "encrypted_content": "d"}
    assert events[2:] == [unnumbered(output_item_event(k, 0, item)) for k in ("added", "done")]


WS = "srvtoolu_1"


def search_events(query, status="completed", sources=SOURCES, index=0, wid=WS, lead=True):
    """A web search call from its server_tool_use start (lead) to its result."""
    action = {"type": "search", **({} if query is None else {"query": query}), **({"sources": sources} if sources else {})}
    return [
        *(
            [
                unnumbered(output_item_event("added", index, {"type": "web_search_call", "id": wid, "status": "in_progress"})),
                unnumbered(item_event("web_search_call.in_progress", wid, index)),
                unnumbered(item_event("web_search_call.searching", wid, index)),
            ]
            if lead
            else []
        ),
        unnumbered(item_event("web_search_call.completed", wid, index)),
        unnumbered(output_item_event("done", index, {"type": "web_search_call", "id": wid, "status": status, "action": action})),
    ]


def search_call(input=None, pieces=(), wid=WS):
    return am_block_events(
        am_tool_block(wid, "web_search", input, "server_tool_use"), 0, *[("input_json_delta", {"partial_json": p}) for p in pieces]
    )


def search_result(content=RESULTS, tool_use_id=WS):
    return am_block_events({"type": "web_search_tool_result", "tool_use_id": tool_use_id, "content": content}, 1)


@pytest.mark.parametrize(
    "call, query",
    [
        (search_call({}, ['{"query": "q"}']), "q"),
        (search_call({"query": "q"}), "q"),
        (search_call({"query": ""}), None),
        (search_call({"query": "q"}, ['{"query": "r"}']), None),
        (search_call({}, ['{"query": ']), None),
    ],
)
def test_web_search(call, query):
    events, warnings = converted([am_start(), *call, *search_result(), AM_STOP])
    assert events[2:-1] == search_events(query)
    assert events[-1]["response"]["output"] == [events[-2]["item"]]
    assert warnings == RESULT_WARNINGS


def test_failed_web_search():
    error = {"type": "web_search_tool_result_error", "error_code": "unavailable"}
    for content in ([error], error):
        events, _ = converted([am_start(), *search_call({"query": "q"}), *search_result(content)])
        assert events[-1]["item"] == {"type": "web_search_call", "id": WS, "status": "failed", "action": {"type": "search", "query": "q"}}


def test_a_result_answers_the_call_it_names_or_stands_alone():
    events, _ = converted([am_start(), *search_result(tool_use_id="other")])
    assert events[2:] == search_events(None, wid="other")
    # The call the result does not name ends unanswered.
    events, _ = converted([am_start(), *search_call({"query": "q"}), *search_result(tool_use_id="other"), AM_STOP])
    assert events[5:-1] == [
        *search_events(None, index=1, wid="other"),
        unnumbered(output_item_event("done", 0, {"type": "web_search_call", "id": WS, "status": "in_progress", "action": {"type": "search", "query": "q"}})),
    ]
    assert events[-1]["response"]["output"] == [events[-2]["item"], events[-3]["item"]]


def search_of(wid, query, index, result_index=None):
    """A web search call with a streamed query; with `result_index`, its result too."""
    call = am_block_events(am_tool_block(wid, "web_search", {}, "server_tool_use"), index, ("input_json_delta", {"partial_json": f'{{"query": "{query}"}}'}))
    if result_index is None:
        return call
    page = [{"type": "web_search_result", "url": f"https://{query}.example", "title": "", "encrypted_content": ""}]
    return call, am_block_events({"type": "web_search_tool_result", "tool_use_id": wid, "content": page}, result_index)


def answered(wid, query):
    return {"type": "web_search_call", "id": wid, "status": "completed", "action": {"type": "search", "query": query, "sources": [{"type": "url", "url": f"https://{query}.example"}]}}


def unanswered(wid, query):
    return {"type": "web_search_call", "id": wid, "status": "in_progress", "action": {"type": "search", "query": query}}


(CALL_A, RESULT_A), (CALL_B, RESULT_B) = search_of("s1", "a", 0, 2), search_of("s2", "b", 1, 3)


# Searches run in parallel: each result goes to the call it names, each call is one item
# (the SDK refuses two with one id), and a call never answered ends as the whole response
# ends it.
@pytest.mark.parametrize(
    "blocks, output",
    [
        ([*CALL_A, *CALL_B, *RESULT_A, *RESULT_B], [answered("s1", "a"), answered("s2", "b")]),
        ([*CALL_A, *CALL_B, *RESULT_B, *RESULT_A], [answered("s1", "a"), answered("s2", "b")]),
        ([*CALL_A, *CALL_B, *RESULT_B], [unanswered("s1", "a"), answered("s2", "b")]),
        # A result that comes before its call's block stops.
        ([*CALL_A[:2], *RESULT_A, CALL_A[2]], [answered("s1", "a")]),
        ([*CALL_A[:2]], [unanswered("s1", "a")]),
    ],
    ids=["in_order", "reversed", "one_unanswered", "before_the_stop", "open_at_the_end"],
)
def test_searches_before_their_results(blocks, output):
    stream = [am_start(), *blocks, am_message_delta("end_turn"), AM_STOP]
    events, warnings = converted(stream, numbered=True)
    added = [(e["output_index"], e["item"]["id"]) for e in events if e["type"] == "response.output_item.added"]
    done = [(e["output_index"], e["item"]) for e in events if e["type"] == "response.output_item.done"]
    assert added == [(i, item["id"]) for i, item in enumerate(output)]
    assert sorted(done, key=lambda d: d[0]) == list(enumerate(output))
    for item in output:
        assert [e["type"] for e in events if e.get("item_id") == item["id"]] == [
            f"response.web_search_call.{k}" for k in ("in_progress", "searching", "completed")[: 3 if item["status"] == "completed" else 2]
        ]
    assert events[-1]["response"]["output"] == collect(OR, events)["value"]["output"] == output
    assert sdk_responses_completed(events)["output"] == output
    # The whole response holds the same calls (it puts the unanswered ones last).
    whole = response_envelope(collect(AM, stream)["value"], AM, OR)["value"]["output"]
    assert sorted(whole, key=lambda i: i["id"]) == output
    assert warnings == []


def tool_search_of(tid, query, index, result_index):
    """A tool search call with a streamed query, and its result: the one tool named by the
    query."""
    call = am_block_events(am_tool_block(tid, "tool_search_tool_bm25", {}, "server_tool_use"), index, ("input_json_delta", {"partial_json": f'{{"query": "{query}"}}'}))
    found = {"type": "tool_search_tool_search_result", "tool_references": [{"type": "tool_reference", "tool_name": query}]}
    return call, am_block_events({"type": "tool_search_tool_result", "tool_use_id": tid, "content": found}, result_index)


def tool_searched(tid, query):
    output = {"type": "tool_search_output", "id": f"{tid}_output", "call_id": tid, "execution": "server", "status": "completed",
              "tools": [{"type": "function", "name": query}]}
    return [tool_search_call_item(tid, {"query": query}), output]


(TS_CALL_A, TS_RESULT_A), (TS_CALL_B, TS_RESULT_B) = tool_search_of("t1", "a", 0, 2), tool_search_of("t2", "b", 1, 3)
# Both calls open at once: the second starts before the first stops.
TS_OPEN_AT_ONCE = [TS_CALL_A[0], TS_CALL_B[0], TS_CALL_A[1], TS_CALL_B[1], TS_CALL_A[2], TS_CALL_B[2]]


# Tool searches run in parallel too: each keeps its own query and gets the result that
# names it; one never answered ends in progress, last, as the whole response ends it.
@pytest.mark.parametrize(
    "blocks, output",
    [
        ([*TS_CALL_A, *TS_CALL_B, *TS_RESULT_A, *TS_RESULT_B], [*tool_searched("t1", "a"), *tool_searched("t2", "b")]),
        ([*TS_OPEN_AT_ONCE, *TS_RESULT_B, *TS_RESULT_A], [*tool_searched("t2", "b"), *tool_searched("t1", "a")]),
        ([*TS_CALL_A, *TS_CALL_B, *TS_RESULT_B],
         [*tool_searched("t2", "b"), tool_search_call_item("t1", {"query": "a"}, "in_progress")]),
    ],
    ids=["in_order", "open_at_once_reversed", "one_unanswered"],
)
def test_tool_searches_before_their_results(blocks, output):
    stream = [am_start(), *blocks, am_message_delta("end_turn"), AM_STOP]
    events, warnings = converted(stream, numbered=True)
    done = [(e["output_index"], e["item"]) for e in events if e["type"] == "response.output_item.done"]
    assert done == list(enumerate(output))
    assert events[-1]["response"]["output"] == collect(OR, events)["value"]["output"] == output
    assert sdk_responses_completed(events)["output"] == output
    assert response_envelope(collect(AM, stream)["value"], AM, OR)["value"]["output"] == output
    assert warnings == []


def test_a_finished_search_replaces_its_own_entry():
    # The tool_use block never stops, so the search's output index and its place among
    # the finished items differ.
    events, _ = converted([am_start(), am_block_start(am_tool_block()), *search_call({"query": "q"}), *search_result(), AM_STOP])
    output = events[-1]["response"]["output"]
    assert output == [events[-2]["item"]] and output[0]["status"] == "completed"


def test_unsupported_server_tool():
    events, warnings = converted(
        [am_start(), *am_block_events(am_tool_block("x", "code_execution", kind="server_tool_use"), 0, ("input_json_delta", {"partial_json": "{}"}))]
    )
    assert events == started()
    assert warnings == [dropped("server_tool_use", "unsupported server tool 'code_execution'")]


TOOL_SEARCH_REFERENCES = {
    "type": "tool_search_tool_search_result",
    "tool_references": [{"type": "tool_reference", "tool_name": "a"}, {"type": "tool_reference", "tool_name": "b"}],
}


def tool_search_items(call_id, arguments, status="completed", outputs=True):
    call = tool_search_call_item(call_id, arguments, status)
    output = {
        "type": "tool_search_output",
        "id": "ts_1_output",
        "call_id": "ts_1",
        "tools": [{"type": "function", "name": "a"}, {"type": "function", "name": "b"}],
        "execution": "server",
        "status": "completed",
    }
    return [call, output] if outputs else [call]


@pytest.mark.parametrize(
    "lead, content, items, warnings",
    [
        (
            am_block_events(am_tool_block("ts_1", "tool_search_tool_regex", {"pattern": "x"}, "server_tool_use"), 0, ("input_json_delta", {"partial_json": '{"pattern": "y"}'})),
            TOOL_SEARCH_REFERENCES,
            tool_search_items("ts_1", {"pattern": "y"}),
            [],
        ),
        ([], TOOL_SEARCH_REFERENCES, tool_search_items("ts_1", {}), []),
        (
            am_block_events(am_tool_block("ts_1", "tool_search_tool_bm25", {"q": 1}, "server_tool_use"), 0),
            {"type": "tool_search_tool_result_error", "error_code": "too_many_requests", "error_message": "m"},
            tool_search_items("ts_1", {"q": 1}, "incomplete", outputs=False),
            [changed("tool_search_tool_result", "tool_search_tool_result error: too_many_requests")],
        ),
    ],
)
def test_tool_search(lead, content, items, warnings):
    result = am_block_events({"type": "tool_search_tool_result", "tool_use_id": "ts_1", "content": content}, 1)
    events, got = converted([am_start(), am_block_start(am_text()), *lead, *result])
    # A search call closes the open message item, its open text part first; the search
    # items come after it.
    closed = [*text_events("")[2:], message_done([output_text("")])] if lead else []
    expected = [unnumbered(output_item_event(k, i, item)) for i, item in enumerate(items, 1) for k in ("added", "done")]
    assert events[4:] == closed + expected
    assert got == warnings


def test_tool_search_keeps_the_output_in_order():
    stream = [
        am_start(),
        *am_block_events(am_text(), 0, ("text_delta", {"text": "a"})),
        *am_block_events(am_tool_block("ts_1", "tool_search_tool_bm25", {"q": 1}, "server_tool_use"), 1),
        *am_block_events({"type": "tool_search_tool_result", "tool_use_id": "ts_1", "content": TOOL_SEARCH_REFERENCES}, 2),
        *am_block_events(am_text(), 3, ("text_delta", {"text": "b"})),
        am_message_delta("end_turn"),
        AM_STOP,
    ]
    events, warnings = converted(stream)
    output = events[-1]["response"]["output"]
    assert output == [
        message_item(MSG, [output_text("a")]),
        *tool_search_items("ts_1", {"q": 1}),
        message_item(item_id("message", 3, seed=SEED), [output_text("b")]),
    ]
    # Each item's done event names the place it has in the output.
    assert [(e["output_index"], e["item"]) for e in events if e["type"] == "response.output_item.done"] == list(enumerate(output))
    assert output == response_envelope(collect(AM, stream)["value"], AM, OR)["value"]["output"]
    assert warnings == []


TOOL_SEARCH_ERROR = {"type": "tool_search_tool_result_error", "error_code": "too_many_requests", "error_message": "m"}


# A tool search result gives the same items in a request, a whole response and a stream:
# the held call of the id it names, else a call of its own id with empty arguments; an
# error leaves the call incomplete, with one warning text; a call no result answers
# ends in progress.
@pytest.mark.parametrize(
    "blocks",
    [
        [am_server_tool_use("t1", "tool_search_tool_bm25", {"q": 1}), {"type": "tool_search_tool_result", "tool_use_id": "t1", "content": AM_TOOL_REFERENCES}],
        [{"type": "tool_search_tool_result", "tool_use_id": "t2", "content": AM_TOOL_REFERENCES}],
        [am_server_tool_use("t1", "tool_search_tool_bm25", {"q": 1}), {"type": "tool_search_tool_result", "tool_use_id": "t1", "content": TOOL_SEARCH_ERROR}],
        [{"type": "tool_search_tool_result", "tool_use_id": "t2", "content": TOOL_SEARCH_ERROR}],
        [am_server_tool_use("t1", "tool_search_tool_bm25", {"q": 1}), {"type": "tool_search_tool_result", "tool_use_id": "t2", "content": AM_TOOL_REFERENCES}],
        [am_server_tool_use("t1", "tool_search_tool_bm25", {"q": 1})],
        [am_server_tool_use("t1", "tool_search_tool_bm25", {"q": 1}), am_server_tool_use("t2", "tool_search_tool_bm25", {"q": 2}),
         {"type": "tool_search_tool_result", "tool_use_id": "t2", "content": AM_TOOL_REFERENCES},
         {"type": "tool_search_tool_result", "tool_use_id": "t1", "content": TOOL_SEARCH_ERROR}],
    ],
    ids=["answered", "no_call", "error", "error_without_call", "another_id", "unanswered", "two_at_once"],
)
def test_tool_search_results_are_one_rule(blocks):
    response = am_response(blocks, stop_reason="end_turn")
    whole = response_envelope(response, AM, OR)
    events, stream_warnings = converted(decompose(response, AM)["value"])
    assert events[-1]["response"]["output"] == whole["value"]["output"]

    request = request_envelope({"model": "m", "max_tokens": 1, "messages": [{"role": "assistant", "content": blocks}]}, AM, OR)
    # An input item needs no id of its own.
    items = [{k: x for k, x in i.items() if not (i["type"] == "tool_search_output" and k == "id")} for i in whole["value"]["output"]]
    assert request["value"]["input"] == items
    error = [changed("tool_search_tool_result", "tool_search_tool_result error: too_many_requests")]
    expected = error if blocks[-1].get("content") is TOOL_SEARCH_ERROR else []
    assert stream_warnings == expected
    for envelope in (whole, request):
        assert [{**w, "field": w["field"].rsplit(".", 1)[-1]} for w in envelope["warnings"]] == expected


# ---- the response's lifecycle ----


def test_an_error_before_the_start_fails_and_changes_nothing():
    converter = v.create_response_stream_converter(AM, OR)
    assert raised(v.InvalidInputError, converter.transform_json_str, dumps(am_error("overloaded_error", "Busy"))) == (
        "Anthropic error before response started: Busy"
    )
    assert json.loads(converter.transform_json_str(dumps(AM_PING))) == [event("keepalive", 0)]


# A text block still open when the response ends keeps what it streamed; an error
# leaves its message incomplete.
@pytest.mark.parametrize(
    "end, item_status, terminal",
    [
        ([am_error("overloaded_error", "Busy")], "incomplete", "failed"),
        ([am_message_delta("end_turn"), AM_STOP], "completed", "completed"),
        ([am_message_delta("max_tokens"), AM_STOP], "incomplete", "incomplete"),
    ],
)
def test_an_open_text_block_keeps_its_text_at_the_end(end, item_status, terminal):
    events, warnings = converted([am_start(), am_block_start(am_text()), am_delta("text_delta", text="a"), *end])
    done = message_done([output_text("a")], status=item_status)
    assert events[2:-1] == [*text_events("a"), done]
    assert events[-1]["type"] == f"response.{terminal}" and events[-1]["response"]["output"] == [done["item"]]
    assert warnings == []


def test_an_error_after_the_start_fails_the_response():
    events, _ = converted(
        [
            am_start(),
            *am_block_events(am_text(), 0, ("text_delta", {"text": "a"})),
            am_message_delta("max_tokens", {"output_tokens": 4}),
            am_error("overloaded_error", "Busy"),
        ]
    )
    done = message_done([output_text("a")], status="incomplete")
    failed = header("failed", [done["item"]], or_usage(1, 4), error={"code": "overloaded_error", "message": "Busy"})
    assert events[-2:] == [done, unnumbered(lifecycle("failed", failed))]


def test_the_stream_goes_on_after_its_end():
    events, _ = converted(
        [
            am_start(),
            *am_block_events(am_text(), 0, ("text_delta", {"text": "a"})),
            AM_STOP,
            am_start(id="msg_2", model="m2", service_tier="priority"),
            *am_block_events(am_text(), 0, ("text_delta", {"text": "b"})),
            AM_STOP,
        ]
    )
    second = item_id("message", 1, seed="msg_2")
    restart = header(rid="msg_2", model="m2", service_tier="priority")
    assert events[9:] == [
        unnumbered(lifecycle("created", restart)),
        unnumbered(lifecycle("in_progress", restart)),
        *text_events("b", 1, 0, second),
        message_done([output_text("b")], 1, second),
        unnumbered(lifecycle("completed", header("completed", [message_done([output_text("b")], 1, second)["item"]], START_USAGE, rid="msg_2", model="m2", service_tier="priority"))),
    ]


def test_a_stop_without_a_start():
    events, _ = converted([AM_PING, AM_STOP])
    empty = written_response(open_response([], "completed", id="", created_at=0, model=""))
    assert events == [{"type": "keepalive"}, unnumbered(lifecycle("completed", empty))]


def test_text_outside_a_block_goes_to_the_latest_part():
    events, _ = converted([am_delta("text_delta", text="x")])
    assert events == [unnumbered(event("response.output_text.delta", None, item_id="", output_index=0, content_index=0, delta="x", logprobs=[]))]


@pytest.mark.parametrize(
    "tier, written, warnings",
    [
        ("standard", "default", []),
        ("flex", "flex", []),
        ("standard_only", "default", []),
        ("scale", None, [dropped("service_tier", "unknown Anthropic service_tier 'scale'")]),
    ],
)
def test_service_tier(tier, written, warnings):
    events, got = converted([am_start(service_tier=tier)])
    assert events[0]["response"].get("service_tier") == written and got == warnings


# The message's own tier, else the one in its usage (where the API sends it).
@pytest.mark.parametrize(
    "fields, written",
    [
        ({"usage": {"input_tokens": 1, "output_tokens": 2, "service_tier": "priority"}}, "priority"),
        ({"service_tier": "standard", "usage": {"input_tokens": 1, "output_tokens": 2, "service_tier": "priority"}}, "default"),
        ({}, None),
    ],
)
def test_service_tier_in_the_usage(fields, written):
    events, _ = converted([am_start(**fields), am_message_delta("end_turn", {"output_tokens": 3}), AM_STOP])
    assert [e["response"].get("service_tier") for e in (events[0], events[-1])] == [written, written]


def test_unknown_events_deltas_and_blocks():
    events, warnings = converted(
        [am_start(), {"type": "mystery"}, am_block_start({"type": "mystery_block"}), am_delta("mystery_delta")]
    )
    assert events == started()
    assert warnings == [
        dropped("type", "unknown Anthropic Messages stream event dropped"),
        dropped("content_block", "unknown content block type"),
        dropped("content_block_delta.delta.type", "unknown Anthropic Messages stream delta dropped"),
    ]


# ---- recorded streams ----

RECORDED = corpus_files("anthropic_messages/*.jsonl")


def recorded(path):
    return [json.loads(line) for line in corpus_lines(path, skip_blank=True)]


def stop_reason_of(response):
    return response["stop_reason"] if response.get("stop_reason") != "tool_use" else "tool_use"


@pytest.mark.parametrize("path", RECORDED, ids=lambda p: p.name)
def test_recorded_streams_into_open_responses(path):
    events = recorded(path)
    anthropic = collect(AM, events)["value"]
    produced, _ = converted(events, numbered=True)
    response = collect(OR, produced)
    assert [w for w in response["warnings"]] == []
    output = response["value"]["output"]
    texts = [p["text"] for i in output if i["type"] == "message" for p in i["content"]]
    assert texts == [b["text"] for b in anthropic["content"] if b["type"] == "text"]
    calls = [(i["call_id"], i["name"], json.loads(i["arguments"])) for i in output if i["type"] == "function_call"]
    assert calls == [(b["id"], b["name"], b["input"]) for b in anthropic["content"] if b["type"] == "tool_use"]
    thinking = [(i["summary"][0]["text"], i["encrypted_content"]) for i in output if i["type"] == "reasoning"]
    assert thinking == [(b["thinking"], b["signature"]) for b in anthropic["content"] if b["type"] == "thinking"]
    assert response["value"]["usage"]["output_tokens"] == anthropic["usage"]["output_tokens"]


@pytest.mark.parametrize(
    "stop_reason, finish_reason",
    [("refusal", "content_filter"), ("model_context_window_exceeded", "length"), ("max_tokens", "length")],
)
def test_cut_and_refused_streams_into_chat_completions(stop_reason, finish_reason):
    chunks, _ = converted(
        [am_start(), *am_block_events(am_text(), 0, ("text_delta", {"text": "a"})), am_message_delta(stop_reason), AM_STOP], CC
    )
    state = ChatCompletionStreamState()
    for chunk in chunks:
        state.handle_chunk(ChatCompletionChunk.model_validate(chunk))
    choice = state.current_completion_snapshot.choices[0]
    assert (choice.message.content, choice.finish_reason) == ("a", finish_reason)


@pytest.mark.parametrize("path", RECORDED, ids=lambda p: p.name)
def test_recorded_streams_keep_their_service_tier(path):
    events = recorded(path)
    anthropic = collect(AM, events)["value"]
    whole = response_envelope(anthropic, AM, OR)["value"]
    produced, _ = converted(events, numbered=True)
    collected = collect(OR, produced)["value"]
    assert produced[-1]["response"].get("service_tier") == collected.get("service_tier") == whole.get("service_tier")
    # Every recorded stream but one sends its tier, inside the usage only.
    expected = None if path.name == "usage_message_delta_input_tokens.jsonl" else "default"
    assert whole.get("service_tier") == expected


FINISH_REASONS = {"end_turn": "stop", "tool_use": "tool_calls", "max_tokens": "length", "refusal": "content_filter"}


@pytest.mark.parametrize("path", RECORDED, ids=lambda p: p.name)
def test_recorded_streams_into_chat_completions(path):
    events = recorded(path)
    anthropic = collect(AM, events)["value"]
    chunks, _ = converted(events, CC)
    state = ChatCompletionStreamState()
    for chunk in chunks:
        state.handle_chunk(ChatCompletionChunk.model_validate(chunk))
    choice = state.current_completion_snapshot.choices[0]
    texts = "".join(b["text"] for b in anthropic["content"] if b["type"] == "text")
    assert (choice.message.content or "") == texts
    calls = [(c.id, c.function.name, json.loads(c.function.arguments)) for c in choice.message.tool_calls or []]
    assert calls == [(b["id"], b["name"], b["input"]) for b in anthropic["content"] if b["type"] == "tool_use"]
    assert choice.finish_reason == FINISH_REASONS[anthropic["stop_reason"]]
    assert state.current_completion_snapshot.usage.completion_tokens == anthropic["usage"]["output_tokens"]


@pytest.mark.parametrize("target", [OR, CC])
def test_calls_may_be_grouped_and_bad_events_change_nothing(target):
    events = recorded(corpus_files("anthropic_messages/web_search_citations.jsonl")[0])
    plain = converted(events, target)
    converter = v.create_response_stream_converter(AM, target)
    produced, warnings = [], []
    for e in events:
        for bad in ('{"type": "content_block_delta"}', "[", '{"type": "message_start", "message": {}}'):
            raised(v.SchemaValidationError, converter.transform_json_str, bad)
        produced += json.loads(converter.transform_json_str(dumps(e)))
        warnings += json.loads(converter.take_warnings_json_str())
        if target == OR:
            assert converter.flush_json_str() == "[]"
    if target == OR:
        assert [e["sequence_number"] for e in produced] == list(range(len(produced)))
        produced = [unnumbered(e) for e in produced]
    assert produced == plain[0]
    # A chain gives each call's first-stage warnings before its second stage's.
    assert sorted(map(dumps, warnings)) == sorted(map(dumps, plain[1]))
