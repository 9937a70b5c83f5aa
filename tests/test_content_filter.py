"""A content filter is no failure: a Chat Completions content_filter finish and an
Anthropic refusal through every format, whole and streamed, each result read by the
target's official SDK, and a stream collected the same as its whole response."""

import pytest
from anthropic.types import Message
from openai.lib.streaming.chat import ChatCompletionStreamState
from openai.types.chat import ChatCompletion, ChatCompletionChunk

import helpers
from helpers import (
    AM,
    AM_STOP,
    CC,
    CHAT_ID,
    FORMATS,
    OR,
    am_block_events,
    am_message_delta,
    am_response,
    am_start,
    am_text,
    chat_choice,
    chat_chunk,
    chat_completion,
    chunk_choice,
    collect,
    dropped,
    response_envelope,
    run_stream,
    sdk_accumulate,
    sdk_model_check,
)

USAGE = {"prompt_tokens": 3, "completion_tokens": 2, "total_tokens": 5}
HEADER = {"id": CHAT_ID, "created": 1, "model": "m"}
FILTERED = chat_completion(
    [chat_choice({"content": "Par", "refusal": "no"}, "content_filter")], usage=USAGE, **HEADER
)
FILTERED_CHUNKS = [
    chat_chunk([chunk_choice({"role": "assistant", "content": "Par"})], **HEADER),
    chat_chunk([chunk_choice({"refusal": "no"})], **HEADER),
    chat_chunk([chunk_choice({}, "content_filter")], **HEADER),
    chat_chunk([], usage=USAGE, **HEADER),
]


def sdk_check(fmt, value):
    if fmt == OR:
        helpers.sdk_open_response_check(value)
    elif fmt == AM:
        sdk_model_check(Message, value)
    else:
        sdk_model_check(ChatCompletion, value)


def stop_of(fmt, value):
    """How the response says that it stopped."""
    if fmt == OR:
        return value["status"], value["incomplete_details"], value["error"]
    if fmt == AM:
        return value["stop_reason"]
    return value["choices"][0]["finish_reason"]


# The response stopped short, as the Responses API reports a filter: incomplete, with its
# message. Anthropic's settings echo is dropped as on every response.
FILTERED_STOP = {
    OR: (("incomplete", {"reason": "content_filter"}, None), []),
    CC: ("content_filter", []),
    AM: ("refusal", [dropped("incomplete_details", "not supported in Anthropic")]),
}


@pytest.mark.parametrize("target", FORMATS)
def test_content_filter_whole(target):
    env = response_envelope(FILTERED, CC, target)
    sdk_check(target, env["value"])
    assert (stop_of(target, env["value"]), env["warnings"]) == FILTERED_STOP[target]
    if target == OR:
        [message] = env["value"]["output"]
        assert message["status"] == "incomplete"
    if target == AM:
        assert env["value"]["content"] == [am_text("Par"), am_text("no")]


def streamed(source, target, events):
    """Every event a stream converter writes for `events`, its flush included."""
    outs, flushed, _ = run_stream(source, target, events, flushes=1)
    return [e for out in outs + flushed for e in out]


def chat_stream_state(chunks):
    """openai's reading of the chunks: the completion they accumulate into."""
    state = ChatCompletionStreamState()
    for chunk in chunks:
        state.handle_chunk(ChatCompletionChunk.model_validate(chunk))
    return state.current_completion_snapshot


@pytest.mark.parametrize("target", FORMATS)
def test_content_filter_streamed_collects_into_the_whole_response(target):
    whole = response_envelope(FILTERED, CC, target)["value"]
    # The Chat collector agrees with the Chat stage: its whole response converts as the stream.
    collected_chat = collect(CC, FILTERED_CHUNKS)["value"]
    assert collected_chat == FILTERED
    if target == CC:
        assert chat_stream_state(FILTERED_CHUNKS).choices[0].finish_reason == "content_filter"
        return
    events = streamed(CC, target, FILTERED_CHUNKS)
    if target == OR:
        assert events[-1]["type"] == "response.incomplete"
        sdk_check(OR, events[-1]["response"])
    else:
        message, _ = sdk_accumulate(events)
        assert (message["stop_reason"], message["content"]) == ("refusal", whole["content"])
    assert collect(target, events)["value"] == whole


REFUSAL_TEXT = "I can't help with that"
REFUSED = am_response([am_text(REFUSAL_TEXT)], stop_reason="refusal")


def test_refusal_round_trip_through_chat_completions():
    chat = response_envelope(REFUSED, AM, CC)["value"]
    sdk_check(CC, chat)
    assert chat["choices"][0]["finish_reason"] == "content_filter"
    back = response_envelope(chat, CC, AM)
    sdk_check(AM, back["value"])
    assert (back["value"]["stop_reason"], back["value"]["content"]) == ("refusal", REFUSED["content"])


def test_refusal_stream_round_trip_through_chat_completions():
    events = [
        am_start(),
        *am_block_events(am_text(), 0, ("text_delta", {"text": REFUSAL_TEXT})),
        am_message_delta("refusal", {"output_tokens": 2}),
        AM_STOP,
    ]
    chunks = streamed(AM, CC, events)
    choice = chat_stream_state(chunks).choices[0]
    assert (choice.message.content, choice.finish_reason) == (REFUSAL_TEXT, "content_filter")
    back = streamed(CC, AM, chunks)
    message, _ = sdk_accumulate(back)
    assert (message["stop_reason"], message["content"]) == ("refusal", REFUSED["content"])
    assert collect(AM, back)["value"]["stop_reason"] == "refusal"
