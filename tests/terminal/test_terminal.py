#!/usr/bin/env python3
"""The program at a terminal, as a person meets it: each case starts it (a link named after its
script) on a pseudo-terminal that is its controlling terminal, with a chosen locale environment,
reads what the terminal shows, types, and presses the final key.

A terminal speaks the character set that the locale variables name (LC_ALL, else LC_CTYPE, else
LANG, the first set and not empty; installed or not). None (no locale, C, POSIX), or one that is
not known or does not keep ASCII: UTF-8; zh_CN and zh_SG without a codeset: code page 936.
Pipes and files keep code page 936. The final key wait takes one key, whatever happens meanwhile.

Usage: test_terminal.py --program PATH [unittest options]
"""
import argparse
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import unittest_run  # noqa: E402

PROGRAM = None
TIMEOUT = 20  # for anything to show; the sanitizer build is slow to start

LOCALE_VARIABLES = ("LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE")

# A prompt, a word read back between brackets: what the terminal shows and what it decodes.
ECHO_SCRIPT = 'write "输入>"\nread a\nwriteln "[" a "]"\n'


def cp936(text):
    """Code page 936 bytes, the euro sign (the single byte 80) included."""
    return b"".join(b"\x80" if c == "€" else c.encode("gbk") for c in text)


def encoded(text, codec):
    return cp936(text) if codec == "cp936" else text.encode(codec, errors="replace")


def environment(**locale):
    env = {k: v for k, v in os.environ.items() if k not in LOCALE_VARIABLES}
    env.update(locale)
    return env


class Terminal:
    """The program NAME.exe beside NAME.txt in a temporary directory, started on a fresh
    pseudo-terminal that it has as controlling terminal (standard output may go elsewhere)."""

    def __init__(self, test, script, env, stdout=None, name="case", line_mode=True, ignored=(),
                 stdin=None):
        self.test = test
        self.dir = tempfile.TemporaryDirectory(prefix="terminal-")
        self.path = os.path.join(self.dir.name, name + ".exe")
        os.symlink(os.path.abspath(PROGRAM), self.path)
        if script is not None:
            with open(os.path.join(self.dir.name, name + ".txt"), "wb") as f:
                f.write(script)
        self.master, self.slave = pty.openpty()
        self.seen = b""
        slave = self.slave
        if not line_mode:  # each byte typed reaches the program at once
            mode = termios.tcgetattr(slave)
            mode[3] &= ~termios.ICANON
            termios.tcsetattr(slave, termios.TCSANOW, mode)

        def own_the_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for number in ignored:
                signal.signal(number, signal.SIG_IGN)

        self.child = subprocess.Popen([self.path], cwd=self.dir.name, env=env,
                                      stdin=stdin if stdin is not None else slave,
                                      stdout=stdout if stdout is not None else slave,
                                      stderr=slave, preexec_fn=own_the_terminal, close_fds=True)

    def read_until(self, expected, start=0):
        """Reads what the terminal shows until `expected` is among it (from byte `start` on);
        returns all of it."""
        deadline = time.monotonic() + TIMEOUT
        while expected not in self.seen[start:]:
            left = deadline - time.monotonic()
            ready = select.select([self.master], [], [], max(left, 0))[0] if left > 0 else []
            if not ready:
                self.test.fail(f"never shown: {expected!r}; the terminal shows {self.seen!r}")
            try:
                self.seen += os.read(self.master, 4096)
            except OSError:  # the program has ended and the terminal is closed
                self.test.fail(f"never shown: {expected!r}; the terminal shows {self.seen!r}")
        return self.seen

    def type(self, data):
        os.write(self.master, data)

    def in_key_wait(self):
        return not termios.tcgetattr(self.slave)[3] & termios.ICANON

    def wait_for_key_wait(self):
        deadline = time.monotonic() + TIMEOUT
        while not self.in_key_wait():
            self.test.assertIsNone(self.child.poll(), "the program ended without a key wait")
            self.test.assertLess(time.monotonic(), deadline, "the program never waited for a key")
            time.sleep(0.01)

    def press_final_key(self, key=b"k"):
        """Waits for the final key wait, presses a key, returns the exit code."""
        self.wait_for_key_wait()
        self.type(key)
        return self.child.wait(timeout=TIMEOUT)

    def unread_input(self):
        """The number of bytes typed that no one has read."""
        return struct.unpack("i", fcntl.ioctl(self.slave, termios.FIONREAD, b"\0" * 4))[0]

    def close(self):
        if self.child.poll() is None:
            self.child.kill()
            self.child.wait()
        os.close(self.master)
        os.close(self.slave)
        self.dir.cleanup()


