"""Benchmarks of the module. Each figure is measured side by side with what orjson needs for the
same data, in the same run, and reported as a ratio: ours / reference, at most the target is ok.

    python bench/run.py [--quick] [--json FILE] [--only SECTION,...]
    python bench/run.py --compare BEFORE.json AFTER.json

- every request and response conversion, for the nine (source, target) pairs of formats, at
  ~2 KB and ~200 KB: against orjson loads + dumps (sorted keys) of its input;
- a tool loop's request into Anthropic, per call, at 1000 and 8000 calls each followed by its
  output: with unique ids against orjson loads + dumps of it, and with one id for every call
  or with ids Anthropic refuses against the same request with unique ids (the cost per call
  must stay flat);
- cost as the input grows: every path whose cost could grow faster than its input, at N and at
  8N, the cost per unit at 8N against the cost per unit at N;
- every stream converter and collector, per event: against orjson loads of each input event +
  orjson dumps of each event it produces (a collector: of the final response, once a stream),
  on the recorded streams of the corpus, on a decomposed ~50 KB response (large chunks), and on
  flat streams of growing length (the cost per event must stay flat);
- decomposition of ~200 KB responses: against orjson loads + dumps of what it produces;
- memory over 100,000 calls (not with --quick).

The recorded streams are read from $VANTOREL_CORPUS, by default the test suite's copy in
tests/data/corpus; a copy that lacks a file its manifest lists stops the run. --json writes every figure as {name: {ours, ref, ratio, target}}, times in
microseconds; --compare prints two such files as a Markdown table."""

import gc
import json
import os
import pathlib
import sys
import time

import orjson

import _vantorel

REPO = pathlib.Path(__file__).resolve().parents[1]
# The test suite says where the recorded payloads are.
sys.path.insert(0, str(REPO / "tests"))
import corpus  # noqa: E402

OR, CC, AM = "open_responses", "openai_chat_completions", "anthropic_messages"
FORMATS = [OR, CC, AM]

# -- timing -------------------------------------------------------------------


class Timing:
    """Rounds per figure and the least length of a round, in seconds."""

    rounds = 13
    min_round = 0.04


def run_calls(fn, n):
    t0 = time.perf_counter()
    for _ in range(n):
        fn()
    return time.perf_counter() - t0


def calls_per_round(fn):
    n = 1
    while run_calls(fn, n) < Timing.min_round:
        n *= 2
    return n


def side_by_side(ours, ref):
    """The best time per call of each function. The rounds alternate between the two, so that a
    busy moment of the machine weighs on both alike; the garbage collector is off while timing,
    as in timeit."""
    enabled = gc.isenabled()
    gc.disable()
    try:
        n_ours, n_ref = calls_per_round(ours), calls_per_round(ref)
        best_ours = best_ref = float("inf")
        for _ in range(Timing.rounds):
            best_ours = min(best_ours, run_calls(ours, n_ours) / n_ours)
            best_ref = min(best_ref, run_calls(ref, n_ref) / n_ref)
    finally:
        if enabled:
            gc.enable()
    return best_ours, best_ref


FIGURES = {}


def record(name, ours, ref, target):
    """Prints a figure and keeps it for --json; ours and ref are in seconds."""
    ratio = ours / ref
    FIGURES[name] = {"ours": ours * 1e6, "ref": ref * 1e6, "ratio": ratio, "target": target}
    flag = "ok" if ratio <= target else "OVER"
    print(f"{name:<66} {ours * 1e6:10.2f} us  ref {ref * 1e6:10.2f} us  ratio {ratio:5.2f} (target <= {target}) {flag}", flush=True)


def section(title):
    print(f"== {title}", flush=True)


def orjson_round_trip(text):
    return orjson.dumps(orjson.loads(text), option=orjson.OPT_SORT_KEYS)


# -- realistic payloads ------------------------------------------------------

LOREM = (
    "The quick brown fox jumps over the lazy dog while the model explains, step by step, "
    "how the gateway converts each payload between the three dialects without losing data. "
)


def open_responses_request(turns):
    items = [{"type": "message", "role": "system", "content": "You are a careful assistant."}]
    for i in range(turns):
        items.append({"type": "message", "role": "user", "content": [{"type": "input_text", "text": LOREM * 2}]})
        items.append({"type": "function_call", "call_id": f"call_{i}", "name": "lookup", "arguments": json.dumps({"q": LOREM[:60], "n": i})})
        items.append({"type": "function_call_output", "call_id": f"call_{i}", "output": LOREM})
        items.append({"type": "message", "role": "assistant", "content": [{"type": "output_text", "text": LOREM * 3, "annotations": []}]})
    return {
        "model": "gpt-5",
        "input": items,
        "instructions": "Answer briefly.",
        "tools": [
            {"type": "function", "name": "lookup", "description": "Looks things up.", "parameters": {"type": "object", "properties": {"q": {"type": "string"}, "n": {"type": "integer"}}, "required": ["q"]}, "strict": True},
        ],
        "tool_choice": "auto",
        "temperature": 0.7,
        "top_p": 1,
        "max_output_tokens": 4096,
        "reasoning": {"effort": "medium", "summary": "auto"},
        "text": {"format": {"type": "text"}, "verbosity": "medium"},
        "metadata": {"session": "abc", "user": "u1"},
        "stream": False,
        "store": False,
        "include": ["reasoning.encrypted_content"],
    }


