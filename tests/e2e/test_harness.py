#!/usr/bin/env python3
"""Self-test of the end-to-end runner: the case file parser and the way cases are run.

The run tests use /bin/sh as the program under test: started with no arguments it reads its
commands from standard input, and "$0" is the argument 0 that the runner chose.
"""

import contextlib
import io
import os
import shlex
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_e2e  # noqa: E402
from run_e2e import CaseError, parse_case, parse_cases  # noqa: E402


class SectionRules(unittest.TestCase):
    def test_every_line_keeps_its_line_end(self):
        case = parse_case("--- script\nset x 1\n\nwriteln x\n--- stdout\n1\n")
        self.assertEqual(case.script, b"set x 1\n\nwriteln x\n")
        self.assertEqual(case.stdout, b"1\n")

    def test_last_line_without_line_end_counts_as_a_full_line(self):
        self.assertEqual(parse_case("--- stdout\nabc").stdout, b"abc\n")

    def test_blank_lines_before_the_next_header_are_content(self):
        case = parse_case("--- stdout\na\n\n\n--- exit\n0\n")
        self.assertEqual(case.stdout, b"a\n\n\n")

    def test_empty_section_is_empty_and_absent_sections_take_defaults(self):
        case = parse_case("--- script\n--- stdout\n")
        self.assertEqual(case.script, b"")
        self.assertEqual(case.stdout, b"")
        self.assertEqual(case.stdin, b"")
        self.assertIsNone(case.stderr)  # not compared
        self.assertEqual(case.exit, 0)
        self.assertEqual(case.name, "prog.exe")
        self.assertIsNone(case.argv0)
        self.assertIsNone(parse_case("--- stdout\n").script)  # no script file at all

    def test_description_comes_from_leading_comment_lines(self):
        case = parse_case("# one\n\n# two\n--- stdout\n# not a comment\n")
        self.assertEqual(case.description, "one two")
        self.assertEqual(case.stdout, b"# not a comment\n")

    def test_text_is_written_in_code_page_936(self):
        case = parse_case("--- stdout\n你好€\n")
        self.assertEqual(case.stdout, b"\xc4\xe3\xba\xc3\x80\n")

    def test_value_sections(self):
        text = "--- exit\n1\n--- name\n演示.exe\n--- argv0\n{dir}/x\n--- script-file\na b\n--- script\n"
        case = parse_case(text + "--- mkdir\nd1\nd2/e\n")
        self.assertEqual(
            (case.exit, case.name, case.argv0, case.script_file, case.mkdir),
            (1, "演示.exe", "{dir}/x", "a b", ["d1", "d2/e"]),
        )
        self.assertEqual(parse_case("--- argv0\n\n").argv0, "")

    def test_platforms(self):
        self.assertEqual(parse_case("--- stdout\n").platforms, ("posix", "windows"))
        self.assertEqual(parse_case("--- platforms\nwindows\n").platforms, ("windows",))

    def test_malformed_files_are_rejected(self):
        bad = {
            "unknown section": "--- stdot\n",
            "header with trailing text": "--- stdout  \n",
            "bare dashes": "---\n",
            "section twice": "--- stdout\n--- stdout\n",
            "text before the first section": "hello\n--- stdout\n",
            "carriage return": "--- stdout\na\r\n",
            "escaped value section": "--- exit escaped\n0\n",
            "exit not a number": "--- exit\nzero\n",
            "exit on two lines": "--- exit\n0\n0\n",
            "name with a slash": "--- name\na/b.exe\n",
            "script-file without script": "--- script-file\nx.txt\n",
            "unknown platform": "--- platforms\nposix\nwin32\n",
            "no platform": "--- platforms\n",
            "character outside code page 936": "--- stdout\n\u00a0\n",
        }
        for what, text in bad.items():
            with self.subTest(what), self.assertRaises(CaseError):
                parse_case(text)


