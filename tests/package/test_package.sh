#!/usr/bin/env bash
# The installed package as its users meet it: an outside project builds against the CMake
# package and against pkg-config, and the Debian package installs a program that runs an example.
# Usage: test_package.sh BUILD_DIR   (a configured and built release tree)
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

echo "== install to a prefix"
cmake --install "$build" --prefix "$work/prefix" >/dev/null

echo "== an outside project through find_package"
cmake -S "$source/examples/embed" -B "$work/embed" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/embed" >/dev/null
set +e
"$work/embed/dice_host" "$source/examples/embed/dice.txt" >"$work/out" 2>"$work/err"
code=$?
set -e
expected_out=$'2 5 3 1 6 \nrolled 5 dice\n'
[ "$(cat "$work/out"; echo x)" = "${expected_out}x" ] || fail "dice_host output: $(cat "$work/out")"
[ "$code" -eq 1 ] || fail "dice_host exit code $code"
grep -q "dice.txt:13:1: x不是正整数。" "$work/err" || fail "dice_host error: $(cat "$work/err")"
"$work/embed/dice_host" "$source/examples/embed/dice.txt" 3 >/dev/null 2>"$work/err" || true
grep -q "dice.txt:5:1: 运行已达到步数上限。" "$work/err" || fail "step limit: $(cat "$work/err")"

echo "== an outside program through pkg-config"
cat >"$work/pc.cpp" <<'CPP'
#include <script/Values.h>
int main() { return script::integerToText(42) == u"42" ? 0 : 1; }
CPP
pcflags=$(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --cflags --libs linescript)
# shellcheck disable=SC2086
g++ -std=c++17 "$work/pc.cpp" -o "$work/pc" $pcflags
"$work/pc" || fail "pkg-config program"

echo "== the Debian package"
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/*.deb)
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -f "$deb" Package | grep -qx linescript || fail "package name"
[ -f "$work/root/usr/lib/cmake/linescript/linescriptConfig.cmake" ] || \
    [ -n "$(find "$work/root/usr/lib" -name linescriptConfig.cmake)" ] || fail "no CMake package"
[ -f "$work/root/usr/include/script/Script.h" ] || fail "no headers"
mkdir "$work/run"
cp "$work/root/usr/share/doc/linescript/examples/primes.txt" "$work/run/primes.txt"
ln -s "$work/root/usr/bin/linescript" "$work/run/primes.exe"
printf '20\n' | setsid "$work/run/primes.exe" >"$work/out" </dev/stdin
iconv -f CP936 -t UTF-8 "$work/out" | grep -q "小于20的素数共有8个。" || \
    fail "packaged program: $(iconv -f CP936 -t UTF-8 "$work/out")"
echo "package tests passed"
