"""Open Responses events, and Chat Completions chunks through them, into Anthropic Messages streams."""

import json

import pytest

import _vantorel as v
from helpers import (
    AM,
    AM_PING,
    AM_SEARCH_PAGE,
    AM_STOP,
    ANTHROPIC_USAGE,
    AUTO_TIER_DROPPED,
    CC,
    CHAT_ID,
    CORPUS,
    EMPTY_REASONING,
    OR,
    REASONING_SHAPES,
    am_block_events,
    am_block_start,
    am_block_stop,
    am_delta,
    am_error,
    am_message_delta,
    am_start,
    am_text,
    am_thinking,
    am_tool_block,
    am_web_search_citation,
    assert_each_block_once,
    cc_function_call,
    changed,
    chat_chunk,
    chunk_choice,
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
    lifecycle,
    message_item,
    open_response,
    output_item_event,
    output_text,
    response_envelope,
    run_stream,
    sdk_accumulate,
    warning,
)

SYNTHESIZED = warning("usage", "added", "Anthropic response requires usage; synthesized default usage")
USAGE = {"input_tokens": 10, "output_tokens": 5, "total_tokens": 15}


def response(status="in_progress", output=(), **extra):
    return open_response(output, status, id="resp_1", created_at=1, model="m", **extra)


def created(**extra):
    return lifecycle("created", response(usage=USAGE, **extra))


def message_start(usage=None, **extra):
    usage = {"input_tokens": 10, "output_tokens": 5} if usage is None else usage
    message = {"id": "resp_1", "type": "message", "role": "assistant", "model": "m", "content": [], "usage": usage}
    return {"type": "message_start", "message": {**message, **extra}}


def converted(events):
    outs, flushed, warnings = run_stream(OR, AM, events, flushes=2)
    assert flushed == [[], []]
    return [e for out in outs for e in out], warnings


TEXT_PART = output_text("")


def text_events(*deltas, index=0):
    return [
        item_event("content_part.added", "m1", index, content_index=0, part=TEXT_PART),
        *(item_event("output_text.delta", "m1", index, content_index=0, delta=d) for d in deltas),
        item_event("output_text.done", "m1", index, content_index=0, text="".join(deltas)),
        item_event("content_part.done", "m1", index, content_index=0, part=output_text("".join(deltas))),
    ]


def test_text_stream():
    done = message_item("m1", [output_text("Hello")])
    events, warnings = converted(
        [
            created(),
            output_item_event("added", 0, message_item("m1", status="in_progress")),
            *text_events("Hel", "lo"),
            output_item_event("done", 0, done),
            lifecycle("completed", response("completed", [done], usage=USAGE)),
        ]
    )
    assert events == [
        message_start(),
        am_block_start(am_text(), 0),
        am_delta("text_delta", 0, text="Hel"),
        am_delta("text_delta", 0, text="lo"),
        am_block_stop(0),
        am_message_delta("end_turn", {"input_tokens": 10, "output_tokens": 5}),
        AM_STOP,
    ]
    assert warnings == []


def test_blocks_are_numbered_in_opening_order():
    events, _ = converted(
        [
            item_event("output_text.delta", "m1", 0, content_index=0, delta="early"),
            output_item_event("added", 0, function_call_item("fc1", "call_1", "f", "")),
            item_event("function_call_arguments.delta", "fc1", 0, delta='{"a":1}'),
            item_event("function_call_arguments.done", "fc1", 0, arguments='{"a":1}'),
            *text_events("x", index=1),
            item_event("refusal.delta", "m1", 1, content_index=1, delta="no"),
            item_event("refusal.done", "m1", 1, content_index=1, refusal="no"),
        ]
    )
    assert events == [
        am_delta("text_delta", 0, text="early"),
        am_block_start(am_tool_block("call_1", "f"), 0),
        am_delta("input_json_delta", 0, partial_json='{"a":1}'),
        am_block_stop(0),
        am_block_start(am_text(), 1),
        am_delta("text_delta", 1, text="x"),
        am_block_stop(1),
        # A part that opened no block falls to the latest one, which is stopped once.
        am_delta("text_delta", 1, text="no"),
    ]


FUNCTION_CALL = function_call_item("fc1", "call_1", "f", "{}")


@pytest.mark.parametrize(
    "status, output, details, stop_reason",
    [
        ("completed", [message_item("m1"), FUNCTION_CALL], None, "tool_use"),
        # Any call waits for its result, not only one that ends the output.
        ("completed", [FUNCTION_CALL, message_item("m1")], None, "tool_use"),
        ("completed", [], None, "end_turn"),
        ("incomplete", [], {"reason": "pause_turn"}, "pause_turn"),
        ("incomplete", [], {"reason": "stop_sequence"}, "stop_sequence"),
        ("incomplete", [], {"reason": "content_filter"}, "refusal"),
        ("incomplete", [], {"reason": "max_output_tokens"}, "max_tokens"),
        ("incomplete", [], None, "max_tokens"),
        ("in_progress", [], None, None),
    ],
)
def test_terminal_stop_reasons(status, output, details, stop_reason):
    kind = {"in_progress": "completed"}.get(status, status)
    terminal = lifecycle(kind, response(status, output, usage=USAGE, incomplete_details=details))
    events, _ = converted([terminal])
    assert events == [am_message_delta(stop_reason, {"input_tokens": 10, "output_tokens": 5}), AM_STOP]


# A failure is not a normal stop: a failed response without an error still ends
# with an error event.
@pytest.mark.parametrize(
    "status, error, sent",
    [
        ("failed", {"code": "server_error", "message": "Boom"}, am_error("server_error", "Boom")),
        ("completed", {"code": "server_error", "message": "Boom"}, am_error("server_error", "Boom")),
        ("failed", None, am_error("api_error", "response failed")),
    ],
)
def test_a_failed_response_ends_with_one_error_event(status, error, sent):
    failed = response(status, error=error, usage=USAGE)
    assert converted([lifecycle(status, failed)]) == ([sent], [])


@pytest.mark.parametrize(
    "fields, error, warnings",
    [
        ({"code": "rate_limit", "message": "m"}, {"type": "rate_limit", "message": "m"}, []),
        (
            {"message": "m", "param": "p"},
            {"type": "api_error", "message": "m"},
            [dropped("error.param", "Anthropic error events have no `param` field")],
        ),
    ],
)
def test_error_events(fields, error, warnings):
    assert converted([event("error", 0, **fields)]) == ([{"type": "error", "error": error}], warnings)


