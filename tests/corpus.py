"""Where the recorded payloads are, and the check that none is missing. The tests, bench/run.py
and fuzz/seeds.py all find the corpus here; this file imports nothing of the project, so each of
them can load it."""

import os
import pathlib

# The suite's own copy; VANTOREL_CORPUS names another.
DEFAULT = pathlib.Path(__file__).resolve().parent / "data" / "corpus"
CORPUS = pathlib.Path(os.environ.get("VANTOREL_CORPUS") or DEFAULT)
# The list of every recorded file. It is read from the suite's copy whichever copy is used, so
# that a copy missing a folder or a file is caught rather than giving fewer tests.
MANIFEST = DEFAULT / "manifest.txt"
DATA_SUFFIXES = (".json", ".jsonl")
# The folder of each format's recorded payloads, by format name.
CORPUS_DIRS = {
    "open_responses": "responses",
    "openai_chat_completions": "chat_completions",
    "anthropic_messages": "anthropic_messages",
}


def listed_files():
    """The paths the manifest lists, relative to the corpus."""
    lines = MANIFEST.read_text(encoding="utf-8").splitlines()
    return [line.strip() for line in lines if line.strip() and not line.startswith("#")]


def missing_data():
    """What is wrong with the corpus, one problem a line, naming each path; empty when nothing
    is."""
    if not CORPUS.is_dir():
        return f"recorded payload corpus not found at {CORPUS}"
    if not MANIFEST.is_file():
        return f"corpus manifest not found at {MANIFEST}"
    listed = listed_files()
    problems = []
    for name in listed:
        path = CORPUS / name
        if not path.parent.is_dir():
            folder = f"recorded folder missing: {path.parent}"
            if folder not in problems:
                problems.append(folder)
        elif not path.is_file():
            problems.append(f"recorded file missing: {path}")
    known = set(listed)
    problems += [
        f"recorded file not listed in {MANIFEST}: {path}"
        for path in sorted(CORPUS.glob("*/*"))
        if path.suffix in DATA_SUFFIXES and path.relative_to(CORPUS).as_posix() not in known
    ]
    return "\n".join(problems)
