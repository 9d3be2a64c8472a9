#!/bin/sh
# mvsource-headless.exe end to end under Wine, between the Linux radio simulator (its
# pseudo-terminal mapped to COM3) and the Linux server simulator on 127.0.0.1:
#   scripts/windows-e2e.sh WINDOWS_BUILD LINUX_BUILD
# Settings through --set and --set-password in a folder with a blank in its name; the log-in;
# every report kind of the Linux end-to-end script reaching the server exactly as on Linux; a
# command with its packet id and its ACK; a link the server drops called again; a pulled radio
# port logged and found again by the tries once a second; Ctrl+C ending the program with
# status 0 within 2 s; the trace it wrote meanwhile read by tshark with the project's dissector: the
# reports and the command as the simulators exchanged them, the password hidden.
# Needs WINEPREFIX set to a prefix of its own (scripts/test-windows.sh does so).
set -eu
cd "$(dirname "$0")/.."
exe="$(cd "$1" && pwd)/bin/mvsource-headless.exe"
sims="$(cd "$2" && pwd)/bin"
work="$(cd "$1" && pwd)/e2e"
rm -rf "$work"
# Wine 8 reads a Linux command line in Latin-1 unless a UTF-8 locale other than C is installed:
# the folder's name has a blank, and non-ASCII paths are the file store tests' part.
folder="$work/settings folder"
mkdir -p "$folder"
pids=""
cleanup() {
    exec 3>&- 2>/dev/null || true
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

e2e_name="windows e2e"
e2e_outputs="gateway server radio radio2"
. scripts/e2e-wait.sh
step() { echo "windows e2e: $*"; }
started=$(date +%s)

# The server, its commands typed through a fifo, and the radio on COM3.
start_server_sim fifo
radio_on_com 3 --script tests/e2e/data/fleet-reports.radio --settle 3

ini="$folder/mvSource.ini"
# Wine's drive Z: is the root of the Linux file system.
settings="Z:$(printf '%s' "$ini" | tr '/' '\\')"
wine "$exe" --settings "$settings" --set "COM/Port=3" --set "Server/TCP Port=$port" \
    >"$work/set.out" 2>&1 || fail "--set: $(cat "$work/set.out")"
echo secret | wine "$exe" --settings "$settings" --set-password primary >"$work/password.out" 2>&1 ||
    fail "--set-password: $(cat "$work/password.out")"
[ -f "$ini" ] || fail "no settings file at $ini"
wine "$exe" --settings "$settings" --show-settings >"$work/show.out" 2>&1
grep -q '^COM/Port=3' "$work/show.out" || fail "--show-settings: $(cat "$work/show.out")"
grep -q '^Server/Password=(set)' "$work/show.out" || fail "the password was not stored"
step "settings stored through --set and --set-password"

trace="$work/site.pcapng"
wine "$exe" --settings "$settings" --trace "Z:$(printf '%s' "$trace" | tr '/' '\\')" \
    >"$work/gateway.out" 2>&1 &
gateway_pid=$!
pids="$pids $gateway_pid"
wait_for "$work/server.out" '^login 1 K3035:' 40
step "logged in"

wait_for "$work/radio.out" '^script done' 60
wait_for "$work/server.out" ' type=s data=99,' 20
grep '^message 1 ' "$work/server.out" >"$work/received"
diff -u tests/e2e/data/fleet-reports.expected "$work/received" ||
    fail "the reports reached the server otherwise than on Linux"
step "$(wc -l <"$work/received") reports of every kind reached the server as on Linux"

echo 'ack=3 F1001000hello' >&3
wait_for "$work/radio.out" '^command \\x02F1001000hello[0-9][0-9]\\x03' 15
wait_for "$work/server.out" '^message 1 fleet=100 unit=1000 type=ACK3' 15
step "a command reached the radio with its packet id; its ACK went back"

echo 'close' >&3
wait_for "$work/server.out" '^disconnected 1' 10
wait_for "$work/server.out" '^login 2 K3035:' 60
step "the dropped link was called again"

kill -USR1 "$radio_pid"
wait_for "$work/gateway.out" 'COM port may have been removed' 15
step "the pulled radio port was logged"
radio_again radio2 --periodic 1
# Wine announces no COM port: the try once a second finds it.
wait_for "$work/radio2.out" '^port opened' 8
wait_for "$work/gateway.out" 'COM port 3 is open again' 5
wait_for "$work/server.out" '^message 2 fleet=100 unit=1000 type=GPS' 20
step "the radio port came back within a second through the tries"

stop_started_ms=$(date +%s%3N)
kill -INT "$gateway_pid"
ends_with_status_0 "$gateway_pid" 20 "Ctrl+C"
stop_ms=$(($(date +%s%3N) - stop_started_ms))
[ "$stop_ms" -le 2000 ] || fail "Ctrl+C ended the program only after $stop_ms ms"
wait_for "$work/server.out" '^closed 2\|^disconnected 2' 5
step "Ctrl+C closed the link and ended the program with status 0 in $stop_ms ms"

# The trace, read as a support engineer would.
tshark_fields() {
    filter=$1
    shift
    for field in "$@"; do
        set -- "$@" -e "$field"
        shift
    done
    tshark -X lua_script:packaging/wireshark/mvsource.lua -r "$trace" -Y "$filter" \
        -T fields -E aggregator='|' "$@" 2>>"$work/tshark.err" ||
        fail "tshark: $(cat "$work/tshark.err")"
}
grep -q '<START> Trace to Z:' "$work/gateway.out" || fail "the trace did not start"
sed -n 's/^message 1 fleet=\([^ ]*\) unit=\([^ ]*\) type=\([^ ]*\).*/\1	\2	\3/p' \
    "$work/server.out" >"$work/server-messages"
tshark_fields 'mvzantor.kind == "Source message"' mvzantor.msg.fleet mvzantor.msg.unit \
    mvzantor.msg.type | head -n "$(wc -l <"$work/server-messages")" >"$work/trace-messages"
diff -u "$work/server-messages" "$work/trace-messages" ||
    fail "the trace's reports differ from what the server received"
tshark_fields 'mvzantor.kind == "Source message"' mvzantor.msg.data |
    grep -qx 'Delivery done at the north gate, returning to base after lunch' ||
    fail "a long message's text is not in the trace"
[ "$(tshark_fields 'mvzantor.kind == "Radio command"' mvzantor.cmd.ack_number mvradio.code \
    mvradio.fleet mvradio.unit mvradio.text)" = "$(printf '3\tF\t100\t1000\thello')" ] ||
    fail "the server's command is not in the trace as it was sent"
sent=$(sed -n 's/^command \\x02\(F1001000hello[0-9][0-9]\)\\x03$/\1/p' "$work/radio.out")
[ -n "$sent" ] &&
    [ "$(tshark_fields 'mvradio.kind == "Command" && !mvzantor' mvradio.frame)" = "$sent" ] ||
    fail "the command is not in the trace as the radio got it ($sent)"
[ "$(tshark_fields 'mvzantor.kind == "Log-in"' mvzantor.login.password | sort -u)" = \
    "(password hidden)" ] || fail "the log-in's password is not hidden in the trace"
if grep -q secret "$trace"; then
    fail "the password is in the trace"
fi
step "tshark decoded the trace: $(wc -l <"$work/trace-messages") reports and the command as exchanged"
echo "windows e2e: passed in $(($(date +%s) - started)) s"
