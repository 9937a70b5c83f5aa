"""The request rules each target API enforces beyond the shapes its SDK types describe:
the checks a converted request must pass before it can be sent upstream. Each function
returns the list of broken rules (empty when the request is accepted)."""

import base64
import binascii
import re

ANTHROPIC_IMAGE_TYPES = {"image/png", "image/jpeg", "image/gif", "image/webp"}
ANTHROPIC_FORCED_CHOICES = {"any", "tool"}
ANTHROPIC_TOOL_ID = re.compile(r"[a-zA-Z0-9_-]+")
ANTHROPIC_SERVER_TOOL_RESULTS = {"web_search_tool_result", "tool_search_tool_result"}


def _is_base64(data):
    try:
        base64.b64decode(data, validate=True)
    except (binascii.Error, TypeError, ValueError):
        return False
    return True


def _anthropic_blocks(request):
    """(path, block) of every content block: system parts, message blocks and the
    blocks inside tool results."""
    system = request.get("system")
    if isinstance(system, list):
        for i, block in enumerate(system):
            yield f"system[{i}]", block
    for m, message in enumerate(request.get("messages", [])):
        content = message.get("content")
        if not isinstance(content, list):
            continue
        for b, block in enumerate(content):
            path = f"messages[{m}].content[{b}]"
            yield path, block
            inner = block.get("content") if block.get("type") == "tool_result" else None
            if isinstance(inner, list):
                for i, part in enumerate(inner):
                    yield f"{path}.content[{i}]", part


def _unanswered_server_results(request):
    """A web search or tool search result answers the server_tool_use of its id that
    stands before it in the same assistant message."""
    for m, message in enumerate(request.get("messages", [])):
        content = message.get("content")
        if not isinstance(content, list):
            continue
        called = set()
        for b, block in enumerate(content):
            kind = block.get("type")
            if kind == "server_tool_use":
                called.add(block.get("id"))
            elif kind in ANTHROPIC_SERVER_TOOL_RESULTS:
                if message.get("role") != "assistant" or block.get("tool_use_id") not in called:
                    yield f"messages[{m}].content[{b}]: {kind} answers no server_tool_use before it"


# Unicode's White_Space characters, as string trimming takes them.
ANTHROPIC_WHITESPACE = (
    "\t\n\v\f\r \x85\xa0\u1680" + "".join(map(chr, range(0x2000, 0x200B))) + "\u2028\u2029\u202f\u205f\u3000"
)


def _all_blank(content):
    """Text content (a string, or a list whose text blocks count) with text, all of it
    whitespace: whitespace-only blocks may stand beside a block with words."""
    if isinstance(content, str):
        texts = [content]
    else:
        texts = [b.get("text", "") for b in content or [] if b.get("type") == "text"]
    # Empty text is a fault of its own.
    return any(texts) and not any(t.strip(ANTHROPIC_WHITESPACE) for t in texts)


def _blank_text(request):
    """Neither a message's text nor the system prompt's may be all whitespace."""
    if _all_blank(request.get("system")):
        yield "system: text content blocks must contain non-whitespace text"
    for m, message in enumerate(request.get("messages", [])):
        if _all_blank(message.get("content")):
            yield f"messages[{m}]: text content blocks must contain non-whitespace text"


