import os
import pathlib

import pytest

import _vantorel

# The recorded payloads are the suite's own (tests/data/corpus); VANTOREL_CORPUS names another
# copy. Tests are made from its files, so a missing folder stops the run instead of leaving them
# out unseen.
CORPUS = pathlib.Path(
    os.environ.get("VANTOREL_CORPUS") or pathlib.Path(__file__).resolve().parent / "data" / "corpus"
)


def pytest_report_header(config):
    return f"_vantorel: {_vantorel.__file__}"


def pytest_configure(config):
    if not CORPUS.is_dir():
        raise pytest.UsageError(f"recorded payload corpus not found at {CORPUS}")
    # The sanitizer run puts its own build first on the path; make sure that is what loaded.
    expected = os.environ.get("VANTOREL_EXPECT_MODULE_DIR")
    if expected:
        loaded = os.path.dirname(os.path.realpath(_vantorel.__file__))
        if loaded != os.path.realpath(expected):
            raise RuntimeError(f"_vantorel loaded from {loaded}, expected {expected}")
