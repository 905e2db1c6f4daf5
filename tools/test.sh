#!/usr/bin/env bash
# Builds and runs every test in the release and the sanitizer build, the unit tests again with
# the run loop's portable dispatch and the embedding tests under ThreadSanitizer, fuzzes the
# engine briefly, tests the browser playground (tools/web.sh), then cross-builds for Windows and
# runs its tests under Wine, and tests the editor support and packages the VS Code extension
# (tools/editors.sh). Installs the build dependencies first when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh --tests
# node runs the language server's tests (Debian's nodejs; a node from elsewhere is kept).
command -v node >/dev/null || bash tools/install-deps.sh nodejs npm

jobs=$(nproc 2>/dev/null || echo 2)
for preset in release asan; do
    echo "== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset: test"
    ctest --preset "$preset" -j "$jobs"
done

# The run loop's portable switch, which no compiler here would otherwise build: the unit tests,
# the differential test against the reference interpreter and the embedding tests under it.
echo "== portable dispatch: configure, build, unit, differential and embedding tests"
cmake --preset portable >/dev/null
cmake --build --preset portable -j "$jobs"
build/portable/tests/unit_tests --gtest_brief=1
build/portable/tests/embedding_tests --gtest_brief=1

# One compiled script run from several threads at once, as the embedding guide promises.
echo "== ThreadSanitizer: configure, build, embedding tests"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan

# A short fuzzing session over the engine; LINESCRIPT_FUZZ_SECONDS=0 skips it.
fuzz_seconds=${LINESCRIPT_FUZZ_SECONDS:-30}
[ "$fuzz_seconds" -eq 0 ] || fuzz/run-fuzzers "$fuzz_seconds"

bash tools/web.sh test
bash tools/test-windows.sh
bash tools/editors.sh test
