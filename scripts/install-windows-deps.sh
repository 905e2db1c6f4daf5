#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need on Debian 12, when missing:
# the MinGW-w64 cross compiler and 64-bit Wine, without Wine's recommended desktop libraries
# (a console program needs none of them).
set -euo pipefail

packages=(cmake ninja-build python3 g++-mingw-w64-x86-64-posix wine64)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
