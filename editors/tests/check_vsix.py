#!/usr/bin/env python3
"""Checks the packaged VS Code extension: a .vsix with its manifest and content types, the
extension manifest's contributions (the language and its configuration, the grammar, the code
page 936 defaults, the two commands, the problem matcher), the grammar and the README picture as
the source tree and the test run made them, the language client with its packages, the licence,
and the language server for Linux x64 (an x86-64 ELF, executable) and Windows x64 (a PE32+ for
x86-64).

Usage: check_vsix.py FILE.vsix
"""

import json
import os
import re
import struct
import sys
import zipfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
EDITORS = os.path.dirname(HERE)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def is_elf_x86_64(data):
    return data[:4] == b"\x7fELF" and data[4] == 2 and struct.unpack_from("<H", data, 18)[0] == 0x3E


def is_pe_x86_64(data):
    if data[:2] != b"MZ":
        return False
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    return (data[offset:offset + 4] == b"PE\0\0"
            and struct.unpack_from("<H", data, offset + 4)[0] == 0x8664
            and struct.unpack_from("<H", data, offset + 24)[0] == 0x20B)  # PE32+


def main():
    vsix = zipfile.ZipFile(sys.argv[1])
    names = vsix.namelist()
    check(len(names) == len(set(names)), "no entry twice")
    for required in ("[Content_Types].xml", "extension.vsixmanifest", "extension/package.json",
                     "extension/extension.js", "extension/README.md", "extension/LICENSE.txt",
                     "extension/language-configuration.json",
                     "extension/syntaxes/linescript.tmLanguage.json",
                     "extension/images/preview.png",
                     "extension/server/linux-x64/linescript-lsp",
                     "extension/server/win32-x64/linescript-lsp.exe",
                     "extension/node_modules/vscode-languageclient/package.json",
                     "extension/node_modules/vscode-languageclient/node.js",
                     "extension/node_modules/vscode-jsonrpc/package.json",
                     "extension/node_modules/vscode-languageserver-protocol/package.json"):
        check(required in names, "the .vsix holds " + required)
    check(not any(n.startswith("extension/node_modules/vscode-textmate") or
                  n.startswith("extension/node_modules/vscode-oniguruma") for n in names),
          "the test-only packages are not bundled")

    ns = {"v": "http://schemas.microsoft.com/developer/vsx-schema/2011"}
    xml = ET.fromstring(vsix.read("extension.vsixmanifest"))
    identity = xml.find("v:Metadata/v:Identity", ns)
    manifest = json.loads(vsix.read("extension/package.json"))
    check(identity is not None and identity.get("Id") == manifest["name"] and
          identity.get("Version") == manifest["version"] and
          identity.get("Publisher") == manifest["publisher"], "the vsixmanifest's identity")
    for asset in xml.findall("v:Assets/v:Asset", ns):
        check(asset.get("Path") in names, "asset " + asset.get("Path"))
    types = vsix.read("[Content_Types].xml").decode()
    for extension in (".json", ".js", ".md", ".png", ".exe", ".vsixmanifest"):
        check('Extension="%s"' % extension in types, "content type of " + extension)

    # The manifest's contributions.
    c = manifest["contributes"]
    check(manifest["main"] == "./extension.js", "main")
    check("onLanguage:linescript" in manifest["activationEvents"], "activated for the language")
    language = c["languages"][0]
    check(language["id"] == "linescript" and "linescript" in language["aliases"], "the language")
    config = json.loads(vsix.read("extension/" + language["configuration"].lstrip("./")))
    check({"open": '"', "close": '"', "notIn": ["string"]} in config["autoClosingPairs"],
          "auto-closing quotes")
    word = re.compile(config["wordPattern"])
    check(word.fullmatch("计数器") is not None and word.fullmatch("名字1") is not None and
          word.fullmatch("loop_2") is not None and word.fullmatch("1.25") is not None and
          word.fullmatch("a，b") is None, "the word pattern keeps Chinese identifiers whole")
    grammar = c["grammars"][0]
    check(grammar["language"] == "linescript" and grammar["scopeName"] == "source.linescript",
          "the grammar's contribution")
    packed = vsix.read("extension/" + grammar["path"].lstrip("./"))
    check(packed == open(os.path.join(EDITORS, "linescript.tmLanguage.json"), "rb").read(),
          "the grammar is the source tree's")
    check(json.loads(packed)["scopeName"] == "source.linescript", "the grammar's scope name")
    defaults = c["configurationDefaults"]["[linescript]"]
    check(defaults.get("files.encoding") == "cp936", "code page 936 by default")
    titles = {cmd["command"]: cmd["title"] for cmd in c["commands"]}
    check(titles.get("linescript.useForFile") == "Use linescript for this file", "the use command")
    check(titles.get("linescript.run") == "Run this script", "the run command")
    matcher = c["problemMatchers"][0]
    pattern = re.compile(matcher["pattern"]["regexp"])
    for line, expected in (
            ("calc.txt:5:9: error: 命令wirteln不可识别。", ("calc.txt", "5", "9", "error")),
            (r"C:\scripts\a b.txt:12:1: warning: unused", (r"C:\scripts\a b.txt", "12", "1", "warning"))):
        m = pattern.match(line)
        check(m is not None and tuple(m.group(matcher["pattern"][k]) for k in
                                      ("file", "line", "column", "severity")) == expected,
              "the problem matcher reads " + line)
    check(matcher["name"] == "linescript", "the problem matcher's name")

    readme = vsix.read("extension/README.md").decode()
    check('"files.associations": {"*.txt": "linescript"}' in readme, "README: files.associations")
    check("images/preview.png" in readme, "README: the picture")
    picture = vsix.read("extension/images/preview.png")
    check(picture[:8] == b"\x89PNG\r\n\x1a\n" and len(picture) > 5000, "the picture is a PNG")
    check("MIT" in vsix.read("extension/LICENSE.txt").decode() or
          "Permission is hereby granted" in vsix.read("extension/LICENSE.txt").decode(),
          "the licence")
    check(any(n.startswith("extension/node_modules/vscode-languageclient/License") or
              n.startswith("extension/node_modules/vscode-languageclient/LICENSE") for n in names),
          "the language client's licence")

    linux = vsix.getinfo("extension/server/linux-x64/linescript-lsp")
    check(is_elf_x86_64(vsix.read(linux)), "the Linux server is an x86-64 ELF")
    check((linux.external_attr >> 16) & 0o111 != 0, "the Linux server is executable")
    check(is_pe_x86_64(vsix.read("extension/server/win32-x64/linescript-lsp.exe")),
          "the Windows server is a PE32+ for x86-64")

    if failures:
        for f in failures:
            print("check_vsix: FAILED:", f)
        sys.exit(1)
    print("check_vsix: %s, %d files, %d bytes: all good" % (sys.argv[1], len(names),
                                                           os.path.getsize(sys.argv[1])))


if __name__ == "__main__":
    main()
