"""The README's example runs and says what each thing it prints is."""

import json
import os
import pathlib
import subprocess
import sys

import _vantorel

EXAMPLE = pathlib.Path(__file__).resolve().parents[1] / "examples" / "convert.py"


def test_example_labels_everything_it_prints():
    env = dict(os.environ)
    module_dir = os.path.dirname(_vantorel.__file__)
    env["PYTHONPATH"] = os.pathsep.join([module_dir, *filter(None, [env.get("PYTHONPATH")])])
    result = subprocess.run(
        [sys.executable, str(EXAMPLE)], capture_output=True, text=True, env=env, check=True
    )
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
