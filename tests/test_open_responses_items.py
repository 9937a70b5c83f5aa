"""Open Responses items and content parts, through the module: request input items and the
output items of a whole response, each read, written back and refused as the reading rules say."""

import functools
import json

import pytest

import _vantorel as v
from helpers import (
    OR,
    convert_request,
    dumps,
    raised,
    request_envelope,
    request_error,
    response_envelope,
    response_error,
)

# Texts as the module writes them: compact, non-ASCII kept.
compact = functools.partial(dumps, ensure_ascii=False)
INPUT_MISMATCH = "data did not match any variant of untagged enum OpenResponsesInput"
RESPONSE_HEAD = (
    '{"id":"resp_1","object":"response","created_at":1700000000,"status":"completed",'
    '"model":"m","output":'
)


def request(input_json):
    return '{"model":"m","input":' + input_json + "}"


def response(items_json):
    return RESPONSE_HEAD + items_json + "}"


def written_output(items_json):
    envelope = response_envelope(response(items_json), OR)
    assert envelope["warnings"] == []
    return compact(envelope["value"]["output"])


def column_after(payload, marker):
    """The 1-based column just past `marker` (unique in the one-line payload)."""
    assert payload.count(marker) == 1, marker
    return payload.index(marker) + len(marker)


# --- Request input -----------------------------------------------------------------------------

INPUT_ROUND_TRIPS = [
    ('"hello"', '"hello"'),
    ("[]", "[]"),
    # An object without "type" is a message; the type is written back.
    ('[{"role":"user","content":"hi"}]', '[{"content":"hi","role":"user","type":"message"}]'),
    # Items pass through a JSON value: a repeated key keeps its last value, at any depth.
    (
        '[{"type":"message","role":"user","role":"assistant","content":"x"}]',
        '[{"content":"x","role":"assistant","type":"message"}]',
    ),
    (
        '[{"role":"user","content":[{"type":"input_text","text":"a","text":"b"}]}]',
        '[{"content":[{"text":"b","type":"input_text"}],"role":"user","type":"message"}]',
    ),
    (
        '[{"type":"message","role":"user","content":"x","id":null,"status":null}]',
        '[{"content":"x","role":"user","type":"message"}]',
    ),
    (
        '[{"type":"message","role":"system","content":"x","id":"m1","status":{"completed":{}}}]',
        '[{"content":"x","id":"m1","role":"system","status":"completed","type":"message"}]',
    ),
    (
        '[["message","user","hi",null,null]]',
        '[{"content":"hi","role":"user","type":"message"}]',
    ),
    # A numeric tag still selects a content part by position inside the parts.
    (
        '[{"role":"user","content":[{"type":1,"text":"a"}]}]',
        '[{"content":[{"annotations":[],"logprobs":[],"text":"a","type":"output_text"}],'
        '"role":"user","type":"message"}]',
    ),
    (
        '[{"role":"user","content":[{"type":"input_image","detail":{"low":{}}},'
        '["input_image","https://x/i.png",null],{"type":"input_file","file_id":"f-1","filename":""}]}]',
        '[{"content":[{"detail":"low","type":"input_image"},'
        '{"image_url":"https://x/i.png","type":"input_image"},{"filename":"","type":"input_file"}],'
        '"role":"user","type":"message"}]',
    ),
    (
        '[{"type":"function_call","call_id":"c1","name":"f","arguments":"{}","extra":1}]',
        '[{"arguments":"{}","call_id":"c1","name":"f","type":"function_call"}]',
    ),
    (
        '[["function_call","c1","f","{\\"a\\":1}","fc_1","completed"]]',
        '[{"arguments":"{\\"a\\":1}","call_id":"c1","id":"fc_1","name":"f","status":"completed",'
        '"type":"function_call"}]',
    ),
    (
        '[{"type":"function_call_output","call_id":"c1","output":[{"type":"input_text","text":"a"}]}]',
        '[{"call_id":"c1","output":[{"text":"a","type":"input_text"}],"type":"function_call_output"}]',
    ),
    (
        '[{"type":"custom_tool_call","call_id":"c","name":"n","input":"i","status":"in_progress"},'
        '{"type":"custom_tool_call_output","call_id":"c","output":"","id":"o"}]',
        '[{"call_id":"c","input":"i","name":"n","status":"in_progress","type":"custom_tool_call"},'
        '{"call_id":"c","id":"o","output":"","type":"custom_tool_call_output"}]',
    ),
    ('[{"type":"web_search_call"}]', '[{"type":"web_search_call"}]'),
    (
        '[{"type":"web_search_call","id":null,"status":null,"action":null}]',
        '[{"type":"web_search_call"}]',
    ),
    ('[["web_search_call",null,null,null]]', '[{"type":"web_search_call"}]'),
    (
        '[{"type":"web_search_call","status":"searching"}]',
        '[{"status":"searching","type":"web_search_call"}]',
    ),
    (
        '[{"type":"web_search_call","action":{"type":"search","queries":[],"sources":[]}},'
        '{"type":"web_search_call","action":["search",null]},'
        '{"type":"web_search_call","action":["find_in_page","p","u"]}]',
        '[{"action":{"type":"search"},"type":"web_search_call"},'
        '{"action":{"type":"search"},"type":"web_search_call"},'
        '{"action":{"pattern":"p","type":"find_in_page","url":"u"},"type":"web_search_call"}]',
    ),
    (
        '[{"type":"tool_search_call","arguments":null}]',
        '[{"arguments":null,"type":"tool_search_call"}]',
    ),
    (
        '[{"type":"tool_search_call","arguments":{"z":1,"a":[true]},"execution":"server",'
        '"status":"incomplete"}]',
        '[{"arguments":{"a":[true],"z":1},"execution":"server","status":"incomplete",'
        '"type":"tool_search_call"}]',
    ),
    (
        '[{"type":"tool_search_output","call_id":"c","tools":[{"type":"function","name":"f"}],'
        '"execution":"client","status":"completed"}]',
        '[{"call_id":"c","execution":"client","status":"completed",'
        '"tools":[{"name":"f","type":"function"}],"type":"tool_search_output"}]',
    ),
    ('[{"type":"reasoning","summary":[]}]', '[{"summary":[],"type":"reasoning"}]'),
    (
        '[{"type":"reasoning","summary":[{"type":"summary_text","text":""},["summary_text","t"]],'
        '"content":[{"type":"reasoning_text","text":"dropped"}],"encrypted_content":"gAAA"}]',
        '[{"encrypted_content":"gAAA","summary":[{"text":"","type":"summary_text"},'
        '{"text":"t","type":"summary_text"}],"type":"reasoning"}]',
    ),
    ('[{"type":"item_reference","id":"msg_1"}]', '[{"id":"msg_1","type":"item_reference"}]'),
]


