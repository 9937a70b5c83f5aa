"""Collecting a stream into the whole response, side by side with the stream accumulators of the
official openai and anthropic SDKs: event texts in, response text out, per event.

    python bench/peers.py [--quick] [--markdown FILE]

ours: create_response_collector(fmt), feed_json_str of each event text, finalize_json_str.
SDK: json.loads of each event text and the SDK's event model made with construct_type (as the
SDK's own Stream does), its accumulator, then model_dump_json() of the final object:
- openai_chat_completions: openai ChatCompletionStreamState.handle_chunk, get_final_completion();
- open_responses: openai ResponseStreamState.handle_event, the response it keeps at
  response.completed (what ResponseStream.get_final_response returns);
- anthropic_messages: anthropic accumulate_event, as MessageStream calls it (without the
  events MessageStream builds beside it).

Before timing, both results must tell the same output texts, tool calls (names and arguments)
and token counts; a stream a side cannot take, or where they differ, is reported and not timed.
Streams: the recorded ones of the corpus, a decomposed ~50 KB response and flat streams."""

import json
import os
import platform
import subprocess
import sys
import time

import openai
import orjson
from anthropic._models import construct_type as anthropic_construct
from anthropic.lib.streaming._messages import accumulate_event
from anthropic.types import RawMessageStreamEvent
from openai import omit
from openai._models import construct_type as openai_construct
from openai.lib.streaming.chat import ChatCompletionStreamState
from openai.lib.streaming.responses import ResponseStreamState
from openai.types.chat import ChatCompletionChunk
from openai.types.responses import ResponseStreamEvent
from run import (
    AM,
    CC,
    FLAT_STREAMS,
    FORMATS,
    OR,
    Timing,
    large_chunk_stream,
    recorded_streams,
    side_by_side,
)

import _vantorel
import anthropic

# -- each side, text in and text out ----------------------------------------------


def ours(fmt, texts):
    collector = _vantorel.create_response_collector(fmt)
    for text in texts:
        collector.feed_json_str(text)
    return collector.finalize_json_str()


def sdk_chat_completions(texts):
    state = ChatCompletionStreamState()
    for text in texts:
        state.handle_chunk(openai_construct(type_=ChatCompletionChunk, value=json.loads(text)))
    return state.get_final_completion().model_dump_json()


def sdk_open_responses(texts):
    state = ResponseStreamState(input_tools=omit, text_format=omit)
    for text in texts:
        state.handle_event(openai_construct(type_=ResponseStreamEvent, value=json.loads(text)))
    if state._completed_response is None:
        raise RuntimeError("no response.completed event")
    return state._completed_response.model_dump_json()


def sdk_anthropic_messages(texts):
    snapshot, buffers = None, {}
    for text in texts:
        data = json.loads(text)
        # The SDK's Stream raises on an error event; MessageStream passes on what comes before
        # message_start.
        if data.get("type") == "error":
            raise RuntimeError(f"error event: {text[:120]}")
        event = anthropic_construct(type_=RawMessageStreamEvent, value=data)
        if snapshot is None and event.type != "message_start":
            continue
        snapshot = accumulate_event(event=event, current_snapshot=snapshot, json_bufs=buffers)
    if snapshot is None:
        raise RuntimeError("no message_start event")
    return snapshot.model_dump_json()


SDK = {CC: sdk_chat_completions, OR: sdk_open_responses, AM: sdk_anthropic_messages}

# -- what both must agree on --------------------------------------------------------


def essentials(fmt, response):
    """The output texts, the tool calls (name, arguments as a value) and the token counts."""
    if fmt == CC:
        messages = [c["message"] for c in response["choices"]]
        texts = [m.get("content") or "" for m in messages]
        calls = [
            (t["function"]["name"], json.loads(t["function"]["arguments"] or "{}"))
            for m in messages
            for t in m.get("tool_calls") or []
        ]
        usage = response.get("usage") or {}
        return texts, calls, (usage.get("prompt_tokens"), usage.get("completion_tokens"))
    if fmt == OR:
        items = response.get("output") or []
        texts = [
            p["text"] for i in items if i["type"] == "message" for p in i["content"] if p["type"] == "output_text"
        ]
        calls = [(i["name"], json.loads(i["arguments"] or "{}")) for i in items if i["type"] == "function_call"]
        usage = response.get("usage") or {}
        return texts, calls, (usage.get("input_tokens"), usage.get("output_tokens"))
    blocks = response.get("content") or []
    texts = [b["text"] for b in blocks if b["type"] == "text"]
    calls = [(b["name"], b["input"]) for b in blocks if b["type"] == "tool_use"]
    usage = response.get("usage") or {}
    return texts, calls, (usage.get("input_tokens"), usage.get("output_tokens"))


def check(fmt, texts):
    """None when both sides take the stream and agree; else why not."""
    try:
        mine = json.loads(ours(fmt, texts))["value"]
    except _vantorel.ConversionError as e:
        return f"ours rejects it: {e}"
    try:
        theirs = json.loads(SDK[fmt](texts))
    except Exception as e:
        return f"SDK rejects it: {type(e).__name__}: {str(e)[:160]}"
    a, b = essentials(fmt, mine), essentials(fmt, theirs)
    for what, x, y in zip(["texts", "tool calls", "token counts"], a, b, strict=True):
        if x != y:
            return f"the {what} differ: ours {str(x)[:80]}, SDK {str(y)[:80]}"
    return None


