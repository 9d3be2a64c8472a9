#!/bin/sh
# The Windows installer under Wine, silent both ways:
#   scripts/windows-installer-test.sh WINDOWS_BUILD
# setup.exe /S /SERVICE puts the window and the service program in Program Files, a Start menu
# entry that opens the window, the uninstall entry with the version and the service (with
# /INSTANCE=north also the second gateway's service, mvsource-north with north.ini); the
# installed programs run and keep their settings in %ProgramData%\mvsource; uninstall.exe /S
# removes programs, entries and service and keeps the settings, /REMOVESETTINGS removes them too.
# The settings folder's access list and the operators' group are checked in the install log and
# the registry: Wine's icacls.exe changes nothing ("This is dummy icacls, not performing ACL
# manipulations") and its net.exe knows only HELP, START, STOP and USE (it prints its usage with
# status 0 for "net localgroup"), so what the two would do is left to Windows; here the installer
# is seen to call them and to log and record their results.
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
log="$installed/install.log"
state_key='HKLM\Software\mvsource'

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
    tr -d '\r' <"$log" >"$work/install.log" || fail "no install log"
}
# The install log has this line, whole.
logged() {
    grep -qxF "$1" "$work/install.log" || fail "the install log has no line \"$1\": $(cat "$work/install.log")"
}
# The installer's record in the registry: value $1 is $2, or is missing when $2 is empty.
recorded() {
    if ! wine reg query "$state_key" /v "$1" >"$work/state.out" 2>&1; then
        [ -z "$2" ] || fail "no record of $1 ($2)"
    elif [ -z "$2" ] || ! grep -qF "REG_SZ    $2" "$work/state.out"; then
        fail "the record of $1: $(cat "$work/state.out")"
    fi
}
private_folder='Settings folder C:\ProgramData\mvsource made private to SYSTEM and the Administrators (icacls: status 0)'

install /SERVICE /INSTANCE=north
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
wine reg query "${service_key}-north" /v ImagePath >"$work/service.out" 2>&1 ||
    fail "no service mvsource-north"
grep -qF -- '--service --name north --settings C:\ProgramData\mvsource\north.ini' \
    "$work/service.out" || fail "the second service's command line: $(cat "$work/service.out")"
logged "Service mvsource-north registered"
step "installed $(basename "$setup") ($(wc -c <"$setup") bytes) with the service and mvsource-north"

logged "$private_folder"
logged "Operators' group \"mvsource Operators\" made (net localgroup: status 0)"
grep -q "^User .* put in \"mvsource Operators\" (net localgroup: status 0)" "$work/install.log" ||
    fail "the installing user was not put in the group: $(cat "$work/install.log")"
logged "Operators' group \"mvsource Operators\" may read and change the settings (icacls: status 0)"
recorded CreatedGroup "mvsource Operators"
recorded OperatorsGroup "mvsource Operators"
step "the settings folder private, the operators' group made and given the settings"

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
if wine reg query "${service_key}-north" >/dev/null 2>&1; then
    fail "the service mvsource-north is left"
fi
[ -f "$settings" ] || fail "the settings were removed without being asked"
wait_gone "$log"
recorded CreatedGroup "mvsource Operators"
step "uninstalled: programs, entry and both services gone, the settings and the group kept"


# A group named on the command line is used as it is, and the group of the first installation
# loses its access; the settings file made meanwhile takes the folder's list.
install '/OPERATORS=WORKGROUP\RadioOps'
logged "$private_folder"
if grep -q "net localgroup" "$work/install.log"; then
    fail "a group named on the command line was made: $(cat "$work/install.log")"
fi
logged "Former operators' group \"mvsource Operators\" removed from the settings folder (icacls: status 0)"
logged "Operators' group \"WORKGROUP\\RadioOps\" may read and change the settings (icacls: status 0)"
logged 'Settings file C:\ProgramData\mvsource\mvSource.ini given the folder'"'"'s access list (icacls: status 0)'
recorded OperatorsGroup 'WORKGROUP\RadioOps'
recorded CreatedGroup "mvsource Operators"
# A name that would change what icacls is told is refused; the folder stays private.
install '/OPERATORS=RadioOps:F'
logged "$private_folder"
logged "No operators' group: \"RadioOps:F\" cannot be a group's name"
if grep -q "may read and change" "$work/install.log"; then fail "a refused name got access"; fi
recorded OperatorsGroup 'WORKGROUP\RadioOps'
step "a group named by /OPERATORS is used, not made; a name with a colon is refused"

wine "$installed/uninstall.exe" /S /REMOVESETTINGS >"$work/uninstall.out" 2>&1 ||
    fail "uninstall.exe /S /REMOVESETTINGS"
wait_gone "$installed/uninstall.exe"
wait_gone "$settings"
deadline=$(($(date +%s) + 60))
while wine reg query "$state_key" >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "the installer's record is left after 60 s"
    sleep 0.5
done
step "uninstalled with /REMOVESETTINGS: the settings, the group and the record gone too"

# An instance name no service or file may hold is refused by the program: nothing registered,
# the installation reports it and ends with status 2.
status=0
wine "$setup" /S /INSTANCE=bad.name >"$work/setup.out" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "setup.exe /INSTANCE=bad.name ended with $status, not 2"
tr -d '\r' <"$log" >"$work/install.log" || fail "no install log"
logged "The service mvsource-bad.name could not be registered (status 64)"
if wine reg query "${service_key}-bad.name" >/dev/null 2>&1; then
    fail "a refused name was registered"
fi
wine "$installed/uninstall.exe" /S /REMOVESETTINGS >"$work/uninstall.out" 2>&1 ||
    fail "uninstall.exe /S /REMOVESETTINGS after the refused name"
wait_gone "$installed/uninstall.exe"
step "an instance name with a dot is refused, nothing registered"