def open_responses_response(items):
    output = []
    for i in range(items):
        output.append({"type": "reasoning", "id": f"rs_{i}", "summary": [{"type": "summary_text", "text": LOREM}], "encrypted_content": "gAAAA" + "x" * 200})
        output.append({"type": "message", "id": f"msg_{i}", "status": "completed", "role": "assistant", "content": [{"type": "output_text", "text": LOREM * 3, "annotations": [{"type": "url_citation", "url": "https://example.com/a", "title": "A", "start_index": 1, "end_index": 9}], "logprobs": []}]})
        output.append({"type": "function_call", "id": f"fc_{i}", "call_id": f"call_{i}", "name": "lookup", "arguments": "{\"q\":\"x\"}", "status": "completed"})
    return {
        "id": "resp_1", "object": "response", "created_at": 1741476542, "status": "completed", "model": "gpt-5",
        "output": output, "parallel_tool_calls": True, "temperature": 1.0, "top_p": 1.0, "tool_choice": "auto", "tools": [],
        "usage": {"input_tokens": 328, "input_tokens_details": {"cached_tokens": 0}, "output_tokens": 52, "output_tokens_details": {"reasoning_tokens": 0}, "total_tokens": 380},
        "store": True, "truncation": "disabled", "metadata": {},
    }


def anthropic_request(turns):
    messages = []
    for i in range(turns):
        messages.append({"role": "user", "content": [{"type": "text", "text": LOREM * 2, "cache_control": {"type": "ephemeral"}}]})
        messages.append({"role": "assistant", "content": [
            {"type": "thinking", "thinking": LOREM, "signature": "EqQB" + "x" * 120},
            {"type": "text", "text": LOREM},
            {"type": "tool_use", "id": f"toolu_{i}", "name": "lookup", "input": {"q": LOREM[:60], "n": i}},
        ]})
        messages.append({"role": "user", "content": [{"type": "tool_result", "tool_use_id": f"toolu_{i}", "content": LOREM}]})
        messages.append({"role": "assistant", "content": LOREM * 3})
    return {
        "model": "claude-sonnet-4-5", "max_tokens": 4096, "messages": messages,
        "system": [{"type": "text", "text": "You are a careful assistant.", "cache_control": {"type": "ephemeral"}}],
        "temperature": 0.7, "top_p": 1, "stop_sequences": ["END"], "metadata": {"user_id": "u1"},
        "tools": [
            {"name": "lookup", "description": "Looks things up.", "input_schema": {"type": "object", "properties": {"q": {"type": "string"}, "n": {"type": "integer"}}, "required": ["q"]}},
            {"type": "web_search_20250305", "name": "web_search", "max_uses": 5},
        ],
        "tool_choice": {"type": "auto"}, "thinking": {"type": "enabled", "budget_tokens": 2048}, "stream": False,
    }


def anthropic_response(blocks):
    content = []
    for i in range(blocks):
        content.append({"type": "thinking", "thinking": LOREM, "signature": "EqQB" + "x" * 120})
        content.append({"type": "text", "text": LOREM * 3, "citations": [{"type": "web_search_result_location", "cited_text": LOREM[:80], "url": "https://example.com/a", "title": "A", "encrypted_index": "Eo8B" + "y" * 60}]})
        content.append({"type": "tool_use", "id": f"toolu_{i}", "name": "lookup", "input": {"q": "x", "n": i}})
    return {
        "id": "msg_1", "type": "message", "role": "assistant", "model": "claude-sonnet-4-5", "content": content,
        "stop_reason": "tool_use", "stop_sequence": None,
        "usage": {"input_tokens": 328, "cache_creation_input_tokens": 0, "cache_read_input_tokens": 0, "cache_creation": {"ephemeral_5m_input_tokens": 0, "ephemeral_1h_input_tokens": 0}, "output_tokens": 52, "service_tier": "standard"},
    }


def chat_completions_request(turns):
    messages = [{"role": "system", "content": "You are a careful assistant."}]
    for i in range(turns):
        messages.append({"role": "user", "content": [{"type": "text", "text": LOREM * 2}]})
        messages.append({"role": "assistant", "content": LOREM, "tool_calls": [{"id": f"call_{i}", "type": "function", "function": {"name": "lookup", "arguments": json.dumps({"q": LOREM[:60], "n": i})}}]})
        messages.append({"role": "tool", "tool_call_id": f"call_{i}", "content": LOREM})
        messages.append({"role": "assistant", "content": LOREM * 3})
    return {
        "model": "gpt-4o", "messages": messages, "temperature": 0.7, "top_p": 1, "max_completion_tokens": 4096,
        "tools": [{"type": "function", "function": {"name": "lookup", "description": "Looks things up.", "parameters": {"type": "object", "properties": {"q": {"type": "string"}, "n": {"type": "integer"}}, "required": ["q"]}, "strict": True}}],
        "tool_choice": "auto", "stream": False, "metadata": {"session": "abc"}, "reasoning_effort": "medium",
    }


