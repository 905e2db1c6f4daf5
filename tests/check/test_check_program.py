#!/usr/bin/env python3
"""linescript-check as a user and a tool run it: its output for a small fixture in both languages
and both formats, its exit codes, files it cannot read, bytes that are not code page 936,
standard input, bad options, and the terminal's character set on a pseudo-terminal.

Usage: test_check_program.py --program PATH
"""

import argparse
import json
import os
import pty
import select
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "fixture", "hello.txt")
PROGRAM = None

TEXT_ZH = (
    "hello.txt:3:1: error: 命令writln不可识别。 [LS205]\n"
    "hello.txt:5:1: warning: 这一行永远不会运行：它前面是goto或exit，中间没有标号。 [LS501]\n")
TEXT_EN = (
    "hello.txt:3:1: error: Command writln is not recognised. [LS205]\n"
    "hello.txt:5:1: warning: This line can never run: it follows a goto or an exit with no label "
    "between. [LS501]\n")
JSON = [
    {"file": "hello.txt", "line": 3, "column": 1, "length": 6, "severity": "error",
     "code": "LS205", "message": "命令writln不可识别。",
     "english": "Command writln is not recognised."},
    {"file": "hello.txt", "line": 5, "column": 1, "length": 12, "severity": "warning",
     "code": "LS501", "message": "这一行永远不会运行：它前面是goto或exit，中间没有标号。",
     "english": "This line can never run: it follows a goto or an exit with no label between."},
]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(*args, stdin=b"", cwd=None):
    done = subprocess.run([PROGRAM, *args], input=stdin, capture_output=True, timeout=20,
                          cwd=cwd or os.path.dirname(FIXTURE))
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


class Outputs(unittest.TestCase):
    def test_text_in_both_languages(self):
        self.assertEqual(run("hello.txt"), (1, TEXT_ZH, ""))
        self.assertEqual(run("--lang", "zh", "hello.txt"), (1, TEXT_ZH, ""))
        self.assertEqual(run("--lang=en", "hello.txt"), (1, TEXT_EN, ""))

    def test_json_in_both_languages(self):
        for lang in ("zh", "en"):
            code, out, err = run("--format", "json", "--lang", lang, "hello.txt")
            self.assertEqual((code, err), (1, ""))
            self.assertEqual(json.loads(out), JSON)

    def test_json_of_a_clean_script_is_an_empty_list(self):
        code, out, err = run("--format", "json", "-", stdin=b"writeln 1\n")
        self.assertEqual((code, json.loads(out), err), (0, [], ""))

    def test_json_escapes(self):
        code, out, _ = run("--format", "json", "-", stdin=b'foo "a\\b"\n\t\x01\n')
        found = json.loads(out)
        self.assertEqual([f["code"] for f in found], ["LS205", "LS101"])
        self.assertEqual(found[1]["message"], "遇到不可识别字符：\x01。")

    def test_standard_input(self):
        code, out, err = run("-", stdin=read(FIXTURE))
        self.assertEqual((code, err), (1, ""))
        self.assertEqual(out, TEXT_ZH.replace("hello.txt", "<stdin>"))

    def test_several_files_in_order(self):
        code, out, _ = run("hello.txt", "-", stdin=b"exit\nexit\n")
        self.assertEqual(code, 1)
        self.assertEqual(out, TEXT_ZH + "<stdin>:2:1: warning: 这一行永远不会运行：它前面是goto或exit，"
                               "中间没有标号。 [LS501]\n")

    def test_host_commands(self):
        self.assertEqual(run("-", stdin=b"roll x\nwriteln x\n")[0], 1)
        self.assertEqual(run("--command", "roll", "-", stdin=b"roll x\nwriteln x\n"), (0, "", ""))
        self.assertEqual(run("--command=roll", "-", stdin=b"roll x\n")[0], 0)

    def test_help_says_pipes_get_utf8(self):
        code, out, _ = run("--help")
        self.assertEqual(code, 0)
        self.assertIn("UTF-8", out)
        self.assertIn("linescript-check [选项] 文件", out)
        code, out, _ = run("--lang", "en", "--help")
        self.assertIn("into a pipe or a file it is UTF-8", out)


