"""Whole responses between Anthropic Messages and the two other formats: content blocks
and output items, stop reasons and statuses, usage and service tiers, every warning in
its order, the pairs through the hub, round trips, the recorded payloads of every
format, and what we write checked against the official anthropic and openai SDKs."""

import copy
import hashlib
import json

import pytest
from anthropic.types import Message
from openai.types.chat import ChatCompletion

import _vantorel as v
import helpers
from helpers import (
    AM,
    CC,
    NOT_IN_OR,
    OR,
    am_response,
    changed,
    corpus_files,
    dropped,
    dumps,
    item_id,
    message_item,
    output_text,
    raised,
    recorded_responses,
    response_envelope,
    sdk_model_check,
)
from helpers import AM_SEARCH_PAGE as PAGE
from helpers import AM_TOOL_REFERENCES as REFERENCES
from helpers import am_server_tool_use as server_tool_use
from helpers import am_tool_use as tool_use
from helpers import tool_search_call_item as tool_search_call
from helpers import web_search_call_item as search_call

NOT_IN_AM = "not supported in Anthropic"
MALFORMED_ARGUMENTS = "malformed JSON arguments, replaced with empty object"
NOT_AN_OBJECT = "tool input must be a JSON object, replaced with empty object"
SEED = "msg_1"  # the id of am_response(), which seeds the generated item ids
MAX_COUNT = 2**64 - 1

# ---- the SDKs' response models ----

# The response's own service tier beside the one in its usage.
MESSAGE_SDK_GAPS = {("service_tier",)}
CHAT_SDK_GAPS = {("choices", "message", "reasoning_content")}


def check_message(value):
    sdk_model_check(Message, value, MESSAGE_SDK_GAPS)


def convert(response, source, target):
    env = response_envelope(response, source, target)
    {AM: check_message, OR: helpers.sdk_open_response_check, CC: lambda x: sdk_model_check(ChatCompletion, x, CHAT_SDK_GAPS)}[
        target](env["value"])
    return env["value"], env["warnings"]


def test_sdk_checks_are_not_vacuous():
    with pytest.raises(AssertionError):
        check_message({**am_response(), "stop_reason": None, "nick": 1})
    with pytest.raises(AssertionError):
        helpers.sdk_open_response_check({**helpers.open_response(id="r", created_at=0, model="m"), "nick": 1})


# ---- Open Responses -> Anthropic ----


def or_response(output=(), status="completed", **extra):
    return helpers.open_response(output, status, id="resp_1", created_at=1, model="m", **extra)


def anthropic(content=(), stop_reason="end_turn", usage=None, **fields):
    usage = {"input_tokens": 0, "output_tokens": 0} if usage is None else usage
    return {"id": "resp_1", "type": "message", "role": "assistant", "model": "m", "content": list(content),
            "stop_reason": stop_reason, "usage": usage, **fields}


USAGE = {"input_tokens": 10, "output_tokens": 5, "total_tokens": 15}
NO_USAGE = changed("usage", "Anthropic response requires usage; synthesized default usage") | {"action": "added"}


def to_anthropic(response):
    return convert(response, OR, AM)


def text_block(text, citations=None):
    block = {"type": "text", "text": text}
    if citations:
        block["citations"] = citations
    return block


def fc_item(call_id="c1", arguments='{"x":1}', name="f"):
    return {"type": "function_call", "id": "fc_1", "call_id": call_id, "name": name, "arguments": arguments,
            "status": "completed"}


def reasoning_item(summary=(), encrypted=None):
    item = {"type": "reasoning", "id": "rs_1", "summary": [{"type": "summary_text", "text": t} for t in summary]}
    if encrypted is not None:
        item["encrypted_content"] = encrypted
    return item


def web_search_item(id="ws_1", status="completed", action=None):
    item = {"type": "web_search_call", "id": id, "status": status}
    if action is not None:
        item["action"] = action
    return item


@pytest.mark.parametrize(
    "status, extra, message",
    [
        ("failed", {}, "failed Open Responses response cannot be converted to a non-streaming Anthropic response"),
        ("failed", {"error": {"code": "c", "message": "m"}},
         "failed Open Responses response cannot be converted to a non-streaming Anthropic response"),
        ("in_progress", {}, "in-progress Open Responses response cannot be converted to a non-streaming Anthropic response"),
        ("queued", {}, "queued Open Responses response cannot be converted to a non-streaming Anthropic response"),
        ("completed", {"error": {"code": "c", "message": "m"}},
         "Open Responses response error cannot be converted to a non-streaming Anthropic response"),
        ("incomplete", {"error": {"code": "c", "message": "m"}},
         "Open Responses response error cannot be converted to a non-streaming Anthropic response"),
    ],
)
def test_to_anthropic_refuses_unfinished_responses(status, extra, message):
    text = dumps(or_response(status=status, **extra))
    assert raised(v.InvalidInputError, v.convert_response_json_str, text, OR, AM) == message


