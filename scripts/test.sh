#!/bin/sh
# Installs what is needed, builds, and runs every test; exits non-zero on any failure.
set -eu
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"

stage() {
    name="$1"
    shift
    echo "==> $name"
    start=$(date +%s)
    "$@"
    echo "==> $name: $(($(date +%s) - start)) s"
}

check_format() {
    files=$(git ls-files '*.cpp' '*.h')
    clang-format --dry-run --Werror $files
}

run_tidy() {
    git ls-files 'src/*.cpp' 'tools/*.cpp' | xargs -r -P2 -n4 clang-tidy -p build --quiet --extra-arg=-Wno-unknown-warning-option 2>&1 \
        | grep -v "warnings generated" | tee build/tidy.log
    ! grep -q "error:" build/tidy.log
}

stage "install dependencies" scripts/install-deps.sh
stage "format check" check_format
stage "build" scripts/build.sh build
stage "tests" ctest --test-dir build --output-on-failure -j2
stage "package" scripts/package-test.sh build
stage "sanitizer build" scripts/build.sh build-asan -DMVS_SANITIZE=ON -DMVS_BENCH=OFF
stage "sanitizer tests" env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j2 -LE "e2e|faults"
stage "clang-tidy" run_tidy
echo "all tests passed"
