"""What the test files share: the format names, the recorded corpus, the module's calls
with their envelopes and errors, warnings, and builders of the payloads, items, events
and chunks of both dialects."""

import copy
import functools
import hashlib
import json
import os
import pathlib
import struct
import subprocess
import sys

import pytest

import _vantorel as v
import corpus

OR = "open_responses"
CC = "openai_chat_completions"
AM = "anthropic_messages"
# The formats whose conversions are built.
FORMATS = [OR, CC, AM]

NOT_IN_OR = "not supported in Open Responses"
NOT_IN_CC = "not supported in Chat Completions"
FILE_SEARCH_TOOL = (
    "unknown variant `file_search`, expected one of `function`, `web_search*`, `custom`,"
    " `tool_search`"
)
FILE_CITATION = "unknown variant `file_citation`, expected `url_citation`"
TERMINAL_EVENTS = {"response.completed", "response.failed", "response.incomplete"}

# ---- the test data: the recorded corpus and the Open Responses schema ----

DATA = pathlib.Path(__file__).resolve().parent / "data"
# conftest checks that every recorded file is there.
CORPUS = corpus.CORPUS


def corpus_files(pattern):
    """The recorded files matching `pattern` below the corpus, in name order; a pattern that
    matches none is a mistake, not an empty table."""
    files = sorted(CORPUS.glob(pattern))
    if not files:
        raise FileNotFoundError(f"no recorded file matches {CORPUS / pattern}")
    return files


def recorded_responses(kind):
    """The whole responses recorded under `kind`, without the HTTP error bodies
    {"error": ...} that sit beside them."""
    return [
        p
        for p in corpus_files(f"{kind}/*.json")
        if "error" not in json.loads(p.read_text(encoding="utf-8"))
    ]


def corpus_lines(path, skip_blank=False):
    lines = pathlib.Path(path).read_text(encoding="utf-8").splitlines()
    return [line for line in lines if line.strip()] if skip_blank else lines


# ---- the module's calls ----


def run_python(args, **kwargs):
    """Runs the interpreter with `args` in a child process that imports the same _vantorel,
    whatever its working folder; `env` adds variables. Returns the completed process."""
    env = dict(os.environ, **kwargs.pop("env", {}))
    module_dir = os.path.dirname(v.__file__)
    env["PYTHONPATH"] = os.pathsep.join([module_dir, *filter(None, [env.get("PYTHONPATH")])])
    return subprocess.run([sys.executable, *args], capture_output=True, text=True, env=env, **kwargs)


def dumps(value, ensure_ascii=True):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=ensure_ascii)


def as_text(payload):
    return payload if isinstance(payload, str) else dumps(payload)


def convert_request(payload, source, target=None):
    """The envelope text of a request (text or value); the target defaults to the source."""
    return v.convert_request_json_str(as_text(payload), source, target or source)


def convert_response(payload, source, target=None):
    return v.convert_response_json_str(as_text(payload), source, target or source)


def request_envelope(payload, source, target=None):
    return json.loads(convert_request(payload, source, target))


def response_envelope(payload, source, target=None):
    return json.loads(convert_response(payload, source, target))


def written_response(resp):
    """An Open Responses response as the module writes it (sorted keys, the keys it writes
    as null, its number forms)."""
    return response_envelope(resp, OR)["value"]


def decompose(resp, fmt):
    return json.loads(v.decompose_response_to_stream_json_str(as_text(resp), fmt))


def collect(fmt, events):
    """Feeds every event (texts or values) to a new collector and finalizes; returns the
    parsed envelope."""
    collector = v.create_response_collector(fmt)
    for e in events:
        assert collector.feed_json_str(as_text(e)) is None
    return json.loads(collector.finalize_json_str())


def run_stream(source, target, events, flushes=0):
    """Feeds every event to a new stream converter: the parsed output of each call and of
    each flush, and the warnings."""
    converter = v.create_response_stream_converter(source, target)
    outs = [json.loads(converter.transform_json_str(as_text(e))) for e in events]
    flushed = [json.loads(converter.flush_json_str()) for _ in range(flushes)]
    return outs, flushed, json.loads(converter.take_warnings_json_str())


def raised(kind, call, *args):
    """The text of the `kind` exception that call(*args) raises; the test fails without one."""
    with pytest.raises(kind) as info:
        call(*args)
    return str(info.value)


def request_error(payload, fmt):
    return raised(v.SchemaValidationError, convert_request, payload, fmt)


def response_error(payload, fmt):
    return raised(v.SchemaValidationError, convert_response, payload, fmt)


# ---- the official SDKs' reading of what we write ----


