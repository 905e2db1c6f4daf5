#!/usr/bin/env python3
"""Builds and runs every code block of docs/embedding.md against an installed package.

The blocks, by the info word of their fence:
  cpp           a complete program. The first one is the guide's host (host.cpp): it is built by
                each cmake block and by the sh blocks, and run with the script, input and output
                blocks that follow it. Every other one is compiled with each compiler through
                pkg-config and run; it must exit with 0 and, when an output block follows it,
                print exactly that.
  cpp-error     a program that must not compile.
  cmake         a host's CMakeLists.txt. One that calls find_package is configured against the
                prefix by the sh block that follows it; one that calls add_subdirectory is built
                with the source tree as its linescript/ folder.
  sh            commands, run with bash in the host's folder with PREFIX set to the prefix.
  script        the script file of the host (hello.txt), written in code page 936.
  input         the host's standard input (UTF-8).
  output        what the program before it prints (UTF-8); output-cp936: in code page 936.
  text          not code: left alone.
Programs are built with -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Werror.

Usage: check_embedding_doc.py --prefix PREFIX --source SOURCE --cxx g++ --cxx clang++ GUIDE.md
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
import check_guides  # noqa: E402  (the fenced-block reader)

WARNINGS = ["-Wall", "-Wextra", "-Wpedantic", "-Wnon-virtual-dtor", "-Werror"]
KNOWN = {"cpp", "cpp-error", "cmake", "sh", "script", "input", "output", "output-cp936", "text"}


def read_blocks(path):
    """Every fenced block as (kind, text, line of the opening fence), by the guides' reader."""
    return [(block.kind, block.text, block.line) for block in check_guides.read_blocks(path)]


def trimmed(text):
    return text[:-1] if text.endswith("\n") else text


