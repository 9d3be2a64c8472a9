#!/bin/sh
# The windows stage of scripts/test.sh: the Windows build cross-built with mingw-w64 and tested
# under Wine, in a Wine prefix of its own (build-windows/wine) with Wine's messages off.
#   1. scripts/build-windows.sh
#   2. COM1 and COM2 mapped (HKLM\Software\Wine\Ports) to the two ends of a socat
#      pseudo-terminal pair, for the serial port's tests
#   3. the test programs (the core's and the Windows layer's), through ctest
#   4. scripts/windows-e2e.sh: the program between the Linux radio and server simulators
#   5. scripts/windows-service-e2e.sh: the same as a service of Wine's service manager
#   6. scripts/windows-installer-test.sh: the installer and uninstaller, silent
set -eu
cd "$(dirname "$0")/.."
dir=build-windows
scripts/build-windows.sh "$dir"
cmake --build "$dir" --target installer
# The simulators of the end-to-end run are Linux programs of the ordinary build.
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target mvsource-radio-sim mvsource-server-sim

export WINEPREFIX="$PWD/$dir/wine" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
work="$PWD/$dir/stage"
rm -rf "$work"
mkdir -p "$work"
socat_pid=""
cleanup() {
    [ -z "$socat_pid" ] || kill "$socat_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

started=$(date +%s)
wineboot -u >"$work/wineboot.log" 2>&1 || true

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

MVS_COM_PAIR=1,2 ctest --test-dir "$dir" --output-on-failure
kill "$socat_pid" 2>/dev/null || true
socat_pid=""

scripts/windows-e2e.sh "$dir" build
scripts/windows-service-e2e.sh "$dir" build
scripts/windows-installer-test.sh "$dir"