class ExitCodes(unittest.TestCase):
    def test_warnings_alone_and_werror(self):
        script = b"exit\nwriteln 1\n"
        self.assertEqual(run("-", stdin=script)[0], 0)
        self.assertEqual(run("-Werror", "-", stdin=script)[0], 1)
        self.assertEqual(run("-Werror", "-", stdin=b"writeln 1\n"), (0, "", ""))

    def test_files_that_cannot_be_read(self):
        with tempfile.TemporaryDirectory() as d:
            self.assertEqual(run("missing.txt", cwd=d),
                             (2, "", "linescript-check: 无法打开脚本文件：missing.txt。\n"))
            os.mkdir(os.path.join(d, "folder"))
            self.assertEqual(run("folder", cwd=d)[0], 2)
            path = os.path.join(d, "locked.txt")
            write(path, b"exit\n")
            os.chmod(path, 0)
            if os.geteuid() != 0:
                self.assertEqual(run("locked.txt", cwd=d),
                                 (2, "", "linescript-check: 无法打开脚本文件：locked.txt。\n"))
            self.assertEqual(run("--lang", "en", "missing.txt", cwd=d),
                             (2, "", "linescript-check: Cannot open the script file: "
                                     "missing.txt.\n"))

    def test_an_unreadable_file_among_others_still_checks_them(self):
        code, out, err = run("missing.txt", "hello.txt")
        self.assertEqual((code, out), (2, TEXT_ZH))
        self.assertIn("missing.txt", err)

    def test_invalid_code_page_936_bytes(self):
        code, out, err = run("-", stdin=b'writeln "a"\n\xff\xfe\n')
        self.assertEqual((code, out), (2, ""))
        self.assertEqual(err, "linescript-check: 脚本文件含有无效的936代码页字节：<stdin>，字节偏移12。\n")
        code, out, err = run("--encoding", "utf-8", "-", stdin=b"writeln \"\xe4\xb8\"\n")
        self.assertEqual((code, out), (2, ""))
        self.assertIn("UTF-8", err)
        # The offset counts the file's bytes, a byte order mark among them.
        code, out, err = run("--encoding", "utf-8", "-", stdin=b"\xef\xbb\xbfset a 1\n\xff\n")
        self.assertEqual((code, out), (2, ""))
        self.assertEqual(err, "linescript-check: 脚本文件含有无效的UTF-8字节：<stdin>，字节偏移11。\n")

    def test_utf8_encoding_and_the_saved_as_utf8_warning(self):
        utf8 = 'writeln "中文"\n'.encode("utf-8")  # also valid code page 936 bytes
        code, out, _ = run("-", stdin=utf8)
        self.assertEqual(code, 0)
        self.assertRegex(out, r"^<stdin>:1:10: warning: .*UTF-8.* \[LS507\]\n$")
        self.assertEqual(run("--encoding", "utf-8", "-", stdin=utf8), (0, "", ""))
        self.assertEqual(run("-", stdin="writeln \"中文\"\n".encode("gbk")), (0, "", ""))

    def test_zero_byte_ends_the_script(self):
        code, out, _ = run("-", stdin=b"writeln 1\nfoo\x00\xff bar\n")
        self.assertEqual(code, 1)
        self.assertEqual(out, "<stdin>:2:1: error: 命令foo不可识别。 [LS205]\n"
                              "<stdin>:2:4: warning: 脚本在这个零字符处结束，后面的内容不会被读取。 [LS506]\n")

    def test_bad_options(self):
        cases = [
            (["--bogus", "hello.txt"], "未知的选项：--bogus。"),
            (["--help=yes"], "未知的选项：--help=yes。"),
            (["--format"], "选项--format需要一个值。"),
            (["--format", "xml", "hello.txt"], "选项--format的值xml无效。"),
            (["--encoding=latin1", "hello.txt"], "选项--encoding的值latin1无效。"),
            (["--lang", "fr", "hello.txt"], "选项--lang的值fr无效。"),
            (["--command=", "hello.txt"], "选项--command的值无效。"),
            ([], "没有给出要检查的文件。"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assertEqual(run(*args), (2, "", f"linescript-check: {message}\n"))

    def test_double_dash_ends_the_options(self):
        with tempfile.TemporaryDirectory() as d:
            write(os.path.join(d, "-Werror"), b"exit\nexit\n")
            self.assertEqual(run("--", "-Werror", cwd=d)[0], 0)


class Terminal(unittest.TestCase):
    """At a terminal the program speaks the terminal's character set, as the console program."""

    def output_on_terminal(self, lang):
        leader, follower = pty.openpty()
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
        env["LANG"] = lang
        process = subprocess.Popen([PROGRAM, "hello.txt"], stdin=subprocess.DEVNULL,
                                   stdout=follower, stderr=follower, env=env,
                                   cwd=os.path.dirname(FIXTURE))
        os.close(follower)
        data = b""
        while True:
            ready, _, _ = select.select([leader], [], [], 10)
            if not ready:
                break
            try:
                chunk = os.read(leader, 4096)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
        os.close(leader)
        self.assertEqual(process.wait(timeout=10), 1)
        return data.replace(b"\r\n", b"\n")

    def test_utf8_terminal(self):
        self.assertEqual(self.output_on_terminal("C.UTF-8"), TEXT_ZH.encode("utf-8"))

    def test_gbk_terminal(self):
        self.assertEqual(self.output_on_terminal("zh_CN.GBK"), TEXT_ZH.encode("gbk"))


def main():
    global PROGRAM
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(args.program)
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
