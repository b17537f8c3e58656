"""Every recipe in docs/callers.md still stands, line for line, in the example program it names.

A recipe is a fenced block after a line 'From [`PATH`](PATH)...:'. Indentation is compared after
removing the block's common indentation, so a recipe may show nested code flush left.

Usage: python3 doc_recipes.py SOURCE_DIR
"""
import os
import re
import sys
import textwrap

source = sys.argv[1]
doc = open(os.path.join(source, "docs", "callers.md")).read()
recipes = re.findall(r"^From \[`([^`]+)`\]\([^)]*\)[^\n]*:\n\n```[a-z]*\n(.*?)\n```", doc,
                     re.MULTILINE | re.DOTALL)
if len(recipes) < 7:  # C#, Java, Node.js, Rust, Go, ctypes, cffi
    sys.exit(f"found only {len(recipes)} recipes in docs/callers.md")
failures = 0
for path, block in recipes:
    block = textwrap.dedent(block).split("\n")
    lines = open(os.path.join(source, path)).read().split("\n")
    n = len(block)
    found = any(textwrap.dedent("\n".join(lines[i:i + n])).split("\n") == block
                for i in range(len(lines) - n + 1))
    print(f"{'ok' if found else 'DIFFERS'}: {path} ({n} lines)")
    failures += not found
sys.exit(1 if failures else 0)
