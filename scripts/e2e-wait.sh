# Sourced by the Windows end-to-end scripts: a wait with a deadline, and the failure that shows
# the last lines of each program's output. Set before sourcing: e2e_name (the script's name in
# its messages), work (its folder) and e2e_outputs (the NAME of each NAME.out file shown).

fail() {
    echo "$e2e_name: FAILED: $*" >&2
    for name in $e2e_outputs; do
        [ -f "$work/$name.out" ] && { echo "--- $name" >&2; tail -n 30 "$work/$name.out" >&2; }
    done
    exit 1
}
# wait_for FILE PATTERN SECONDS: until a line of FILE matches the basic regular expression.
wait_for() {
    deadline=$(($(date +%s) + $3))
    until grep -q -- "$2" "$1" 2>/dev/null; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "no line '$2' in $(basename "$1") within $3 s"
        sleep 0.2
    done
}
# ends_with_status_0 PID SECONDS WHAT: until the process PID (a child of the script) has ended,
# within SECONDS of WHAT, which must have ended it with status 0.
ends_with_status_0() {
    deadline=$(($(date +%s) + $2))
    while kill -0 "$1" 2>/dev/null; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "$3 did not end the program"
        sleep 0.2
    done
    status=0
    wait "$1" || status=$?
    [ "$status" -eq 0 ] || fail "$3 ended the program with status $status"
}
# start_server_sim [fifo]: the server simulator on a free port of 127.0.0.1 in the background
# (its process added to $pids), its output in server.out; with "fifo", what is written to
# descriptor 3 reaches it as commands. Sets $port and $server_pid. Needs $sims.
start_server_sim() {
    if [ "${1:-}" = fifo ]; then
        mkfifo "$work/server.in"
        "$sims/mvsource-server-sim" --port 0 <"$work/server.in" >"$work/server.out" 2>&1 &
        server_pid=$!
        exec 3>"$work/server.in"
    else
        "$sims/mvsource-server-sim" --port 0 >"$work/server.out" 2>&1 </dev/null &
        server_pid=$!
    fi
    pids="$pids $server_pid"
    wait_for "$work/server.out" '^listening 127\.0\.0\.1:' 10
    port=$(sed -n 's/^listening 127\.0\.0\.1://p' "$work/server.out")
}
# radio_on_com N ARGS...: the radio simulator with ARGS in the background, its output in
# radio.out (or $radio_name.out) and its pseudo-terminal mapped to Wine's COM N (the Wine
# server restarted to read the mapping). Sets $radio_pid and $device. Needs $sims and
# WINEPREFIX.
radio_on_com() {
    com=$1
    shift
    radio_out="$work/${radio_name:-radio}.out"
    "$sims/mvsource-radio-sim" "$@" >"$radio_out" 2>&1 &
    radio_pid=$!
    pids="$pids $radio_pid"
    wait_for "$radio_out" '^/dev/pts/' 10
    device=$(head -n 1 "$radio_out")
    wine reg add 'HKLM\Software\Wine\Ports' /v "COM$com" /d "$device" /f >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
    wineserver -w
}
# radio_again NAME ARGS...: after a pull, a new radio simulator with ARGS on the same
# pseudo-terminal as before ($device, which Wine's COM port names), its output in NAME.out. The
# kernel gives out the lowest free number: a radio that gets a lower one is kept until the right
# one is there, so that the next try gets the next number. Sets $radio_pid.
radio_again() {
    name=$1
    shift
    held=""
    tries=0
    while :; do
        "$sims/mvsource-radio-sim" "$@" >"$work/$name.out" 2>&1 &
        radio_pid=$!
        pids="$pids $radio_pid"
        wait_for "$work/$name.out" '^/dev/pts/' 10
        [ "$(head -n 1 "$work/$name.out")" = "$device" ] && break
        held="$held $radio_pid"
        tries=$((tries + 1))
        [ "$tries" -lt 20 ] || fail "no new radio got $device back"
    done
    for pid in $held; do
        kill "$pid" 2>/dev/null || true
    done
}
