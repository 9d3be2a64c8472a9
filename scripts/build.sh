#!/bin/sh
# Configures and builds one build tree: scripts/build.sh [DIR [cmake options...]]
set -eu
cd "$(dirname "$0")/.."
dir="${1:-build}"
[ $# -gt 0 ] && shift
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir"