def chat_completions_response(calls):
    return {
        "id": "chatcmpl-1", "object": "chat.completion", "created": 1741476542, "model": "gpt-4o",
        "choices": [{"index": 0, "finish_reason": "tool_calls", "message": {"role": "assistant", "content": LOREM * (3 * calls), "refusal": None,
            "tool_calls": [{"id": f"call_{i}", "type": "function", "function": {"name": "lookup", "arguments": json.dumps({"q": LOREM, "n": i})}} for i in range(calls)]}}],
        "usage": {"prompt_tokens": 328, "completion_tokens": 52, "total_tokens": 380, "prompt_tokens_details": {"cached_tokens": 0}, "completion_tokens_details": {"reasoning_tokens": 0}},
        "system_fingerprint": "fp_1",
    }


# -- flat streams: one delta after another ------------------------------------


def open_responses_stream(n):
    events = [json.dumps({"type": "response.created", "sequence_number": 0, "response": {"id": "resp_1", "object": "response", "created_at": 1, "status": "in_progress", "model": "m", "output": []}})]
    events.append(json.dumps({"type": "response.output_item.added", "sequence_number": 1, "output_index": 0, "item": {"type": "message", "id": "msg_1", "status": "in_progress", "role": "assistant", "content": []}}))
    events.append(json.dumps({"type": "response.content_part.added", "sequence_number": 2, "item_id": "msg_1", "output_index": 0, "content_index": 0, "part": {"type": "output_text", "text": "", "annotations": [], "logprobs": []}}))
    for i in range(n):
        events.append(json.dumps({"type": "response.output_text.delta", "sequence_number": 3 + i, "item_id": "msg_1", "output_index": 0, "content_index": 0, "delta": "word ", "logprobs": [], "obfuscation": "abc"}))
    events.append(json.dumps({"type": "response.completed", "sequence_number": 3 + n, "response": {"id": "resp_1", "object": "response", "created_at": 1, "status": "completed", "model": "m", "output": [], "usage": {"input_tokens": 1, "output_tokens": n, "total_tokens": n + 1}}}))
    return events


def chat_completions_stream(n):
    head = {"id": "chatcmpl-1", "object": "chat.completion.chunk", "created": 1, "model": "gpt-4o", "system_fingerprint": "fp_1"}
    chunks = [json.dumps({**head, "choices": [{"index": 0, "delta": {"role": "assistant", "content": ""}, "finish_reason": None}]})]
    for _ in range(n):
        chunks.append(json.dumps({**head, "choices": [{"index": 0, "delta": {"content": "word "}, "finish_reason": None}], "obfuscation": "abc"}))
    chunks.append(json.dumps({**head, "choices": [{"index": 0, "delta": {}, "finish_reason": "stop"}]}))
    chunks.append(json.dumps({**head, "choices": [], "usage": {"prompt_tokens": 1, "completion_tokens": n, "total_tokens": n + 1}}))
    return chunks


def anthropic_stream(n):
    usage = {"input_tokens": 12, "output_tokens": 1, "cache_read_input_tokens": 0}
    message = {"id": "msg_1", "type": "message", "role": "assistant", "model": "claude", "content": [], "stop_reason": None, "stop_sequence": None, "usage": usage}
    events = [json.dumps({"type": "message_start", "message": message})]
    events.append(json.dumps({"type": "content_block_start", "index": 0, "content_block": {"type": "text", "text": ""}}))
    for _ in range(n):
        events.append(json.dumps({"type": "content_block_delta", "index": 0, "delta": {"type": "text_delta", "text": "word "}}))
    events.append(json.dumps({"type": "content_block_stop", "index": 0}))
    events.append(json.dumps({"type": "message_delta", "delta": {"stop_reason": "end_turn", "stop_sequence": None}, "usage": {"output_tokens": n}}))
    events.append(json.dumps({"type": "message_stop"}))
    return events


REQUESTS = {OR: open_responses_request, CC: chat_completions_request, AM: anthropic_request}
RESPONSES = {OR: open_responses_response, CC: chat_completions_response, AM: anthropic_response}
FLAT_STREAMS = {OR: open_responses_stream, CC: chat_completions_stream, AM: anthropic_stream}

_SIZED = {}


def sized(make, target_bytes):
    """The text of make(n) for the least n that reaches target_bytes."""
    key = (make, target_bytes)
    if key not in _SIZED:
        n = 1
        while len(json.dumps(make(n))) < target_bytes:
            n += 1
        _SIZED[key] = json.dumps(make(n))
    return _SIZED[key]


# -- whole conversions --------------------------------------------------------


def conversion_benchmarks():
    section("conversions vs orjson loads + dumps (sorted keys) of the input")
    calls = [
        ("request", REQUESTS, _vantorel.convert_request_json_str),
        ("response", RESPONSES, _vantorel.convert_response_json_str),
    ]
    for kind, makers, convert in calls:
        for size, label in [(2_000, "~2 KB"), (200_000, "~200 KB")]:
            for src in FORMATS:
                text = sized(makers[src], size)
                for dst in FORMATS:
                    name = f"{kind} {src} -> {dst} {label}"
                    try:
                        convert(text, src, dst)
                    except _vantorel.ConversionError as e:
                        print(f"{name}: not available ({e})")
                        continue
                    ours, ref = side_by_side(lambda: convert(text, src, dst), lambda: orjson_round_trip(text))
                    record(name, ours, ref, 1.0)


