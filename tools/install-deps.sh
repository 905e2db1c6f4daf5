#!/usr/bin/env bash
# Installs what is missing on Debian 12:
#   install-deps.sh            what building and running the program needs (CMake, Ninja, g++,
#                              and nlohmann-json for the language server)
#   install-deps.sh --tests    that, and what the tests need: the sanitizer build's clang,
#                              GoogleTest, Google Benchmark, Python, the packaging tools and the
#                              benchmark peers that the quick benchmark run checks against
#   install-deps.sh PACKAGE... those packages, without recommended packages
set -euo pipefail

build=(cmake ninja-build g++ nlohmann-json3-dev)
tests=(clang libclang-rt-14-dev libgtest-dev libbenchmark-dev python3 pkg-config dpkg-dev file
       time lua5.4 tcl8.6 hyperfine)
options=()
if [ $# -eq 0 ]; then
    packages=("${build[@]}")
elif [ "$1" = --tests ]; then
    packages=("${build[@]}" "${tests[@]}")
else
    packages=("$@")
    options=(--no-install-recommends)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${options[@]}" "${missing[@]}"