def sdk_undeclared_keys(model, data, path=()):
    """The key paths of `data` that the validated pydantic `model` does not declare."""
    from pydantic import BaseModel

    if isinstance(model, BaseModel):
        for key, value in data.items():
            if key in type(model).model_fields:
                yield from sdk_undeclared_keys(getattr(model, key), value, path + (key,))
            else:
                yield path + (key,)
    elif isinstance(model, list):
        for item, value in zip(model, data, strict=True):
            yield from sdk_undeclared_keys(item, value, path)


def sdk_consume(value):
    """A validated request as plain data. The SDKs declare lists as Iterable, which
    pydantic validates lazily: walking the result is what validates the elements. Message
    content may also validate as the SDK's response block models."""
    from pydantic import BaseModel

    if isinstance(value, BaseModel):
        return sdk_consume(value.model_dump(mode="json", exclude_unset=True))
    if isinstance(value, dict):
        return {k: sdk_consume(x) for k, x in value.items()}
    if isinstance(value, (str, bytes, int, float, bool)) or value is None:
        return value
    return [sdk_consume(x) for x in value]


def sdk_lost_keys(ours, theirs, path=""):
    """The key paths of `ours` that validation dropped; list elements are written "[]"."""
    if isinstance(ours, dict):
        assert isinstance(theirs, dict), path
        for key, value in ours.items():
            here = f"{path}.{key}" if path else key
            if key not in theirs:
                yield here
            else:
                yield from sdk_lost_keys(value, theirs[key], here)
    elif isinstance(ours, list):
        assert isinstance(theirs, list) and len(theirs) == len(ours), path
        for a, b in zip(ours, theirs, strict=True):
            yield from sdk_lost_keys(a, b, path + "[]")
    else:
        assert ours == theirs, path


# ---- warnings ----


def warning(field, action, message):
    return {"action": action, "field": field, "message": message}


def dropped(field, message):
    return warning(field, "dropped", message)


def changed(field, message):
    return warning(field, "changed", message)


# Thinking dropped from a request into Anthropic whose tool loop lost the thinking it opened with.
TOOL_LOOP_THINKING = dropped(
    "thinking",
    "Anthropic extended thinking needs the last assistant turn's tool calls to follow its thinking;"
    " thinking dropped",
)


UNKNOWN_EVENT = dropped("type", "unknown Open Responses stream event dropped")


def drop_path(value, path, missing_ok=False):
    """Removes the key an unknown-field warning names ("usage.?.x", "choices.0.message.y")."""
    keys = [k for k in path.split(".") if k != "?"]
    for key in keys[:-1]:
        value = value[int(key)] if isinstance(value, list) else value[key]
    if missing_ok:
        value.pop(keys[-1], None)
    else:
        del value[keys[-1]]


# ---- Open Responses ----

# Constructed Chat Completions payloads carry this id; the items made from them derive theirs.
CHAT_ID = "chatcmpl-1"

ITEM_PREFIXES = {
    "message": "msg",
    "reasoning": "rs",
    "function_call": "fc",
    "custom_tool_call": "ctc",
}


def item_id(kind, index, extra=None, seed=CHAT_ID):
    """The deterministic id of an item the converter invents, computed here on its own."""
    prefix = ITEM_PREFIXES[kind]
    data = b"\0".join([seed.encode(), prefix.encode(), struct.pack("<Q", index), kind.encode()])
    data += b"\0" + (b"\x01" + extra.encode() if extra is not None else b"\0")
    return f"{prefix}_{hashlib.sha256(data).hexdigest()[:50]}"


def open_response(output=(), status="completed", *, id, created_at, model, **extra):
    return {
        "id": id,
        "object": "response",
        "created_at": created_at,
        "status": status,
        "model": model,
        "output": list(output),
        **extra,
    }


def message_item(id, content=(), status="completed", role="assistant"):
    return {"type": "message", "id": id, "status": status, "role": role, "content": list(content)}


def output_text(text, annotations=(), logprobs=()):
    """An output_text part; logprobs=None leaves the key out."""
    part = {"type": "output_text", "text": text, "annotations": list(annotations)}
    if logprobs is not None:
        part["logprobs"] = list(logprobs)
    return part


def function_call_item(id, call_id, name, arguments, status="completed"):
    return tool_call_item("function_call", id, call_id, name, status, arguments=arguments)


def custom_call_item(id, call_id, name, input, status="completed"):
    return tool_call_item("custom_tool_call", id, call_id, name, status, input=input)


def tool_call_item(kind, id, call_id, name, status, **body):
    return {"type": kind, "id": id, "call_id": call_id, "name": name, **body, "status": status}