def tool_loop_request(n, call_id):
    """An Open Responses request whose n function calls are each followed by their output, as a
    tool loop sends them; call_id(i) names the i-th call."""
    items = [{"type": "message", "role": "user", "content": "Look these up."}]
    for i in range(n):
        items.append({"type": "function_call", "call_id": call_id(i), "name": "lookup", "arguments": json.dumps({"n": i})})
        items.append({"type": "function_call_output", "call_id": call_id(i), "output": "ok"})
    return json.dumps({"model": "gpt-5", "input": items})


def tool_id_benchmarks():
    section("tool calls into Anthropic, per call: unique ids vs orjson loads + dumps (sorted keys), other ids vs unique ids")
    convert = _vantorel.convert_request_json_str
    # Ids that repeat or that Anthropic refuses cost more than unique ones (longer ids, a warning
    # each), 1.3 to 2.4 times, by a factor that stays put as the calls grow; a cost that grew with
    # the square of the calls was 24 times at 1000 calls and 214 times at 8000. The target sits
    # between the two.
    others = [("one id", lambda i: "call_0"), ("ids Anthropic refuses", lambda i: f"functions.lookup:{i}")]
    for n in (1000, 8000):
        unique = tool_loop_request(n, lambda i: f"call_{i}")
        ours, ref = side_by_side(lambda: convert(unique, OR, AM), lambda: orjson_round_trip(unique))
        record(f"request {OR} -> {AM}, {n} calls of unique ids, per call", ours / n, ref / n, 1.0)
        for label, call_id in others:
            request = tool_loop_request(n, call_id)
            ours, ref = side_by_side(lambda: convert(request, OR, AM), lambda: convert(unique, OR, AM))
            record(f"request {OR} -> {AM}, {n} calls of {label}, per call (ref: unique ids)", ours / n, ref / n, 4.0)

# -- cost as the input grows ------------------------------------------------------
#
# Each job makes its input at a size n and runs one conversion of it. A row times the job at N
# and at 8N; the ratio is the cost per unit at 8N over the cost per unit at N: about 1 for
# linear code, about 8 for code whose cost grows with the square of the input. Linear code
# measures up to about 2.5 (caches and allocations grow with the input too, and one run differs
# from the next by a few tenths); the target, 4, sits between the two.


GROWTH_TARGET = 4.0


def _chat_chunk(choices, **more):
    return {"id": "chatcmpl-1", "object": "chat.completion.chunk", "created": 1, "model": "gpt-4o", "choices": choices, **more}


def _anthropic_start():
    usage = {"input_tokens": 12, "output_tokens": 1}
    return {"type": "message_start", "message": {"id": "msg_1", "type": "message", "role": "assistant", "model": "claude", "content": [], "stop_reason": None, "stop_sequence": None, "usage": usage}}


def _anthropic_end(stop_reason="end_turn"):
    return [
        {"type": "message_delta", "delta": {"stop_reason": stop_reason, "stop_sequence": None}, "usage": {"output_tokens": 5}},
        {"type": "message_stop"},
    ]


def _or_created():
    return {"type": "response.created", "sequence_number": 0, "response": {"id": "resp_1", "object": "response", "created_at": 1, "status": "in_progress", "model": "m", "output": []}}


def _facts(n):
    return [f"Fact {i} holds. " for i in range(n)]


def _citation(i):
    return {"type": "web_search_result_location", "cited_text": f"Fact {i} holds.", "url": f"https://example.com/{i}", "title": "T", "encrypted_index": "x"}


def _search_blocks(n, name):
    """n server tool uses of `name`, then their n results, as Anthropic content blocks."""
    uses = [{"type": "server_tool_use", "id": f"srvtoolu_{i}", "name": name, "input": {"query": f"q{i}"}} for i in range(n)]
    if name == "web_search":
        results = [{"type": "web_search_tool_result", "tool_use_id": f"srvtoolu_{i}", "content": [{"type": "web_search_result", "url": f"https://example.com/{i}", "title": "", "encrypted_content": ""}]} for i in range(n)]
    else:
        results = [{"type": "tool_search_tool_result", "tool_use_id": f"srvtoolu_{i}", "content": {"type": "tool_search_tool_search_result", "tool_references": [{"type": "tool_reference", "tool_name": "lookup"}]}} for i in range(n)]
    return uses + results


def _stream_of_blocks(blocks, message=None):
    """The Anthropic events of a message whose content is `blocks`, each block whole at its
    start (server tool uses carry their input as one delta); `message` overrides fields of the
    started message."""
    events = [_anthropic_start()]
    events[0]["message"].update(message or {})
    for i, block in enumerate(blocks):
        if block["type"] == "server_tool_use":
            events.append({"type": "content_block_start", "index": i, "content_block": {**block, "input": {}}})
            events.append({"type": "content_block_delta", "index": i, "delta": {"type": "input_json_delta", "partial_json": json.dumps(block["input"])}})
        else:
            events.append({"type": "content_block_start", "index": i, "content_block": block})
        events.append({"type": "content_block_stop", "index": i})
    return events + _anthropic_end()


def _long_id(n):
    return "x" * (100 * n)


def _tool_use_blocks(n):
    return [{"type": "tool_use", "id": f"toolu_{i}", "name": "lookup", "input": {}} for i in range(n)]


def _or_request(items, **more):
    return {"model": "gpt-5", "input": items, **more}


