#!/usr/bin/env python3
"""Packages the VS Code extension as a .vsix, offline: the extension's files, the grammar, the
README's picture, the language client with the npm packages it needs (from editors/node_modules,
as editors/package-lock.json pins them), the licence, and the language server for Linux x64 and
Windows x64. A .vsix is a zip holding [Content_Types].xml, extension.vsixmanifest and the
extension under extension/; entries are written in a fixed order with a fixed time, so the same
inputs give the same bytes.

Usage: package_vsix.py --linux SERVER --windows SERVER.exe --picture PNG --out FILE.vsix
"""

import argparse
import json
import os
import re
import sys
import zipfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
EDITORS = os.path.dirname(HERE)
REPOSITORY = os.path.dirname(EDITORS)
STAMP = (2026, 1, 1, 0, 0, 0)

# What goes into the extension beside the bundled packages: path in the .vsix <- source.
FILES = [
    ("package.json", os.path.join(HERE, "package.json")),
    ("extension.js", os.path.join(HERE, "extension.js")),
    ("language-configuration.json", os.path.join(HERE, "language-configuration.json")),
    ("README.md", os.path.join(HERE, "README.md")),
    ("syntaxes/linescript.tmLanguage.json", os.path.join(EDITORS, "linescript.tmLanguage.json")),
]


def project_version():
    text = open(os.path.join(REPOSITORY, "script/include/script/Version.h")).read()
    parts = [re.search(r"#define LINESCRIPT_VERSION_%s (\d+)" % p, text).group(1)
             for p in ("MAJOR", "MINOR", "PATCH")]
    return ".".join(parts)


def licence_text():
    """The MIT licence of the project, as the Debian copyright file holds it."""
    lines = open(os.path.join(REPOSITORY, "cmake/debian/copyright")).read().split("\n")
    start = lines.index("License: MIT", lines.index("License: MIT") + 1)
    body = []
    for line in lines[start + 1:]:
        if not line.startswith(" "):
            break
        body.append("" if line.strip() == "." else line[1:])
    return "Copyright 2026 linescript developers\n\n" + "\n".join(body).strip() + "\n"


def package_closure(names, modules):
    """The packages `names` and every package they depend on, found in `modules`."""
    found, todo = [], list(names)
    while todo:
        name = todo.pop()
        if name in found:
            continue
        manifest = os.path.join(modules, name, "package.json")
        if not os.path.exists(manifest):
            sys.exit("package_vsix: %s is not installed in %s (npm ci in editors/)" % (name, modules))
        found.append(name)
        todo.extend(json.load(open(manifest)).get("dependencies", {}))
    return sorted(found)


def manifest_xml(manifest):
    return """<?xml version="1.0" encoding="utf-8"?>
<PackageManifest Version="2.0.0" xmlns="http://schemas.microsoft.com/developer/vsx-schema/2011" xmlns:d="http://schemas.microsoft.com/developer/vsx-schema-design/2011">
  <Metadata>
    <Identity Language="en-US" Id="{name}" Version="{version}" Publisher="{publisher}" />
    <DisplayName>{display}</DisplayName>
    <Description xml:space="preserve">{description}</Description>
    <Tags>linescript</Tags>
    <Categories>{categories}</Categories>
    <GalleryFlags>Public</GalleryFlags>
    <Properties>
      <Property Id="Microsoft.VisualStudio.Code.Engine" Value="{engine}" />
      <Property Id="Microsoft.VisualStudio.Code.ExtensionDependencies" Value="" />
      <Property Id="Microsoft.VisualStudio.Code.ExtensionPack" Value="" />
      <Property Id="Microsoft.VisualStudio.Code.ExtensionKind" Value="workspace" />
      <Property Id="Microsoft.VisualStudio.Code.LocalizedLanguages" Value="" />
    </Properties>
    <License>extension/LICENSE.txt</License>
  </Metadata>
  <Installation>
    <InstallationTarget Id="Microsoft.VisualStudio.Code" />
  </Installation>
  <Dependencies />
  <Assets>
    <Asset Type="Microsoft.VisualStudio.Code.Manifest" Path="extension/package.json" Addressable="true" />
    <Asset Type="Microsoft.VisualStudio.Services.Content.Details" Path="extension/README.md" Addressable="true" />
    <Asset Type="Microsoft.VisualStudio.Services.Content.License" Path="extension/LICENSE.txt" Addressable="true" />
  </Assets>
</PackageManifest>
""".format(name=escape(manifest["name"]), version=escape(manifest["version"]),
           publisher=escape(manifest["publisher"]), display=escape(manifest["displayName"]),
           description=escape(manifest["description"]),
           categories=escape(",".join(manifest["categories"])),
           engine=escape(manifest["engines"]["vscode"]))


