#!/bin/sh
# Runs every fuzz target of a fuzz build from its seed corpus for a bounded time, two at a time:
#   scripts/fuzz.sh [BUILD_DIR]   (MVS_FUZZ_SECONDS per target, 60 by default)
# Any crash, sanitizer report, leak, time-out or broken property fails it.
set -eu
cd "$(dirname "$0")/.."
build="${1:-build-fuzz}"
fuzz_seconds="${MVS_FUZZ_SECONDS:-60}"
root=$PWD
runs="$root/$build/runs"
rm -rf "$runs"
# The settings targets write a file per input: memory is faster than the disk for that.
scratch="${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch=/dev/shm
fi
set -- "$build"/bin/*_fuzz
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
exit $failed