def _calls_then_outputs(n, call_id):
    calls = [{"type": "function_call", "call_id": call_id(i), "name": "lookup", "arguments": "{}"} for i in range(n)]
    outputs = [{"type": "function_call_output", "call_id": call_id(i), "output": "ok"} for i in range(n)]
    return [{"type": "message", "role": "user", "content": "Go."}] + calls + outputs


def _steps(n, call_id):
    items = [{"type": "message", "role": "user", "content": "Go."}]
    for i in range(n):
        items.append({"type": "function_call", "call_id": call_id(i), "name": "lookup", "arguments": "{}"})
        items.append({"type": "function_call_output", "call_id": call_id(i), "output": "ok"})
    return items


class Grows:
    """One path of the module at a size n: `make(n)` gives its input once, `run(input)` converts
    it."""

    def __init__(self, name, n, make, run):
        self.name, self.n, self.make, self.run = name, n, make, run


def request_job(src, dst, payload):
    text = lambda n: json.dumps(payload(n))  # noqa: E731
    return text, lambda t: _vantorel.convert_request_json_str(t, src, dst)


def response_job(src, dst, payload):
    text = lambda n: json.dumps(payload(n))  # noqa: E731
    return text, lambda t: _vantorel.convert_response_json_str(t, src, dst)


def stream_job(src, dst, events):
    def make(n):
        return [json.dumps(e) for e in events(n)]

    def run(texts):
        converter = _vantorel.create_response_stream_converter(src, dst)
        for t in texts:
            converter.transform_json_str(t)
        converter.flush_json_str()

    return make, run


def _cited_text_block(n):
    return {"type": "text", "text": "".join(_facts(n)), "citations": [_citation(i) for i in range(n)]}


def _cited_text_stream(n):
    events = [_anthropic_start(), {"type": "content_block_start", "index": 0, "content_block": {"type": "text", "text": "", "citations": []}}]
    for i, fact in enumerate(_facts(n)):
        events.append({"type": "content_block_delta", "index": 0, "delta": {"type": "citations_delta", "citation": _citation(i)}})
        events.append({"type": "content_block_delta", "index": 0, "delta": {"type": "text_delta", "text": fact}})
    return events + [{"type": "content_block_stop", "index": 0}] + _anthropic_end()


def _anthropic_response(content):
    return {"id": "msg_1", "type": "message", "role": "assistant", "model": "claude", "content": content, "stop_reason": "end_turn", "stop_sequence": None, "usage": {"input_tokens": 1, "output_tokens": 1}}


def _anthropic_request(messages):
    return {"model": "claude-sonnet-4-5", "max_tokens": 1024, "messages": messages}


def _chat_tools(n):
    return [{"type": "function", "function": {"name": f"tool_{i}", "parameters": {"type": "object"}}} for i in range(n)]


def _or_tools(n):
    return [{"type": "function", "name": f"tool_{i}", "parameters": {"type": "object"}} for i in range(n)]


def _chat_loop(n, call_id):
    messages = [{"role": "user", "content": "Go."}]
    for i in range(n):
        messages.append({"role": "assistant", "content": None, "tool_calls": [{"id": call_id(i), "type": "function", "function": {"name": "lookup", "arguments": "{}"}}]})
        messages.append({"role": "tool", "tool_call_id": call_id(i), "content": "ok"})
    return {"model": "gpt-4o", "messages": messages}


