"""A gateway's tool loop, for every client dialect in front of every upstream dialect: the
client's first request goes upstream, the upstream answers with reasoning and two parallel
tool calls, then, thinking no more (as Claude does when it thinks once at the head of its
turn), with one more call. Each answer reaches the client whole or streamed, and the client
sends it back with an answer to each call. Every request the upstream gets must be one it
accepts."""

import copy
import hashlib
import json

import pydantic
import pytest
from openai.types.chat import completion_create_params as chat_params

import _vantorel as v
import anthropic
from api_rules import request_faults
from helpers import (
    AM,
    CC,
    FORMATS,
    OR,
    TOOL_LOOP_THINKING,
    am_message,
    am_request,
    am_response,
    am_thinking,
    am_tool_use,
    assert_each_block_once,
    changed,
    chat_choice,
    chat_completion,
    collect,
    decompose,
    dumps,
    function_call_item,
    open_response,
    open_responses_schema_errors,
    response_envelope,
    run_stream,
    sdk_responses_completed,
)

QUESTION = "Weather and time in Paris?"
THOUGHT = "Both tools are needed; call them together."
CALLS = [("get_weather", {"city": "Paris"}), ("get_time", {"tz": "CET"})]
SCHEMAS = {name: {"type": "object", "properties": {key: {"type": "string"}}} for name, args in CALLS for key in args}

# The first request, as each client writes it: two tools, reasoning on.
FIRST_REQUEST = {
    OR: {
        "model": "m",
        "input": QUESTION,
        "max_output_tokens": 4096,
        "reasoning": {"effort": "high"},
        "tools": [{"type": "function", "name": n, "parameters": SCHEMAS[n], "strict": False} for n, _ in CALLS],
    },
    CC: {
        "model": "m",
        "messages": [{"role": "user", "content": QUESTION}],
        "max_completion_tokens": 4096,
        "reasoning_effort": "high",
        "tools": [{"type": "function", "function": {"name": n, "parameters": SCHEMAS[n]}} for n, _ in CALLS],
    },
    AM: am_request(
        [am_message(QUESTION)],
        max_tokens=4096,
        thinking={"type": "enabled", "budget_tokens": 2048},
        tools=[{"name": n, "input_schema": SCHEMAS[n]} for n, _ in CALLS],
    ),
}

# The upstream's answers in each dialect, with the ids each kind of server gives its calls:
# an OpenAI-compatible server numbers them per answer.
LAST_CALL = ("get_weather", {"city": "Lyon"})
ANSWERS = {
    OR: [
        open_response(
            [
                {"type": "reasoning", "id": "rs_1", "summary": [{"type": "summary_text", "text": THOUGHT}],
                 "encrypted_content": "gAAAAB-opaque"},
                *(function_call_item(f"fc_{i}", f"call_{i}", n, dumps(a)) for i, (n, a) in enumerate(CALLS)),
            ],
            id="resp_1", created_at=1, model="m",
        ),
        open_response([function_call_item("fc_2", "call_2", LAST_CALL[0], dumps(LAST_CALL[1]))],
                      id="resp_2", created_at=2, model="m"),
    ],
    CC: [
        chat_completion(
            [chat_choice({"content": None, "reasoning_content": THOUGHT, "tool_calls": [
                {"type": "function", "id": f"functions.{n}:{i}", "function": {"name": n, "arguments": dumps(a)}}
                for i, (n, a) in enumerate(CALLS)]}, "tool_calls")],
            id="chatcmpl-1", created=1, model="m",
        ),
        chat_completion(
            [chat_choice({"content": None, "tool_calls": [
                {"type": "function", "id": f"functions.{LAST_CALL[0]}:0",
                 "function": {"name": LAST_CALL[0], "arguments": dumps(LAST_CALL[1])}}]}, "tool_calls")],
            id="chatcmpl-2", created=2, model="m",
        ),
    ],
    AM: [
        am_response(
            [am_thinking(THOUGHT, "EqQBCkYIBxgCKkD-signature"),
             *(am_tool_use(f"toolu_0{i}", a, n) for i, (n, a) in enumerate(CALLS))],
            stop_reason="tool_use",
        ),
        am_response([am_tool_use("toolu_02", LAST_CALL[1], LAST_CALL[0])], stop_reason="tool_use"),
    ],
}
# The calls each request of the loop carries, answered.
CALLS_SENT = [[], CALLS, [*CALLS, LAST_CALL]]

_SDK = {
    AM: pydantic.TypeAdapter(anthropic.types.MessageCreateParams),
    CC: pydantic.TypeAdapter(chat_params.CompletionCreateParamsNonStreaming),
}