# -- streams ------------------------------------------------------------------------


def closed_open_responses_stream(n):
    """The flat Open Responses stream with the done events and a response.completed that holds
    its output, as servers send it: the SDK takes its final output from there."""
    events = [json.loads(e) for e in FLAT_STREAMS[OR](n)]
    *body, completed = events
    text = "word " * n
    part = {"type": "output_text", "text": text, "annotations": [], "logprobs": []}
    item = {"type": "message", "id": "msg_1", "status": "completed", "role": "assistant", "content": [part]}
    seq = completed["sequence_number"]
    where = {"item_id": "msg_1", "output_index": 0}
    body += [
        {"type": "response.output_text.done", "sequence_number": seq, **where, "content_index": 0, "text": text, "logprobs": []},
        {"type": "response.content_part.done", "sequence_number": seq + 1, **where, "content_index": 0, "part": part},
        {"type": "response.output_item.done", "sequence_number": seq + 2, "output_index": 0, "item": item},
    ]
    completed["sequence_number"] = seq + 3
    completed["response"]["output"] = [item]
    return [json.dumps(e) for e in body + [completed]]


def flat_stream(fmt, n):
    return closed_open_responses_stream(n) if fmt == OR else FLAT_STREAMS[fmt](n)


ROWS = []


def measure(fmt, label, streams, names=None):
    kept, left_out = [], []
    for i, texts in enumerate(streams):
        why = check(fmt, texts)
        if why:
            left_out.append((names[i] if names else label, why))
        else:
            kept.append(texts)
    for name, why in left_out:
        print(f"  {fmt} {label}: {name} left out: {why}")
    if not kept:
        print(f"{fmt} {label}: nothing both sides take")
        return
    count = sum(map(len, kept))
    sdk = SDK[fmt]

    def run_ours():
        for texts in kept:
            ours(fmt, texts)

    def run_sdk():
        for texts in kept:
            sdk(texts)

    mine, theirs = side_by_side(run_ours, run_sdk)
    mine, theirs = mine / count * 1e6, theirs / count * 1e6
    streams_note = f"{len(kept)} of {len(streams)} files" if names else "1 stream"
    ROWS.append((fmt, label, streams_note, count, mine, theirs, left_out))
    print(f"{fmt:<24} {label:<14} {count:7d} events  ours {mine:8.2f} us/event  SDK {theirs:8.2f} us/event  ours/SDK {mine / theirs:5.3f}", flush=True)


def machine():
    model = "unknown CPU"
    try:
        for line in subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines():
            if line.startswith("Model name:"):
                model = line.split(":", 1)[1].strip()
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} cores, Python {platform.python_version()} ({platform.python_implementation()})"


def markdown():
    versions = f"openai {openai.__version__}, anthropic {anthropic.__version__}, orjson {orjson.__version__}"
    lines = [
        "# Collecting a stream: _vantorel and the official SDKs",
        "",
        f"Machine: {machine()}. SDKs: {versions}.",
        "",
        "Event texts in, response text out; microseconds per event, best of several runs.",
        "",
        "| format | stream | streams | events | ours us/event | SDK us/event | ours / SDK |",
        "| --- | --- | --- | ---: | ---: | ---: | ---: |",
    ]
    for fmt, label, note, count, mine, theirs, _ in ROWS:
        lines.append(f"| {fmt} | {label} | {note} | {count} | {mine:.2f} | {theirs:.2f} | {mine / theirs:.3f} |")
    left = [(fmt, label, name, why) for fmt, label, _, _, _, _, out in ROWS for name, why in out]
    if left:
        lines += ["", "Left out (not timed):", ""]
        lines += [f"- {fmt} {label} `{name}`: {why}" for fmt, label, name, why in left]
    return "\n".join(lines) + "\n"


def main(argv):
    quick = "--quick" in argv
    path = argv[argv.index("--markdown") + 1] if "--markdown" in argv else None
    if quick:
        Timing.rounds, Timing.min_round = 3, 0.01
    else:
        Timing.rounds, Timing.min_round = 7, 0.05
    started = time.perf_counter()
    print(f"{machine()}; openai {openai.__version__}, anthropic {anthropic.__version__}")
    for fmt in FORMATS:
        files, streams = recorded_streams(fmt)
        if files is None:
            print(f"recorded {fmt} streams skipped: {streams}")
        else:
            measure(fmt, "recorded", streams, [p.name for p in files])
        measure(fmt, "large chunks", [large_chunk_stream(fmt)])
        for n in [100, 10_000]:
            measure(fmt, f"{n} events", [flat_stream(fmt, n)])
    if path:
        with open(path, "w") as f:
            f.write(markdown())
    print(f"done in {time.perf_counter() - started:.0f} s")


if __name__ == "__main__":
    main(sys.argv[1:])
