#!/usr/bin/env python3
"""Compares the code page 936 conversion of the two builds, exhaustively: every sequence of one
and two bytes through decodeCp936 and every 16-bit unit through encodeCp936 must give the same
on POSIX as in the Windows build under Wine (Windows' own MultiByteToWideChar and
WideCharToMultiByte). Both sides are written out by cp936_dump.

usage: compare_cp936.py --posix build/release/tests/cp936_dump
                        --windows build/windows/tests/windows/cp936_dump.exe [--wine WINE]
WINEPREFIX and WINEDEBUG come from the environment (tools/test-windows.sh sets them)."""

import argparse
import os
import subprocess
import sys
import tempfile

TIMEOUT = 120
SHOWN = 20  # differences listed in full


def what(index):
    """The input of line `index` of a dump."""
    if index < 0x100:
        return f"byte {index:02X}"
    if index < 0x10100:
        return f"bytes {index - 0x100:04X}"
    return f"unit U+{index - 0x10100:04X}"


def dump(command, directory, name):
    subprocess.run(command + [name], cwd=directory, check=True, timeout=TIMEOUT,
                   stdin=subprocess.DEVNULL)
    with open(os.path.join(directory, name), encoding="ascii") as f:
        return f.read().splitlines()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--posix", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--wine", default="/usr/lib/wine/wine64")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as directory:
        posix = dump([os.path.abspath(args.posix)], directory, "posix.txt")
        windows = dump([args.wine, os.path.abspath(args.windows)], directory, "windows.txt")
    expected_lines = 0x100 + 0x10000 + 0x10000
    if len(posix) != expected_lines or len(windows) != expected_lines:
        print(f"FAIL: dumps of {len(posix)} and {len(windows)} lines, {expected_lines} expected")
        return 1
    differences = [i for i, (p, w) in enumerate(zip(posix, windows)) if p != w]
    for i in differences[:SHOWN]:
        print(f"FAIL: {what(i)}: POSIX {posix[i]!r}, Windows {windows[i]!r}")
    valid = sum(line.startswith("+") for line in windows[:0x10100])
    encodable = sum(line != "= 3F" for line in windows[0x10100:])
    print(f"{valid} valid sequences of 1 and 2 bytes, {encodable} encodable units;"
          f" {len(differences)} differences")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