class TerminalTest(unittest.TestCase):
    def start(self, script, env, **kwargs):
        terminal = Terminal(self, script, env, **kwargs)
        self.addCleanup(terminal.close)
        return terminal


class Utf8Terminal(TerminalTest):
    def test_prompt_shows_before_typing_and_typed_chinese_comes_back(self):
        t = self.start(cp936('writeln "简单计算器"\nwrite "名字："\nread a\n'
                             'writeln "你好，" a "！"\n'), environment(LANG="C.UTF-8"))
        t.read_until("简单计算器\r\n名字：".encode())
        t.type("张三\n".encode())
        t.read_until("你好，张三！".encode())
        self.assertEqual(t.press_final_key(), 0)
        self.assertNotIn(cp936("你好"), t.seen)

    def test_invalid_typed_byte_is_a_replacement_character(self):
        t = self.start(cp936(ECHO_SCRIPT), environment(LANG="C.UTF-8"))
        t.read_until("输入>".encode())
        t.type(b"a\xffb\xe4\xb8z\n")
        t.read_until("[a\ufffdb\ufffd\ufffdz]".encode())
        self.assertEqual(t.press_final_key(), 0)

    def test_character_cut_off_by_the_end_of_input(self):
        # Each of its bytes is invalid, as when a byte that cannot follow comes next; a byte
        # that begins nothing new is decoded on its own.
        for lang, codec, typed, word in [("C.UTF-8", "utf-8", b"a\xe4\xb8", "a\ufffd\ufffd"),
                                         ("zh_CN.GB18030", "gb18030", b"\x81\x30\x81",
                                          "\ufffd0\ufffd")]:
            with self.subTest(lang=lang):
                t = self.start(cp936(ECHO_SCRIPT), environment(LANG=lang))
                t.read_until(encoded("输入>", codec))
                t.type(typed + b"\x04")  # the line without its end, then the end of input
                t.type(b"\x04")
                t.read_until(encoded(f"[{word}]", codec))
                self.assertEqual(t.press_final_key(), 0)

    def test_ctrl_d_at_a_prompt_ends_the_input(self):
        t = self.start(cp936(ECHO_SCRIPT + 'read b\nwriteln "<" b ">"\n'),
                       environment(LANG="C.UTF-8"))
        t.read_until("输入>".encode())
        t.type(b"\x04")
        t.read_until(b"[]\r\n<>")
        self.assertEqual(t.press_final_key(), 0)

    def test_error_report(self):
        t = self.start(cp936('write "前"\nwriteln "文" y\n'), environment(LANG="C.UTF-8"))
        t.read_until('前文变量y不存在。\r\nwriteln "文" y\r\n'.encode())
        self.assertEqual(t.press_final_key(), 0)

    def test_host_failure(self):
        t = self.start(None, environment(LANG="C.UTF-8"), name="缺少")
        missing = os.path.join(t.dir.name, "缺少.txt")
        t.read_until(f"无法打开脚本文件：{missing}。\r\n".encode())
        self.assertEqual(t.press_final_key(), 1)

    def test_invalid_script_bytes_reported(self):
        t = self.start(b'writeln "a"\n\xff\n', environment(LANG="C.UTF-8"))
        t.read_until("脚本文件含有无效的936代码页字节：".encode())
        t.read_until("，字节偏移12。".encode())
        self.assertEqual(t.press_final_key(), 1)

    def test_private_use_cell_of_a_script_shows(self):
        t = self.start(b'writeln "\xaa\xa1"\n', environment(LANG="C.UTF-8"))
        t.read_until("\ue000\r\n".encode())
        self.assertEqual(t.press_final_key(), 0)

    def test_output_to_a_file_stays_code_page_936(self):
        with tempfile.TemporaryFile() as out:
            t = self.start(cp936(ECHO_SCRIPT), environment(LANG="C.UTF-8"), stdout=out)
            t.type("中文\n".encode())
            self.assertEqual(t.press_final_key(), 0)
            out.seek(0)
            self.assertEqual(out.read(), cp936("输入>[中文]\n"))