def event(event_type, seq=0, **fields):
    """A stream event; seq=None leaves the sequence number out."""
    return {"type": event_type, **({} if seq is None else {"sequence_number": seq}), **fields}


def lifecycle(kind, resp, seq=0):
    return event(f"response.{kind}", seq, response=resp)


def output_item_event(kind, index, item, seq=0):
    return event(f"response.output_item.{kind}", seq, output_index=index, item=item)


def item_event(kind, item_id, index, seq=0, **fields):
    """An event `response.<kind>` about one item, such as its argument or summary deltas."""
    return event(f"response.{kind}", seq, item_id=item_id, output_index=index, **fields)


def content_event(kind, item_id, index, content_index, seq=0, **fields):
    return item_event(kind, item_id, index, seq, content_index=content_index, **fields)


# ---- Chat Completions ----


def chat_completion(choices, *, id, created, model, object="chat.completion", **extra):
    return {
        "id": id,
        "object": object,
        "created": created,
        "model": model,
        "choices": choices,
        **extra,
    }


def chat_choice(message_fields=None, finish_reason="stop", index=0):
    """A choice of a whole response: an assistant message with `message_fields`."""
    return {
        "index": index,
        "message": {"role": "assistant", **(message_fields or {})},
        "finish_reason": finish_reason,
    }


def chunk_choice(delta, finish=None, index=0, **extra):
    return {"index": index, "delta": delta, "finish_reason": finish, **extra}


def chat_chunk(choices, **fields):
    return chat_completion(choices, **{"object": "chat.completion.chunk", **fields})


def cc_function_call(call_id, name="f", arguments="{}"):
    return {"type": "function", "id": call_id, "function": {"name": name, "arguments": arguments}}


def cc_custom_call(call_id, name="g", input="raw"):
    return {"type": "custom", "id": call_id, "custom": {"name": name, "input": input}}


# ---- Anthropic Messages ----

ANTHROPIC_USAGE = {"input_tokens": 1, "output_tokens": 2}


def am_request(messages=(), **fields):
    return {"model": "m", "max_tokens": 1024, "messages": list(messages), **fields}


def am_message(content, role="user"):
    return {"role": role, "content": content}


def am_response(content=(), **fields):
    return {
        "id": "msg_1",
        "type": "message",
        "role": "assistant",
        "model": "m",
        "content": list(content),
        "usage": ANTHROPIC_USAGE,
        **fields,
    }


# Blocks and items of the server tools (web search, tool search) on both sides.


def am_tool_use(id="c1", input=None, name="f"):
    return {"type": "tool_use", "id": id, "name": name, "input": {"x": 1} if input is None else input}


def am_server_tool_use(id, name="web_search", input=None):
    return {"type": "server_tool_use", "id": id, "name": name, "input": {"query": "q"} if input is None else input}


AM_SEARCH_PAGE = {"type": "web_search_result", "url": "https://a", "title": "", "encrypted_content": ""}
AM_TOOL_REFERENCES = {"type": "tool_search_tool_search_result", "tool_references": [
    {"type": "tool_reference", "tool_name": "x"}, {"type": "tool_reference", "tool_name": "y"}]}


# A response names the tier that served it, which auto is not.
AUTO_TIER_DROPPED = {
    "action": "dropped",
    "field": "service_tier",
    "message": "service_tier=auto is not available in Anthropic responses and was dropped",
}


def web_search_call_item(id, status="completed", query=None, sources=()):
    action = {"type": "search", **({} if query is None else {"query": query})}
    if sources:
        action["sources"] = [{"type": "url", "url": u} for u in sources]
    return {"type": "web_search_call", "id": id, "status": status, "action": action}


def tool_search_call_item(id, arguments, status="completed"):
    """A tool search the server ran: its call id is its id, the one its output names."""
    return {"type": "tool_search_call", "id": id, "call_id": id, "arguments": arguments, "execution": "server",
            "status": status}


# ---- the official SDKs' request types (TypedDicts) ----


def sdk_request_lost_keys(adapter, request):
    """What the SDK's request type (a pydantic TypeAdapter) drops of a request we wrote;
    fails when it refuses the request."""
    return set(sdk_lost_keys(request, sdk_consume(adapter.validate_python(copy.deepcopy(request)))))


OPEN_RESPONSES_SCHEMA = DATA / "openresponses" / "openapi.json"


@functools.cache
def _open_responses_request_validator():
    import jsonschema
    components = json.loads(OPEN_RESPONSES_SCHEMA.read_text())["components"]
    schema = {"$ref": "#/components/schemas/CreateResponseBody", "components": components}
    return jsonschema.Draft202012Validator(schema)