@pytest.mark.parametrize(
    "status, output, details, stop_reason",
    [
        ("completed", [], None, "end_turn"),
        ("completed", [message_item("m1", [output_text("a")]), fc_item()], None, "tool_use"),
        # Any call waits for its result, not only one that ends the output.
        ("completed", [fc_item(), reasoning_item(["r"])], None, "tool_use"),
        ("completed", [fc_item(), message_item("m1", [output_text("a")])], None, "tool_use"),
        ("incomplete", [], None, "max_tokens"),
        ("incomplete", [fc_item()], {"reason": "max_output_tokens"}, "max_tokens"),
        # A refused turn: more tokens would not help.
        ("incomplete", [], {"reason": "content_filter"}, "refusal"),
        ("incomplete", [], {"reason": "max_output_tokens"}, "max_tokens"),
        ("incomplete", [], {"reason": "stop_sequence"}, "stop_sequence"),
        ("incomplete", [], {"reason": "pause_turn"}, "pause_turn"),
    ],
)
def test_to_anthropic_stop_reasons(status, output, details, stop_reason):
    extra = {"usage": USAGE} if details is None else {"usage": USAGE, "incomplete_details": details}
    value, warnings = to_anthropic(or_response(output, status, **extra))
    assert value["stop_reason"] == stop_reason
    assert warnings == ([] if details is None else [dropped("incomplete_details", NOT_IN_AM)])


