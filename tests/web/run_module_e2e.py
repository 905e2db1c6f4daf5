#!/usr/bin/env python3
"""The end-to-end cases through the playground's WebAssembly module under node.

Every case of tests/e2e/cases (read with run_e2e.py's own parser) whose behaviour belongs to the
engine and the console commands is run through the module by module_driver.js, and what the
page's console shows, encoded in code page 936, must be the bytes the program prints. A case is
left out, with its reason, when it is about the program as a host: its argument 0, the script
file's place or bytes (a zero byte ends the script there, invalid bytes stop the program, the
UTF-8 mark makes it UTF-8), standard error, an exit code other than 0, or one system only
(Ctrl+Z). Each case also runs with recording on, and its trace must replay to the plain run's
output and variables (the checks are in module_driver.js). The last line printed is
`N passed, N failed, N skipped`.

Usage: run_module_e2e.py BUILD_DIR CASES_DIR...
"""

import base64
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import run_e2e  # noqa: E402


def host_reason(case):
    """Why a case is about the host program rather than the engine, or None."""
    if case.script is None:
        return "no script file"
    if case.argv0 is not None or case.script_file:
        return "argument 0 or script path"
    if case.mkdir:
        return "directories"
    if case.exit != 0 or case.stderr:
        return "host failure (standard error, exit code)"
    if set(case.platforms) != set(run_e2e.PLATFORMS):
        return "one system only"
    if b"\0" in case.script:
        return "zero byte in the script file"
    if case.script.startswith(b"\xef\xbb\xbf"):
        return "script file with the UTF-8 mark"
    return None


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir = os.path.abspath(sys.argv[1])
    paths = []
    for directory in sys.argv[2:]:
        for root, _, files in os.walk(directory):
            paths += [os.path.join(root, f) for f in files if f.endswith(".case")]
    paths.sort()

    cases, skipped = [], {}
    for path in paths:
        for label, case in run_e2e.load_cases(path):
            reason = host_reason(case)
            if reason:
                skipped.setdefault(reason, []).append(label)
            else:
                cases.append((label, case))

    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump([{"script": base64.b64encode(c.script).decode(),
                    "stdin": base64.b64encode(c.stdin).decode()} for _, c in cases], f)
        request = f.name
    try:
        done = subprocess.run(["node", os.path.join(HERE, "module_driver.js"), build_dir, request],
                              stdout=subprocess.PIPE, check=True)
    finally:
        os.unlink(request)
    results = json.loads(done.stdout)

    passed = failed = steps = 0
    for (label, case), result in zip(cases, results):
        if "skip" in result:
            skipped.setdefault(result["skip"], []).append(label)
            continue
        got = base64.b64decode(result["stdout"])
        failures = run_e2e.compare_stream("stdout", case.stdout, got)
        failures += ["recorded and replayed: " + problem for problem in result["replay"]]
        steps += result["steps"]
        if failures:
            failed += 1
            print(f"FAIL {label}")
            for line in failures:
                print("    " + line)
        else:
            passed += 1
    for reason, where in sorted(skipped.items()):
        print(f"left out ({reason}): {len(where)}")
    print(f"recorded and replayed: {steps} steps in all")
    print(f"{passed} passed, {failed} failed, {sum(len(w) for w in skipped.values())} skipped")
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
