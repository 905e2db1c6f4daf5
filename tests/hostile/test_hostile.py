#!/usr/bin/env python3
"""Hostile input through the real program: huge scripts, broken streams, signals during the
final key wait. Each test starts the program as a user does (a link named after the script) and
checks that it answers with its output, the report or a one-line message, never a crash.

Usage: test_hostile.py --program PATH [--big]   (--big adds the 200 and 400 MB scripts)
"""
import argparse
import os
import pty
import resource
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import unittest_run  # noqa: E402

PROGRAM = None
BIG = False
FAIL_NEW = None
FAIL_NEW_PROGRAM = None  # the program built with the shared C++ runtime, when PROGRAM is not
TIMEOUT = 120


def gbk(text):
    return text.encode("gbk")


class Sandbox:
    """A temporary directory with the program linked as NAME.exe and NAME.txt beside it."""

    def __init__(self, script_bytes, name="case", program=None):
        self.dir = tempfile.TemporaryDirectory(prefix="hostile-")
        self.path = os.path.join(self.dir.name, name + ".exe")
        os.symlink(os.path.abspath(program or PROGRAM), self.path)
        with open(os.path.join(self.dir.name, name + ".txt"), "wb") as f:
            if isinstance(script_bytes, bytes):
                f.write(script_bytes)
            else:
                for chunk in script_bytes:
                    f.write(chunk)

    def run(self, stdin=b"", **kwargs):
        kwargs.setdefault("stdout", subprocess.PIPE)
        return subprocess.run([self.path], input=stdin, stderr=subprocess.PIPE,
                              start_new_session=True, timeout=TIMEOUT, **kwargs)

    def close(self):
        self.dir.cleanup()


def assert_no_crash(test, done):
    test.assertGreaterEqual(done.returncode, 0, f"killed by signal {-done.returncode}")
    test.assertNotIn(b"Sanitizer", done.stderr)
    test.assertNotIn(b"runtime error", done.stderr)


