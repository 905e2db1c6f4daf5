"""The end of every Python test script here: runs the script's unittest cases with the
arguments its own options left, prints one line of passed and failed cases, and exits 1 when a
case failed or none ran."""
import sys
import unittest


def run(rest):
    result = unittest.main(module="__main__", argv=[sys.argv[0]] + rest, exit=False,
                           verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    print(f"{result.testsRun - failed} passed, {failed} failed")
    sys.exit(1 if failed or not result.testsRun else 0)
