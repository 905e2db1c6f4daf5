#!/usr/bin/env bash
# Builds the program and runs a bundled example script as a user would: the program is named
# after the script (calc.exe runs calc.txt).
# Usage: tools/run-example.sh [calc|table|guess|primes]   (default: calc)
#   In a terminal the program runs directly: it speaks the terminal's character set (from
#   LC_ALL, LC_CTYPE or LANG), shows each prompt and reads the typed answers, and waits for one
#   key at the end. A pipe or a file gets code page 936 from the program, so there iconv turns
#   UTF-8 input into code page 936 and the output back into UTF-8:
#   printf '12\n30\n3\n' | tools/run-example.sh calc | tee calc.log
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:-calc}

# Only the program: no tests and no benchmarks, so only the build set is needed.
bash tools/install-deps.sh
build=build/example
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLINESCRIPT_TESTS=OFF \
    -DLINESCRIPT_BENCH=OFF >/dev/null
cmake --build "$build" --target linescript >/dev/null

dir=build/examples
mkdir -p "$dir"
cp "examples/$name.txt" "$dir/$name.txt"
ln -sf "$(pwd)/$build/app/linescript" "$dir/$name.exe"
program=$dir/$name.exe

# A converter stands only where a pipe or a file is: between two programs there is no terminal.
if [ -t 0 ] && [ -t 1 ]; then
    exec "$program"
elif [ -t 0 ]; then
    "$program" | iconv -f CP936 -t UTF-8
elif [ -t 1 ]; then
    iconv -f UTF-8 -t CP936 | "$program"
else
    iconv -f UTF-8 -t CP936 | "$program" | iconv -f CP936 -t UTF-8
fi
