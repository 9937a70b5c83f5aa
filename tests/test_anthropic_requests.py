"""Requests between Anthropic Messages and the two other formats: every rule with its
exact output and warnings in order, the two-stage pairs through the hub, the route that
strips encrypted reasoning, round trips, and what we write checked against the official
anthropic and openai SDKs' request types."""

import base64
import hashlib
import json
import pathlib

import anthropic.types
import pydantic
import pytest
from openai.types.chat import completion_create_params as chat_params
from openai.types.responses import response_create_params as responses_params

import _vantorel as v
import corpus
from api_rules import request_faults
from helpers import (
    AM,
    CC,
    NOT_IN_CC,
    NOT_IN_OR,
    OR,
    REASONING_SHAPES,
    TOOL_LOOP_THINKING,
    am_message,
    am_request,
    changed,
    collect,
    corpus_files,
    corpus_lines,
    dropped,
    dumps,
    open_responses_schema_errors,
    raised,
    recorded_responses,
    response_envelope,
    sdk_request_lost_keys,
)
from helpers import AM_SEARCH_PAGE as PAGE
from helpers import AM_TOOL_REFERENCES as REFERENCES
from helpers import am_server_tool_use as server_tool_use
from helpers import am_tool_use as tool_use
from helpers import tool_search_call_item as tool_search_call
from helpers import web_search_call_item as search_call

NOT_IN_AM = "not supported in Anthropic"
MALFORMED_DATA_URL = "malformed data URL: missing ;base64, segment, using empty data"
MALFORMED_ARGUMENTS = "malformed JSON arguments, replaced with empty object"
NOT_AN_OBJECT = "tool input must be a JSON object, replaced with empty object"
HOISTED = (
    "instruction message was hoisted to Anthropic system; original position not preserved"
    " (mid-conversation system messages require Claude Opus 4.8)"
)
BAD_PLACEMENT = (
    "mid-conversation system message has invalid placement (must follow a user turn and be"
    " last or precede an assistant turn); hoisted to top-level system"
)
FILE_NOT_IN_AM = "file type not supported in Anthropic"
FORCED_TOOL = "Anthropic extended thinking is not compatible with tool_choice any/tool; thinking dropped"
STRIP = '{"strip_encrypted_reasoning":true}'
BLANK_FAULT = "text content blocks must contain non-whitespace text"

# ---- the SDKs' request types ----

_ANTHROPIC_SDK = pydantic.TypeAdapter(anthropic.types.MessageCreateParams)
_RESPONSES_SDK = pydantic.TypeAdapter(responses_params.ResponseCreateParamsNonStreaming)
_RESPONSES_STREAMING_SDK = pydantic.TypeAdapter(responses_params.ResponseCreateParamsStreaming)
_CHAT_SDK = pydantic.TypeAdapter(chat_params.CompletionCreateParamsNonStreaming)
# Keys we write that the SDK's request types do not declare.
ANTHROPIC_SDK_GAPS = {"temperature", "top_p", "top_k"}
CHAT_SDK_GAPS = {"messages[].reasoning_content"}


def responses_sdk_lost_keys(request):
    """The Responses SDK insists on keys the hub leaves optional: the id of a reasoning item
    and of an assistant message with output parts (and the message's status), and a
    function tool's parameters and strict. Placeholders stand in for them so that only the
    keys we wrote are judged."""
    filled = json.loads(json.dumps(request))
    for tool in filled.get("tools", []):
        if tool["type"] == "function":
            tool.setdefault("parameters", None)
            tool.setdefault("strict", None)
    for item in filled["input"] if isinstance(filled["input"], list) else []:
        if item.get("type") == "reasoning":
            item.setdefault("id", "rs_placeholder")
        if item.get("role") == "assistant" and isinstance(item["content"], list):
            item.setdefault("id", "msg_placeholder")
            item.setdefault("status", "completed")
        if item.get("type") == "tool_search_output":
            for tool in item["tools"]:
                tool.setdefault("parameters", None)
                tool.setdefault("strict", None)
    adapter = _RESPONSES_STREAMING_SDK if filled.get("stream") is True else _RESPONSES_SDK
    return sdk_request_lost_keys(adapter, filled)


def convert(request, source, target, config=None):
    env = json.loads(v.convert_request_json_str(dumps(request), source, target, config))
    value = env["value"]
    if target == AM:
        assert sdk_request_lost_keys(_ANTHROPIC_SDK, value) <= ANTHROPIC_SDK_GAPS
        # A request passed through unconverted is the caller's own.
        if source != target or config == STRIP:
            assert request_faults(value, AM) == []
    elif target == OR:
        assert responses_sdk_lost_keys(value) == set()
        assert request_faults(value, OR) == []
    else:
        assert sdk_request_lost_keys(_CHAT_SDK, value) <= CHAT_SDK_GAPS
        assert request_faults(value, CC) == []
    return value, env["warnings"]


def test_sdk_checks_are_not_vacuous():
    with pytest.raises(AssertionError):
        assert sdk_request_lost_keys(_ANTHROPIC_SDK, am_request(bogus=1)) <= ANTHROPIC_SDK_GAPS
    with pytest.raises(pydantic.ValidationError):
        sdk_request_lost_keys(_ANTHROPIC_SDK, am_request(service_tier="priority"))
    with pytest.raises(AssertionError):
        assert responses_sdk_lost_keys({"model": "m", "input": [], "nick": 1}) == set()


# ---- Open Responses -> Anthropic ----


def or_request(input_="hi", **fields):
    return {"model": "m", "input": input_, **fields}


ONE_SAMPLING_SETTING = dropped("top_p", "Anthropic accepts only one of temperature and top_p; top_p dropped")


def anthropic(messages=None, **fields):
    """What the conversion writes: the defaults every converted request carries."""
    if messages is None:
        messages = [am_message("hi")]
    return {"model": "m", "max_tokens": 32000, "messages": messages,
            "cache_control": {"type": "ephemeral"}, **fields}


def to_anthropic(request, config=None):
    return convert(request, OR, AM, config)


@pytest.mark.parametrize(
    "fields, expected, warnings",
    [
        ({}, {}, []),
        ({"max_output_tokens": 5, "temperature": 0.5, "top_p": 0.9, "stream": False},
         {"max_tokens": 5, "temperature": 0.5, "stream": False}, [ONE_SAMPLING_SETTING]),
        ({"prompt_cache_retention": "24h"}, {"cache_control": {"type": "ephemeral", "ttl": "1h"}}, []),
        ({"prompt_cache_retention": "in_memory"}, {}, []),
        # Keys with nothing to say in Anthropic go without a word.
        ({"metadata": {"a": "b"}, "include": ["reasoning.encrypted_content"], "max_tool_calls": 2,
          "safety_identifier": "s", "prompt_cache_key": "k", "stream_options": {}}, {}, []),
        # The instructions are the system prompt.
        ({"instructions": "be brief"}, {"system": "be brief"}, []),
        ({"instructions": ""}, {}, []),
        # Parallel tool calls are Anthropic's default.
        ({"instructions": "be brief", "store": True, "top_logprobs": 2, "presence_penalty": 0.1,
          "frequency_penalty": 0.2, "truncation": "auto", "background": False,
          "previous_response_id": "r", "parallel_tool_calls": True},
         {"system": "be brief"},
         [dropped(k, NOT_IN_AM) for k in ["presence_penalty", "frequency_penalty", "truncation",
                                           "store", "background", "previous_response_id",
                                           "top_logprobs"]]),
        # The request side asks for auto or standard_only.
        ({"service_tier": "auto"}, {"service_tier": "auto"}, []),
        ({"service_tier": "default"}, {"service_tier": "standard_only"}, []),
        ({"service_tier": "flex"}, {"service_tier": "standard_only"},
         [changed("service_tier", "service_tier=flex is not available in Anthropic and was mapped to standard_only")]),
        ({"service_tier": "priority"}, {"service_tier": "auto"},
         [changed("service_tier", "service_tier=priority is not available in Anthropic requests and was mapped to auto")]),
    ],
)
def test_to_anthropic_top_level(fields, expected, warnings):
    assert to_anthropic(or_request(**fields)) == (anthropic(**expected), warnings)


def test_to_anthropic_needs_a_token_limit():
    request = or_request([{"type": "custom_tool_call", "call_id": "c", "name": "n", "input": ""}],
                         max_output_tokens=0)
    assert raised(v.InvalidInputError, v.convert_request_json_str, dumps(request), OR, AM) == (
        "max_output_tokens must be at least 1"
    )


F = {"type": "function", "name": "f"}
AM_F = {"name": "f", "input_schema": {"type": "object"}}
NO_PARALLEL = {"disable_parallel_tool_use": True}
# An Anthropic client tool is loose unless it says otherwise; in Open Responses that is strict.
OR_F = {**F, "parameters": {"type": "object"}, "strict": False}
LOOSE_AM_F = {**AM_F, "strict": False}
NO_TOOLS_LEFT = dropped("tool_choice", "dropped because no representable tools remain after conversion")

SUMMARY_DROPPED = dropped("reasoning.summary", "reasoning.summary is not representable when reasoning.effort is none; dropped")
SUMMARIZED = changed("reasoning.summary", "Anthropic only supports summarized/omitted thinking display; mapped to summarized")
MINIMAL = changed("reasoning.effort", "minimal effort not supported in Anthropic output_config; mapped to low")
# Adaptive thinking always says its display.
ADAPTIVE_OMITTED = {"type": "adaptive", "display": "omitted"}
ADAPTIVE_SUMMARIZED = {"type": "adaptive", "display": "summarized"}


@pytest.mark.parametrize(
    "fields, expected, warnings",
    [
        # Present but empty: what adaptive thinking with display omitted becomes in the hub.
        ({"reasoning": {}}, {"thinking": ADAPTIVE_OMITTED}, []),
        # A forced choice without tools goes, so thinking stays, also when every tool went.
        ({"reasoning": {}, "tool_choice": "required"}, {"thinking": ADAPTIVE_OMITTED}, [NO_TOOLS_LEFT]),
        ({"reasoning": {}, "tools": [{"type": "custom", "name": "c"}], "tool_choice": "required"},
         {"thinking": ADAPTIVE_OMITTED},
         [dropped("custom_tool", "custom tools are not supported in Anthropic"), NO_TOOLS_LEFT]),
        ({"reasoning": {"effort": "none"}}, {"thinking": {"type": "disabled"}}, []),
        ({"reasoning": {"effort": "none", "summary": "auto"}}, {"thinking": {"type": "disabled"}}, [SUMMARY_DROPPED]),
        ({"reasoning": {"effort": "minimal"}}, {"thinking": ADAPTIVE_OMITTED, "output_config": {"effort": "low"}}, [MINIMAL]),
        ({"reasoning": {"summary": "concise"}}, {"thinking": ADAPTIVE_SUMMARIZED}, []),
        ({"reasoning": {"summary": "detailed"}}, {"thinking": ADAPTIVE_SUMMARIZED}, [SUMMARIZED]),
        ({"reasoning": {"effort": "minimal", "summary": "detailed"}},
         {"thinking": ADAPTIVE_SUMMARIZED, "output_config": {"effort": "low"}}, [MINIMAL, SUMMARIZED]),
        ({"reasoning": {"effort": "xhigh", "summary": "auto"}},
         {"thinking": ADAPTIVE_SUMMARIZED, "output_config": {"effort": "xhigh"}}, []),
        # Adaptive thinking cannot be forced to call a tool: the caller asked for the tool,
        # so thinking goes (its effort stays); the warning stands between the reasoning and
        # the text format warnings.
        ({"reasoning": {"effort": "high", "summary": "detailed"}, "tools": [F], "tool_choice": "required",
          "text": {"format": {"type": "json_object"}}},
         {"output_config": {"effort": "high"}, "tools": [AM_F], "tool_choice": {"type": "any"}},
         [SUMMARIZED, dropped("thinking", FORCED_TOOL),
          dropped("text.format", "json_object format not supported in Anthropic")]),
        ({"reasoning": {"effort": "low"}, "tools": [{"type": "function", "name": "f"}],
          "tool_choice": {"type": "function", "name": "f"}},
         {"output_config": {"effort": "low"}, "tools": [{"name": "f", "input_schema": {"type": "object"}}],
          "tool_choice": {"type": "tool", "name": "f"}},
         [dropped("thinking", FORCED_TOOL)]),
        ({"reasoning": {"effort": "high"}, "tools": [F], "tool_choice": "none"},
         {"thinking": ADAPTIVE_OMITTED, "output_config": {"effort": "high"}, "tools": [AM_F],
          "tool_choice": {"type": "none"}}, []),
        ({"reasoning": {"effort": "none"}, "tools": [F], "tool_choice": "required"},
         {"thinking": {"type": "disabled"}, "tools": [AM_F], "tool_choice": {"type": "any"}}, []),
        # Text formats.
        ({"text": {"format": {"type": "text"}, "verbosity": "low"}}, {}, [dropped("text.verbosity", NOT_IN_AM)]),
        ({"text": {"format": {"type": "json_schema", "name": "n", "description": "d", "strict": True,
                              "schema": {"type": "object"}}}},
         {"output_config": {"format": {"type": "json_schema", "schema": {"type": "object"}}}},
         [dropped("text.format.name", NOT_IN_AM), dropped("text.format.description", NOT_IN_AM),
          dropped("text.format.strict", NOT_IN_AM)]),
        ({"text": {"format": {"type": "json_schema", "name": ""}}}, {},
         [dropped("text.format.schema", "schema is missing, dropped json_schema format")]),
        ({"reasoning": {"effort": "medium"}, "text": {"format": {"type": "json_schema", "name": "", "schema": {}}}},
         {"thinking": ADAPTIVE_OMITTED, "output_config": {"effort": "medium", "format": {"type": "json_schema", "schema": {}}}}, []),
    ],
)
def test_to_anthropic_settings(fields, expected, warnings):
    assert to_anthropic(or_request(**fields)) == (anthropic(**expected), warnings)


WEB_SEARCH = {"type": "web_search_20260209", "name": "web_search"}
TOOL_SEARCH = {"type": "tool_search_tool_bm25_20251119", "name": "tool_search_tool_bm25"}


@pytest.mark.parametrize(
    "fields, expected, warnings",
    [
        ({"tools": [{"type": "function", "name": "f"}]},
         {"tools": [{"name": "f", "input_schema": {"type": "object"}}]}, []),
        ({"tools": [{"type": "function", "name": "f", "description": "d", "parameters": {"type": "object", "properties": {}},
                     "strict": True, "defer_loading": False}]},
         {"tools": [{"name": "f", "description": "d", "input_schema": {"type": "object", "properties": {}},
                     "strict": True, "defer_loading": False}]}, []),
        # A list left empty is left out.
        ({"tools": [{"type": "custom", "name": "c"}]}, {},
         [dropped("custom_tool", "custom tools are not supported in Anthropic")]),
        ({"tools": [{"type": "tool_search"}, {"type": "tool_search", "execution": "server", "description": "d"},
                    {"type": "tool_search", "execution": "client"}]},
         {"tools": [TOOL_SEARCH]}, [dropped("tools[1]", "duplicate tool name")]),
        ({"tools": [{"type": "web_search", "user_location": {"type": "approximate", "country": "US"}}]},
         {"tools": [{**WEB_SEARCH, "user_location": {"type": "approximate", "city": None, "country": "US",
                                                     "region": None, "timezone": None}}]}, []),
        ({"tools": [{"type": "web_search_preview", "search_context_size": "low",
                     "filters": {"allowed_domains": ["a.com", "b.org"]}},
                    {"type": "web_search", "filters": {"allowed_domains": []}}]},
         {"tools": [{**WEB_SEARCH, "allowed_domains": ["a.com", "b.org"]}]},
         [dropped("search_context_size", NOT_IN_AM), dropped("tools[1]", "duplicate tool name")]),
        ({"tools": [{"type": "web_search", "filters": {"allowed_domains": []}}]}, {"tools": [WEB_SEARCH]}, []),
        # Tool choices.
        ({"tools": [F], "tool_choice": "none"}, {"tools": [AM_F], "tool_choice": {"type": "none"}}, []),
        ({"tools": [F], "tool_choice": "auto"}, {"tools": [AM_F], "tool_choice": {"type": "auto"}}, []),
        # A choice that makes the model call a tool needs one.
        ({"tool_choice": "required"}, {}, [NO_TOOLS_LEFT]),
        ({"tools": [{"type": "function", "name": "f"}], "tool_choice": {"type": "function", "name": "f"}},
         {"tools": [{"name": "f", "input_schema": {"type": "object"}}], "tool_choice": {"type": "tool", "name": "f"}}, []),
        ({"tool_choice": {"type": "function", "name": "f"}}, {},
         [dropped("tool_choice", "names a tool that is not sent")]),
        ({"tool_choice": {"type": "function"}}, {},
         [dropped("tool_choice", "specific function tool choice is missing name; tool_choice dropped")]),
        # A custom tool is left out, and so is a choice naming it.
        ({"tools": [{"type": "custom", "name": "c"}], "tool_choice": {"type": "custom", "name": "c"}},
         {},
         [dropped("custom_tool", "custom tools are not supported in Anthropic"),
          dropped("tool_choice", "custom tools are not supported in Anthropic; tool_choice dropped")]),
        ({"tool_choice": {"type": "allowed_tools", "mode": "auto", "tools": [{"type": "function", "name": "f"}]}}, {},
         [NO_TOOLS_LEFT]),
    ],
)
def test_to_anthropic_tools(fields, expected, warnings):
    assert to_anthropic(or_request(**fields)) == (anthropic(**expected), warnings)