class Checker:
    def __init__(self, args):
        self.args = args
        self.failures = []
        self.work = tempfile.mkdtemp(prefix="embedding-doc-")
        self.env = dict(os.environ, PREFIX=args.prefix,
                        PKG_CONFIG_PATH=":".join(glob.glob(os.path.join(args.prefix, "lib", "*pkgconfig")) + glob.glob(os.path.join(args.prefix, "lib", "*", "pkgconfig"))))

    def fail(self, where, what):
        self.failures.append(f"{self.args.guide}:{where}: {what}")

    def run(self, command, cwd, where, **kwargs):
        done = subprocess.run(command, cwd=cwd, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=600, **kwargs)
        if done.returncode != 0:
            self.fail(where, f"{command if isinstance(command, str) else ' '.join(command)}"
                             f" exited with {done.returncode}:\n"
                             + done.stdout.decode(errors="replace")
                             + done.stderr.decode(errors="replace"))
        return done

    def pkg_flags(self):
        done = subprocess.run(["pkg-config", "--cflags", "--libs", "linescript"], env=self.env,
                              stdout=subprocess.PIPE, check=True)
        return done.stdout.decode().split()

    def compile(self, cxx, source, exe, where, expect_failure=False):
        command = [cxx, source, "-o", exe] + WARNINGS + self.pkg_flags() + ["-pthread"]
        done = subprocess.run(command, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        if expect_failure:
            if done.returncode == 0:
                self.fail(where, f"{cxx}: compiles, but must not")
            elif b"delete" not in done.stderr:
                self.fail(where, f"{cxx}: fails for another reason:\n{done.stderr.decode()}")
            return False
        if done.returncode != 0:
            self.fail(where, f"{cxx}: does not compile:\n{done.stderr.decode(errors='replace')}")
            return False
        return True

    def check_output(self, where, done, expected):
        if expected is None:
            return
        kind, text = expected
        encoding = "gbk" if kind == "output-cp936" else "utf-8"
        actual = done.stdout.decode(encoding, errors="replace")
        if trimmed(actual) != trimmed(text):
            self.fail(where, f"prints {actual!r}, the guide says {text!r}")

    def run_host(self, exe, folder, where, host):
        done = self.run([exe, "hello.txt"], folder, where, input=host["input"].encode())
        self.check_output(where, done, host["output"])

    def host_folder(self, name, host):
        folder = os.path.join(self.work, name)
        os.makedirs(folder)
        with open(os.path.join(folder, "host.cpp"), "w", encoding="utf-8") as f:
            f.write(host["source"])
        with open(os.path.join(folder, "hello.txt"), "wb") as f:
            f.write(host["script"].encode("gbk"))
        return folder

    def check(self):
        blocks = read_blocks(self.args.guide)
        for kind, _, line in blocks:
            if kind not in KNOWN:
                self.fail(line, f"a block of unknown kind '{kind}'")
        # The host and what belongs to it.
        host = None
        programs = []  # (kind, source, line, expected output)
        for k, (kind, text, line) in enumerate(blocks):
            following = blocks[k + 1] if k + 1 < len(blocks) else None
            if kind == "cpp" and host is None:
                host = {"source": text, "line": line, "script": "", "input": "", "output": None}
                for later_kind, later_text, _ in blocks[k + 1:]:
                    if later_kind == "script":
                        host["script"] = later_text
                    elif later_kind == "input":
                        host["input"] = later_text
                    elif later_kind.startswith("output"):
                        host["output"] = (later_kind, later_text)
                        break
            elif kind in ("cpp", "cpp-error"):
                expected = None
                if following and following[0].startswith("output"):
                    expected = (following[0], following[1])
                programs.append((kind, text, line, expected))
        if host is None:
            self.fail(1, "no host program")
            return

        # The CMake files, with the sh block that follows each (if any), then the other sh blocks.
        sh_blocks = [(text, line) for kind, text, line in blocks if kind == "sh"]
        for k, (kind, text, line) in enumerate(blocks):
            if kind != "cmake":
                continue
            for cxx in self.args.cxx:
                folder = self.host_folder(f"cmake-{line}-{os.path.basename(cxx)}", host)
                with open(os.path.join(folder, "CMakeLists.txt"), "w", encoding="utf-8") as f:
                    f.write(text)
                flags = [f"-DCMAKE_CXX_COMPILER={cxx}", "-DCMAKE_CXX_FLAGS=" + " ".join(WARNINGS),
                         "-DCMAKE_CXX_STANDARD=14", "-G", "Ninja"]
                if "add_subdirectory(linescript)" in text:
                    os.symlink(self.args.source, os.path.join(folder, "linescript"))
                    if self.run(["cmake", "-S", ".", "-B", "build"] + flags, folder, line).returncode:
                        continue
                    if self.run(["cmake", "--build", "build", "-j6"], folder, line).returncode:
                        continue
                else:
                    commands = next(((t, l) for t, l in sh_blocks if l > line), None)
                    if commands is None:
                        self.fail(line, "no sh block builds this CMake file")
                        continue
                    script = commands[0].replace("cmake -S . -B build",
                                                 "cmake -S . -B build " + " ".join(
                                                     f"'{flag}'" for flag in flags), 1)
                    if self.run(["bash", "-euo", "pipefail", "-c", script], folder,
                                commands[1]).returncode:
                        continue
                self.run_host(os.path.join(folder, "build", "host"), folder, line, host)

        # The pkg-config commands: every sh block that no CMake file used.
        for text, line in sh_blocks:
            if "pkg-config" not in text:
                continue
            for cxx in self.args.cxx:
                folder = self.host_folder(f"sh-{line}-{os.path.basename(cxx)}", host)
                script = text.replace("c++ host.cpp", f"{cxx} {' '.join(WARNINGS)} host.cpp")
                if self.run(["bash", "-euo", "pipefail", "-c", script], folder, line).returncode:
                    continue
                self.run_host(os.path.join(folder, "host"), folder, line, host)

        # The other programs.
        for kind, text, line, expected in programs:
            for cxx in self.args.cxx:
                folder = os.path.join(self.work, f"program-{line}-{os.path.basename(cxx)}")
                os.makedirs(folder)
                source = os.path.join(folder, "program.cpp")
                with open(source, "w", encoding="utf-8") as f:
                    f.write(text)
                exe = os.path.join(folder, "program")
                if not self.compile(cxx, source, exe, line, kind == "cpp-error"):
                    continue
                done = self.run([exe], folder, line, stdin=subprocess.DEVNULL)
                self.check_output(line, done, expected)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--cxx", action="append", required=True)
    parser.add_argument("guide")
    args = parser.parse_args()
    checker = Checker(args)
    try:
        checker.check()
    finally:
        shutil.rmtree(checker.work, ignore_errors=True)
    for failure in checker.failures:
        print("FAIL:", failure)
    if checker.failures:
        return 1
    print(f"{args.guide}: every code block built and ran")
    return 0


if __name__ == "__main__":
    sys.exit(main())