def growth_jobs():
    """Every path whose cost could grow faster than its input, with the size N it is timed at."""
    jobs = []

    def add(name, n, job):
        jobs.append(Grows(name, n, *job))

    add("stream CC -> AM, one chunk of n tool calls", 1000, stream_job(CC, AM, lambda n: [
        _chat_chunk([{"index": 0, "delta": {"role": "assistant", "tool_calls": [
            {"index": i, "id": f"call_{i}", "type": "function", "function": {"name": "lookup", "arguments": "{}"}} for i in range(n)]}, "finish_reason": None}]),
        _chat_chunk([{"index": 0, "delta": {}, "finish_reason": "tool_calls"}]),
    ]))
    add("stream OR -> CC, output_item.done of n parts never announced", 1000, stream_job(OR, CC, lambda n: [
        _or_created(),
        {"type": "response.output_item.done", "sequence_number": 1, "output_index": 0, "item": {"type": "message", "id": "msg_1", "status": "completed", "role": "assistant",
            "content": [{"type": "output_text", "text": "word", "annotations": [], "logprobs": []} for _ in range(n)]}},
    ]))
    add("request OR -> CC, n tools, allowed_tools of n", 2000, request_job(OR, CC, lambda n: _or_request(
        "Go.", tools=_or_tools(n), tool_choice={"type": "allowed_tools", "mode": "auto", "tools": [{"type": "function", "name": f"tool_{i}"} for i in range(n)]})))
    add("request CC -> OR, n tools, allowed_tools of n", 2000, request_job(CC, OR, lambda n: {
        "model": "gpt-4o", "messages": [{"role": "user", "content": "Go."}], "tools": _chat_tools(n),
        "tool_choice": {"type": "allowed_tools", "allowed_tools": {"mode": "auto", "tools": [{"type": "function", "function": {"name": f"tool_{i}"}} for i in range(n)]}}}))
    add("request CC -> AM, n tools, allowed_tools of n", 2000, request_job(CC, AM, lambda n: {
        "model": "gpt-4o", "messages": [{"role": "user", "content": "Go."}], "tools": _chat_tools(n),
        "tool_choice": {"type": "allowed_tools", "allowed_tools": {"mode": "auto", "tools": [{"type": "function", "function": {"name": f"tool_{i}"}} for i in range(n)]}}}))
    # Item ids seeded by a long response id, and blocks of many kinds open at once.
    add("response CC -> OR, n tool calls, a response id of 100n bytes", 500, response_job(CC, OR, lambda n: {
        "id": _long_id(n), "object": "chat.completion", "created": 1, "model": "gpt-4o", "choices": [{"index": 0, "finish_reason": "tool_calls", "message": {
            "role": "assistant", "content": None, "tool_calls": [{"id": f"call_{i}", "type": "function", "function": {"name": "lookup", "arguments": "{}"}} for i in range(n)]}}]}))
    add("stream CC -> OR, n chunks of a tool call, the first one's id of 100n bytes", 500, stream_job(CC, OR, lambda n: [
        {**_chat_chunk([{"index": 0, "delta": {"role": "assistant"}, "finish_reason": None}]), "id": _long_id(n)}] + [
        _chat_chunk([{"index": 0, "delta": {"tool_calls": [
            {"index": i, "id": f"call_{i}", "type": "function", "function": {"name": "lookup", "arguments": "{}"}}]}, "finish_reason": None}]) for i in range(n)] + [
        _chat_chunk([{"index": 0, "delta": {}, "finish_reason": "tool_calls"}]),
    ]))
    add("response AM -> OR, n tool_use blocks, a message id of 100n bytes", 500, response_job(AM, OR, lambda n: {
        **_anthropic_response(_tool_use_blocks(n)), "id": _long_id(n)}))
    add("stream AM -> OR, n tool_use blocks, a message id of 100n bytes", 500, stream_job(AM, OR, lambda n: _stream_of_blocks(
        _tool_use_blocks(n), {"id": _long_id(n)})))
    add("stream AM -> OR, n tool_use blocks open at once", 1000, stream_job(AM, OR, lambda n: [_anthropic_start()]
        + [{"type": "content_block_start", "index": i, "content_block": block} for i, block in enumerate(_tool_use_blocks(n))]
        + [{"type": "content_block_stop", "index": i} for i in range(n)] + _anthropic_end("tool_use")))
    add("request OR -> AM, n system messages between assistant turns", 1000, request_job(OR, AM, lambda n: {
        "model": "claude-opus-4-8", "input": [{"type": "message", "role": "user", "content": "Go."}] + [
            m for i in range(n) for m in ({"type": "message", "role": "assistant", "content": f"a{i}"}, {"type": "message", "role": "system", "content": f"s{i}"})]}))
    add("response AM -> OR, n citations on one text block", 2000, response_job(AM, OR, lambda n: _anthropic_response([_cited_text_block(n)])))
    add("response AM -> CC, n citations on one text block", 2000, response_job(AM, CC, lambda n: _anthropic_response([_cited_text_block(n)])))
    add("stream AM -> OR, n citations_delta on one text block", 2000, stream_job(AM, OR, _cited_text_stream))
    add("stream AM -> CC, n citations_delta on one text block", 2000, stream_job(AM, CC, _cited_text_stream))
    add("response OR -> CC, n cited messages of non-ASCII text", 2000, response_job(OR, CC, lambda n: {
        "id": "resp_1", "object": "response", "created_at": 1, "status": "completed", "model": "gpt-5", "output": [
            {"type": "message", "id": f"msg_{i}", "status": "completed", "role": "assistant", "content": [
                {"type": "output_text", "text": f"\u00c9t\u00e9 \u201c{i}\u201d \u2014 \u65e5\u672c", "logprobs": [], "annotations": [
                    {"type": "url_citation", "url": f"https://example.com/{i}", "title": "T", "start_index": 0, "end_index": 3}]}]}
            for i in range(n)]}))
    add("response AM -> OR, n citations the text lacks, on a run of one letter", 2000, response_job(AM, OR, lambda n: _anthropic_response([{
        "type": "text", "text": "a" * (16 * n), "citations": [{**_citation(i), "cited_text": "a" * 40 + f"b{i}"} for i in range(n)]}])))
    # Made linear before: tool ids into Anthropic and the server tools' calls found by id.
    add("request OR -> AM, n calls then n outputs, all of id x", 1000, request_job(OR, AM, lambda n: _or_request(_calls_then_outputs(n, lambda i: "x"))))
    add("request OR -> AM, n call/output steps, all of id x", 1000, request_job(OR, AM, lambda n: _or_request(_steps(n, lambda i: "x"))))
    add("request OR -> AM, n call/output steps, ids Anthropic refuses", 1000, request_job(OR, AM, lambda n: _or_request(_steps(n, lambda i: f"functions.lookup:{i}"))))
    add("request CC -> AM, loop of n steps, all of id call_0", 1000, request_job(CC, AM, lambda n: _chat_loop(n, lambda i: "call_0")))
    add("request OR -> AM, n client tool searches then n outputs", 1000, request_job(OR, AM, lambda n: _or_request(
        [{"type": "message", "role": "user", "content": "Go."}]
        + [{"type": "tool_search_call", "call_id": f"ts_{i}", "execution": "client", "status": "completed", "arguments": {"q": "x"}} for i in range(n)]
        + [{"type": "tool_search_output", "call_id": f"ts_{i}", "execution": "client", "status": "completed", "tools": [{"type": "function", "name": "lookup"}]} for i in range(n)])))
    # Call ids into Open Responses: each empty or repeated one gets its own replacement.
    add("response CC -> OR, n tool calls, all of id call_0", 1000, response_job(CC, OR, lambda n: {
        "id": "chatcmpl-1", "object": "chat.completion", "created": 1, "model": "gpt-4o",
        "choices": [{"index": 0, "finish_reason": "tool_calls", "message": {"role": "assistant", "content": None, "tool_calls": [
            {"id": "call_0", "type": "function", "function": {"name": "lookup", "arguments": "{}"}} for _ in range(n)]}}]}))
    add("stream CC -> OR, n tool calls, all of empty id", 1000, stream_job(CC, OR, lambda n: [
        _chat_chunk([{"index": 0, "delta": {"role": "assistant", "tool_calls": [
            {"index": i, "id": "", "type": "function", "function": {"name": "lookup", "arguments": "{}"}}]}, "finish_reason": None}])
        for i in range(n)] + [_chat_chunk([{"index": 0, "delta": {}, "finish_reason": "tool_calls"}])]))
    add("request CC -> OR, loop of n steps, all of empty id", 1000, request_job(CC, OR, lambda n: _chat_loop(n, lambda i: "")))
    for name in ("web_search", "tool_search_tool_bm25"):
        add(f"request AM -> OR, n {name} calls then their results", 2000, request_job(AM, OR, lambda n, name=name: _anthropic_request(
            [{"role": "user", "content": "Go."}, {"role": "assistant", "content": _search_blocks(n, name)}])))
        add(f"response AM -> OR, n {name} calls then their results", 2000, response_job(AM, OR, lambda n, name=name: _anthropic_response(_search_blocks(n, name))))
        add(f"stream AM -> OR, n {name} calls then their results", 2000, stream_job(AM, OR, lambda n, name=name: _stream_of_blocks(_search_blocks(n, name))))
    return jobs