# No parallel tool calls is said on Anthropic's tool choice; where no choice can say it,
# it is dropped with a word.
@pytest.mark.parametrize(
    "fields, expected, warnings",
    [
        # Tools sent without a choice get an auto choice to carry it.
        ({"tools": [F]}, {"tools": [AM_F], "tool_choice": {"type": "auto", **NO_PARALLEL}}, []),
        # Without tools there are no calls to make one at a time: it goes without a word.
        ({"tool_choice": "auto"}, {}, []),
        ({"tools": [F], "tool_choice": "required"}, {"tools": [AM_F], "tool_choice": {"type": "any", **NO_PARALLEL}}, []),
        ({"tools": [F], "tool_choice": {"type": "function", "name": "f"}},
         {"tools": [AM_F], "tool_choice": {"type": "tool", "name": "f", **NO_PARALLEL}}, []),
        # A forced choice that drops adaptive thinking keeps it.
        ({"tools": [F], "tool_choice": "required", "reasoning": {"effort": "low"}},
         {"tools": [AM_F], "tool_choice": {"type": "any", **NO_PARALLEL}, "output_config": {"effort": "low"}},
         [dropped("thinking", FORCED_TOOL)]),
        ({"tools": [F], "tool_choice": "none"}, {"tools": [AM_F], "tool_choice": {"type": "none"}},
         [dropped("parallel_tool_calls", NOT_IN_AM)]),
        ({"tools": [F], "tool_choice": {"type": "function"}}, {"tools": [AM_F]},
         [dropped("tool_choice", "specific function tool choice is missing name; tool_choice dropped"),
          dropped("parallel_tool_calls", NOT_IN_AM)]),
        ({"tools": [F], "tool_choice": {"type": "allowed_tools", "mode": "auto", "tools": [F]}}, {"tools": [AM_F]},
         [dropped("tool_choice.allowed_tools", "not representable in Anthropic"),
          dropped("parallel_tool_calls", NOT_IN_AM)]),
        ({}, {}, []),
        ({"tools": [{"type": "custom", "name": "c"}]}, {},
         [dropped("custom_tool", "custom tools are not supported in Anthropic")]),
    ],
)
def test_to_anthropic_no_parallel_tool_calls(fields, expected, warnings):
    request = or_request(parallel_tool_calls=False, **fields)
    assert to_anthropic(request) == (anthropic(**expected), warnings)


def test_to_anthropic_parallel_tool_calls_are_the_default():
    request = or_request(parallel_tool_calls=True, tools=[F], tool_choice="required")
    assert to_anthropic(request) == (anthropic(tools=[AM_F], tool_choice={"type": "any"}), [])


def msg(role, content):
    return {"type": "message", "role": role, "content": content}


def text(t):
    return {"type": "text", "text": t}


def call(call_id="c1", name="f", arguments='{"x":1}'):
    return {"type": "function_call", "call_id": call_id, "name": name, "arguments": arguments}


def image_part(url):
    return {"type": "input_image", "image_url": url}


def base64_source(media_type, data):
    return {"type": "base64", "media_type": media_type, "data": data}


def text_source(data):
    return {"type": "text", "media_type": "text/plain", "data": data}


@pytest.mark.parametrize(
    "items, messages, system, warnings",
    [
        ([msg("developer", "be brief"), msg("user", "hi")], [am_message("hi")], "be brief", []),
        ([msg("user", "a"), msg("user", [{"type": "input_text", "text": "b"}])],
         [am_message([text("a"), text("b")])], None, []),
        ([msg("assistant", [{"type": "output_text", "text": "a", "annotations": []}]), call(),
          {"type": "function_call_output", "call_id": "c1", "output": "done"}],
         [am_message([text("a"), tool_use()], "assistant"),
          am_message([{"type": "tool_result", "tool_use_id": "c1", "content": "done"}])], None, []),
        ([call(arguments=""), call("c2", arguments="{bad")],
         [am_message([tool_use(input={}), tool_use("c2", input={})], "assistant")], None,
         [changed("input[0].function_call.arguments", MALFORMED_ARGUMENTS),
          changed("input[1].function_call.arguments", MALFORMED_ARGUMENTS)]),
        ([call(arguments="[1,2]"), call("c2", arguments="null")],
         [am_message([tool_use(input={}), tool_use("c2", input={})], "assistant")], None,
         [changed("input[0].function_call.arguments", NOT_AN_OBJECT),
          changed("input[1].function_call.arguments", NOT_AN_OBJECT)]),
        # A tool output that converts to nothing leaves the result without content.
        ([{"type": "function_call_output", "call_id": "c1", "output": [{"type": "input_image"}]}],
         [am_message([{"type": "tool_result", "tool_use_id": "c1"}])], None, []),
        ([{"type": "function_call_output", "call_id": "c1", "output": [
            {"type": "input_text", "text": "t"}, image_part("data:image/png;base64,AAAA"),
            {"type": "input_file", "file_url": "https://x/a.pdf", "filename": "a.pdf"}]}],
         [am_message([{"type": "tool_result", "tool_use_id": "c1", "content": [
             text("t"), {"type": "image", "source": base64_source("image/png", "AAAA")},
             {"type": "document", "source": {"type": "url", "url": "https://x/a.pdf"}, "title": "a.pdf"}]}])], None, []),
        # Message parts; files sent as data URLs become Anthropic's own base64 documents.
        ([msg("user", [
            image_part("https://x/y.png"), {"type": "input_image"},
            {"type": "input_file", "file_data": "data:application/pdf;base64,JVBE"},
            {"type": "input_file", "file_data": "data:;base64,JVBE", "filename": "a.pdf?v=1"},
            {"type": "input_file", "file_data": "JVBE", "filename": "a.pdf"},
            {"type": "input_file", "filename": "empty.pdf"}])],
         [am_message([
             {"type": "image", "source": {"type": "url", "url": "https://x/y.png"}},
             {"type": "document", "source": base64_source("application/pdf", "JVBE")},
             {"type": "document", "source": base64_source("application/pdf", "JVBE"), "title": "a.pdf?v=1"},
             {"type": "document", "source": base64_source("application/pdf", "JVBE"), "title": "a.pdf"}])], None, []),
        # Anthropic reads only PDFs as base64: a file whose data is UTF-8 text goes as text,
        # in a message and in a tool result alike.
        ([msg("user", [
            {"type": "input_file", "file_data": "aGVsbG8=", "filename": "notes.txt"},
            {"type": "input_file", "file_data": "data:text/markdown;base64,IyDDqXTDqQ=="},
            {"type": "input_file", "file_data": "JVBE"},
            {"type": "input_file", "file_data": ""}]),
          {"type": "function_call_output", "call_id": "c1", "output": [
              {"type": "input_file", "file_data": "data:;base64,eyJhIjoxfQ==", "filename": "a.json"}]}],
         [am_message([
             {"type": "document", "source": text_source("hello"), "title": "notes.txt"},
             {"type": "document", "source": text_source("# été")},
             {"type": "document", "source": text_source("%PD")},
             {"type": "document", "source": text_source("")},
             {"type": "tool_result", "tool_use_id": "c1", "content": [
                 {"type": "document", "source": text_source('{"a":1}'), "title": "a.json"}]}])], None, []),
        # Tool search: a call without ids is named by its input position, and the output
        # without a call id after it answers it, in the same assistant message.
        ([msg("user", "a"), msg("user", "b"), msg("user", "c"), msg("user", "d"),
          {"type": "tool_search_call", "arguments": {"q": "x"}},
          {"type": "tool_search_output", "tools": [{"type": "function", "name": "f"}, {"type": "custom", "name": "c"}]},
          {"type": "tool_search_output", "call_id": "s2", "execution": "client",
           "tools": [{"type": "web_search"}, {"type": "function", "name": "g"}, {"type": "tool_search"}]}],
         [am_message([text("a"), text("b"), text("c"), text("d")]),
          am_message([{"type": "server_tool_use", "id": "ts_4", "name": "tool_search_tool_bm25", "input": {"q": "x"}},
                      {"type": "tool_search_tool_result", "tool_use_id": "ts_4", "content": {
                          "type": "tool_search_tool_search_result", "tool_references": [{"type": "tool_reference", "tool_name": "f"}]}}],
                     "assistant"),
          am_message([
              {"type": "tool_result", "tool_use_id": "s2", "content": [{"type": "tool_reference", "tool_name": "g"}]}])],
         None,
         [dropped("input[5].tool_search_output", "only function tools can be referenced, dropped custom"),
          dropped("input[6].tool_search_output", "only function tools can be referenced, dropped web_search"),
          dropped("input[6].tool_search_output", "only function tools can be referenced, dropped tool_search")]),
        # Reasoning.
        ([{"type": "reasoning", "id": "rs_1", "summary": [{"type": "summary_text", "text": "a"},
                                                           {"type": "summary_text", "text": "b"}]},
          {"type": "reasoning", "summary": [], "encrypted_content": "E"},
          {"type": "reasoning", "summary": [{"type": "summary_text", "text": "c"}], "encrypted_content": "S"},
          {"type": "reasoning", "summary": []}],
         [am_message([{"type": "redacted_thinking", "data": "E"},
                      {"type": "thinking", "thinking": "c", "signature": "S"}], "assistant")], None,
         [dropped("input[0].reasoning", "thinking without a signature"),
          dropped("input[3].reasoning", "empty reasoning item")]),
        # Items Anthropic cannot carry; each still starts the conversation.
        ([{"type": "custom_tool_call", "call_id": "c", "name": "n", "input": "i"},
          {"type": "custom_tool_call_output", "call_id": "c", "output": "o"},
          {"type": "web_search_call", "id": "w", "status": "completed",
           "action": {"type": "search", "query": "q", "sources": [{"type": "url", "url": "u"}]}},
          {"type": "item_reference", "id": "r"}, msg("system", "late"), msg("user", "hi")],
         [am_message("hi")], "late",
         [dropped("input[0].custom_tool_call", "custom tool calls are not supported in Anthropic"),
          dropped("input[1].custom_tool_call_output", "custom tool call outputs are not supported in Anthropic"),
          dropped("input[2].web_search_call", "web_search_call cannot be converted to Anthropic (missing encrypted_content)"),
          dropped("input[3].item_reference", NOT_IN_AM), changed("input[4].role", HOISTED)]),
        # Instruction messages.
        ([msg("user", "hi"), msg("system", "s"), msg("assistant", "a")],
         [am_message("hi"), am_message("a", "assistant")], "s", [changed("input[1].role", HOISTED)]),
        ([msg("developer", [{"type": "input_text", "text": "a"}, image_part("u"), {"type": "input_file", "file_url": "f"},
                            {"type": "output_text", "text": "b"}]), msg("system", ""), msg("user", "hi")],
         [am_message("hi")], [{"type": "text", "text": t} for t in ["a", "b"]],
         [dropped("input[0].content[1].image", "images are not representable in Anthropic system"),
          dropped("input[0].content[2].file", "files are not representable in Anthropic system"),
          dropped("input[1].message", "empty message")]),
        ([msg("system", [image_part("u")]), msg("user", "hi")], [am_message("hi")], None,
         [dropped("input[0].content[0].image", "images are not representable in Anthropic system"),
          dropped("input[0].content", "instruction message had no representable Anthropic system text")]),
    ],
)
def test_to_anthropic_input(items, messages, system, warnings):
    expected = anthropic(messages) if system is None else anthropic(messages, system=system)
    assert to_anthropic(or_request(items)) == (expected, warnings)


# A reasoning item in a request gives the block it gives in a whole response or a stream
# (the table in helpers), but for Anthropic taking thinking only signed, and an input
# item carrying no raw reasoning text.
@pytest.mark.parametrize("shape", REASONING_SHAPES)
def test_to_anthropic_reasoning_as_in_a_response(shape):
    fields, _, block, warning = REASONING_SHAPES[shape]
    items = [msg("user", "hi"), {"type": "reasoning", "summary": [], **fields}, msg("assistant", "a")]
    assistant = am_message("a", "assistant") if block is None else am_message([block, text("a")], "assistant")
    warnings = [] if warning is None else [dropped("input[1].reasoning", warning)]
    assert to_anthropic(or_request(items)) == (anthropic([am_message("hi"), assistant]), warnings)


IMAGE_TYPE_NOT_IN_AM = "image type not supported in Anthropic"


# A malformed data URL leaves empty data of no type: an image of no type Anthropic reads is
# dropped; a file's name still tells what it is.
@pytest.mark.parametrize(
    "items, messages, warnings",
    [
        ([msg("user", [image_part("data:image/png,AAAA"),
                       {"type": "input_file", "file_data": "data:text/plain,hi", "filename": "a.pdf"}])],
         [am_message([{"type": "document", "source": base64_source("application/pdf", ""), "title": "a.pdf"}])],
         [changed("input[0].content[0].image", MALFORMED_DATA_URL),
          dropped("input[0].content[0].image", IMAGE_TYPE_NOT_IN_AM),
          changed("input[0].content[1].file", MALFORMED_DATA_URL)]),
        ([{"type": "function_call_output", "call_id": "c1", "output": [image_part("data:image/png,AAAA")]}],
         [am_message([{"type": "tool_result", "tool_use_id": "c1"}])],
         [changed("input[0].output[0].image", MALFORMED_DATA_URL),
          dropped("input[0].output[0].image", IMAGE_TYPE_NOT_IN_AM)]),
    ],
)
def test_to_anthropic_degraded_values(items, messages, warnings):
    assert to_anthropic(or_request(items)) == (anthropic(messages), warnings)


def with_image(part):
    """A request sending `part` in a message and in a tool result."""
    return or_request([msg("user", [input_text("see"), part]), call(),
                       {"type": "function_call_output", "call_id": "c1", "output": [part]}])


def image_answered(content, tool_content):
    return anthropic([am_message([text("see"), *content]), am_message([tool_use()], "assistant"),
                      am_message([{"type": "tool_result", "tool_use_id": "c1", **tool_content}])])


# An image's data URL names its media type in any case, with parameters, or as image/jpg. A
# file of an image type is read by the same rule.
@pytest.mark.parametrize(
    "url, media_type",
    [
        ("data:IMAGE/PNG;base64,iVBORw0KGgo=", "image/png"),
        ("data:image/png;charset=x;base64,iVBORw0KGgo=", "image/png"),
        ("data:image/jpg;base64,/9j/4AAQ", "image/jpeg"),
        ("data:Image/JPG ;base64,/9j/4AAQ", "image/jpeg"),
        ("data:image/gif;base64,R0lGODlh", "image/gif"),
        ("data:image/webp;base64,UklGRg==", "image/webp"),
    ],
)
@pytest.mark.parametrize("kind", ["image", "file"])
def test_to_anthropic_image_media_types(url, media_type, kind):
    part = image_part(url) if kind == "image" else {"type": "input_file", "file_data": url}
    image = {"type": "image", "source": base64_source(media_type, url.split(";base64,")[1])}
    assert to_anthropic(with_image(part)) == (image_answered([image], {"content": [image]}), [])


# Anthropic reads jpeg, png, gif and webp images only: any other is dropped.
@pytest.mark.parametrize(
    "url",
    ["data:image/bmp;base64,Qk0=", "data:image/svg+xml;base64,PHN2Zy8+", "data:image/pngx;base64,iVBORw0KGgo=",
     "data:;base64,iVBORw0KGgo=", "data:application/pdf;base64,JVBE"],
)
def test_to_anthropic_image_types_anthropic_does_not_read(url):
    assert to_anthropic(with_image(image_part(url))) == (
        image_answered([], {}),
        [dropped("input[0].content[1].image", IMAGE_TYPE_NOT_IN_AM),
         dropped("input[2].output[0].image", IMAGE_TYPE_NOT_IN_AM)])


IMAGE_DATA_NOT_IN_AM = "image data is not base64; not supported in Anthropic"


# Anthropic reads image data as padded standard base64 only, as it does a file's: other data
# is dropped, and so is none.
@pytest.mark.parametrize("data", ["!!!", "iVBORw0KGgo", "iVBO Rw0KGg=", "iVBORw0KGg=\n", "iVBORw0K-_8=", ""])
def test_to_anthropic_image_data_not_base64(data):
    assert to_anthropic(with_image(image_part(f"data:image/png;base64,{data}"))) == (
        image_answered([], {}),
        [dropped("input[0].content[1].image", IMAGE_DATA_NOT_IN_AM),
         dropped("input[2].output[0].image", IMAGE_DATA_NOT_IN_AM)])


# A file of an image type without data is no image either, from a data URL or by its name,
# in a message and in a tool result.
@pytest.mark.parametrize("source", [OR, CC])
@pytest.mark.parametrize("file", [{"file_data": "data:image/png;base64,"}, {"file_data": "", "filename": "a.png"}])
def test_to_anthropic_image_files_without_data(source, file):
    if source == OR:
        request = with_image({"type": "input_file", **file})
    else:
        part = {"type": "file", "file": file}
        request = {"model": "m", "messages": [
            {"role": "user", "content": [{"type": "text", "text": "see"}, part]},
            {"role": "assistant", "tool_calls": [{"id": "c1", "type": "function",
                                                  "function": {"name": "f", "arguments": '{"x":1}'}}]},
            {"role": "tool", "tool_call_id": "c1", "content": [part]}]}
    assert convert(request, source, AM) == (
        image_answered([], {}),
        [dropped("input[0].content[1].file", IMAGE_DATA_NOT_IN_AM),
         dropped("input[2].output[0].file", IMAGE_DATA_NOT_IN_AM)])


