#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need on Debian 12, when missing:
# the MinGW-w64 cross compiler and 64-bit Wine, without Wine's recommended desktop libraries
# (a console program needs none of them).
set -euo pipefail
exec bash "$(dirname "$0")/install-deps.sh" cmake ninja-build python3 \
    g++-mingw-w64-x86-64-posix wine64