@pytest.mark.parametrize(
    "output, content, warnings",
    [
        ([message_item("m1", [
            output_text("a", [{"type": "url_citation", "url": "https://u", "title": "T", "start_index": 3,
                               "end_index": 9}]),
            {"type": "refusal", "refusal": "no"}, {"type": "input_text", "text": "i"},
            {"type": "input_image", "image_url": "u"}, {"type": "summary_text", "text": "s"},
            {"type": "input_file", "file_url": "f"}])],
         [text_block("a", [{"type": "web_search_result_location", "url": "https://u", "title": "T", "cited_text": "",
                            "encrypted_index": ""}]), text_block("no"), text_block("i"), text_block("s")],
         [dropped("output[0].content[3].content_part", "input-type content in output"),
          dropped("output[0].content[5].content_part", "input-type content in output")]),
        ([message_item("m1", [output_text("u")], role="user"), message_item("m2", [output_text("b")])],
         [text_block("b")],
         [dropped("output[0].role", "non-assistant output message role is not valid in Anthropic response")]),
        ([fc_item(arguments='{"b":1,"a":[2]}'), fc_item("c2", "not json"), fc_item("c3", "")],
         [{"type": "tool_use", "id": "c1", "name": "f", "input": {"a": [2], "b": 1}},
          {"type": "tool_use", "id": "c2", "name": "f", "input": {}},
          {"type": "tool_use", "id": "c3", "name": "f", "input": {}}],
         [changed("output[1].arguments", MALFORMED_ARGUMENTS), changed("output[2].arguments", MALFORMED_ARGUMENTS)]),
        # Anthropic takes only an object as a tool's input.
        ([fc_item(arguments="[1]"), fc_item("c2", "null"), fc_item("c3", '"x"')],
         [{"type": "tool_use", "id": "c1", "name": "f", "input": {}},
          {"type": "tool_use", "id": "c2", "name": "f", "input": {}},
          {"type": "tool_use", "id": "c3", "name": "f", "input": {}}],
         [changed("output[0].arguments", NOT_AN_OBJECT), changed("output[1].arguments", NOT_AN_OBJECT),
          changed("output[2].arguments", NOT_AN_OBJECT)]),
        ([{"type": "function_call_output", "id": "o", "call_id": "c", "output": "x", "status": "completed"},
          {"type": "custom_tool_call", "id": "t", "call_id": "c", "name": "n", "input": "i", "status": "completed"},
          {"type": "custom_tool_call_output", "id": "o", "call_id": "c", "output": "x", "status": "completed"},
          {"type": "tool_search_call", "id": "t", "arguments": {}, "status": "completed"},
          {"type": "tool_search_output", "id": "t", "tools": [], "status": "completed"},
          {"type": "image_generation_call", "id": "i"}],
         [],
         [dropped("output[0].function_call_output", "not valid in Anthropic response output"),
          dropped("output[1].custom_tool_call", "custom tool calls are not supported in Anthropic"),
          dropped("output[2].custom_tool_call_output", "not valid in Anthropic response output"),
          dropped("output[3].tool_search_call", "tool_search_call is not supported in Anthropic response"),
          dropped("output[4].tool_search_output", "tool_search_output is not supported in Anthropic response"),
          dropped("output[5].type", "unknown Open Responses output item dropped")]),
        # An empty encrypted content is nothing to carry.
        ([reasoning_item(["a", "b"], "E"), reasoning_item([], "E"), reasoning_item([], ""), reasoning_item(["c"]),
          reasoning_item()],
         [{"type": "thinking", "thinking": "a\nb", "signature": "E"}, {"type": "redacted_thinking", "data": "E"},
          {"type": "thinking", "thinking": "c", "signature": ""}],
         [dropped("output[2].reasoning", "empty reasoning item"), dropped("output[4].reasoning", "empty reasoning item")]),
        # Thinking leads the turn, in its own order; warnings keep the item order.
        ([message_item("m1", [output_text("a")]), reasoning_item(["t"], "S"), fc_item(), reasoning_item(),
          reasoning_item([], "R"), web_search_item()],
         [{"type": "thinking", "thinking": "t", "signature": "S"}, {"type": "redacted_thinking", "data": "R"},
          text_block("a"), {"type": "tool_use", "id": "c1", "name": "f", "input": {"x": 1}},
          {"type": "server_tool_use", "id": "ws_1", "name": "web_search", "input": {"query": ""}},
          {"type": "web_search_tool_result", "tool_use_id": "ws_1", "content": []}],
         [dropped("output[3].reasoning", "empty reasoning item")]),
        # A web search is the server tool call and its result; a failed one reports the
        # lone error object Anthropic itself sends.
        ([web_search_item(action={"type": "search", "query": "q", "sources": [
            {"type": "url", "url": "https://a"}, {"type": "other", "url": "https://b"}]}),
          web_search_item("ws_2", "failed", {"type": "search", "query": "q2"}),
          web_search_item("ws_3", action={"type": "open_page", "url": "https://c"}), web_search_item("ws_4")],
         [{"type": "server_tool_use", "id": "ws_1", "name": "web_search", "input": {"query": "q"}},
          {"type": "web_search_tool_result", "tool_use_id": "ws_1", "content": [
              {"type": "web_search_result", "url": "https://a", "title": "", "encrypted_content": ""},
              {"type": "web_search_result", "url": "https://b", "title": "", "encrypted_content": ""}]},
          {"type": "server_tool_use", "id": "ws_2", "name": "web_search", "input": {"query": "q2"}},
          {"type": "web_search_tool_result", "tool_use_id": "ws_2",
           "content": {"type": "web_search_tool_result_error", "error_code": "unavailable"}},
          {"type": "server_tool_use", "id": "ws_3", "name": "web_search", "input": {"query": ""}},
          {"type": "web_search_tool_result", "tool_use_id": "ws_3", "content": []},
          {"type": "server_tool_use", "id": "ws_4", "name": "web_search", "input": {"query": ""}},
          {"type": "web_search_tool_result", "tool_use_id": "ws_4", "content": []}],
         []),
        # Anthropic holds one query: a search that lists queries without a query gives its first.
        ([web_search_item(action={"type": "search", "queries": ["a", "b"]}),
          web_search_item("ws_2", action={"type": "search", "query": "q", "queries": ["a"]})],
         [{"type": "server_tool_use", "id": "ws_1", "name": "web_search", "input": {"query": "a"}},
          {"type": "web_search_tool_result", "tool_use_id": "ws_1", "content": []},
          {"type": "server_tool_use", "id": "ws_2", "name": "web_search", "input": {"query": "q"}},
          {"type": "web_search_tool_result", "tool_use_id": "ws_2", "content": []}],
         []),
    ],
)
def test_to_anthropic_content(output, content, warnings):
    # A response with a function call waits for its result.
    stop_reason = "tool_use" if any(item["type"] == "function_call" for item in output) else "end_turn"
    assert to_anthropic(or_response(output, usage=USAGE)) == (
        anthropic(content, stop_reason, {"input_tokens": 10, "output_tokens": 5}), warnings)


@pytest.mark.parametrize(
    "usage, expected",
    [
        ({**USAGE, "input_tokens": 100, "output_tokens": 20, "total_tokens": 120,
          "input_tokens_details": {"cached_tokens": 30, "cache_write_tokens": 10}},
         {"input_tokens": 60, "output_tokens": 20, "cache_read_input_tokens": 30, "cache_creation_input_tokens": 10}),
        ({**USAGE, "input_tokens": 100, "input_tokens_details": {"cached_tokens": 150, "cache_write_tokens": 10}},
         {"input_tokens": 0, "output_tokens": 5, "cache_read_input_tokens": 150, "cache_creation_input_tokens": 10}),
        ({**USAGE, "input_tokens_details": {"cached_tokens": 0, "cache_write_tokens": 0}},
         {"input_tokens": 10, "output_tokens": 5, "cache_read_input_tokens": 0}),
        ({**USAGE, "output_tokens_details": {"reasoning_tokens": 3}},
         {"input_tokens": 10, "output_tokens": 5, "output_tokens_details": {"thinking_tokens": 3}}),
        ({**USAGE, "output_tokens_details": {"reasoning_tokens": 0}}, {"input_tokens": 10, "output_tokens": 5}),
    ],
)
def test_to_anthropic_usage(usage, expected):
    assert to_anthropic(or_response(usage=usage)) == (anthropic(usage=expected), [])


