"""Builds the seed inputs of the fuzz targets: `python fuzz/seeds.py OUT_DIR`.

Each seed is the selector byte the target reads first, then the payload. The
seeds come from the recorded corpus of the test suite (tests/data/corpus), the small seeds under
fuzz/seeds/, and, when the module can be imported, every payload the pytest suite
passes to it (this file is also the pytest plugin that records them). A corpus missing a
file, or a suite that cannot be collected or fails while it is recorded, ends the run
with an error instead of leaving part of the seeds out.
"""

import hashlib
import os
import pathlib
import subprocess
import sys

FORMATS = ["open_responses", "openai_chat_completions", "anthropic_messages"]
ROOT = pathlib.Path(__file__).resolve().parents[1]
# The test suite says where the recorded payloads are.
sys.path.insert(0, str(ROOT / "tests"))
import corpus  # noqa: E402

# Tests that look at the module's own functions and classes, which the recorder stands in for:
# they are left out of the recording run, which must otherwise pass as a whole.
LOOKS_AT_THE_MODULE = {
    "test_module.py": {
        "test_text_signatures",
        "test_functions_belong_to_the_module",
        "test_no_argument_methods_refuse_arguments",
        "test_new_stream_converter_has_no_warnings",
        "test_new_collector",
        "test_drop_on_another_thread_is_reported",
    },
}


def pair_selector(source, target):
    """The selector of a request or response conversion from source to target."""
    return FORMATS.index(source) * 3 + FORMATS.index(target)


def stream_selector(source, target):
    """The selector of a stream conversion: two targets per source."""
    s, t = FORMATS.index(source), FORMATS.index(target)
    return s * 2 + (t - s - 1) % 3


def with_config(config, payload):
    """The selector's options digit (base 9) and the payload: options text, when
    given, goes on the payload's first line."""
    if config is None:
        return 0, payload
    return 27, config.replace("\n", " ") + "\n" + payload


def write_seed(out, target, selector, payload):
    data = bytes([selector % 256]) + payload.encode("utf-8", "surrogatepass")
    folder = out / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)


def add_response(out, fmt, text):
    for target in FORMATS:
        write_seed(out, "response_conversion", pair_selector(fmt, target), text)
    write_seed(out, "decomposition", FORMATS.index(fmt), text)


def add_request(out, fmt, text):
    for target in FORMATS:
        for options in (0, 9, 18):
            write_seed(out, "request_conversion", options + pair_selector(fmt, target), text)


def add_stream(out, fmt, lines):
    text = "\n".join(lines)
    for target in FORMATS:
        if target != fmt:
            write_seed(out, "stream_conversion", stream_selector(fmt, target), text)
    write_seed(out, "collection", FORMATS.index(fmt), text)


def add_files(out, folder, fmt, response_adder=add_response):
    for path in sorted(folder.glob("*.json")):
        response_adder(out, fmt, path.read_text(encoding="utf-8").strip())
    for path in sorted(folder.glob("*.jsonl")):
        lines = [line for line in path.read_text(encoding="utf-8").splitlines() if line]
        add_stream(out, fmt, lines)


def main(out):
    out = pathlib.Path(out)
    if problems := corpus.missing_data():
        sys.exit(f"seeds: {problems}")
    for fmt, name in corpus.CORPUS_DIRS.items():
        add_files(out, corpus.CORPUS / name, fmt)
    for fmt in FORMATS:
        add_files(out, ROOT / "fuzz" / "seeds" / "requests" / fmt, fmt, add_request)
        add_files(out, ROOT / "fuzz" / "seeds" / "responses" / fmt, fmt)
    try:
        import _vantorel  # noqa: F401
    except ImportError:
        print("seeds: _vantorel not importable, the test suite's payloads are left out",
              file=sys.stderr)
        return
    env = dict(os.environ, VANTOREL_SEED_DIR=str(out.resolve()))
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [str(ROOT / "fuzz"), env.get("PYTHONPATH")]))
    before = count_seeds(out)
    # A suite that cannot be collected, or fails, records only part of its payloads: that must
    # not pass for a full set of seeds.
    run = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "seeds", "-p", "no:cacheprovider",
         "--no-header", "-o", "addopts=", str(ROOT / "tests")],
        env=env, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
        check=False,
    )
    if run.returncode != 0:
        tail = "\n".join(run.stdout.splitlines()[-40:])
        sys.exit(f"{tail}\nseeds: the test suite failed under the recorder (pytest exit code "
                 f"{run.returncode}), so its payloads are not all recorded")
    print(f"seeds: {count_seeds(out)} inputs, {count_seeds(out) - before} of them new from the "
          "test suite's payloads")