@pytest.mark.parametrize(
    "usage, anthropic",
    [
        (
            {**USAGE, "input_tokens": 100, "input_tokens_details": {"cached_tokens": 30, "cache_write_tokens": 80}},
            {"input_tokens": 0, "output_tokens": 5, "cache_read_input_tokens": 30, "cache_creation_input_tokens": 80},
        ),
        (
            {**USAGE, "input_tokens_details": {"cached_tokens": 0, "cache_write_tokens": 0}, "output_tokens_details": {"reasoning_tokens": 0}},
            {"input_tokens": 10, "output_tokens": 5, "cache_read_input_tokens": 0},
        ),
        (
            {**USAGE, "output_tokens_details": {"reasoning_tokens": 3}},
            {"input_tokens": 10, "output_tokens": 5, "output_tokens_details": {"thinking_tokens": 3}},
        ),
    ],
)
def test_usage(usage, anthropic):
    events, _ = converted([lifecycle("created", response(usage=usage)), lifecycle("completed", response("completed", usage=usage))])
    assert events == [message_start(anthropic), am_message_delta("end_turn", anthropic), AM_STOP]


# Anthropic clients require usage on message_start and on message_delta.
def test_missing_usage_is_synthesized():
    events, warnings = converted([lifecycle("created", response(service_tier="flex")), lifecycle("completed", response("completed"))])
    assert events == [
        message_start({"input_tokens": 0, "output_tokens": 0}, service_tier="standard"),
        am_message_delta("end_turn", {"output_tokens": 0}),
        AM_STOP,
    ]
    assert warnings == [
        SYNTHESIZED,
        changed("service_tier", "service_tier=flex is not available in Anthropic and was mapped to standard"),
        SYNTHESIZED,
    ]


@pytest.mark.parametrize(
    "tier, written, expected_warnings",
    [("auto", None, [AUTO_TIER_DROPPED]), ("default", "standard", []), ("priority", "priority", [])],
)
def test_service_tier(tier, written, expected_warnings):
    events, warnings = converted([created(service_tier=tier)])
    tier_field = {} if written is None else {"service_tier": written}
    assert events == [message_start(**tier_field)] and warnings == expected_warnings


def call_added(arguments):
    return output_item_event("added", 0, function_call_item("fc1", "call_1", "f", arguments, "in_progress"))


DIFFERS = "done text differs from the streamed deltas; the deltas are kept"
ARGUMENTS_DIFFER = changed("function_call_arguments.done.arguments", DIFFERS)


# Arguments carried whole on the added item (a Chat chunk with a whole tool call gives
# one) are sent once; the done event sends only what is missing, and one that does not
# continue what was sent is named.
@pytest.mark.parametrize(
    "added, deltas, done, sent, warnings",
    [
        ('{"a":1}', [], '{"a":1}', ['{"a":1}'], []),
        ('{"a"', [":1}"], '{"a":1}', ['{"a"', ":1}"], []),
        ("", [], '{"a":1}', ['{"a":1}'], []),
        ('{"a"', [], '{"a":1}', ['{"a"', ":1}"], []),
        ('{"a":1}', ["  "], '{"a":1}', ['{"a":1}', "  "], [ARGUMENTS_DIFFER]),
        ('{"a":1}', [], '{"b":2}', ['{"a":1}'], [ARGUMENTS_DIFFER]),
    ],
)
def test_tool_arguments_are_sent_once(added, deltas, done, sent, warnings):
    events, got = converted(
        [
            call_added(added),
            *(item_event("function_call_arguments.delta", "fc1", 0, delta=d) for d in deltas),
            item_event("function_call_arguments.done", "fc1", 0, arguments=done),
        ]
    )
    assert events == [
        am_block_start(am_tool_block("call_1", "f"), 0),
        *(am_delta("input_json_delta", 0, partial_json=s) for s in sent),
        am_block_stop(0),
    ]
    assert got == warnings


def test_deltas_and_stops_reach_the_block_of_their_item():
    annotation = {"type": "url_citation", "url": "https://a.example", "title": "A", "start_index": 0, "end_index": 1}
    events, warnings = converted(
        [
            output_item_event("added", 0, message_item("m1", status="in_progress")),
            item_event("content_part.added", "m1", 0, content_index=0, part=TEXT_PART),
            output_item_event("added", 1, function_call_item("fc1", "call_1", "f", "", "in_progress")),
            item_event("content_part.added", "m1", 0, content_index=1, part={"type": "refusal", "refusal": ""}),
            item_event("output_text.delta", "m1", 0, content_index=0, delta="Hi"),
            event("response.output_text.annotation.added", 0, item_id="m1", output_index=0, content_index=0, annotation_index=0, annotation=annotation),
            item_event("function_call_arguments.delta", "fc1", 1, delta='{"a"'),
            # The item id names the call even at another output index, and the output
            # index names it without a known id.
            item_event("function_call_arguments.delta", "fc1", 7, delta=":1"),
            item_event("function_call_arguments.delta", "", 1, delta="}"),
            item_event("output_text.done", "m1", 0, content_index=0, text="Hi"),
            item_event("output_text.done", "m1", 0, content_index=0, text="Hi"),
            item_event("function_call_arguments.done", "fc1", 1, arguments='{"a":1}'),
            item_event("function_call_arguments.done", "fc1", 1, arguments='{"a":1}'),
            item_event("refusal.delta", "m1", 0, content_index=1, delta="no"),
            item_event("refusal.done", "m1", 0, content_index=1, refusal="no"),
        ]
    )
    assert events == [
        am_block_start(am_text(), 0),
        am_block_start(am_tool_block("call_1", "f"), 1),
        am_block_start(am_text(), 2),
        am_delta("text_delta", 0, text="Hi"),
        am_delta("citations_delta", 0, citation=am_web_search_citation("https://a.example", "A", "", "")),
        am_delta("input_json_delta", 1, partial_json='{"a"'),
        am_delta("input_json_delta", 1, partial_json=":1"),
        am_delta("input_json_delta", 1, partial_json="}"),
        am_block_stop(0),
        am_block_stop(1),
        am_delta("text_delta", 2, text="no"),
        am_block_stop(2),
    ]
    assert warnings == []
    assert_each_block_once(events)


# Arguments carried whole are compared at done with what was sent into their own call.
def test_arguments_sent_whole_are_compared_per_call():
    events, warnings = converted(
        [
            output_item_event("added", 0, function_call_item("fc1", "call_1", "f", '{"a":1}', "in_progress")),
            output_item_event("added", 1, function_call_item("fc2", "call_2", "g", "", "in_progress")),
            item_event("function_call_arguments.delta", "fc2", 1, delta='{"b"'),
            item_event("function_call_arguments.done", "fc1", 0, arguments='{"a":1}'),
            item_event("function_call_arguments.done", "fc2", 1, arguments='{"b":2}'),
        ]
    )
    assert events == [
        am_block_start(am_tool_block("call_1", "f"), 0),
        am_delta("input_json_delta", 0, partial_json='{"a":1}'),
        am_block_start(am_tool_block("call_2", "g"), 1),
        am_delta("input_json_delta", 1, partial_json='{"b"'),
        am_block_stop(0),
        am_delta("input_json_delta", 1, partial_json=":2}"),
        am_block_stop(1),
    ]
    assert warnings == []