def test_to_anthropic_synthesizes_missing_usage():
    assert to_anthropic(or_response()) == (anthropic(), [NO_USAGE])


@pytest.mark.parametrize(
    "tier, expected, warnings",
    [
        ("default", "standard", []),
        ("priority", "priority", []),
        ("flex", "standard",
         [changed("service_tier", "service_tier=flex is not available in Anthropic and was mapped to standard")]),
        # The SDK knows only the tiers a response reports (standard, priority, batch), not auto.
        ("auto", None, [helpers.AUTO_TIER_DROPPED]),
    ],
)
def test_to_anthropic_service_tier_goes_on_response_and_usage(tier, expected, warnings):
    value, got = to_anthropic(or_response(usage=USAGE, service_tier=tier))
    assert (value.get("service_tier"), value["usage"].get("service_tier"), got) == (expected, expected, warnings)


def test_to_anthropic_warning_order():
    response = or_response(
        [fc_item(arguments="x")], "incomplete", incomplete_details={"reason": "stop_sequence"},
        service_tier="flex", tools=[], tool_choice="auto", truncation="auto", parallel_tool_calls=True,
        text={}, top_p=1.0, presence_penalty=0.0, frequency_penalty=0.0, top_logprobs=0, temperature=1.0,
        reasoning={}, max_output_tokens=5, max_tool_calls=1, store=True, background=False, metadata={},
        instructions="i", previous_response_id="p", safety_identifier="s", prompt_cache_key="k", completed_at=2)
    value, warnings = to_anthropic(response)
    assert value["stop_reason"] == "stop_sequence"
    assert [w["field"] for w in warnings] == [
        "output[0].arguments", "service_tier", "usage", "incomplete_details", "tools", "tool_choice",
        "truncation", "parallel_tool_calls", "text", "top_p", "presence_penalty", "frequency_penalty",
        "top_logprobs", "temperature", "reasoning", "max_output_tokens", "max_tool_calls", "store",
        "background", "metadata"]


# ---- Anthropic -> Open Responses ----


def to_open(response):
    return convert(response, AM, OR)


def open_response(output=(), status="completed", usage=None, **extra):
    usage = usage or {"input_tokens": 1, "output_tokens": 2, "total_tokens": 3,
                      "input_tokens_details": {"cached_tokens": 0}, "output_tokens_details": {"reasoning_tokens": 0}}
    written = {"error": None, "incomplete_details": None, "instructions": None, "metadata": None,
               "previous_response_id": None, "temperature": None, "top_p": None}
    return {**helpers.open_response(output, status, id=SEED, created_at=0, model="m"), **written, "usage": usage,
            **extra}


def digest8(text):
    return hashlib.sha256(text.encode()).hexdigest()[:8]


def ids(kind, index, extra=None):
    return item_id(kind, index, extra, seed=SEED)


def msg(index, *texts):
    return message_item(ids("message", index), [output_text(t) for t in texts])


def function_call(index, call_id, arguments='{"x":1}', sent=None):
    """The item of a call the server named `call_id`, which carries `sent` when replaced."""
    return helpers.function_call_item(ids("function_call", index, call_id), call_id if sent is None else sent, "f",
                                      arguments)


def thinking(index, text, signature=None):
    item = {"type": "reasoning", "id": ids("reasoning", index), "summary": [{"type": "summary_text", "text": text}]}
    return item if signature is None else {**item, "encrypted_content": signature}


CITES_B = {"type": "web_search_result_location", "cited_text": "b", "encrypted_index": "e", "title": "T",
           "url": "https://u"}