@pytest.mark.parametrize("input_json, written", INPUT_ROUND_TRIPS)
def test_input_items_are_written_back(input_json, written):
    assert convert_request(request(input_json), OR) == (
        '{"value":{"input":' + written + ',"model":"m"},"warnings":[]}'
    )


def test_realistic_conversation_round_trip():
    items = [
        {"role": "developer", "content": "Answer briefly."},
        {
            "type": "message",
            "role": "user",
            "content": [
                {"type": "input_text", "text": "What is on this page?"},
                {
                    "type": "input_image",
                    "image_url": "data:image/png;base64,iVBO",
                    "detail": "high",
                },
                {"type": "input_file", "filename": "a.pdf", "file_data": "JVBERi0x"},
            ],
        },
        {
            "type": "reasoning",
            "id": "rs_1",
            "summary": [{"type": "summary_text", "text": "**Reading the page**"}],
            "encrypted_content": "gAAAAABpPMlc",
        },
        {
            "type": "function_call",
            "id": "fc_1",
            "call_id": "call_1",
            "name": "weather",
            "arguments": '{"location":"San Francisco"}',
            "status": "completed",
        },
        {"type": "function_call_output", "call_id": "call_1", "output": "18°C, fog"},
        {
            "type": "message",
            "role": "assistant",
            "id": "msg_1",
            "status": "completed",
            "content": [
                {
                    "type": "output_text",
                    "text": "Foggy, 18°C.",
                    "annotations": [
                        {
                            "type": "url_citation",
                            "url": "https://w.example/sf",
                            "title": "SF weather",
                            "start_index": 0,
                            "end_index": 12,
                        }
                    ],
                    "logprobs": [
                        {
                            "token": "Fog",
                            "logprob": -0.25,
                            "bytes": [70, 111, 103],
                            "top_logprobs": [{"token": "Sun", "logprob": -2, "bytes": [83]}],
                        }
                    ],
                }
            ],
        },
        {"type": "item_reference", "id": "msg_0"},
    ]
    expected = [
        {"content": "Answer briefly.", "role": "developer", "type": "message"},
        {
            "content": [
                {"text": "What is on this page?", "type": "input_text"},
                {
                    "detail": "high",
                    "image_url": "data:image/png;base64,iVBO",
                    "type": "input_image",
                },
                {"file_data": "JVBERi0x", "filename": "a.pdf", "type": "input_file"},
            ],
            "role": "user",
            "type": "message",
        },
        {
            "encrypted_content": "gAAAAABpPMlc",
            "id": "rs_1",
            "summary": [{"text": "**Reading the page**", "type": "summary_text"}],
            "type": "reasoning",
        },
        {
            "arguments": '{"location":"San Francisco"}',
            "call_id": "call_1",
            "id": "fc_1",
            "name": "weather",
            "status": "completed",
            "type": "function_call",
        },
        {"call_id": "call_1", "output": "18°C, fog", "type": "function_call_output"},
        {
            "content": [
                {
                    "annotations": [
                        {
                            "end_index": 12,
                            "start_index": 0,
                            "title": "SF weather",
                            "type": "url_citation",
                            "url": "https://w.example/sf",
                        }
                    ],
                    "logprobs": [
                        {
                            "bytes": [70, 111, 103],
                            "logprob": -0.25,
                            "token": "Fog",
                            "top_logprobs": [{"bytes": [83], "logprob": -2.0, "token": "Sun"}],
                        }
                    ],
                    "text": "Foggy, 18°C.",
                    "type": "output_text",
                }
            ],
            "id": "msg_1",
            "role": "assistant",
            "status": "completed",
            "type": "message",
        },
        {"id": "msg_0", "type": "item_reference"},
    ]
    out = convert_request(request(compact(items)), OR)
    assert out == '{"value":{"input":' + compact(expected) + ',"model":"m"},"warnings":[]}'
    # Written once, the input reads back to itself.
    assert convert_request(json.dumps(json.loads(out)["value"]), OR) == out


