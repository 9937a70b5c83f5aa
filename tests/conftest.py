import os

import pytest

import _vantorel
import corpus


def pytest_report_header(config):
    return f"_vantorel: {_vantorel.__file__}"


def pytest_configure(config):
    # Tests are made from the recorded files, so a missing folder or file stops the run instead
    # of leaving its tests out unseen.
    if problems := corpus.missing_data():
        raise pytest.UsageError(problems)
    # The sanitizer run puts its own build first on the path; make sure that is what loaded.
    expected = os.environ.get("VANTOREL_EXPECT_MODULE_DIR")
    if expected:
        loaded = os.path.dirname(os.path.realpath(_vantorel.__file__))
        if loaded != os.path.realpath(expected):
            raise RuntimeError(f"_vantorel loaded from {loaded}, expected {expected}")
