#!/bin/sh
# mvsource.exe, the window, under Wine on Xvfb between the Linux radio simulator (COM3) and the
# Linux server simulator on 127.0.0.1:
#   scripts/windows-window-test.sh WINDOWS_BUILD LINUX_BUILD
# A missing password runs the first-run configuration (the Options dialog over the about box);
# the password typed there logs in; the log list shows the reports, the status bar the panels,
# the list's colours the links (black on white while all is well, yellow on red while the server
# link is down); Ctrl+O opens Options, and a changed field is written to the settings file and
# restarts the links; the exit question answers No and Yes by keyboard, and Yes saves the
# placement and ends the program with status 0. Keys are typed with xdotool into Wine's virtual
# desktop; what the window shows is read with window-probe.exe and from screenshots. The
# screenshot of the running window is WINDOWS_BUILD/window-test/window-windows.png; with
# MVS_UPDATE_SCREENSHOT=1 it replaces docs/window-windows.png.
# Needs WINEPREFIX set to a prefix of its own (scripts/test-windows.sh does so).
set -eu
cd "$(dirname "$0")/.."
bin="$(cd "$1" && pwd)/bin"
exe="$bin/mvsource.exe"
probe="$bin/window-probe.exe"
sims="$(cd "$2" && pwd)/bin"
work="$(cd "$1" && pwd)/window-test"
rm -rf "$work"
mkdir -p "$work"
pids=""
xvfb_pid=""
cleanup() {
    exec 3>&- 2>/dev/null || true
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
    # The virtual desktop is this test's alone.
    wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >/dev/null 2>&1 || true
    wineserver -k 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

e2e_name="windows window"
e2e_outputs="gateway server radio probe"
. scripts/e2e-wait.sh
step() { echo "windows window: $*"; }
started=$(date +%s)

# probe: what the window shows now, in probe.out (Windows' line ends made Linux ones). The probe
# writes into a file, never a pipe: the first one starts the virtual desktop (explorer.exe),
# which inherits its output and outlives it, so a reader of a pipe would wait for that end.
probe() {
    timeout 30 wine "$probe" show >"$work/probe.raw" 2>&1 || true
    tr -d '\r' <"$work/probe.raw" >"$work/probe.out"
}
# probe_until [!] PATTERN SECONDS: until what the window shows has a line matching PATTERN, or
# with "!" none.
probe_until() {
    want=0
    if [ "$1" = '!' ]; then
        want=1
        shift
    fi
    deadline=$(($(date +%s) + $2))
    while probe; grep -q -- "$1" "$work/probe.out"; [ $? -ne "$want" ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the window's '$1' did not come or go within $2 s"
        sleep 0.3
    done
}
# keys KEY...: typed into the virtual desktop, where the active window takes them.
keys() {
    xdotool windowfocus --sync "$desktop" key --delay 50 "$@"
}
# keys_to 'CLASS "CAPTION"' KEY...: the keys, once that window is the active one. A window that
# has just shown or gone hands the activation on through Wine's server a moment later: keys typed
# before would reach the window that had it.
keys_to() {
    probe_until "^active $1\$" 20
    shift
    keys "$@"
}
# list_colour NAME: the log list's colour in a new screenshot NAME.png, "red", "white" or what
# it was; a strip at the right of its first lines, clear of the text.
list_colour() {
    probe
    rect=$(sed -n 's/^list .* rect=//p' "$work/probe.out")
    right=$(echo "$rect" | cut -d, -f3)
    top=$(echo "$rect" | cut -d, -f2)
    import -display "$DISPLAY" -window root "$work/$1.png"
    convert "$work/$1.png" -crop "8x40+$((right - 40))+$((top + 4))" -scale '1x1!' \
        -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info: |
        awk '{ if ($1 > 200 && $2 < 100 && $3 < 100) print "red";
               else if ($1 > 200 && $2 > 200 && $3 > 200) print "white";
               else print $1 "," $2 "," $3 }'
}

# colour_until COLOUR SECONDS NAME: until the log list is COLOUR, screenshots NAME.png.
colour_until() {
    deadline=$(($(date +%s) + $2))
    until [ "$(list_colour "$3")" = "$1" ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the log list was not $1 within $2 s"
        sleep 0.3
    done
}

# The display, and Wine's virtual desktop on it (which draws the windows' frames).
# -noreset: a program that connects just as the last one leaves is never turned away.
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp -noreset 4>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for "$work/display" '^[0-9]' 10
DISPLAY=":$(cat "$work/display")"
export DISPLAY
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1

# The server, its commands typed through a fifo, and the radio on COM3.
start_server_sim fifo
radio_on_com 3 --periodic 2

# Settings without a password: the first start asks for them.
ini="$work/mvSource.ini"
settings="Z:$(printf '%s' "$ini" | tr '/' '\\')"
wine "$exe" --settings "$settings" --set "COM/Port=3" --set "Server/TCP Port=$port" \
    >"$work/set.out" 2>&1 || fail "--set: $(cat "$work/set.out")"
grep -q '^Port=3' "$ini" || fail "mvsource.exe --set wrote no COM port"

wine "$exe" --settings "$settings" --log-stdout >"$work/gateway.out" 2>&1 &
gateway_pid=$!
pids="$pids $gateway_pid"
desktop=$(timeout 60 xdotool search --sync --name 'Wine desktop' | head -n 1)
[ -n "$desktop" ] || fail "Wine's desktop did not open"
probe_until '^dialog "Options"' 60
grep -q '^dialog "About Marvane Source"' "$work/probe.out" || fail "no about box behind Options"
grep -q '^window ' "$work/probe.out" && fail "the main window showed before the first run ended"
step "a missing password opened the first-run Options dialog over the about box"

wine "$probe" focus Options "Password:"
keys_to '#32770 "Options"' s e c r e t Return
wait_for "$work/server.out" '^login 1 K3035:' 60
probe_until '^panel 0 Connected to Zantor $' 30
grep -q '^\[Server\]' "$ini" && grep -q '^Password=[0-9A-F]' "$ini" ||
    fail "the password was not written enciphered"
step "the password typed in the first run was saved and logged in"

wait_for "$work/server.out" '^message 1 .*type=GPS' 30
probe_until '^line .*<RX> Radio (' 30
grep -q '^line .*<START> Waiting for data\.\.\.' "$work/probe.out" || fail "no start line"
grep -q '^panel 1 COM 3 (9600,n,8,2) $' "$work/probe.out" || fail "no COM panel"
grep -q '^panels 3$' "$work/probe.out" || fail "the e-mail panel is not hidden"
[ "$(list_colour logged-in)" = white ] || fail "the list is not black on white while all is well"
window_rect=$(sed -n 's/^window .* rect=//p' "$work/probe.out")
# More lines than the list shows: the newest is in view, and nothing stays selected.
probe_until '^list lines=\([4-9][0-9]\|[1-9][0-9][0-9]\) ' 90
list=$(grep '^list ' "$work/probe.out")
lines=$(echo "$list" | sed 's/.* lines=\([0-9]*\) .*/\1/')
top=$(echo "$list" | sed 's/.* top=\([0-9]*\) .*/\1/')
rows=$(echo "$list" | sed 's/.* rows=\([0-9]*\) .*/\1/')
[ $((top + rows)) -ge "$lines" ] && [ "$top" -gt 0 ] || fail "the newest line is not in view: $list"
echo "$list" | grep -q ' selected=-1 ' || fail "a line stayed selected: $list"
step "the log shows the reports and follows them, the panels the links, black on white"

echo 'close' >&3
wait_for "$work/server.out" '^disconnected 1' 10
# Whether Wine reports the close as such or as a reset, the link is down.
colour_until red 20 link-down
wait_for "$work/server.out" '^login 2 K3035:' 60
colour_until white 20 logged-in-again
step "the list turned yellow on red while the link was down, and back"

keys_to 'mvsource\.Form1 ".*"' ctrl+o
probe_until '^dialog "Options"' 20
wine "$probe" focus Options "Timeout (sec):"
keys_to '#32770 "Options"' 4 5 Return
probe_until ! '^dialog "Options"' 20
wait_for "$ini" '^Timeout=45' 10
wait_for "$work/server.out" '^login 3 K3035:' 60
step "Ctrl+O opened Options; a changed timeout was saved and the links restarted"

# A refused value: the message, then the dialog stays open; Escape cancels it unsaved.
keys_to 'mvsource\.Form1 ".*"' ctrl+o
probe_until '^dialog "Options"' 20
wine "$probe" focus Options "Timeout (sec):"
keys_to '#32770 "Options"' x Return
probe_until 'control Static .*"Invalid Timeout Entered"' 20
keys_to '#32770 "Marvane Source"' Return
probe_until ! 'Invalid Timeout Entered' 20
grep -q '^dialog "Options"' "$work/probe.out" || fail "a refused value closed Options"
keys_to '#32770 "Options"' Escape
probe_until ! '^dialog "Options"' 20
grep -q '^Timeout=45' "$ini" || fail "a cancelled Options changed the settings file"
grep -q '^login 4 ' "$work/server.out" && fail "a cancelled Options restarted the links"
step "a refused timeout was named and kept Options open; Escape cancelled it unsaved"

# The list keeps the newest 200 lines: full, and still 200 after the next reports.
probe_until '^list lines=200 ' 120
heard=$(grep -c '^message' "$work/server.out")
deadline=$(($(date +%s) + 20))
until [ "$(grep -c '^message' "$work/server.out")" -gt "$heard" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "no further report within 20 s"
    sleep 0.3
done
probe
grep -q '^list lines=200 ' "$work/probe.out" || fail "$(grep '^list ' "$work/probe.out")"
step "the list holds the newest 200 lines"

# A server that is gone for a minute raises the warning, which holds the main window until OK.
exec 3>&-
kill "$server_pid"
probe_until '^dialog "Marvane Source Warning"' 100
grep -q 'control Static .*"Could not connect to Zantor' "$work/probe.out" ||
    fail "the warning does not say what is wrong"
grep -q '^window .* enabled=0 ' "$work/probe.out" || fail "the warning left the main window open"
keys_to '#32770 "Marvane Source Warning"' Return
probe_until ! '^dialog "Marvane Source Warning"' 20
grep -q '^window .* enabled=1 ' "$work/probe.out" || fail "OK did not give the main window back"
step "a minute without the server raised the warning over the window; OK closed it"

keys_to 'mvsource\.Form1 ".*"' alt+F4
probe_until 'control Static .*"Are you sure you want to exit?"' 20
keys_to '#32770 "Marvane Source"' n
probe_until ! 'Are you sure you want to exit' 20
grep -q '^window ' "$work/probe.out" || fail "No did not keep the window"
keys_to 'mvsource\.Form1 ".*"' alt+F4
probe_until 'Are you sure you want to exit' 20
keys_to '#32770 "Marvane Source"' Escape
probe_until ! 'Are you sure you want to exit' 20
grep -q '^window ' "$work/probe.out" || fail "Escape did not keep the window"
keys_to 'mvsource\.Form1 ".*"' alt+F4
probe_until 'Are you sure you want to exit' 20
keys_to '#32770 "Marvane Source"' Return
ends_with_status_0 "$gateway_pid" 30 "Yes"
grep -q '^\[Window\]' "$ini" && grep -q '^Width=' "$ini" || fail "the placement was not saved"
step "the exit question answered No (N, then Escape), then Yes (Enter): placement saved, status 0"

# A log-off ends the next run without a question: the placement saved, status 0.
wine "$exe" --settings "$settings" >"$work/gateway2.out" 2>&1 &
gateway_pid=$!
pids="$pids $gateway_pid"
probe_until '^window ' 60
# The placement leaves the file, so that the log-off's unload steps are seen to write it again.
awk '/^\[/ { skip = ($0 ~ /^\[Window\]/) } !skip' "$ini" >"$work/without-window.ini"
cp "$work/without-window.ini" "$ini"
grep -q '^\[Window\]' "$ini" && fail "the placement could not be taken out of the file"
timeout 30 wine "$probe" endsession >"$work/endsession.raw" 2>&1 || true
tr -d '\r' <"$work/endsession.raw" >"$work/endsession.out"
grep -q '^query 1' "$work/endsession.out" || fail "the log-off was refused: $(cat "$work/endsession.out")"
ends_with_status_0 "$gateway_pid" 30 "the log-off"
grep -q '^\[Window\]' "$ini" || fail "the log-off did not save the placement"
step "a log-off ended the window without a question, the placement saved, status 0"

# The picture of the running window, cut to its frame, for the documentation.
echo "$window_rect" | {
    IFS=, read -r left top right bottom
    convert "$work/logged-in.png" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
        "$work/window-windows.png"
}
# The documentation's copy changes only when asked for: MVS_UPDATE_SCREENSHOT=1.
if [ "${MVS_UPDATE_SCREENSHOT:-0}" = 1 ]; then
    cp "$work/window-windows.png" docs/window-windows.png
fi
echo "windows window: passed in $(($(date +%s) - started)) s"