# Every failure inside the input surfaces only as the untagged union's text; the position is the
# one after the request's closing brace, since the failure passes back through the request.
INPUT_FAILURES = [
    "null",
    "5",
    '{"role":"user","content":"hi"}',
    "[5]",
    '["hi"]',
    "[[]]",
    '[{"type":null,"role":"user","content":"hi"}]',
    '[{"type":1,"role":"user","content":"hi"}]',
    '[{"type":"bogus"}]',
    '[["user","hi",null,null]]',
    '[["message","user","hi"]]',
    '[{"type":"message","role":"tool","content":"x"}]',
    '[{"type":"message","role":"user","content":5}]',
    '[{"type":"message","role":"user","content":null}]',
    '[{"type":"message","role":"user","content":"x","status":"searching"}]',
    '[{"type":"message","role":"user","content":"x","status":{"completed":1}}]',
    '[{"type":"message","role":"user","content":[{"type":"refusal","refusal":"No"}]}]',
    '[{"type":"message","role":"user","content":[{"type":"output_text","text":"x","annotations":null}]}]',
    '[{"type":"message","role":"user","content":[{"type":"output_text","text":"x",'
    '"logprobs":[{"token":"a","logprob":0,"bytes":[256],"top_logprobs":[]}]}]}]',
    '[{"type":"function_call","call_id":"c","name":"f"}]',
    '[{"type":"function_call_output","call_id":"c","output":null}]',
    '[{"type":"function_call_output","call_id":"c","output":[{"type":"input_text","text":"a"},5]}]',
    '[{"type":"function_call_output","output":"x"}]',
    '[{"type":"web_search_call","action":{"type":"click"}}]',
    '[{"type":"web_search_call","status":"bogus"}]',
    '[["web_search_call"]]',
    '[{"type":"tool_search_call"}]',
    '[{"type":"tool_search_output","tools":[{"type":"nope"}]}]',
    '[{"type":"reasoning"}]',
    '[{"type":"reasoning","summary":[{"type":"other","text":"t"}]}]',
    '[{"type":"item_reference"}]',
    '[{"role":"user","content":"ok"},{"role":"user"}]',
]


@pytest.mark.parametrize("input_json", INPUT_FAILURES)
def test_input_failures_surface_as_the_union_text(input_json):
    payload = request(input_json)
    assert request_error(payload, OR) == f"{INPUT_MISMATCH} at line 1 column {len(payload)}"


@pytest.mark.parametrize(
    "payload, message",
    [
        # Input not last: the request looks for its end after the input value (skipping
        # whitespace) and stops at the comma there.
        ('{"input":5,"model":"m"}', f"{INPUT_MISMATCH} at line 1 column 10"),
        ('{"input":5 ,"model":"m"}', f"{INPUT_MISMATCH} at line 1 column 11"),
        ('{"model":"m",\n"input":[{"type":"bogus"}]\n}', f"{INPUT_MISMATCH} at line 3 column 1"),
        # A fault of the text itself keeps the reader's own text and position.
        ('{"model":"m","input":[1,]}', "trailing comma at line 1 column 25"),
        (
            '{"model":"m","input":[{"role":"user" "content":"x"}]}',
            "expected `,` or `}` at line 1 column 38",
        ),
        ('{"model":"m","input":[{"role" "user"}]}', "expected `:` at line 1 column 31"),
    ],
)
def test_input_failure_positions(payload, message):
    assert request_error(payload, OR) == message


def test_keys_inside_input_items_are_not_reported():
    payload = request('[{"role":"user","content":[{"type":"input_text","text":"a","x":1}],"y":2}]')
    assert request_envelope(payload, OR)["warnings"] == []


# --- Response output ---------------------------------------------------------------------------

MESSAGE_HEAD = '{"type":"message","id":"m1","status":"completed","role":"assistant","content":'
WEB_SEARCH_HEAD = '{"type":"web_search_call","id":"ws_1","status":"completed","action":'


def message_with(parts_json):
    return "[" + MESSAGE_HEAD + parts_json + "}]"


def message_written(parts_json):
    return (
        '[{"content":' + parts_json + ',"id":"m1","role":"assistant","status":"completed",'
        '"type":"message"}]'
    )


def web_search_with(action_json):
    return "[" + WEB_SEARCH_HEAD + action_json + "}]"


def web_search_written(action_json):
    return (
        '[{"action":' + action_json + ',"id":"ws_1","status":"completed","type":"web_search_call"}]'
    )