class Escapes(unittest.TestCase):
    def stdout(self, body):
        return parse_case("--- stdout escaped\n" + body).stdout

    def test_line_ends_of_the_case_file_are_not_content(self):
        self.assertEqual(self.stdout("ab\ncd\n"), b"abcd")

    def test_simple_escapes(self):
        self.assertEqual(self.stdout("a\\r\\nb\\tc\\\\n\\n"), b"a\r\nb\tc\\n\n")

    def test_hex_escape_is_a_raw_byte(self):
        self.assertEqual(self.stdout("\\x00\\xff\\x80\\xA1"), b"\x00\xff\x80\xa1")

    def test_unicode_escape_is_encoded(self):
        self.assertEqual(self.stdout("\\u{3000}\\u{20AC}\\u{41}"), b"\xa1\xa1\x80A")

    def test_plain_characters_are_encoded(self):
        self.assertEqual(self.stdout("中\\x00文"), b"\xd6\xd0\x00\xce\xc4")

    def test_escaped_header_text_can_be_content(self):
        self.assertEqual(self.stdout("\\x2d-- stdout"), b"--- stdout")

    def test_bad_escapes(self):
        for body in ["\\q", "\\", "\\x4", "\\xZZ", "\\u3000", "\\u{}", "\\u{110000}", "\\u{FFFFFFF}"]:
            with self.subTest(body), self.assertRaises(CaseError):
                self.stdout(body)

    def test_display_decoding(self):
        self.assertEqual(run_e2e.decode_cp936_for_display(b"\x80a\xc4\xe3\xff"), "€a你\\xff")


class Tables(unittest.TestCase):
    TEXT = (
        "# {text} is not a number.\n"
        "--- table\n"
        "name   | text        | code\n"
        "# a comment line\n"
        "plain  | 1,000       | 0\n"
        "\n"
        "blanks |  \\s\\s x\\s  | 1\n"
        "bar    | a\\|b\\\\c\\u{3000} | 2\n"
        "--- script\n"
        "add x \"{text}\" 1\n"
        "--- stdout\n"
        "{text}不是数值。 {unknown}\n"
        "--- exit\n"
        "{code}\n"
        "--- stderr\n"
        "{dir}\n"
    )

    def test_one_case_per_row_named_after_the_file_and_the_row(self):
        cases = parse_cases(self.TEXT, "t.case")
        self.assertEqual([label for label, _ in cases], ["t.case:plain", "t.case:blanks", "t.case:bar"])
        plain = cases[0][1]
        self.assertEqual(plain.script, 'add x "1,000" 1\n'.encode())
        self.assertEqual(plain.description, "1,000 is not a number.")
        self.assertEqual(plain.exit, 0)

    def test_cells_are_trimmed_but_escaped_blanks_stay(self):
        cases = dict(parse_cases(self.TEXT, "t.case"))
        self.assertEqual(cases["t.case:blanks"].script, b'add x "   x " 1\n')
        self.assertEqual(cases["t.case:blanks"].exit, 1)
        self.assertEqual(cases["t.case:bar"].script, 'add x "a|b\\c\u3000" 1\n'.encode("gbk"))

    def test_other_placeholders_stay(self):
        case = parse_cases(self.TEXT, "t.case")[0][1]
        self.assertTrue(case.stdout.endswith(b" {unknown}\n"))
        self.assertEqual(case.stderr, b"{dir}\n")

    def test_a_file_without_table_is_one_case(self):
        self.assertEqual([label for label, _ in parse_cases("--- stdout\n", "a.case")], ["a.case"])

    def test_malformed_tables_are_rejected(self):
        bad = {
            "no header": "--- table\n--- stdout\n",
            "no rows": "--- table\nname | a\n--- stdout\n",
            "first column not name": "--- table\nid | a\nx | 1\n",
            "column dir": "--- table\nname | dir\nx | 1\n",
            "cell count": "--- table\nname | a\nx | 1 | 2\n",
            "name twice": "--- table\nname | a\nx | 1\nx | 2\n",
            "name with a blank": "--- table\nname | a\nx y | 1\n",
            "unknown escape": "--- table\nname | a\nx | \\q\n",
        }
        for what, text in bad.items():
            with self.subTest(what), self.assertRaises(CaseError):
                parse_cases(text)


