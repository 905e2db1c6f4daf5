#!/usr/bin/env bash
# Cross-compiles the Windows build and runs its tests under Wine: the platform smoke test, code
# page 936 against the POSIX build's for every input, the whole end-to-end suite, the language
# server's stdio test, and the zip for Windows users (its contents, and calc.exe, the checker and
# the language server run from it).
# Installs MinGW-w64 and Wine first when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-windows-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
echo "== windows: configure and build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

source tools/wine-env.sh
trap wine_env_stop EXIT
build=build/windows
echo "== windows: platform smoke test under Wine"
python3 tests/windows/run_smoke.py --wine "$WINE" --exe $build/tests/windows/platform_smoke.exe
echo "== windows: code page 936 the same as the POSIX build's, every sequence and unit"
cmake --preset release >/dev/null
cmake --build --preset release --target cp936_dump >/dev/null
python3 tests/windows/compare_cp936.py --wine "$WINE" --posix build/release/tests/cp936_dump \
    --windows $build/tests/windows/cp936_dump.exe
echo "== windows: end-to-end cases under Wine"
python3 tests/e2e/run_e2e.py --program $build/app/linescript.exe --runner "$WINE" --windows \
    --spawn $build/tests/windows/spawn.exe tests/e2e/cases
echo "== windows: the language server over standard input and output under Wine"
node tests/lsp/server_test.js $build/lsp/linescript-lsp.exe --runner "$WINE"
echo "== windows: the zip"
zip=$(ls -t $build/linescript-*-win64.zip | head -n 1) # the newest, should the version change
python3 tests/windows/check_zip.py --wine "$WINE" --zip "$zip" --exe $build/app/linescript.exe \
    --checker $build/check/linescript-check.exe --server $build/lsp/linescript-lsp.exe \
    --examples examples