OUTPUT_ROUND_TRIPS = [
    ("[]", "[]"),
    (message_with("[]"), message_written("[]")),
    # The tag may stand anywhere; undeclared keys are dropped.
    (
        '[{"role":"assistant","content":[],"id":"m1","phase":"final","type":"message",'
        '"status":{"completed":null}}]',
        message_written("[]"),
    ),
    # Unrecognised kinds keep nothing.
    ('[{"type":"other_item","id":"x1","action":{}}]', '[{"type":"Unknown"}]'),
    (
        '[{"type":"Unknown"},{"type":"Message"},{"type":""}]',
        "[" + ",".join(['{"type":"Unknown"}'] * 3) + "]",
    ),
    ('[["other_item"]]', '[{"type":"Unknown"}]'),
    ('[["reasoning","r1",[],null,null]]', '[{"id":"r1","summary":[],"type":"reasoning"}]'),
    (
        '[{"type":"reasoning","id":"r","summary":[],"content":null}]',
        '[{"id":"r","summary":[],"type":"reasoning"}]',
    ),
    (
        '[{"type":"reasoning","id":"r","summary":[],"content":[],"status":"completed"}]',
        '[{"content":[],"id":"r","summary":[],"type":"reasoning"}]',
    ),
    (
        '[{"id":"rs_1","type":"reasoning","status":"completed","summary":[],'
        '"content":[{"type":"reasoning_text","text":"reasoning content"}]},'
        '{"id":"rs_2","type":"reasoning","encrypted_content":"gAAA",'
        '"summary":[{"type":"summary_text","text":"**Plan**"}]}]',
        '[{"content":[{"text":"reasoning content","type":"reasoning_text"}],"id":"rs_1","summary":[],'
        '"type":"reasoning"},{"encrypted_content":"gAAA","id":"rs_2",'
        '"summary":[{"text":"**Plan**","type":"summary_text"}],"type":"reasoning"}]',
    ),
    (
        '[{"id":"fc_1","call_id":"call_1","type":"function_call","name":"weather",'
        '"arguments":"{\\"location\\":\\"San Francisco\\"}","status":"completed"}]',
        '[{"arguments":"{\\"location\\":\\"San Francisco\\"}","call_id":"call_1","id":"fc_1",'
        '"name":"weather","status":"completed","type":"function_call"}]',
    ),
    (
        '[["function_call","","","","",{"incomplete":null}]]',
        '[{"arguments":"","call_id":"","id":"","name":"","status":"incomplete",'
        '"type":"function_call"}]',
    ),
    (
        '[{"type":"function_call_output","id":"o1","call_id":"c","output":"x","status":"completed"},'
        '{"type":"custom_tool_call_output","id":"o2","call_id":"c","status":"incomplete",'
        '"output":[{"type":"input_image","image_url":"u","detail":"high"},{"type":"input_file","file_url":"f"}]}]',
        '[{"call_id":"c","id":"o1","output":"x","status":"completed","type":"function_call_output"},'
        '{"call_id":"c","id":"o2","output":[{"detail":"high","image_url":"u","type":"input_image"},'
        '{"file_url":"f","type":"input_file"}],"status":"incomplete","type":"custom_tool_call_output"}]',
    ),
    (
        '[["custom_tool_call","ctc_1","call_1","grep","-n x","in_progress"]]',
        '[{"call_id":"call_1","id":"ctc_1","input":"-n x","name":"grep","status":"in_progress",'
        '"type":"custom_tool_call"}]',
    ),
    (
        '[{"type":"web_search_call","id":"ws_1","status":"searching"}]',
        '[{"id":"ws_1","status":"searching","type":"web_search_call"}]',
    ),
    (web_search_with("null"), '[{"id":"ws_1","status":"completed","type":"web_search_call"}]'),
    (web_search_with('{"type":"search"}'), web_search_written('{"type":"search"}')),
    (
        web_search_with('{"type":"search","query":null,"queries":[],"sources":[]}'),
        web_search_written('{"type":"search"}'),
    ),
    (
        web_search_with(
            '{"type":"search","query":"tech news","queries":["a","b"],'
            '"sources":[{"type":"url","url":"https://a.example"},{"url":"u","type":""}]}'
        ),
        web_search_written(
            '{"queries":["a","b"],"query":"tech news","sources":[{"type":"url","url":"https://a.example"},'
            '{"type":"","url":"u"}],"type":"search"}'
        ),
    ),
    (web_search_with('{"type":"open_page"}'), web_search_written('{"type":"open_page"}')),
    (web_search_with('{"type":1,"url":"u"}'), web_search_written('{"type":"open_page","url":"u"}')),
    (
        web_search_with('["find_in_page","x","u"]'),
        web_search_written('{"pattern":"x","type":"find_in_page","url":"u"}'),
    ),
    (
        '[{"type":"tool_search_call","id":"t","arguments":null,"status":"completed"}]',
        '[{"arguments":null,"id":"t","status":"completed","type":"tool_search_call"}]',
    ),
    (
        '[{"type":"tool_search_call","id":"t","call_id":"c","arguments":{"q":"x","a":1.5},'
        '"execution":{"client":{}},"status":{"in_progress":null}}]',
        '[{"arguments":{"a":1.5,"q":"x"},"call_id":"c","execution":"client","id":"t",'
        '"status":"in_progress","type":"tool_search_call"}]',
    ),
    (
        '[{"type":"tool_search_output","id":"t","tools":[],"status":"completed"}]',
        '[{"id":"t","status":"completed","tools":[],"type":"tool_search_output"}]',
    ),
    # Content parts: tags by name or by position, object or array form.
    (
        message_with(
            '[{"type":"output_text","text":"Hi"},["output_text","Hi"],["output_text","Hi",[]],'
            '{"type":1,"text":"Hi","annotations":[],"logprobs":[]}]'
        ),
        message_written(
            "["
            + ",".join(['{"annotations":[],"logprobs":[],"text":"Hi","type":"output_text"}'] * 4)
            + "]"
        ),
    ),
    (
        message_with(
            '[{"type":"input_text","text":"a"},{"text":"a","type":"input_text"},["input_text","a"],'
            '{"type":0,"text":"a"}]'
        ),
        message_written("[" + ",".join(['{"text":"a","type":"input_text"}'] * 4) + "]"),
    ),
    (
        message_with(
            '[{"type":"text","text":"","extra":1},{"type":"summary_text","text":"s"},'
            '{"type":"reasoning_text","text":"r","annotations":5},{"type":5,"refusal":"No"}]'
        ),
        message_written(
            '[{"text":"","type":"text"},{"text":"s","type":"summary_text"},'
            '{"text":"r","type":"reasoning_text"},{"refusal":"No","type":"refusal"}]'
        ),
    ),
    (
        message_with(
            '[{"type":"input_image"},{"type":"input_image","image_url":null,"detail":null},'
            '["input_image",null,null],["input_image",null,"low"],{"type":"input_image","detail":{"auto":{}}}]'
        ),
        message_written(
            '[{"type":"input_image"},{"type":"input_image"},{"type":"input_image"},'
            '{"detail":"low","type":"input_image"},{"detail":"auto","type":"input_image"}]'
        ),
    ),
    (
        message_with(
            '[{"type":"input_file","file_id":"f-1","filename":"a.pdf"},{"type":7},'
            '["input_file",null,"ZGF0YQ==","https://f.example/a"]]'
        ),
        message_written(
            '[{"filename":"a.pdf","type":"input_file"},{"type":"input_file"},'
            '{"file_data":"ZGF0YQ==","file_url":"https://f.example/a","type":"input_file"}]'
        ),
    ),
    # Annotations and log probabilities below an output-text part.
    (
        message_with(
            '[{"type":"output_text","text":"t","annotations":[{"type":"url_citation","url":"u",'
            '"title":"t","start_index":0,"end_index":5},{"type":0,"url":"v","title":"","start_index":1,'
            '"end_index":18446744073709551615},["url_citation","w","x",2,3]]}]'
        ),
        message_written(
            '[{"annotations":[{"end_index":5,"start_index":0,"title":"t","type":"url_citation","url":"u"},'
            '{"end_index":18446744073709551615,"start_index":1,"title":"","type":"url_citation","url":"v"},'
            '{"end_index":3,"start_index":2,"title":"x","type":"url_citation","url":"w"}],'
            '"logprobs":[],"text":"t","type":"output_text"}]'
        ),
    ),
    (
        message_with(
            '[{"type":"output_text","text":"hi","logprobs":[{"token":"","logprob":-0.25,'
            '"bytes":[72,105],"top_logprobs":[]},{"token":"a","logprob":-1,"bytes":[0,255],'
            '"top_logprobs":[{"token":"b","logprob":0,"bytes":[],"top_logprobs":[1]},["c",2,[99]]]},'
            '["d",3.5,[],[]]]}]'
        ),
        message_written(
            '[{"annotations":[],"logprobs":[{"bytes":[72,105],"logprob":-0.25,"token":"",'
            '"top_logprobs":[]},{"bytes":[0,255],"logprob":-1.0,"token":"a","top_logprobs":'
            '[{"bytes":[],"logprob":0.0,"token":"b"},{"bytes":[99],"logprob":2.0,"token":"c"}]},'
            '{"bytes":[],"logprob":3.5,"token":"d","top_logprobs":[]}],"text":"hi","type":"output_text"}]'
        ),
    ),
]


