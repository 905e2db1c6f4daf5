#!/usr/bin/env python3
"""Runs every example of the user's guides through the real program and compares its output.

An example in a guide is a fenced block marked ``script`` (the script file), optionally followed
by a block marked ``input`` (what is typed on standard input), then a block marked ``output``
(exactly what the program prints on standard output). Prose may stand between the blocks. All
three are UTF-8 in the guide; the script and the input are given to the program in code page 936
(GBK) and its output is decoded from it. A block's text is its lines, each ending with a line
feed, so a script always ends with a line end, and an output block ends with an empty line when
the program's output ends with two line ends.

Each example runs the way a user runs a script: the program is linked as example.exe next to
example.txt in a fresh directory and started from there as ./example.exe, in a new session (no
controlling terminal, so the final key wait returns at once), with the input on standard input.
It passes when standard output matches, standard error is empty and the exit code is 0.

Usage: check_guides.py --program PATH GUIDE.md [GUIDE.md ...]
"""

import argparse
import difflib
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^(`{3,})\s*([A-Za-z0-9_-]*)\s*$")
EXAMPLE_KINDS = ("script", "input", "output")
ENCODING = "gbk"


class Block:
    def __init__(self, kind, text, line):
        self.kind = kind  # the fence's info word, e.g. "script"
        self.text = text
        self.line = line  # line number of the opening fence


class Example:
    def __init__(self, where, script, stdin, output):
        self.where = where
        self.script = script
        self.stdin = stdin
        self.output = output


def read_blocks(path):
    """Every fenced block of a Markdown file, in order."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    blocks = []
    i = 0
    while i < len(lines):
        opening = FENCE.match(lines[i])
        if not opening:
            i += 1
            continue
        fence, kind = opening.group(1), opening.group(2)
        body = []
        j = i + 1
        while j < len(lines) and not re.fullmatch(re.escape(fence) + "`*\\s*", lines[j]):
            body.append(lines[j])
            j += 1
        if j == len(lines):
            raise ValueError(f"{path}:{i + 1}: fenced block is never closed")
        blocks.append(Block(kind, "".join(line + "\n" for line in body), i + 1))
        i = j + 1
    return blocks


def collect_examples(path):
    """The examples of one guide, and a list of marking mistakes (each counts as a failure)."""
    examples, mistakes = [], []
    blocks = [b for b in read_blocks(path) if b.kind in EXAMPLE_KINDS]
    k = 0
    while k < len(blocks):
        head = blocks[k]
        where = f"{path}:{head.line}"
        if head.kind != "script":
            mistakes.append(f"{where}: '{head.kind}' block without a 'script' block before it")
            k += 1
            continue
        k += 1
        stdin = ""
        if k < len(blocks) and blocks[k].kind == "input":
            stdin = blocks[k].text
            k += 1
        if k < len(blocks) and blocks[k].kind == "output":
            examples.append(Example(where, head.text, stdin, blocks[k].text))
            k += 1
        else:
            mistakes.append(f"{where}: 'script' block without an 'output' block after it")
    return examples, mistakes


def run_example(program, example, timeout):
    """Runs one example; returns None when it passes, else a description of the difference."""
    with tempfile.TemporaryDirectory(prefix="guide-") as tmp:
        exe = os.path.join(tmp, "example.exe")
        os.symlink(program, exe)
        with open(os.path.join(tmp, "example.txt"), "wb") as f:
            f.write(example.script.encode(ENCODING))
        try:
            done = subprocess.run(
                ["./example.exe"],
                executable=exe,
                cwd=tmp,
                input=example.stdin.encode(ENCODING),
                stdout=subprocess.PIPE,
                stderr=subprocess.PIPE,
                timeout=timeout,
                start_new_session=True,
            )
        except subprocess.TimeoutExpired:
            return f"no end after {timeout} s"
    problems = []
    try:
        actual = done.stdout.decode(ENCODING)
    except UnicodeDecodeError as e:
        actual = done.stdout.decode(ENCODING, errors="replace")
        problems.append(f"standard output is not valid code page 936: {e}")
    if actual != example.output:
        diff = difflib.unified_diff(
            example.output.splitlines(keepends=True),
            actual.splitlines(keepends=True),
            "expected",
            "actual",
        )
        problems.append("standard output differs:\n" + "".join(repr_lines(diff)))
    if done.stderr:
        problems.append("standard error: " + done.stderr.decode(ENCODING, errors="replace"))
    if done.returncode != 0:
        problems.append(f"exit code {done.returncode}")
    return "\n".join(problems) or None


def repr_lines(diff):
    """Diff lines with their line ends and other invisible characters shown."""
    for line in diff:
        if line.startswith(("---", "+++", "@@")):
            yield line if line.endswith("\n") else line + "\n"
        else:
            yield line[0] + " " + repr(line[1:]) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True, help="the console program to run")
    parser.add_argument("--timeout", type=float, default=10.0, help="seconds per example")
    parser.add_argument("guides", nargs="+", help="Markdown files holding examples")
    args = parser.parse_args()
    program = os.path.abspath(args.program)

    passed, failed = 0, 0
    for guide in args.guides:
        try:
            examples, mistakes = collect_examples(guide)
        except (OSError, ValueError) as e:
            print(f"FAIL {guide}: {e}")
            failed += 1
            continue
        for mistake in mistakes:
            print(f"FAIL {mistake}")
            failed += 1
        for example in examples:
            problem = run_example(program, example, args.timeout)
            if problem is None:
                passed += 1
            else:
                failed += 1
                print(f"FAIL {example.where}\n{problem}")
    if passed + failed == 0:
        print("no example found")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
