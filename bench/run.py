"""Benchmarks, each measured side by side with a reference in the same run and
reported as a ratio. Run: python bench/run.py"""

import gc
import json
import os
import sys
import time

import orjson

import _vantorel

HERE = os.path.dirname(os.path.abspath(__file__))


def best_time(fn, arg, *, min_time=0.3, repeat=5):
    """Best per-call time over `repeat` rounds of at least `min_time` seconds."""
    n = 1
    while True:
        t0 = time.perf_counter()
        for _ in range(n):
            fn(arg)
        if time.perf_counter() - t0 >= min_time / 10:
            break
        n *= 2
    best = float("inf")
    for _ in range(repeat):
        t0 = time.perf_counter()
        for _ in range(n):
            fn(arg)
        best = min(best, (time.perf_counter() - t0) / n)
    return best


def orjson_round_trip(text):
    return orjson.dumps(orjson.loads(text), option=orjson.OPT_SORT_KEYS)


def report(name, ours, ref, target):
    ratio = ours / ref
    flag = "ok" if ratio <= target else "OVER"
    print(f"{name:<58} {ours * 1e6:10.1f} us  ref {ref * 1e6:10.1f} us  ratio {ratio:5.2f} (target <= {target}) {flag}")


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


def sized(make, target_bytes):
    n = 1
    while len(json.dumps(make(n))) < target_bytes:
        n += 1
    return json.dumps(make(n))


def same_format_benchmarks():
    print("== same-format conversion vs orjson loads + dumps(sort keys)")
    cases = [
        ("open_responses request ~2 KB", sized(open_responses_request, 2_000), _vantorel.convert_request_json_str),
        ("open_responses request ~200 KB", sized(open_responses_request, 200_000), _vantorel.convert_request_json_str),
        ("open_responses response ~2 KB", sized(open_responses_response, 2_000), _vantorel.convert_response_json_str),
        ("open_responses response ~200 KB", sized(open_responses_response, 200_000), _vantorel.convert_response_json_str),
    ]
    for name, text, fn in cases:
        ours = best_time(lambda t: fn(t, "open_responses", "open_responses"), text)
        ref = best_time(orjson_round_trip, text)
        report(f"{name} ({len(text)} B)", ours, ref, 2.0)
    anthropic = [
        ("anthropic_messages request ~2 KB", sized(anthropic_request, 2_000), _vantorel.convert_request_json_str),
        ("anthropic_messages request ~200 KB", sized(anthropic_request, 200_000), _vantorel.convert_request_json_str),
        ("anthropic_messages response ~2 KB", sized(anthropic_response, 2_000), _vantorel.convert_response_json_str),
        ("anthropic_messages response ~200 KB", sized(anthropic_response, 200_000), _vantorel.convert_response_json_str),
    ]
    for name, text, fn in anthropic:
        ours = best_time(lambda t: fn(t, "anthropic_messages", "anthropic_messages"), text)
        ref = best_time(orjson_round_trip, text)
        report(f"{name} ({len(text)} B)", ours, ref, 1.5)
    return cases


def rss_kib():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024


def memory_flatness(cases):
    print("== memory over 100,000 calls")
    name, text, fn = cases[0]
    bad = text[:-1] + "x"  # errors must not leak either
    for _ in range(2000):
        fn(text, "open_responses", "open_responses")
    gc.collect()
    rss0, objs0 = rss_kib(), len(gc.get_objects())
    for i in range(100_000):
        fn(text, "open_responses", "open_responses")
        if i % 10 == 0:
            try:
                fn(bad, "open_responses", "open_responses")
            except _vantorel.SchemaValidationError:
                pass
    gc.collect()
    rss1, objs1 = rss_kib(), len(gc.get_objects())
    print(f"{name}: RSS {rss0} KiB -> {rss1} KiB ({rss1 - rss0:+d}), live objects {objs0} -> {objs1} ({objs1 - objs0:+d})")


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


def conversion_benchmarks():
    print("== conversions vs orjson loads + dumps(sort keys) of the input")
    cc_request = sized(chat_completions_request, 200_000)
    or_request = sized(open_responses_request, 200_000)
    cc_response = sized(chat_completions_response, 200_000)
    or_response = sized(open_responses_response, 200_000)
    cases = [
        ("chat completions request ~200 KB, same format", cc_request, _vantorel.convert_request_json_str, "openai_chat_completions", "openai_chat_completions", 2.0),
        ("chat completions -> open responses request ~200 KB", cc_request, _vantorel.convert_request_json_str, "openai_chat_completions", "open_responses", 1.5),
        ("open responses -> chat completions request ~200 KB", or_request, _vantorel.convert_request_json_str, "open_responses", "openai_chat_completions", 1.5),
        ("chat completions -> open responses response ~200 KB", cc_response, _vantorel.convert_response_json_str, "openai_chat_completions", "open_responses", 1.5),
        ("open responses -> chat completions response ~200 KB", or_response, _vantorel.convert_response_json_str, "open_responses", "openai_chat_completions", 1.5),
    ]
    for name, text, fn, src, dst, target in cases:
        try:
            ours = best_time(lambda t: fn(t, src, dst), text)
        except _vantorel.UnsupportedConversionError:
            print(f"{name:<58} not available")
            continue
        ref = best_time(orjson_round_trip, text)
        report(name, ours, ref, target)