# An image by URL is Anthropic's to fetch.
def test_to_anthropic_image_by_url():
    request = or_request([msg("user", [image_part("https://x/y.bmp")])])
    assert to_anthropic(request) == (
        anthropic([am_message([{"type": "image", "source": {"type": "url", "url": "https://x/y.bmp"}}])]), [])


# A file goes as text only when its data is padded standard base64 of well-formed UTF-8;
# an unnamed file that is not is of no kind Anthropic reads.
@pytest.mark.parametrize(
    "data, text_",
    [
        (base64.b64encode("a é € 😀 \x00 \uffff \U0010ffff".encode()).decode(),
         "a é € 😀 \x00 \uffff \U0010ffff"),
        (base64.b64encode(b"ab").decode(), "ab"),
        ("", ""),
        # Not UTF-8: a stray continuation byte, overlong forms, a surrogate, past U+10FFFF,
        # a cut sequence, a byte that never starts one.
        *[(base64.b64encode(bad).decode(), None) for bad in [
            b"\x80", b"\xc0\xaf", b"\xe0\x80\xaf", b"\xf0\x80\x80\xaf", b"\xed\xa0\x80",
            b"\xf4\x90\x80\x80", b"a\xf0\x9f\x98", b"\xff"]],
        # Not padded standard base64.
        *[(bad, None) for bad in ["aGk", "aGk==", "aG=k", "aGk=\n", "aG-k", "aGk===", "===="]],
    ],
)
def test_to_anthropic_text_files(data, text_):
    request = or_request([msg("user", [input_text("see"), {"type": "input_file", "file_data": data}])])
    if text_ is None:
        expected = (anthropic([am_message([text("see")])]),
                    [dropped("input[0].content[1].file", FILE_NOT_IN_AM)])
    else:
        expected = (anthropic([am_message([text("see"), {"type": "document", "source": text_source(text_)}])]), [])
    assert to_anthropic(request) == expected


ID_REPLACED = "tool call id has characters Anthropic does not accept; replaced"
ID_REPEATED = "tool call id repeats an earlier call's; replaced"
ID_EMPTY = "tool call id is empty; replaced"


def digest8(id_):
    return hashlib.sha256(id_.encode()).hexdigest()[:8]


def output(call_id):
    return {"type": "function_call_output", "call_id": call_id, "output": "ok"}


def answer(call_id):
    return {"type": "tool_result", "tool_use_id": call_id, "content": "ok"}


# Anthropic takes tool ids of letters, digits, "_" and "-" only. Another id is replaced, the
# same way at the call and at its result, never by an id another call of the request has; one
# warning per id, where it first appears.
@pytest.mark.parametrize(
    "ids, sent, warned",
    [
        (["functions.get_weather:0"], ["functions_get_weather_0"], [0]),
        # Two ids that differ only in characters Anthropic refuses stay two.
        (["a.b", "a:b"], ["a_b", f"a_b_{digest8('a:b')}"], [0, 1]),
        # Nor does a replacement take the id of another call, even one that comes later.
        (["a.b", "a_b"], [f"a_b_{digest8('a.b')}", "a_b"], [0]),
        (["", "call_1"], [digest8(""), "call_1"], [0]),
        (["функция", "toolu_01-A"], ["_______", "toolu_01-A"], [0]),
    ],
)
def test_to_anthropic_tool_ids(ids, sent, warned):
    items = [call(id_) for id_ in ids] + [output(id_) for id_ in ids]
    assert to_anthropic(or_request(items)) == (
        anthropic([am_message([tool_use(id_) for id_ in sent], "assistant"),
                   am_message([answer(id_) for id_ in sent])]),
        [changed(f"input[{i}].function_call.call_id", ID_EMPTY if ids[i] == "" else ID_REPLACED) for i in warned])


def test_to_anthropic_tool_id_collisions_need_more():
    # Ids chosen to be the first replacements of "a.b": the next one is taken.
    first = f"a_b_{digest8('a.b')}"
    items = [call("a.b"), call(first), call("a_b"), output("a.b"), output(first), output("a_b")]
    assert to_anthropic(or_request(items)) == (
        anthropic([am_message([tool_use(f"{first}_2"), tool_use(first), tool_use("a_b")], "assistant"),
                   am_message([answer(f"{first}_2"), answer(first), answer("a_b")])]),
        [changed("input[0].function_call.call_id", ID_REPLACED)])


# The result may come first; a client's tool search result answers its call by id too.
def test_to_anthropic_tool_ids_where_they_first_appear():
    items = [output("x.1"),
             {"type": "tool_search_call", "call_id": "s:1", "execution": "client", "arguments": {}},
             {"type": "tool_search_output", "call_id": "s:1", "execution": "client",
              "tools": [{"type": "function", "name": "g"}]},
             call("x.1")]
    assert to_anthropic(or_request(items)) == (
        anthropic([am_message([answer("x_1")]),
                   am_message([{"type": "server_tool_use", "id": "s_1", "name": "tool_search_tool_bm25", "input": {}}],
                              "assistant"),
                   am_message([{"type": "tool_result", "tool_use_id": "s_1",
                                "content": [{"type": "tool_reference", "tool_name": "g"}]}]),
                   am_message([tool_use("x_1")], "assistant")]),
        [changed("input[0].function_call_output.call_id", ID_REPLACED),
         changed("input[1].tool_search_call.call_id", ID_REPLACED)])


def ts_use(id, query="q"):
    return server_tool_use(id, "tool_search_tool_bm25", {"query": query})


def ts_found(id):
    return {"type": "tool_search_tool_result", "tool_use_id": id, "content": REFERENCES}


def ts_error(id, code="unavailable"):
    return {"type": "tool_search_tool_result", "tool_use_id": id,
            "content": {"type": "tool_search_tool_result_error", "error_code": code}}


def ts_call(**ids):
    return {"type": "tool_search_call", "arguments": {"query": "q"}, "execution": "server", **ids}


def ts_output(**ids):
    return {"type": "tool_search_output", "execution": "server", "tools": [{"type": "function", "name": "x"},
                                                                          {"type": "function", "name": "y"}], **ids}


# A tool search call's block is named by its call id, else its id, else its input
# position; an output without a call id answers the first call before it not yet
# answered. Each result stands after its call, in the assistant message.
@pytest.mark.parametrize(
    "items, blocks",
    [
        ([ts_call(id="i", call_id="c"), ts_output(id="o", call_id="c")], [ts_use("c"), ts_found("c")]),
        ([ts_call(id="i"), ts_output(call_id="i")], [ts_use("i"), ts_found("i")]),
        ([ts_call(id="i"), ts_output(id="o")], [ts_use("i"), ts_found("i")]),
        ([ts_call(), ts_output()], [ts_use("ts_1"), ts_found("ts_1")]),
        ([ts_call(id="a"), ts_call(id="b"), ts_output(), ts_output()], [ts_use("a"), ts_use("b"), ts_found("a"), ts_found("b")]),
        ([ts_call(id="a"), ts_call(id="b"), ts_output(call_id="b"), ts_output()],
         [ts_use("a"), ts_use("b"), ts_found("b"), ts_found("a")]),
        # A failed search is answered by the server's error; one in progress (a paused turn)
        # is left as it is; an output answering a failed search answers it alone.
        ([ts_call(id="i", status="incomplete")], [ts_use("i"), ts_error("i")]),
        ([ts_call(id="i", status="incomplete"), msg("assistant", "a")], [ts_use("i"), ts_error("i"), text("a")]),
        ([ts_call(id="i", status="in_progress")], [ts_use("i")]),
        ([ts_call(id="i", status="incomplete"), ts_output(call_id="i")], [ts_use("i"), ts_found("i")]),
        ([ts_call(id="i", status="incomplete"), ts_output()], [ts_use("i"), ts_found("i")]),
        ([ts_call(id="a", status="incomplete"), ts_call(id="b", status="incomplete"), ts_output(call_id="b")],
         [ts_use("a"), ts_error("a"), ts_use("b"), ts_found("b")]),
        # An output that names no call (a hosted search's) answers the first search before it
        # that ran, the one that failed only when none did.
        ([ts_call(id="a", status="incomplete"), ts_call(id="b"), ts_output()],
         [ts_use("a"), ts_error("a"), ts_use("b"), ts_found("b")]),
        ([ts_call(id="a"), ts_call(id="b", status="incomplete"), ts_call(id="c"), ts_output(), ts_output()],
         [ts_use("a"), ts_use("b"), ts_error("b"), ts_use("c"), ts_found("a"), ts_found("c")]),
    ],
)
def test_to_anthropic_tool_search_answers_its_call(items, blocks):
    assert to_anthropic(or_request([msg("user", "q"), *items])) == (
        anthropic([am_message("q"), am_message(blocks, "assistant")]), [])


# A tool loop's second turn from a Chat Completions client of a server that names its calls so.
def test_chat_to_anthropic_tool_ids():
    calls = [{"id": f"functions.get_weather:{i}", "type": "function",
              "function": {"name": "get_weather", "arguments": "{}"}} for i in range(2)]
    request = {"model": "m", "messages": [
        {"role": "user", "content": "q"}, {"role": "assistant", "content": None, "tool_calls": calls},
        *[{"role": "tool", "tool_call_id": c["id"], "content": "ok"} for c in calls]]}
    value, warnings = convert(request, CC, AM)
    assert value["messages"][1:] == [
        am_message([tool_use(f"functions_get_weather_{i}", {}, "get_weather") for i in range(2)], "assistant"),
        am_message([answer(f"functions_get_weather_{i}") for i in range(2)])]
    assert warnings == [changed(f"input[{i}].function_call.call_id", ID_REPLACED) for i in (1, 2)]


# Some servers number the calls of each answer afresh, so a loop's turns repeat "call_0".
# Each repeat gets a new id, which the results after it answer.
@pytest.mark.parametrize(
    "ids, sent, warned",
    [
        (["call_0"] * 3, ["call_0", f"call_0_{digest8('call_0')}", f"call_0_{digest8('call_0')}_2"],
         [(1, ID_REPEATED), (2, ID_REPEATED)]),
        (["functions.f:0"] * 2, ["functions_f_0", f"functions_f_0_{digest8('functions.f:0')}"],
         [(0, ID_REPLACED), (1, ID_REPEATED)]),
        (["call_0", "call_1"], ["call_0", "call_1"], []),
    ],
)
@pytest.mark.parametrize("source", [CC, OR])
def test_to_anthropic_repeated_tool_ids(source, ids, sent, warned):
    if source == CC:
        request = {"model": "m", "messages": [{"role": "user", "content": "q"}]}
        for id_ in ids:
            request["messages"] += [
                {"role": "assistant", "content": None,
                 "tool_calls": [{"id": id_, "type": "function", "function": {"name": "f", "arguments": "{}"}}]},
                {"role": "tool", "tool_call_id": id_, "content": "ok"}]
    else:
        steps = [(call(id_, arguments="{}"), output(id_)) for id_ in ids]
        request = or_request([msg("user", "q"), *(item_ for step in steps for item_ in step)])
    value, warnings = convert(request, source, AM)
    assert value["messages"][1:] == [
        message for id_ in sent for message in (am_message([tool_use(id_, {})], "assistant"), am_message([answer(id_)]))]
    assert warnings == [changed(f"input[{1 + 2 * turn}].function_call.call_id", text_) for turn, text_ in warned]


# Parallel calls may share an id too (an empty one, or "call_0" each). Each answer's results
# follow its calls in their order, and each result answers the earliest call of its id that
# no result answered yet: its own.
@pytest.mark.parametrize(
    "answers, sent, warned",
    [
        ([["call_0", "call_0"]], [["call_0", f"call_0_{digest8('call_0')}"]], [(2, ID_REPEATED)]),
        # From Chat Completions the first stage replaces an empty id, which Open Responses refuses.
        ([["", ""]], [[digest8(""), f"{digest8('')}_2"]],
         [({CC: "messages[1].tool_calls[0].id", OR: 1}, ID_EMPTY), ({CC: "messages[1].tool_calls[1].id", OR: 2}, ID_EMPTY)]),
        ([["call_0", "call_1", "call_0"]], [["call_0", "call_1", f"call_0_{digest8('call_0')}"]], [(3, ID_REPEATED)]),
        # A loop whose every answer numbers its calls from call_0.
        ([["call_0", "call_1"], ["call_0", "call_1"]],
         [["call_0", "call_1"], [f"call_0_{digest8('call_0')}", f"call_1_{digest8('call_1')}"]],
         [(5, ID_REPEATED), (6, ID_REPEATED)]),
    ],
)
@pytest.mark.parametrize("source", [CC, OR])
def test_to_anthropic_each_result_answers_its_own_call(source, answers, sent, warned):
    # The calls' arguments and the results' texts tell which result went to which call.
    if source == CC:
        request = {"model": "m", "messages": [{"role": "user", "content": "q"}]}
        for step, ids in enumerate(answers):
            request["messages"].append({"role": "assistant", "content": None, "tool_calls": [
                {"id": id_, "type": "function", "function": {"name": "f", "arguments": dumps({"n": f"{step}.{i}"})}}
                for i, id_ in enumerate(ids)]})
            request["messages"] += [{"role": "tool", "tool_call_id": id_, "content": f"r{step}.{i}"}
                                    for i, id_ in enumerate(ids)]
    else:
        items = [msg("user", "q")]
        for step, ids in enumerate(answers):
            items += [call(id_, arguments=dumps({"n": f"{step}.{i}"})) for i, id_ in enumerate(ids)]
            items += [{"type": "function_call_output", "call_id": id_, "output": f"r{step}.{i}"}
                      for i, id_ in enumerate(ids)]
        request = or_request(items)
    value, warnings = convert(request, source, AM)
    expected = []
    for step, ids in enumerate(sent):
        expected.append(am_message([tool_use(id_, {"n": f"{step}.{i}"}) for i, id_ in enumerate(ids)], "assistant"))
        expected.append(am_message([{"type": "tool_result", "tool_use_id": id_, "content": f"r{step}.{i}"}
                                    for i, id_ in enumerate(ids)]))
    assert value["messages"][1:] == expected
    at_source = [at[source] if isinstance(at, dict) else at for at, _ in warned]
    assert warnings == [changed(at if isinstance(at, str) else f"input[{at}].function_call.call_id", text_)
                        for at, (_, text_) in zip(at_source, warned, strict=True)]


# A result answers a call of its own turn: of the unanswered calls of its id before it, the
# earliest in the latest assistant turn that holds any. A call the user walked away from
# keeps no result of a later call of its id (Anthropic refuses the request for the call left
# unanswered, as it would have anyway).
@pytest.mark.parametrize("source", [CC, OR])
def test_to_anthropic_results_answer_their_own_turn(source):
    calls = [("c0", {"city": "Paris"}), ("c0", {"city": "Rome"})]
    if source == CC:
        def assistant(id_, arguments):
            return {"role": "assistant", "content": None, "tool_calls": [
                {"id": id_, "type": "function", "function": {"name": "f", "arguments": dumps(arguments)}}]}
        request = {"model": "m", "messages": [
            {"role": "user", "content": "q"}, assistant(*calls[0]), {"role": "user", "content": "Rome instead"},
            assistant(*calls[1]), {"role": "tool", "tool_call_id": "c0", "content": "Rome: rain"}]}
    else:
        request = or_request([msg("user", "q"), call("c0", arguments=dumps(calls[0][1])), msg("user", "Rome instead"),
                              call("c0", arguments=dumps(calls[1][1])),
                              {"type": "function_call_output", "call_id": "c0", "output": "Rome: rain"}])
    env = json.loads(v.convert_request_json_str(dumps(request), source, AM))
    again = f"c0_{digest8('c0')}"
    assert env["value"]["messages"][1:] == [
        am_message([tool_use("c0", {"city": "Paris"})], "assistant"), am_message("Rome instead"),
        am_message([tool_use(again, {"city": "Rome"})], "assistant"),
        am_message([{"type": "tool_result", "tool_use_id": again, "content": "Rome: rain"}])]
    assert env["warnings"] == [changed("input[3].function_call.call_id", ID_REPEATED)]


# A search that failed, a function step, then a search of the same id that ran: its output
# answers the search of its own turn, and the failed one gets the server's error.
def test_to_anthropic_tool_search_answers_its_own_turn():
    items = [msg("user", "q"), ts_call(call_id="ts_1", status="incomplete"), call("f1"), output("f1"),
             ts_call(call_id="ts_1"), ts_output(call_id="ts_1")]
    again = f"ts_1_{digest8('ts_1')}"
    assert to_anthropic(or_request(items)) == (
        anthropic([am_message("q"), am_message([ts_use("ts_1"), ts_error("ts_1"), tool_use("f1")], "assistant"),
                   am_message([answer("f1")]), am_message([ts_use(again), ts_found(again)], "assistant")]),
        [changed("input[4].tool_search_call.call_id", ID_REPEATED)])


