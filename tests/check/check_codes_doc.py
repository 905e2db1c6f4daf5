#!/usr/bin/env python3
"""docs/codes.md against the message table and the checker: every code of MessageCode
(script/include/script/Messages.h) has its entry (### LS...), no entry names a code that is not
there, and each entry's `slip` block, checked by linescript-check, gives the entry's code while
its `fix` block does not. Codes that a script shows must have both blocks.

Usage: check_codes_doc.py --program linescript-check --messages Messages.h codes.md
"""

import argparse
import json
import re
import subprocess
import sys
import os

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
import check_guides  # noqa: E402  (the fenced-block reader)

# Codes no script shows: a lower layer's, a run's own circumstances, the hosts', the program's.
WITHOUT_SCRIPT = {102, 213, 214, 215, 216, 217, 218, 219, 302, 506, 507} | set(range(400, 500)) | set(range(600, 700))


def codes_of(header):
    with open(header, encoding="utf-8") as f:
        text = f.read()
    enum = text[text.index("enum class MessageCode"):]
    enum = enum[:enum.index("};")]
    return {int(n) for n in re.findall(r"=\s*(\d+),", enum) if int(n) != 0}


def entries(guide):
    """code -> {"slip": text, "fix": text} for every ### LS heading, in order."""
    with open(guide, encoding="utf-8") as f:
        lines = f.read().split("\n")
    heads = [(k, int(m.group(1))) for k, line in enumerate(lines)
             for m in [re.match(r"^### LS(\d+)$", line)] if m]
    blocks = check_guides.read_blocks(guide)
    found = {}
    for i, (line, code) in enumerate(heads):
        end = heads[i + 1][0] if i + 1 < len(heads) else len(lines)
        found[code] = {b.kind: b.text for b in blocks if line < b.line - 1 < end}
    return found


def findings(program, script):
    done = subprocess.run([program, "--format", "json", "-"], input=script.encode("gbk"),
                          capture_output=True, timeout=20)
    return {f["code"] for f in json.loads(done.stdout.decode("utf-8"))}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--messages", required=True)
    parser.add_argument("guide")
    args = parser.parse_args()
    codes, documented = codes_of(args.messages), entries(args.guide)
    failures = [f"LS{c}: no entry" for c in sorted(codes - set(documented))]
    failures += [f"LS{c}: an entry for a code the table lacks" for c in sorted(set(documented) - codes)]
    for code, blocks in sorted(documented.items()):
        name = f"LS{code}"
        if code in WITHOUT_SCRIPT:
            continue
        if "slip" not in blocks or "fix" not in blocks:
            failures.append(f"{name}: no slip and fix blocks")
            continue
        if name not in findings(args.program, blocks["slip"]):
            failures.append(f"{name}: the slip does not give it")
        if name in findings(args.program, blocks["fix"]):
            failures.append(f"{name}: the fix still gives it")
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(documented)} entries, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