def reasoning(summary=(), encrypted=None):
    item = {"type": "reasoning", "id": "rs1", "summary": list(summary)}
    return item if encrypted is None else {**item, "encrypted_content": encrypted}


# Raw reasoning text is the thinking of an item without a summary: once a summary is
# known, it is not sent (the whole response has only the summary).
def test_thinking_block():
    events, _ = converted(
        [
            output_item_event("added", 0, reasoning()),
            item_event("reasoning.delta", "rs1", 0, content_index=0, delta=""),
            item_event("reasoning_summary_text.delta", "rs1", 0, summary_index=0, delta="a"),
            item_event("reasoning.delta", "rs1", 0, content_index=0, delta="raw"),
            output_item_event("done", 0, reasoning(encrypted="sig")),
            item_event("reasoning.delta", "rs1", 0, content_index=0, delta="late"),
        ]
    )
    assert events == [
        am_block_start(am_thinking(), 0),
        am_delta("thinking_delta", 0, thinking=""),
        am_delta("thinking_delta", 0, thinking="a"),
        am_delta("signature_delta", 0, signature="sig"),
        am_block_stop(0),
    ]


@pytest.mark.parametrize(
    "summary, encrypted, events, warnings",
    [
        # The summary's text, never streamed, comes with the done item.
        ([{"type": "summary_text", "text": "s"}], "", am_block_events(am_thinking(), 0, ("thinking_delta", {"thinking": "s"})), []),
        ([], "e", [am_block_start({"type": "redacted_thinking", "data": "e"}, 0), am_block_stop(0)], []),
        # An empty encrypted content is nothing to carry, as in a whole response.
        ([], "", [], [dropped("reasoning", "empty reasoning item")]),
        ([], None, [], [dropped("reasoning", "empty reasoning item")]),
    ],
)
def test_reasoning_without_thinking_text(summary, encrypted, events, warnings):
    added = output_item_event("added", 0, reasoning(summary))
    assert converted([added, output_item_event("done", 0, reasoning(summary, encrypted))]) == (events, warnings)


# A reasoning item whose text came only with its done item (what an Anthropic thinking
# block without thinking text becomes) is still thinking, as in a whole response.
@pytest.mark.parametrize(
    "summary, encrypted, deltas",
    [
        (["a", "b"], "sig", [("thinking_delta", {"thinking": "a\nb"}), ("signature_delta", {"signature": "sig"})]),
        ([""], "sig", [("signature_delta", {"signature": "sig"})]),
        (["a"], "", [("thinking_delta", {"thinking": "a"})]),
        (["a"], None, [("thinking_delta", {"thinking": "a"})]),
    ],
)
def test_reasoning_text_only_in_its_done_item(summary, encrypted, deltas):
    parts = [{"type": "summary_text", "text": t} for t in summary]
    events, warnings = converted(
        [
            output_item_event("added", 0, reasoning()),
            output_item_event("done", 0, reasoning(parts, encrypted)),
            output_item_event("done", 0, reasoning(parts, encrypted)),
        ]
    )
    assert events == am_block_events(am_thinking(), 0, *deltas)
    assert warnings == []


def web_search(status="completed", action=None):
    item = {"type": "web_search_call", "id": "ws1", "status": status}
    return item if action is None else {**item, "action": action}


SEARCH = {"type": "search", "query": 'say "hi"', "sources": [{"type": "url", "url": "https://a.example"}]}
RESULT = {"type": "web_search_result", "url": "https://a.example", "title": "", "encrypted_content": ""}
UNAVAILABLE = {"type": "web_search_tool_result_error", "error_code": "unavailable"}


@pytest.mark.parametrize(
    "item, query, content",
    [
        (web_search(action=SEARCH), 'say "hi"', [RESULT]),
        (web_search(action={"type": "search"}), "", []),
        # Anthropic holds one query: the first of a list.
        (web_search(action={"type": "search", "queries": ["first", "second"]}), "first", []),
        (web_search(action={"type": "open_page", "url": "u"}), "", []),
        (web_search(), "", []),
        (web_search("failed", SEARCH), 'say "hi"', UNAVAILABLE),
        (web_search("failed"), "", UNAVAILABLE),
    ],
)
def test_web_search(item, query, content):
    events, _ = converted(
        [
            output_item_event("added", 0, web_search("in_progress")),
            item_event("web_search_call.searching", "ws1", 0),
            output_item_event("done", 0, item),
            output_item_event("done", 0, item),
        ]
    )
    assert events == [
        am_block_start(am_tool_block("ws1", "web_search", kind="server_tool_use"), 0),
        am_delta("input_json_delta", 0, partial_json=dumps({"query": query})),
        am_block_stop(0),
        am_block_start({"type": "web_search_tool_result", "tool_use_id": "ws1", "content": content}, 1),
        am_block_stop(1),
    ]


def am_two_searches():
    """An Anthropic stream whose two web searches are both called before either result
    comes, as a model runs searches in parallel."""
    results = [("s1", "a", "https://a"), ("s2", "b", "https://b")]
    return [
        am_start(),
        *(e for i, (id, query, _) in enumerate(results)
          for e in am_block_events(am_tool_block(id, "web_search", {"query": query}, "server_tool_use"), i)),
        *(e for i, (id, _, url) in enumerate(results, 2)
          for e in am_block_events({"type": "web_search_tool_result", "tool_use_id": id,
                                    "content": [{**AM_SEARCH_PAGE, "url": url}]}, i)),
        am_message_delta("end_turn", ANTHROPIC_USAGE),
        AM_STOP,
    ]


def search_blocks(index, id, query, url):
    """A search's two blocks: the server tool call, its query as input, and its results."""
    return [
        *am_block_events(am_tool_block(id, "web_search", kind="server_tool_use"), index,
                         ("input_json_delta", {"partial_json": dumps({"query": query})})),
        *am_block_events({"type": "web_search_tool_result", "tool_use_id": id,
                          "content": [{**RESULT, "url": url}]}, index + 1),
    ]


