#!/usr/bin/env bash
# Cross-compiles the Windows build and runs its tests under Wine: the platform smoke test, the
# whole end-to-end suite, and the zip for Windows users (its contents, and calc.exe run from it).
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
echo "== windows: end-to-end cases under Wine"
python3 tests/e2e/run_e2e.py --program $build/app/linescript.exe --runner "$WINE" --windows \
    --spawn $build/tests/windows/spawn.exe tests/e2e/cases
echo "== windows: the zip"
zip=$(ls -t $build/linescript-*-win64.zip | head -n 1) # the newest, should the version change
python3 tests/windows/check_zip.py --wine "$WINE" --zip "$zip" --exe $build/app/linescript.exe \
    --examples examples
