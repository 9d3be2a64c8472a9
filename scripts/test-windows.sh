#!/bin/sh
# The windows stage of scripts/test.sh: the Windows build cross-built with mingw-w64 and tested
# under Wine, in a Wine prefix of its own (build-windows/wine) with Wine's messages off.
#   1. scripts/build-windows.sh, then clang-tidy over the Windows layers with the cross build's
#      commands (the clang-tidy stage checks the Linux ones)
#   2. COM1 and COM2 mapped (HKLM\Software\Wine\Ports) to the two ends of a socat
#      pseudo-terminal pair, for the serial port's tests
#   3. the test programs (the core's, the Windows layer's and the window's), through ctest, on
#      an Xvfb display of the stage's own; the tests they skipped named, with their count
#   4. scripts/windows-e2e.sh: the program between the Linux radio and server simulators
#   5. scripts/windows-monitor-e2e.sh: its monitoring seen by promtool, Prometheus, chromium
#      and the monitoring guard's hostile clients
#   6. scripts/windows-service-e2e.sh: the same as a service of Wine's service manager
#   7. scripts/windows-installer-test.sh: the installer and uninstaller, silent
#   8. scripts/windows-window-test.sh: the window under Wine on Xvfb between the simulators
# Run alone (scripts/test.sh windows) it needs nothing of the other stages: it installs what is
# missing and builds the Linux simulators itself, in the ordinary build when there is one.
set -eu
cd "$(dirname "$0")/.."
# The compiler cache of scripts/test.sh, when this script is run by itself.
cache="${MVS_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/mvsource-ci}"
export CCACHE_DIR="${CCACHE_DIR:-$cache/ccache}" CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=true
dir=build-windows
started=$(date +%s)
scripts/install-deps.sh
scripts/build-windows.sh "$dir"
# The simulators of the end-to-end run are Linux programs: those of the ordinary build when it
# is configured (the build stage runs before this one), else a build of the tools alone, which
# leaves the options of an ordinary build to be made later untouched.
linux=build
if [ ! -f "$linux/CMakeCache.txt" ]; then
    linux="$dir-linux-tools"
    cmake -S . -B "$linux" -G Ninja -DMVS_QT=OFF -DMVS_TESTS=OFF -DMVS_BENCH=OFF >/dev/null
fi
cmake --build "$linux" --target mvsource-radio-sim mvsource-server-sim
# The monitoring guard's hostile clients are the ordinary build's monitor_tests.
[ "$linux" != build ] || cmake --build "$linux" --target monitor_tests
cmake --build "$dir" --target installer
echo "built in $(($(date +%s) - started)) s"

# clang is told the target and given mingw-w64's C++ library and Windows headers, but not GCC's
# own intrinsic headers, which only GCC can read: clang brings its own. Clean results are kept
# in the cache the clang-tidy stage uses.
tidy_windows_layers() {
    for folder in $(x86_64-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
        sed -n '/search starts here:/,/End of search list/p' | grep '^ /'); do
        folder=$(realpath "$folder")
        case "$folder" in
        */include/c++* | */x86_64-w64-mingw32/include) set -- "$@" "--extra-arg=-isystem$folder" ;;
        esac
    done
    git ls-files -z 'src/win32/*.cpp' 'src/win32_ui/*.cpp' |
        xargs -0 python3 scripts/tidy_cached.py --build "$dir" --cache "$cache/clang-tidy" \
            --jobs 2 --extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++ "$@"
}
started=$(date +%s)
tidy_windows_layers
echo "clang-tidy of the Windows layers in $(($(date +%s) - started)) s"

export WINEPREFIX="$PWD/$dir/wine" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
work="$PWD/$dir/stage"
rm -rf "$work"
mkdir -p "$work"
socat_pid=""
xvfb_pid=""
cleanup() {
    [ -z "$socat_pid" ] || kill "$socat_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display of its own for the test programs that make windows (the window's controls); the
# window's own test starts another for its virtual desktop.
# -noreset: a program that connects just as the last one leaves is never turned away.
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp -noreset 4>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
deadline=$(($(date +%s) + 10))
until grep -q '^[0-9]' "$work/display" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# The prefix is made (or brought up to date) once per run, before any test starts Wine.
started=$(date +%s)
wineboot -u >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }

socat pty,raw,echo=0,link="$work/com1" pty,raw,echo=0,link="$work/com2" 2>"$work/socat.log" &
socat_pid=$!
deadline=$(($(date +%s) + 10))
until [ -L "$work/com1" ] && [ -L "$work/com2" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "socat made no pty pair" >&2; exit 1; }
    sleep 0.1
done
# Wine reads the mapping when its server starts: a symbolic link in dosdevices is not kept.
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$(readlink "$work/com1")" /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v COM2 /d "$(readlink "$work/com2")" /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true
wineserver -w
echo "wine prefix ready in $(($(date +%s) - started)) s"

results="$dir/tests/gtest-results"
rm -rf "$results"
MVS_COM_PAIR=1,2 ctest --test-dir "$dir" --output-on-failure
# ctest counts a program whose tests skipped as passed: they are named here, and each must be
# one of the checks that docs/windows.md says only a real Windows runs.
python3 scripts/gtest_skips.py docs/windows.md "$results"/*.xml
kill "$socat_pid" 2>/dev/null || true
socat_pid=""

scripts/windows-e2e.sh "$dir" "$linux"
scripts/windows-monitor-e2e.sh "$dir" "$linux"
scripts/windows-service-e2e.sh "$dir" "$linux"
scripts/windows-installer-test.sh "$dir"
scripts/windows-window-test.sh "$dir" "$linux"