# (locale variables, the codec the terminal then speaks)
LOCALES = [
    ({"LANG": "C.UTF-8"}, "utf-8"),
    ({"LANG": "en_US.utf8"}, "utf-8"),
    ({"LANG": "xx_YY.Utf-8@euro"}, "utf-8"),  # not installed, with a modifier
    ({"LC_ALL": "zh_CN.GB18030", "LC_CTYPE": "C.UTF-8", "LANG": "C.UTF-8"}, "gb18030"),
    ({"LC_ALL": "", "LC_CTYPE": "zh_CN.UTF-8", "LANG": "zh_CN.GBK"}, "utf-8"),
    ({"LC_CTYPE": "", "LANG": "zh_CN.gb_18030"}, "gb18030"),
    ({"LC_CTYPE": "zh_CN.gbk", "LANG": "C.UTF-8"}, "cp936"),
    ({"LANG": "zh_CN.CP936"}, "cp936"),
    ({"LANG": "xx_YY.utf-8"}, "utf-8"),
    ({"LANG": "zh_CN.gb18030"}, "gb18030"),
    ({"LANG": "fr_FR.ISO-8859-1"}, "latin-1"),
    ({"LANG": "fr_FR.ISO-8859-1//IGNORE"}, "latin-1"),  # an iconv suffix is no part of the set
    ({"LANG": "de_DE.NO-SUCH-SET"}, "utf-8"),
    ({"LANG": "xx_YY.UTF-16"}, "utf-8"),  # known, but no terminal speaks it: not ASCII
    ({"LANG": "xx_YY.UTF-7"}, "utf-8"),
    ({"LANG": "C"}, "utf-8"),
    ({"LANG": "POSIX"}, "utf-8"),
    ({"LANG": "en_US"}, "utf-8"),
    ({"LANG": "zh_CN"}, "cp936"),  # the C library's GB 2312, which code page 936 holds
    ({"LANG": "zh_SG@modifier"}, "cp936"),
    ({}, "utf-8"),
]


class Locales(TerminalTest):
    def test_the_terminal_speaks_the_locale_codeset(self):
        # The euro sign tells code page 936 (80) from GB 18030 (A2 E3) and UTF-8.
        for variables, codec in LOCALES:
            with self.subTest(variables=variables):
                t = self.start(cp936('write "中€>"\nread a\nwriteln "[" a "]"\n'),
                               environment(**variables))
                t.read_until(encoded("中€>", codec))
                typed = "é€" if codec == "latin-1" else "中€"
                t.type(encoded(typed, codec) + b"\n")
                t.read_until(encoded(f"[{typed}]", codec))
                self.assertEqual(t.press_final_key(), 0)

    def test_what_the_encoder_holds_back_is_written(self):
        # BIG5-HKSCS holds ê back to see whether a combining mark follows; ISO-2022-JP shifts
        # back to ASCII after 中. Each before the ASCII after it, and at the end of the output.
        for lang, codec, text in [("zh_HK.BIG5-HKSCS", "big5hkscs", "ê"),
                                  ("ja_JP.ISO-2022-JP", "iso2022_jp", "中")]:
            with self.subTest(lang=lang):
                t = self.start(cp936(f'writeln "<{text}>"\nwrite "{text}"\n'),
                               environment(LANG=lang))
                t.read_until(encoded(f"<{text}>\r\n{text}", codec))
                self.assertEqual(t.press_final_key(), 0)

    def test_codeset_names_are_compared_without_case(self):
        # A private-use cell (AA A1, U+E000) is code page 936's alone: the C library's GBK
        # would write '?' for it.
        for lang in ("zh_CN.gbk", "zh_CN.GBK", "zh_CN.Cp936"):
            with self.subTest(lang=lang):
                t = self.start(b'writeln "<\xaa\xa1>"\n', environment(LANG=lang))
                t.read_until(b"<\xaa\xa1>\r\n")
                self.assertEqual(t.press_final_key(), 0)

    def test_characters_after_one_the_set_cannot_encode_are_written(self):
        for lang in ("fr_FR.ISO-8859-1", "fr_FR.ISO-8859-1//IGNORE", "fr_FR.ISO-8859-1//TRANSLIT"):
            with self.subTest(lang=lang):
                t = self.start(cp936('writeln "<é中a>"\n'), environment(LANG=lang))
                t.read_until(b"<\xe9?a>\r\n")
                self.assertEqual(t.press_final_key(), 0)

    def test_a_shift_state_lasts_from_one_read_to_the_next(self):
        # 日 in ISO-2022-JP is ESC $ B, then 46 7C; the second 日 arrives in a read of its own,
        # still in the shift state that the first set.
        t = self.start(cp936('write "入>"\nread a\nwriteln "[" a "]"\n'),
                       environment(LANG="ja_JP.ISO-2022-JP"), line_mode=False)
        t.read_until("入>".encode("iso2022_jp"))
        t.type(b"\x1b$BF|")
        time.sleep(0.3)
        t.type(b"F|\x1b(B\n")
        t.read_until("[日日]".encode("iso2022_jp"))
        self.assertEqual(t.press_final_key(), 0)

    def test_what_the_decoder_holds_back_is_read(self):
        # TSCII decodes 82 to four characters (ஸ்ரீ); what did not fit comes after. No codec of
        # Python's speaks TSCII, so the bytes are written out: the prompt shows as "??>".
        t = self.start(cp936(ECHO_SCRIPT), environment(LANG="ta_IN.TSCII"))
        t.read_until(b"??>")
        t.type(b"\x82" * 3 + b"\n")
        t.read_until(b"[" + b"\x82" * 3 + b"]")
        self.assertEqual(t.press_final_key(), 0)


