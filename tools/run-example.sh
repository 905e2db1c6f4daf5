#!/usr/bin/env bash
# Builds the program and runs a bundled example script as a user would: the program is named
# after the script (calc.exe runs calc.txt). Its code page 936 output is shown through iconv.
# Usage: printf '12\n30\n3\n' | tools/run-example.sh [calc|table|guess|primes]   (default: calc)
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:-calc}

bash tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target linescript >/dev/null

dir=build/examples
mkdir -p "$dir"
cp "examples/$name.txt" "$dir/$name.txt"
ln -sf "$(pwd)/build/release/app/linescript" "$dir/$name.exe"

# Standard input (UTF-8) is turned into code page 936 on the way in, and the program's output
# back into UTF-8 on the way out. Run from a terminal, the program then waits for one key.
iconv -f UTF-8 -t CP936 | "$dir/$name.exe" | iconv -f CP936 -t UTF-8
