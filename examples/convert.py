"""Converts a small Open Responses request and prints the result envelope."""

import json

import _vantorel

request = {
    "model": "gpt-4o-mini",
    "input": [{"type": "message", "role": "user", "content": "Say hello."}],
    "temperature": 0.2,
    "max_output_tokens": 64,
    "vendor_extension": True,  # not an Open Responses key: dropped with a warning
}

envelope = _vantorel.convert_request_json_str(
    json.dumps(request), "open_responses", "open_responses"
)
print(envelope)