def open_responses_schema_errors(request):
    """What the Open Responses schema refuses in a request we wrote; it knows function tools
    only."""
    return [e.message for e in _open_responses_request_validator().iter_errors(request)]


def sdk_model_check(model_type, value, allowed=frozenset()):
    """The SDK's response model reads what we wrote, declares every key but the `allowed`
    paths and dumps back exactly what we wrote."""
    model = model_type.model_validate(value)
    assert set(sdk_undeclared_keys(model, value)) <= set(allowed)
    assert model.model_dump(mode="json", exclude_unset=True) == value


def sdk_open_response_check(value):
    """openai's Response reads what we wrote and declares every key of it. The SDK insists
    on keys the hub leaves out of a converted response (the request's tools, tool choice
    and parallel calls, a cache write count of 0); they are filled in for the check and
    left out of the comparison."""
    from openai.types.responses import Response

    filled = copy.deepcopy(value)
    for key, default in [("tools", []), ("tool_choice", "auto"), ("parallel_tool_calls", False)]:
        filled.setdefault(key, default)
    details = (filled.get("usage") or {}).get("input_tokens_details")
    if details is not None:
        details.setdefault("cache_write_tokens", 0)
    model = Response.model_validate(filled)
    assert list(sdk_undeclared_keys(model, filled)) == []


# ---- Anthropic Messages stream events ----

AM_STOP = {"type": "message_stop"}
AM_PING = {"type": "ping"}


def am_start(content=(), **fields):
    return {"type": "message_start", "message": am_response(content, **fields)}


def am_block_start(block, index=0):
    return {"type": "content_block_start", "index": index, "content_block": block}


def am_delta(kind, index=0, **fields):
    """A content_block_delta: am_delta("text_delta", text="Hi")."""
    return {"type": "content_block_delta", "index": index, "delta": {"type": kind, **fields}}


def am_block_stop(index=0):
    return {"type": "content_block_stop", "index": index}


def am_message_delta(stop_reason="end_turn", usage=None, **delta):
    """A message_delta; None leaves the stop reason or the usage out."""
    reason = {} if stop_reason is None else {"stop_reason": stop_reason}
    out = {"type": "message_delta", "delta": {**reason, **delta}}
    return out if usage is None else {**out, "usage": usage}


def am_error(kind, message):
    return {"type": "error", "error": {"type": kind, "message": message}}


def am_text(text="", citations=None):
    return {"type": "text", "text": text, **({} if citations is None else {"citations": citations})}


def am_tool_block(id="toolu_1", name="f", input=None, kind="tool_use"):
    """A tool_use (or server_tool_use) block, its input empty unless given."""
    return {"type": kind, "id": id, "name": name, "input": {} if input is None else input}


def am_thinking(thinking="", signature=""):
    return {"type": "thinking", "thinking": thinking, "signature": signature}


# The shapes of a reasoning item and the one block each gives Anthropic, in a whole
# response and in a stream alike; in a request too, but for the rule that Anthropic takes
# thinking only signed, and an input item carries no raw reasoning text (its `content` is
# null in Open Responses), so what is left of it is read. Each shape: (item fields, the
# block or None, the request's block or None, the request's warning or None).
EMPTY_REASONING = "empty reasoning item"
UNSIGNED_THINKING = "thinking without a signature"
_SUMMARY = [{"type": "summary_text", "text": "s"}]
_RAW_TEXT = [{"type": "reasoning_text", "text": "r"}]
_REDACTED = {"type": "redacted_thinking", "data": "E"}
REASONING_SHAPES = {
    "summary": ({"summary": _SUMMARY}, am_thinking("s"), None, UNSIGNED_THINKING),
    "signed_summary": ({"summary": _SUMMARY, "encrypted_content": "E"}, am_thinking("s", "E"), am_thinking("s", "E"), None),
    "raw_text": ({"content": _RAW_TEXT}, am_thinking("r"), None, EMPTY_REASONING),
    "signed_raw_text": ({"content": _RAW_TEXT, "encrypted_content": "E"}, am_thinking("r", "E"), _REDACTED, None),
    # The summary is the thinking; the raw text beside it is not carried.
    "summary_beside_raw_text": (
        {"summary": _SUMMARY, "content": _RAW_TEXT, "encrypted_content": "E"}, am_thinking("s", "E"), am_thinking("s", "E"), None),
    "encrypted": ({"encrypted_content": "E"}, _REDACTED, _REDACTED, None),
    # An empty encrypted content is nothing an upstream could decrypt.
    "empty_encrypted": ({"encrypted_content": ""}, None, None, EMPTY_REASONING),
    "nothing": ({}, None, None, EMPTY_REASONING),
}