def anthropic_request_faults(request):
    faults = list(_unanswered_server_results(request))
    faults += _blank_text(request)
    if isinstance(request.get("system"), str) and request["system"] == "":
        faults.append("system: empty text")
    for m, message in enumerate(request.get("messages", [])):
        content = message.get("content")
        if content in ("", []):
            faults.append(f"messages[{m}]: no content")
    for path, block in _anthropic_blocks(request):
        kind = block.get("type")
        if kind == "text" and block.get("text") == "":
            faults.append(f"{path}: empty text")
        for key in ("id", "tool_use_id"):
            if kind in ("tool_use", "tool_result") and key in block:
                if not ANTHROPIC_TOOL_ID.fullmatch(block[key]):
                    faults.append(f"{path}: {key} {block[key]!r} is not a valid tool id")
        if kind == "thinking" and not block.get("signature"):
            faults.append(f"{path}: thinking without a signature")
        source = block.get("source") or {}
        if source.get("type") == "base64" and not _is_base64(source.get("data")):
            faults.append(f"{path}: data is not base64")
        if kind == "document" and source.get("type") == "base64":
            if source.get("media_type") != "application/pdf":
                faults.append(f"{path}: base64 document of {source.get('media_type')}")
        if kind == "document" and source.get("type") == "text":
            if source.get("media_type") != "text/plain":
                faults.append(f"{path}: text document of {source.get('media_type')}")
        if kind == "image" and source.get("type") == "base64":
            if source.get("media_type") not in ANTHROPIC_IMAGE_TYPES:
                faults.append(f"{path}: image of {source.get('media_type')}")
            if source.get("data") == "":
                faults.append(f"{path}: image cannot be empty")
    names = [tool.get("name") for tool in request.get("tools", [])]
    if len(names) != len(set(names)):
        faults.append(f"tools: repeated names {names}")
    if request.get("tools") == []:
        faults.append("tools: empty list")
    choice = request.get("tool_choice") or {}
    if choice.get("type") in ANTHROPIC_FORCED_CHOICES and not names:
        faults.append(f"tool_choice {choice.get('type')} without tools")
    if choice.get("type") == "tool" and choice.get("name") not in names:
        faults.append(f"tool_choice: names {choice.get('name')!r}, not a sent tool")
    temperature = request.get("temperature")
    if temperature is not None and not 0 <= temperature <= 1:
        faults.append(f"temperature {temperature} outside 0..1")
    # Current models: "`temperature` and `top_p` cannot both be specified for this model."
    if temperature is not None and request.get("top_p") is not None:
        faults.append("temperature and top_p both specified")
    if (request.get("thinking") or {}).get("type") in ("enabled", "adaptive"):
        if temperature is not None and temperature != 1:
            faults.append(f"thinking with temperature {temperature}")
        if "top_k" in request:
            faults.append("thinking with top_k")
        top_p = request.get("top_p")
        if top_p is not None and not 0.95 <= top_p <= 1:
            faults.append(f"thinking with top_p {top_p}")
        if choice.get("type") in ANTHROPIC_FORCED_CHOICES:
            faults.append(f"thinking with a forced tool choice {choice.get('type')}")
        if _last_turn_calls_tools_without_thinking(request.get("messages", [])):
            faults.append("thinking on, and the last assistant turn calls tools without it")
    faults += _repeated_tool_ids(request)
    faults += _tool_uses_not_answered_once(request)
    return faults


def _blocks(message):
    content = message.get("content")
    return content if isinstance(content, list) else []


def _last_turn_calls_tools_without_thinking(messages):
    """A tool loop is one assistant turn, its steps parted by user messages of tool results
    only; the turn that ends the request, when it calls tools, opens with its thinking."""
    start = 0
    for i, message in enumerate(messages):
        content = message.get("content")
        if message.get("role") == "user" and (
            not isinstance(content, list) or any(b.get("type") != "tool_result" for b in content)
        ):
            start = i + 1
    turn = [m for m in messages[start:] if m.get("role") == "assistant"]
    if not any(b.get("type") == "tool_use" for m in turn for b in _blocks(m)):
        return False
    first = _blocks(turn[0])
    return not first or first[0].get("type") not in ("thinking", "redacted_thinking")


def _repeated_tool_ids(request):
    seen = set()
    faults = []
    for path, block in _anthropic_blocks(request):
        if block.get("type") in ("tool_use", "server_tool_use"):
            if block.get("id") in seen:
                faults.append(f"{path}: tool_use id {block.get('id')!r} is repeated")
            seen.add(block.get("id"))
    return faults


