#!/usr/bin/env python3
"""End-to-end runner: starts the console program as a user starts it, once per case file.

Each case gets its own temporary directory holding a symbolic link to the program and the
script file that the program derives from its argument 0. The program is started by the link's
path, in a new session (no controlling terminal, so the final key wait returns at once), with
the case's standard input. Standard output and the exit code are compared exactly; standard
error only when the case gives it. The case file format is described in README.md.

For the Windows build under Wine, --runner puts the loader before the program, and --windows
turns the expectations into what a Windows console program prints (see windows_expectation);
a case that gives its own argument 0 is then started through --spawn, a Windows helper that
starts the program under that argument 0.

Usage: run_e2e.py --program PATH [--runner CMD] [--windows [--spawn PATH]]
                  [--only SUBSTRING] [--keep] CASES_DIR...
"""

import argparse
import codecs
import concurrent.futures
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 20
DEFAULT_NAME = "prog.exe"
DIR_PLACEHOLDER = "{dir}"
REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

BYTE_SECTIONS = ("script", "stdin", "stdout", "stderr")
VALUE_SECTIONS = ("exit", "name", "argv0", "script-file", "script-source")
LIST_SECTIONS = ("mkdir", "platforms")
PLATFORMS = ("posix", "windows")
SECTIONS = BYTE_SECTIONS + VALUE_SECTIONS + LIST_SECTIONS

HEADER = re.compile(r"--- ([a-z0-9-]+)( escaped)?")
TABLE_HEADER = "--- table"
PLACEHOLDER = re.compile(r"\{([a-z][a-z0-9_]*)\}")


class CaseError(Exception):
    """A case file that does not follow the format."""


class SetupError(Exception):
    """A case that the chosen way of starting the program cannot run."""


# Code page 936 as Windows defines it: GBK, plus the single byte 0x80 for U+20AC, which
# Python's gbk codec lacks in both directions.
EURO = "\u20ac"


def encode_cp936(text):
    parts = text.split(EURO)
    try:
        return b"\x80".join(part.encode("gbk") for part in parts)
    except UnicodeEncodeError as e:
        raise CaseError(f"character {e.object[e.start]!r} cannot be written in code page 936")


def _display_error(error):
    bad = error.object[error.start : error.end]
    if bad[:1] == b"\x80":
        return EURO, error.start + 1
    return "".join(f"\\x{b:02x}" for b in bad[:1]), error.start + 1


codecs.register_error("cp936display", _display_error)


def decode_cp936_for_display(data):
    """Decodes for messages: 0x80 gives U+20AC, a byte that is not valid shows as \\xNN."""
    return data.decode("gbk", errors="cp936display")


# ---------------------------------------------------------------------------------------------
# Case files


class Case:
    def __init__(self, path):
        self.path = path
        self.description = ""
        self.script = None  # bytes, or None for no script file
        self.stdin = b""
        self.stdout = b""
        self.stderr = None  # bytes, or None for not compared
        self.exit = 0
        self.name = DEFAULT_NAME
        self.argv0 = None  # str, may hold {dir}
        self.script_file = None  # str
        self.mkdir = []
        self.platforms = PLATFORMS


def unescape(text):
    """Turns the text of an escaped section into bytes.

    \\n \\r \\t \\\\ give their characters, \\xNN gives the one byte NN as it is (not encoded),
    \\u{X...} gives the character U+X... encoded in code page 936; every other character is
    encoded in code page 936. Any other backslash sequence is an error.
    """
    out = bytearray()
    plain = []

    def flush_plain():
        if plain:
            out.extend(encode_cp936("".join(plain)))
            plain.clear()

    i = 0
    simple = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\"}
    while i < len(text):
        c = text[i]
        if c != "\\":
            plain.append(c)
            i += 1
            continue
        nxt = text[i + 1 : i + 2]
        if nxt in simple:
            plain.append(simple[nxt])
            i += 2
        elif nxt == "x":
            digits = text[i + 2 : i + 4]
            if not re.fullmatch(r"[0-9A-Fa-f]{2}", digits):
                raise CaseError(f"\\x needs two hex digits: {text[i:i + 4]!r}")
            flush_plain()
            out.append(int(digits, 16))
            i += 4
        elif nxt == "u":
            m = re.match(r"\\u\{([0-9A-Fa-f]{1,6})\}", text[i:])
            if not m:
                raise CaseError(f"\\u needs the form \\u{{XXXX}}: {text[i:i + 10]!r}")
            code = int(m.group(1), 16)
            if code > 0x10FFFF:
                raise CaseError(f"no such character: {m.group(0)}")
            plain.append(chr(code))
            i += len(m.group(0))
        else:
            raise CaseError(f"unknown escape {text[i:i + 2]!r}")
    flush_plain()
    return bytes(out)


