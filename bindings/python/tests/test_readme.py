"""The README's Python blocks run as written, against the installed package, each in a namespace
of its own as a program's main module; a block whose modules are not installed is skipped, and
what a block prints is what its comment says."""
import contextlib
import io
import os
import pathlib
import re

import pytest


def blocks():
    root = os.environ.get("VINTREL_SOURCE_DIR")
    if not root:
        return []
    text = (pathlib.Path(root) / "bindings" / "python" / "README.md").read_text()
    return re.findall(r"```python\n(.*?)```", text, re.DOTALL)


@pytest.mark.parametrize("block", blocks() or [None])
def test_the_readme_block_runs(block):
    if block is None:
        pytest.skip("VINTREL_SOURCE_DIR names the source tree whose README this is")
    for module in re.findall(r"^import (.+)$", block, re.MULTILINE)[0].split(","):
        pytest.importorskip(module.split(" as ")[0].strip())
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        exec(compile(block, "README.md", "exec"), {"__name__": "__main__"})
    said = re.findall(r"^\s*print\(.*#\s*(.+)$", block, re.MULTILINE)
    assert printed.getvalue().split() == said
