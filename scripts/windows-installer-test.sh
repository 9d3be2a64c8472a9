#!/bin/sh
# The Windows installer under Wine, silent both ways:
#   scripts/windows-installer-test.sh WINDOWS_BUILD
# setup.exe /S /SERVICE puts the window and the service program in Program Files, a Start menu
# entry that opens the window, the uninstall entry with the version and the service; the
# installed programs run and keep their settings in %ProgramData%\mvsource; uninstall.exe /S
# removes programs, entries and service and keeps the settings, /REMOVESETTINGS removes them too.
# Needs WINEPREFIX set to a prefix of its own (scripts/test-windows.sh does so).
set -eu
cd "$(dirname "$0")/.."
bin="$(cd "$1" && pwd)/bin"
setup=$(ls "$bin"/mvsource-*-setup.exe)
version=$(basename "$setup" | sed 's/^mvsource-\(.*\)-setup\.exe$/\1/')
work="$(cd "$1" && pwd)/installer-test"
rm -rf "$work"
mkdir -p "$work"
drive="$WINEPREFIX/drive_c"
installed="$drive/Program Files/mvsource"
program='C:\Program Files\mvsource\mvsource-headless.exe'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\mvsource'
service_key='HKLM\System\CurrentControlSet\Services\mvsource'
settings="$drive/ProgramData/mvsource/mvSource.ini"

fail() {
    echo "windows installer: FAILED: $*" >&2
    exit 1
}
step() { echo "windows installer: $*"; }
# The uninstaller copies itself away and returns at once: wait for what it removes.
wait_gone() {
    deadline=$(($(date +%s) + 60))
    while [ -e "$1" ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "$1 is still there after 60 s"
        sleep 0.5
    done
}
install() {
    wine "$setup" /S "$@" >"$work/setup.out" 2>&1 || fail "setup.exe /S $*: status $?"
    [ -f "$installed/mvsource-headless.exe" ] || fail "no program in Program Files"
    [ -f "$installed/mvsource.exe" ] || fail "no window program in Program Files"
}

install /SERVICE
[ -f "$installed/uninstall.exe" ] || fail "no uninstaller"
entry="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/mvsource/Marvane Source.lnk"
[ -f "$entry" ] || fail "no Start menu entry"
# The shortcut holds its target's path, in one code page or another.
{ grep -aq 'mvsource\.exe' "$entry" || tr -d '\000' <"$entry" | grep -aq 'mvsource\.exe'; } ||
    fail "the Start menu entry does not open the window program"
wine reg query "$uninstall_key" /v DisplayVersion >"$work/uninstall-entry.out" 2>&1 ||
    fail "no uninstall entry"
grep -q "$version" "$work/uninstall-entry.out" || fail "the uninstall entry has no version"
wine reg query "$service_key" /v ImagePath >"$work/service.out" 2>&1 || fail "no service"
grep -qF 'C:\ProgramData\mvsource\mvSource.ini' "$work/service.out" ||
    fail "the service's settings: $(cat "$work/service.out")"
step "installed $(basename "$setup") ($(wc -c <"$setup") bytes) with the service"

wine "$installed/mvsource.exe" --version >"$work/window-version.out" 2>&1 ||
    fail "the installed window program did not run"
grep -q 'build' "$work/window-version.out" || fail "mvsource.exe --version: $(cat "$work/window-version.out")"
wine "$program" --version >"$work/version.out" 2>&1 || fail "the installed program did not run"
grep -q 'build' "$work/version.out" || fail "--version: $(cat "$work/version.out")"
wine "$program" --set COM/Port=5 >"$work/set.out" 2>&1 || fail "--set: $(cat "$work/set.out")"
grep -q '^Port=5' "$settings" || fail "the installed copy did not keep its settings in ProgramData"
step "the installed program runs ($(tr -d '\r' <"$work/version.out")) and keeps its settings in ProgramData"

wine "$installed/uninstall.exe" /S >"$work/uninstall.out" 2>&1 || fail "uninstall.exe /S"
wait_gone "$installed/mvsource-headless.exe"
wait_gone "$installed/mvsource.exe"
wait_gone "$installed/uninstall.exe"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then fail "the uninstall entry is left"; fi
if wine reg query "$service_key" >/dev/null 2>&1; then fail "the service is left"; fi
[ -f "$settings" ] || fail "the settings were removed without being asked"
step "uninstalled: programs, entry and service gone, the settings kept"

install
wine "$installed/uninstall.exe" /S /REMOVESETTINGS >"$work/uninstall.out" 2>&1 ||
    fail "uninstall.exe /S /REMOVESETTINGS"
wait_gone "$installed/uninstall.exe"
wait_gone "$settings"
step "uninstalled with /REMOVESETTINGS: the settings gone too"
