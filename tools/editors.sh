#!/usr/bin/env bash
# The editor support.
#   tools/editors.sh test   the grammar's snapshot and assertion tests, the language server as
#                           it is bundled (linked statically for Linux x64, cross-compiled for
#                           Windows x64), the README's picture made in headless Chromium, the
#                           VS Code extension packaged offline as build/linescript-VERSION.vsix
#                           and its contents checked, and the other editors' configurations in
#                           docs/editors.md checked for form. Installs node, the locked npm
#                           packages (editors/package-lock.json), Chromium, a Chinese font and
#                           MinGW-w64 when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-test}
[ "$what" = test ] || { echo "usage: tools/editors.sh test" >&2; exit 2; }

bash tools/install-deps.sh
bash tools/install-deps.sh python3 chromium fonts-wqy-microhei lua5.4
command -v node >/dev/null && command -v npm >/dev/null || bash tools/install-deps.sh nodejs npm
bash tools/install-windows-deps.sh
(cd editors && npm ci --no-audit --no-fund --loglevel=error)

jobs=$(nproc 2>/dev/null || echo 2)
echo "== editors: the language server for Linux x64, linked statically"
cmake -S . -B build/editors-server -G Ninja -DCMAKE_BUILD_TYPE=Release -DLINESCRIPT_TESTS=OFF \
    -DLINESCRIPT_BENCH=OFF -DLINESCRIPT_PROGRAM=OFF -DLINESCRIPT_INSTALL=OFF \
    -DLINESCRIPT_PACKAGE=OFF -DCMAKE_EXE_LINKER_FLAGS=-static >/dev/null
cmake --build build/editors-server -j "$jobs" --target linescript-lsp
linux=build/editors-server/lsp/linescript-lsp
echo "== editors: the language server for Windows x64"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target linescript-lsp
windows=build/windows/lsp/linescript-lsp.exe

echo "== editors: the bundled Linux server's stdio test"
node tests/lsp/server_test.js "$linux"
echo "== editors: the server through the protocol library of the bundled VS Code client"
node editors/tests/protocol_test.js "$linux"
echo "== editors: the grammar's snapshots and assertions"
node editors/tests/grammar_test.js
echo "== editors: the README's picture"
node editors/tests/picture.js "$linux" build/editors/preview.png
version=$(node -p "require('./editors/vscode/package.json').version")
vsix=build/linescript-$version.vsix
echo "== editors: the VS Code extension"
python3 editors/vscode/package_vsix.py --linux "$linux" --windows "$windows" \
    --picture build/editors/preview.png --out "$vsix"
python3 editors/tests/check_vsix.py "$vsix"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target linescript
node editors/tests/extension_test.js "$vsix" build/release/app/linescript
echo "== editors: the server's benchmark once, so that it keeps working (its figures are not judged)"
node bench/lsp/run.js "$linux" --vsix "$vsix" --quick
echo "== editors: Neovim, Helix and Emacs configurations in docs/editors.md"
python3 tests/docs/check_editors.py docs/editors.md
