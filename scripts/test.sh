#!/bin/sh
# Installs what is needed, builds, and runs every test; exits non-zero on any failure.
#   scripts/test.sh                  every stage, in order
#   scripts/test.sh build tests      only the stages named (see the list at the end)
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

run_stage() {
    case "$1" in
    deps) stage "install dependencies" scripts/install-deps.sh ;;
    format) stage "format check" check_format ;;
    build) stage "build" scripts/build.sh build ;;
    tests) stage "tests" ctest --test-dir build --output-on-failure -j2 ;;
    package) stage "package" scripts/package-test.sh build ;;
    asan-build) stage "sanitizer build" scripts/build.sh build-asan -DMVS_SANITIZE=ON -DMVS_BENCH=OFF ;;
    asan-tests)
        stage "sanitizer tests" env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --test-dir build-asan --output-on-failure -j2 -LE "e2e|faults"
        ;;
    fuzz-build)
        stage "fuzz build" env CXX=clang++ scripts/build.sh build-fuzz -DMVS_FUZZ=ON -DMVS_TESTS=OFF \
            -DMVS_BENCH=OFF -DMVS_QT=OFF
        ;;
    fuzz) stage "fuzzing" scripts/fuzz.sh build-fuzz ;;
    tidy) stage "clang-tidy" run_tidy ;;
    *)
        echo "unknown stage $1 (stages: $all_stages)" >&2
        exit 64
        ;;
    esac
}

all_stages="deps format build tests package asan-build asan-tests fuzz-build fuzz tidy"
if [ $# -eq 0 ]; then
    set -- $all_stages
fi
for chosen in "$@"; do
    run_stage "$chosen"
done
echo "all tests passed"
