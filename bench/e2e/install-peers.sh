#!/bin/sh
# Installs what the end-to-end measurement needs beside the gateway's own build: the two public
# peers it is compared with (gpsd, ser2net) and matplotlib for the latency plot. Bench only: the
# tests and CI do not need any of it.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get update
# A packaged gpsd would start a daemon and a socket on port 2947; measure.py runs its own copy in
# the foreground on a private port, so keep the package's service from starting.
policy=/usr/sbin/policy-rc.d
created_policy=no
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' >"$policy"
    chmod 755 "$policy"
    created_policy=yes
fi
apt-get install -y --no-install-recommends gpsd ser2net python3-matplotlib
if [ "$created_policy" = yes ]; then
    rm -f "$policy"
fi
# Whatever the package may have started anyway is stopped by its process id.
for pid in $(pgrep -x gpsd || true) $(pgrep -x ser2net || true); do
    kill "$pid" || true
done