class ScriptName(unittest.TestCase):
    def test_last_three_characters_become_txt(self):
        cases = {
            "/d/demo.exe": "/d/demo.txt",
            "demo": "dtxt",
            "abc": "txt",
            "演示.exe": "演示.txt",
            "ab": None,
            "": None,
        }
        for argv0, name in cases.items():
            with self.subTest(argv0):
                self.assertEqual(run_e2e.derive_script_name(argv0), name)


class WindowsExpectation(unittest.TestCase):
    DIR = "/tmp/e2e-x"

    def expect(self, text):
        return run_e2e.windows_expectation(parse_case(text), self.DIR)

    def test_dos_path(self):
        self.assertEqual(run_e2e.dos_path("/tmp/e2e-x/演示.exe"), "Z:\\tmp\\e2e-x\\演示.exe")

    def test_every_line_feed_becomes_cr_lf(self):
        argv0, stdout, stderr = self.expect("--- stdout escaped\na\\nb\\r\\nc\\r\\r\\n\\n\\n\n")
        self.assertEqual(stdout, b"a\r\nb\r\r\nc\r\r\r\n\r\n\r\n")
        self.assertIsNone(argv0)
        self.assertIsNone(stderr)

    def test_paths_take_the_dos_form_in_argv0_and_stderr(self):
        argv0, stdout, stderr = self.expect(
            "--- argv0\n{dir}/sub/程序.exe\n--- stdout\n{dir}/x\n"
            "--- stderr\n无法打开：{dir}/sub/程序.txt。\n"
        )
        self.assertEqual(argv0, "Z:\\tmp\\e2e-x\\sub\\程序.exe")
        self.assertEqual(stdout, b"{dir}/x\r\n")  # standard output holds no placeholder
        self.assertEqual(stderr, "无法打开：Z:\\tmp\\e2e-x\\sub\\程序.txt。\r\n".encode("gbk"))

    def test_relative_and_short_names_keep_their_form(self):
        for given, expected in [("sub/demo.exe", "sub\\demo.exe"), ("demo", "demo"), ("", "")]:
            with self.subTest(given):
                self.assertEqual(self.expect(f"--- argv0\n{given}\n")[0], expected)


class Comparison(unittest.TestCase):
    def test_reports_first_differing_byte(self):
        lines = run_e2e.compare_stream("stdout", b"abcdef", b"abXdef")
        self.assertIn("differs at byte 2", lines[0])
        self.assertEqual(run_e2e.compare_stream("stdout", b"ab", b"ab"), [])

    def test_prefix_differs_at_end_of_shorter(self):
        lines = run_e2e.compare_stream("stdout", b"ab", b"abc")
        self.assertIn("differs at byte 2 (expected 2 bytes, got 3)", lines[0])


SHELL = "/bin/sh"