def _tool_uses_not_answered_once(request):
    """A user message right after an assistant message answers each tool_use of it with
    exactly one tool_result, and no tool_result answers a call another one answered."""
    messages = request.get("messages", [])
    faults = []
    for m, (message, after) in enumerate(zip(messages, messages[1:], strict=False)):
        if message.get("role") != "assistant" or after.get("role") != "user":
            continue
        results = [b.get("tool_use_id") for b in _blocks(after) if b.get("type") == "tool_result"]
        for b, block in enumerate(_blocks(message)):
            if block.get("type") == "tool_use" and results.count(block.get("id")) != 1:
                faults.append(
                    f"messages[{m}].content[{b}]: tool_use {block.get('id')!r} is answered "
                    f"{results.count(block.get('id'))} times in the next message"
                )
    answered = set()
    for path, block in _anthropic_blocks(request):
        if block.get("type") == "tool_result":
            if block.get("tool_use_id") in answered:
                faults.append(f"{path}: tool_use_id {block.get('tool_use_id')!r} is answered twice")
            answered.add(block.get("tool_use_id"))
    return faults


def _choice_names(choice):
    """The tools a Chat Completions or Open Responses tool choice names: a specific
    choice one, an allowed-tools choice each of its entries'."""
    if not isinstance(choice, dict):
        return []
    if choice.get("type") == "allowed_tools":
        entries = (choice.get("allowed_tools") or choice).get("tools", [])
        return [name for entry in entries for name in _choice_names(entry)]
    body = choice.get(choice.get("type")) or choice
    return [body["name"]] if "name" in body else []


def _chat_tool_name(tool):
    body = tool.get(tool.get("type")) or {}
    return body.get("name")


def _forced_without_tools(request):
    """A choice that makes the model call a tool when no tool is sent: the Responses API
    refuses it."""
    choice = request.get("tool_choice")
    if request.get("tools"):
        return []
    if choice == "required" or (isinstance(choice, dict) and choice.get("type") != "none"):
        return [f"tool_choice {choice!r} without tools"]
    return []


def chat_request_faults(request):
    faults = []
    tools = request.get("tools") or []
    # OpenAI's Chat API refuses any choice without tools, auto and none too.
    if "tool_choice" in request and not tools:
        faults.append(f"tool_choice {request['tool_choice']!r} without tools")
    if "reasoning" in request:
        faults.append("reasoning: not a Chat Completions parameter (reasoning_effort is)")
    if "parallel_tool_calls" in request and not tools:
        faults.append("parallel_tool_calls without tools")
    sent = {_chat_tool_name(t) for t in tools}
    for name in _choice_names(request.get("tool_choice")):
        if name not in sent:
            faults.append(f"tool_choice: names {name!r}, not a sent tool")
    for m, message in enumerate(request.get("messages", [])):
        content = message.get("content")
        if message.get("role") == "tool" and isinstance(content, list):
            for p, part in enumerate(content):
                if part.get("type") != "text":
                    faults.append(
                        f"messages[{m}].content[{p}]: {part.get('type')} in a tool message"
                    )
    return faults


def open_responses_request_faults(request):
    faults = _forced_without_tools(request)
    if request.get("tools") == []:
        faults.append("tools: empty list")
    sent = {t.get("name") for t in request.get("tools") or []}
    for name in _choice_names(request.get("tool_choice")):
        if name not in sent:
            faults.append(f"tool_choice: names {name!r}, not a sent tool")
    return faults


FAULTS_BY_FORMAT = {
    "anthropic_messages": anthropic_request_faults,
    "openai_chat_completions": chat_request_faults,
    "open_responses": open_responses_request_faults,
}


def request_faults(request, fmt):
    """The rules of `fmt`'s API that `request` breaks."""
    return FAULTS_BY_FORMAT[fmt](request)
