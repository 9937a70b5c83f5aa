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


def main():
    cases = same_format_benchmarks()
    if "--quick" not in sys.argv:
        memory_flatness(cases)


if __name__ == "__main__":
    main()