@pytest.mark.parametrize("items_json, written", OUTPUT_ROUND_TRIPS)
def test_output_items_are_written_back(items_json, written):
    assert written_output(items_json) == written


def test_written_output_reads_back_to_itself():
    items = "[" + ",".join(row[0][1:-1] for row in OUTPUT_ROUND_TRIPS if row[0] != "[]") + "]"
    first = written_output(items)
    assert written_output(first) == first


def test_undeclared_keys_inside_items_are_not_reported():
    items = (
        '[{"type":"message","id":"m1","status":"completed","role":"assistant","phase":"x",'
        '"content":[{"type":"output_text","text":"t","x":1,"logprobs":[{"token":"a","logprob":0,'
        '"bytes":[],"top_logprobs":[],"y":2}]}]}]'
    )
    envelope = response_envelope(response(items)[:-1] + ',"extra":1}', OR)
    assert [w["field"] for w in envelope["warnings"]] == ["extra"]


# (items, error text, marker): the position is just past `marker`; None stands for the whole
# output list, where a failure found in an item's buffered entries surfaces once the reader has
# looked for the list's closing bracket.
OUTPUT_FAILURES = [
    # The item itself, read on the text.
    ("[5]", "invalid type: integer `5`, expected internally tagged enum OutputItem", "[5"),
    ('[{"id":"m1"}]', "missing field `type`", '{"id":"m1"}'),
    ("[[]]", "missing field `type`", "[[]"),
    ('[{"type":"message","type":"x"}]', "duplicate field `type`", '"message","type"'),
    ('[{"type":1}]', "invalid type: integer `1`, expected variant identifier", '"type":1'),
    ('[{"type":null,"id":"x"}]', "invalid type: null, expected variant identifier", '"type":null'),
    ('[["other_item",{}]]', "invalid length 1, expected 0 elements in sequence", None),
    # The kinds' keys, read from the buffered entries.
    (
        '[{"type":"message","id":"m1","role":"assistant","content":[]}]',
        "missing field `status`",
        None,
    ),
    (
        '[{"type":"message","role":"assistant","content":[],"status":"completed"}]',
        "missing field `id`",
        None,
    ),
    (
        '[{"type":"message","id":"m1","id":"m2","status":"completed","role":"assistant","content":[]}]',
        "duplicate field `id`",
        None,
    ),
    (
        '[{"type":"message","id":"m1","status":null,"role":"assistant","content":[]}]',
        "invalid type: null, expected string or map",
        None,
    ),
    (
        '[{"type":"message","id":"m1","status":"Completed","role":"assistant","content":[]}]',
        "unknown variant `Completed`, expected one of `in_progress`, `completed`, `incomplete`",
        None,
    ),
    (
        '[{"type":"message","id":"m1","status":{},"role":"assistant","content":[]}]',
        "invalid value: map, expected map with a single key",
        None,
    ),
    (
        '[{"type":"message","id":"m1","status":1,"role":"assistant","content":[]}]',
        "invalid type: integer `1`, expected string or map",
        None,
    ),
    (
        '[{"type":"message","id":"m1","status":"completed","role":"tool","content":[]}]',
        "unknown variant `tool`, expected one of `user`, `assistant`, `system`, `developer`",
        None,
    ),
    (
        '[{"type":"message","id":"m1","status":"completed","role":"","content":[]}]',
        "unknown variant ``, expected one of `user`, `assistant`, `system`, `developer`",
        None,
    ),
    (
        '[{"type":"message","id":"m1","status":{"completed":{"x":1}},"role":"assistant","content":[]}]',
        "invalid type: map, expected unit",
        None,
    ),
    (
        '[{"type":"message","id":"m1","status":"completed","role":"assistant","content":"x"}]',
        'invalid type: string "x", expected a sequence',
        None,
    ),
    (
        '[["message","m1","completed","assistant"]]',
        "invalid length 3, expected struct variant OutputItem::Message with 4 elements",
        None,
    ),
    (
        '[["message","m1","completed","assistant",[],1]]',
        "invalid length 5, expected 4 elements in sequence",
        None,
    ),
    (
        '[{"type":"function_call","id":"f","call_id":"c","name":"n","arguments":"{}","status":"searching"}]',
        "unknown variant `searching`, expected one of `in_progress`, `completed`, `incomplete`",
        None,
    ),
    (
        '[{"type":"function_call","id":"f","name":"n","arguments":"{}","status":"completed"}]',
        "missing field `call_id`",
        None,
    ),
    (
        '[{"type":"custom_tool_call","id":"i","callId":"c","name":"n","input":"x","status":"completed"}]',
        "missing field `call_id`",
        None,
    ),
    (
        '[{"type":"custom_tool_call","id":"i","call_id":"c","name":"n","input":{},"status":"completed"}]',
        "invalid type: map, expected a string",
        None,
    ),
    (
        '[["custom_tool_call","i","c","n","x","completed",1]]',
        "invalid length 6, expected 5 elements in sequence",
        None,
    ),
    (
        '[{"type":"function_call_output","id":"o","call_id":"c","status":"completed",'
        '"output":[{"type":"refusal","refusal":"No"}]}]',
        "data did not match any variant of untagged enum FunctionCallOutputValue",
        None,
    ),
    (
        '[{"type":"custom_tool_call_output","id":"o","call_id":"c","status":"completed","output":null}]',
        "data did not match any variant of untagged enum FunctionCallOutputValue",
        None,
    ),
    (
        '[["reasoning","r1",[]]]',
        "invalid length 2, expected struct variant OutputItem::Reasoning with 4 elements",
        None,
    ),
    (
        '[{"type":"reasoning","id":"r","summary":[],"content":null,"content":[]}]',
        "duplicate field `content`",
        None,
    ),
    (
        '[{"type":"reasoning","id":"r","summary":null}]',
        "invalid type: null, expected a sequence",
        None,
    ),
    (
        '[{"type":"tool_search_call","id":"t","status":"completed"}]',
        "missing field `arguments`",
        None,
    ),
    (
        '[{"type":"tool_search_call","id":"t","arguments":{},"status":"completed","execution":"remote"}]',
        "unknown variant `remote`, expected `server` or `client`",
        None,
    ),
    (
        '[{"type":"tool_search_output","id":"t","tools":null,"status":"completed"}]',
        "invalid type: null, expected a sequence",
        None,
    ),
    (
        '[{"type":"web_search_call","id":"w","status":"bogus"}]',
        "unknown variant `bogus`, expected one of `in_progress`, `searching`, `completed`, `incomplete`, `failed`",
        None,
    ),
    # Content parts.
    (message_with('[{"text":"a"}]'), "missing field `type`", None),
    (message_with('[{"type":"input_text"}]'), "missing field `text`", None),
    (
        message_with('[{"type":"input_text","type":"input_text","text":"a"}]'),
        "duplicate field `type`",
        None,
    ),
    (message_with('[{"type":"input_text","text":"a","text":"b"}]'), "duplicate field `text`", None),
    (
        message_with('[{"type":"bogus","text":5}]'),
        "unknown variant `bogus`, expected one of `input_text`, `output_text`, `text`, `summary_text`, "
        "`reasoning_text`, `refusal`, `input_image`, `input_file`",
        None,
    ),
    (
        message_with('[{"type":"Output_Text","text":"a"}]'),
        "unknown variant `Output_Text`, expected one of `input_text`, `output_text`, `text`, `summary_text`, "
        "`reasoning_text`, `refusal`, `input_image`, `input_file`",
        None,
    ),
    (
        message_with('[{"type":8,"text":"a"}]'),
        "invalid value: integer `8`, expected variant index 0 <= i < 8",
        None,
    ),
    (
        message_with('[{"type":9,"text":"a"}]'),
        "invalid value: integer `9`, expected variant index 0 <= i < 8",
        None,
    ),
    (
        message_with('[{"type":-1,"text":"a"}]'),
        "invalid type: integer `-1`, expected variant identifier",
        None,
    ),
    (
        message_with('[{"type":true}]'),
        "invalid type: boolean `true`, expected variant identifier",
        None,
    ),
    (
        message_with('["input_text"]'),
        'invalid type: string "input_text", expected internally tagged enum ContentPart',
        None,
    ),
    (message_with("[[]]"), "missing field `type`", None),
    (message_with('[{"type":"summary_text"}]'), "missing field `text`", None),
    (message_with('[{"type":"refusal","text":"No"}]'), "missing field `refusal`", None),
    (message_with('[{"type":"reasoning_text","Text":"x"}]'), "missing field `text`", None),
    (
        message_with('[["reasoning_text","a","b"]]'),
        "invalid length 2, expected 1 element in sequence",
        None,
    ),
    (
        message_with('[{"type":"output_text","text":"Hi","annotations":null}]'),
        "invalid type: null, expected a sequence",
        None,
    ),
    (
        message_with('[{"type":"output_text","text":"Hi","logprobs":{}}]'),
        "invalid type: map, expected a sequence",
        None,
    ),
    (
        message_with('[["output_text"]]'),
        "invalid length 0, expected struct variant ContentPart::OutputText with 3 elements",
        None,
    ),
    (
        message_with('[["output_text","Hi",[],[],1]]'),
        "invalid length 4, expected 3 elements in sequence",
        None,
    ),
    (
        message_with('[["input_image","u"]]'),
        "invalid length 1, expected struct variant ContentPart::InputImage with 2 elements",
        None,
    ),
    (
        message_with('[{"type":"input_image","detail":"Low"}]'),
        "unknown variant `Low`, expected one of `low`, `high`, `auto`",
        None,
    ),
    (
        message_with('[{"type":"input_file","filename":5}]'),
        "invalid type: integer `5`, expected a string",
        None,
    ),
    # Annotations, log probabilities and web-search actions.
    (
        message_with(
            '[{"type":"output_text","text":"t","annotations":[{"type":"url_citation","url":"u",'
            '"start_index":0,"end_index":5}]}]'
        ),
        "missing field `title`",
        None,
    ),
    (
        message_with(
            '[{"type":"output_text","text":"t","annotations":[{"type":"file_citation"}]}]'
        ),
        "unknown variant `file_citation`, expected `url_citation`",
        None,
    ),
    (
        message_with('[{"type":"output_text","text":"t","annotations":[{"type":1}]}]'),
        "invalid value: integer `1`, expected variant index 0 <= i < 1",
        None,
    ),
    (
        message_with('[{"type":"output_text","text":"t","annotations":["x"]}]'),
        'invalid type: string "x", expected internally tagged enum Annotation',
        None,
    ),
    (
        message_with(
            '[{"type":"output_text","text":"t","annotations":[{"type":"url_citation","url":"u",'
            '"title":"t","start_index":-1,"end_index":5}]}]'
        ),
        "invalid value: integer `-1`, expected u64",
        None,
    ),
    (
        message_with(
            '[{"type":"output_text","text":"t","annotations":[{"type":"url_citation","url":"u",'
            '"title":"t","start_index":1.5,"end_index":5}]}]'
        ),
        "invalid type: floating point `1.5`, expected u64",
        None,
    ),
    (
        message_with(
            '[{"type":"output_text","text":"t","logprobs":[{"token":"a","logprob":0,"bytes":[256],'
            '"top_logprobs":[]}]}]'
        ),
        "invalid value: integer `256`, expected u8",
        None,
    ),
    (
        message_with(
            '[{"type":"output_text","text":"t","logprobs":[{"token":"a","logprob":0,"bytes":[-1],'
            '"top_logprobs":[]}]}]'
        ),
        "invalid value: integer `-1`, expected u8",
        None,
    ),
    (
        message_with(
            '[{"type":"output_text","text":"t","logprobs":[{"token":"a","logprob":0,"bytes":[1.0],'
            '"top_logprobs":[]}]}]'
        ),
        "invalid type: floating point `1.0`, expected u8",
        None,
    ),
    (
        message_with(
            '[{"type":"output_text","text":"t","logprobs":[{"token":"a","logprob":"0","bytes":[],'
            '"top_logprobs":[]}]}]'
        ),
        'invalid type: string "0", expected f64',
        None,
    ),
    (
        message_with('[{"type":"output_text","text":"t","logprobs":[{}]}]'),
        "missing field `token`",
        None,
    ),
    (
        message_with(
            '[{"type":"output_text","text":"t","logprobs":[{"token":"a","logprob":0,"bytes":[]}]}]'
        ),
        "missing field `top_logprobs`",
        None,
    ),
    (
        message_with('[{"type":"output_text","text":"t","logprobs":[{"bytes":"x"}]}]'),
        'invalid type: string "x", expected a sequence',
        None,
    ),
    (
        message_with(
            '[{"type":"output_text","text":"t","logprobs":[{"token":"a","token":"b","logprob":0,'
            '"bytes":[],"top_logprobs":[]}]}]'
        ),
        "duplicate field `token`",
        None,
    ),
    (
        message_with('[{"type":"output_text","text":"t","logprobs":[["a",0,[]]]}]'),
        "invalid length 3, expected struct LogProb with 4 elements",
        None,
    ),
    (
        message_with('[{"type":"output_text","text":"t","logprobs":[["a",0,[],[],1]]}]'),
        "invalid length 5, expected 4 elements in sequence",
        None,
    ),
    (
        message_with(
            '[{"type":"output_text","text":"t","logprobs":[{"token":"a","logprob":0,"bytes":[],'
            '"top_logprobs":[{"token":"b","logprob":1}]}]}]'
        ),
        "missing field `bytes`",
        None,
    ),
    (
        message_with(
            '[{"type":"output_text","text":"t","logprobs":[{"token":"a","logprob":0,"bytes":[],'
            '"top_logprobs":[["b",1]]}]}]'
        ),
        "invalid length 2, expected struct TopLogProb with 3 elements",
        None,
    ),
    (
        web_search_with('{"type":"click"}'),
        "unknown variant `click`, expected one of `search`, `open_page`, `find_in_page`",
        None,
    ),
    (
        web_search_with('{"type":3}'),
        "invalid value: integer `3`, expected variant index 0 <= i < 3",
        None,
    ),
    (
        web_search_with('"search"'),
        'invalid type: string "search", expected internally tagged enum WebSearchAction',
        None,
    ),
    (web_search_with("{}"), "missing field `type`", None),
    (
        web_search_with('{"type":"search","queries":null}'),
        "invalid type: null, expected a sequence",
        None,
    ),
    (web_search_with('{"type":"find_in_page"}'), "missing field `pattern`", None),
    (web_search_with('{"type":"find_in_page","pattern":"x"}'), "missing field `url`", None),
    (
        web_search_with('["search"]'),
        "invalid length 0, expected struct variant WebSearchAction::Search with 3 elements",
        None,
    ),
    (
        web_search_with('["open_page",null,1]'),
        "invalid length 2, expected 1 element in sequence",
        None,
    ),
    (web_search_with('{"type":"search","sources":[{"type":"url"}]}'), "missing field `url`", None),
    (
        web_search_with('{"type":"search","sources":[{"type":"url","url":null}]}'),
        "invalid type: null, expected a string",
        None,
    ),
    (
        web_search_with('{"type":"search","sources":[["url"]]}'),
        "invalid length 1, expected struct WebSearchSource with 2 elements",
        None,
    ),
    (
        web_search_with('{"type":"search","sources":[["url","u","x"]]}'),
        "invalid length 3, expected 2 elements in sequence",
        None,
    ),
]


