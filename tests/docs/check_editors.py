#!/usr/bin/env python3
"""Checks the editor configurations of docs/editors.md for form: the Lua block compiles
(luac -p), the TOML block parses and names a language server that it defines with the server's
command, the Emacs Lisp block reads as balanced forms with its strings and quotes closed. Each
starts the server by its installed name, linescript-lsp.

Usage: check_editors.py docs/editors.md
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import tomllib

SERVER = "linescript-lsp"
FENCE = re.compile(r"^```(\w+)\n(.*?)^```$", re.M | re.S)


def fail(message):
    print("check_editors: FAILED:", message)
    sys.exit(1)


def check_lua(text):
    luac = shutil.which("luac5.4") or shutil.which("luac")
    if not luac:
        fail("no luac to compile the Lua block with")
    with tempfile.NamedTemporaryFile("w", suffix=".lua", delete=False) as f:
        f.write(text)
    try:
        run = subprocess.run([luac, "-p", f.name], capture_output=True, text=True)
    finally:
        os.unlink(f.name)
    if run.returncode != 0:
        fail("the Lua block: " + run.stderr.strip())
    if 'cmd = { "%s" }' % SERVER not in text:
        fail("the Lua block does not start " + SERVER)


def check_toml(text):
    try:
        config = tomllib.loads(text)
    except tomllib.TOMLDecodeError as e:
        fail("the TOML block: %s" % e)
    servers = config.get("language-server", {})
    languages = config.get("language", [])
    if not languages:
        fail("the TOML block has no [[language]]")
    for language in languages:
        for key in ("name", "scope", "file-types", "language-servers"):
            if key not in language:
                fail("the TOML block's language lacks " + key)
        for name in language["language-servers"]:
            if name not in servers:
                fail("the TOML block names an undefined language server " + name)
            if servers[name].get("command") != SERVER:
                fail("the TOML block's server does not run " + SERVER)


def read_forms(text):
    """The top-level forms of Emacs Lisp text, as nested lists of atoms."""
    pos, stack = 0, [[]]
    while pos < len(text):
        c = text[pos]
        if c in " \t\n":
            pos += 1
        elif c == ";":
            end = text.find("\n", pos)
            pos = len(text) if end < 0 else end + 1
        elif c == "(":
            stack.append([])
            pos += 1
        elif c == ")":
            if len(stack) == 1:
                fail("the Emacs Lisp block closes a form it never opened, at %d" % pos)
            form = stack.pop()
            stack[-1].append(form)
            pos += 1
        elif c == '"':
            end = pos + 1
            while end < len(text) and text[end] != '"':
                end += 2 if text[end] == "\\" else 1
            if end >= len(text):
                fail("the Emacs Lisp block has an unclosed string")
            stack[-1].append(text[pos:end + 1])
            pos = end + 1
        elif c in "'`":
            pos += 1
            if pos >= len(text) or text[pos] in " \t\n)":
                fail("the Emacs Lisp block quotes nothing")
        elif c == "#" and text[pos:pos + 2] == "#'":
            pos += 2
        else:
            m = re.compile(r"[^\s()\"';]+").match(text, pos)
            stack[-1].append(m.group(0))
            pos = m.end()
    if len(stack) != 1:
        fail("the Emacs Lisp block leaves %d forms open" % (len(stack) - 1))
    return stack[0]


def check_elisp(text):
    forms = read_forms(text)
    known = {"define-derived-mode", "add-to-list", "modify-coding-system-alist",
             "with-eval-after-load", "add-hook"}
    for form in forms:
        if not isinstance(form, list) or not form or form[0] not in known:
            fail("the Emacs Lisp block has an unexpected top-level form: %r" % (form,))
    if '"%s"' % SERVER not in text or "eglot-server-programs" not in text:
        fail("the Emacs Lisp block does not give eglot " + SERVER)
    if "eglot-ensure" not in text:
        fail("the Emacs Lisp block does not start eglot")


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    blocks = {}
    for kind, body in FENCE.findall(text):
        blocks.setdefault(kind, []).append(body)
    checks = {"lua": check_lua, "toml": check_toml, "elisp": check_elisp}
    for kind, check in checks.items():
        if len(blocks.get(kind, [])) != 1:
            fail("expected one %s block, found %d" % (kind, len(blocks.get(kind, []))))
        check(blocks[kind][0])
    print("check_editors: Neovim, Helix and Emacs configurations are well formed")


if __name__ == "__main__":
    main()
