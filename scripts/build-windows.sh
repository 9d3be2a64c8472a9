#!/bin/sh
# Cross-builds the Windows programs and their tests with mingw-w64 into one build tree:
#   scripts/build-windows.sh [DIR [cmake options...]]     (DIR: build-windows)
# The result is DIR/bin/mvsource-headless.exe, which needs only Windows' own DLLs.
set -eu
cd "$(dirname "$0")/.."
dir="${1:-build-windows}"
[ $# -gt 0 ] && shift
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" "$@" >/dev/null
cmake --build "$dir"
