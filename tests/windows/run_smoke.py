#!/usr/bin/env python3
"""Runs platform_smoke.exe under Wine: its own checks, then as a miniature program that prints
its script and echoes the words of standard input, looking at the exact bytes it writes.

usage: run_smoke.py --exe build/windows/tests/windows/platform_smoke.exe [--wine WINE]
WINEPREFIX and WINEDEBUG come from the environment (tools/test-windows.sh sets them)."""

import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time

TIMEOUT = 30  # a run that waits for a key it cannot get would hang; nothing else takes long

SCRIPT = "第一行\r\nline 2\n".encode("cp936")

# (name, standard input or None for the null device, what follows the script and the prompt)
ECHO_CASES = [
    ("no input", None, b""),
    ("empty pipe", b"", b""),
    ("words in code page 936", "  hello 中文\r\nworld\n".encode("cp936"),
     "[hello]\r\n[中文]\r\n[world]\r\n".encode("cp936")),
    ("input ends inside a word", b"a b", b"[a]\r\n[b]\r\n"),
    ("invalid bytes become '?'", b"a\xffb \xd6", b"[a?b]\r\n[?]\r\n"),
    ("lead byte before a blank", b"\xd6 x", b"[?]\r\n[x]\r\n"),
    ("Ctrl+Z ends the input", b"one\x1atwo", b"[one]\r\n"),
    ("long input", ("词 " * 50000).encode("cp936"), "[词]\r\n".encode("cp936") * 50000),
]


class Runner:
    def __init__(self, wine, exe, directory):
        self.wine, self.exe, self.dir = wine, exe, directory
        self.passed = self.failed = 0
        self.times = []

    def link(self, name):
        path = os.path.join(self.dir, name)
        if not os.path.lexists(path):
            os.symlink(self.exe, path)
        return path

    def run(self, args, stdin=None, stdout=subprocess.PIPE):
        start = time.monotonic()
        result = subprocess.run([self.wine, *args], cwd=self.dir, stdout=stdout,
                                stdin=subprocess.DEVNULL if stdin is None else None,
                                input=stdin, stderr=subprocess.PIPE, timeout=TIMEOUT)
        self.times.append(time.monotonic() - start)
        return result

    def expect(self, ok, what, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL: {what} {detail}")


def check_mode(r):
    with open(os.path.join(r.dir, "big.bin"), "wb") as big:
        big.truncate(4 << 30)  # sparse
    result = r.run([r.exe, "check"])
    r.expect(result.returncode == 0, "platform checks", result.stdout.decode(errors="replace"))


def echo_cases(r):
    program = r.link("中文.exe")
    with open(os.path.join(r.dir, "中文.txt"), "wb") as f:
        f.write(SCRIPT)
    printed = SCRIPT.replace(b"\n", b"\r\n") + b"> "
    for name, stdin, words in ECHO_CASES:
        result = r.run([program], stdin)
        r.expect(result.returncode == 0 and result.stdout == printed + words, name,
                 f"rc={result.returncode} out={result.stdout[:200]!r}")


def name_without_extension(r):
    # Invoked as .../demo the program reads .../dtxt: only the last three characters change.
    with open(os.path.join(r.dir, "dtxt"), "wb") as f:
        f.write(b"d\n")
    result = r.run([r.link("demo")])
    r.expect(result.returncode == 0 and result.stdout == b"d\r\n> ", "invoked as demo",
             repr(result.stdout))


def prompt_before_input(r):
    # The prompt is never flushed by the program itself: only reading input flushes it.
    program = r.link("中文.exe")
    expected = SCRIPT.replace(b"\n", b"\r\n") + b"> "
    p = subprocess.Popen([r.wine, program], cwd=r.dir, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seen = bytearray()
    reader = threading.Thread(target=lambda: seen.extend(p.stdout.read(len(expected))))
    reader.start()
    reader.join(TIMEOUT)
    r.expect(bytes(seen) == expected, "output flushed before input is read", repr(bytes(seen)))
    p.stdin.write(b"x\n")
    p.stdin.close()
    rest = p.stdout.read()
    p.wait(TIMEOUT)
    r.expect(p.returncode == 0 and rest == b"[x]\r\n", "input after the prompt", repr(rest))


def failed_output(r):
    program = r.link("中文.exe")
    with open("/dev/full", "wb") as full:
        result = r.run([program], stdout=full)
    r.expect(result.returncode == 5, "a failed write is reported", f"rc={result.returncode}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--wine", default="/usr/lib/wine/wine64")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as directory:
        r = Runner(args.wine, os.path.abspath(args.exe), directory)
        for step in (check_mode, echo_cases, name_without_extension, prompt_before_input,
                     failed_output):
            step(r)
    mean = sum(r.times) / len(r.times)
    print(f"mean run time under Wine: {mean * 1000:.0f} ms over {len(r.times)} runs")
    print(f"{r.passed} passed, {r.failed} failed")
    return 0 if r.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