CLIENT_SEARCH = {"type": "tool_search_call", "call_id": "s1", "execution": "client", "arguments": {}}
CLIENT_FOUND = {"type": "tool_search_output", "call_id": "s1", "execution": "client",
                "tools": [{"type": "function", "name": "g"}]}
S1_AGAIN = f"s1_{digest8('s1')}"


def search_use(id_):
    return {"type": "server_tool_use", "id": id_, "name": "tool_search_tool_bm25", "input": {}}


def search_found(id_):
    return {"type": "tool_result", "tool_use_id": id_, "content": [{"type": "tool_reference", "tool_name": "g"}]}


# A function call and a tool search of one id still get two ids, and each output answers
# the call of its own kind, in whichever order they come.
@pytest.mark.parametrize(
    "items, uses, results, warned",
    [
        ([call("s1"), CLIENT_SEARCH, output("s1"), CLIENT_FOUND], [tool_use("s1"), search_use(S1_AGAIN)],
         [answer("s1"), search_found(S1_AGAIN)], "input[2].tool_search_call.call_id"),
        ([call("s1"), CLIENT_SEARCH, CLIENT_FOUND, output("s1")], [tool_use("s1"), search_use(S1_AGAIN)],
         [search_found(S1_AGAIN), answer("s1")], "input[2].tool_search_call.call_id"),
        ([CLIENT_SEARCH, call("s1"), CLIENT_FOUND, output("s1")], [search_use("s1"), tool_use(S1_AGAIN)],
         [search_found("s1"), answer(S1_AGAIN)], "input[2].function_call.call_id"),
    ],
)
def test_to_anthropic_outputs_answer_calls_of_their_kind(items, uses, results, warned):
    assert to_anthropic(or_request([msg("user", "q"), *items])) == (
        anthropic([am_message("q"), am_message(uses, "assistant"), am_message(results)]),
        [changed(warned, ID_REPEATED)])


# Tool searches pair the same way: an output without a call id answers the first call not
# yet answered, one with a call id the earliest unanswered call of that id.
def test_to_anthropic_tool_searches_of_one_id():
    items = [ts_call(call_id="a"), ts_call(call_id="a"), ts_call(call_id="b"),
             ts_output(call_id="a"), ts_output(), ts_output()]
    repeated = f"a_{digest8('a')}"
    assert to_anthropic(or_request([msg("user", "q"), *items])) == (
        anthropic([am_message("q"), am_message([ts_use("a"), ts_use(repeated), ts_use("b"),
                                                ts_found("a"), ts_found(repeated), ts_found("b")], "assistant")]),
        [changed("input[2].tool_search_call.call_id", ID_REPEATED)])


# A tool search call is a call like any other: its id is not one an earlier call had.
def test_to_anthropic_tool_search_ids_are_unique_too():
    search = {"type": "tool_search_call", "call_id": "s1", "execution": "client", "arguments": {}}
    found = {"type": "tool_search_output", "call_id": "s1", "execution": "client",
             "tools": [{"type": "function", "name": "g"}]}
    sent = f"s1_{digest8('s1')}"
    assert to_anthropic(or_request([call("s1"), output("s1"), search, found])) == (
        anthropic([am_message([tool_use("s1")], "assistant"), am_message([answer("s1")]),
                   am_message([{"type": "server_tool_use", "id": sent, "name": "tool_search_tool_bm25", "input": {}}],
                              "assistant"),
                   am_message([{"type": "tool_result", "tool_use_id": sent,
                                "content": [{"type": "tool_reference", "tool_name": "g"}]}])]),
        [changed("input[2].tool_search_call.call_id", ID_REPEATED)])


OPUS = "claude-opus-4-8"


def reasoning_item(summary=None, encrypted=None):
    item_ = {"type": "reasoning", "summary": [{"type": "summary_text", "text": summary}] if summary else []}
    if encrypted is not None:
        item_["encrypted_content"] = encrypted
    return item_


THINKING = {"type": "thinking", "thinking": "t", "signature": "S"}
REDACTED = {"type": "redacted_thinking", "data": "R"}


@pytest.mark.parametrize(
    "items, messages, system, warnings",
    [
        # Kept where it stands: after a user turn, last or before an assistant turn.
        ([msg("user", "hi"), msg("system", "s")], [am_message("hi"), am_message("s", "system")], None, []),
        ([msg("user", "hi"), msg("system", "s"), msg("developer", [{"type": "input_text", "text": "t"}]),
          msg("assistant", "a")],
         [am_message("hi"), am_message([text("s"), text("t")], "system"), am_message("a", "assistant")], None, []),
        # After a server tool call too.
        ([{"type": "tool_search_call", "call_id": "t", "arguments": {}}, msg("system", "s")],
         [am_message([{"type": "server_tool_use", "id": "t", "name": "tool_search_tool_bm25", "input": {}}], "assistant"),
          am_message("s", "system")], None, []),
        # Before a user turn it is hoisted, and the two user turns become one.
        ([msg("user", "a"), msg("system", "s"), msg("user", "b")], [am_message([text("a"), text("b")])], "s",
         [changed("messages", BAD_PLACEMENT)]),
        ([msg("user", "a"), msg("assistant", "b"), msg("system", "s"), msg("system", [image_part("u")])],
         [am_message("a"), am_message("b", "assistant")], "s",
         [dropped("input[3].content[0].image", "images are not representable in an Anthropic system message"),
          dropped("input[3].content", "mid-conversation system message had no representable text"),
          changed("messages", BAD_PLACEMENT)]),
        # Two assistant turns joined around a hoisted system message: thinking still first.
        ([msg("user", "hi"), msg("assistant", "a"), msg("system", "s"), reasoning_item("t", "S")],
         [am_message("hi"), am_message([THINKING, text("a")], "assistant")], "s", [changed("messages", BAD_PLACEMENT)]),
        # One turn out of three, each hoisting seen from the turn joined so far.
        ([msg("user", "hi"), msg("assistant", "a"), msg("system", "s"), reasoning_item("t", "S"), msg("system", "r"),
          msg("assistant", "b")],
         [am_message("hi"), am_message([THINKING, text("a"), text("b")], "assistant")], [text("s"), text("r")],
         [changed("messages", BAD_PLACEMENT)] * 2),
        ([msg("user", "hi"), msg("assistant", "a"), msg("system", "s"),
          {"type": "tool_search_call", "call_id": "t", "arguments": {}}, msg("system", "r"), msg("assistant", "b")],
         [am_message("hi"),
          am_message([text("a"), {"type": "server_tool_use", "id": "t", "name": "tool_search_tool_bm25", "input": {}}],
                     "assistant"),
          am_message("r", "system"), am_message("b", "assistant")], "s", [changed("messages", BAD_PLACEMENT)]),
        # A first instruction is the system prompt, before the conversation starts.
        ([msg("developer", "d"), msg("user", "hi"), msg("system", "s")],
         [am_message("hi"), am_message("s", "system")], "d", []),
    ],
)
def test_to_anthropic_mid_conversation_system(items, messages, system, warnings):
    expected = anthropic(messages, model=OPUS)
    if system is not None:
        expected["system"] = system
    assert to_anthropic(or_request(items, model=OPUS)) == (expected, warnings)


def test_to_anthropic_thinking_comes_first():
    items = [msg("assistant", "a"), call(), reasoning_item("t", "S"), reasoning_item(encrypted="R"),
             {"type": "function_call_output", "call_id": "c1", "output": "done"},
             msg("assistant", "b"), reasoning_item(encrypted="R")]
    assert to_anthropic(or_request(items)) == (anthropic([
        am_message([THINKING, REDACTED, text("a"), tool_use()], "assistant"),
        am_message([{"type": "tool_result", "tool_use_id": "c1", "content": "done"}]),
        am_message([REDACTED, text("b")], "assistant")]), [])


def test_to_anthropic_instructions_come_first():
    request = or_request([msg("developer", "d"), msg("user", "hi")], instructions="i")
    assert to_anthropic(request) == (
        anthropic(system=[{"type": "text", "text": "i"}, {"type": "text", "text": "d"}]), [])


def test_to_anthropic_strips_reasoning_but_keeps_its_place():
    items = [{"type": "reasoning", "summary": [{"type": "summary_text", "text": "a"}], "encrypted_content": "E"},
             msg("developer", "d"), msg("user", "hi")]
    assert to_anthropic(or_request(items), STRIP) == (
        anthropic(system="d"), [changed("input[1].role", HOISTED)])


def test_to_anthropic_warning_order():
    request = or_request(
        [msg("user", "a"), call(arguments="x"), msg("system", "s"), output("c1")],
        model=OPUS,
        tools=[{"type": "custom", "name": "c"}],
        tool_choice={"type": "function"},
        reasoning={"effort": "minimal"},
        text={"verbosity": "high"},
        service_tier="flex",
        store=False,
    )
    value, warnings = to_anthropic(request)
    assert [w["field"] for w in warnings] == [
        "input[1].function_call.arguments", "messages", "custom_tool", "tool_choice",
        "reasoning.effort", "thinking", "text.verbosity", "service_tier", "store"]


# ---- Anthropic -> Open Responses ----


def from_anthropic(request, config=None):
    return convert(request, AM, OR, config)


def responses(input_, **fields):
    return {"model": "m", "input": input_, "max_output_tokens": 1024, **fields}


def item(role, content):
    return {"type": "message", "role": role, "content": content}


def fc(call_id="c1", name="f", arguments='{"x":1}'):
    return {"type": "function_call", "call_id": call_id, "name": name, "arguments": arguments}


def input_text(t):
    return {"type": "input_text", "text": t}


def output_text(t):
    return {"type": "output_text", "text": t, "annotations": [], "logprobs": []}


def tool_result(content=None, id="c1"):
    block = {"type": "tool_result", "tool_use_id": id}
    if content is not None:
        block["content"] = content
    return block


def web_search_result(id, content):
    return {"type": "web_search_tool_result", "tool_use_id": id, "content": content}


def tool_search_result(id, content):
    return {"type": "tool_search_tool_result", "tool_use_id": id, "content": content}


@pytest.mark.parametrize(
    "messages, fields, input_, warnings",
    [
        ([am_message("hi")], {"system": "s"}, [item("developer", "s"), item("user", "hi")], []),
        ([], {"system": [{"type": "text", "text": "a", "cache_control": {"type": "ephemeral"}},
                         {"type": "note", "text": "b"}, {"type": "text", "text": ""}]},
         [item("developer", "a"), item("developer", "b"), item("developer", "")],
         [changed("system[1].type", "unknown Anthropic system block type 'note' treated as developer text")]),
        ([am_message([text("a"), tool_use(input={"b": 1, "a": 2})], "assistant")], {},
         [item("assistant", "a"), fc(arguments='{"a":2,"b":1}')], []),
        ([am_message([text("a"), text("b")], "assistant"), am_message([text("c"), text("d")]),
          am_message([text("e")], "system")], {},
         [item("assistant", [output_text("a"), output_text("b")]), item("user", [input_text("c"), input_text("d")]),
          item("system", "e")], []),
        ([am_message([text("a"), tool_use("c1"), text("b"), tool_use("c2")], "assistant")], {},
         [item("assistant", "a"), fc("c1"), item("assistant", "b"), fc("c2")], []),
        ([am_message([tool_result()])], {}, [{"type": "function_call_output", "call_id": "c1", "output": ""}], []),
        ([am_message([tool_result("done"), tool_result([], "c2"), tool_result([
            {"type": "tool_reference", "tool_name": "g"}, text("r"),
            {"type": "image", "source": base64_source("image/png", "AAAA")},
            {"type": "search_result", "source": "s", "title": "T", "content": [{"text": "a"}, {"text": "b"}]}], "c3")])], {},
         [{"type": "function_call_output", "call_id": "c1", "output": "done"},
          {"type": "function_call_output", "call_id": "c2", "output": ""},
          {"type": "function_call_output", "call_id": "c3", "output": [
              input_text("r"), {"type": "input_image", "image_url": "data:image/png;base64,AAAA"},
              input_text("T\na\nb")]},
          {"type": "tool_search_output", "call_id": "c3", "execution": "client", "status": "completed",
           "tools": [{"type": "function", "name": "g"}]}], []),
        # A failed call says that its failure is lost; a false flag loses nothing.
        ([am_message([tool_use("c1"), tool_use("c2")], "assistant"),
          am_message([{**tool_result("boom"), "is_error": True}, {**tool_result("ok", "c2"), "is_error": False}])], {},
         [fc("c1"), fc("c2"), {"type": "function_call_output", "call_id": "c1", "output": "boom"},
          {"type": "function_call_output", "call_id": "c2", "output": "ok"}],
         [dropped("messages[1].tool_result.is_error", NOT_IN_OR)]),
        # Parts of a message; inline documents become data URLs.
        ([am_message([
            {"type": "image", "source": {"type": "url", "url": "https://x/y.png"}},
            {"type": "document", "source": base64_source("application/pdf", "JVBE"), "title": "a.pdf",
             "context": "c", "citations": {"enabled": True}},
            {"type": "document", "source": {"type": "text", "media_type": "text/plain", "data": "hello"}},
            {"type": "document", "source": {"type": "url", "url": "https://x/a.pdf"}},
            {"type": "document", "source": {"type": "content", "content": [text("a"), text("b")]}, "title": "t"},
            {"type": "search_result", "source": "s", "title": "T", "content": []}])], {},
         [item("user", [
             {"type": "input_image", "image_url": "https://x/y.png"},
             {"type": "input_file", "filename": "a.pdf", "file_data": "data:application/pdf;base64,JVBE"},
             {"type": "input_file", "file_data": "data:text/plain;base64,aGVsbG8="},
             {"type": "input_file", "file_url": "https://x/a.pdf"},
             input_text("a\nb"), input_text("T")])], []),
        ([am_message([{"type": "image", "source": base64_source("image/png", "AAAA")}])], {},
         [item("user", [{"type": "input_image", "image_url": "data:image/png;base64,AAAA"}])], []),
        # Thinking. Unsigned thinking (another provider's reasoning, as this module writes
        # it) has no encrypted content: an upstream would try to decrypt an empty one.
        ([am_message([{"type": "thinking", "thinking": "t", "signature": "S"},
                      {"type": "redacted_thinking", "data": "R"},
                      {"type": "thinking", "thinking": "u", "signature": ""}], "assistant")], {},
         [{"type": "reasoning", "summary": [{"type": "summary_text", "text": "t"}], "encrypted_content": "S"},
          {"type": "reasoning", "summary": [], "encrypted_content": "R"},
          {"type": "reasoning", "summary": [{"type": "summary_text", "text": "u"}]}], []),
        # Web search: the query of the call that the result answers.
        ([am_message([server_tool_use("s1")], "assistant"),
          am_message([web_search_result("s1", [{**PAGE, "title": "T", "encrypted_content": "E", "page_age": "1d"}])],
                     "assistant")], {},
         [search_call("s1", query="q", sources=["https://a"])],
         [dropped("messages[1].web_search_result.title", NOT_IN_OR),
          dropped("messages[1].web_search_result.encrypted_content", NOT_IN_OR),
          dropped("messages[1].web_search_result.page_age", NOT_IN_OR)]),
        # Searches run in parallel: each result answers the call it names.
        ([am_message([server_tool_use("s1", input={"query": "a"}), server_tool_use("s2", input={"query": "b"})], "assistant"),
          am_message([web_search_result("s1", [PAGE]), web_search_result("s2", [PAGE])], "assistant")], {},
         [search_call("s1", query="a", sources=["https://a"]), search_call("s2", query="b", sources=["https://a"])], []),
        ([am_message([server_tool_use("s1"), web_search_result("s2", [PAGE])], "assistant")], {},
         [search_call("s2", sources=["https://a"]), search_call("s1", "in_progress", "q")], []),
        # A failed search: the lone error object, or an error entry among the results.
        ([am_message([server_tool_use("s1"), web_search_result("s1", {"type": "web_search_tool_result_error", "error_code": "unavailable"}),
                      web_search_result("s2", [PAGE, {"type": "web_search_tool_result_error", "error_code": "x"}])],
                     "assistant")], {},
         [search_call("s1", "failed", "q"), search_call("s2", "failed")], []),
        # Calls never answered are still in flight, after everything else.
        ([am_message([server_tool_use("s1", input={"query": 3}), server_tool_use("s2"),
                      server_tool_use("t1", "tool_search_tool_regex", {"q": 1}), text("a")], "assistant"),
          am_message("b")], {},
         [item("assistant", "a"), item("user", "b"), search_call("s1", "in_progress"), search_call("s2", "in_progress", "q"),
          tool_search_call("t1", {"q": 1}, "in_progress")], []),
        ([am_message([server_tool_use("w", "web_fetch", {}), server_tool_use("t", "tool_search_tool", {})], "assistant")], {},
         [tool_search_call("t", {}, "in_progress")],
         [dropped("messages[0].server_tool_use", "unsupported server tool 'web_fetch'")]),
        # Tool search: the held call of the id the result names, else one of the result's
        # own id with empty arguments (as whole responses and streams build it).
        ([am_message([server_tool_use("t1", "tool_search_tool_bm25", {"q": 1}), tool_search_result("t1", REFERENCES)],
                     "assistant")], {},
         [tool_search_call("t1", {"q": 1}),
          {"type": "tool_search_output", "call_id": "t1", "execution": "server", "status": "completed",
           "tools": [{"type": "function", "name": "x"}, {"type": "function", "name": "y"}]}], []),
        ([am_message([tool_search_result("t2", {"type": "tool_search_tool_result_error", "error_code": "too_many_requests",
                                                "error_message": "m"})], "assistant")], {},
         [tool_search_call("t2", {}, "incomplete")],
         [changed("messages[0].tool_search_tool_result", "tool_search_tool_result error: too_many_requests")]),
    ],
)
def test_from_anthropic_messages(messages, fields, input_, warnings):
    assert from_anthropic(am_request(messages, **fields)) == (responses(input_), warnings)