CONTENT_TYPES = {".json": "application/json", ".js": "application/javascript",
                 ".md": "text/markdown", ".txt": "text/plain", ".png": "image/png",
                 ".exe": "application/octet-stream", ".vsixmanifest": "text/xml",
                 ".ts": "text/plain", ".map": "application/json"}


def content_types(names):
    extensions = sorted({os.path.splitext(n)[1].lower() for n in names} - {""})
    defaults = "".join('<Default Extension="%s" ContentType="%s"/>'
                       % (e, CONTENT_TYPES.get(e, "application/octet-stream")) for e in extensions)
    return ('<?xml version="1.0" encoding="utf-8"?>\n<Types xmlns="http://schemas.openxmlformats.org'
            '/package/2006/content-types">%s</Types>\n' % defaults)


def main():
    parser = argparse.ArgumentParser(description="Packages the VS Code extension as a .vsix.")
    parser.add_argument("--linux", required=True, help="the server built for Linux x64")
    parser.add_argument("--windows", required=True, help="the server built for Windows x64")
    parser.add_argument("--picture", required=True, help="the README's picture (PNG)")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    manifest = json.load(open(os.path.join(HERE, "package.json")))
    if manifest["version"] != project_version():
        sys.exit("package_vsix: editors/vscode/package.json has version %s, the project %s"
                 % (manifest["version"], project_version()))
    modules = os.path.join(EDITORS, "node_modules")
    editors_manifest = json.load(open(os.path.join(EDITORS, "package.json")))

    entries = []  # (name in the zip, bytes, unix mode)
    for name, source in FILES:
        entries.append(("extension/" + name, open(source, "rb").read(), 0o644))
    entries.append(("extension/LICENSE.txt", licence_text().encode(), 0o644))
    entries.append(("extension/images/preview.png", open(args.picture, "rb").read(), 0o644))
    entries.append(("extension/server/linux-x64/linescript-lsp", open(args.linux, "rb").read(), 0o755))
    entries.append(("extension/server/win32-x64/linescript-lsp.exe", open(args.windows, "rb").read(),
                    0o755))
    for package in package_closure(editors_manifest["dependencies"], modules):
        root = os.path.join(modules, package)
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames[:] = sorted(d for d in dirnames if d != "node_modules")
            for filename in sorted(filenames):
                path = os.path.join(dirpath, filename)
                relative = os.path.relpath(path, modules).replace(os.sep, "/")
                entries.append(("extension/node_modules/" + relative, open(path, "rb").read(), 0o644))

    names = [e[0] for e in entries]
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with zipfile.ZipFile(args.out + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        def put(name, data, mode=0o644):
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = (0o100000 | mode) << 16
            info.create_system = 3  # unix, so that the mode is read
            z.writestr(info, data)
        put("[Content_Types].xml", content_types(names + ["extension.vsixmanifest"]).encode())
        put("extension.vsixmanifest", manifest_xml(manifest).encode())
        for name, data, mode in entries:
            put(name, data, mode)
    os.replace(args.out + ".part", args.out)
    print("package_vsix: %s, %d files, %d bytes" % (args.out, len(entries) + 2,
                                                   os.path.getsize(args.out)))


if __name__ == "__main__":
    main()
