"""The recorded corpus cannot go missing unseen: a copy without a folder or a file, or with a
file the manifest does not list, stops the suite and the fuzz seeds, naming each path."""

import shutil

import pytest

import corpus
from helpers import run_python

ROOT = corpus.DEFAULT.parents[2]


@pytest.fixture
def partial_copy(tmp_path):
    copy = tmp_path / "corpus"
    shutil.copytree(corpus.DEFAULT, copy)
    shutil.rmtree(copy / "chat_completions")
    (copy / "responses" / "openai_text.jsonl").unlink()
    (copy / "anthropic_messages" / "unlisted.json").write_text("{}")
    return copy


def problems(copy):
    return (
        f"recorded folder missing: {copy}/chat_completions\n"
        f"recorded file missing: {copy}/responses/openai_text.jsonl\n"
        f"recorded file not listed in {corpus.MANIFEST}: {copy}/anthropic_messages/unlisted.json"
    )


@pytest.mark.parametrize(
    "args, exit_code, prefix",
    [
        (["-m", "pytest", "-q", "-p", "no:cacheprovider", str(ROOT / "tests")], 4, "ERROR: "),
        ([str(ROOT / "fuzz" / "seeds.py"), "seeds"], 1, "seeds: "),
    ],
    ids=["pytest", "fuzz seeds"],
)
def test_partial_corpus_stops_the_run(partial_copy, tmp_path, args, exit_code, prefix):
    result = run_python(args, env={"VANTOREL_CORPUS": str(partial_copy)}, cwd=tmp_path)
    assert result.returncode == exit_code
    assert result.stderr.strip() == prefix + problems(partial_copy)
    assert not (tmp_path / "seeds").exists()


def test_missing_corpus_stops_the_run(tmp_path):
    result = run_python(["-m", "pytest", "-q", "-p", "no:cacheprovider", str(ROOT / "tests")],
                        env={"VANTOREL_CORPUS": str(tmp_path / "nowhere")}, cwd=tmp_path)
    assert result.returncode == 4
    assert result.stderr.strip() == f"ERROR: recorded payload corpus not found at {tmp_path}/nowhere"
