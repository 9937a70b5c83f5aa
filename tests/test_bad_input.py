"""Bad input of any shape gets an exception of the module's own classes: never a
crash, a hang or a panic. Mutations of real payloads, with a fixed seed so that a
failure can be replayed."""

import itertools
import json
import random

import pytest

import _vantorel
from helpers import (
    AM,
    CC,
    FORMATS,
    OR,
    am_message,
    am_request,
    corpus_files,
    corpus_lines,
    dumps,
)


def mutations(text, rng, count):
    """Byte-level and structural damage: cut, duplicate, flip, splice."""
    pieces = ['"', "{", "}", "[", "]", ",", ":", "null", "-1", "1e999", "\\u", "\\ud800", "\x01", '"type":7', '"type":"x"']
    for _ in range(count):
        kind = rng.randrange(5)
        i = rng.randrange(len(text) + 1)
        j = min(len(text), i + rng.randrange(1, 40))
        if kind == 0:
            yield text[:i]
        elif kind == 1:
            yield text[:i] + text[j:]
        elif kind == 2:
            yield text[:i] + rng.choice(pieces) + text[i:]
        elif kind == 3:
            yield text[:i] + text[i:j] + text[i:]
        else:
            yield text[:i] + rng.choice(pieces) + text[j:]


def survives(call):
    try:
        call()
    except _vantorel.ConversionError:
        pass


@pytest.mark.parametrize("path", corpus_files("*/*.json"), ids=lambda p: p.name)
def test_damaged_whole_payloads(path):
    rng = random.Random(path.name)
    text = path.read_text()
    for bad in mutations(text, rng, 150):
        for source in FORMATS:
            for target in FORMATS:
                survives(lambda: _vantorel.convert_response_json_str(bad, source, target))
                survives(lambda: _vantorel.convert_request_json_str(bad, source, target))
            survives(lambda: _vantorel.decompose_response_to_stream_json_str(bad, source))


@pytest.mark.parametrize("path", corpus_files("*/*.jsonl"), ids=lambda p: p.name)
def test_damaged_streams_leave_converters_usable(path):
    rng = random.Random(path.name)
    lines = corpus_lines(path)
    for source, target in itertools.permutations(FORMATS, 2):
        converter = _vantorel.create_response_stream_converter(source, target)
        collector = _vantorel.create_response_collector(source)
        for line in lines:
            for bad in mutations(line, rng, 3):
                survives(lambda: converter.transform_json_str(bad))
                survives(lambda: collector.feed_json_str(bad))
            survives(lambda: converter.transform_json_str(line))
            survives(lambda: collector.feed_json_str(line))
        json.loads(converter.flush_json_str())
        json.loads(converter.take_warnings_json_str())
        survives(collector.finalize_json_str)


@pytest.mark.parametrize("depth", [126, 127, 128, 129, 5000])
def test_deep_nesting_everywhere(depth):
    deep = "[" * depth + "]" * depth
    for text in [deep, '{"model":"m","input":' + deep + "}", '{"type":"response.created","response":' + deep + "}"]:
        for source in FORMATS:
            survives(lambda: _vantorel.convert_request_json_str(text, source, source))
            survives(lambda: _vantorel.convert_response_json_str(text, source, source))
            survives(lambda: _vantorel.create_response_collector(source).feed_json_str(text))


# A request with one block of most kinds, nested documents and settings of every shape.
ANTHROPIC_REQUEST = dumps(
    am_request(
        [
            am_message([
                {"type": "text", "text": "a", "citations": [["char_location", "c", 0, None, 0, 1]]},
                {"type": "image", "source": {"type": "url", "url": "u"}},
                {"type": "document", "source": {"type": 3, "content": [{"type": "text", "text": "d"}]}},
                {"type": "tool_result", "tool_use_id": "t", "content": [{"type": "search_result", "source": "s", "title": "t", "content": [{"text": "x"}]}]},
            ]),
            am_message([
                {"type": "thinking", "thinking": "t", "signature": "s"},
                {"type": "tool_use", "id": "t", "name": "f", "input": {"a": [1, 2.5]}},
                {"type": "web_search_tool_result", "tool_use_id": "w", "content": {"type": "web_search_tool_result_error", "error_code": "x"}},
                {"type": "tool_search_tool_result", "tool_use_id": "s", "content": {"type": 1, "tool_references": [["tool_reference", "f"]]}},
            ], "assistant"),
        ],
        system=[{"type": "text", "text": "s", "cache_control": {"type": "ephemeral"}}],
        tools=[{"name": "f", "input_schema": {}}, {"type": "web_search_20260209", "name": "web_search"}],
        tool_choice=["tool", "f", None],
        thinking={"type": "adaptive", "display": {"omitted": None}},
        output_config={"effort": "max", "format": {"type": "json_schema", "schema": {}}},
        service_tier={"priority": None},
        metadata={"user_id": "u"},
    )
)


@pytest.mark.parametrize(
    "name, text",
    [(p.name, p.read_text()) for p in corpus_files("anthropic_messages/*.json")] + [("request", ANTHROPIC_REQUEST)],
    ids=lambda x: x if len(x) < 60 else None,
)
def test_damaged_anthropic_payloads(name, text):
    rng = random.Random(name)
    for bad in mutations(text, rng, 300):
        survives(lambda: _vantorel.convert_response_json_str(bad, AM, AM))
        survives(lambda: _vantorel.convert_request_json_str(bad, AM, AM))


@pytest.mark.parametrize("depth", [120, 126, 127, 128, 5000])
@pytest.mark.parametrize(
    "template",
    [
        '{"model":"m","max_tokens":1,"messages":[{"role":"user","content":DEEP}]}',
        '{"model":"m","max_tokens":1,"messages":[{"role":"user","content":[{"type":"tool_use","id":"i","name":"n","input":DEEP}]}]}',
        '{"model":"m","max_tokens":1,"messages":[],"tools":[DEEP]}',
        '{"model":"m","max_tokens":1,"messages":[],"system":DEEP}',
        '{"model":"m","max_tokens":1,"messages":[],"tool_choice":{"type":"auto","x":DEEP}}',
        '{"id":"x","type":"message","role":"assistant","model":"m","content":[DEEP],"usage":{"input_tokens":1,"output_tokens":1}}',
    ],
)
def test_deep_nesting_in_anthropic_payloads(template, depth):
    text = template.replace("DEEP", "[" * depth + "]" * depth)
    survives(lambda: _vantorel.convert_request_json_str(text, AM, AM))
    survives(lambda: _vantorel.convert_response_json_str(text, AM, AM))


# Every pair with Anthropic Messages on one side, both payload kinds, with the options
# that send Anthropic requests through the hub.
@pytest.mark.parametrize(
    "name, text",
    [(p.name, p.read_text()) for p in corpus_files("*/*.json")] + [("request", ANTHROPIC_REQUEST)],
    ids=lambda x: x if len(x) < 60 else None,
)
def test_damaged_payloads_across_anthropic_pairs(name, text):
    rng = random.Random("pairs " + name)
    pairs = [(AM, OR), (OR, AM), (AM, CC), (CC, AM)]
    for bad in mutations(text, rng, 60):
        for source, target in pairs:
            survives(lambda: _vantorel.convert_response_json_str(bad, source, target))
            survives(lambda: _vantorel.convert_request_json_str(bad, source, target, '{"strip_encrypted_reasoning":true}'))
        survives(lambda: _vantorel.convert_request_json_str(bad, AM, AM, '{"strip_encrypted_reasoning":true}'))
