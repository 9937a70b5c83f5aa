"""Bad input of any shape gets an exception of the module's own classes: never a
crash, a hang or a panic. Mutations of real payloads, with a fixed seed so that a
failure can be replayed."""

import json
import random

import pytest

import _vantorel
from helpers import BUILT, CC, OR, corpus_files, corpus_lines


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
        for source in BUILT:
            for target in BUILT:
                survives(lambda: _vantorel.convert_response_json_str(bad, source, target))
                survives(lambda: _vantorel.convert_request_json_str(bad, source, target))
            survives(lambda: _vantorel.decompose_response_to_stream_json_str(bad, source))


@pytest.mark.parametrize("path", corpus_files("*/*.jsonl"), ids=lambda p: p.name)
def test_damaged_streams_leave_converters_usable(path):
    rng = random.Random(path.name)
    lines = corpus_lines(path)
    for source, target in [(CC, OR), (OR, CC)]:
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
        for source in BUILT:
            survives(lambda: _vantorel.convert_request_json_str(text, source, source))
            survives(lambda: _vantorel.convert_response_json_str(text, source, source))
            survives(lambda: _vantorel.create_response_collector(source).feed_json_str(text))
