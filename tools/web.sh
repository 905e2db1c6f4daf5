#!/usr/bin/env bash
# The browser playground.
#   tools/web.sh build   builds the module (preset wasm) and the page into build/web
#   tools/web.sh test    builds, then runs the playground's tests (module under node, page in
#                        headless Chromium) and its benchmark once; installs emscripten,
#                        chromium, a Chinese font, node and the locked npm packages when they
#                        are missing
#   tools/web.sh serve   builds, then serves build/web on http://localhost:8000
#   tools/web.sh bench [OPTIONS]   builds, then measures the page (bench/web/run.js: size,
#                        first result, the count workload against the native program) and
#                        the recording of a run (bench/web/record.js); builds of the page side
#                        by side: bench/web/compare.js
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
what=${1:-build}

install_tools() {
    # The native build too (the code page 936 table, the number digest, the program the tests
    # compare with), and GoogleTest: the native build's tests need it, and the module's value
    # conversion tests are built from its sources.
    bash tools/install-deps.sh
    bash tools/install-deps.sh libgtest-dev python3 python3-markdown emscripten chromium fonts-wqy-microhei
    # Debian's nodejs (18) and npm; a node from elsewhere that already has npm is kept.
    if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
        bash tools/install-deps.sh nodejs npm
    fi
}

# The page tests' and the benchmark's npm packages, as web/package-lock.json pins them.
npm_packages() {
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
}

build() {
    # Debian's emscripten finds its node modules (acorn) where Debian's node looks for them.
    export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
    jobs=$(nproc 2>/dev/null || echo 2)
    # The code page 936 table comes from the program's own converter, in the native build.
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$jobs" --target cp936_table number_digest linescript
    cmake --preset wasm >/dev/null
    cmake --build --preset wasm -j "$jobs"
    local out=build/web
    rm -rf "$out" && mkdir -p "$out/examples"
    cp web/index.html web/style.css web/app.js web/worker.js web/hints.js web/cp936.js \
        web/trace.js web/step.js web/step.css "$out/"
    cp web/problems.js web/problems.css web/check-worker.js "$out/"
    cp build/wasm/web/linescript.js build/wasm/web/linescript.wasm "$out/"
    build/release/web/cp936_table "$out/cp936.bin"
    cp examples/calc.txt examples/table.txt examples/guess.txt examples/primes.txt "$out/examples/"
    # The guides as pages, which the help panel links (its notes on numbers point at their
    # pitfalls). Debian's python3, whose markdown module install_tools brings.
    for guide in zh en; do
        /usr/bin/python3 tools/guide-html.py "docs/guide.$guide.md" "$out/guide.$guide.html"
    done
    # The message codes, which the problems list links.
    /usr/bin/python3 tools/guide-html.py docs/codes.md "$out/codes.html"
    echo "== the page is in $out"
}

case "$what" in
build)
    install_tools
    build
    ;;
test)
    install_tools
    build
    echo "== wasm: the value conversion tests under node"
    node build/wasm/web/values_tests.js
    echo "== wasm: the number digest against the native build's"
    node build/wasm/web/number_digest.js >build/wasm/number_digest.txt
    build/release/web/number_digest >build/release/number_digest.txt
    if ! cmp build/wasm/number_digest.txt build/release/number_digest.txt; then
        diff build/release/number_digest.txt build/wasm/number_digest.txt | head -20
        exit 1
    fi
    echo "identical: $(wc -l <build/wasm/number_digest.txt) lines"
    echo "== wasm: the end-to-end cases through the module under node, plain and recorded"
    cp build/web/cp936.bin build/wasm/web/cp936.bin
    python3 tests/web/run_module_e2e.py build/wasm/web tests/e2e/cases
    echo "== wasm: a recorded run's trace and its replay under node"
    node tests/web/trace_test.js build/wasm/web
    echo "== the page's hints for learners under node"
    node tests/web/hints_test.js
    echo "== the page in headless Chromium"
    npm_packages
    node tests/web/page_test.js "$root/build/web" "$root/build/release/app/linescript"
    echo "== the page as a learner uses it, in headless Chromium"
    node tests/web/learner_test.js "$root/build/web"
    echo "== the page's step view in headless Chromium (screenshots: build/step-*.png)"
    node tests/web/step_test.js "$root/build/web"
    echo "== the checker in the page, in headless Chromium"
    node tests/web/check_test.js "$root/build/web"
    echo "== the page's benchmark once, so that it keeps working (its figures are not judged here)"
    node bench/web/run.js build/web build/release/app/linescript --quick \
        --workload count --workload arith --workload float --workload primes
    node --expose-gc bench/web/record.js build/wasm/web --runs 1
    for where in "" --node; do
        node bench/web/compare.js build/release/app/linescript build/web build/web --rounds 1 \
            --loads 1 --workload count --workload primes $where
    done
    ;;
bench)
    install_tools
    build
    npm_packages
    node bench/web/run.js build/web build/release/app/linescript "${@:2}"
    node --expose-gc bench/web/record.js build/wasm/web
    ;;
serve)
    install_tools
    build
    exec python3 -m http.server --bind 127.0.0.1 --directory build/web 8000
    ;;
*)
    echo "usage: tools/web.sh build|test|serve|bench [OPTIONS]" >&2
    exit 2
    ;;
esac