@pytest.mark.parametrize("items_json, text, marker", OUTPUT_FAILURES)
def test_output_failures(items_json, text, marker):
    payload = response(items_json)
    column = column_after(payload, items_json if marker is None else marker)
    assert response_error(payload, OR) == f"{text} at line 1 column {column}"


def test_first_failing_item_decides():
    # Each item is read whole before the next one is scanned: the failure found in the first
    # item's entries surfaces where the list reader stands: just past the comma after that item,
    # which it takes while looking for the end of the list.
    items = '[{"type":"message","id":"m1"},{"type":1}]'
    payload = response(items)
    column = column_after(payload, '"id":"m1"},')
    assert response_error(payload, OR) == f"missing field `status` at line 1 column {column}"


def test_output_failure_on_a_later_line():
    payload = RESPONSE_HEAD.replace('"output":', '\n"output":\n') + '[{"type":"message"}\n]\n}'
    assert response_error(payload, OR) == "missing field `id` at line 4 column 1"


# --- Output items inside a stream event --------------------------------------------------------
# There the item comes out of a parsed JSON value: its keys arrive sorted, a repeated key keeps
# its last value, and a number stands for the tag by position, nine and above selecting Unknown.


def feed(event_json):
    collector = v.create_response_collector(OR)
    collector.feed_json_str(event_json)
    return collector