EMPTY_ID = digest8("")


def call_output(call_id, output="ok"):
    return {"type": "function_call_output", "call_id": call_id, "output": output}


# Open Responses refuses an empty call id. A tool_use block's is replaced, anew for each call,
# and the tool_result answering it (of the unanswered calls of its id, the earliest in the
# latest turn that holds any) gets the same, as does the tool search output that its tool
# references give; a result that answers no call gets one of its own. No replacement is an
# id of the request, even a later one.
@pytest.mark.parametrize(
    "messages, input_, warnings",
    [
        ([am_message("q"), am_message([tool_use("")], "assistant"), am_message([tool_result("ok", "")])],
         [item("user", "q"), fc(EMPTY_ID), call_output(EMPTY_ID)],
         [changed("messages[1].tool_use.id", ID_EMPTY)]),
        ([am_message([tool_use(""), tool_use("")], "assistant"),
          am_message([tool_result("a", ""), tool_result([{"type": "tool_reference", "tool_name": "g"}], "")])],
         [fc(EMPTY_ID), fc(f"{EMPTY_ID}_2"), call_output(EMPTY_ID, "a"), call_output(f"{EMPTY_ID}_2", ""),
          {"type": "tool_search_output", "call_id": f"{EMPTY_ID}_2", "execution": "client", "status": "completed",
           "tools": [{"type": "function", "name": "g"}]}],
         [changed("messages[0].tool_use.id", ID_EMPTY)] * 2),
        ([am_message([tool_result("a", "")])], [call_output(EMPTY_ID, "a")],
         [changed("messages[0].tool_result.tool_use_id", ID_EMPTY)]),
        # A later turn's call takes its own turn's result; the call left unanswered keeps its id.
        ([am_message([tool_use("")], "assistant"), am_message("q"), am_message([tool_use(EMPTY_ID)], "assistant"),
          am_message([tool_use("")], "assistant"), am_message([tool_result("b", "")])],
         [fc(f"{EMPTY_ID}_2"), item("user", "q"), fc(EMPTY_ID), fc(f"{EMPTY_ID}_3"), call_output(f"{EMPTY_ID}_3", "b")],
         [changed("messages[0].tool_use.id", ID_EMPTY), changed("messages[3].tool_use.id", ID_EMPTY)]),
    ],
)
def test_from_anthropic_empty_tool_ids(messages, input_, warnings):
    value, got = from_anthropic(am_request(messages))
    assert (value, got) == (responses(input_), warnings)
    # The schema knows no tool search items.
    value["input"] = [i for i in value["input"] if i["type"] != "tool_search_output"]
    assert open_responses_schema_errors(value) == []


# Through the hub into Chat Completions, a call and its result keep one id.
def test_anthropic_to_chat_empty_tool_ids_stay_paired():
    request = am_request([am_message([tool_use(""), tool_use("")], "assistant"),
                          am_message([tool_result("a", ""), tool_result("b", "")])])
    calls = [{"type": "function", "id": id_, "function": {"name": "f", "arguments": '{"x":1}'}}
             for id_ in [EMPTY_ID, f"{EMPTY_ID}_2"]]
    assert convert(request, AM, CC) == (
        {"model": "m", "max_completion_tokens": 1024, "messages": [
            {"role": "assistant", "tool_calls": calls},
            {"role": "tool", "tool_call_id": EMPTY_ID, "content": "a"},
            {"role": "tool", "tool_call_id": f"{EMPTY_ID}_2", "content": "b"}]},
        [changed("messages[0].tool_use.id", ID_EMPTY)] * 2)


# Many searches open at once, some ids held twice: each result answers the earliest held
# call of its id, whatever order the results come in; the rest stay in flight in the order
# they were called.
def test_from_anthropic_many_searches_answered_by_id():
    web = [(f"s{i % 70}", f"q{i}") for i in range(100)]
    tools = [(f"t{i % 60}", {"n": i}) for i in range(80)]
    calls = [*(server_tool_use(id, input={"query": q}) for id, q in web),
             *(server_tool_use(id, "tool_search_tool_bm25", args) for id, args in tools)]
    web_answered = [f"s{i}" for i in [*range(69, 9, -1), 3, 3, 3, 99]]
    tools_answered = [f"t{i}" for i in [*range(0, 60, 2), 1, 1, 1]]
    results = [*(web_search_result(id, [PAGE]) for id in web_answered),
               *(tool_search_result(id, REFERENCES) for id in tools_answered)]
    items = []
    for id in web_answered:
        held = next((call for call in web if call[0] == id), None)
        if held:
            web.remove(held)
        items.append(search_call(id, query=held and held[1], sources=["https://a"]))
    for id in tools_answered:
        held = next((call for call in tools if call[0] == id), None)
        if held:
            tools.remove(held)
        items += [tool_search_call(id, held[1] if held else {}),
                  {"type": "tool_search_output", "call_id": id, "execution": "server", "status": "completed",
                   "tools": [{"type": "function", "name": "x"}, {"type": "function", "name": "y"}]}]
    items += [search_call(id, "in_progress", q) for id, q in web]
    items += [tool_search_call(id, args, "in_progress") for id, args in tools]
    assert (len(web), len(tools)) == (38, 48)
    request = am_request([am_message(calls, "assistant"), am_message(results, "assistant")])
    assert from_anthropic(request) == (responses(items), [])


def test_from_anthropic_strips_encrypted_reasoning():
    request = am_request([am_message([{"type": "thinking", "thinking": "t", "signature": "S"},
                                      {"type": "redacted_thinking", "data": "R"}, text("a")], "assistant")])
    assert from_anthropic(request, STRIP) == (
        responses([{"type": "reasoning", "summary": [{"type": "summary_text", "text": "t"}]},
                   item("assistant", "a")]), [])


MAX_EFFORT = changed("output_config.effort", "Anthropic max effort has no exact Open Responses equivalent; mapped to xhigh")
BOTH_EFFORTS = changed("output_config.effort", "both output_config.effort and thinking are present; using output_config.effort")
TOO_FEW_TOKENS = changed("max_tokens", "max_tokens is too small for reasoning; defaulting effort to medium")


def enabled(budget, **more):
    return {"type": "enabled", "budget_tokens": budget, **more}


@pytest.mark.parametrize(
    "max_tokens, fields, reasoning, warnings",
    [
        (4096, {"thinking": enabled(1024)}, {"effort": "medium", "summary": "auto"}, []),
        (10000, {"thinking": enabled(500)}, {"effort": "minimal", "summary": "auto"}, []),
        (10000, {"thinking": enabled(501)}, {"effort": "low", "summary": "auto"}, []),
        (1000, {"thinking": enabled(900, display="omitted")}, {"effort": "xhigh"}, []),
        (1000, {"thinking": enabled(800, display="summarized")}, {"effort": "xhigh", "summary": "auto"}, []),
        (1, {"thinking": enabled(1024)}, {"effort": "medium", "summary": "auto"}, [TOO_FEW_TOKENS]),
        (0, {"thinking": enabled(0)}, {"effort": "medium", "summary": "auto"}, [TOO_FEW_TOKENS]),
        (1024, {"output_config": {"effort": "max"}}, {"effort": "xhigh"}, [MAX_EFFORT]),
        (1024, {"output_config": {"effort": "max"}, "thinking": enabled(100)}, {"effort": "xhigh", "summary": "auto"},
         [MAX_EFFORT, BOTH_EFFORTS]),
        (4096, {"output_config": {"effort": "low"}, "thinking": enabled(4000)}, {"effort": "low", "summary": "auto"},
         [BOTH_EFFORTS]),
        (1024, {"thinking": {"type": "disabled"}}, None, []),
        (1024, {"thinking": {"type": "disabled"}, "output_config": {"effort": "high"}}, {"effort": "high"}, []),
        (1024, {"thinking": {"type": "adaptive", "display": "omitted"}}, {}, []),
        (1024, {"thinking": {"type": "adaptive"}, "output_config": {"effort": "medium"}},
         {"effort": "medium", "summary": "auto"}, []),
    ],
)
def test_from_anthropic_reasoning(max_tokens, fields, reasoning, warnings):
    expected = responses([], max_output_tokens=max_tokens)
    if reasoning is not None:
        expected["reasoning"] = reasoning
    assert from_anthropic(am_request(max_tokens=max_tokens, **fields)) == (expected, warnings)


@pytest.mark.parametrize(
    "fields, expected, warnings",
    [
        ({"temperature": 0.2, "top_p": 0.5, "stream": True}, {"temperature": 0.2, "top_p": 0.5, "stream": True}, []),
        ({"tools": [{"name": "f", "description": "d", "input_schema": {"type": "object"}, "strict": True,
                     "cache_control": {"type": "ephemeral"}, "type": "custom", "defer_loading": True},
                    {"type": "web_search_20260209", "name": "web_search", "blocked_domains": ["a"], "max_uses": 3},
                    {"type": "code_execution_20250825", "name": "code_execution"}]},
         {"tools": [{"type": "function", "name": "f", "description": "d", "parameters": {"type": "object"},
                     "strict": True, "defer_loading": True}, {"type": "web_search"}]},
         [dropped("blocked_domains", NOT_IN_OR), dropped("max_uses", NOT_IN_OR), dropped("tools[2]", NOT_IN_OR)]),
        ({"tools": [{"type": "web_search", "user_location": {"type": 1, "city": "c", "region": 2},
                     "allowed_domains": ["a", 1, "b"], "blocked_domains": [], "allowed_callers": None,
                     "cache_control": None},
                    {"type": "web_search", "user_location": "x", "allowed_domains": [1]},
                    {"type": "tool_search_tool_regex_20251119", "name": "t"}, {"name": "x", "type": 5}, ["web_search"]]},
         {"tools": [{"type": "web_search", "user_location": {"type": "approximate", "city": "c"},
                     "filters": {"allowed_domains": ["a", "b"]}}, {"type": "web_search"},
                    {"type": "tool_search", "execution": "server"}]},
         [dropped("allowed_callers", NOT_IN_OR), dropped("cache_control", NOT_IN_OR), dropped("tools[3]", NOT_IN_OR),
          dropped("tools[4]", NOT_IN_OR)]),
        # Server tools the hub has no tool for, and an entry without a schema.
        ({"tools": [{"type": "bash_20250124", "name": "bash"},
                    {"type": "text_editor_20250728", "name": "str_replace_based_edit_tool"},
                    {"name": "f", "input_schema": {}},
                    {"type": "code_execution_20250825", "name": "code_execution"},
                    {"type": "web_fetch_20250910", "name": "web_fetch"},
                    {"type": "computer_toolset_20260801"}, {"name": "g"}]},
         {"tools": [{"type": "function", "name": "f", "parameters": {}, "strict": False}]},
         [dropped(f"tools[{i}]", NOT_IN_OR) for i in [0, 1, 3, 4, 5, 6]]),
        # No list is sent for no tool.
        ({"tools": []}, {}, []),
        # Only a choice that turns parallel tool use off has something to say.
        ({"tool_choice": {"type": "any", "disable_parallel_tool_use": True}, "tools": [AM_F]},
         {"tool_choice": "required", "parallel_tool_calls": False, "tools": [OR_F]}, []),
        ({"tool_choice": {"type": "auto", "disable_parallel_tool_use": True}, "tools": [AM_F]},
         {"tool_choice": "auto", "parallel_tool_calls": False, "tools": [OR_F]}, []),
        ({"tool_choice": {"type": "tool", "name": "f", "disable_parallel_tool_use": True}, "tools": [AM_F]},
         {"tool_choice": {"type": "function", "name": "f"}, "parallel_tool_calls": False, "tools": [OR_F]},
         []),
        ({"tool_choice": {"type": "any", "disable_parallel_tool_use": False}, "tools": [AM_F]},
         {"tool_choice": "required", "tools": [OR_F]}, []),
        # A choice that makes the model call a tool needs one; what it says of parallel calls stays.
        ({"tool_choice": {"type": "any", "disable_parallel_tool_use": True}}, {"parallel_tool_calls": False},
         [NO_TOOLS_LEFT]),
        ({"tool_choice": {"type": "auto"}, "tools": [AM_F]}, {"tool_choice": "auto", "tools": [OR_F]}, []),
        ({"tool_choice": {"type": "none"}, "tools": [AM_F]}, {"tool_choice": "none", "tools": [OR_F]}, []),
        ({"tool_choice": {"type": "none", "disable_parallel_tool_use": True}, "tools": [AM_F]},
         {"tool_choice": "none", "tools": [OR_F]}, []),
        ({"tool_choice": {"type": "tool", "name": "f"}, "tools": [AM_F]},
         {"tool_choice": {"type": "function", "name": "f"}, "tools": [OR_F]}, []),
        ({"cache_control": {"type": "ephemeral", "ttl": "1h"}}, {"prompt_cache_retention": "24h"}, []),
        ({"cache_control": {"type": "other", "ttl": "1h"}}, {"prompt_cache_retention": "24h"}, []),
        ({"cache_control": {"type": "ephemeral", "ttl": "5m"}}, {}, []),
        ({"output_config": {"format": {"type": "json_schema", "schema": {"type": "object"}}}},
         {"text": {"format": {"type": "json_schema", "name": "json_schema", "schema": {"type": "object"}}}}, []),
        # What a request asks for, and what a response reports.
        ({"service_tier": "standard_only"}, {"service_tier": "default"}, []),
        ({"service_tier": "auto"}, {"service_tier": "auto"}, []),
        ({"service_tier": "standard"}, {"service_tier": "default"}, []),
        ({"service_tier": "priority"}, {"service_tier": "priority"}, []),
        ({"service_tier": "flex"}, {"service_tier": "flex"}, []),
        ({"service_tier": "Flex"}, {}, [dropped("service_tier", "unknown Anthropic service_tier 'Flex'")]),
        ({"top_k": 0, "stop_sequences": [], "container": "c", "inference_geo": "us", "metadata": {},
          "service_tier": "x"}, {},
         [dropped("service_tier", "unknown Anthropic service_tier 'x'"), dropped("top_k", NOT_IN_OR),
          dropped("stop_sequences", NOT_IN_OR), dropped("container", NOT_IN_OR), dropped("inference_geo", NOT_IN_OR),
          dropped("metadata", "Anthropic metadata structure differs")]),
    ],
)
def test_from_anthropic_settings(fields, expected, warnings):
    assert from_anthropic(am_request(**fields)) == (responses([], **expected), warnings)


# A client tool is loose unless it says otherwise, and so it stays in Open Responses, where a
# function tool without strict is strict.
@pytest.mark.parametrize("strict", [None, False, True])
def test_from_anthropic_tools_stay_loose(strict):
    tool = {**AM_F} if strict is None else {**AM_F, "strict": strict}
    value, warnings = from_anthropic(am_request(tools=[tool]))
    assert (value["tools"], warnings) == ([{**OR_F, "strict": bool(strict)}], [])


def test_from_anthropic_warning_order():
    request = am_request(
        [am_message([server_tool_use("x", "web_fetch", {})], "assistant")],
        system=[{"type": "x", "text": "s"}],
        max_tokens=1,
        thinking=enabled(1),
        output_config={"effort": "max"},
        tools=[{"type": "web_search", "max_uses": 1}],
        service_tier="bogus",
        top_k=1,
        metadata={"user_id": "u"},
    )
    assert [w["field"] for w in from_anthropic(request)[1]] == [
        "system[0].type", "messages[0].server_tool_use", "output_config.effort", "max_tokens",
        "output_config.effort", "max_uses", "service_tier", "top_k", "metadata"]


NAMES_UNSENT = dropped("tool_choice", "names a tool that is not sent")
BASH = {"type": "bash_20250124", "name": "bash"}
OR_WEB_SEARCH = {"type": "web_search"}


def accepted_by_open_responses(request):
    """Beyond the SDK's types (checked by `convert`): the API's rules and, for function
    tools (the only ones it knows), the Open Responses schema."""
    assert request_faults(request, OR) == []
    if all(tool["type"] == "function" for tool in request.get("tools", [])):
        assert open_responses_schema_errors(request) == []


# A tool choice names a tool that is sent: one with no equivalent, or never given, is
# not; nor is the web search, which the hub sends as no function.
@pytest.mark.parametrize(
    "fields, expected, warnings",
    [
        ({"tools": [AM_F], "tool_choice": {"type": "tool", "name": "f"}},
         {"tools": [OR_F], "tool_choice": F}, []),
        ({"tools": [BASH], "tool_choice": {"type": "tool", "name": "bash"}}, {},
         [dropped("tools[0]", NOT_IN_OR), NAMES_UNSENT]),
        ({"tool_choice": {"type": "tool", "name": "f"}}, {}, [NAMES_UNSENT]),
        ({"tools": [AM_F, BASH], "tool_choice": {"type": "tool", "name": "g", **NO_PARALLEL}},
         {"tools": [OR_F], "parallel_tool_calls": False},
         [dropped("tools[1]", NOT_IN_OR), NAMES_UNSENT]),
        ({"tools": [WEB_SEARCH], "tool_choice": {"type": "tool", "name": "web_search"}},
         {"tools": [OR_WEB_SEARCH]}, [NAMES_UNSENT]),
        # A choice that names no tool stays.
        ({"tools": [AM_F], "tool_choice": {"type": "any"}},
         {"tools": [OR_F], "tool_choice": "required"}, []),
    ],
)
def test_from_anthropic_tool_choice_names_a_sent_tool(fields, expected, warnings):
    value, got = from_anthropic(am_request([am_message("hi")], **fields))
    accepted_by_open_responses(value)
    assert (value, got) == (responses([item("user", "hi")], **expected), warnings)


