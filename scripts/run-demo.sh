#!/bin/sh
# Installs what is needed, builds, and runs the gateway against the built-in simulators.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
exec build/bin/mvsource --demo "$@"