def completed_event(items_json):
    head = '{"type":"response.completed","sequence_number":1,"response":'
    return head + response(items_json) + "}"


@pytest.mark.parametrize(
    "items_json, written",
    [
        (
            '[{"type":1,"id":"f1","call_id":"c1","name":"f","arguments":"{}","status":"completed"}]',
            '[{"arguments":"{}","call_id":"c1","id":"f1","name":"f","status":"completed",'
            '"type":"function_call"}]',
        ),
        ('[{"type":5,"id":"r","summary":[]}]', '[{"id":"r","summary":[],"type":"reasoning"}]'),
        (
            '[{"type":9},{"type":40,"id":"x"},{"type":"future_item","id":5}]',
            "[" + ",".join(['{"type":"Unknown"}'] * 3) + "]",
        ),
        (
            '[{"type":"custom_tool_call","id":"i","call_id":"c","name":"a","name":"b","input":"",'
            '"status":"completed"}]',
            '[{"call_id":"c","id":"i","input":"","name":"b","status":"completed",'
            '"type":"custom_tool_call"}]',
        ),
    ],
)
def test_output_items_inside_a_stream_event(items_json, written):
    envelope = json.loads(feed(completed_event(items_json)).finalize_json_str())
    assert compact(envelope["value"]["output"]) == written


@pytest.mark.parametrize(
    "event_json, message",
    [
        (
            completed_event('[{"type":-1}]'),
            "invalid type: integer `-1`, expected variant identifier",
        ),
        (
            completed_event('[{"type":1.0}]'),
            "invalid type: floating point `1.0`, expected variant identifier",
        ),
        # Of two bad values the one whose key sorts first is reported.
        (
            completed_event(
                '[{"type":"message","id":5,"status":"completed","role":"assistant","content":"x"}]'
            ),
            'invalid type: string "x", expected a sequence',
        ),
        (
            '{"type":"response.output_item.added","sequence_number":0,"output_index":0,'
            '"item":{"type":-1}}',
            "invalid type: integer `-1`, expected variant identifier",
        ),
    ],
)
def test_output_item_failures_inside_a_stream_event(event_json, message):
    assert raised(v.SchemaValidationError, feed, event_json) == message
