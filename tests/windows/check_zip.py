#!/usr/bin/env python3
"""Checks the zip for Windows users: one folder holding linescript.exe, a copy of it named after
each example script beside that script, linescript-check.exe, the language server
linescript-lsp.exe, the examples byte for byte, and
README.txt (UTF-8 with a byte order mark, CR LF line ends, Chinese and English). Then unpacks it
and runs calc.exe from there under Wine, answering its three questions, a script of the user's
own as Notepad saves it by default (UTF-8, with and without the byte order mark),
linescript-check.exe on calc.txt and on a slip, and linescript-lsp.exe answering initialize.

usage: check_zip.py --zip ZIP --exe linescript.exe --checker linescript-check.exe
                    --server linescript-lsp.exe --examples examples/ [--wine WINE]
WINEPREFIX and WINEDEBUG come from the environment (tools/test-windows.sh sets them)."""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import zipfile

TIMEOUT = 30
CALC_INPUT = "12\r\n30\r\n3\r\n".encode("cp936")
CALC_OUTPUT = (
    "简单计算器\r\n请输入第一个数：请输入第二个数：请选择运算（1 加，2 减，3 乘，4 除）："
    "12 × 30 = 360\r\n"
).encode("cp936")

failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)
        print(f"FAIL: {what}")


def expected_files(exe, checker, server, examples):
    """Entry name inside the folder -> expected bytes (None for README.txt, checked apart)."""
    with open(exe, "rb") as f:
        program = f.read()
    files = {"README.txt": None, "linescript.exe": program}
    for name, path in (("linescript-check.exe", checker), ("linescript-lsp.exe", server)):
        with open(path, "rb") as f:
            files[name] = f.read()
    for name in sorted(os.listdir(examples)):
        stem, ext = os.path.splitext(name)
        if ext == ".txt":
            with open(os.path.join(examples, name), "rb") as f:
                files[name] = f.read()
            files[stem + ".exe"] = program
    return files


def check_readme(data):
    expect(data.startswith(b"\xef\xbb\xbf"), "README.txt starts with a UTF-8 byte order mark")
    try:
        text = data[3:].decode("utf-8")
    except UnicodeDecodeError as e:
        expect(False, f"README.txt is UTF-8 ({e})")
        return
    line_ends = text.count("\n") == text.count("\r\n") == text.count("\r")
    expect(line_ends, "README.txt ends lines with CR LF")
    for word in ("中文", "English", "calc.exe", "936", "linescript-check.exe", "linescript-lsp.exe"):
        expect(word in text, f"README.txt mentions {word}")


def check_contents(archive, files):
    names = archive.namelist()
    folders = {n.split("/", 1)[0] for n in names}
    expect(len(folders) == 1, f"one top folder, got {sorted(folders)}")
    folder = folders.pop() if folders else ""
    inside = {n[len(folder) + 1:]: n for n in names}
    expect(sorted(inside) == sorted(files), f"entries {sorted(inside)}, expected {sorted(files)}")
    for name, content in files.items():
        if name not in inside:
            continue
        data = archive.read(inside[name])
        if content is None:
            check_readme(data)
        else:
            expect(data == content, f"{name} is the same as in the build")
    return folder


def run_calc(wine, directory):
    with tempfile.TemporaryFile() as err:  # a file, not a pipe: nothing Wine starts can hold it
        done = subprocess.run([wine, os.path.join(directory, "calc.exe")], cwd=directory,
                              input=CALC_INPUT, stdout=subprocess.PIPE, stderr=err,
                              timeout=TIMEOUT)
        err.seek(0)
        stderr = err.read()
    expect(done.returncode == 0 and done.stdout == CALC_OUTPUT and not stderr,
           f"calc.exe from the unpacked zip: rc={done.returncode} out={done.stdout!r}"
           f" err={stderr!r}")


# Notepad's "UTF-8 with BOM" and "UTF-8", CR LF line ends; without the mark the bytes are not
# valid code page 936 (the last lead byte, 81, stands before the quote).
NOTEPAD_SCRIPTS = {
    "UTF-8 with BOM": "\ufeffwriteln \"你好！\"\r\n".encode("utf-8"),
    "UTF-8": "writeln \"你好！\"\r\n".encode("utf-8"),
}