@pytest.mark.parametrize(
    "content, output, warnings",
    [
        ([], [], []),
        ([text_block("a"), text_block("b")], [msg(0, "a", "b")], []),
        ([text_block("a"), tool_use("t1", {"b": 1, "a": 2}), text_block("b")],
         [msg(0, "a"), function_call(1, "t1", '{"a":2,"b":1}'), msg(2, "b")], []),
        # A client sends a call's id back and tells the calls apart by it: an empty one, or one
        # an earlier call had, is replaced (the item id hashes the id the server gave).
        ([tool_use("", {"x": 1}), tool_use("t1", {"x": 1}), tool_use("t1", {"x": 1})],
         [function_call(0, "", sent=digest8("")), function_call(1, "t1"),
          function_call(2, "t1", sent=f"t1_{digest8('t1')}")],
         [changed("content[0].tool_use.id", "tool call id is empty; replaced"),
          changed("content[2].tool_use.id", "tool call id repeats an earlier call's; replaced")]),
        # An empty signature is no encrypted content: an upstream would try to decrypt it.
        ([{"type": "thinking", "thinking": "t", "signature": ""}, text_block("a"), {"type": "redacted_thinking", "data": "R"}],
         [thinking(0, "t"), msg(1, "a"),
          {"type": "reasoning", "id": ids("reasoning", 2), "summary": [], "encrypted_content": "R"}], []),
        # What is dropped, or waits for its result, does not close the message.
        ([text_block("a"), {"type": "future_block", "x": 1}, server_tool_use("s1", "web_fetch", {}), text_block("b")],
         [msg(0, "a", "b")],
         [dropped("content[1].content_block", "unknown content block type"),
          dropped("content[2].server_tool_use", "unsupported server tool 'web_fetch'")]),
        # Citations are placed in the text they cite, counting characters.
        ([text_block("é a b", [CITES_B, {"type": "char_location", "cited_text": "a", "document_index": 0,
                                        "document_title": None, "start_char_index": 0, "end_char_index": 1}])],
         [message_item(ids("message", 0), [output_text("é a b", [
             {"type": "url_citation", "url": "https://u", "title": "T", "start_index": 4, "end_index": 5}])])],
         [dropped("content[0].citation", "non-URL citation type or cited text not found")]),
        # A cited text the text lacks spans the whole text, in characters.
        ([text_block("é a", [{**CITES_B, "cited_text": "zz"}])],
         [message_item(ids("message", 0), [output_text("é a", [
             {"type": "url_citation", "url": "https://u", "title": "T", "start_index": 0, "end_index": 3}])])],
         []),
        # Web search: the query is the pending call's when the ids match.
        ([server_tool_use("s1"), {"type": "web_search_tool_result", "tool_use_id": "s1", "content": [
            {**PAGE, "title": "T", "encrypted_content": "E", "page_age": "1d"}, PAGE]}],
         [search_call("s1", query="q", sources=["https://a", "https://a"])],
         [dropped("content[1].web_search_result.title", NOT_IN_OR),
          dropped("content[1].web_search_result.encrypted_content", NOT_IN_OR),
          dropped("content[1].web_search_result.page_age", NOT_IN_OR)]),
        # A result that names another call leaves the pending one waiting.
        ([server_tool_use("s1"), {"type": "web_search_tool_result", "tool_use_id": "s2", "content": [PAGE]}],
         [search_call("s2", sources=["https://a"]), search_call("s1", "in_progress", "q")], []),
        # Parallel searches: each result takes the query of the call it names.
        ([server_tool_use("s1", input={"query": "q1"}), server_tool_use("s2", input={"query": "q2"}),
          {"type": "web_search_tool_result", "tool_use_id": "s2", "content": [PAGE]},
          {"type": "web_search_tool_result", "tool_use_id": "s1", "content": []}],
         [search_call("s2", query="q2", sources=["https://a"]), search_call("s1", query="q1")], []),
        ([server_tool_use("s1", input={"query": "q1"}), server_tool_use("s2", input={"query": "q2"}),
          server_tool_use("s3", input={"query": "q3"}),
          {"type": "web_search_tool_result", "tool_use_id": "s2", "content": [PAGE]}],
         [search_call("s2", query="q2", sources=["https://a"]), search_call("s1", "in_progress", "q1"),
          search_call("s3", "in_progress", "q3")], []),
        ([{"type": "web_search_tool_result", "tool_use_id": "s1",
           "content": {"type": "web_search_tool_result_error", "error_code": "max_uses_exceeded"}},
          {"type": "web_search_tool_result", "tool_use_id": "s2",
           "content": [PAGE, {"type": "web_search_tool_result_error", "error_code": "x"}]}],
         [search_call("s1", "failed"), search_call("s2", "failed")], []),
        ([server_tool_use("s1"), server_tool_use("t1", "tool_search_tool_bm25", {"q": 1}), text_block("a")],
         [msg(0, "a"), search_call("s1", "in_progress", "q"), tool_search_call("t1", {"q": 1}, "in_progress")], []),
        # Tool search: a result answers the held call of its id; another stands for a call
        # of its own, and the held one stays in flight.
        ([server_tool_use("t1", "tool_search_tool_bm25", {"q": 1}),
          {"type": "tool_search_tool_result", "tool_use_id": "t9", "content": REFERENCES}],
         [tool_search_call("t9", {}),
          {"type": "tool_search_output", "id": "t9_output", "call_id": "t9", "execution": "server",
           "status": "completed", "tools": [{"type": "function", "name": "x"}, {"type": "function", "name": "y"}]},
          tool_search_call("t1", {"q": 1}, "in_progress")], []),
        ([{"type": "tool_search_tool_result", "tool_use_id": "t1",
           "content": {"type": "tool_search_tool_result_error", "error_code": "unavailable", "error_message": "m"}}],
         [tool_search_call("t1", {}, "incomplete")],
         [changed("content[0].tool_search_tool_result", "tool_search_tool_result error: unavailable")]),
    ],
)
def test_to_open_content(content, output, warnings):
    assert to_open(am_response(content, stop_reason="end_turn")) == (open_response(output), warnings)


