"""Converts a small Chat Completions request into Open Responses and into
Anthropic Messages, and a short Chat Completions stream into Open Responses
events and into Anthropic Messages events, printing each result."""

import json

import _vantorel

request = {
    "model": "gpt-4o-mini",
    "messages": [
        {"role": "system", "content": "Be brief."},
        {"role": "user", "content": "Say hello."},
    ],
    "temperature": 0.2,
    "max_completion_tokens": 64,
    "vendor_extension": True,  # not a Chat Completions key: dropped with a warning
}
NAMES = {"open_responses": "Open Responses", "anthropic_messages": "Anthropic Messages"}

for target in ("open_responses", "anthropic_messages"):
    print(f"Chat Completions -> {NAMES[target]} request (envelope of value and warnings):")
    print(_vantorel.convert_request_json_str(json.dumps(request), "openai_chat_completions", target))
    print()

head = {"id": "chatcmpl-1", "object": "chat.completion.chunk", "created": 1, "model": "gpt-4o-mini"}
chunks = [
    {**head, "choices": [{"index": 0, "delta": {"role": "assistant", "content": "Hel"}}]},
    {**head, "choices": [{"index": 0, "delta": {"content": "lo!"}, "finish_reason": "stop"}]},
    {**head, "choices": [], "usage": {"prompt_tokens": 9, "completion_tokens": 2, "total_tokens": 11}},
]
for target in ("open_responses", "anthropic_messages"):
    print(f"Chat Completions -> {NAMES[target]} stream, the type of each event:")
    converter = _vantorel.create_response_stream_converter("openai_chat_completions", target)
    for chunk in chunks:
        for event in json.loads(converter.transform_json_str(json.dumps(chunk))):
            print("  " + event["type"])
    print("  closing events at flush:", converter.flush_json_str())
    print("  warnings:", converter.take_warnings_json_str())
    print()
