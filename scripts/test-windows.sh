#!/usr/bin/env bash
# Cross-compiles the Windows build and runs its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-windows-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
echo "== windows: configure and build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

source scripts/wine-env.sh
trap wine_env_stop EXIT
echo "== windows: platform smoke test under Wine"
python3 tests/windows/run_smoke.py --wine "$WINE" --exe build/windows/tests/windows/platform_smoke.exe