def growth_benchmarks():
    section("cost as the input grows: cost per unit at 8N / cost per unit at N")
    for job in growth_jobs():
        small, large = job.make(job.n), job.make(8 * job.n)
        ours, ref = side_by_side(lambda: job.run(large), lambda: job.run(small))
        record(f"{job.name}, N = {job.n}", ours / (8 * job.n), ref / job.n, GROWTH_TARGET)


# -- streams ------------------------------------------------------------------


class StreamConverter:
    def __init__(self, src, dst):
        self.src, self.dst = src, dst
        self.name = f"stream {src} -> {dst}"

    def produce(self, events):
        """The events made for each input event, and those made at the end."""
        converter = _vantorel.create_response_stream_converter(self.src, self.dst)
        made = [orjson.loads(converter.transform_json_str(e)) for e in events]
        return made, orjson.loads(converter.flush_json_str())

    def run(self, streams):
        create = _vantorel.create_response_stream_converter
        for events in streams:
            converter = create(self.src, self.dst)
            transform = converter.transform_json_str
            for e in events:
                transform(e)
            converter.flush_json_str()


class Collector:
    def __init__(self, fmt):
        self.src = fmt
        self.name = f"collector {fmt}"

    def produce(self, events):
        collector = _vantorel.create_response_collector(self.src)
        for e in events:
            collector.feed_json_str(e)
        return [[] for _ in events], [orjson.loads(collector.finalize_json_str())["value"]]

    def run(self, streams):
        create = _vantorel.create_response_collector
        for events in streams:
            collector = create(self.src)
            feed = collector.feed_json_str
            for e in events:
                feed(e)
            collector.finalize_json_str()


def reference(prepared):
    """What a JSON library needs at least: loads of each input event, dumps of each event made."""
    loads, dumps = orjson.loads, orjson.dumps
    for events, made, closing in prepared:
        for e, out in zip(events, made, strict=True):
            loads(e)
            for p in out:
                dumps(p)
        for p in closing:
            dumps(p)


def measure_stream(job, label, streams, files=None):
    """Times the job over all the streams together, per input event. A stream the job rejects is
    left out (and listed when the streams are recorded files)."""
    prepared, kept, left_out = [], [], []
    for i, events in enumerate(streams):
        try:
            made, closing = job.produce(events)
        except _vantorel.ConversionError as e:
            left_out.append(f"{files[i].name if files else i}: {type(e).__name__}: {e}")
            continue
        prepared.append((events, made, closing))
        kept.append(events)
    name = f"{job.name}, {label}"
    if left_out:
        print(f"  {name}: left out {'; '.join(left_out)}")
    if not kept:
        print(f"{name}: nothing to measure")
        return
    count = sum(len(events) for events in kept)
    ours, ref = side_by_side(lambda: job.run(kept), lambda: reference(prepared))
    record(name, ours / count, ref / count, 1.0)


def corpus_root():
    return corpus.CORPUS


def recorded_events(path):
    """The events of a recorded stream, one JSON object a line. Blank lines and anything else
    around the events (a header, SSE framing such as event: lines, [DONE]) are skipped."""
    events = []
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if line.startswith("data:"):
            line = line[len("data:"):].strip()
        if line.startswith("{"):
            events.append(line)
    return events