# Searches open at the same time (this module's own Open Responses stream for two
# searches): each keeps its own blocks, query and result, and every block stops before
# the message_delta. A search added while an earlier one is not done opens its block at
# its own done, so each search's blocks stand together, as the whole response has them.
def test_searches_open_at_the_same_time():
    stream = [e for out in run_stream(AM, OR, am_two_searches())[0] for e in out]
    items = [(e["type"], e["item"]["id"]) for e in stream if e["type"].startswith("response.output_item.")]
    assert items == [("response.output_item.added", "s1"), ("response.output_item.added", "s2"),
                     ("response.output_item.done", "s1"), ("response.output_item.done", "s2")]

    events, warnings = converted(stream)
    assert blocks_of(events) == [
        am_block_start(am_tool_block("s1", "web_search", kind="server_tool_use"), 0),
        *search_blocks(0, "s1", "a", "https://a")[1:],
        *search_blocks(2, "s2", "b", "https://b"),
    ]
    assert warnings == []
    assert_each_block_once(events)
    types = [e["type"] for e in events]
    assert types[-2:] == ["message_delta", "message_stop"] and "content_block_stop" not in types[-2:]
    message = collected(events)
    assert message["content"] == whole_route(stream)["content"]
    assert [b["input"] for b in message["content"] if b["type"] == "server_tool_use"] == [{"query": "a"}, {"query": "b"}]
    assert [b["content"][0]["url"] for b in message["content"] if b["type"] == "web_search_tool_result"] == ["https://a", "https://b"]


# The round trip of Anthropic's two searches through an Open Responses stream gives what
# the whole route gives: each call followed by its own result.
def test_two_searches_round_trip_through_open_responses():
    original = am_two_searches()
    through = [e for out in run_stream(AM, OR, original)[0] for e in out]
    back, _, warnings = run_stream(OR, AM, through)
    events = [e for out in back for e in out]
    assert warnings == []
    assert_each_block_once(events)
    whole = response_envelope(response_envelope(collect(AM, original)["value"], AM, OR)["value"], OR, AM)["value"]
    message = collected(events)
    assert message["content"] == whole["content"] == [
        {"type": "server_tool_use", "id": "s1", "name": "web_search", "input": {"query": "a"}},
        {"type": "web_search_tool_result", "tool_use_id": "s1", "content": [{**AM_SEARCH_PAGE, "url": "https://a"}]},
        {"type": "server_tool_use", "id": "s2", "name": "web_search", "input": {"query": "b"}},
        {"type": "web_search_tool_result", "tool_use_id": "s2", "content": [{**AM_SEARCH_PAGE, "url": "https://b"}]},
    ]


# A search done before an earlier one waits for it, so one block is open at a time and
# the searches keep the order they were added in; one added again or done again changes
# nothing, and one only done gives its blocks whole.
def test_searches_done_out_of_order():
    second = web_search(action={**SEARCH, "query": "b"})
    events, warnings = converted(
        [
            output_item_event("added", 0, web_search("in_progress")),
            output_item_event("added", 1, {**web_search("in_progress"), "id": "ws2"}),
            output_item_event("added", 0, web_search("in_progress")),
            output_item_event("done", 1, {**second, "id": "ws2"}),
            output_item_event("done", 0, web_search(action=SEARCH)),
            output_item_event("done", 0, web_search(action=SEARCH)),
            output_item_event("done", 2, {**second, "id": "ws3"}),
            output_item_event("added", 2, {**web_search("in_progress"), "id": "ws3"}),
        ]
    )
    assert events == [
        *search_blocks(0, "ws1", 'say "hi"', "https://a.example"),
        *search_blocks(2, "ws2", "b", "https://a.example"),
        *search_blocks(4, "ws3", "b", "https://a.example"),
    ]
    assert warnings == []
    assert_each_block_once(events)


def searched(id, query):
    return {**web_search(action={**SEARCH, "query": query}), "id": id}


def search_added(index, id):
    return output_item_event("added", index, {**web_search("in_progress"), "id": id})


def search_done(index, id, query):
    return output_item_event("done", index, searched(id, query))


# (item events, the output the terminal response lists)
SEARCH_STREAMS = {
    "done in reverse order": (
        [search_added(0, "ws1"), search_added(1, "ws2"), search_done(1, "ws2", "b"), search_done(0, "ws1", "a")],
        [searched("ws1", "a"), searched("ws2", "b")],
    ),
    "added, never done": ([search_added(0, "ws1")], [searched("ws1", "a")]),
    "the later done, the earlier never": (
        [search_added(0, "ws1"), search_added(1, "ws2"), search_done(1, "ws2", "b")],
        [searched("ws1", "a"), searched("ws2", "b")],
    ),
    "only done": ([search_done(0, "ws1", "a")], [searched("ws1", "a")]),
}


# However its searches are streamed, a stream gives the blocks of the whole route, as its
# decomposed stream does: one block open at a time, each stopped before the message_delta.
@pytest.mark.parametrize("item_events, output", SEARCH_STREAMS.values(), ids=SEARCH_STREAMS)
def test_searches_stream_as_the_whole_route(item_events, output):
    stream = whole_stream(item_events, output)
    events, warnings = converted(stream)
    assert warnings == []
    assert_each_block_once(events)
    assert [e["type"] for e in events][-2:] == ["message_delta", "message_stop"]
    whole = whole_route(stream)
    assert blocks_of(events) == blocks_of(decompose(whole, AM)["value"])
    assert collected(events)["content"] == whole["content"]


# A search never done that the terminal response does not list ends as it was added.
def test_a_search_never_done_ends_before_the_message():
    stream = whole_stream([search_added(0, "ws1")], [])
    events, _ = converted(stream)
    assert blocks_of(events) == [
        *am_block_events(am_tool_block("ws1", "web_search", kind="server_tool_use"), 0,
                         ("input_json_delta", {"partial_json": dumps({"query": ""})})),
        *am_block_events({"type": "web_search_tool_result", "tool_use_id": "ws1", "content": []}, 1),
    ]
    assert [e["type"] for e in events][-2:] == ["message_delta", "message_stop"]


def server_search(index, id):
    return am_block_start(am_tool_block(id, "web_search", kind="server_tool_use"), index)


# (events of a stream cut before its terminal event, what they give, the blocks left open,
# the search done while the first was open, with its query)
CUT_STREAMS = {
    "a later search done while the first is open": (
        [created(), search_added(0, "ws1"), search_added(1, "ws2"), search_done(1, "ws2", "b")],
        [message_start(), server_search(0, "ws1")],
        1,
        ("ws2", "b"),
    ),
    "blocks of every kind open, searches done and not": (
        [
            created(),
            search_added(0, "ws1"),
            item_event("content_part.added", "m1", 1, content_index=0, part=TEXT_PART),
            item_event("output_text.delta", "m1", 1, content_index=0, delta="Hi"),
            call_added('{"a":1}'),
            output_item_event("added", 3, reasoning([{"type": "summary_text", "text": "t"}])),
            search_added(4, "ws2"),
            search_added(5, "ws3"),
            search_done(5, "ws3", "c"),
        ],
        [
            message_start(),
            server_search(0, "ws1"),
            am_block_start(am_text(), 1),
            am_delta("text_delta", 1, text="Hi"),
            am_block_start(am_tool_block("call_1", "f"), 2),
            am_delta("input_json_delta", 2, partial_json='{"a":1}'),
            am_block_start(am_thinking(), 3),
        ],
        4,
        ("ws3", "c"),
    ),
}