def tool_steps(request, fmt):
    """("call", id, (name, arguments)) and ("answer", id, None) of the request, in order."""
    if fmt == AM:
        for message in request["messages"]:
            for b in message["content"] if isinstance(message["content"], list) else []:
                if b["type"] == "tool_use":
                    yield "call", b["id"], (b["name"], b["input"])
                elif b["type"] == "tool_result":
                    yield "answer", b["tool_use_id"], None
    elif fmt == CC:
        for message in request["messages"]:
            for c in message.get("tool_calls") or []:
                yield "call", c["id"], (c["function"]["name"], json.loads(c["function"]["arguments"]))
            if message["role"] == "tool":
                yield "answer", message["tool_call_id"], None
    else:
        for i in request["input"] if isinstance(request["input"], list) else []:
            if i["type"] == "function_call":
                yield "call", i["call_id"], (i["name"], json.loads(i["arguments"]))
            elif i["type"] == "function_call_output":
                yield "answer", i["call_id"], None


def answered_calls(request, fmt):
    """(name, arguments) of every call of the request, each answered by exactly one result
    after its step and before the next, and no result answering anything else."""
    steps = []  # (calls by id, answers) of each step
    for kind, id_, call in tool_steps(request, fmt):
        if kind == "call":
            if not steps or steps[-1][1]:
                steps.append(({}, []))
            steps[-1][0][id_] = call
        else:
            steps[-1][1].append(id_)
    for calls, answers in steps:
        assert sorted(answers) == sorted(calls)
    return sorted((call for calls, _ in steps for call in calls.values()), key=repr)


def accepted(request, fmt):
    """The upstream of `fmt` takes the request: its SDK's request type, the rules its API
    enforces beyond those types and, for Open Responses, the published schema."""
    if fmt == OR:
        assert open_responses_schema_errors(request) == []
    else:
        _SDK[fmt].validate_python(copy.deepcopy(request))
    assert request_faults(request, fmt) == []


def sent(request, client, upstream):
    """The request the upstream gets, and the warnings of its conversion."""
    if client == upstream:
        return request, []
    envelope = json.loads(v.convert_request_json_str(dumps(request), client, upstream))
    return envelope["value"], envelope["warnings"]


def answer_for_client(answer, upstream, client, streamed):
    """The upstream's answer as the client gets it: converted whole, or streamed and
    collected by the client, whose SDK takes the stream; and the conversion's warnings."""
    if not streamed:
        envelope = response_envelope(answer, upstream, client)
        return envelope["value"], envelope["warnings"]
    events, warnings = decompose(answer, upstream)["value"], []
    if client != upstream:
        outs, flushed, warnings = run_stream(upstream, client, events, flushes=1)
        events = [e for out in outs + flushed for e in out]
    if client == AM:
        assert_each_block_once(events)
    if client == OR:
        sdk_responses_completed(events)
    return collect(client, events)["value"], warnings


def next_request(client, request, answer):
    """The client's next turn: the request it sent, the answer it got and a result per call."""
    request = copy.deepcopy(request)
    if client == OR:
        calls = [i for i in answer["output"] if i["type"] == "function_call"]
        history = request["input"]
        if isinstance(history, str):
            history = [{"type": "message", "role": "user", "content": history}]
        request["input"] = [*history, *answer["output"],
                            *({"type": "function_call_output", "call_id": c["call_id"], "output": "ok"} for c in calls)]
    elif client == CC:
        message = answer["choices"][0]["message"]
        request["messages"] += [message, *({"role": "tool", "tool_call_id": c["id"], "content": "ok"}
                                           for c in message["tool_calls"])]
    else:
        results = [{"type": "tool_result", "tool_use_id": b["id"], "content": "ok"}
                   for b in answer["content"] if b["type"] == "tool_use"]
        request["messages"] += [am_message(answer["content"], "assistant"), am_message(results)]
    return request


def run_loop(client, upstream, streamed, answers):
    """Each request of the loop as the upstream gets it, with its warnings."""
    request = FIRST_REQUEST[client]
    for step, calls in enumerate(CALLS_SENT):
        if step:
            answer, _ = answer_for_client(answers[step - 1], upstream, client, streamed)
            request = next_request(client, request, answer)
            if client == OR:
                assert open_responses_schema_errors(request) == []
        upstream_request, warnings = sent(request, client, upstream)
        accepted(upstream_request, upstream)
        assert answered_calls(upstream_request, upstream) == sorted(calls, key=repr)
        yield step, upstream_request, warnings


