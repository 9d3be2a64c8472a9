#!/bin/sh
# Builds the Debian package from a build folder, installs it, runs the installed service program
# as the service's user against the installed simulators, checks the package with lintian, the
# unit with systemd-analyze and the programs with hardening-check, then purges it again. Run as
# root on a Debian 12 machine:
#   scripts/package-test.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build=$(cd "${1:-build}" && pwd)
settings=/etc/mvsource/mvSource.ini
unit=/lib/systemd/system/mvsource.service
template=/lib/systemd/system/mvsource@.service
wants_link=/etc/systemd/system/multi-user.target.wants/mvsource.service
instance_link=/etc/systemd/system/multi-user.target.wants/mvsource@north.service

# The programs run from a folder every user may enter, as a service does from /.
work=$(mktemp -d)
chmod 0755 "$work"
cd "$work"
pids=""
user_existed=no
getent passwd mvsource >/dev/null && user_existed=yes
installed_here=no

fail() {
    echo "package test: $*" >&2
    for log in "$work"/*.log; do
        [ -e "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
    done
    exit 1
}

cleanup() {
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [ "$installed_here" = yes ] && dpkg -s mvsource >/dev/null 2>&1; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq mvsource >/dev/null 2>&1 || true
    fi
    # The package keeps its user on purge, as Debian does; a test leaves the machine as it was.
    if [ "$user_existed" = no ] && getent passwd mvsource >/dev/null; then
        deluser --quiet --system mvsource >/dev/null 2>&1 || true
        delgroup --quiet --system mvsource >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Waits until FILE holds TEXT (a fixed string), for at most SECONDS.
wait_for() {
    file="$1" text="$2" seconds="$3"
    tries=$((seconds * 10))
    while ! grep -qF -- "$text" "$file" 2>/dev/null; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "no \"$text\" in $file within $seconds s"
        sleep 0.1
    done
}

# Runs a program as the service does: its own user, dialout among its groups, a clean
# environment, no way to gain privileges. (A command, not a function, so that $! of a program
# started in the background is the program's own process id.)
as_service="setpriv --reuid=mvsource --regid=mvsource --groups=dialout --no-new-privs --reset-env --"

expect_mode() {
    actual=$(stat -c '%U:%G %a' "$1")
    [ "$actual" = "$2" ] || fail "$1 is $actual, not $2"
}

# --- Build and install ---
# The packaged programs carry Debian's hardening flags (the default of a release build).
cmake -S "$source_dir" -B "$build" -DMVS_HARDEN=ON >"$work/configure.log" 2>&1 || fail "cmake failed"
rm -f "$build"/mvsource_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || fail "cpack failed"
set -- "$build"/mvsource_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "no single package in $build"
deb="$1"
if dpkg -s mvsource >/dev/null 2>&1; then
    echo "package test: the installed mvsource package is replaced, then purged" >&2
fi
installed_here=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/install.log" 2>&1 ||
    fail "apt-get install failed"

# --- What the package put in place ---
[ "$(command -v mvsource)" = /usr/bin/mvsource ] || fail "mvsource is not /usr/bin/mvsource"
version=$(/usr/bin/mvsource --version)
[ "$version" = "$("$build/bin/mvsource" --version)" ] || fail "installed version: $version"
id -nG mvsource | tr ' ' '\n' | grep -qx dialout || fail "mvsource is not in dialout"
expect_mode /etc/mvsource "root:mvsource 750"
expect_mode "$settings" "root:mvsource 640"
for each in "$unit" "$template"; do
    analysis=$(systemd-analyze verify "$each" 2>&1) || fail "systemd-analyze $each: $analysis"
    [ -z "$analysis" ] || fail "systemd-analyze $each: $analysis"
done
# The template differs from the plain unit only in its name's places: the same hardening.
grep -v -e '^#' -e '^Description=' -e '^ExecStart=' "$unit" >"$work/unit.lines"
grep -v -e '^#' -e '^Description=' -e '^ExecStart=' -e '^SyslogIdentifier=' "$template" \
    >"$work/template.lines"
cmp -s "$work/unit.lines" "$work/template.lines" ||
    fail "the template's settings differ: $(diff "$work/unit.lines" "$work/template.lines")"
grep -qx 'ExecStart=/usr/bin/mvsource-headless --settings /etc/mvsource/%i.ini' "$template" ||
    fail "the template does not run /etc/mvsource/NAME.ini"
grep -qx 'SyslogIdentifier=mvsource-%i' "$template" || fail "the template has no journal name"

# PIE, stack protector, full RELRO (read-only relocations, immediate binding) in every installed
# program, and fortified libc calls where the compiler could use them. Control-flow protection
# is compiled in, but Debian 12's own start files lack its mark, so the linker drops it from
# every program (Debian's too): hardening-check cannot find it there. The two gateway programs
# call libc only with sizes the compiler cannot know (container data), so no call of theirs is
# fortified and hardening-check would count that as missing.
for program in mvsource-radio-sim mvsource-server-sim; do
    hardening-check --quiet --nocfprotection "/usr/bin/$program" >"$work/hardening.log" 2>&1 ||
        fail "hardening-check /usr/bin/$program: $(cat "$work/hardening.log")"
done
for program in mvsource mvsource-headless; do
    hardening-check --quiet --nocfprotection --nofortify "/usr/bin/$program" \
        >"$work/hardening.log" 2>&1 ||
        fail "hardening-check /usr/bin/$program: $(cat "$work/hardening.log")"
done

# An installed copy keeps a user's settings in the user's configuration folder, even for root.
HOME="$work/home" XDG_CONFIG_HOME="" /usr/bin/mvsource --set "COM/Port=2" 2>"$work/home.log" ||
    fail "mvsource --set without --settings failed"
[ -f "$work/home/.config/mvsource/mvSource.ini" ] || fail "no settings under \$HOME/.config"
[ ! -e /usr/bin/mvSource.ini ] || fail "settings written beside the installed program"

# --- The service program without a password: a configuration error, and no restart ---
status=0
$as_service /usr/bin/mvsource-headless --settings "$settings" >"$work/nopass.log" 2>&1 ||
    status=$?
[ "$status" -eq 78 ] || fail "without a password the exit status is $status, not 78"
grep -qF "set it with: mvsource --settings $settings --set-password primary" "$work/nopass.log" ||
    fail "no hint at --set-password: $(cat "$work/nopass.log")"
! grep -qF "<ERROR>" "$work/nopass.log" || fail "the service user cannot read $settings"

# --- The service program between the simulators ---
/usr/bin/mvsource-server-sim --port 0 >"$work/server.log" 2>&1 &
pids="$pids $!"
$as_service /usr/bin/mvsource-radio-sim --periodic 1 >"$work/radio.log" 2>&1 &
pids="$pids $!"
wait_for "$work/server.log" "listening 127.0.0.1:" 10
wait_for "$work/radio.log" "/dev/pts/" 10
port=$(sed -n '1s/^listening 127\.0\.0\.1://p' "$work/server.log")
device=$(head -n 1 "$work/radio.log")

# Configured as the README tells an administrator to; the writers keep owner and mode.
mvsource --settings "$settings" --set "COM/Device=$device" --set "Server/IP Address=127.0.0.1" \
    --set "Server/TCP Port=$port" 2>"$work/set.log" || fail "mvsource --set failed"
printf 'secret\n' | mvsource --settings "$settings" --set-password primary 2>>"$work/set.log" ||
    fail "mvsource --set-password failed"
expect_mode "$settings" "root:mvsource 640"

$as_service /usr/bin/mvsource-headless --settings "$settings" >"$work/gateway.log" 2>&1 &
gateway=$!
pids="$pids $gateway"
wait_for "$work/gateway.log" "<START> Waiting for data..." 20
wait_for "$work/server.log" "login 1 K3035:(password hidden)" 20
wait_for "$work/gateway.log" " Connected" 20
wait_for "$work/server.log" "message 1 fleet=100 unit=1000 type=GPS" 20
wait_for "$work/gateway.log" "<RX> Radio (100,1000)" 20
kill -TERM "$gateway"
status=0
wait "$gateway" || status=$?
[ "$status" -eq 0 ] || fail "the gateway ended with $status on SIGTERM"

# --- Two more gateways side by side, as mvsource@north and mvsource@south run them ---
# (systemd does not run here: each is started as its unit would start it.)
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
traces="$work/traces"
mkdir "$traces" && chown mvsource:mvsource "$traces"
for name in north south; do
    /usr/bin/mvsource-server-sim --port 0 >"$work/server-$name.log" 2>&1 &
    pids="$pids $!"
    $as_service /usr/bin/mvsource-radio-sim --periodic 1 >"$work/radio-$name.log" 2>&1 &
    pids="$pids $!"
done
for name in north south; do
    wait_for "$work/server-$name.log" "listening 127.0.0.1:" 10
    wait_for "$work/radio-$name.log" "/dev/pts/" 10
    # As the manual page tells: an empty file the service's group reads, then the settings.
    install -m 0640 -o root -g mvsource /dev/null "/etc/mvsource/$name.ini"
    mvsource --settings "/etc/mvsource/$name.ini" \
        --set "COM/Device=$(head -n 1 "$work/radio-$name.log")" \
        --set "Server/IP Address=127.0.0.1" \
        --set "Server/TCP Port=$(sed -n '1s/^listening 127\.0\.0\.1://p' "$work/server-$name.log")" \
        --set "Monitor/Port=$(free_port)" --set "Trace/File=$traces/$name.pcapng" \
        2>>"$work/set.log" || fail "mvsource --set for $name failed"
    printf 'secret\n' | mvsource --settings "/etc/mvsource/$name.ini" --set-password primary \
        2>>"$work/set.log" || fail "mvsource --set-password for $name failed"
    expect_mode "/etc/mvsource/$name.ini" "root:mvsource 640"
    $as_service /usr/bin/mvsource-headless --settings "/etc/mvsource/$name.ini" \
        >"$work/gateway-$name.log" 2>&1 &
    eval "gateway_$name=\$!"
    pids="$pids $!"
done
for name in north south; do
    wait_for "$work/gateway-$name.log" "<START> Monitoring on http://127.0.0.1:" 20
    wait_for "$work/gateway-$name.log" "<START> Trace to $traces/$name.pcapng" 20
    wait_for "$work/server-$name.log" "login 1 K3035:(password hidden)" 20
    wait_for "$work/server-$name.log" "type=GPS" 20
done
# A third copy given north's settings finds north's monitoring port taken; one given only its
# trace file finds that taken: each says so and stops with 78, and north runs on.
status=0
$as_service /usr/bin/mvsource-headless --settings "/etc/mvsource/north.ini" \
    >"$work/third.log" 2>&1 || status=$?
[ "$status" -eq 78 ] || fail "a copy on north's monitoring port ended with $status, not 78"
grep -qF "The bound address is already in use; another program, perhaps another gateway" \
    "$work/third.log" || fail "the taken port was not told: $(cat "$work/third.log")"
status=0
$as_service /usr/bin/mvsource-headless --settings "/etc/mvsource/south.ini" \
    --monitor 127.0.0.1:0 --trace "$traces/north.pcapng" >"$work/fourth.log" 2>&1 || status=$?
[ "$status" -eq 78 ] || fail "a copy on north's trace file ended with $status, not 78"
grep -qF "<ERROR> Trace ($traces/north.pcapng: written by mvsource-headless (process $gateway_north)" \
    "$work/fourth.log" || fail "the taken trace was not told: $(cat "$work/fourth.log")"
kill -0 "$gateway_north" || fail "north ended when another copy was refused"
for name in north south; do
    eval "pid=\$gateway_$name"
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "gateway $name ended with $status on SIGTERM"
    [ -s "$traces/$name.pcapng" ] || fail "gateway $name wrote no trace"
done

# --- lintian: no errors; warnings and notes are shown ---
cp "$deb" "$work/" && chmod 0644 "$work/${deb##*/}"
runuser -u nobody -- lintian --display-info --fail-on error "$work/${deb##*/}" ||
    fail "lintian found errors"

# --- Purge: the unit's links, the settings and the programs go ---
systemctl enable mvsource.service mvsource@north.service >/dev/null 2>&1 ||
    fail "systemctl enable failed"
[ -L "$wants_link" ] || fail "enable made no link"
[ -L "$instance_link" ] || fail "enable made no link for mvsource@north"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq mvsource >"$work/purge.log" 2>&1 ||
    fail "apt-get purge failed"
for gone in /usr/bin/mvsource /usr/bin/mvsource-headless "$unit" "$template" "$wants_link" \
    "$instance_link" /etc/mvsource; do
    { [ -e "$gone" ] || [ -L "$gone" ]; } && fail "$gone is left after the purge"
done
echo "package test: $deb installed, run as the service user, checked and purged"