@pytest.mark.parametrize(
    "stop_reason, status, reason",
    [
        ("end_turn", "completed", None), ("tool_use", "completed", None), ("refusal", "incomplete", "content_filter"),
        (None, "completed", None), ("model_context_window_exceeded", "incomplete", "max_output_tokens"),
        ("max_tokens", "incomplete", "max_output_tokens"), ("stop_sequence", "incomplete", "stop_sequence"),
        ("pause_turn", "incomplete", "pause_turn"),
    ],
)
def test_to_open_status(stop_reason, status, reason):
    # The SDK's incomplete reasons do not include Anthropic's stop_sequence and pause_turn.
    sdk_knows = reason in (None, "max_output_tokens", "content_filter")
    env = response_envelope(am_response(stop_reason=stop_reason), AM, OR)
    if sdk_knows:
        helpers.sdk_open_response_check(env["value"])
    value, warnings = env["value"], env["warnings"]
    assert (value["status"], value["incomplete_details"], warnings) == (
        status, None if reason is None else {"reason": reason}, [])


@pytest.mark.parametrize(
    "usage, expected",
    [
        ({"input_tokens": 10, "output_tokens": 5},
         {"input_tokens": 10, "output_tokens": 5, "total_tokens": 15, "input_tokens_details": {"cached_tokens": 0},
          "output_tokens_details": {"reasoning_tokens": 0}}),
        ({"input_tokens": 10, "output_tokens": 5, "cache_creation_input_tokens": 3, "cache_read_input_tokens": 2,
          "output_tokens_details": {"thinking_tokens": 4}, "cache_creation": {"ephemeral_5m_input_tokens": 3,
          "ephemeral_1h_input_tokens": 0}, "server_tool_use": {"web_search_requests": 1}, "inference_geo": "us"},
         {"input_tokens": 15, "output_tokens": 5, "total_tokens": 20,
          "input_tokens_details": {"cached_tokens": 2, "cache_write_tokens": 3},
          "output_tokens_details": {"reasoning_tokens": 4}}),
        ({"input_tokens": 10, "output_tokens": 5, "cache_creation_input_tokens": 0, "cache_read_input_tokens": 2},
         {"input_tokens": 12, "output_tokens": 5, "total_tokens": 17, "input_tokens_details": {"cached_tokens": 2},
          "output_tokens_details": {"reasoning_tokens": 0}}),
        # Sums stop at the largest count instead of wrapping.
        ({"input_tokens": MAX_COUNT, "output_tokens": 5, "cache_read_input_tokens": 2},
         {"input_tokens": MAX_COUNT, "output_tokens": 5, "total_tokens": MAX_COUNT,
          "input_tokens_details": {"cached_tokens": 2}, "output_tokens_details": {"reasoning_tokens": 0}}),
        ({"input_tokens": 1, "output_tokens": MAX_COUNT, "cache_creation_input_tokens": 1},
         {"input_tokens": 2, "output_tokens": MAX_COUNT, "total_tokens": MAX_COUNT,
          "input_tokens_details": {"cached_tokens": 0, "cache_write_tokens": 1},
          "output_tokens_details": {"reasoning_tokens": 0}}),
    ],
)
def test_to_open_usage(usage, expected):
    assert to_open(am_response(stop_reason="end_turn", usage=usage)) == (open_response(usage=expected), [])


@pytest.mark.parametrize(
    "tiers, expected, warnings",
    [
        ({"service_tier": "standard"}, "default", []),
        ({"service_tier": "auto", "usage": {**helpers.ANTHROPIC_USAGE, "service_tier": "priority"}}, "auto", []),
        ({"usage": {**helpers.ANTHROPIC_USAGE, "service_tier": "priority"}}, "priority", []),
        ({"service_tier": "flex"}, "flex", []),
        ({"service_tier": "standard_only"}, "default", []),
        ({"service_tier": "batch"}, None, [dropped("service_tier", "unknown Anthropic service_tier 'batch'")]),
    ],
)
def test_to_open_service_tier(tiers, expected, warnings):
    value, got = to_open(am_response(**tiers))
    assert (value.get("service_tier"), got) == (expected, warnings)


def test_to_open_warning_order():
    char_location = {"type": "char_location", "cited_text": "a", "document_index": 0, "document_title": None,
                     "start_char_index": 0, "end_char_index": 1}
    response = am_response([text_block("a", [char_location])], stop_reason="stop_sequence", stop_sequence="###",
                           service_tier="batch", container={"id": "c", "expires_at": "2026-01-01T00:00:00Z"})
    env = response_envelope(response, AM, OR)
    value, warnings = env["value"], env["warnings"]
    assert value["incomplete_details"] == {"reason": "stop_sequence"}
    assert warnings == [
        dropped("content[0].citation", "non-URL citation type or cited text not found"),
        dropped("service_tier", "unknown Anthropic service_tier 'batch'"),
        dropped("container", NOT_IN_OR), dropped("stop_sequence", NOT_IN_OR)]


