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

# Runs every fuzz target from its seed corpus for a bounded time, two at a time; any crash,
# sanitizer report, leak, time-out or broken property fails the stage.
fuzz_seconds="${MVS_FUZZ_SECONDS:-60}"
# (Shell variables are global: none of these names may be one that stage() uses.)
run_fuzzers() {
    root=$PWD
    runs="$root/build-fuzz/runs"
    rm -rf "$runs"
    # The settings targets write a file per input: memory is faster than the disk for that.
    scratch="${TMPDIR:-/tmp}"
    if [ -d /dev/shm ] && [ -w /dev/shm ]; then
        scratch=/dev/shm
    fi
    set -- build-fuzz/bin/*_fuzz
    failed=0
    while [ $# -gt 0 ]; do
        pids=""
        for target in "$1" "${2:-}"; do
            [ -n "$target" ] || continue
            fuzzer=$(basename "$target")
            mkdir -p "$runs/$fuzzer/corpus"
            (cd "$runs/$fuzzer" && TMPDIR="$scratch" "$root/$target" \
                -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 \
                -print_final_stats=1 -artifact_prefix="$runs/$fuzzer/" \
                corpus "$root/fuzz/corpus/$fuzzer" >log.txt 2>&1) &
            pids="$pids $!:$fuzzer"
        done
        for entry in $pids; do
            fuzzer=${entry#*:}
            if wait "${entry%%:*}"; then
                grep -h "DONE" "$runs/$fuzzer/log.txt" | sed "s/^/$fuzzer: /"
            else
                echo "$fuzzer: FINDING (input and log in $runs/$fuzzer)"
                tail -40 "$runs/$fuzzer/log.txt"
                failed=1
            fi
        done
        shift
        if [ $# -gt 0 ]; then
            shift
        fi
    done
    return $failed
}

stage "install dependencies" scripts/install-deps.sh
stage "format check" check_format
stage "build" scripts/build.sh build
stage "tests" ctest --test-dir build --output-on-failure -j2
stage "package" scripts/package-test.sh build
stage "sanitizer build" scripts/build.sh build-asan -DMVS_SANITIZE=ON -DMVS_BENCH=OFF
stage "sanitizer tests" env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j2 -LE "e2e|faults"
stage "fuzz build" env CXX=clang++ scripts/build.sh build-fuzz -DMVS_FUZZ=ON -DMVS_TESTS=OFF \
    -DMVS_BENCH=OFF -DMVS_QT=OFF
stage "fuzzing" run_fuzzers
stage "clang-tidy" run_tidy
echo "all tests passed"