# Anthropic keeps thinking on through the loop when the turn opens with the thinking it
# signed; a Chat client sends back none it can check, and thinking goes.
@pytest.mark.parametrize("streamed", [False, True], ids=["whole", "streamed"])
@pytest.mark.parametrize("upstream", FORMATS)
@pytest.mark.parametrize("client", FORMATS)
def test_each_step_is_accepted_upstream(client, upstream, streamed):
    for step, upstream_request, warnings in run_loop(client, upstream, streamed, ANSWERS[upstream]):
        if upstream == AM:
            thinks = step == 0 or client != CC
            assert ("thinking" in upstream_request, TOOL_LOOP_THINKING in warnings) == (thinks, not thinks)


def with_call_ids(answers, upstream, ids):
    """The answers with their calls named by `ids`, one list per answer."""
    answers = copy.deepcopy(answers)
    for answer, names in zip(answers, ids, strict=True):
        if upstream == CC:
            calls = answer["choices"][0]["message"]["tool_calls"]
        else:
            calls = [b for b in answer["content"] if b["type"] == "tool_use"]
        for call, id_ in zip(calls, names, strict=True):
            call["id"] = id_
    return answers


# Servers that give a call an empty id, or give two calls of one answer the same: a client of
# another dialect still gets ids it can send back, each call its own.
@pytest.mark.parametrize("ids", [[["", ""], [""]], [["call_0", "call_0"], ["call_0"]]], ids=["empty", "same"])
@pytest.mark.parametrize("streamed", [False, True], ids=["whole", "streamed"])
@pytest.mark.parametrize(
    "client, upstream", [(client, upstream) for upstream in (CC, AM) for client in FORMATS if client != upstream]
)
def test_each_step_is_accepted_with_ids_servers_repeat(client, upstream, streamed, ids):
    answers = with_call_ids(ANSWERS[upstream], upstream, ids)
    for _ in run_loop(client, upstream, streamed, answers):
        pass


# A repeated id of 56 characters or more, with "_" and eight hex digits after it, would be
# longer than the 64 characters an Open Responses request takes back: its replacement keeps
# less of it (counted in characters), and the suffix that a taken replacement needs.
LONG_ID = "call_" + "x" * 51
WIDE_ID = "😀é" * 30


def fitted(id_, suffix=""):
    return f"{id_[:64 - 9 - len(suffix)]}_{hashlib.sha256(id_.encode()).hexdigest()[:8]}{suffix}"


# Where the warning of the call at `k` points, by upstream and whether the answer streamed.
REPEATED_ID_FIELDS = {
    (CC, False): "choices[0].message.tool_calls[{k}].id",
    (CC, True): "tool_calls[{k}].id",
    (AM, False): "content[{k}].tool_use.id",
    (AM, True): "content_block.id",
}


@pytest.mark.parametrize(
    "ids, sent",
    [
        ([LONG_ID, LONG_ID], [LONG_ID, fitted(LONG_ID)]),
        ([WIDE_ID, WIDE_ID], [WIDE_ID, fitted(WIDE_ID)]),
        ([LONG_ID, fitted(LONG_ID), LONG_ID], [LONG_ID, fitted(LONG_ID), fitted(LONG_ID, "_2")]),
    ],
    ids=["ascii", "multibyte", "suffixed"],
)
@pytest.mark.parametrize("streamed", [False, True], ids=["whole", "streamed"])
@pytest.mark.parametrize("upstream", [CC, AM])
def test_long_repeated_ids_into_open_responses(upstream, streamed, ids, sent):
    if upstream == CC:
        calls = [{"type": "function", "id": id_, "function": {"name": "f", "arguments": "{}"}} for id_ in ids]
        answer = chat_completion([chat_choice({"tool_calls": calls}, "tool_calls")], id="chatcmpl-1", created=1,
                                 model="m")
    else:
        answer = am_response([am_tool_use(id_, {}) for id_ in ids], stop_reason="tool_use")
    response, warnings = answer_for_client(answer, upstream, OR, streamed)
    call_ids = [i["call_id"] for i in response["output"]]
    assert call_ids == sent
    assert len(set(call_ids)) == len(call_ids) and max(map(len, call_ids)) <= 64
    field = REPEATED_ID_FIELDS[upstream, streamed]
    assert warnings == [changed(field.format(k=len(ids) - 1), "tool call id repeats an earlier call's; replaced")]
    assert open_responses_schema_errors(next_request(OR, FIRST_REQUEST[OR], response)) == []
