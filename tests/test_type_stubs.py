"""The type stubs agree with the module that is loaded and document everything they declare."""

import ast
import pathlib
import shutil

import _vantorel
from helpers import run_python

SOURCE_STUB = pathlib.Path(__file__).resolve().parents[1] / "src" / "python" / "_vantorel.pyi"


def loaded_stub():
    """The stub installed beside the loaded module, or the repository's for a build tree."""
    beside = pathlib.Path(_vantorel.__file__).with_name("_vantorel.pyi")
    return beside if beside.exists() else SOURCE_STUB


def test_stubtest_passes_against_the_loaded_module(tmp_path):
    stubs = tmp_path / "stubs"
    stubs.mkdir()
    # mypy refuses site-packages on its search path: the stub is checked from a copy.
    shutil.copy(loaded_stub(), stubs / "_vantorel.pyi")
    result = run_python(
        ["-m", "mypy.stubtest", "_vantorel"], cwd=tmp_path, env={"MYPYPATH": str(stubs)}
    )
    assert result.returncode == 0, result.stdout + result.stderr


def test_every_stub_declaration_has_a_docstring():
    tree = ast.parse(SOURCE_STUB.read_text(encoding="utf-8"))
    kinds = (ast.FunctionDef, ast.ClassDef)
    undocumented = [
        node.name
        for node in ast.walk(tree)
        if isinstance(node, kinds) and not ast.get_docstring(node)
    ]
    assert undocumented == []
    # A module attribute is documented by the string that follows it.
    body = tree.body + [None]
    undocumented = [
        node.target.id
        for node, after in zip(body, body[1:], strict=False)
        if isinstance(node, ast.AnnAssign)
        and not (isinstance(after, ast.Expr) and isinstance(after.value, ast.Constant))
    ]
    assert undocumented == []