def test_to_open_role_is_not_carried():
    value, warnings = to_open(am_response([text_block("a")], role="user", stop_reason="end_turn"))
    assert (value["output"], warnings) == ([msg(0, "a")], [])


# ---- through the hub, and back ----


def test_anthropic_to_chat():
    response = am_response(
        [{"type": "thinking", "thinking": "t", "signature": "S"}, text_block("a"), tool_use("t1"),
         server_tool_use("s1", "web_fetch", {})],
        stop_reason="tool_use", service_tier="priority", stop_sequence="x")
    value, warnings = convert(response, AM, CC)
    assert value == {
        "id": SEED, "object": "chat.completion", "created": 0, "model": "m", "service_tier": "priority",
        "choices": [{"index": 0, "finish_reason": "tool_calls", "message": {
            "role": "assistant", "content": "a", "reasoning_content": "t",
            "tool_calls": [{"id": "t1", "type": "function", "function": {"name": "f", "arguments": '{"x":1}'}}]}}],
        "usage": {"prompt_tokens": 1, "completion_tokens": 2, "total_tokens": 3, "prompt_tokens_details": {"cached_tokens": 0},
                  "completion_tokens_details": {"reasoning_tokens": 0}}}
    not_in_chat = "not supported in Chat Completions response"
    assert warnings == [
        dropped("content[3].server_tool_use", "unsupported server tool 'web_fetch'"),
        dropped("stop_sequence", NOT_IN_OR),
        dropped("output[0].id", not_in_chat), dropped("output[0].encrypted_content", not_in_chat),
        dropped("output[1].id", not_in_chat), dropped("output[1].status", not_in_chat),
        dropped("output[2].id", not_in_chat), dropped("output[2].status", not_in_chat),
    ]


# The hub tells a refused turn and a cut one apart, so Chat Completions does too.
@pytest.mark.parametrize(
    "stop_reason, finish_reason",
    [("refusal", "content_filter"), ("model_context_window_exceeded", "length"), ("max_tokens", "length")],
)
def test_anthropic_to_chat_finish_reason(stop_reason, finish_reason):
    value, warnings = convert(am_response([text_block("a")], stop_reason=stop_reason), AM, CC)
    assert (value["choices"][0]["finish_reason"], value["choices"][0]["message"]["content"]) == (finish_reason, "a")
    not_in_chat = "not supported in Chat Completions response"
    assert warnings == [dropped("output[0].id", not_in_chat), dropped("output[0].status", not_in_chat),
                        dropped("incomplete_details", "not supported in Chat Completions")]


def test_chat_to_anthropic():
    response = helpers.chat_completion(
        [helpers.chat_choice({"content": "a", "tool_calls": [helpers.cc_function_call("t1", arguments='{"b":2,"a":1}')]},
                             "tool_calls")],
        id="chatcmpl-1", created=5, model="m", system_fingerprint="fp", extra=1,
        usage={"prompt_tokens": 9, "completion_tokens": 3, "total_tokens": 12,
               "prompt_tokens_details": {"cached_tokens": 4}})
    value, warnings = convert(response, CC, AM)
    assert value == {
        "id": "chatcmpl-1", "type": "message", "role": "assistant", "model": "m", "stop_reason": "tool_use",
        "content": [text_block("a"), {"type": "tool_use", "id": "t1", "name": "f", "input": {"a": 1, "b": 2}}],
        "usage": {"input_tokens": 5, "output_tokens": 3, "cache_read_input_tokens": 4}}
    assert warnings == [
        dropped("extra", "unknown OpenAI Chat Completions response field dropped"),
        dropped("system_fingerprint", NOT_IN_OR),
    ]


@pytest.mark.parametrize(
    "finish_reason, message",
    [
        ("error", "failed Open Responses response cannot be converted to a non-streaming Anthropic response"),
    ],
)
def test_second_stage_error_drops_the_first_stage_warnings(finish_reason, message):
    response = helpers.chat_completion([helpers.chat_choice({"content": "a"}, finish_reason)], id="c", created=1,
                                       model="m", system_fingerprint="fp")
    assert raised(v.InvalidInputError, v.convert_response_json_str, dumps(response), CC, AM) == message


