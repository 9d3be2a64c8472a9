#!/bin/sh
# Installs what the build and the tests need on a Debian 12 machine (run as root).
set -eu
packages="cmake ninja-build g++ ccache pkg-config clang clang-format clang-tidy libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev qt6-qpa-plugins
  prometheus chromium
  xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core util-linux passwd
  dpkg-dev file adduser systemd lintian libsystemd-dev devscripts python3 stress-ng tshark
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 googletest socat nsis"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