def anthropic_conversion_benchmarks():
    print("== Anthropic Messages conversions vs orjson loads + dumps(sort keys) of the input")
    am, cc, oa = "anthropic_messages", "openai_chat_completions", "open_responses"
    requests = {am: anthropic_request, cc: chat_completions_request, oa: open_responses_request}
    responses = {am: anthropic_response, cc: chat_completions_response, oa: open_responses_response}
    # Through the hub alone, and the two-stage pairs with Chat Completions.
    pairs = [(am, oa, 1.5), (oa, am, 1.5), (am, cc, 2.0), (cc, am, 2.0)]
    for size, label in [(2_000, "~2 KB"), (200_000, "~200 KB")]:
        for kind, makers, fn in [("request", requests, _vantorel.convert_request_json_str),
                                 ("response", responses, _vantorel.convert_response_json_str)]:
            for src, dst, target in pairs:
                text = sized(makers[src], size)
                ours = best_time(lambda t: fn(t, src, dst), text)
                ref = best_time(orjson_round_trip, text)
                report(f"{src} -> {dst} {kind} {label}", ours, ref, target)


def per_event(make_stream, sizes):
    """Yields (n, events) for streams of the given lengths."""
    for n in sizes:
        yield n, make_stream(n)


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
    for i in range(n):
        chunks.append(json.dumps({**head, "choices": [{"index": 0, "delta": {"content": "word "}, "finish_reason": None}], "obfuscation": "abc"}))
    chunks.append(json.dumps({**head, "choices": [{"index": 0, "delta": {}, "finish_reason": "stop"}]}))
    chunks.append(json.dumps({**head, "choices": [], "usage": {"prompt_tokens": 1, "completion_tokens": n, "total_tokens": n + 1}}))
    return chunks


def time_stream(events, run):
    t0 = time.perf_counter()
    run(events)
    return (time.perf_counter() - t0) / len(events)


def loads_each(events):
    for e in events:
        orjson.loads(e)


def round_trip_each(events):
    for e in events:
        orjson.dumps(orjson.loads(e))


def collect(fmt):
    def run(events):
        c = _vantorel.create_response_collector(fmt)
        for e in events:
            c.feed_json_str(e)
        c.finalize_json_str()
    return run


def convert_stream(src, dst):
    def run(events):
        c = _vantorel.create_response_stream_converter(src, dst)
        for e in events:
            c.transform_json_str(e)
        c.flush_json_str()
    return run


def best_of(fn, *args, repeat=3):
    return min(fn(*args) for _ in range(repeat))


def stream_benchmarks(sizes):
    print("== streams: cost per event, flat as the stream grows")
    jobs = [
        ("open_responses collector", open_responses_stream, collect("open_responses"), loads_each, 2.0),
        ("openai_chat_completions collector", chat_completions_stream, collect("openai_chat_completions"), loads_each, 2.0),
        ("chat completions -> open responses stream", chat_completions_stream, convert_stream("openai_chat_completions", "open_responses"), round_trip_each, 1.5),
        ("open responses -> chat completions stream", open_responses_stream, convert_stream("open_responses", "openai_chat_completions"), round_trip_each, 1.5),
    ]
    for name, make, run, ref_run, target in jobs:
        for n, events in per_event(make, sizes):
            try:
                ours = best_of(time_stream, events, run)
            except (_vantorel.UnsupportedConversionError, _vantorel.InvalidInputError) as e:
                print(f"{name}: not available ({e})")
                break
            ref = best_of(time_stream, events, ref_run)
            report(f"{name}, {n} events (per event)", ours, ref, target)
    # The stream carries the response's content several times over (snapshots,
    # item and part events, deltas), so the reference is orjson's round trip of
    # the produced events.
    print("== decomposition of a large response vs orjson loads + dumps of the produced events")
    for fmt, text in [("open_responses", sized(open_responses_response, 200_000)), ("openai_chat_completions", sized(chat_completions_response, 200_000))]:
        try:
            out = _vantorel.decompose_response_to_stream_json_str(text, fmt)
            ours = best_time(lambda t: _vantorel.decompose_response_to_stream_json_str(t, fmt), text)
        except _vantorel.UnsupportedConversionError:
            print(f"{fmt} decomposition: not available")
            continue
        report(f"{fmt} decomposition ~200 KB ({len(out)} B out)", ours, best_time(orjson_round_trip, out), 2.0)


def main():
    quick = "--quick" in sys.argv
    cases = same_format_benchmarks()
    conversion_benchmarks()
    anthropic_conversion_benchmarks()
    stream_benchmarks([100, 10_000] if quick else [100, 10_000, 100_000])
    if not quick:
        memory_flatness(cases)


if __name__ == "__main__":
    main()