def parse_case(text, path="<case>"):
    """Parses the text of a case file (already decoded from UTF-8) into a Case."""
    if "\r" in text:
        raise CaseError("case files hold no carriage return; write \\r in an escaped section")
    case = Case(path)
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()  # the file's final line end ends the last line; it opens no new one

    description = []
    sections = {}  # name -> (escaped, [lines])
    current = None
    for number, line in enumerate(lines, 1):
        if line.startswith("--- ") or line == "---":
            m = HEADER.fullmatch(line)
            if not m or m.group(1) not in SECTIONS:
                raise CaseError(f"line {number}: not a section header: {line!r}")
            name, escaped = m.group(1), bool(m.group(2))
            if name in sections:
                raise CaseError(f"line {number}: section {name!r} given twice")
            if escaped and name not in BYTE_SECTIONS:
                raise CaseError(f"line {number}: section {name!r} cannot be escaped")
            sections[name] = (escaped, [])
            current = name
        elif current is None:
            if line.startswith("#"):
                description.append(line[1:].strip())
            elif line.strip():
                raise CaseError(f"line {number}: text before the first section: {line!r}")
        else:
            sections[current][1].append(line)

    case.description = " ".join(description)
    for name, (escaped, body) in sections.items():
        if name in BYTE_SECTIONS:
            if escaped:
                value = unescape("".join(body))
            else:
                value = encode_cp936("".join(l + "\n" for l in body))
            setattr(case, name, value)
        elif name in VALUE_SECTIONS:
            if len(body) != 1:
                raise CaseError(f"section {name!r} takes exactly one line, got {len(body)}")
            value = body[0]
            if name == "exit":
                if not re.fullmatch(r"-?[0-9]+", value):
                    raise CaseError(f"exit code is not a number: {value!r}")
                case.exit = int(value)
            elif name == "name":
                if not value or "/" in value or value in (".", ".."):
                    raise CaseError(f"program name must be a plain file name: {value!r}")
                case.name = value
            elif name == "argv0":
                case.argv0 = value
            elif name == "script-source":
                # A file of the repository (such as an example), used byte for byte as the script.
                with open(os.path.join(REPOSITORY, value), "rb") as f:
                    case.script = f.read()
            else:
                if not value:
                    raise CaseError("script-file is empty")
                case.script_file = value
        elif name == "platforms":
            case.platforms = tuple(l for l in body if l)
            unknown = [p for p in case.platforms if p not in PLATFORMS]
            if unknown or not case.platforms:
                raise CaseError(f"platforms must name some of {', '.join(PLATFORMS)}: {body!r}")
        else:
            case.mkdir = [l for l in body if l]
    if case.script_file is not None and case.script is None:
        raise CaseError("script-file given without a script section")
    return case


def _table_cells(line, number):
    """The cells of one table line: split at '|', trimmed of spaces, escapes resolved. An
    escaped character is never trimmed: \\s is a space that stays."""
    cells, cell, i = [], [], 0  # cell: (character, escaped)
    escapes = {"s": " ", "t": "\t", "|": "|", "\\": "\\"}

    def finish():
        while cell and cell[-1] == (" ", False):
            cell.pop()
        while cell and cell[0] == (" ", False):
            cell.pop(0)
        cells.append("".join(c for c, _ in cell))
        cell.clear()

    while i < len(line):
        c = line[i]
        if c == "|":
            finish()
        elif c == "\\" and line[i + 1 : i + 2] in escapes:
            cell.append((escapes[line[i + 1]], True))
            i += 1
        elif c == "\\" and line[i + 1 : i + 2] == "u":
            m = re.match(r"\\u\{([0-9A-Fa-f]{1,6})\}", line[i:])
            if not m or int(m.group(1), 16) > 0x10FFFF:
                raise CaseError(f"table line {number}: bad \\u escape: {line[i:i + 10]!r}")
            cell.append((chr(int(m.group(1), 16)), True))
            i += len(m.group(0)) - 1
        elif c == "\\":
            raise CaseError(f"table line {number}: unknown escape {line[i:i + 2]!r}")
        else:
            cell.append((c, False))
        i += 1
    finish()
    return cells