# A stream cut before its terminal event keeps what it sent: the flush stops each block
# left open and gives the searches done while an earlier one was open, as the terminal
# would; a search never done keeps only the block it opened. The message stays unfinished.
@pytest.mark.parametrize("stream, sent, left_open, done", CUT_STREAMS.values(), ids=CUT_STREAMS)
def test_a_cut_stream_keeps_its_done_searches(stream, sent, left_open, done):
    done_id, query = done
    closing = [*map(am_block_stop, range(left_open)), *search_blocks(left_open, done_id, query, "https://a.example")]
    outs, flushed, warnings = run_stream(OR, AM, stream, flushes=2)
    assert [e for out in outs for e in out] == sent
    assert flushed == [closing, []]
    assert warnings == []
    events = sent + closing
    assert_each_block_once(events)
    ours = collect(AM, events)
    assert ours["warnings"] == [changed("message_stop", "stream ended without message_stop event")]
    sdk, _ = sdk_accumulate(events)
    assert sdk["content"] == ours["value"]["content"]
    searches = [b for b in sdk["content"] if b["type"] in ("server_tool_use", "web_search_tool_result")]
    assert searches == [
        am_tool_block("ws1", "web_search", kind="server_tool_use"),
        am_tool_block(done_id, "web_search", {"query": query}, "server_tool_use"),
        {"type": "web_search_tool_result", "tool_use_id": done_id, "content": [RESULT]},
    ]


# After a terminal or error event the stream said its last word: the flush adds nothing,
# whatever was left open or held.
@pytest.mark.parametrize(
    "last",
    [
        lifecycle("completed", response("completed", usage=USAGE)),
        lifecycle("failed", response("failed", error={"code": "server_error", "message": "m"})),
        event("error", 0, message="m"),
    ],
)
def test_nothing_follows_the_last_word(last):
    stream = [created(), search_added(0, "ws1"), search_added(1, "ws2"), search_done(1, "ws2", "b"), last]
    outs, flushed, _ = run_stream(OR, AM, stream, flushes=1)
    assert flushed == [[]]


@pytest.mark.parametrize(
    "item, field, message",
    [
        ({"type": "custom_tool_call", "id": "c", "call_id": "c", "name": "g", "input": "", "status": "completed"}, "custom_tool_call", "custom tool calls are not supported in Anthropic"),
        ({"type": "tool_search_call", "id": "t", "arguments": {}, "status": "completed"}, "tool_search_call", "tool_search_call is not supported in Anthropic streaming"),
        ({"type": "tool_search_output", "id": "t", "tools": [], "status": "completed"}, "tool_search_output", "tool_search_output is not supported in Anthropic streaming"),
        ({"type": "mystery"}, "output_item.type", "unknown Open Responses output item dropped"),
    ],
)
def test_items_anthropic_streams_cannot_carry(item, field, message):
    assert converted([output_item_event("added", 0, item)]) == ([], [dropped(field, message)])


def test_citations_and_other_events():
    annotation = {"type": "url_citation", "url": "https://a.example", "title": "A", "start_index": 0, "end_index": 1}
    events, warnings = converted(
        [
            event("response.output_text.annotation.added", 0, item_id="m1", output_index=0, content_index=0, annotation_index=0, annotation=annotation),
            event("response.output_text.annotation.added", 0, item_id="m1", output_index=0, content_index=0, annotation_index=1),
            event("keepalive", 0),
            event("response.queued", 0, response=response()),
            event("response.mystery", 0),
            created(),
            created(),
        ]
    )
    citation = am_web_search_citation("https://a.example", "A", "", "")
    assert events == [am_delta("citations_delta", 0, citation=citation), AM_PING, message_start(), message_start()]
    assert warnings == [dropped("type", "unknown Open Responses stream event dropped")]


# ---- done events: what a part's done text adds to its deltas ----


def whole_route(events):
    """The whole route of the same stream: collected as Open Responses, then converted."""
    return response_envelope(collect(OR, events)["value"], OR, AM)["value"]


def collected(events):
    """The message the stream describes, as the module's Anthropic collector builds it; the
    anthropic SDK accumulates the same content and stop reason."""
    ours = collect(AM, events)["value"]
    sdk, _ = sdk_accumulate(events)
    assert (sdk["content"], sdk["stop_reason"]) == (ours["content"], ours["stop_reason"])
    return ours


def whole_stream(item_events, output):
    """A whole stream around an item's events; the terminal response lists `output`."""
    return [created(), *item_events, lifecycle("completed", response("completed", output, usage=USAGE))]


def blocks_of(events):
    """The block events of an Anthropic stream, without its message events."""
    return [e for e in events if e["type"].startswith("content_block")]


def part_stream(kind, deltas, done):
    """A server's events for one part of `kind` (deltas, the part's done events, the done
    item) whose done events restate `done`, and the done item."""
    if kind in ("output_text", "refusal"):
        key = "text" if kind == "output_text" else "refusal"
        part = output_text("") if kind == "output_text" else {"type": "refusal", "refusal": ""}
        item = message_item("m1", [{**part, key: done}])
        events = [
            output_item_event("added", 0, message_item("m1", status="in_progress")),
            content_event("content_part.added", "m1", 0, 0, part=part),
            *(content_event(f"{kind}.delta", "m1", 0, 0, delta=d) for d in deltas),
            content_event(f"{kind}.done", "m1", 0, 0, **{key: done}),
            content_event("content_part.done", "m1", 0, 0, part=item["content"][0]),
        ]
    elif kind == "function_call":
        item = function_call_item("fc1", "call_1", "f", done)
        events = [
            output_item_event("added", 0, function_call_item("fc1", "call_1", "f", "", "in_progress")),
            *(item_event("function_call_arguments.delta", "fc1", 0, delta=d) for d in deltas),
            item_event("function_call_arguments.done", "fc1", 0, arguments=done),
        ]
    elif kind == "summary":
        part = {"type": "summary_text", "text": done}
        item = reasoning([part])
        events = [
            output_item_event("added", 0, reasoning()),
            item_event("reasoning_summary_part.added", "rs1", 0, summary_index=0, part={**part, "text": ""}),
            *(item_event("reasoning_summary_text.delta", "rs1", 0, summary_index=0, delta=d) for d in deltas),
            item_event("reasoning_summary_text.done", "rs1", 0, summary_index=0, text=done),
            item_event("reasoning_summary_part.done", "rs1", 0, summary_index=0, part=part),
        ]
    else:
        part = {"type": "reasoning_text", "text": done}
        item = {**reasoning(), "content": [part]}
        events = [
            output_item_event("added", 0, {**reasoning(), "content": []}),
            content_event("content_part.added", "rs1", 0, 0, part={**part, "text": ""}),
            *(content_event("reasoning_text.delta", "rs1", 0, 0, delta=d) for d in deltas),
            content_event("reasoning_text.done", "rs1", 0, 0, text=done),
            content_event("content_part.done", "rs1", 0, 0, part=part),
        ]
    return [*events, output_item_event("done", 0, item)], item