def run_notepad_scripts(wine, directory):
    for kind, script in NOTEPAD_SCRIPTS.items():
        with open(os.path.join(directory, "linescript.exe"), "rb") as f:
            program = f.read()
        with open(os.path.join(directory, "hello.exe"), "wb") as f:
            f.write(program)
        with open(os.path.join(directory, "hello.txt"), "wb") as f:
            f.write(script)
        with tempfile.TemporaryFile() as err:
            done = subprocess.run([wine, os.path.join(directory, "hello.exe")], cwd=directory,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=err,
                                  timeout=TIMEOUT)
            err.seek(0)
            stderr = err.read()
        expect(done.returncode == 0 and done.stdout == "你好！\r\n".encode("cp936") and not stderr,
               f"a script saved as {kind}: rc={done.returncode} out={done.stdout!r} err={stderr!r}")


def run_checker(wine, directory):
    """linescript-check.exe from the unpacked zip: calc.txt is clean; a slip is found, in UTF-8
    lines with CR LF into the pipe."""
    done = subprocess.run([wine, os.path.join(directory, "linescript-check.exe"), "calc.txt"],
                          cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=TIMEOUT)
    expect(done.returncode == 0 and done.stdout == b"",
           f"linescript-check.exe calc.txt: rc={done.returncode} out={done.stdout!r}")
    done = subprocess.run([wine, os.path.join(directory, "linescript-check.exe"), "-"],
                          cwd=directory, input=b"writln 1\n", stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=TIMEOUT)
    expected = "<stdin>:1:1: error: 命令writln不可识别。 [LS205]\r\n".encode("utf-8")
    expect(done.returncode == 1 and done.stdout == expected,
           f"linescript-check.exe on a slip: rc={done.returncode} out={done.stdout!r}")


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def run_server(wine, directory):
    """linescript-lsp.exe from the unpacked zip, as an editor starts it: initialize is answered
    with the server's name, and shutdown then exit end it with 0."""
    requests = [{"jsonrpc": "2.0", "id": 1, "method": "initialize",
                 "params": {"processId": None, "rootUri": None, "capabilities": {}}},
                {"jsonrpc": "2.0", "id": 2, "method": "shutdown"},
                {"jsonrpc": "2.0", "method": "exit"}]
    done = subprocess.run([wine, os.path.join(directory, "linescript-lsp.exe")], cwd=directory,
                          input=b"".join(map(frame, requests)), stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=TIMEOUT)
    head, _, rest = done.stdout.partition(b"\r\n\r\n")
    try:
        answer = json.loads(rest[:int(head.split(b":")[1])])
        name = answer["result"]["serverInfo"]["name"]
    except (ValueError, IndexError, KeyError, TypeError):
        name = None
    expect(done.returncode == 0 and name == "linescript-lsp",
           f"linescript-lsp.exe initialize: rc={done.returncode} out={done.stdout[:300]!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--wine", default="/usr/lib/wine/wine64")
    args = parser.parse_args()
    with zipfile.ZipFile(args.zip) as archive, tempfile.TemporaryDirectory() as directory:
        expect(archive.testzip() is None, "every entry's checksum")
        folder = check_contents(archive, expected_files(args.exe, args.checker, args.server,
                                                               args.examples))
        archive.extractall(directory)
        if os.path.isfile(os.path.join(directory, folder, "calc.exe")):
            run_calc(args.wine, os.path.join(directory, folder))
        if os.path.isfile(os.path.join(directory, folder, "linescript-check.exe")):
            run_checker(args.wine, os.path.join(directory, folder))
            run_notepad_scripts(args.wine, os.path.join(directory, folder))
        if os.path.isfile(os.path.join(directory, folder, "linescript-lsp.exe")):
            run_server(args.wine, os.path.join(directory, folder))
    print(f"{os.path.basename(args.zip)}: " + ("ok" if not failures else f"{len(failures)} failed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
