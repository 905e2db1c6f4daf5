#!/usr/bin/env bash
# Builds and runs every test in the release and the sanitizer build, then cross-builds for
# Windows and runs its tests under Wine. Installs the build dependencies first when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
for preset in release asan; do
    echo "== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset: test"
    ctest --preset "$preset" -j "$jobs"
done

bash scripts/test-windows.sh
