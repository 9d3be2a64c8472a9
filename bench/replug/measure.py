#!/usr/bin/env python3
"""How soon the unattended gateway reads a replugged radio again: run by hand, not by CI.

    bench/replug/measure.py --linux BUILD [--windows WINDOWS_BUILD] [--pulls 20]

Linux: mvsource-headless reads the radio simulator's pseudo-terminal through a stable link
(as /dev/serial/by-id names a USB adapter). Each pull closes the line (SIGUSR1), removes the
link, waits a while (a varied pause, so that the returns fall at every point of the fallback
try's second), starts a new radio and links its pseudo-terminal under the same name; the time
is from the new link to the gateway's "COM port ... is open again".

Windows (--windows, needs WINEPREFIX): mvsource-headless.exe under Wine reads COM3, which Wine
maps to the radio's pseudo-terminal. Wine announces no COM port, so only the fallback try finds
it; the time is from the new radio's pseudo-terminal (the same number as before, which Wine's
COM3 names) to the gateway's line.

Prints each pull's time and the minimum, median and maximum.
"""

import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

PASSWORD = "bench-password"
LOSS = "COM port may have been removed"


class Output:
    """A program whose standard output goes to a file, read with deadlines."""

    def __init__(self, args, path, env=None):
        self.path = path
        self.file = open(path, "wb")
        self.process = subprocess.Popen(args, stdout=self.file, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, env=env)
        self.offset = 0

    def text(self):
        with open(self.path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_for(self, needle, seconds, after=None):
        """Until `needle` appears after `after` (default: the last match); returns the time."""
        start = self.offset if after is None else after
        deadline = time.monotonic() + seconds
        while True:
            text = self.text()
            at = text.find(needle, start)
            if at >= 0:
                self.offset = at + len(needle)
                return time.monotonic()
            if time.monotonic() > deadline:
                sys.exit(f"no '{needle}' in {self.path} within {seconds} s:\n{text[-2000:]}")
            time.sleep(0.005)

    def first_line(self, seconds=10):
        self.wait_for("\n", seconds, 0)
        return self.text().splitlines()[0]

    def stop(self, sig=signal.SIGTERM):
        if self.process.poll() is None:
            self.process.send_signal(sig)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        self.file.close()


def summary(name, times):
    print(f"{name}: {len(times)} pulls, recovery min {min(times):.3f} s, "
          f"median {statistics.median(times):.3f} s, max {max(times):.3f} s")


def start_server(sims, work):
    server = Output([f"{sims}/mvsource-server-sim", "--port", "0", "--password", PASSWORD],
                    f"{work}/server.out")
    port = server.first_line().rsplit(":", 1)[1]
    return server, port


def time_pulls(label, radio, gateway, server, pulls, plug_in, after_pull, loss_timeout,
               open_timeout, stop_signal=signal.SIGTERM):
    """Pulls the radio `pulls` times: the cable out (the simulator's SIGUSR1), the loss logged,
    a pause, then `plug_in(n)` brings a new radio where the gateway looks for it; returns the
    seconds from each plug-in to the gateway's "is open again"."""
    times = []
    try:
        for n in range(1, pulls + 1):
            radio.process.send_signal(signal.SIGUSR1)
            radio.wait_for("unplugged", 10, 0)
            radio.stop()
            if after_pull:
                after_pull()
            gateway.wait_for(LOSS, loss_timeout)
            time.sleep(random.uniform(0.3, 2.5))
            radio = plug_in(n)
            plugged = time.monotonic()
            opened = gateway.wait_for(" is open again", open_timeout)
            times.append(opened - plugged)
            print(f"{label} pull {n}: {times[-1]:.3f} s", flush=True)
    finally:
        gateway.stop(stop_signal)
        radio.stop()
        server.stop()
    return times


def measure_linux(build, pulls, work):
    sims = f"{build}/bin"
    server, port = start_server(sims, work)
    radio = Output([f"{sims}/mvsource-radio-sim", "--periodic", "1"], f"{work}/radio0.out")
    link = f"{work}/usb-FTDI_FT232R_USB_UART_BENCH-if00-port0"
    os.symlink(radio.first_line(), link)
    ini = f"{work}/linux.ini"
    headless = f"{build}/bin/mvsource-headless"
    subprocess.run([headless, "--settings", ini, "--set", f"COM/Device={link}", "--set",
                    f"Server/TCP Port={port}"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([headless, "--settings", ini, "--set-password", "primary"],
                   input=PASSWORD + "\n", text=True, check=True, stdout=subprocess.DEVNULL)
    gateway = Output([headless, "--settings", ini], f"{work}/linux-gateway.out")
    gateway.wait_for(" Connected", 20)
    def plug_in(n):
        new_radio = Output([f"{sims}/mvsource-radio-sim", "--periodic", "1"], f"{work}/radio{n}.out")
        os.symlink(new_radio.first_line(), link)
        return new_radio

    return time_pulls("linux", radio, gateway, server, pulls, plug_in,
                      after_pull=lambda: os.remove(link), loss_timeout=10, open_timeout=15)


def wine_com(device, prefix_env):
    subprocess.run(["wine", "reg", "add", r"HKLM\Software\Wine\Ports", "/v", "COM3", "/d", device,
                    "/f"], env=prefix_env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-k"], env=prefix_env, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=prefix_env)


def measure_windows(linux_build, windows_build, pulls, work):
    env = dict(os.environ)
    if "WINEPREFIX" not in env:
        sys.exit("--windows needs WINEPREFIX: a prefix of its own")
    env.setdefault("WINEDEBUG", "-all")
    sims = f"{linux_build}/bin"
    exe = f"{windows_build}/bin/mvsource-headless.exe"
    server, port = start_server(sims, work)
    radio = Output([f"{sims}/mvsource-radio-sim", "--periodic", "1"], f"{work}/wradio0.out")
    device = radio.first_line()
    wine_com(device, env)
    ini = "Z:" + f"{work}/windows.ini".replace("/", "\\")
    subprocess.run(["wine", exe, "--settings", ini, "--set", "COM/Port=3", "--set",
                    f"Server/TCP Port={port}"], env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    subprocess.run(["wine", exe, "--settings", ini, "--set-password", "primary"],
                   input=PASSWORD + "\n", text=True, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    gateway = Output(["wine", exe, "--settings", ini], f"{work}/windows-gateway.out", env)
    gateway.wait_for(" Connected", 60)
    def plug_in(n):
        # Wine's COM3 names the old pseudo-terminal: the next radio must get its number. The
        # kernel gives out the lowest free one, so a radio with a lower one is held until the
        # right one is there.
        held = []
        for attempt in range(20):
            new_radio = Output([f"{sims}/mvsource-radio-sim", "--periodic", "1"],
                               f"{work}/wradio{n}-{attempt}.out")
            if new_radio.first_line() == device:
                break
            held.append(new_radio)
        else:
            sys.exit(f"no new radio got {device} back")
        for other in held:
            other.stop()
        return new_radio

    return time_pulls("windows", radio, gateway, server, pulls, plug_in, after_pull=None,
                      loss_timeout=15, open_timeout=20, stop_signal=signal.SIGINT)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--linux", required=True, help="the Linux build (programs, simulators)")
    parser.add_argument("--windows", help="the Windows build, run under Wine")
    parser.add_argument("--pulls", type=int, default=20)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="mvs-replug-")
    try:
        linux = measure_linux(os.path.abspath(args.linux), args.pulls, work)
        windows = None
        if args.windows:
            windows = measure_windows(os.path.abspath(args.linux), os.path.abspath(args.windows),
                                      args.pulls, work)
        summary("linux (inotify)", linux)
        if windows:
            summary("windows under wine (fallback try)", windows)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