def recorded_streams(fmt):
    """The recorded stream files of a source format with their events."""
    files = sorted((corpus_root() / corpus.CORPUS_DIRS[fmt]).glob("*.jsonl"))
    return files, [recorded_events(p) for p in files]


def large_chunk_stream(fmt):
    """The events of a decomposed ~50 KB response, as texts."""
    envelope = json.loads(_vantorel.decompose_response_to_stream_json_str(sized(RESPONSES[fmt], 50_000), fmt))
    return [orjson.dumps(e).decode() for e in envelope["value"]]


def stream_benchmarks(flat_sizes):
    section("streams per event vs orjson loads of each input event + dumps of each event made")
    jobs = [StreamConverter(src, dst) for src in FORMATS for dst in FORMATS if src != dst]
    jobs += [Collector(fmt) for fmt in FORMATS]
    recorded = {fmt: recorded_streams(fmt) for fmt in FORMATS}
    for fmt, (files, streams) in recorded.items():
        print(f"recorded {fmt} streams: {len(files)} files, {sum(map(len, streams))} events")
    for job in jobs:
        files, streams = recorded[job.src]
        measure_stream(job, "recorded", streams, files)
        measure_stream(job, "large chunks", [large_chunk_stream(job.src)])
        for n in flat_sizes:
            measure_stream(job, f"{n} events", [FLAT_STREAMS[job.src](n)])


# -- decomposition and memory ---------------------------------------------------


def decomposition_benchmarks():
    section("decomposition of a large response vs orjson loads + dumps (sorted keys) of what it makes")
    for fmt in FORMATS:
        text = sized(RESPONSES[fmt], 200_000)
        name = f"decomposition {fmt} ~200 KB"
        try:
            out = _vantorel.decompose_response_to_stream_json_str(text, fmt)
        except _vantorel.ConversionError as e:
            print(f"{name}: not available ({e})")
            continue
        ours, ref = side_by_side(
            lambda: _vantorel.decompose_response_to_stream_json_str(text, fmt), lambda: orjson_round_trip(out)
        )
        record(name, ours, ref, 2.0)


def rss_kib():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024


def memory_flatness():
    section("memory over 100,000 calls")
    text = sized(open_responses_request, 2_000)
    bad = text[:-1] + "x"  # errors must not leak either

    def convert(t):
        return _vantorel.convert_request_json_str(t, OR, OR)

    for _ in range(2000):
        convert(text)
    gc.collect()
    rss0, objs0 = rss_kib(), len(gc.get_objects())
    for i in range(100_000):
        convert(text)
        if i % 10 == 0:
            try:
                convert(bad)
            except _vantorel.SchemaValidationError:
                pass
    gc.collect()
    rss1, objs1 = rss_kib(), len(gc.get_objects())
    print(f"open_responses request ~2 KB: RSS {rss0} KiB -> {rss1} KiB ({rss1 - rss0:+d}), live objects {objs0} -> {objs1} ({objs1 - objs0:+d})")


# -- before and after -----------------------------------------------------------


def compare(before_path, after_path):
    """A Markdown table of the ratios of two --json files, every figure of either."""
    before = json.loads(pathlib.Path(before_path).read_text())
    after = json.loads(pathlib.Path(after_path).read_text())
    names = list(after) + [n for n in before if n not in after]

    def ratio(figures, name):
        return f"{figures[name]['ratio']:.2f}" if name in figures else "-"

    print("| figure | before ratio | after ratio | target |")
    print("| --- | ---: | ---: | ---: |")
    for name in names:
        target = (after.get(name) or before[name])["target"]
        print(f"| {name} | {ratio(before, name)} | {ratio(after, name)} | {target} |")


def main(argv):
    if argv[:1] == ["--compare"]:
        if len(argv) != 3:
            sys.exit("usage: run.py --compare BEFORE.json AFTER.json")
        compare(argv[1], argv[2])
        return
    quick = "--quick" in argv
    json_path = argv[argv.index("--json") + 1] if "--json" in argv else None
    only = argv[argv.index("--only") + 1].split(",") if "--only" in argv else list(SECTIONS)
    unknown = [name for name in only if name not in SECTIONS]
    if unknown:
        sys.exit(f"unknown section {', '.join(unknown)}: the sections are {', '.join(SECTIONS)}")
    # A figure over fewer recorded streams than the corpus lists would mislead.
    if problems := corpus.missing_data():
        sys.exit(f"bench: {problems}")
    if quick:
        Timing.rounds, Timing.min_round = 3, 0.01
    started = time.perf_counter()
    for name in only:
        SECTIONS[name](quick)
    if json_path:
        pathlib.Path(json_path).write_text(json.dumps(FIGURES, indent=1) + "\n")
    print(f"{len(FIGURES)} figures in {time.perf_counter() - started:.0f} s")


# The sections by name, in the order they run; --only runs some of them.
SECTIONS = {
    "conversions": lambda quick: conversion_benchmarks(),
    "tool-ids": lambda quick: tool_id_benchmarks(),
    "growth": lambda quick: growth_benchmarks(),
    "streams": lambda quick: stream_benchmarks([100, 10_000] if quick else [100, 10_000, 100_000]),
    "decomposition": lambda quick: decomposition_benchmarks(),
    "memory": lambda quick: None if quick else memory_flatness(),
}

if __name__ == "__main__":
    main(sys.argv[1:])