def parse_cases(text, path="<case>"):
    """The cases of a case file: one, or one per row of its table.

    A table section holds a header line naming the columns, the first of which is `name`, then
    one line per case; cells are separated by '|' and trimmed of spaces. Every {column} in the
    rest of the file, description included, is replaced by the row's cell, and the result is
    read as a case file of its own, named PATH:NAME."""
    lines = text.split("\n")
    if TABLE_HEADER not in lines:
        return [(path, parse_case(text, path))]
    start = lines.index(TABLE_HEADER)
    end = next((k for k in range(start + 1, len(lines)) if lines[k].startswith("--- ")),
               len(lines))
    table = [(number, line) for number, line in enumerate(lines[start + 1 : end], start + 2)
             if line.strip() and not line.startswith("#")]
    rest = "\n".join(lines[:start] + lines[end:])
    if not table:
        raise CaseError("the table has no header line")
    columns = _table_cells(table[0][1], table[0][0])
    if columns[0] != "name" or len(set(columns)) != len(columns) or "dir" in columns:
        raise CaseError(f"table columns must start with name, differ, and not be dir: {columns}")
    if not all(PLACEHOLDER.fullmatch("{" + c + "}") for c in columns):
        raise CaseError(f"table column names are lower-case words: {columns}")
    cases, names = [], set()
    for number, line in table[1:]:
        cells = _table_cells(line, number)
        if len(cells) != len(columns):
            raise CaseError(f"table line {number}: {len(cells)} cells for {len(columns)} columns")
        row = dict(zip(columns, cells))
        if not re.fullmatch(r"[A-Za-z0-9_.-]+", row["name"]) or row["name"] in names:
            raise CaseError(f"table line {number}: names must be plain and differ: {row['name']!r}")
        names.add(row["name"])
        filled = PLACEHOLDER.sub(lambda m: row.get(m.group(1), m.group(0)), rest)
        label = f"{path}:{row['name']}"
        cases.append((label, parse_case(filled, label)))
    if not cases:
        raise CaseError("the table has no rows")
    return cases


def load_cases(path):
    """(label, Case) for every case of the file."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        raise CaseError(f"case file is not UTF-8: {e}")
    return parse_cases(text, path)


def load_case(path):
    """The case of a file without a table."""
    cases = load_cases(path)
    if len(cases) != 1:
        raise CaseError("a table holds several cases")
    return cases[0][1]


def derive_script_name(argv0):
    """The program's own rule: the last three characters of argument 0 become "txt"."""
    if len(argv0) < 3:
        return None
    return argv0[:-3] + "txt"


# ---------------------------------------------------------------------------------------------
# Windows


def dos_path(path):
    """An absolute POSIX path as a program under Wine sees it: Wine's drive Z: is the root."""
    return "Z:" + path.replace("/", "\\")


def windows_expectation(case, directory):
    """What the case expects of the Windows program run in `directory` (a POSIX path).

    Returns (argv0, stdout, stderr). Two things differ by nature, and nothing else:
    - Paths: in argv0 and stderr every "/" is a "\\" and {dir} is dos_path(directory). Without
      an argv0 section, argument 0 is what Wine makes of the link's path, dos_path(link).
    - Line ends: in stdout and stderr every LF byte is CR LF, as a text-mode Windows program
      writes it; a CR before it stays, so the script's own CR LF comes out as CR CR LF. (Code
      page 936 has neither byte inside a two-byte character, so this holds byte for byte.)
    """
    dos_dir = encode_cp936(dos_path(directory))
    argv0 = case.argv0
    if argv0 is not None:
        argv0 = argv0.replace("/", "\\").replace(DIR_PLACEHOLDER, dos_path(directory))
    stdout = case.stdout.replace(b"\n", b"\r\n")
    stderr = case.stderr
    if stderr is not None:
        stderr = stderr.replace(b"/", b"\\").replace(DIR_PLACEHOLDER.encode("ascii"), dos_dir)
        stderr = stderr.replace(b"\n", b"\r\n")
    return argv0, stdout, stderr


# ---------------------------------------------------------------------------------------------
# Running


class Target:
    """The program and how it is started: directly, or behind a runner (the Wine loader)."""

    def __init__(self, program, runner=(), windows=False, spawn=None):
        self.program = os.path.abspath(program)
        self.runner = list(runner)
        self.windows = windows
        self.spawn = os.path.abspath(spawn) if spawn else None

    @property
    def platform(self):
        return "windows" if self.windows else "posix"

    def command(self, link, argv0):
        """(argument vector, executable) for a run of `link`; argv0 None means the link's path."""
        if argv0 is None:
            if not self.runner:
                return [os.fsencode(link)], link
            return self.runner + [link], None
        if self.windows:
            if not self.spawn:
                raise SetupError("a case with argv0 needs --spawn under --windows")
            return self.runner + [self.spawn, dos_path(link), argv0], None
        if self.runner:
            raise SetupError("a case with argv0 cannot run behind --runner without --windows")
        return [os.fsencode(argv0)], link


