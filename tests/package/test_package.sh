#!/usr/bin/env bash
# The installed package as its users meet it: an outside host built against the CMake package
# and against pkg-config with g++ and clang, the installed example built from its installed
# folder, every code block of docs/embedding.md, a parent project that adds the sources with
# add_subdirectory, and the two Debian packages, checked by lintian and run (the language server
# answering an editor's initialize from its installed path).
# Usage: test_package.sh BUILD_DIR   (a configured and built release tree)
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
gbk() { printf '%s' "$1" | iconv -f UTF-8 -t CP936; }
command -v lintian >/dev/null || bash "$source/tools/install-deps.sh" lintian

warnings=(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Werror)
compilers=(g++ clang++)
version=$(grep -m1 '^CMAKE_PROJECT_VERSION:' "$build/CMakeCache.txt" | cut -d= -f2)

echo "== install to a prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
pcpath=$(find "$prefix" -name linescript.pc -printf '%h')
export PKG_CONFIG_PATH=$pcpath

# The outside host's run: its checks pass, the error line is on standard error, and the console
# output written without writeln ends standard output, after the host's own line.
check_host() {
    local exe=$1 what=$2
    set +e
    "$exe" "$source/tests/package/host/numbers.txt" "$version" >"$work/out" 2>"$work/err"
    local code=$?
    set -e
    [ "$code" -eq 0 ] || fail "$what: exit code $code: $(cat "$work/err")"
    grep -q "numbers.txt:4:5: 100太大。" "$work/err" || fail "$what: error line: $(cat "$work/err")"
    [ "$(cat "$work/out"; echo x)" = "checked
$(gbk "再见，世界")x" ] || fail "$what: standard output: $(iconv -f CP936 -t UTF-8 "$work/out")"
}

echo "== the outside host through find_package (C++14 asked for: the package raises it)"
for cxx in "${compilers[@]}"; do
    cmake -S "$source/tests/package/host" -B "$work/host-$cxx" -G Ninja \
          -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_STANDARD=14 \
          -DCMAKE_CXX_FLAGS="${warnings[*]}" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$work/host-$cxx" >/dev/null || fail "find_package host with $cxx"
    check_host "$work/host-$cxx/host" "find_package host ($cxx)"
done

echo "== the outside host through pkg-config (-std=c++14 first: the .pc raises it)"
[ "$(pkg-config --modversion linescript)" = "$version" ] || fail "pkg-config version"
for cxx in "${compilers[@]}"; do
    # shellcheck disable=SC2046
    "$cxx" -std=c++14 "${warnings[@]}" "$source/tests/package/host/host.cpp" -o "$work/pc-$cxx" \
           $(pkg-config --cflags --libs linescript) -pthread || fail "pkg-config host with $cxx"
    check_host "$work/pc-$cxx" "pkg-config host ($cxx)"
done

echo "== find_package with a component that does not exist"
mkdir "$work/nocomponent"
cat >"$work/nocomponent/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(nocomponent LANGUAGES CXX)
find_package(linescript REQUIRED COMPONENTS consol)
CMAKE
if cmake -S "$work/nocomponent" -B "$work/nocomponent/build" -DCMAKE_PREFIX_PATH="$prefix" \
         >"$work/out" 2>&1; then
    fail "an unknown component was found"
fi
tr -s ' \n' '  ' <"$work/out" | \
    grep -q 'linescript has no component "consol"; its components are engine, commands, console, platform.' \
    || fail "unknown component message: $(cat "$work/out")"

echo "== the installed example, built from its installed folder"
example=$(find "$prefix" -type d -path '*examples/embed')
[ -f "$example/main.cpp" ] || fail "no main.cpp in the installed example"
cmake -S "$example" -B "$work/embed" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS="${warnings[*]}" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/embed" >/dev/null
set +e
"$work/embed/dice_host" "$example/dice.txt" >"$work/out" 2>"$work/err"
code=$?
set -e
expected_out=$'2 5 3 1 6 \nrolled 5 dice\n'
[ "$(cat "$work/out"; echo x)" = "${expected_out}x" ] || fail "dice_host output: $(cat "$work/out")"
[ "$code" -eq 1 ] || fail "dice_host exit code $code"
grep -q "dice.txt:13:1: x不是正整数。" "$work/err" || fail "dice_host error: $(cat "$work/err")"
"$work/embed/dice_host" "$example/dice.txt" 3 >/dev/null 2>"$work/err" || true
grep -q "dice.txt:5:1: 运行已达到步数上限。" "$work/err" || fail "step limit: $(cat "$work/err")"
# A script in code page 936: read as the program reads it, its output in code page 936.
gbk $'write "骰子：" 6\nroll r\n' >"$work/cp936.txt"
"$work/embed/dice_host" "$work/cp936.txt" >"$work/out" 2>"$work/err" || true
[ "$(cat "$work/out")" = "$(gbk "骰子：6")" ] || fail "cp936 script output"
grep -q "cp936.txt:2:1: roll命令需要一个变量名和面数作为参数。" "$work/err" || \
    fail "cp936 script error: $(cat "$work/err")"

echo "== every code block of docs/embedding.md"
python3 "$source/tests/package/check_embedding_doc.py" --prefix "$prefix" --source "$source" \
        --cxx g++ --cxx clang++ "$source/docs/embedding.md"

echo "== a parent project that adds the sources with add_subdirectory"
parent=$work/parent
mkdir "$parent"
ln -s "$source" "$parent/linescript"
cp "$source/tests/package/host/host.cpp" "$parent/host.cpp"
cat >"$parent/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(parent VERSION 3.0 LANGUAGES CXX)
add_subdirectory(linescript)
add_executable(host host.cpp)
target_link_libraries(host PRIVATE linescript::console)
install(TARGETS host)
set(CPACK_PACKAGE_CONTACT "parent <parent@example.invalid>")
include(CPack)
CMAKE
cmake -S "$parent" -B "$parent/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS="${warnings[*]}" >/dev/null
cmake --build "$parent/build" >/dev/null || fail "the parent project does not build"
check_host "$parent/build/host" "add_subdirectory host"
targets=$(cmake --build "$parent/build" --target help)
for target in linescript micro_bench unit_tests; do
    ! grep -q "^$target:" <<<"$targets" || fail "add_subdirectory builds $target"
done
cmake --install "$parent/build" --prefix "$parent/installed" >/dev/null
[ "$(cd "$parent/installed" && find . -type f)" = "./bin/host" ] || \
    fail "the parent installs more than its host: $(cd "$parent/installed" && find . -type f)"
grep -q 'CPACK_PACKAGE_NAME "parent"' "$parent/build/CPackConfig.cmake" || fail "CPack name"
cmake -S "$parent" -B "$parent/build" -DLINESCRIPT_INSTALL=ON >/dev/null
grep -q 'include/script' "$parent/build/linescript/cmake_install.cmake" || \
    fail "LINESCRIPT_INSTALL=ON adds no install rules"

echo "== the Debian packages"
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
program_deb=$(ls "$work"/deb/linescript_*.deb)
dev_deb=$(ls "$work"/deb/linescript-dev_*.deb)
[ "$(dpkg-deb -f "$program_deb" Package)" = linescript ] || fail "program package name"
[ "$(dpkg-deb -f "$dev_deb" Package)" = linescript-dev ] || fail "-dev package name"
[ "$(dpkg-deb -f "$program_deb" Version)" = "$version" ] || fail "package version"
dpkg-deb -x "$program_deb" "$work/root"
dpkg-deb -x "$dev_deb" "$work/devroot"
for f in usr/bin/linescript usr/share/man/man1/linescript.1.gz \
         usr/share/man/zh_CN/man1/linescript.1.gz usr/bin/linescript-check \
         usr/share/man/man1/linescript-check.1.gz usr/share/man/zh_CN/man1/linescript-check.1.gz \
         usr/bin/linescript-lsp usr/share/man/man1/linescript-lsp.1.gz \
         usr/share/man/zh_CN/man1/linescript-lsp.1.gz \
         usr/share/doc/linescript/copyright \
         usr/share/doc/linescript/changelog.gz; do
    [ -f "$work/root/$f" ] || fail "the program package lacks $f"
done
[ -z "$(find "$work/root" -name '*.h' -o -name '*.a')" ] || fail "headers in the program package"
for f in usr/include/script/Script.h usr/include/platform/Text.h \
         usr/share/doc/linescript-dev/examples/embed/main.cpp; do
    [ -f "$work/devroot/$f" ] || fail "the -dev package lacks $f"
done
[ -n "$(find "$work/devroot/usr/lib" -name linescriptConfig.cmake)" ] || fail "no CMake package"
[ -n "$(find "$work/devroot/usr/lib" -name linescript.pc)" ] || fail "no pkg-config file"
[ ! -e "$work/devroot/usr/bin" ] || fail "the program in the -dev package"
zcat "$work/root/usr/share/man/zh_CN/man1/linescript.1.gz" | grep -q "代码页936" || fail "man zh"
zcat "$work/root/usr/share/man/zh_CN/man1/linescript-lsp.1.gz" | grep -q "语言服务器协议" || \
    fail "linescript-lsp man zh"
zcat "$work/root/usr/share/man/man1/linescript-lsp.1.gz" | grep -q "Language Server Protocol" || \
    fail "linescript-lsp man en"
# Lintian, its information included: nothing but what the package's overrides explain.
# Its findings are judged below, so it exits with 0 unless it could not check the packages.
lintian --fail-on none --display-info --tag-display-limit 0 "$program_deb" "$dev_deb" \
    >"$work/lintian" 2>"$work/lintian.err" || { cat "$work/lintian.err"; fail "lintian did not run"; }
! grep -E '^[EW]:|hardening' "$work/lintian" || fail "lintian"
grep -q '^I: linescript-dev: static-library-has-unneeded-sections' "$work/lintian" || \
    fail "lintian showed no information: $(cat "$work/lintian")"
# Each package has a synopsis of its own, which its long description does not repeat.
for deb in "$program_deb" "$dev_deb"; do
    description=$(dpkg-deb -f "$deb" Description)
    synopsis=$(head -n 1 <<<"$description")
    ! tail -n +2 <<<"$description" | grep -qiF "$synopsis" || fail "synopsis repeated: $deb"
    echo "$synopsis"
done >"$work/synopses"
[ "$(sort -u "$work/synopses" | wc -l)" = 2 ] || fail "the same synopsis: $(cat "$work/synopses")"
# The hardening of Debian's build flags: relocations read-only after start-up (relro, bind-now),
# and the checked C library functions asked for (lintian cannot see them when no call needs one).
for program in linescript linescript-check linescript-lsp; do
    readelf -lW "$work/root/usr/bin/$program" | grep -q GNU_RELRO || fail "no relro: $program"
    readelf -dW "$work/root/usr/bin/$program" | grep -qE 'FLAGS.*\bNOW\b|BIND_NOW' || fail "no bind-now: $program"
done
for file in app/main.cpp check/main.cpp lsp/src/main.cpp lsp/src/Server.cpp \
            platform/posix/Console.cpp script/src/Lexer.cpp; do
    grep -F "$source/$file" "$build/compile_commands.json" >/dev/null || fail "no compile command for $file"
    python3 - "$build/compile_commands.json" "$source/$file" <<'PY' || fail "$file is not fortified"
import json, sys
commands = [c["command"] for c in json.load(open(sys.argv[1])) if c["file"] == sys.argv[2]]
sys.exit(0 if commands and all("-D_FORTIFY_SOURCE=2" in c for c in commands) else 1)
PY
done
mkdir "$work/run"
cp "$work/root/usr/share/doc/linescript/examples/primes.txt" "$work/run/primes.txt"
ln -s "$work/root/usr/bin/linescript" "$work/run/primes.exe"
printf '20\n' | setsid "$work/run/primes.exe" >"$work/out" </dev/stdin
iconv -f CP936 -t UTF-8 "$work/out" | grep -q "小于20的素数共有8个。" || \
    fail "packaged program: $(iconv -f CP936 -t UTF-8 "$work/out")"
printf 'writln 1\n' >"$work/run/slip.txt"
status=0
"$work/root/usr/bin/linescript-check" "$work/run/slip.txt" >"$work/out" || status=$?
[ "$status" = 1 ] && grep -q "slip.txt:1:1: error: 命令writln不可识别。 \[LS205\]" "$work/out" || \
    fail "packaged checker: $status $(cat "$work/out")"
# The language server as an editor starts it, from its installed path: a framed initialize on
# standard input gets its answer with the server's name, then shutdown and exit end it with 0.
python3 - "$work/root/usr/bin/linescript-lsp" <<'PY' || fail "packaged language server"
import json, subprocess, sys
def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body
requests = [{"jsonrpc": "2.0", "id": 1, "method": "initialize",
             "params": {"processId": None, "rootUri": None, "capabilities": {}}},
            {"jsonrpc": "2.0", "method": "initialized", "params": {}},
            {"jsonrpc": "2.0", "id": 2, "method": "shutdown"},
            {"jsonrpc": "2.0", "method": "exit"}]
done = subprocess.run([sys.argv[1]], input=b"".join(map(frame, requests)),
                      capture_output=True, timeout=30)
head, _, rest = done.stdout.partition(b"\r\n\r\n")
length = int(head.split(b":")[1])
answer = json.loads(rest[:length])
ok = (done.returncode == 0 and answer.get("id") == 1
      and answer["result"]["serverInfo"]["name"] == "linescript-lsp"
      and "definitionProvider" in answer["result"]["capabilities"])
print("" if ok else f"linescript-lsp: rc={done.returncode} out={done.stdout[:300]!r}"
      f" err={done.stderr[:300]!r}", end="")
sys.exit(0 if ok else 1)
PY
echo "package tests passed"
