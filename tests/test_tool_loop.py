"""A gateway's tool loop, for every client dialect in front of every upstream dialect: the
client's first request goes upstream, the upstream answers with reasoning and two parallel
tool calls, the answer reaches the client whole or streamed, and the client sends it back
with an answer to each call. Every request the upstream gets must be one it accepts."""

import copy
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
    am_message,
    am_request,
    am_response,
    am_thinking,
    am_tool_use,
    assert_each_block_once,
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

# The upstream's answer in each dialect, with the ids each kind of server gives its calls.
FIRST_ANSWER = {
    OR: open_response(
        [
            {"type": "reasoning", "id": "rs_1", "summary": [{"type": "summary_text", "text": THOUGHT}],
             "encrypted_content": "gAAAAB-opaque"},
            *(function_call_item(f"fc_{i}", f"call_{i}", n, dumps(a)) for i, (n, a) in enumerate(CALLS)),
        ],
        id="resp_1", created_at=1, model="m",
    ),
    CC: chat_completion(
        [chat_choice({"content": None, "reasoning_content": THOUGHT, "tool_calls": [
            {"type": "function", "id": f"functions.{n}:{i}", "function": {"name": n, "arguments": dumps(a)}}
            for i, (n, a) in enumerate(CALLS)]}, "tool_calls")],
        id="chatcmpl-1", created=1, model="m",
    ),
    AM: am_response(
        [am_thinking(THOUGHT, "EqQBCkYIBxgCKkD-signature"),
         *(am_tool_use(f"toolu_0{i}", a, n) for i, (n, a) in enumerate(CALLS))],
        stop_reason="tool_use",
    ),
}

_SDK = {
    AM: pydantic.TypeAdapter(anthropic.types.MessageCreateParams),
    CC: pydantic.TypeAdapter(chat_params.CompletionCreateParamsNonStreaming),
}


def answered_calls(request, fmt):
    """(name, arguments) of every call of the request's last assistant turn, each checked to
    be answered by exactly one result right after it, and no result answering anything else."""
    if fmt == AM:
        turns = request["messages"]
        *_, assistant, results = turns
        calls = {b["id"]: (b["name"], b["input"]) for b in assistant["content"] if b["type"] == "tool_use"}
        answers = [b["tool_use_id"] for b in results["content"] if b["type"] == "tool_result"]
    elif fmt == CC:
        messages = request["messages"]
        last = max(i for i, m in enumerate(messages) if m["role"] == "assistant")
        calls = {c["id"]: (c["function"]["name"], json.loads(c["function"]["arguments"]))
                 for c in messages[last]["tool_calls"]}
        answers = [m["tool_call_id"] for m in messages[last + 1:] if m["role"] == "tool"]
    else:
        items = request["input"]
        calls = {i["call_id"]: (i["name"], json.loads(i["arguments"])) for i in items if i["type"] == "function_call"}
        answers = [i["call_id"] for i in items if i["type"] == "function_call_output"]
    assert sorted(answers) == sorted(calls)
    return sorted(calls.values())


def accepted(request, fmt):
    """The upstream of `fmt` takes the request: its SDK's request type, the rules its API
    enforces beyond those types and, for Open Responses, the published schema."""
    if fmt == OR:
        assert open_responses_schema_errors(request) == []
    else:
        _SDK[fmt].validate_python(copy.deepcopy(request))
    assert request_faults(request, fmt) == []


def sent(request, client, upstream):
    if client == upstream:
        return request
    return json.loads(v.convert_request_json_str(dumps(request), client, upstream))["value"]


def answer_for_client(upstream, client, streamed):
    """The upstream's answer as the client gets it: converted whole, or streamed and
    collected by the client."""
    if not streamed:
        return response_envelope(FIRST_ANSWER[upstream], upstream, client)["value"]
    events = decompose(FIRST_ANSWER[upstream], upstream)["value"]
    if client != upstream:
        outs, flushed, _ = run_stream(upstream, client, events, flushes=1)
        events = [e for out in outs + flushed for e in out]
    if client == AM:
        assert_each_block_once(events)
    return collect(client, events)["value"]


def second_request(client, answer):
    """The client's next turn: its first request, the answer it got and a result per call."""
    request = copy.deepcopy(FIRST_REQUEST[client])
    if client == OR:
        calls = [i for i in answer["output"] if i["type"] == "function_call"]
        request["input"] = [{"type": "message", "role": "user", "content": QUESTION}, *answer["output"],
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


@pytest.mark.parametrize("streamed", [False, True], ids=["whole", "streamed"])
@pytest.mark.parametrize("upstream", FORMATS)
@pytest.mark.parametrize("client", FORMATS)
def test_second_turn_is_accepted_upstream(client, upstream, streamed):
    accepted(sent(FIRST_REQUEST[client], client, upstream), upstream)
    answer = answer_for_client(upstream, client, streamed)
    request = sent(second_request(client, answer), client, upstream)
    accepted(request, upstream)
    assert answered_calls(request, upstream) == sorted(CALLS)