# kind: the block it streams into, its delta, the two pieces of its text, the field of
# its first done event.
PART_KINDS = {
    "output_text": (am_text(), "text_delta", "text", ("Hel", "lo"), "output_text.done.text"),
    "refusal": (am_text(), "text_delta", "text", ("I can", "not"), "refusal.done.refusal"),
    "function_call": (am_tool_block("call_1", "f"), "input_json_delta", "partial_json", ('{"a"', ":1}"), "function_call_arguments.done.arguments"),
    "summary": (am_thinking(), "thinking_delta", "thinking", ("Hm", "m."), "reasoning_summary_text.done.text"),
    "reasoning_text": (am_thinking(), "thinking_delta", "thinking", ("Let", " me"), "reasoning_text.done.text"),
}


# Deltas, then the part's done events, then its done item give the text once: the done
# text adds what the deltas lacked, all of it when none came.
@pytest.mark.parametrize("kind", PART_KINDS)
@pytest.mark.parametrize("streamed", [0, 1, 2], ids=["done_only", "first_piece", "all_pieces"])
def test_done_text_completes_the_deltas(kind, streamed):
    block, delta, key, pieces, _ = PART_KINDS[kind]
    done = "".join(pieces)
    item_events, item = part_stream(kind, pieces[:streamed], done)
    events, warnings = converted(whole_stream(item_events, [item]))
    sent = [*pieces[:streamed], *(["".join(pieces[streamed:])] if streamed < 2 else [])]
    assert blocks_of(events) == am_block_events(block, 0, *((delta, {key: s}) for s in sent))
    assert warnings == []
    message = collected(events)
    assert message["stop_reason"] == ("tool_use" if kind == "function_call" else "end_turn")
    assert message["content"] == whole_route(whole_stream(item_events, [item]))["content"]


# A done text that does not continue the deltas cannot be mended by appending: the deltas
# stand, the block stops, and the first done event names its field once.
@pytest.mark.parametrize("kind", PART_KINDS)
def test_done_text_that_differs_keeps_the_deltas(kind):
    block, delta, key, pieces, field = PART_KINDS[kind]
    item_events, _ = part_stream(kind, [pieces[1]], "".join(pieces))
    events, warnings = converted(item_events)
    assert events == am_block_events(block, 0, (delta, {key: pieces[1]}))
    assert warnings == [changed(field, DIFFERS)]


# Items a server announces only when done still give their blocks, whole, as the whole
# response does.
@pytest.mark.parametrize(
    "item, blocks",
    [
        (message_item("m1", [output_text("Hi"), {"type": "refusal", "refusal": "no"}]), [*am_block_events(am_text(), 0, ("text_delta", {"text": "Hi"})), *am_block_events(am_text(), 1, ("text_delta", {"text": "no"}))]),
        (message_item("m1", [output_text("")]), am_block_events(am_text(), 0)),
        (
            message_item("m1", [output_text("Hi", [{"type": "url_citation", "url": "https://a.example", "title": "A", "start_index": 0, "end_index": 2}])]),
            am_block_events(am_text(), 0, ("text_delta", {"text": "Hi"}), ("citations_delta", {"citation": am_web_search_citation("https://a.example", "A", "", "")})),
        ),
        (function_call_item("fc1", "call_1", "f", '{"a":1}'), am_block_events(am_tool_block("call_1", "f"), 0, ("input_json_delta", {"partial_json": '{"a":1}'}))),
        (function_call_item("fc1", "call_1", "f", ""), am_block_events(am_tool_block("call_1", "f"), 0)),
    ],
    ids=["text_and_refusal", "empty_text", "citation", "call", "call_without_arguments"],
)
def test_items_seen_only_when_done(item, blocks):
    done = output_item_event("done", 0, item)
    events, warnings = converted(whole_stream([done, done], [item]))
    assert blocks_of(events) == blocks and warnings == []
    assert_each_block_once(events)
    whole = whole_route(whole_stream([done], [item]))
    message = collected(events)
    assert (message["content"], message["stop_reason"]) == (whole["content"], whole["stop_reason"])


# Summary parts are separated by a line feed, as the whole response joins them; a part
# without text still owes its line feed.
@pytest.mark.parametrize(
    "parts, thinking",
    [
        (["a", "b"], ["a", "\nb"]),
        (["a", "", "b"], ["a", "\n", "\nb"]),
        (["", "b"], ["\nb"]),
    ],
)
def test_summary_parts_are_one_per_line(parts, thinking):
    summary = [{"type": "summary_text", "text": t} for t in parts]
    item_events = [output_item_event("added", 0, reasoning())]
    for k, text in enumerate(parts):
        item_events += [
            item_event("reasoning_summary_part.added", "rs1", 0, summary_index=k, part={"type": "summary_text", "text": ""}),
            *([item_event("reasoning_summary_text.delta", "rs1", 0, summary_index=k, delta=text)] if text else []),
            item_event("reasoning_summary_text.done", "rs1", 0, summary_index=k, text=text),
            item_event("reasoning_summary_part.done", "rs1", 0, summary_index=k, part=summary[k]),
        ]
    item = reasoning(summary, "sig")
    item_events.append(output_item_event("done", 0, item))
    events, warnings = converted(whole_stream(item_events, [item]))
    deltas = [("thinking_delta", {"thinking": t}) for t in thinking] + [("signature_delta", {"signature": "sig"})]
    assert blocks_of(events) == am_block_events(am_thinking(), 0, *deltas) and warnings == []
    assert collected(events)["content"] == whole_route(whole_stream(item_events, [item]))["content"] == [am_thinking("\n".join(parts), "sig")]


# One rule for what a reasoning item gives: the whole response, and its stream (as the
# module's decomposer streams it: summary and raw text in deltas) collected by the module
# and by the anthropic SDK, give the same blocks.
@pytest.mark.parametrize("shape", REASONING_SHAPES)
def test_reasoning_gives_one_block_whole_and_streamed(shape):
    fields, block, _, _ = REASONING_SHAPES[shape]
    item = {"type": "reasoning", "id": "rs1", "summary": [], **fields}
    text = message_item("m1", [output_text("a")])
    whole = response_envelope(response("completed", [item, text], usage=USAGE), OR, AM)
    expected = [*([] if block is None else [block]), am_text("a")]
    assert whole["value"]["content"] == expected
    assert whole["warnings"] == ([] if block else [dropped("output[0].reasoning", EMPTY_REASONING)])

    events, warnings = converted(decompose(response("completed", [item, text], usage=USAGE), OR)["value"])
    assert_each_block_once(events)
    assert collected(events)["content"] == expected
    # The decomposed stream's response.created carries no usage.
    assert warnings == [SYNTHESIZED, *([] if block else [dropped("reasoning", EMPTY_REASONING)])]