# ---- the pairs with Chat Completions, through the hub ----


def test_chat_to_anthropic_warnings_come_stage_by_stage():
    request = {"model": "m", "messages": [{"role": "user", "content": "hi"}], "n": 2, "seed": 1,
               "reasoning_effort": "minimal", "extra": 1, "service_tier": "scale"}
    value, warnings = convert(request, CC, AM)
    assert value == anthropic(thinking=ADAPTIVE_OMITTED, output_config={"effort": "low"}, service_tier="auto")
    assert warnings == [
        dropped("extra", "unknown OpenAI Chat Completions request field dropped"),
        changed("service_tier", "service_tier=scale is not available in Open Responses and was mapped to priority"),
        dropped("n", NOT_IN_OR), dropped("seed", NOT_IN_OR), MINIMAL,
        changed("service_tier", "service_tier=priority is not available in Anthropic requests and was mapped to auto"),
    ]


def test_anthropic_to_chat_warnings_come_stage_by_stage():
    request = am_request(
        [am_message([server_tool_use("s1"), web_search_result("s1", [PAGE]), text("a")], "assistant")],
        system="s", top_k=3, extra=1, tools=[{"type": "web_search_20260209", "name": "web_search"}])
    value, warnings = convert(request, AM, CC)
    assert value == {"model": "m", "max_completion_tokens": 1024, "messages": [
        {"role": "developer", "content": "s"}, {"role": "assistant", "content": "a"}]}
    assert warnings == [
        dropped("extra", "unknown Anthropic Messages request field dropped"),
        dropped("top_k", NOT_IN_OR),
        dropped("input[1].web_search_call", "web_search_call is not supported in Chat Completions request"),
        dropped("tools[0]", "web_search is not supported in Chat Completions request"),
    ]


@pytest.mark.parametrize("disable, expected", [(True, {"parallel_tool_calls": False}), (False, {}), (None, {})])
def test_anthropic_to_chat_carries_disabled_parallel_tool_use(disable, expected):
    choice = {"type": "tool", "name": "f"}
    if disable is not None:
        choice["disable_parallel_tool_use"] = disable
    request = am_request(tools=[{"name": "f", "input_schema": {"type": "object"}}], tool_choice=choice)
    assert convert(request, AM, CC) == (
        {"model": "m", "max_completion_tokens": 1024, "messages": [],
         "tools": [{"type": "function", "function": {"name": "f", "parameters": {"type": "object"}, "strict": False}}],
         "tool_choice": {"type": "function", "function": {"name": "f"}}, **expected}, [])


TOOL_MESSAGE_TEXT_ONLY = "not supported in Chat Completions tool messages"
CC_F = {"type": "function", "function": {"name": "f", "parameters": {"type": "object"}, "strict": False}}
PNG = {"type": "image", "source": {"type": "base64", "media_type": "image/png", "data": "AAAA"}}
PDF = {"type": "document", "source": {"type": "base64", "media_type": "application/pdf", "data": "JVBERi0="}}


# Into Chat Completions the choice of a tool that is not sent goes in the first stage, and
# parallel_tool_calls without tools without a word in the second.
@pytest.mark.parametrize(
    "fields, expected, warnings",
    [
        ({"tools": [BASH, AM_F], "tool_choice": {"type": "tool", "name": "bash", **NO_PARALLEL}},
         {"tools": [CC_F], "parallel_tool_calls": False}, [dropped("tools[0]", NOT_IN_OR), NAMES_UNSENT]),
        ({"tools": [BASH], "tool_choice": {"type": "tool", "name": "bash", **NO_PARALLEL}}, {},
         [dropped("tools[0]", NOT_IN_OR), NAMES_UNSENT]),
        ({"tools": [WEB_SEARCH], "tool_choice": {"type": "tool", "name": "web_search"}}, {},
         [NAMES_UNSENT, dropped("tools[0]", "web_search is not supported in Chat Completions request")]),
    ],
)
def test_anthropic_to_chat_tool_choice_names_a_sent_tool(fields, expected, warnings):
    value, got = convert(am_request(**fields), AM, CC)
    assert request_faults(value, CC) == []
    assert (value, got) == ({"model": "m", "max_completion_tokens": 1024, "messages": [], **expected}, warnings)


@pytest.mark.parametrize(
    "content, tool_content, warnings",
    [
        ([text("ok"), PNG, PDF], [{"type": "text", "text": "ok"}],
         [dropped("input[1].output[1].input_image", TOOL_MESSAGE_TEXT_ONLY),
          dropped("input[1].output[2].input_file", TOOL_MESSAGE_TEXT_ONLY)]),
        # The call is answered still, as Chat Completions requires.
        ([PNG], "", [dropped("input[1].output[0].input_image", TOOL_MESSAGE_TEXT_ONLY)]),
    ],
)
def test_anthropic_to_chat_tool_messages_carry_text_only(content, tool_content, warnings):
    request = am_request([am_message([tool_use()], "assistant"), am_message([tool_result(content)])])
    value, got = convert(request, AM, CC)
    assert request_faults(value, CC) == []
    assert value["messages"][1] == {"role": "tool", "tool_call_id": "c1", "content": tool_content}
    assert got == warnings


@pytest.mark.parametrize(
    "fields, thinking, output_config",
    [
        ({"reasoning_effort": "high"}, ADAPTIVE_OMITTED, {"effort": "high"}),
        ({"reasoning": {"effort": "low", "summary": "auto"}}, ADAPTIVE_SUMMARIZED, {"effort": "low"}),
    ],
)
def test_chat_to_anthropic_thinking(fields, thinking, output_config):
    request = {"model": "m", "messages": [{"role": "user", "content": "hi"}], **fields}
    assert convert(request, CC, AM) == (anthropic(thinking=thinking, output_config=output_config), [])


# Chat Completions takes reasoning as reasoning_effort alone (OpenAI and Azure refuse a
# reasoning object); a summary has no field there.
@pytest.mark.parametrize(
    "fields, expected, warnings",
    [
        ({"thinking": enabled(1024)}, {"reasoning_effort": "medium"}, [dropped("reasoning.summary", NOT_IN_CC)]),
        ({"thinking": {"type": "adaptive", "display": "omitted"}, "output_config": {"effort": "high"}},
         {"reasoning_effort": "high"}, []),
        ({"thinking": {"type": "adaptive"}}, {}, [dropped("reasoning.summary", NOT_IN_CC)]),
        ({"thinking": {"type": "disabled"}}, {}, []),
    ],
)
def test_anthropic_to_chat_reasoning_effort_only(fields, expected, warnings):
    request = am_request(max_tokens=4096, **fields)
    assert convert(request, AM, CC) == ({"model": "m", "max_completion_tokens": 4096, "messages": [], **expected},
                                        warnings)


# Chat reasoning has no signature, which Anthropic checks on every thinking block: it is
# left out. An assistant turn's empty content beside its tool calls is no text block.
@pytest.mark.parametrize(
    "content, assistant, reasoning",
    [("a", [text("a"), tool_use()], "input[2]"), ("", [tool_use()], "input[2]"), (None, [tool_use()], "input[1]")],
)
def test_chat_to_anthropic_drops_unsigned_thinking(content, assistant, reasoning):
    request = {"model": "m", "messages": [
        {"role": "user", "content": "hi"},
        {"role": "assistant", "content": content, "reasoning_content": "t",
         "tool_calls": [{"id": "c1", "type": "function", "function": {"name": "f", "arguments": '{"x":1}'}}]},
        {"role": "tool", "tool_call_id": "c1", "content": "done"}]}
    value, warnings = convert(request, CC, AM)
    assert value == anthropic([am_message("hi"), am_message(assistant, "assistant"), am_message([tool_result("done")])])
    assert warnings == [dropped(f"{reasoning}.reasoning", "thinking without a signature")]


def test_second_stage_error_drops_the_first_stage_warnings():
    request = {"model": "m", "messages": [{"role": "user", "content": "hi"}], "max_completion_tokens": 0, "n": 2}
    assert raised(v.InvalidInputError, v.convert_request_json_str, dumps(request), CC, AM) == (
        "max_output_tokens must be at least 1")


@pytest.mark.parametrize("source, target", [(CC, AM), (AM, CC), (AM, OR), (OR, AM), (AM, AM)])
def test_config_is_read_before_the_payload(source, target):
    message = raised(v.SchemaValidationError, v.convert_request_json_str, "{", source, target, "[")
    assert message.startswith("invalid config: ")


# ---- Anthropic -> Anthropic ----


STRIP_REQUEST = am_request(
    [am_message("hi"),
     am_message([{"type": "thinking", "thinking": "t", "signature": "S"}, {"type": "redacted_thinking", "data": "R"},
                 text("a"), tool_use()], "assistant"),
     am_message([tool_result("done"), {"type": "text", "text": "more", "cache_control": {"type": "ephemeral"}}])],
    system=[{"type": "text", "text": "s", "cache_control": {"type": "ephemeral"}}],
    thinking=enabled(512),
    tools=[{"name": "f", "input_schema": {"type": "object"}}],
    tool_choice={"type": "any"},
    service_tier="standard_only",
    top_k=5,
    metadata={"user_id": "u"},
    unknown=1,
)


@pytest.mark.parametrize("config", [None, "{}", '{"strip_encrypted_reasoning":false}'])
def test_anthropic_to_itself_is_read_and_written_back(config):
    value, warnings = convert(STRIP_REQUEST, AM, AM, config)
    assert value == {k: x for k, x in STRIP_REQUEST.items() if k != "unknown"}
    assert warnings == [dropped("unknown", "unknown Anthropic Messages request field dropped")]


def test_anthropic_to_itself_stripping_goes_through_the_hub():
    assert convert(STRIP_REQUEST, AM, AM, STRIP) == (
        anthropic(
            [am_message("hi"), am_message([text("a"), tool_use()], "assistant"),
             am_message([tool_result("done"), text("more")])],
            max_tokens=1024,
            system="s",
            output_config={"effort": "high"},
            tools=[LOOSE_AM_F],
            tool_choice={"type": "any"},
            service_tier="standard_only",
        ),
        [
            dropped("unknown", "unknown Anthropic Messages request field dropped"),
            dropped("top_k", NOT_IN_OR),
            dropped("metadata", "Anthropic metadata structure differs"),
            dropped("thinking", FORCED_TOOL),
        ],
    )


@pytest.mark.parametrize(
    "fields",
    [
        {"thinking": {"type": "adaptive", "display": "omitted"}},
        {"thinking": {"type": "adaptive", "display": "omitted"}, "output_config": {"effort": "high"}},
        {"thinking": {"type": "adaptive", "display": "summarized"}, "output_config": {"effort": "low"}},
    ],
)
def test_anthropic_to_itself_stripping_keeps_adaptive_thinking(fields):
    request = am_request([am_message("hi")], **fields)
    assert convert(request, AM, AM, STRIP) == (anthropic(max_tokens=1024, **fields), [])


@pytest.mark.parametrize("choice", ["auto", "any", "tool"])
def test_anthropic_to_itself_stripping_keeps_disabled_parallel_tool_use(choice):
    tool_choice = {"type": choice, "disable_parallel_tool_use": True}
    if choice == "tool":
        tool_choice["name"] = "f"
    tools = [{"name": "f", "input_schema": {"type": "object"}}]
    request = am_request([am_message("hi")], tools=tools, tool_choice=tool_choice)
    assert convert(request, AM, AM, STRIP) == (
        anthropic(max_tokens=1024, tools=[LOOSE_AM_F], tool_choice=tool_choice), [])


# ---- round trips ----


def loose(request):
    """A request whose tools come back from the hub: a tool that said nothing of strict is
    loose there, and says so when it comes back."""
    return {**request, "tools": [{**tool, "strict": tool.get("strict", False)} for tool in request["tools"]]}


ROUND_TRIP = am_request(
    [
        am_message("hi"),
        am_message([text("a"), tool_use(input={"b": [1, 2], "a": None})], "assistant"),
        am_message([tool_result("done"), text("next")]),
        am_message([{"type": "thinking", "thinking": "t", "signature": "S"}, text("b")], "assistant"),
        am_message([{"type": "image", "source": base64_source("image/png", "AAAA")},
                    {"type": "document", "source": base64_source("application/pdf", "JVBE"), "title": "a.pdf"}]),
    ],
    system="s",
    max_tokens=2048,
    temperature=0.5,
    tools=[{"name": "f", "description": "d", "input_schema": {"type": "object"}}],
    tool_choice={"type": "tool", "name": "f"},
    output_config={"format": {"type": "json_schema", "schema": {"type": "object"}}},
    cache_control={"type": "ephemeral", "ttl": "1h"},
    service_tier="auto",
    stop_sequences=["x"],
)


def test_round_trip_through_open_responses():
    hub, into_warnings = convert(ROUND_TRIP, AM, OR)
    back, back_warnings = convert(hub, OR, AM)
    # The stop sequences are the one loss, and said so.
    assert into_warnings == [dropped("stop_sequences", NOT_IN_OR)]
    assert back_warnings == [dropped("text.format.name", NOT_IN_AM)]
    assert back == loose({k: x for k, x in ROUND_TRIP.items() if k != "stop_sequences"})


@pytest.mark.parametrize(
    "messages, fields",
    [
        ([am_message("hi")], {"thinking": {"type": "adaptive", "display": "omitted"}}),
        ([am_message([{"type": "document", "source": text_source("# été\n"), "title": "a.md"}])], {}),
    ],
)
def test_round_trip_through_open_responses_keeps(messages, fields):
    hub, into_warnings = convert(am_request(messages, **fields), AM, OR)
    assert into_warnings == []
    assert convert(hub, OR, AM) == (anthropic(messages, max_tokens=1024, **fields), [])


# A tool search history, taken through the hub or the route that strips encrypted
# reasoning, keeps each call's id and query and the tools it found; each result follows
# its call in the assistant message, where Anthropic takes it.
@pytest.mark.parametrize(
    "blocks, expected",
    [
        ([ts_use("t1"), ts_found("t1"), text("a")], None),
        ([ts_use("t1", "a"), ts_use("t2", "b"), ts_found("t1"), ts_found("t2"), text("c")],
         [ts_use("t1", "a"), ts_found("t1"), ts_use("t2", "b"), ts_found("t2"), text("c")]),
        ([ts_use("t1", "a"), ts_use("t2", "b"), ts_found("t2"), ts_found("t1")],
         [ts_use("t2", "b"), ts_found("t2"), ts_use("t1", "a"), ts_found("t1")]),
    ],
    ids=["one", "two_at_once", "two_answered_in_reverse"],
)
def test_round_trip_keeps_tool_search_history(blocks, expected):
    messages = [am_message("q"), am_message(blocks, "assistant"), am_message("next")]
    hub, into_warnings = convert(am_request(messages), AM, OR)
    assert into_warnings == []
    kept = anthropic([am_message("q"), am_message(blocks if expected is None else expected, "assistant"),
                      am_message("next")], max_tokens=1024)
    assert convert(hub, OR, AM) == (kept, [])
    assert convert(am_request(messages), AM, AM, STRIP) == (kept, [])


# A failed tool search comes back answered by the error it had (the hub keeps no code, so the
# server's "unavailable" says it): Anthropic refuses a server tool use without a result, in
# this request and every later one.
@pytest.mark.parametrize("code", ["unavailable", "too_many_requests"])
def test_round_trip_answers_a_failed_tool_search(code):
    messages = [am_message("q"), am_message([ts_use("t1"), ts_error("t1", code), text("a")], "assistant"),
                am_message("next")]
    lost = changed("messages[1].tool_search_tool_result", f"tool_search_tool_result error: {code}")
    hub, into_warnings = convert(am_request(messages), AM, OR)
    assert into_warnings == [lost]
    kept = anthropic([am_message("q"), am_message([ts_use("t1"), ts_error("t1"), text("a")], "assistant"),
                      am_message("next")], max_tokens=1024)
    assert convert(hub, OR, AM) == (kept, [])
    assert convert(am_request(messages), AM, AM, STRIP) == (kept, [lost])


def test_round_trip_through_chat_completions():
    chat, into_warnings = convert(ROUND_TRIP, AM, CC)
    back, back_warnings = convert(chat, CC, AM)
    assert into_warnings == [dropped("stop_sequences", NOT_IN_OR),
                             dropped("input[6].encrypted_content", "not supported in Chat Completions request")]
    # Chat Completions carries thinking as the reasoning text of an assistant message of
    # its own (with empty content), without the signature Anthropic needs: it is left out.
    assert back_warnings == [dropped("input[7].reasoning", "thinking without a signature"),
                             dropped("text.format.name", NOT_IN_AM)]
    expected = {k: x for k, x in ROUND_TRIP.items() if k != "stop_sequences"}
    expected["messages"] = ROUND_TRIP["messages"][:3] + [am_message("b", "assistant"), ROUND_TRIP["messages"][4]]
    assert back == loose(expected)


