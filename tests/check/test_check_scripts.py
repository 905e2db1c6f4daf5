#!/usr/bin/env python3
"""Holds the checker against runs of every script the project runs: the end-to-end cases, the
bundled examples and the guides' examples (tests/check/check_scripts.cpp does the work).

Usage: test_check_scripts.py --tool PATH [--cases DIR] [--examples DIR] [--guide GUIDE.md]...
"""

import argparse
import glob
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "docs"))

import check_guides  # noqa: E402
import run_e2e  # noqa: E402


def scripts(args):
    """(label, script bytes, input bytes) of every script."""
    if args.cases:
        for path in run_e2e.find_cases([args.cases], None):
            for label, case in run_e2e.load_cases(path):
                if case.script is not None:
                    yield label, case.script, case.stdin
    if args.examples:
        for path in sorted(glob.glob(os.path.join(args.examples, "*.txt"))):
            with open(path, "rb") as f:
                yield path, f.read(), b""
    for guide in args.guide:
        examples, mistakes = check_guides.collect_examples(guide)
        for example in examples:
            yield (example.where, example.script.encode(check_guides.ENCODING),
                   example.stdin.encode(check_guides.ENCODING))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--cases")
    parser.add_argument("--examples")
    parser.add_argument("--guide", action="append", default=[])
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="check-scripts-") as directory:
        lines = []
        for k, (label, script, stdin) in enumerate(scripts(args)):
            script_path = os.path.join(directory, f"{k}.txt")
            input_path = os.path.join(directory, f"{k}.in")
            with open(script_path, "wb") as f:
                f.write(script)
            with open(input_path, "wb") as f:
                f.write(stdin)
            lines.append(f"{label}\t{script_path}\t{input_path}\n")
        listing = os.path.join(directory, "list")
        with open(listing, "w", encoding="utf-8") as f:
            f.writelines(lines)
        return subprocess.run([args.tool, listing]).returncode


if __name__ == "__main__":
    sys.exit(main())