# A call that was streamed is waited for, whatever the terminal response lists; Chat
# clients get tool_calls from the same stream.
@pytest.mark.parametrize("output", [[], [message_item("m1")]], ids=["empty_output", "message_only"])
def test_a_streamed_call_stops_with_tool_use(output):
    item_events, _ = part_stream("function_call", ['{"a":1}'], '{"a":1}')
    stream = whole_stream(item_events, output)
    events, _ = converted(stream)
    assert events[-2]["delta"]["stop_reason"] == "tool_use"
    chunks = [c for out in run_stream(OR, CC, stream)[0] for c in out]
    assert [c["choices"][0]["finish_reason"] for c in chunks if c["choices"] and c["choices"][0].get("finish_reason")] == ["tool_calls"]
    # A response cut short still says so.
    incomplete = lifecycle("incomplete", response("incomplete", output, usage=USAGE))
    events, _ = converted([*item_events, incomplete])
    assert events[-2]["delta"]["stop_reason"] == "max_tokens"


# ---- recorded streams and chains ----

UNREADABLE_HEADERS = {"openai_file_search_citations.jsonl", "constructed_incomplete_max_output_tokens.jsonl"}
STOP_REASONS = {
    "completed": "end_turn",
    "stop": "end_turn",
    "tool_calls": "tool_use",
    "length": "max_tokens",
}


def feed(source, lines):
    """The Anthropic events a recorded stream gives, and the source's own collected response;
    events that its reader refuses are left out of both."""
    converter = v.create_response_stream_converter(source, AM)
    collector = v.create_response_collector(source)
    out = []
    for line in lines:
        try:
            out += json.loads(converter.transform_json_str(line))
        except v.SchemaValidationError:
            continue
        collector.feed_json_str(line)
    out += json.loads(converter.flush_json_str())
    return out, json.loads(collector.finalize_json_str())["value"]


def source_summary(source, collected):
    """Text, tool calls, stop reason and output tokens of a collected source response. The
    Anthropic stream carries the whole texts, also where a recording has fewer deltas than
    its done texts."""
    if source == OR:
        items = collected["output"]
        parts = [p for i in items if i["type"] == "message" for p in i["content"]]
        text = "".join(p.get("text", p.get("refusal", "")) for p in parts)
        calls = [(i["call_id"], i["name"], json.loads(i["arguments"])) for i in items if i["type"] == "function_call"]
        if collected.get("error"):
            stop = None
        elif collected["status"] == "incomplete":
            stop = {"pause_turn": "pause_turn", "stop_sequence": "stop_sequence", "content_filter": "refusal"}.get(
                (collected.get("incomplete_details") or {}).get("reason"), "max_tokens")
        else:
            stop = "tool_use" if calls else "end_turn"
        tokens = (collected.get("usage") or {}).get("output_tokens", 0)
    else:
        choice = collected["choices"][0]
        text = choice["message"].get("content") or ""
        calls = [(c["id"], c["function"]["name"], json.loads(c["function"]["arguments"])) for c in choice["message"].get("tool_calls") or []]
        stop = STOP_REASONS[choice["finish_reason"]]
        tokens = (collected.get("usage") or {}).get("completion_tokens", 0)
    return text, calls, stop, tokens


def anthropic_summary(events):
    message, joined = sdk_accumulate(events)
    blocks = message["content"]
    text = "".join(b["text"] for b in blocks if b["type"] == "text")
    calls = [(b["id"], b["name"], b["input"]) for b in blocks if b["type"] == "tool_use"]
    for index, block in enumerate(blocks):
        if block["type"] == "tool_use":
            assert json.loads(joined.get(index, "{}")) == block["input"]
    return text, calls, message.get("stop_reason"), message["usage"]["output_tokens"]


RECORDED = [(OR, p) for p in corpus_files("responses/*.jsonl") if p.name not in UNREADABLE_HEADERS]
RECORDED += [(CC, p) for p in corpus_files("chat_completions/*.jsonl")]


@pytest.mark.parametrize("source, path", RECORDED, ids=lambda x: getattr(x, "name", x))
def test_recorded_streams_into_anthropic(source, path):
    lines = corpus_lines(path, skip_blank=True)
    events, collected = feed(source, lines)
    assert anthropic_summary(events) == source_summary(source, collected)
    assert_each_block_once(events)


# What a stream keeps that the whole route does not, by recording: these terminal
# responses restate the encrypted reasoning otherwise than their done items, which the
# stream follows.
ENCRYPTED_RESTATED = {"openai_encrypted_reasoning_function_call.jsonl", "openai_reasoning_summary_encrypted_function_call.jsonl"}


def without_encrypted(blocks):
    return [{k: value for k, value in b.items() if k not in ("signature", "data")} for b in blocks]


@pytest.mark.parametrize("source, path", RECORDED, ids=lambda x: getattr(x, "name", x))
def test_recorded_streams_collect_as_the_whole_route(source, path):
    events, source_response = feed(source, corpus_lines(path, skip_blank=True))
    if source_response.get("status") == "failed":
        # A failed response has no whole Anthropic form; its stream ends with the error.
        assert events[-1]["type"] == "error"
        return
    whole = response_envelope(source_response, source, AM)["value"]
    message = collected(events)
    content, expected = message["content"], whole["content"]
    if path.name in ENCRYPTED_RESTATED:
        content, expected = without_encrypted(content), without_encrypted(expected)
    assert (content, message["stop_reason"]) == (expected, whole["stop_reason"])


def test_chat_tool_call_arguments_sent_whole_come_once():
    chunks = [
        chat_chunk([chunk_choice({"role": "assistant", "tool_calls": [{"index": 0, "id": "call_1", "type": "function", "function": {"name": "f", "arguments": '{"a":1}'}}]})], id="c", created=1, model="m"),
        chat_chunk([chunk_choice({}, "tool_calls")], id="c", created=1, model="m"),
    ]
    outs, flushed, warnings = run_stream(CC, AM, chunks, flushes=1)
    events = [e for out in outs + flushed for e in out]
    message, joined = sdk_accumulate(events)
    assert message["content"][0]["input"] == {"a": 1} and list(joined.values()) == ['{"a":1}']
    assert message["stop_reason"] == "tool_use"


