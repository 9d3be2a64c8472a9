#!/bin/sh
# Installs what is needed, builds, and runs every test; exits non-zero on any failure.
#   scripts/test.sh                  every CI stage, in order
#   scripts/test.sh build tests      only the stages named (see the list at the end)
#   scripts/test.sh stress [RUNS]    not a CI stage: the whole suite RUNS times (3) with both
#                                    cores kept busy by stress-ng, a tally per run
# Compiler output and clean clang-tidy results are kept in MVS_CACHE_DIR (by default
# ~/.cache/mvsource-ci), outside the clone: the next run on the machine reuses them, from this
# clone or from one elsewhere, and a first run only takes longer.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
cache="${MVS_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/mvsource-ci}"
export CCACHE_DIR="${CCACHE_DIR:-$cache/ccache}"
# Paths inside the clone are hashed relative to it, and the build folder's own path not at all,
# so that a clone in another folder hits the same entries.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

started=$(date +%s)
summary=""

stage() {
    name="$1"
    shift
    echo "==> $name"
    start=$(date +%s)
    "$@"
    seconds=$(($(date +%s) - start))
    echo "==> $name: $seconds s"
    summary="$summary$(printf '%-20s %6s s' "$name" "$seconds")
"
}

print_summary() {
    status=$?
    [ -n "$summary" ] || exit "$status"
    echo "==> times"
    printf '%s' "$summary"
    printf '%-20s %6s s\n' "total" "$(($(date +%s) - started))"
    exit "$status"
}
trap print_summary EXIT

check_format() {
    files=$(git ls-files '*.cpp' '*.h')
    clang-format --dry-run --Werror $files
    # Each layer includes only what the layer table lets it see.
    scripts/check-layers.sh
}

# The Windows layers (the platform and the window) are compiled by mingw-w64 only, so the Linux
# compile database has no command for them: the windows stage checks them with the cross build's.
run_tidy() {
    git ls-files -z 'src/*.cpp' 'tools/*.cpp' ':!:src/win32/*' ':!:src/win32_ui/*' |
        xargs -0 python3 scripts/tidy_cached.py --build build --cache "$cache/clang-tidy" --jobs 2
}

# The whole suite, every label, RUNS times while stress-ng keeps both cores and the disk busy:
# a test that only passes on a quiet machine fails here.
run_stress() {
    runs="$1"
    [ -f build/CTestTestfile.cmake ] || scripts/build.sh build
    failed_runs=0
    run=1
    while [ "$run" -le "$runs" ]; do
        stress-ng --cpu 4 --io 2 --timeout 0 --quiet &
        hog=$!
        log="build/stress-$run.log"
        status=0
        ctest --test-dir build --output-on-failure -j2 >"$log" 2>&1 || status=$?
        kill "$hog"
        wait "$hog" || true
        tally=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$log" || echo "no tally")
        echo "stress run $run of $runs: $tally (log: $log)"
        if [ "$status" -ne 0 ]; then
            failed_runs=$((failed_runs + 1))
            sed -n '/The following tests FAILED/,$p' "$log"
        fi
        run=$((run + 1))
    done
    [ "$failed_runs" -eq 0 ]
}

run_stage() {
    case "$1" in
    deps) stage "install dependencies" scripts/install-deps.sh ;;
    format) stage "format check" check_format ;;
    build) stage "build" scripts/build.sh build ;;
    tests) stage "tests" ctest --test-dir build --output-on-failure -j2 ;;
    package) stage "package" scripts/package-test.sh build ;;
    # The sanitizer stage runs neither the end-to-end nor the fault tests, so they are not built
    # there; line tables are all its reports need of the debug information.
    asan-build)
        stage "sanitizer build" scripts/build.sh build-asan -DMVS_SANITIZE=ON -DMVS_BENCH=OFF \
            -DMVS_E2E_TESTS=OFF
        ;;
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
    stress) stage "stress" run_stress "$2" ;;
    windows) stage "windows (mingw-w64 build, tests under Wine)" scripts/test-windows.sh ;;
    *)
        echo "unknown stage $1 (stages: $ci_stages stress)" >&2
        exit 64
        ;;
    esac
}

# The CI stages in order; a new stage joins this list and the case above.
ci_stages="deps format build tests package asan-build asan-tests fuzz-build fuzz tidy windows"
if [ $# -eq 0 ]; then
    set -- $ci_stages
fi
while [ $# -gt 0 ]; do
    chosen="$1"
    shift
    runs=3
    if [ "$chosen" = stress ] && [ $# -gt 0 ] && [ "$1" -eq "$1" ] 2>/dev/null; then
        runs="$1"
        shift
    fi
    run_stage "$chosen" "$runs"
done
echo "all tests passed"
