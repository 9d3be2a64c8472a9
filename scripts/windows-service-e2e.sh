#!/bin/sh
# mvsource-headless.exe as a Windows service under Wine's service manager, between the Linux
# radio simulator (its pseudo-terminal mapped to COM4) and the Linux server simulator on
# 127.0.0.1:
#   scripts/windows-service-e2e.sh WINDOWS_BUILD LINUX_BUILD
# --install-service registers it with its settings file (a quoted program path), `net start`
# starts it, it logs in and passes the radio's reports, `net stop` closes the link and ends the
# process, and --uninstall-service removes the service and its event source; its log file
# (beside its settings, as the copy is not installed) holds the radio traffic; a pulled radio is
# opened again within a second of its return. A second gateway
# for a second radio (COM5), --install-service --name north, runs beside it as the service
# mvsource-north with its own settings file, event source and log file, and goes with
# --uninstall-service --name north. A service without its password stops with exit code 78 and
# an error event.
# Needs WINEPREFIX set to a prefix of its own (scripts/test-windows.sh does so).
set -eu
cd "$(dirname "$0")/.."
exe="$(cd "$1" && pwd)/bin/mvsource-headless.exe"
sims="$(cd "$2" && pwd)/bin"
work="$PWD/$1/service-e2e"
rm -rf "$work"
mkdir -p "$work/settings folder"
service_key='HKLM\System\CurrentControlSet\Services\mvsource'
pids=""
cleanup() {
    wine "$exe" --uninstall-service >/dev/null 2>&1 || true
    wine "$exe" --uninstall-service --name north >/dev/null 2>&1 || true
    wineserver -k 2>/dev/null || true
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

e2e_name="windows service e2e"
e2e_outputs="server radio radio2 radio-north install start stop uninstall"
. scripts/e2e-wait.sh
# The service's process, as Wine shows it among the processes of this machine.
service_running() { pgrep -f 'mvsource-headless\.exe.*--service' >/dev/null; }
step() { echo "windows service e2e: $*"; }
started=$(date +%s)

start_server_sim
radio_on_com 4 --periodic 1
# The first service's radio, kept apart: the second radio's start sets $radio_pid and $device
# anew.
com4_radio_pid=$radio_pid
com4_device=$device
radio_name=radio-north radio_on_com 5 --periodic 1
# Wine ends its services with the last program: the server stays up until the end. The first
# program starts Wine's service manager, whose services write Wine's trace of the event log
# (the lines ReportEventW was given) to that program's standard error.
wineserver -p
WINEDEBUG=+eventlog wine "$exe" --version >/dev/null 2>"$work/events.log"

settings=$(winepath -w "$work/settings folder/mvSource.ini" 2>/dev/null)
wine "$exe" --settings "$settings" --set "COM/Port=4" --set "Server/TCP Port=$port" \
    >"$work/set.out" 2>&1 || fail "--set: $(cat "$work/set.out")"
echo secret | wine "$exe" --settings "$settings" --set-password primary >/dev/null 2>&1 ||
    fail "--set-password"

wine "$exe" --install-service --settings "$settings" >"$work/install.out" 2>&1 ||
    fail "--install-service failed"
wine reg query "$service_key" /v ImagePath >"$work/image.out" 2>&1 || fail "no service registered"
program=$(winepath -w "$exe" 2>/dev/null)
grep -qF "\"$program\" --service --settings \"$settings\"" "$work/image.out" ||
    fail "the service's command line: $(cat "$work/image.out")"
wine reg query 'HKLM\System\CurrentControlSet\Services\EventLog\Application\mvsource' \
    /v EventMessageFile >/dev/null 2>&1 || fail "no event source registered"
step "installed with a quoted program path and its settings file"

wine net start mvsource >"$work/start.out" 2>&1 || fail "net start failed"
wait_for "$work/server.out" '^login 1 K3035:' 40
wait_for "$work/server.out" '^message 1 fleet=100 unit=1000 type=GPS' 30
service_running || fail "no process of the service among the machine's processes"
step "started by the service manager, logged in, a radio report reached the server"

log="$work/settings folder/mvsource.log"
wait_for "$log" '<RX> Radio (100,1000) - GPS' 20
wait_for "$log" 'Connected' 5
grep -q '<START> Waiting for data\.\.\.' "$log" || fail "the log file does not begin with the start"
step "the service's log file holds the radio traffic"

kill -USR1 "$com4_radio_pid"
wait_for "$log" 'COM port may have been removed' 15
device=$com4_device
radio_again radio2 --periodic 1
wait_for "$work/radio2.out" '^port opened' 8
wait_for "$log" 'COM port 4 is open again' 5
step "a pulled radio port was logged and opened again within a second of its return"

# A second gateway, for the radio on COM5, beside the first: its own service, settings file,
# event source and log file.
north=$(winepath -w "$work/settings folder/north.ini" 2>/dev/null)
wine "$exe" --settings "$north" --set "COM/Port=5" --set "Server/TCP Port=$port" \
    >"$work/set.out" 2>&1 || fail "--set north.ini: $(cat "$work/set.out")"
echo secret | wine "$exe" --settings "$north" --set-password primary >/dev/null 2>&1 ||
    fail "--set-password north.ini"
wine "$exe" --install-service --name north --settings "$north" >"$work/install.out" 2>&1 ||
    fail "--install-service --name north failed"
grep -qF 'service "mvsource-north" installed' "$work/install.out" ||
    fail "--install-service --name north: $(cat "$work/install.out")"
wine reg query "${service_key}-north" /v ImagePath >"$work/image.out" 2>&1 ||
    fail "no service mvsource-north registered"
grep -qF "\"$program\" --service --name north --settings \"$north\"" "$work/image.out" ||
    fail "the second service's command line: $(cat "$work/image.out")"
wine reg query 'HKLM\System\CurrentControlSet\Services\EventLog\Application\mvsource-north' \
    /v EventMessageFile >/dev/null 2>&1 || fail "no event source mvsource-north registered"
first_reports=$(grep -c '<RX> Radio' "$log")
wine net start mvsource-north >"$work/start.out" 2>&1 || fail "net start mvsource-north failed"
wait_for "$work/server.out" '^login 2 K3035:' 40
wait_for "$work/server.out" '^message 2 fleet=100 unit=1000 type=GPS' 30
north_log="$work/settings folder/mvsource-north.log"
wait_for "$north_log" '<RX> Radio (100,1000) - GPS' 20
[ "$(pgrep -fc 'mvsource-headless\.exe.*--service')" -ge 2 ] ||
    fail "the two services do not run side by side"
deadline=$(($(date +%s) + 10))
until [ "$(grep -c '<RX> Radio' "$log")" -gt "$first_reports" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "the first service stopped passing reports"
    sleep 0.2
done
step "a second service, mvsource-north, runs beside it on COM5 with its own settings and log"
wine net stop mvsource-north >"$work/stop.out" 2>&1 || fail "net stop mvsource-north failed"
wait_for "$work/server.out" '^closed 2\|^disconnected 2' 20
wine "$exe" --uninstall-service --name north >"$work/uninstall.out" 2>&1 ||
    fail "--uninstall-service --name north failed"
if wine reg query "${service_key}-north" >/dev/null 2>&1; then
    fail "the service mvsource-north is still registered"
fi
if wine reg query 'HKLM\System\CurrentControlSet\Services\EventLog\Application\mvsource-north' \
    >/dev/null 2>&1; then
    fail "the event source mvsource-north is still registered"
fi
wine reg query "$service_key" /v ImagePath >/dev/null 2>&1 || fail "the first service went too"
step "--uninstall-service --name north removed it and its event source, and only it"

wine net stop mvsource >"$work/stop.out" 2>&1 || fail "net stop failed"
wait_for "$work/server.out" '^closed 1\|^disconnected 1' 20
deadline=$(($(date +%s) + 20))
while service_running; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "the service's process outlived its stop"
    sleep 0.2
done
step "net stop closed the link and ended the process"

grep -q 'ReportEventW L"<START> Waiting for data..."' "$work/events.log" ||
    fail "no start event in the event log"
if grep 'ReportEventW' "$work/events.log" | grep -q '<RX>\|<TX>'; then
    fail "radio traffic went to the event log"
fi
step "the start went to the event log, the radio traffic did not"

wine "$exe" --uninstall-service >"$work/uninstall.out" 2>&1 || fail "--uninstall-service failed"
if wine reg query "$service_key" >/dev/null 2>&1; then
    fail "the service is still registered"
fi
if wine reg query 'HKLM\System\CurrentControlSet\Services\EventLog\Application\mvsource' \
    >/dev/null 2>&1; then
    fail "the event source is still registered"
fi
step "uninstalled: the service and its event source are gone"

# Without a password the service stops at once, and says why where an administrator looks.
bare=$(winepath -w "$work/settings folder/bare.ini" 2>/dev/null)
wine "$exe" --settings "$bare" --set "COM/Port=4" >/dev/null 2>&1 || fail "--set bare.ini"
wine "$exe" --install-service --settings "$bare" >"$work/install.out" 2>&1 ||
    fail "--install-service bare.ini"
wine net start mvsource >"$work/start.out" 2>&1 || true
deadline=$(($(date +%s) + 20))
until wine sc query mvsource 2>/dev/null | grep -q 'STATE *: 1 *STOPPED'; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "the service without a password did not stop"
    sleep 0.5
done
wine sc query mvsource 2>/dev/null | grep -q 'SERVICE_EXIT_CODE *: 78' ||
    fail "the service without a password stopped without its exit code 78"
grep -q 'ReportEventW L"<ERROR> the password of the Zantor server is not set' "$work/events.log" ||
    fail "no event told the missing password"
wine "$exe" --uninstall-service >"$work/uninstall.out" 2>&1 || fail "--uninstall-service bare.ini"
step "without a password it stopped with exit code 78 and an error event"
echo "windows service e2e: passed in $(($(date +%s) - started)) s"
