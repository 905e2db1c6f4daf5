#!/usr/bin/env python3
"""The page's code page 936 table generator on its command line: a table for one path, a usage
line and no file for anything else.

Usage: test_cp936_table.py --program PATH [unittest options]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import unittest_run  # noqa: E402

PROGRAM = None
USAGE = b"usage: cp936_table [--] OUTPUT.bin\n"
TABLE_WORDS = 128 + 126 * 256 + 1  # then two words for each of the encoder's exceptions


class CommandLine(unittest.TestCase):
    def run_in_directory(self, *args):
        directory = tempfile.TemporaryDirectory(prefix="cp936-table-")
        self.addCleanup(directory.cleanup)
        done = subprocess.run([os.path.abspath(PROGRAM), *args], cwd=directory.name,
                              capture_output=True, timeout=120)
        return done, sorted(os.listdir(directory.name)), directory.name

    def test_refused_command_lines_write_nothing(self):
        # (arguments, exit code, standard output, start of standard error)
        cases = [
            ([], 2, b"", USAGE),
            (["-help=1"], 2, b"", b"cp936_table: unknown option -help=1\n" + USAGE),
            (["-o", "out.bin"], 2, b"", b"cp936_table: unknown option -o\n" + USAGE),
            (["a.bin", "b.bin"], 2, b"", b"cp936_table: one output path only\n" + USAGE),
            (["--help"], 0, USAGE, b""),
            (["-h", "out.bin"], 0, USAGE, b""),
        ]
        for args, code, out, err in cases:
            with self.subTest(args=args):
                done, files, _ = self.run_in_directory(*args)
                self.assertEqual((done.returncode, done.stdout, done.stderr), (code, out, err))
                self.assertEqual(files, [])

    def test_a_path_gets_the_table(self):
        for args, name in [(["cp936.bin"], "cp936.bin"), (["--", "-x.bin"], "-x.bin")]:
            with self.subTest(args=args):
                done, files, directory = self.run_in_directory(*args)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(files, [name])
                with open(os.path.join(directory, name), "rb") as f:
                    table = f.read()
                words = [int.from_bytes(table[i:i + 2], "little") for i in range(0, len(table), 2)]
                self.assertEqual(words[0], 0x20AC)  # the single byte 0x80
                self.assertEqual(words[128 + (0xD6 - 0x81) * 256 + 0xD0], ord("中"))
                exceptions = words[TABLE_WORDS - 1]
                self.assertEqual(len(words), TABLE_WORDS + 2 * exceptions)


def main():
    global PROGRAM
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    PROGRAM = args.program
    unittest_run.run(rest)


if __name__ == "__main__":
    main()
