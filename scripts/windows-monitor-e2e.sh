#!/bin/sh
# The monitoring of mvsource-headless.exe under Wine, between the Linux radio simulator (its
# pseudo-terminal mapped to COM3) and the Linux server simulator, seen by the tools a dispatch
# centre uses, all Linux programs on the loopback:
#   scripts/windows-monitor-e2e.sh WINDOWS_BUILD LINUX_BUILD
# Monitoring turned on by the Monitor/Port settings row; metrics checked by promtool; a
# Prometheus server scraping them and answering a query; headless chromium showing the status
# page (its picture in MVS_MONITORING_PICTURE when set); the Host check; the monitoring guard's
# hostile-client cases (monitor_tests' MonitorGuardTest aimed at the program); and a second
# copy asked for the port the first holds, which logs why it serves none and runs on.
# Needs WINEPREFIX set to a prefix of its own (scripts/test-windows.sh does so).
set -eu
cd "$(dirname "$0")/.."
exe="$(cd "$1" && pwd)/bin/mvsource-headless.exe"
sims="$(cd "$2" && pwd)/bin"
work="$(cd "$1" && pwd)/monitor-e2e"
rm -rf "$work"
mkdir -p "$work"
pids=""
cleanup() {
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

e2e_name="windows monitor e2e"
e2e_outputs="gateway second server radio prometheus hostile"
. scripts/e2e-wait.sh
step() { echo "windows monitor e2e: $*"; }
started=$(date +%s)

# A port of 127.0.0.1 that was free a moment ago.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# fetch PATH [curl options...]: the body of the gateway's answer to PATH.
fetch() {
    path=$1
    shift
    curl -sS --max-time 10 "$@" "http://127.0.0.1:$mport$path"
}
# wait_for_metrics SECONDS PATTERN...: until one reading of /metrics (left in metrics.txt) has a
# line matching each basic regular expression.
wait_for_metrics() {
    deadline=$(($(date +%s) + $1))
    shift
    while :; do
        if fetch /metrics >"$work/metrics.txt" 2>/dev/null; then
            all=yes
            for pattern in "$@"; do
                grep -q -- "$pattern" "$work/metrics.txt" || all=no
            done
            [ "$all" = no ] || return 0
        fi
        [ "$(date +%s)" -lt "$deadline" ] || fail "the metrics never showed $*: $(cat "$work/metrics.txt")"
        sleep 0.5
    done
}
# set_up INI SERVER_PORT COM: a settings file for the program through --set and --set-password.
set_up() {
    windows_path="Z:$(printf '%s' "$1" | tr '/' '\\')"
    wine "$exe" --settings "$windows_path" --set "COM/Port=$3" --set "Server/TCP Port=$2" \
        >"$work/set.out" 2>&1 || fail "--set: $(cat "$work/set.out")"
    echo secret | wine "$exe" --settings "$windows_path" --set-password primary \
        >"$work/password.out" 2>&1 || fail "--set-password: $(cat "$work/password.out")"
}

start_server_sim
radio_on_com 3 --periodic 1
mport=$(free_port)
ini="$work/mvSource.ini"
set_up "$ini" "$port" 3
wine "$exe" --settings "Z:$(printf '%s' "$ini" | tr '/' '\\')" --set "Monitor/Port=$mport" \
    >"$work/set.out" 2>&1 || fail "--set Monitor/Port: $(cat "$work/set.out")"
wine "$exe" --settings "Z:$(printf '%s' "$ini" | tr '/' '\\')" >"$work/gateway.out" 2>&1 &
gateway_pid=$!
pids="$pids $gateway_pid"
wait_for "$work/gateway.out" "<START> Monitoring on http://127\.0\.0\.1:$mport/" 40
wait_for "$work/server.out" '^login 1 K3035:' 40
step "the Monitor/Port row turned the monitoring on at 127.0.0.1:$mport"

wait_for_metrics 60 '^mvsource_server_logged_in{link="primary"} 1$' \
    '^mvsource_radio_frames_total{kind="status"} [1-9]' \
    '^mvsource_radio_frames_total{kind="location"} [1-9]' '^mvsource_radio_port_open 1$'
promtool check metrics <"$work/metrics.txt" >"$work/promtool.out" 2>&1 ||
    fail "promtool: $(cat "$work/promtool.out")"
step "the metrics count the simulators' traffic and pass promtool"

[ "$(fetch /healthz)" = "logged in, COM port open" ] || fail "/healthz: $(fetch /healthz)"
fetch /status.json >"$work/status.json"
grep -q '"panels":' "$work/status.json" || fail "/status.json: $(cat "$work/status.json")"
refused=$(fetch /status.json -o /dev/null -w '%{http_code}' -H 'Host: attacker.example')
[ "$refused" = 403 ] || fail "a foreign Host got $refused"
step "/healthz, /status.json and the Host check answer as on Linux"

pport=$(free_port)
cat >"$work/prometheus.yml" <<END
global:
  scrape_interval: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: mvsource
    static_configs:
      - targets: ['127.0.0.1:$mport']
END
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
    --web.listen-address="127.0.0.1:$pport" >"$work/prometheus.out" 2>&1 &
prometheus_pid=$!
pids="$pids $prometheus_pid"
query='mvsource_server_logged_in%7Blink%3D%22primary%22%7D%20%3D%3D%201'
deadline=$(($(date +%s) + 60))
until curl -sS --max-time 5 "http://127.0.0.1:$pport/api/v1/query?query=$query" \
    >"$work/query.json" 2>/dev/null && grep -q '"job":"mvsource"' "$work/query.json"; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "Prometheus found no scrape: $(cat "$work/query.json")"
    sleep 0.5
done
kill "$prometheus_pid"
step "a Prometheus server scraped it and answered a query"

browse() {
    profile=$1
    shift
    timeout 90 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --hide-scrollbars --user-data-dir="$work/$profile" "$@"
}
# The page is read again by its own script (virtual time runs its 2 s refresh).
browse profile-dom --virtual-time-budget=5000 --dump-dom "http://127.0.0.1:$mport/" \
    >"$work/dom.html" 2>"$work/chromium.err" || fail "chromium: $(tail -n 5 "$work/chromium.err")"
for text in '>Connected to Zantor </span>' '<ol id="log" class="log">' \
    '&lt;RX&gt; Radio (100,1000) - ' '<td>100,1000</td>' 'data-updated="'; do
    grep -q -- "$text" "$work/dom.html" || fail "the page lacks $text: $(cat "$work/dom.html")"
done
picture="${MVS_MONITORING_PICTURE:-$work/monitoring.png}"
browse profile-shot --window-size=1000,1000 --screenshot="$picture" "http://127.0.0.1:$mport/" \
    >/dev/null 2>"$work/chromium.err" || fail "chromium: $(tail -n 5 "$work/chromium.err")"
[ "$(wc -c <"$picture")" -gt 10000 ] || fail "the picture of the page is empty"
step "chromium showed the panels, the log and the units"

# The hostile clients are Qt programs: the ordinary build's monitor_tests. The tools-only build
# of a windows stage run by itself has none.
if [ -x "$sims/monitor_tests" ]; then
    MVS_MONITOR_OUTSIDE=$mport "$sims/monitor_tests" --gtest_filter='MonitorGuardTest.*' \
        >"$work/hostile.out" 2>&1 || fail "the guard's cases failed against the program"
    grep -q '^\[  PASSED  \] [1-9]' "$work/hostile.out" || fail "no guard case ran"
    [ "$(fetch /healthz)" = "logged in, COM port open" ] || fail "no answer after the hostile clients"
    step "the guard's hostile-client cases passed against it ($(grep -c '^\[       OK \]' "$work/hostile.out") cases)"
else
    echo "windows monitor e2e: NOT RUN: the hostile-client cases, which need" \
        "$sims/monitor_tests (scripts/build.sh build)" >&2
fi

# A second copy asked for the same port says that another holds it and stops with 78 before it
# opens its port or its links; the first runs on.
second="$work/second/mvSource.ini"
mkdir -p "$work/second"
set_up "$second" "$(free_port)" 9
status=0
timeout 120 wine "$exe" --settings "Z:$(printf '%s' "$second" | tr '/' '\\')" \
    --monitor "127.0.0.1:$mport" >"$work/second.out" 2>&1 || status=$?
[ "$status" -eq 78 ] || fail "the second copy ended with $status, not 78: $(cat "$work/second.out")"
grep -q "<ERROR> Monitor (127\.0\.0\.1:$mport: The bound address is already in use; another program, perhaps another gateway, listens there" \
    "$work/second.out" || fail "the second copy did not say why: $(cat "$work/second.out")"
! grep -q "Attempting to connect" "$work/second.out" || fail "the second copy started its links"
[ "$(fetch /healthz)" = "logged in, COM port open" ] || fail "the first copy lost its port"
step "a second copy on the same port said it is taken and stopped with 78"

kill -INT "$gateway_pid"
ends_with_status_0 "$gateway_pid" 20 "Ctrl+C"
step "Ctrl+C ended the program with status 0"
echo "windows monitor e2e: passed in $(($(date +%s) - started)) s"