# Wine's own reports of a start that it gave up before any Windows code ran, each followed by
# exit code 1. A start counts as Wine's failure only when its standard output is empty, its
# exit code is 1 and its standard error holds one of these lines and nothing else; behind
# spawn.exe (a case with argv0), when the spawned program's start failed so: that line, then
# spawn's own line about it, exit code 127. The program cannot print them: all it writes on
# standard error comes from its message table, and a script writes only to standard output.
# A non-zero exit with no output proves nothing and fails the case like any other. Wine prints
# the lines only while its error messages of the channel named are on (tools/wine-env.sh).
WINE_START_FAILURES = {
    # Before it maps any executable, Wine puts the system's shared data page at its fixed
    # address 0x7ffe0000, and exits when that address is taken. Without Wine's preloader
    # (Debian's wine64 has none) nothing keeps the address free, and the kernel starts the
    # loader's heap (132 KiB at first) at a random page up to 1 GiB above the loader's image
    # at 0x7d000000: in 33 of those 262,144 places the heap covers the page, once in 7,900.
    # (In one more, 0x7ffe1000, Wine maps a page over the heap's first one later on, and the
    # process may run the program and then end with an assertion of ld.so and exit code 127:
    # nothing proves that the program did not do the damage, so that start fails the case.)
    b"err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018\n":
        "the shared user data page was taken",
}
WINE_START_FAILURE_EXIT = 1
SPAWN_CANNOT_START = b"spawn.exe: cannot start the program (error 1359)\r\n", 127


def wine_start_failure(done):
    """What Wine reported when the start `done` ended in Wine's own start-up, else None."""
    if done.stdout:
        return None
    for line, what in WINE_START_FAILURES.items():
        if (done.stderr, done.returncode) == (line, WINE_START_FAILURE_EXIT):
            return what
        spawn_line, spawn_exit = SPAWN_CANNOT_START
        if (done.stderr, done.returncode) == (line + spawn_line, spawn_exit):
            return what + ", for the program that spawn.exe started"
    return None


def _inside(directory, path):
    directory = os.path.realpath(directory)
    path = os.path.realpath(path)
    return path == directory or path.startswith(directory + os.sep)


def run_case(case, target, keep=False):
    """Runs one case; returns a list of failure lines (empty when it passed)."""
    tmp = os.path.realpath(tempfile.mkdtemp(prefix="e2e-"))
    try:
        link = os.path.join(tmp, case.name)
        os.symlink(target.program, link)
        argv0 = link if case.argv0 is None else case.argv0.replace(DIR_PLACEHOLDER, tmp)
        if target.windows:
            run_argv0, expected_stdout, expected_stderr = windows_expectation(case, tmp)
        else:
            run_argv0 = None if case.argv0 is None else argv0
            expected_stdout, expected_stderr = case.stdout, case.stderr
            if expected_stderr is not None:
                expected_stderr = expected_stderr.replace(
                    DIR_PLACEHOLDER.encode("ascii"), encode_cp936(tmp)
                )
        args, executable = target.command(link, run_argv0)

        for d in case.mkdir:
            where = os.path.join(tmp, d)
            if not _inside(tmp, where):
                raise CaseError(f"mkdir outside the case directory: {d!r}")
            os.makedirs(where, exist_ok=True)

        if case.script is not None:
            name = case.script_file or derive_script_name(argv0)
            if name is None:
                raise CaseError("argv0 is too short to derive the script name; give script-file")
            script_path = os.path.join(tmp, name)  # an absolute name stays as it is
            if not _inside(tmp, script_path):
                raise CaseError(f"script file outside the case directory: {name!r}")
            with open(script_path, "wb") as f:
                f.write(case.script)

        def start():
            return subprocess.run(
                args,
                executable=executable,
                cwd=tmp,
                input=case.stdin,
                stdout=subprocess.PIPE,
                stderr=subprocess.PIPE,
                timeout=TIMEOUT_SECONDS,
                start_new_session=True,
            )

        try:
            done = start()
            # A start that Wine itself gave up before it loaded the program is tried once more,
            # and said so; nothing else is (see wine_start_failure).
            failed_start = wine_start_failure(done) if target.runner else None
            if failed_start:
                print(f"note: {case.path}: Wine failed to start the program ({failed_start});"
                      " started again", file=sys.stderr)
                done = start()
        except subprocess.TimeoutExpired:
            return [f"timed out after {TIMEOUT_SECONDS} s"]

        failures = []
        if done.returncode != case.exit:
            if done.returncode < 0:
                failures.append(f"killed by signal {-done.returncode} (expected exit {case.exit})")
            else:
                failures.append(f"exit code {done.returncode}, expected {case.exit}")
        failures += compare_stream("stdout", expected_stdout, done.stdout)
        if expected_stderr is not None:
            failures += compare_stream("stderr", expected_stderr, done.stderr)
        elif done.stderr and failures:
            failures.append("stderr (not compared): " + repr(decode_cp936_for_display(done.stderr)))
        if failures and keep:
            failures.append(f"kept: {tmp}")
        return failures
    finally:
        if not keep:
            shutil.rmtree(tmp, ignore_errors=True)


