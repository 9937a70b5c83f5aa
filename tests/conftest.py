import os

import _vantorel


def pytest_report_header(config):
    return f"_vantorel: {_vantorel.__file__}"


def pytest_configure(config):
    # The sanitizer run puts its own build first on the path; make sure that is what loaded.
    expected = os.environ.get("VANTOREL_EXPECT_MODULE_DIR")
    if expected:
        loaded = os.path.dirname(os.path.realpath(_vantorel.__file__))
        if loaded != os.path.realpath(expected):
            raise RuntimeError(f"_vantorel loaded from {loaded}, expected {expected}")