ROUND_TRIP = am_response(
    [{"type": "thinking", "thinking": "t", "signature": "S"}, text_block("a"), text_block("b"),
     server_tool_use("s1"), {"type": "web_search_tool_result", "tool_use_id": "s1", "content": [PAGE]},
     {"type": "web_search_tool_result", "tool_use_id": "s2",
      "content": {"type": "web_search_tool_result_error", "error_code": "unavailable"}},
     {"type": "redacted_thinking", "data": "R"}, tool_use("t1", {"b": [1], "a": None})],
    stop_reason="tool_use",
    service_tier="priority",
    usage={"input_tokens": 10, "output_tokens": 5, "cache_read_input_tokens": 2, "cache_creation_input_tokens": 3,
           "output_tokens_details": {"thinking_tokens": 4}, "service_tier": "priority"},
)


def test_round_trip_through_open_responses():
    hub, into_warnings = convert(ROUND_TRIP, AM, OR)
    back, back_warnings = convert(hub, OR, AM)
    assert (into_warnings, back_warnings) == ([], [])
    # Consecutive text blocks became one message and come back as the same blocks; a
    # failed search gains the query its call never had; thinking comes back first.
    expected = copy.deepcopy(ROUND_TRIP)
    expected["content"][5:5] = [server_tool_use("s2", input={"query": ""})]
    expected["content"].insert(1, expected["content"].pop(7))
    assert back == expected


def test_round_trip_through_chat_completions():
    chat, into_warnings = convert(ROUND_TRIP, AM, CC)
    back, back_warnings = convert(chat, CC, AM)
    not_in_chat = "not supported in Chat Completions response"
    assert into_warnings == [
        dropped("output[0].id", not_in_chat), dropped("output[0].encrypted_content", not_in_chat),
        dropped("output[1].id", not_in_chat), dropped("output[1].status", not_in_chat),
        dropped("output[2].web_search_call", not_in_chat), dropped("output[3].web_search_call", not_in_chat),
        dropped("output[4].id", not_in_chat), dropped("output[4].encrypted_content", not_in_chat),
        dropped("output[5].id", not_in_chat), dropped("output[5].status", not_in_chat),
    ]
    assert back_warnings == []
    # One Chat message holds the reasoning text, which comes back first, the text of the
    # one message (its parts joined) and the call.
    assert back == {**ROUND_TRIP, "content": [
        {"type": "thinking", "thinking": "t", "signature": ""}, text_block("ab"), tool_use("t1", {"a": None, "b": [1]})]}


# ---- recorded payloads ----

RECORDED_ANTHROPIC = recorded_responses(AM)
RECORDED_RESPONSES = [p for p in corpus_files("responses/*.json") if "status" in json.loads(p.read_text())]
RECORDED_CHAT = recorded_responses("chat_completions")


def test_recorded_payloads_are_there():
    assert len(RECORDED_ANTHROPIC) >= 6 and len(RECORDED_RESPONSES) >= 4 and len(RECORDED_CHAT) >= 4


@pytest.mark.parametrize("path", RECORDED_ANTHROPIC, ids=lambda p: p.name)
@pytest.mark.parametrize("target", [OR, CC])
def test_recorded_anthropic_responses_convert(path, target):
    value, warnings = convert(path.read_text(encoding="utf-8"), AM, target)
    given = json.loads(path.read_text(encoding="utf-8"))
    assert value["id"] == given["id"] and value["model"] == given["model"]
    for w in warnings:
        assert w["action"] in ("dropped", "changed"), w


@pytest.mark.parametrize("path", RECORDED_RESPONSES + RECORDED_CHAT, ids=lambda p: p.name)
def test_recorded_responses_convert_to_anthropic(path):
    source = OR if path.parent.name == "responses" else CC
    value, _ = convert(path.read_text(encoding="utf-8"), source, AM)
    assert value["id"] == json.loads(path.read_text(encoding="utf-8"))["id"]


def test_recorded_reasoning_tool_call_asks_for_the_tool():
    # DeepSeek reasons, then calls a tool: a Claude client must see the thinking first
    # and be asked to run the call. Its empty content gives no text block, which Anthropic
    # would refuse when the client sends the turn back.
    path = next(p for p in RECORDED_CHAT if p.name == "deepseek_reasoning_tool_call.json")
    value, _ = convert(path.read_text(encoding="utf-8"), CC, AM)
    assert [b["type"] for b in value["content"]] == ["thinking", "tool_use"]
    assert (value["stop_reason"], value["content"][1]["input"]) == ("tool_use", {"location": "San Francisco"})


def test_recorded_web_search_citations():
    path = next(p for p in RECORDED_ANTHROPIC if p.name == "web_search_citations.json")
    value, warnings = to_open(path.read_text(encoding="utf-8"))
    kinds = [item["type"] for item in value["output"]]
    assert kinds.count("web_search_call") == 2 and kinds.count("message") >= 1
    annotations = [a for item in value["output"] if item["type"] == "message"
                   for part in item["content"] for a in part["annotations"]]
    assert annotations and all(a["type"] == "url_citation" for a in annotations)
    assert {w["message"] for w in warnings} <= {NOT_IN_OR}