@unittest.skipUnless(os.access(SHELL, os.X_OK), "needs /bin/sh")
class Running(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.cases = os.path.join(self.dir.name, "cases")
        os.makedirs(os.path.join(self.cases, "sub"))

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        with open(os.path.join(self.cases, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)

    def run_main(self, *extra):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = run_e2e.main(["--program", SHELL, *extra, self.cases])
        return code, out.getvalue()

    def assert_summary(self, output, passed, failed):
        self.assertEqual(output.splitlines()[-1], f"{passed} passed, {failed} failed")

    def test_environment_of_a_run(self):
        # argument 0 is the link's path, the current directory is the case directory, the
        # derived script file is there, and there is no controlling terminal.
        self.write(
            "env.case",
            "--- script escaped\n\\x80\\x00\\xff\\r\\n\n--- stdin\n"
            'echo "$0" >&2; pwd >&2; od -An -tx1 prog.txt\n'
            "(: </dev/tty) 2>/dev/null && echo tty || echo none\n"
            "--- stdout\n 80 00 ff 0d 0a\nnone\n--- stderr\n{dir}/prog.exe\n{dir}\n",
        )
        self.write(
            "sub/argv0.case",
            '--- argv0\ndemo\n--- script\nx\n--- stdin\necho "$0"; ls\n--- stdout\ndemo\ndtxt\nprog.exe\n',
        )
        self.write(
            "sub/named.case",
            # file names are UTF-8 on the file system, so ls prints them so
            "--- name\n演示.exe\n--- script\n--- stdin\nls; exit 3\n--- stdout escaped\n"
            "\\xe6\\xbc\\x94\\xe7\\xa4\\xba.exe\\n\\xe6\\xbc\\x94\\xe7\\xa4\\xba.txt\\n\n"
            "--- exit\n3\n",
        )
        self.write(
            "sub/layout.case",
            "--- argv0\nab\n--- mkdir\nd/e\n--- script-file\nd/s\n--- script\n"
            '--- stdin\nfind . | sort; printf "x\\0y"\n'
            "--- stdout escaped\n.\\n./d\\n./d/e\\n./d/s\\n./prog.exe\\nx\\x00y\n",
        )
        code, output = self.run_main()
        self.assertEqual(code, 0, output)
        self.assert_summary(output, 4, 0)

    def test_failures_are_counted_and_shown(self):
        self.write("good.case", "--- stdin\necho hi\n--- stdout\nhi\n")
        self.write("bad_stdout.case", "# wrong text\n--- stdin\necho hi\n--- stdout\nho\n")
        self.write("bad_exit.case", "--- stdin\nexit 2\n")
        self.write("bad_stderr.case", "--- stdin\necho oops >&2\n--- stderr\n")
        self.write("malformed.case", "--- nonsense\n")
        code, output = self.run_main()
        self.assertEqual(code, 1)
        self.assert_summary(output, 1, 4)
        self.assertIn("FAIL " + os.path.join(self.cases, "bad_stdout.case") + " (wrong text)", output)
        self.assertIn("stdout differs at byte 1", output)
        self.assertIn("exit code 2, expected 0", output)
        self.assertIn("stderr differs at byte 0", output)
        self.assertIn("bad case file", output)

    def test_only_filters_by_path(self):
        self.write("one.case", "--- stdin\nexit 1\n")
        self.write("sub/two.case", "--- stdin\n")
        code, output = self.run_main("--only", "sub/")
        self.assertEqual(code, 0, output)
        self.assert_summary(output, 1, 0)

    def test_windows_run_behind_a_runner(self):
        # /bin/sh plays the Wine loader; the "program" and the spawn helper are shell scripts
        # that print what they were given the way the Windows programs would.
        program = os.path.join(self.dir.name, "program.sh")
        spawn = os.path.join(self.dir.name, "spawn.sh")
        with open(program, "w") as f:
            f.write("printf 'Z:%s\\r\\n' \"$(printf %s \"$0\" | tr / '\\\\')\" >&2\n")
            f.write("printf 'out\\r\\n'\n")
        with open(spawn, "w") as f:
            f.write("printf '%s|%s\\r\\n' \"$1\" \"$2\" >&2\n")
        os.chmod(program, 0o755)
        self.write("default.case", "--- stdout\nout\n--- stderr\n{dir}/prog.exe\n")
        self.write(
            "argv0.case",
            "--- argv0\n{dir}/sub/x.exe\n--- stderr\n{dir}/prog.exe|{dir}/sub/x.exe\n",
        )
        self.write("sub/posix.case", "--- platforms\nposix\n--- stdin\nexit 1\n")
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = run_e2e.main(
                ["--program", program, "--runner", SHELL, "--windows", "--spawn", spawn, self.cases]
            )
        self.assertEqual(code, 0, out.getvalue())
        self.assertIn("1 not for windows", out.getvalue())
        self.assert_summary(out.getvalue(), 2, 0)

    def test_only_a_start_that_wine_reports_as_its_own_failure_is_tried_again(self):
        # A fake Wine: the link's name says how the first start of the case goes (a name with
        # "twice" fails both starts); then it runs the program, a script that prints "out".
        program = os.path.join(self.dir.name, "program.sh")
        runner = os.path.join(self.dir.name, "wine.sh")
        with open(program, "w") as f:
            f.write("printf 'out\\r\\n'\n")
        os.chmod(program, 0o755)
        [wine_line] = run_e2e.WINE_START_FAILURES
        wine = "printf '%s' " + shlex.quote(wine_line.decode("ascii")) + " >&2"
        spawn = "printf 'spawn.exe: cannot start the program (error 1359)\\r\\n' >&2"
        first_starts = {  # name: (first start, tried again)
            "taken": (f"{wine}; exit 1", True),
            "taken_twice": (f"{wine}; exit 1", True),
            "taken_for_the_spawned_program": (f"{wine}; {spawn}; exit 127", True),
            "silent": ("exit 1", False),
            "taken_after_output": (f"echo x; {wine}; exit 1", False),
            "taken_with_more": (f"{wine}; echo more >&2; exit 1", False),
            "taken_other_code": (f"{wine}; exit 3", False),
            "taken_for_the_spawned_program_other_code": (f"{wine}; {spawn}; exit 1", False),
            "spawn_alone": (f"{spawn}; exit 127", False),
        }
        with open(runner, "w") as f:
            f.write('name=$(basename "$1" .exe)\n')
            f.write('if [ ! -e first ] || [ "${name%_twice}" != "$name" ]; then : > first\n')
            f.write('  case "$name" in\n')
            for name, (start, _) in first_starts.items():
                f.write(f"  {name}) {start};;\n")
            f.write("  esac\nfi\nexec /bin/sh \"$@\"\n")
        for name in first_starts:
            self.write(f"{name}.case", f"--- name\n{name}.exe\n--- stdout\nout\n")
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            code = run_e2e.main(["--program", program, "--runner", f"/bin/sh {runner}",
                                 "--windows", self.cases])
        self.assertEqual(code, 1)
        self.assert_summary(out.getvalue(), 2, 7)
        for name, (_, again) in first_starts.items():
            with self.subTest(name):
                path = os.path.join(self.cases, f"{name}.case")
                passes = again and "twice" not in name
                self.assertEqual(f"FAIL {path}" not in out.getvalue(), passes, out.getvalue())
                noted = f"note: {path}: Wine failed" in err.getvalue()
                self.assertEqual(noted, again, err.getvalue())
        self.assertIn("exit code 1, expected 0", out.getvalue())  # the silent exit fails

    def test_cases_for_another_platform_are_left_out(self):
        self.write("win.case", "--- platforms\nwindows\n--- stdin\nexit 1\n")
        self.write("both.case", "--- platforms\nposix\nwindows\n--- stdin\n")
        code, output = self.run_main()
        self.assertEqual(code, 0, output)
        self.assertIn("1 not for posix", output)
        self.assert_summary(output, 1, 0)

    def test_argv0_needs_the_spawn_helper_under_windows(self):
        self.write("argv0.case", "--- argv0\ndemo\n")
        code, output = self.run_main("--runner", SHELL, "--windows")
        self.assertEqual(code, 1)
        self.assertIn("cannot run: a case with argv0 needs --spawn", output)

    def test_no_case_is_a_failure(self):
        code, output = self.run_main()
        self.assertEqual(code, 1)
        self.assert_summary(output, 0, 0)


if __name__ == "__main__":
    unittest.main()
