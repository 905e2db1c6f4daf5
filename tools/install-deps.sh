#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, when something is missing.
# With package names as arguments it installs those instead (without recommended packages).
set -euo pipefail

if [ $# -gt 0 ]; then
    packages=("$@")
    options=(--no-install-recommends)
else
    packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev python3
              pkg-config dpkg-dev file time lua5.4 tcl8.6 hyperfine)
    options=()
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