# ---- requests Anthropic accepts: each output also passes the shared request rules ----


# The rules catch what they are for.
@pytest.mark.parametrize(
    "fields, fault",
    [
        ({"system": ""}, "system: empty text"),
        ({"messages": [am_message([])]}, "messages[0]: no content"),
        ({"messages": [am_message([text("")])]}, "messages[0].content[0]: empty text"),
        ({"messages": [am_message("\n\n")]}, f"messages[0]: {BLANK_FAULT}"),
        ({"messages": [am_message([text(" "), tool_use()], "assistant")]}, f"messages[0]: {BLANK_FAULT}"),
        ({"messages": [am_message([text("\u3000"), text("\t")])]}, f"messages[0]: {BLANK_FAULT}"),
        ({"system": "\n"}, f"system: {BLANK_FAULT}"),
        ({"system": [text(" "), text("\u3000")]}, f"system: {BLANK_FAULT}"),
        ({"messages": [am_message([{"type": "thinking", "thinking": "t", "signature": ""}], "assistant")]},
         "messages[0].content[0]: thinking without a signature"),
        ({"messages": [am_message([{"type": "document", "source": base64_source("text/plain", "aGk=")}])]},
         "messages[0].content[0]: base64 document of text/plain"),
        ({"messages": [am_message([{"type": "image", "source": base64_source("image/bmp", "Qk0=")}])]},
         "messages[0].content[0]: image of image/bmp"),
        ({"messages": [am_message([{"type": "image", "source": base64_source("image/png", "")}])]},
         "messages[0].content[0]: image cannot be empty"),
        ({"messages": [am_message([{"type": "image", "source": base64_source("image/png", "aGk")}])]},
         "messages[0].content[0]: data is not base64"),
        ({"tools": [AM_F, AM_F]}, "tools: repeated names ['f', 'f']"),
        ({"tools": [AM_F], "tool_choice": {"type": "tool", "name": "g"}}, "tool_choice: names 'g', not a sent tool"),
        ({"temperature": 1.5}, "temperature 1.5 outside 0..1"),
        ({"thinking": ADAPTIVE_OMITTED, "temperature": 0.5}, "thinking with temperature 0.5"),
        ({"thinking": ADAPTIVE_OMITTED, "top_k": 5}, "thinking with top_k"),
        ({"thinking": enabled(1024), "top_p": 0.9}, "thinking with top_p 0.9"),
        ({"thinking": ADAPTIVE_OMITTED, "tools": [AM_F], "tool_choice": {"type": "any"}},
         "thinking with a forced tool choice any"),
        ({"tools": []}, "tools: empty list"),
        ({"tool_choice": {"type": "any"}}, "tool_choice any without tools"),
        ({"messages": [am_message([tool_use("functions.f:0")], "assistant")]},
         "messages[0].content[0]: id 'functions.f:0' is not a valid tool id"),
        ({"messages": [am_message([tool_result("done", id="")])]},
         "messages[0].content[0]: tool_use_id '' is not a valid tool id"),
        # Thinking that comes only at a later step of the loop does not open its turn.
        ({"thinking": ADAPTIVE_OMITTED, "messages": [
            am_message("hi"), am_message([tool_use("a")], "assistant"), am_message([tool_result("ok", id="a")]),
            am_message([THINKING, tool_use("b")], "assistant"), am_message([tool_result("ok", id="b")])]},
         "thinking on, and the last assistant turn calls tools without it"),
        ({"messages": [am_message([tool_use("a"), server_tool_use("a")], "assistant")]},
         "messages[0].content[1]: tool_use id 'a' is repeated"),
        ({"messages": [am_message([tool_use("a"), tool_use("b")], "assistant"), am_message([tool_result("ok", id="b")])]},
         "messages[0].content[0]: tool_use 'a' is answered 0 times in the next message"),
        ({"messages": [am_message([tool_use("a")], "assistant"), am_message("hi")]},
         "messages[0].content[0]: tool_use 'a' is answered 0 times in the next message"),
        ({"messages": [am_message([tool_use("a")], "assistant"), am_message([tool_result("ok", id="a")]),
                       am_message("done", "assistant"), am_message([tool_result("again", id="a")])]},
         "messages[3].content[0]: tool_use_id 'a' is answered twice"),
        ({"messages": [am_message([ts_use("t1")], "assistant"), am_message([ts_found("t1")])]},
         "messages[1].content[0]: tool_search_tool_result answers no server_tool_use before it"),
        ({"messages": [am_message([server_tool_use("s1"), {"type": "web_search_tool_result", "tool_use_id": "s2", "content": []}],
                                  "assistant")]},
         "messages[0].content[1]: web_search_tool_result answers no server_tool_use before it"),
    ],
)
def test_request_rules_are_not_vacuous(fields, fault):
    request = am_request(**{"messages": [am_message("hi")], **fields})
    assert request_faults(request, AM) == [fault]


PDF = base64.b64encode(b"%PDF-1.7\n").decode()


# Files by what they are: a PDF by media type, name or content; an image Anthropic reads by
# media type or name; else UTF-8 text. A data URL's media type counts before the name.
@pytest.mark.parametrize(
    "file, block",
    [
        # An unnamed PDF whose bytes happen to be UTF-8, and a PDF under a text name.
        ({"file_data": PDF}, {"type": "document", "source": base64_source("application/pdf", PDF)}),
        ({"file_data": PDF, "filename": "notes.txt"},
         {"type": "document", "source": base64_source("application/pdf", PDF), "title": "notes.txt"}),
        ({"file_data": "JVBE", "filename": "A.PDF"},
         {"type": "document", "source": base64_source("application/pdf", "JVBE"), "title": "A.PDF"}),
        ({"file_data": "data:image/png;base64,iVBORw0KGgo=", "filename": "a.png"},
         {"type": "image", "source": base64_source("image/png", "iVBORw0KGgo=")}),
        ({"file_data": "/9j/4AAQ", "filename": "photo.JPG"}, {"type": "image", "source": base64_source("image/jpeg", "/9j/4AAQ")}),
        ({"file_data": "data:image/webp;base64,UklGRg=="}, {"type": "image", "source": base64_source("image/webp", "UklGRg==")}),
        ({"file_data": "data:image/gif;base64,R0lGODlh", "filename": "x.pdf"},
         {"type": "image", "source": base64_source("image/gif", "R0lGODlh")}),
        ({"file_data": "data:application/json; charset=utf-8;base64,eyJhIjoxfQ=="},
         {"type": "document", "source": text_source('{"a":1}')}),
        ({"file_data": "data:application/octet-stream;base64,YSxiCg==", "filename": "t.csv"},
         {"type": "document", "source": text_source("a,b\n"), "title": "t.csv"}),
        ({"file_data": "data:image/svg+xml;base64,PHN2Zy8+"}, {"type": "document", "source": text_source("<svg/>")}),
        # Anything else, and data that is not base64, is dropped.
        ({"file_data": "/w==", "filename": "notes.txt"}, None),
        ({"file_data": "data:application/zip;base64,UEsDBA==", "filename": "a.zip"}, None),
        ({"file_data": "data:image/bmp;base64,Qk0="}, None),
        ({"file_data": "aGk=", "filename": "a.docx"}, None),
        ({"file_data": "aGVsbG8", "filename": "notes.txt"}, None),
        ({"file_data": "data:application/pdf;base64,JVB!"}, None),
    ],
)
def test_to_anthropic_files_by_what_they_are(file, block):
    request = or_request([msg("user", [input_text("see"), {"type": "input_file", **file}])])
    if block is None:
        expected = (anthropic([am_message([text("see")])]), [dropped("input[0].content[1].file", FILE_NOT_IN_AM)])
    else:
        expected = (anthropic([am_message([text("see"), block])]), [])
    assert to_anthropic(request) == expected


def test_to_anthropic_files_in_tool_results():
    request = or_request([call(), {"type": "function_call_output", "call_id": "c1", "output": [
        {"type": "input_file", "file_data": "data:image/png;base64,iVBORw0KGgo="},
        {"type": "input_file", "file_data": "UEsDBA==", "filename": "a.zip"}]}])
    assert to_anthropic(request) == (
        anthropic([am_message([tool_use()], "assistant"), am_message([{
            "type": "tool_result", "tool_use_id": "c1",
            "content": [{"type": "image", "source": base64_source("image/png", "iVBORw0KGgo=")}]}])]),
        [dropped("input[1].output[1].file", FILE_NOT_IN_AM)])


EMPTY = "empty message"


# No empty text: empty parts are left out, and a message left with nothing is left out
# with a word, unless content of its role follows it into the same message.
@pytest.mark.parametrize(
    "request_, messages, system, warnings",
    [
        (or_request([msg("user", "hi"), msg("assistant", "")]), [am_message("hi")], None,
         [dropped("input[1].message", EMPTY)]),
        (or_request(""), [], None, [dropped("input", EMPTY)]),
        # Its neighbours then share a role and become one message.
        (or_request([msg("user", "a"), msg("assistant", [{"type": "output_text", "text": ""}]), msg("user", "b")]),
         [am_message([text("a"), text("b")])], None, [dropped("input[1].message", EMPTY)]),
        (or_request([msg("user", [input_text("")]), msg("user", "b")]), [am_message("b")], None, []),
        (or_request([msg("user", [input_text("a"), input_text(""), {"type": "output_text", "text": ""}])]),
         [am_message([text("a")])], None, []),
        # Parts that convert to nothing leave a message empty too.
        (or_request([msg("user", "hi"), msg("assistant", "a"), msg("user", [{"type": "input_image"},
                                                                      {"type": "input_file", "file_data": "/w=="}])]),
         [am_message("hi"), am_message("a", "assistant")], None,
         [dropped("input[2].content[1].file", FILE_NOT_IN_AM), dropped("input[2].message", EMPTY)]),
        # An assistant turn's empty text before its tool calls; empty tool outputs.
        (or_request([msg("user", "hi"), msg("assistant", ""), call(),
                     {"type": "function_call_output", "call_id": "c1", "output": ""},
                     {"type": "function_call_output", "call_id": "c2", "output": [input_text("")]}]),
         [am_message("hi"), am_message([tool_use()], "assistant"),
          am_message([{"type": "tool_result", "tool_use_id": "c1"}, {"type": "tool_result", "tool_use_id": "c2"}])],
         None, []),
        # System parts.
        (or_request([msg("developer", [input_text(""), input_text("s")]), msg("system", [input_text("")]),
                     msg("user", "hi")]),
         [am_message("hi")], "s", [dropped("input[1].message", EMPTY)]),
        (or_request([msg("user", "hi"), msg("system", "")], model=OPUS), [am_message("hi")], None,
         [dropped("input[1].message", EMPTY)]),
        # A blank instruction is hoisted, then left out with the system prompt it makes.
        (or_request([msg("user", "hi"), msg("developer", " ")]), [am_message("hi")], None,
         [changed("input[1].role", HOISTED), dropped("system", "blank system prompt")]),
    ],
)
def test_to_anthropic_no_empty_text(request_, messages, system, warnings):
    expected = anthropic(messages, model=request_["model"])
    if system is not None:
        expected["system"] = system
    assert to_anthropic(request_) == (expected, warnings)


def test_chat_to_anthropic_no_empty_text():
    request = {"model": "m", "messages": [
        {"role": "system", "content": ""}, {"role": "user", "content": "a"},
        {"role": "assistant", "content": ""}, {"role": "user", "content": [{"type": "text", "text": ""}]},
        {"role": "user", "content": "b"}]}
    assert convert(request, CC, AM) == (
        anthropic([am_message([text("a"), text("b")])]),
        [dropped("input[0].message", EMPTY), dropped("input[2].message", EMPTY)])


CC_CALL = {"id": "c1", "type": "function", "function": {"name": "f", "arguments": '{"x":1}'}}


def blank_conversation(source, place, content):
    """A conversation whose assistant turn holds `content` (blank text, as a string or a
    part): beside a tool call, alone between two user messages, or beside real text (one
    more part, or one more message for a string)."""
    part = "text" if source == CC else "output_text"
    sure = [{"type": part, "text": "Sure"}] if isinstance(content, list) else "Sure"
    if source == CC:
        turn = {"role": "assistant", "content": content}
        messages = {
            "call": [turn | {"tool_calls": [CC_CALL]}, {"role": "tool", "tool_call_id": "c1", "content": "ok"}],
            "alone": [turn, {"role": "user", "content": "more"}],
            "text": [turn | {"content": content + sure}] if isinstance(content, list)
            else [turn, {"role": "assistant", "content": sure}],
        }[place]
        return {"model": "m", "messages": [{"role": "user", "content": "hi"}, *messages]}
    turn = msg("assistant", content)
    items = {
        "call": [turn, call(), {"type": "function_call_output", "call_id": "c1", "output": "ok"}],
        "alone": [turn, msg("user", "more")],
        "text": [msg("assistant", content + sure)] if isinstance(content, list) else [turn, msg("assistant", sure)],
    }[place]
    return or_request([msg("user", "hi"), *items])


# No blank text into Anthropic: empty text goes, and whitespace-only text unless text with
# words stands beside it in the same message; a message left with nothing goes with a word.
@pytest.mark.parametrize("source", [OR, CC])
@pytest.mark.parametrize("blank", ["", " ", "\n\n"])
@pytest.mark.parametrize("as_part", [False, True], ids=["string", "part"])
@pytest.mark.parametrize("place", ["call", "alone", "text"])
def test_to_anthropic_no_blank_text(source, blank, as_part, place):
    part = "text" if source == CC else "output_text"
    content = [{"type": part, "text": blank}] if as_part else blank
    got = convert(blank_conversation(source, place, content), source, AM)
    if place == "call":
        expected = [am_message("hi"), am_message([tool_use(input={"x": 1})], "assistant"),
                    am_message([tool_result("ok")])]
        assert got == (anthropic(expected), [])
    elif place == "alone":
        assert got == (anthropic([am_message([text("hi"), text("more")])]), [dropped("input[1].message", EMPTY)])
    else:
        sure = [text("Sure")] if as_part else "Sure"
        if blank:
            sure = [text(blank), text("Sure")]
        assert got == (anthropic([am_message("hi"), am_message(sure, "assistant")]), [])


# Whitespace is Unicode's White_Space; a zero-width space or a joiner is not.
@pytest.mark.parametrize(
    "blank, kept",
    [("\t\v\f\r\x85\xa0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000", False),
     ("\u200b", True), (" \u200d", True), ("\u2009x", True)],
)
def test_to_anthropic_whitespace_is_unicode_white_space(blank, kept):
    got = to_anthropic(or_request([msg("user", "hi"), msg("assistant", blank)]))
    if kept:
        assert got == (anthropic([am_message("hi"), am_message(blank, "assistant")]), [])
    else:
        assert got == (anthropic([am_message("hi")]), [dropped("input[1].message", EMPTY)])
    assert to_anthropic(or_request(blank)) == (
        (anthropic([am_message(blank)]), []) if kept else (anthropic([]), [dropped("input", EMPTY)]))


def system_request(source, system):
    """A request of `source` whose system prompt is `system`: a string, or the texts of its
    parts (for the instructions, a string only)."""
    if source == CC:
        parts = [{"type": "text", "text": t} for t in system] if isinstance(system, list) else system
        return {"model": "m", "messages": [{"role": "system", "content": parts}, {"role": "user", "content": "hi"}]}
    if source == AM:
        return am_request([am_message("hi")], system=[text(t) for t in system] if isinstance(system, list) else system)
    if source == "instructions":
        return or_request([msg("user", "hi")], instructions=system)
    parts = [input_text(t) for t in system] if isinstance(system, list) else system
    return or_request([msg("developer", parts), msg("user", "hi")])


BLANK_SYSTEM_FORMS = [("\n", None), (" ", None), ([" ", "\n"], None), ([" ", "s"], [text(" "), text("s")])]


# No blank system prompt into Anthropic either, whatever says it: a blank block stays only
# beside one with words, and a prompt left with none is left out with a word.
@pytest.mark.parametrize(
    "source, system, expected",
    [(source, system, expected) for source in [CC, "instructions", OR, AM] for system, expected in BLANK_SYSTEM_FORMS
     if source != "instructions" or isinstance(system, str)],
)
def test_to_anthropic_no_blank_system_prompt(source, system, expected):
    request = system_request(source, system)
    # Anthropic's own request goes through the hub when it is stripped.
    got = convert(request, AM, AM, STRIP) if source == AM else convert(request, CC if source == CC else OR, AM)
    fields = {"max_tokens": 1024} if source == AM else {}
    if expected is None:
        assert got == (anthropic(**fields), [dropped("system", "blank system prompt")])
    else:
        assert got == (anthropic(system=expected, **fields), [])


DUPLICATE = "duplicate tool name"


