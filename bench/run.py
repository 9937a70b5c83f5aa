"""Benchmarks of the module. Each figure is measured side by side with what orjson needs for the
same data, in the same run, and reported as a ratio: ours / reference, at most the target is ok.

    python bench/run.py [--quick] [--json FILE]
    python bench/run.py --compare BEFORE.json AFTER.json

- every request and response conversion, for the nine (source, target) pairs of formats, at
  ~2 KB and ~200 KB: against orjson loads + dumps (sorted keys) of its input;
- a tool loop's request into Anthropic, per call, at 1000 and 8000 calls each followed by its
  output: with unique ids against orjson loads + dumps of it, and with one id for every call
  against the same request with unique ids (the cost per call must stay flat);
- every stream converter and collector, per event: against orjson loads of each input event +
  orjson dumps of each event it produces (a collector: of the final response, once a stream),
  on the recorded streams of the corpus, on a decomposed ~50 KB response (large chunks), and on
  flat streams of growing length (the cost per event must stay flat);
- decomposition of ~200 KB responses: against orjson loads + dumps of what it produces;
- memory over 100,000 calls (not with --quick).

The recorded streams are read from $VANTOREL_CORPUS, by default the test suite's copy in
tests/data/corpus. --json writes every figure as {name: {ours, ref, ratio, target}}, times in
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
# The corpus folder of each source format.
CORPUS_DIRS = {OR: "responses", CC: "chat_completions", AM: "anthropic_messages"}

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
    section("tool calls into Anthropic, per call: unique ids vs orjson loads + dumps (sorted keys), one id vs unique ids")
    convert = _vantorel.convert_request_json_str
    for n in (1000, 8000):
        unique = tool_loop_request(n, lambda i: f"call_{i}")
        repeated = tool_loop_request(n, lambda i: "call_0")
        ours, ref = side_by_side(lambda: convert(unique, OR, AM), lambda: orjson_round_trip(unique))
        record(f"request {OR} -> {AM}, {n} calls of unique ids, per call", ours / n, ref / n, 1.0)
        ours, ref = side_by_side(lambda: convert(repeated, OR, AM), lambda: convert(unique, OR, AM))
        record(f"request {OR} -> {AM}, {n} calls of one id, per call (ref: unique ids)", ours / n, ref / n, 1.5)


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
    """The recorded stream files of a source format with their events, or None with a reason."""
    folder = corpus_root() / CORPUS_DIRS[fmt]
    if not folder.is_dir():
        return None, f"no corpus at {folder} (set VANTOREL_CORPUS)"
    files = sorted(folder.glob("*.jsonl"))
    if not files:
        return None, f"no recorded streams in {folder}"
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
        if files is None:
            print(f"recorded {fmt} streams skipped: {streams}")
        else:
            print(f"recorded {fmt} streams: {len(files)} files, {sum(map(len, streams))} events")
    for job in jobs:
        files, streams = recorded[job.src]
        if files is not None:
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
    if quick:
        Timing.rounds, Timing.min_round = 3, 0.01
    started = time.perf_counter()
    conversion_benchmarks()
    tool_id_benchmarks()
    stream_benchmarks([100, 10_000] if quick else [100, 10_000, 100_000])
    decomposition_benchmarks()
    if not quick:
        memory_flatness()
    if json_path:
        pathlib.Path(json_path).write_text(json.dumps(FIGURES, indent=1) + "\n")
    print(f"{len(FIGURES)} figures in {time.perf_counter() - started:.0f} s")


if __name__ == "__main__":
    main(sys.argv[1:])
