"""The README's example runs and says what each thing it prints is."""

import json
import pathlib

from helpers import run_python

EXAMPLE = pathlib.Path(__file__).resolve().parents[1] / "examples" / "convert.py"


def test_example_labels_everything_it_prints():
    result = run_python([str(EXAMPLE)], check=True)
    lines = result.stdout.splitlines()
    assert lines
    previous = ""
    for line in lines:
        if line.startswith("{"):
            # An envelope stands right under its label.
            assert previous.endswith(":"), line
            assert set(json.loads(line)) == {"value", "warnings"}
        else:
            # Otherwise a label, an indented entry under one, or a blank line.
            assert line == "" or line.endswith(":") or line.startswith("  "), line
        previous = line