@pytest.mark.parametrize(
    "tools, choice, sent, warnings",
    [
        ([F, F], None, [AM_F], [dropped("tools[1]", DUPLICATE)]),
        # The index is the tool's own, counting tools that are not sent.
        ([{"type": "custom", "name": "c"}, F, {**F, "description": "d"}], None, [AM_F],
         [dropped("custom_tool", "custom tools are not supported in Anthropic"), dropped("tools[2]", DUPLICATE)]),
        ([{"type": "function", "name": "web_search"}, {"type": "web_search"}],
         {"type": "function", "name": "web_search"},
         [{"name": "web_search", "input_schema": {"type": "object"}}], [dropped("tools[1]", DUPLICATE)]),
        ([{"type": "web_search"}, {"type": "web_search_preview"}, F], {"type": "function", "name": "f"},
         [WEB_SEARCH, AM_F], [dropped("tools[1]", DUPLICATE)]),
    ],
)
def test_to_anthropic_unique_tool_names(tools, choice, sent, warnings):
    fields = {"tools": tools} if choice is None else {"tools": tools, "tool_choice": choice}
    expected = {"tools": sent}
    if choice is not None:
        expected["tool_choice"] = {"type": "tool", "name": choice["name"]}
    assert to_anthropic(or_request(**fields)) == (anthropic(**expected), warnings)


NOT_SENT = "names a tool that is not sent"


@pytest.mark.parametrize(
    "fields, expected, warnings",
    [
        ({"tools": [{"type": "function", "name": "g"}], "tool_choice": {"type": "function", "name": "f"}},
         {"tools": [{"name": "g", "input_schema": {"type": "object"}}]}, [dropped("tool_choice", NOT_SENT)]),
        # Also when no tool is left to send.
        ({"tools": [{"type": "custom", "name": "c"}], "tool_choice": {"type": "function", "name": "c"}},
         {}, [dropped("custom_tool", "custom tools are not supported in Anthropic"),
              dropped("tool_choice", NOT_SENT)]),
        ({"tools": [{"type": "web_search"}], "tool_choice": {"type": "function", "name": "web_search"}},
         {"tools": [WEB_SEARCH], "tool_choice": {"type": "tool", "name": "web_search"}}, []),
        # The dropped choice cannot carry "no parallel tool calls" either.
        ({"tools": [F], "tool_choice": {"type": "function", "name": "g"}, "parallel_tool_calls": False},
         {"tools": [AM_F]}, [dropped("tool_choice", NOT_SENT), dropped("parallel_tool_calls", NOT_IN_AM)]),
    ],
)
def test_to_anthropic_tool_choice_names_a_sent_tool(fields, expected, warnings):
    assert to_anthropic(or_request(**fields)) == (anthropic(**expected), warnings)


TEMPERATURE_WITH_THINKING = dropped("temperature", "Anthropic extended thinking only accepts temperature 1; dropped")
TOP_P_WITH_THINKING = dropped("top_p", "Anthropic extended thinking only accepts top_p from 0.95 to 1; dropped")
TEMPERATURE_ABOVE_1 = changed("temperature", "temperature above 1 is not supported in Anthropic; mapped to 1")
HIGH = {"thinking": ADAPTIVE_OMITTED, "output_config": {"effort": "high"}}


# Thinking's limits: temperature 1 only, no top_k, top_p from 0.95 to 1, no forced tool
# choice. A forced choice drops thinking, and the other limits then do not apply.
@pytest.mark.parametrize(
    "fields, expected, warnings",
    [
        ({"reasoning": {"effort": "high"}, "temperature": 0.5, "top_p": 0.9}, HIGH,
         [TEMPERATURE_WITH_THINKING, TOP_P_WITH_THINKING]),
        ({"reasoning": {"effort": "high"}, "temperature": 2, "top_p": 0.94}, HIGH,
         [TEMPERATURE_WITH_THINKING, TOP_P_WITH_THINKING]),
        ({"reasoning": {"effort": "high"}, "temperature": 1, "top_p": 0.95}, {**HIGH, "temperature": 1.0},
         [ONE_SAMPLING_SETTING]),
        ({"reasoning": {"effort": "high"}, "temperature": 0.5, "top_p": 0.95}, {**HIGH, "top_p": 0.95},
         [TEMPERATURE_WITH_THINKING]),
        ({"reasoning": {}, "top_p": 1}, {"thinking": ADAPTIVE_OMITTED, "top_p": 1.0}, []),
        # Without thinking, only Anthropic's range of temperature.
        ({"temperature": 1.5, "top_p": 0.5}, {"temperature": 1.0}, [TEMPERATURE_ABOVE_1, ONE_SAMPLING_SETTING]),
        ({"reasoning": {"effort": "none"}, "temperature": 2}, {"thinking": {"type": "disabled"}, "temperature": 1.0},
         [TEMPERATURE_ABOVE_1]),
        ({"temperature": 0}, {"temperature": 0.0}, []),
        ({"tools": [F], "tool_choice": "required", "reasoning": {"effort": "high"}, "temperature": 0.5, "top_p": 0.5},
         {"tools": [AM_F], "tool_choice": {"type": "any"}, "output_config": {"effort": "high"}, "temperature": 0.5},
         [dropped("thinking", FORCED_TOOL), ONE_SAMPLING_SETTING]),
        ({"tools": [F], "tool_choice": {"type": "function", "name": "f"}, "reasoning": {"summary": "auto"},
          "temperature": 1.2},
         {"tools": [AM_F], "tool_choice": {"type": "tool", "name": "f"}, "temperature": 1.0},
         [dropped("thinking", FORCED_TOOL), TEMPERATURE_ABOVE_1]),
        # A choice that names no sent tool forces nothing.
        ({"tool_choice": {"type": "function", "name": "f"}, "reasoning": {"effort": "high"}}, HIGH,
         [dropped("tool_choice", NOT_SENT)]),
    ],
)
def test_to_anthropic_thinking_limits(fields, expected, warnings):
    assert to_anthropic(or_request(**fields)) == (anthropic(**expected), warnings)


# Anthropic's current models refuse temperature and top_p together, as many chat front ends
# send them (top_p 1 most often). An Anthropic client's own request passes as sent.
@pytest.mark.parametrize(
    "source, request_, config, expected, warnings",
    [
        (OR, or_request(temperature=0.7, top_p=1), None, {"temperature": 0.7}, [ONE_SAMPLING_SETTING]),
        (CC, {"model": "m", "messages": [{"role": "user", "content": "hi"}], "temperature": 0, "top_p": 1},
         None, {"temperature": 0.0}, [ONE_SAMPLING_SETTING]),
        (AM, am_request([am_message("hi")], temperature=0.7, top_p=1, max_tokens=32000), STRIP,
         {"temperature": 0.7}, [ONE_SAMPLING_SETTING]),
        (AM, am_request([am_message("hi")], temperature=0.7, top_p=1), None,
         {"temperature": 0.7, "top_p": 1.0}, []),
        (OR, or_request(top_p=0.5), None, {"top_p": 0.5}, []),
    ],
)
def test_to_anthropic_one_of_temperature_and_top_p(source, request_, config, expected, warnings):
    value, got = convert(request_, source, AM, config)
    if config is None and source == AM:
        assert value == {**request_, **expected}
    else:
        assert value == anthropic(**expected)
    assert got == warnings


OUTPUT = {"type": "function_call_output", "call_id": "c1", "output": "done"}


# A tool loop under way needs the thinking that led to its calls, signed, at the head
# of the last assistant turn; without it, thinking goes.
@pytest.mark.parametrize(
    "items, keeps",
    [
        ([msg("user", "hi"), reasoning_item("t", "S"), call(), OUTPUT], True),
        ([msg("user", "hi"), reasoning_item(None, "R"), call(), OUTPUT], True),
        ([msg("user", "hi"), call(), OUTPUT], False),
        ([msg("user", "hi"), reasoning_item("t"), call(), OUTPUT], False),
        # A loop is one turn, parted by tool results only: its head's thinking serves every
        # step; a user's words after the results open a turn of its own.
        ([msg("user", "hi"), reasoning_item("t", "S"), call(), OUTPUT, call("c2"), output("c2")], True),
        ([msg("user", "hi"), call(), OUTPUT, reasoning_item("t", "S"), call("c2"), output("c2")], False),
        ([msg("user", "hi"), reasoning_item("t", "S"), call(), OUTPUT, msg("user", "and Lyon?"), call("c2"),
          output("c2")], False),
        # A loop that has ended in text, or calls in an earlier turn only, need nothing.
        ([msg("user", "hi"), call(), OUTPUT, msg("assistant", "done"), msg("user", "thanks")], True),
        ([msg("user", "hi"), msg("assistant", "hello")], True),
    ],
)
def test_to_anthropic_tool_loop_keeps_its_thinking(items, keeps):
    value, warnings = to_anthropic(or_request(items, reasoning={"effort": "high"}))
    assert ("thinking" in value, TOOL_LOOP_THINKING in warnings) == (keeps, not keeps)
    assert value["output_config"] == {"effort": "high"}


def test_chat_to_anthropic_thinking_limits():
    request = {"model": "m", "messages": [{"role": "user", "content": "hi"}], "reasoning_effort": "high",
               "temperature": 0.2, "top_p": 0.5}
    assert convert(request, CC, AM) == (anthropic(**HIGH), [TEMPERATURE_WITH_THINKING, TOP_P_WITH_THINKING])


# ---- requests built from recorded traffic ----


SEEDS = pathlib.Path(__file__).resolve().parents[1] / "fuzz" / "seeds" / "requests"


def recorded_whole_responses():
    """(name, format, whole response) of every recorded response, streams collected."""
    out = []
    for fmt, folder in corpus.CORPUS_DIRS.items():
        for path in recorded_responses(folder):
            out.append((path.name, fmt, json.loads(path.read_text(encoding="utf-8"))))
        for path in corpus_files(f"{folder}/*.jsonl"):
            try:
                out.append((path.name, fmt, collect(fmt, corpus_lines(path, skip_blank=True))["value"]))
            except v.ConversionError:
                continue  # a failed or cut stream collects into no response
    return out


def continued_conversation(fmt, response):
    """The request that sends a response back as the history of the next turn, in `fmt`, with
    an answer to each tool call it made."""
    if fmt == OR:
        items = [msg("user", "q"), *response["output"]]
        items += [{"type": "function_call_output", "call_id": i["call_id"], "output": "ok"}
                  for i in response["output"] if i["type"] == "function_call"]
        return {"model": "m", "input": items}
    if fmt == CC:
        message = response["choices"][0]["message"]
        answers = [{"role": "tool", "tool_call_id": c["id"], "content": "ok"} for c in message.get("tool_calls") or []]
        return {"model": "m", "messages": [{"role": "user", "content": "q"}, message, *answers]}
    # A web fetch result is a response block that requests do not take back.
    content = [b for b in response["content"] if b["type"] != "web_fetch_tool_result"]
    answers = [{"type": "tool_result", "tool_use_id": b["id"], "content": "ok"} for b in content if b["type"] == "tool_use"]
    messages = [am_message("q"), am_message(content, "assistant")] + ([am_message(answers)] if answers else [])
    return am_request(messages)


def recorded_requests():
    requests = [pytest.param(fmt, json.loads(path.read_text(encoding="utf-8")), id=f"seed-{path.stem}")
                for fmt in (OR, CC, AM) for path in sorted((SEEDS / fmt).glob("*.json"))]
    for name, fmt, response in recorded_whole_responses():
        for source in (OR, CC, AM):
            try:
                converted = response_envelope(response, fmt, source)["value"]
            except v.ConversionError:
                continue  # a failed response has no Anthropic form
            requests.append(pytest.param(source, continued_conversation(source, converted), id=f"{name}-{source}"))
    return requests


@pytest.mark.parametrize("source, request_", recorded_requests())
def test_recorded_requests_into_anthropic(source, request_):
    # Anthropic to itself goes through the hub when it strips encrypted reasoning.
    convert(request_, source, AM, STRIP if source == AM else None)


# ---- no forced tool choice without tools ----


TEXT_EDITOR = {"type": "text_editor_20250728", "name": "str_replace_based_edit_tool"}
CC_CUSTOM = {"type": "custom", "custom": {"name": "c"}}


# A choice that makes the model call a tool (required, any, a named tool, allowed tools) is
# dropped when no tool is sent, whatever the route and whichever tools went: the upstream
# refuses it. None and auto go without a word, and an empty tools list is left out.
@pytest.mark.parametrize(
    "source, target, fields, expected, warnings",
    [
        # Into Anthropic.
        (OR, AM, {"tools": [{"type": "custom", "name": "c"}], "tool_choice": "required"}, {},
         [dropped("custom_tool", "custom tools are not supported in Anthropic"), NO_TOOLS_LEFT]),
        (OR, AM, {"tools": [], "tool_choice": "required"}, {}, [NO_TOOLS_LEFT]),
        (OR, AM, {"tool_choice": "none"}, {}, []),
        (OR, AM, {"tools": [], "tool_choice": "auto"}, {}, []),
        (CC, AM, {"tools": [CC_CUSTOM], "tool_choice": "required"}, {},
         [dropped("custom_tool", "custom tools are not supported in Anthropic"), NO_TOOLS_LEFT]),
        (CC, AM, {"tool_choice": {"type": "allowed_tools", "allowed_tools": {"mode": "required", "tools": []}}}, {},
         [NO_TOOLS_LEFT]),
        # Into Open Responses.
        (AM, OR, {"tools": [BASH, TEXT_EDITOR], "tool_choice": {"type": "any"}}, {},
         [dropped("tools[0]", NOT_IN_OR), dropped("tools[1]", NOT_IN_OR), NO_TOOLS_LEFT]),
        (AM, OR, {"tools": [], "tool_choice": {"type": "any"}}, {}, [NO_TOOLS_LEFT]),
        (AM, OR, {"tools": [BASH], "tool_choice": {"type": "auto"}}, {}, [dropped("tools[0]", NOT_IN_OR)]),
        (AM, OR, {"tool_choice": {"type": "none"}}, {}, []),
        # Into Chat Completions, through the hub.
        (AM, CC, {"tools": [TEXT_EDITOR], "tool_choice": {"type": "any"}}, {},
         [dropped("tools[0]", NOT_IN_OR), NO_TOOLS_LEFT]),
        (AM, CC, {"tool_choice": {"type": "auto"}}, {}, []),
    ],
)
def test_no_forced_tool_choice_without_tools(source, target, fields, expected, warnings):
    value, got = convert(request_from(source, fields), source, target)
    assert got == warnings
    assert {k: value[k] for k in ("tools", "tool_choice") if k in value} == expected


def request_from(source, fields):
    """A one-message request of `source` with the given top-level fields."""
    if source == AM:
        return am_request([am_message("hi")], **fields)
    if source == CC:
        return {"model": "m", "messages": [{"role": "user", "content": "hi"}], **fields}
    return or_request(**fields)


# Each dialect's tool choices, by what they ask of the model.
CHOICES = {
    OR: {"auto": "auto", "none": "none", "forced": "required",
         "named": {"type": "function", "name": "f"},
         "allowed": {"type": "allowed_tools", "mode": "auto", "tools": [{"type": "function", "name": "f"}]}},
    CC: {"auto": "auto", "none": "none", "forced": "required",
         "named": {"type": "function", "function": {"name": "f"}},
         "allowed": {"type": "allowed_tools", "allowed_tools": {
             "mode": "required", "tools": [{"type": "function", "function": {"name": "f"}}]}}},
    AM: {"auto": {"type": "auto"}, "none": {"type": "none"}, "forced": {"type": "any"},
         "named": {"type": "tool", "name": "f"}},
}
CHOICE_WARNINGS = {"auto": [], "none": [], "forced": [NO_TOOLS_LEFT], "named": [NAMES_UNSENT],
                   "allowed": [NO_TOOLS_LEFT]}
# Routes by the tools that their converters drop all of, and the warnings that says.
ROUTES_DROPPING_TOOLS = {
    (OR, CC, None): ([{"type": "web_search"}],
                     [dropped("tools[0]", "web_search is not supported in Chat Completions request")]),
    (OR, AM, None): ([{"type": "custom", "name": "c"}],
                     [dropped("custom_tool", "custom tools are not supported in Anthropic")]),
    (AM, OR, None): ([BASH], [dropped("tools[0]", NOT_IN_OR)]),
    (AM, CC, None): ([BASH], [dropped("tools[0]", NOT_IN_OR)]),
    (AM, AM, STRIP): ([BASH], [dropped("tools[0]", NOT_IN_OR)]),
    (CC, OR, None): None,
    (CC, AM, None): None,
}


def no_tools_cases():
    for (source, target, config), dropping in ROUTES_DROPPING_TOOLS.items():
        forms = {"no tools key": ({}, []), "no tool": ({"tools": []}, [])}
        if dropping:
            forms["every tool dropped"] = ({"tools": dropping[0]}, dropping[1])
        for form, (fields, tool_warnings) in forms.items():
            for kind, choice in CHOICES[source].items():
                yield pytest.param(source, target, config, {**fields, "tool_choice": choice},
                                   tool_warnings + CHOICE_WARNINGS[kind],
                                   id=f"{source}-{target}-{config is not None}-{form}-{kind}")


# Whichever form says that no tool is sent, a request into another dialect then sends no tool
# choice: auto and none go without a word, and a choice that makes the model call a tool (or
# names one) with a warning. Two sources that mean the same give the same request.
@pytest.mark.parametrize("source, target, config, fields, warnings", list(no_tools_cases()))
def test_no_tool_choice_without_tools(source, target, config, fields, warnings):
    value, got = convert(request_from(source, fields), source, target, config)
    assert "tools" not in value and "tool_choice" not in value
    assert got == warnings