def sdk_message_stream(events):
    """The events the anthropic SDK's MessageStream builds over ours, and its final message."""
    import pydantic
    from anthropic._types import NOT_GIVEN
    from anthropic.lib.streaming import MessageStream
    from anthropic.types import RawMessageStreamEvent

    adapter = pydantic.TypeAdapter(RawMessageStreamEvent)
    # A list stands in for the HTTP stream; no output format is asked for.
    stream = MessageStream(iter([adapter.validate_python(e) for e in events if e["type"] != "ping"]), NOT_GIVEN)
    return list(stream), stream.get_final_message().to_dict()


def call_starts(index, call_id, name, arguments=""):
    return {"index": index, **cc_function_call(call_id, name, arguments)}


def call_piece(index, arguments):
    return {"index": index, "function": {"arguments": arguments}}


CALL_A = am_block_start(am_tool_block("call_a", "fa"), 0)
CALL_B = am_block_start(am_tool_block("call_b", "fb"), 1)


def args_at(index, text):
    return am_delta("input_json_delta", index, partial_json=text)


# OpenAI's parallel tool calls: both calls finish together, after every argument piece.
@pytest.mark.parametrize(
    "tool_calls, blocks",
    [
        (
            [call_starts(0, "call_a", "fa"), call_piece(0, '{"x"'), call_piece(0, ":1}"), call_starts(1, "call_b", "fb"), call_piece(1, '{"y"'), call_piece(1, ":2}")],
            [CALL_A, args_at(0, '{"x"'), args_at(0, ":1}"), CALL_B, args_at(1, '{"y"'), args_at(1, ":2}")],
        ),
        (
            [call_starts(0, "call_a", "fa"), call_starts(1, "call_b", "fb"), call_piece(0, '{"x"'), call_piece(1, '{"y"'), call_piece(0, ":1}"), call_piece(1, ":2}")],
            [CALL_A, CALL_B, args_at(0, '{"x"'), args_at(1, '{"y"'), args_at(0, ":1}"), args_at(1, ":2}")],
        ),
        (
            [call_starts(0, "call_a", "fa", '{"x":1}'), call_starts(1, "call_b", "fb"), call_piece(1, '{"y"'), call_piece(1, ":2}")],
            [CALL_A, args_at(0, '{"x":1}'), CALL_B, args_at(1, '{"y"'), args_at(1, ":2}")],
        ),
    ],
    ids=["one_after_the_other", "interleaved", "first_arguments_whole"],
)
def test_chat_parallel_tool_calls_each_keep_their_block(tool_calls, blocks):
    chunks = [chat_chunk([chunk_choice({"tool_calls": [call]})], id=CHAT_ID, created=1, model="m") for call in tool_calls]
    chunks += [
        chat_chunk([chunk_choice({}, "tool_calls")], id=CHAT_ID, created=1, model="m"),
        chat_chunk([], id=CHAT_ID, created=1, model="m", usage={"prompt_tokens": 1, "completion_tokens": 2, "total_tokens": 3}),
    ]
    outs, flushed, warnings = run_stream(CC, AM, chunks, flushes=1)
    events = [e for out in outs + flushed for e in out]
    assert [e["type"] for e in events[:1] + events[-2:]] == ["message_start", "message_delta", "message_stop"]
    assert events[1:-2] == [*blocks, am_block_stop(0), am_block_stop(1)]
    assert_each_block_once(events)
    assert warnings == [SYNTHESIZED]

    calls = [am_tool_block("call_a", "fa", {"x": 1}), am_tool_block("call_b", "fb", {"y": 2})]
    message, joined = sdk_accumulate(events)
    assert message["content"] == calls and joined == {0: '{"x":1}', 1: '{"y":2}'}
    assert message["stop_reason"] == "tool_use"

    built, final = sdk_message_stream(events)
    stops = [(e.index, e.content_block.to_dict()) for e in built if e.type == "content_block_stop"]
    assert stops == list(enumerate(calls)) and final["content"] == calls
    # Each input_json event follows its raw delta and shows that block's input so far.
    inputs, index = {}, None
    for e in built:
        if e.type == "content_block_delta":
            index = e.index
        elif e.type == "input_json":
            inputs[index] = e.snapshot
    assert inputs == {0: {"x": 1}, 1: {"y": 2}}


def test_chat_flush_closes_through_the_second_stage():
    chunks = [chat_chunk([chunk_choice({"role": "assistant", "content": "Hi"})], id="c", created=1, model="m")]
    outs, flushed, warnings = run_stream(CC, AM, chunks, flushes=2)
    assert [e["type"] for e in flushed[0]] == ["content_block_stop", "message_delta", "message_stop"]
    assert flushed[1] == []
    # The source side's warnings come first.
    assert warnings[-1] == SYNTHESIZED


def test_anthropic_to_chat_flush_runs_only_the_chat_finish():
    outs, flushed, warnings = run_stream(AM, CC, [message_start()], flushes=1)
    assert flushed == [[]]
    assert warnings == [
        dropped("response", "stream ended without terminal Open Responses event; final Chat Completions finish_reason was not emitted")
    ]


# Anthropic's "display omitted" thinking (no thinking text, a signature) comes back from
# a trip through Open Responses as the same thinking block, as the whole route gives it.
def test_thinking_without_text_comes_back_as_thinking():
    lines = corpus_lines(CORPUS / "anthropic_messages" / "thinking_omitted_signature_only.jsonl", skip_blank=True)
    through_or = [e for out in run_stream(AM, OR, lines)[0] for e in out]
    back, _, warnings = run_stream(OR, AM, through_or)
    message, _ = sdk_accumulate([e for out in back for e in out])
    signature = next(e["delta"]["signature"] for e in map(json.loads, lines) if e.get("delta", {}).get("type") == "signature_delta")
    whole = response_envelope(response_envelope(collect(AM, lines)["value"], AM, OR)["value"], OR, AM)["value"]
    assert message["content"][0] == am_thinking("", signature) == whole["content"][0]
    assert warnings == []


RESPONSES = [p for p in corpus_files("anthropic_messages/*.json") if "error" not in p.name]


@pytest.mark.parametrize("path", RESPONSES, ids=lambda p: p.name)
def test_decomposed_responses_through_the_hub_and_back(path):
    original = json.loads(path.read_text())
    events = decompose(original, AM)["value"]
    through_or = run_stream(AM, OR, events)[0]
    back, _, _ = run_stream(OR, AM, [e for out in through_or for e in out])
    collected = collect(AM, [e for out in back for e in out])["value"]
    kept = [b for b in original["content"] if b["type"] in ("text", "tool_use", "thinking")]
    assert [(b["type"], b.get("text"), b.get("input")) for b in collected["content"] if b["type"] in ("text", "tool_use", "thinking")] == [
        (b["type"], b.get("text"), b.get("input")) for b in kept
    ]
    # A refusal reaches the hub as an incomplete response whose reason is content_filter,
    # which the way back reads as a refusal again.
    assert collected["stop_reason"] == original["stop_reason"]