def count_seeds(out):
    return sum(1 for path in out.glob("*/*") if path.is_file())


# ---- pytest plugin: records what the suite passes to the module ----

_streams = []


class _Recorder:
    """Stands in for a stream converter or collector and keeps the events fed."""

    def __init__(self, inner, kind, formats):
        self._inner, self._kind, self._formats, self._events = inner, kind, formats, []
        _streams.append(self)

    def _record(self, method, args, kwargs):
        event = args[0] if args else kwargs.get("event_json")
        if isinstance(event, str):
            self._events.append(event)
        return getattr(self._inner, method)(*args, **kwargs)

    def transform_json_str(self, *args, **kwargs):
        return self._record("transform_json_str", args, kwargs)

    def feed_json_str(self, *args, **kwargs):
        return self._record("feed_json_str", args, kwargs)

    def __getattr__(self, name):
        return getattr(self._inner, name)


def _bound(names, args, kwargs):
    values = dict(zip(names, args, strict=False))
    values.update(kwargs)
    return values


def _known(*formats):
    return all(f in FORMATS for f in formats)


def pytest_configure(config):
    import _vantorel as v

    out = pathlib.Path(os.environ["VANTOREL_SEED_DIR"])
    names = ("convert_request_json_str", "convert_response_json_str",
             "decompose_response_to_stream_json_str", "create_response_stream_converter",
             "create_response_collector")
    originals = {name: getattr(v, name) for name in names}

    def request(*args, **kwargs):
        a = _bound(["payload_json", "source_format", "target_format", "config_json"], args, kwargs)
        src, tgt, payload = a.get("source_format"), a.get("target_format"), a.get("payload_json")
        options_text = a.get("config_json")
        if (isinstance(payload, str) and _known(src, tgt)
                and (options_text is None or isinstance(options_text, str))):
            options, text = with_config(options_text, payload)
            write_seed(out, "request_conversion", options + pair_selector(src, tgt), text)
        return originals["convert_request_json_str"](*args, **kwargs)

    def response(*args, **kwargs):
        a = _bound(["payload_json", "source_format", "target_format"], args, kwargs)
        src, tgt, payload = a.get("source_format"), a.get("target_format"), a.get("payload_json")
        if isinstance(payload, str) and _known(src, tgt):
            write_seed(out, "response_conversion", pair_selector(src, tgt), payload)
        return originals["convert_response_json_str"](*args, **kwargs)

    def decompose(*args, **kwargs):
        a = _bound(["response_json", "format"], args, kwargs)
        fmt, payload = a.get("format"), a.get("response_json")
        if isinstance(payload, str) and _known(fmt):
            write_seed(out, "decomposition", FORMATS.index(fmt), payload)
        return originals["decompose_response_to_stream_json_str"](*args, **kwargs)

    def stream(*args, **kwargs):
        a = _bound(["source_format", "target_format"], args, kwargs)
        inner = originals["create_response_stream_converter"](*args, **kwargs)
        return _Recorder(inner, "stream", (a.get("source_format"), a.get("target_format")))

    def collector(*args, **kwargs):
        a = _bound(["format"], args, kwargs)
        inner = originals["create_response_collector"](*args, **kwargs)
        return _Recorder(inner, "collection", (a.get("format"),))

    v.convert_request_json_str = request
    v.convert_response_json_str = response
    v.decompose_response_to_stream_json_str = decompose
    v.create_response_stream_converter = stream
    v.create_response_collector = collector


def pytest_collection_modifyitems(config, items):
    kept, left_out = [], []
    for item in items:
        name = getattr(item, "originalname", item.name)
        (left_out if name in LOOKS_AT_THE_MODULE.get(item.path.name, ()) else kept).append(item)
    if left_out:
        config.hook.pytest_deselected(items=left_out)
        items[:] = kept


def pytest_unconfigure(config):
    out = pathlib.Path(os.environ["VANTOREL_SEED_DIR"])
    for recorder in _streams:
        if not recorder._events or not _known(*recorder._formats):
            continue
        text = "\n".join(e.replace("\n", " ") for e in recorder._events)
        if recorder._kind == "stream":
            if recorder._formats[0] == recorder._formats[1]:
                continue
            write_seed(out, "stream_conversion", stream_selector(*recorder._formats), text)
        else:
            write_seed(out, "collection", FORMATS.index(recorder._formats[0]), text)


if __name__ == "__main__":
    main(sys.argv[1])