class Streams(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox(gbk('writeln "一"\nread a\nwriteln "[" a "]"\nwrite "末尾"\n'))

    def tearDown(self):
        self.box.close()

    def test_stdin_closed(self):
        done = subprocess.run([self.box.path], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, start_new_session=True, timeout=TIMEOUT,
                              preexec_fn=lambda: os.close(0))
        assert_no_crash(self, done)
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stdout, gbk("一\n[]\n末尾"))

    def test_stdin_at_end_from_the_start(self):
        done = self.box.run(b"")
        self.assertEqual((done.returncode, done.stdout), (0, gbk("一\n[]\n末尾")))

    def test_stdout_closed(self):
        done = subprocess.run([self.box.path], input=b"x", stderr=subprocess.PIPE,
                              start_new_session=True, timeout=TIMEOUT,
                              preexec_fn=lambda: os.close(1))
        assert_no_crash(self, done)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, gbk("无法写入标准输出。\n"))

    def test_stdout_full(self):
        with open("/dev/full", "wb") as full:
            done = self.box.run(b"x", stdout=full)
        assert_no_crash(self, done)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, gbk("无法写入标准输出。\n"))

    def test_reader_gone_stops_an_endless_writer(self):
        box = Sandbox(gbk('loop:\nwriteln "yes"\ngoto loop\n'))
        try:
            child = subprocess.Popen([box.path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL, start_new_session=True)
            self.assertEqual(child.stdout.read(8), b"yes\nyes\n")
            child.stdout.close()
            self.assertEqual(child.wait(timeout=TIMEOUT), 1)
            self.assertEqual(child.stderr.read(), gbk("无法写入标准输出。\n"))
            child.stderr.close()
        finally:
            box.close()

    def test_non_blocking_stdin_is_waited_for(self):
        # Whoever started the program may have left its end of the pipe non-blocking: no data
        # yet is not the end of the input.
        read_end, write_end = os.pipe()
        os.set_blocking(read_end, False)
        try:
            child = subprocess.Popen([self.box.path], stdin=read_end, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, start_new_session=True)
            os.close(read_end)
            time.sleep(0.5)
            try:
                os.write(write_end, b"late\n")
            except BrokenPipeError:  # the program took the empty pipe for the end and ended
                pass
            os.close(write_end)
            out, err = child.communicate(timeout=TIMEOUT)
            self.assertEqual((child.returncode, out, err), (0, gbk("一\n[late]\n末尾"), b""))
        finally:
            for fd in (read_end, write_end):
                try:
                    os.close(fd)
                except OSError:
                    pass

    def test_non_blocking_full_stdout_is_waited_for(self):
        box = Sandbox(gbk('set i 0\nloop:\nwriteln "第" i "行：一二三四五六七八九十"\nadd i i 1\n'
                          'if i less_then 20000 goto loop\n'))
        try:
            read_end, write_end = os.pipe()
            os.set_blocking(write_end, False)
            child = subprocess.Popen([box.path], stdout=write_end, stderr=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL, start_new_session=True)
            os.close(write_end)
            time.sleep(0.5)  # the pipe fills meanwhile
            with os.fdopen(read_end, "rb") as out:
                received = out.read()
            self.assertEqual(child.wait(timeout=TIMEOUT), 0)
            self.assertEqual(child.stderr.read(), b"")
            child.stderr.close()
            expected = b"".join(gbk(f"第{i}行：一二三四五六七八九十\n") for i in range(20000))
            self.assertEqual(len(received), len(expected))
            self.assertEqual(received, expected)
        finally:
            box.close()

    def test_compile_error_report_to_a_closed_stdout(self):
        box = Sandbox(gbk("writeln 1\n?\n"))
        try:
            done = subprocess.run([box.path], stderr=subprocess.PIPE, start_new_session=True,
                                  timeout=TIMEOUT, preexec_fn=lambda: os.close(1))
            assert_no_crash(self, done)
            self.assertEqual(done.returncode, 1)
        finally:
            box.close()


def lines(count, line):
    chunk = line * 10000
    for _ in range(count // 10000):
        yield chunk


class Size(unittest.TestCase):
    """Large scripts compile and run, or fail with the right report, in memory and time."""

    def check(self, script, stdout, stdin=b"", address_space=None):
        box = Sandbox(script)
        limit = None
        if address_space:
            def limit():
                resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
        try:
            done = box.run(stdin, preexec_fn=limit)
            assert_no_crash(self, done)
            self.assertEqual(done.returncode, 0, done.stderr[-400:])
            self.assertEqual(done.stdout, stdout)
        finally:
            box.close()

    def test_million_lines(self):
        script = [b"set x 0\n"] + list(lines(1000000, b"add x x 1\n")) + [b"writeln x\n"]
        self.check(script, b"1000000\n")

    def test_hundred_thousand_labels(self):
        body = b"".join(b"l%d:\nadd n n 1\n" % i for i in range(100000))
        self.check(b"set n 0\ngoto l50000\n" + body + b"writeln n\n", b"50000\n")

    def test_duplicate_label_among_many(self):
        body = b"".join(b"l%d:\n" % i for i in range(100000))
        script = body + b"l5:\nwriteln 1\n"
        self.check(script, "l5标号已经存在。\nl5:\nwriteln 1\n\n".encode("gbk"))

    def test_unclosed_quote_at_the_start_of_a_huge_script(self):
        script = [b'writeln "\n'] + list(lines(1000000, b"abc\n"))
        box = Sandbox(script)
        try:
            done = box.run()
            assert_no_crash(self, done)
            self.assertEqual(done.returncode, 0)
            self.assertTrue(done.stdout.startswith(gbk('遇到不可识别字符："。\n"\nabc\n')))
            self.assertEqual(len(done.stdout), len(gbk('遇到不可识别字符："。\n')) + 2 + 4000000 + 1)
        finally:
            box.close()

    def test_200_megabyte_string_token(self):
        if not BIG:
            self.skipTest("the 200 MB scripts run with --big")
        script = [b'set s "'] + [b"x" * (1024 * 1024)] * 200 + [b'"\nwriteln "ok"\n']
        self.check(script, b"ok\n")

    def test_200_megabyte_of_lines(self):
        if not BIG:
            self.skipTest("the 200 MB scripts run with --big")
        line = b"set x 12345678901234567890\n"  # 27 bytes
        count = (200 * 1024 * 1024) // len(line) // 10000 * 10000
        self.check(list(lines(count, line)) + [b"writeln x\n"], b"12345678901234567890\n")

    # Memory follows the commands, not the line ends: a script of blank lines needs its text
    # (the bytes, the decoded text and the engine's copy: 2 GB here) and next to nothing for
    # its one command. The address space is bounded so that a reservation by line ends fails
    # here on any machine, however much it could overcommit.
    def test_400_megabytes_of_line_feeds(self):
        if not BIG:
            self.skipTest("the 200 and 400 MB scripts run with --big")
        script = [b"\n" * (1024 * 1024)] * 400 + [b'writeln "ok"\n']
        self.check(script, b"ok\n", address_space=4 << 30)

    def test_200_megabytes_of_cr_lf_pairs(self):
        if not BIG:
            self.skipTest("the 200 and 400 MB scripts run with --big")
        script = [b"\r\n" * (512 * 1024)] * 200 + [b'writeln "ok"\n']
        self.check(script, b"ok\n", address_space=4 << 30)


# A script that uses every kind of command, reads input, prints, and ends with a run error whose
# report is long enough to need memory of its own.
OUT_OF_MEMORY_SCRIPT = gbk("""start:
set total 0
set i 0
read count
loop:
add i i 1
mul square i i
add total total square
div part total 7
mod rest total 7
idiv whole total 7
if i less_then count goto loop
if rest goto show
show:
write "合计"
writeln total " " part " " whole " " rest
write "末尾："
minus total total "abc"
""" + "writeln 1\n" * 50)


class OutOfMemory(unittest.TestCase):
    """Whatever allocation fails, the program ends with the normal outcome or with the one-line
    message and exit code 1: never a crash, never a half report."""

    def run_failing(self, box, at, after):
        env = dict(os.environ, LD_PRELOAD=FAIL_NEW, LINESCRIPT_FAIL_NEW_AT=str(at))
        if after:
            env["LINESCRIPT_FAIL_NEW_AFTER"] = "1"
        return box.run(b"12\n", env=env)

    def test_every_allocation_failing_in_turn(self):
        if not FAIL_NEW:
            self.skipTest("needs --fail-new (the release build)")
        # A preloaded operator new replaces only one that the program does not link in.
        box = Sandbox(OUT_OF_MEMORY_SCRIPT, program=FAIL_NEW_PROGRAM)
        try:
            normal = box.run(b"12\n")
            self.assertEqual(normal.returncode, 0)
            report_start = normal.stdout.index(gbk("abc不是数值。"))
            for after in (False, True):
                at = 1
                while True:
                    with self.subTest(at=at, after=after):
                        done = self.run_failing(box, at, after)
                        assert_no_crash(self, done)
                        if done.returncode == 0:
                            self.assertEqual(done.stdout, normal.stdout)
                            self.assertGreater(at, 10, "the allocator never failed")
                            break
                        self.assertEqual(done.returncode, 1)
                        self.assertIn(done.stderr, (gbk("内存不足，程序无法继续运行。\n"), b""))
                        self.assertTrue(normal.stdout.startswith(done.stdout))
                        self.assertIn(len(done.stdout), range(0, report_start + 1),
                                      "a half report")
                    at += 1
                    self.assertLess(at, 5000)
        finally:
            box.close()


class KeyWait(unittest.TestCase):
    """On a terminal the program waits for one key, and restores the terminal however the
    wait ends."""

    def start_on_terminal(self, box):
        master, slave = pty.openpty()
        before = termios.tcgetattr(slave)

        def become_terminal_owner():
            os.setsid()
            import fcntl
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        # A terminal speaks the locale's character set; with none named it is UTF-8.
        env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_CTYPE", "LANG")}
        child = subprocess.Popen([box.path], stdin=slave, stdout=slave, stderr=slave, env=env,
                                 preexec_fn=become_terminal_owner, close_fds=True)
        return master, slave, before, child

    def wait_for_raw_mode(self, slave, child):
        deadline = time.time() + 20
        while time.time() < deadline:
            lflag = termios.tcgetattr(slave)[3]
            if not lflag & termios.ICANON:
                return
            self.assertIsNone(child.poll(), "the program ended without waiting")
            time.sleep(0.01)
        self.fail("the program never entered the key wait")

    def run_wait(self, end):
        box = Sandbox(gbk('write "等"\n'))
        try:
            master, slave, before, child = self.start_on_terminal(box)
            try:
                self.wait_for_raw_mode(slave, child)
                lflag = termios.tcgetattr(slave)[3]
                self.assertFalse(lflag & termios.ECHO)
                end(master, child)
                code = child.wait(timeout=TIMEOUT)
                after = termios.tcgetattr(slave)
                self.assertTrue(after[3] & termios.ICANON)
                self.assertTrue(after[3] & termios.ECHO)
                self.assertEqual(after[3], before[3])
                output = os.read(master, 1000)
                self.assertIn("等".encode(), output)
                return code
            finally:
                os.close(master)
                os.close(slave)
        finally:
            box.close()

    def test_one_key_ends_the_wait(self):
        self.assertEqual(self.run_wait(lambda master, child: os.write(master, b"k")), 0)

    def test_interrupt_restores_the_terminal(self):
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number):
                code = self.run_wait(lambda master, child: child.send_signal(number))
                self.assertEqual(code, -number)


def main():
    global PROGRAM, BIG, FAIL_NEW, FAIL_NEW_PROGRAM
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--big", action="store_true")
    parser.add_argument("--fail-new", help="the preloaded allocator that fails on request")
    parser.add_argument("--fail-new-program",
                        help="the program to fail allocations in, when not --program")
    args, rest = parser.parse_known_args()
    PROGRAM, BIG, FAIL_NEW = args.program, args.big, args.fail_new
    FAIL_NEW_PROGRAM = args.fail_new_program
    unittest_run.run(rest)


if __name__ == "__main__":
    main()