SHOW_LIMIT = 600  # characters of a stream shown in full; longer ones are cut around the difference


def _shown(data, offset):
    if len(data) > SHOW_LIMIT:
        start = max(0, offset - SHOW_LIMIT // 2)
        end = start + SHOW_LIMIT
        prefix = f"[bytes {start}..{min(end, len(data))} of {len(data)}] "
        data = data[start:end]
    else:
        prefix = ""
    return prefix + repr(decode_cp936_for_display(data))


def compare_stream(label, expected, actual):
    if expected == actual:
        return []
    offset = next(
        (i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
        min(len(expected), len(actual)),
    )
    return [
        f"{label} differs at byte {offset} (expected {len(expected)} bytes, got {len(actual)}):"
        f" expected {expected[offset:offset + 8]!r}, got {actual[offset:offset + 8]!r}",
        f"  expected: {_shown(expected, offset)}",
        f"  actual:   {_shown(actual, offset)}",
    ]


def find_cases(roots, only):
    found = []
    for root in roots:
        if os.path.isfile(root):
            found.append(root)
            continue
        if not os.path.isdir(root):
            raise SystemExit(f"no such cases directory: {root}")
        for directory, dirs, files in os.walk(root):
            dirs.sort()
            found += [os.path.join(directory, f) for f in sorted(files) if f.endswith(".case")]
    return [p for p in found if only is None or only in p]


def check_one(label, case, target, keep):
    """(label, description, failure lines), or None for a case that is not for this platform."""
    try:
        if target.platform not in case.platforms:
            return None
        return label, case.description, run_case(case, target, keep)
    except CaseError as e:
        return label, "", [f"bad case file: {e}"]
    except SetupError as e:
        return label, "", [f"cannot run: {e}"]


def collect(paths, only):
    """The cases to run, as (label, Case or None), and the results of files that cannot be
    read; a table's rows are kept by `only` on their own labels."""
    cases, broken = [], []
    for path in paths:
        try:
            cases += [(label, case) for label, case in load_cases(path)
                      if only is None or only in label]
        except CaseError as e:
            broken.append((path, "", [f"bad case file: {e}"]))
    return cases, broken


def main(argv=None):
    parser = argparse.ArgumentParser(description="Runs the end-to-end case files.")
    parser.add_argument("--program", required=True, help="the console program")
    parser.add_argument("--runner", default="", help="command put before the program (Wine)")
    parser.add_argument("--windows", action="store_true",
                        help="expect what the Windows program prints (CR LF, DOS paths)")
    parser.add_argument("--spawn", help="the Windows helper that sets argument 0 (with --windows)")
    parser.add_argument("--only", help="run only cases whose path contains this text")
    parser.add_argument("--keep", action="store_true", help="keep the directories of failed cases")
    parser.add_argument("cases", nargs="+", metavar="CASES_DIR")
    args = parser.parse_args(argv)

    if not os.access(args.program, os.X_OK) or not os.path.isfile(args.program):
        print(f"program not found or not executable: {args.program}")
        print("0 passed, 0 failed")
        return 1

    target = Target(args.program, shlex.split(args.runner), args.windows, args.spawn)
    cases, broken = collect(find_cases(args.cases, None), args.only)
    passed = failed = skipped = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = pool.map(lambda c: check_one(c[0], c[1], target, args.keep), cases)
        for result in broken + list(results):
            if result is None:
                skipped += 1
                continue
            path, description, failures = result
            if failures:
                failed += 1
                title = f"FAIL {path}" + (f" ({description})" if description else "")
                print("\n".join([title] + ["    " + f for f in failures]), flush=True)
            else:
                passed += 1
    if not passed + failed:
        print("no case ran")
    if skipped:
        print(f"{skipped} not for {target.platform}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed or not passed + failed else 0


if __name__ == "__main__":
    sys.exit(main())