class KeyWait(TerminalTest):
    def test_the_rest_of_a_key_that_sends_several_bytes_is_dropped(self):
        # An arrow key sends ESC [ A; the wait takes ESC, and the rest must not reach the shell.
        t = self.start(cp936('writeln "等"\n'), environment(LANG="C.UTF-8"))
        self.assertEqual(t.press_final_key(b"\x1b[A"), 0)
        self.assertEqual(t.unread_input(), 0)

    def test_ignored_signals_stay_ignored(self):
        # nohup and the like start a program with these ignored; the wait must not make them
        # fatal again.
        t = self.start(cp936('writeln "等"\n'), environment(LANG="C.UTF-8"),
                       ignored=(signal.SIGINT, signal.SIGHUP))
        t.wait_for_key_wait()
        for number in (signal.SIGINT, signal.SIGHUP):
            t.child.send_signal(number)
        time.sleep(0.3)
        self.assertIsNone(t.child.poll(), "an ignored signal ended the program")
        self.assertTrue(t.in_key_wait())
        self.assertEqual(t.press_final_key(), 0)


class Shell:
    """An interactive bash with job control that owns a fresh terminal, in a directory with the
    program linked as demo.exe beside demo.txt."""

    def __init__(self, test, script):
        env = environment(LANG="C.UTF-8", PS1="$ ", TERM="dumb")
        directory = tempfile.TemporaryDirectory(prefix="terminal-")
        test.addCleanup(directory.cleanup)
        os.symlink(os.path.abspath(PROGRAM), os.path.join(directory.name, "demo.exe"))
        with open(os.path.join(directory.name, "demo.txt"), "wb") as f:
            f.write(script)
        # Without line editing bash reads its commands in line mode, so the terminal leaves it
        # only for the program's key wait.
        shell = ["bash", "--norc", "--noprofile", "--noediting", "-i"]
        master, slave = pty.openpty()
        test.addCleanup(os.close, master)
        test.addCleanup(os.close, slave)

        def own_the_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        self.bash = subprocess.Popen(shell, cwd=directory.name, env=env, stdin=slave,
                                     stdout=slave, stderr=slave, preexec_fn=own_the_terminal,
                                     close_fds=True)
        test.addCleanup(lambda: self.bash.poll() is None and self.bash.kill())
        self.terminal = t = Terminal.__new__(Terminal)
        t.test, t.master, t.slave, t.seen, t.child = test, master, slave, b"", self.bash


class BackgroundJob(TerminalTest):
    def test_stopped_at_the_key_wait_and_continued_it_still_takes_one_key(self):
        shell = Shell(self, cp936('writeln "等键"\n'))
        t = shell.terminal
        t.type(b"./demo.exe\n")
        t.read_until("等键".encode())
        t.wait_for_key_wait()
        t.type(b"\x1a")  # Ctrl+Z
        t.read_until(b"Stopped")
        t.read_until(b"$ ", start=t.seen.index(b"Stopped"))  # the shell prompts again
        shown = len(t.seen)
        t.type(b"fg\n")
        t.read_until(b"./demo.exe\r\n", start=shown)  # the shell names the job it continues
        t.wait_for_key_wait()
        shown = len(t.seen)
        t.type(b"k")
        t.read_until(b"$ ", start=shown)  # the program has ended: the shell prompts again
        t.type(b"echo \"exit=$?\"\n")
        t.read_until(b"exit=0")
        t.type(b"exit\n")
        self.assertEqual(shell.bash.wait(timeout=TIMEOUT), 0)

    def test_background_job_finishes_without_being_stopped(self):
        shell = Shell(self, cp936('writeln "后台完成"\n'))
        t = shell.terminal
        t.type(b"./demo.exe & wait %1; echo \"exit=$?\"; exit\n")
        t.read_until("后台完成".encode())
        t.read_until(b"exit=0")
        self.assertEqual(shell.bash.wait(timeout=TIMEOUT), 0)
        self.assertNotIn(b"Stopped", t.seen)


def main():
    global PROGRAM
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    PROGRAM = args.program
    unittest_run.run(rest)


if __name__ == "__main__":
    main()