def am_web_search_citation(url="https://a.example", title="A", cited_text="c", encrypted_index="e"):
    return {
        "type": "web_search_result_location",
        "cited_text": cited_text,
        "encrypted_index": encrypted_index,
        "title": title,
        "url": url,
    }


def am_block_events(block, index=0, *deltas):
    """A block's start, its deltas (each a (kind, fields) pair) and its stop."""
    return [
        am_block_start(block, index),
        *(am_delta(kind, index, **fields) for kind, fields in deltas),
        am_block_stop(index),
    ]


# Two parallel tool calls: call_a f {"x":1} and call_b g {"y":2}.
PARALLEL_CALLS = [("call_a", "f", {"x": 1}), ("call_b", "g", {"y": 2})]


def am_interleaved_calls(from_chat=False):
    """PARALLEL_CALLS in an Anthropic stream whose blocks interleave: block 1 starts before
    block 0 stops and the input pieces alternate by index. Written directly, or by the module
    from a Chat stream that sends the two calls' argument pieces in turn."""
    pieces = [(0, '{"x":'), (1, '{"y":'), (0, "1}"), (1, "2}")]
    if not from_chat:
        return [
            am_start(),
            *(am_block_start(am_tool_block(id, name), i) for i, (id, name, _) in enumerate(PARALLEL_CALLS)),
            *(am_delta("input_json_delta", i, partial_json=p) for i, p in pieces),
            am_block_stop(0),
            am_block_stop(1),
            am_message_delta("tool_use", ANTHROPIC_USAGE),
            AM_STOP,
        ]
    calls = [{"index": i, "id": id, "type": "function", "function": {"name": name, "arguments": ""}}
             for i, (id, name, _) in enumerate(PARALLEL_CALLS)]
    calls += [{"index": i, "function": {"arguments": p}} for i, p in pieces]
    chunks = [chat_chunk([chunk_choice({"tool_calls": [c]})], id=CHAT_ID, created=1, model="m") for c in calls]
    chunks.append(chat_chunk([chunk_choice({}, "tool_calls")], id=CHAT_ID, created=1, model="m"))
    outs, flushed, _ = run_stream(CC, AM, chunks, flushes=1)
    return [e for out in outs + flushed for e in out]


def assert_each_block_once(events):
    """Every content block is started once, in index order, and stopped once; every delta
    addresses a block started and not yet stopped."""
    started, stopped = 0, set()
    for e in events:
        if e["type"] == "content_block_start":
            assert e["index"] == started, e
            started += 1
        elif e["type"] in ("content_block_delta", "content_block_stop"):
            assert e["index"] < started and e["index"] not in stopped, e
            if e["type"] == "content_block_stop":
                stopped.add(e["index"])
    assert stopped == set(range(started))


def sdk_responses_completed(events):
    """The response that the openai SDK's Responses stream state completes from the events."""
    from openai import omit
    from openai._models import construct_type
    from openai.lib.streaming.responses import ResponseStreamState
    from openai.types.responses import ResponseStreamEvent

    state = ResponseStreamState(input_tools=omit, text_format=omit)
    handled = [out for e in events for out in state.handle_event(construct_type(type_=ResponseStreamEvent, value=e))]
    assert handled[-1].type == "response.completed"
    return handled[-1].response.model_dump(mode="json", exclude_unset=True)


def sdk_accumulate(events):
    """Validates every event with the official anthropic SDK and accumulates the message it
    describes; "ping" and "error" events are checked apart (an error's type may be any
    code) and left out. Returns the
    message as a plain value and, by block index, the input_json_delta texts joined (the
    SDK's partial reading of tool input would hide a doubled text)."""
    import pydantic
    from anthropic.lib.streaming._messages import accumulate_event
    from anthropic.types import RawMessageStreamEvent

    adapter = pydantic.TypeAdapter(RawMessageStreamEvent)
    snapshot, json_bufs, joined = None, {}, {}
    for e in events:
        if e["type"] == "ping":
            assert e == AM_PING
            continue
        if e["type"] == "error":
            assert set(e) == {"type", "error"} and set(e["error"]) == {"type", "message"}
            assert all(isinstance(text, str) for text in e["error"].values())
            continue
        typed = adapter.validate_python(e)
        snapshot = accumulate_event(event=typed, current_snapshot=snapshot, json_bufs=json_bufs)
        if e["type"] == "content_block_delta" and e["delta"]["type"] == "input_json_delta":
            joined[e["index"]] = joined.get(e["index"], "") + e["delta"]["partial_json"]
    return (None if snapshot is None else snapshot.to_dict()), joined
