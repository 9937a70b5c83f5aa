import os
import pathlib

import _vantorel

# The recorded payloads live beside the repository, in shared/corpus.
os.environ.setdefault(
    "VANTOREL_CORPUS", str(pathlib.Path(__file__).resolve().parents[2] / "shared" / "corpus")
)


def pytest_report_header(config):
    return f"_vantorel: {_vantorel.__file__}"


def pytest_configure(config):
    # The sanitizer run puts its own build first on the path; make sure that is what loaded.
    expected = os.environ.get("VANTOREL_EXPECT_MODULE_DIR")
    if expected:
        loaded = os.path.dirname(os.path.realpath(_vantorel.__file__))
        if loaded != os.path.realpath(expected):
            raise RuntimeError(f"_vantorel loaded from {loaded}, expected {expected}")
