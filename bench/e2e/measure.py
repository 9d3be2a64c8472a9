#!/usr/bin/env python3
"""End-to-end figures of the real headless gateway, run by hand (not by the tests).

The gateway runs between a pseudo-terminal that plays the radio and a loopback server that
answers the log-in with "OK". For each run (a fresh process each time) it reports:
  - CPU seconds per 1,000 position frames of 75 bytes, paced at the 115200-baud line rate,
    read from the kernel's nanosecond run-time account of the process (/proc/PID/schedstat);
  - latency from a frame's ETX written on the pty to its packet read at the server (p50, p99);
  - idle cost with the links up: CPU milliseconds and wake-ups (context switches) per second;
  - peak resident memory (VmHWM) and private anonymous memory (RssAnon).
Usage: bench/e2e/measure.py [--bin build/bin] [--frames 1000] [--runs 3] [--idle 10]
"""

import argparse
import os
import pty
import select
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def crc16(data):
    crc = 0x1D0F
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def frame(payload):
    crc = crc16(payload)
    out = bytearray([0xC0])
    for byte in payload + bytes([crc >> 8, crc & 0xFF]):
        out += {0xC0: b"\xdb\xdc", 0xDB: b"\xdb\xdd"}.get(byte, bytes([byte]))
    out.append(0xC0)
    return bytes(out)


def deframe(buffer):
    """Splits complete frames off the front of a bytearray; returns their payloads."""
    payloads = []
    while True:
        start = buffer.find(b"\xc0")
        if start < 0:
            buffer.clear()
            return payloads
        end = buffer.find(b"\xc0", start + 1)
        if end < 0:
            del buffer[:start]
            return payloads
        raw = bytes(buffer[start + 1:end]).replace(b"\xdb\xdc", b"\xc0").replace(b"\xdb\xdd", b"\xdb")
        del buffer[:end]
        if len(raw) > 2 and crc16(raw[:-2]) == int.from_bytes(raw[-2:], "big"):
            payloads.append(raw[:-2])


def position_frame(sequence):
    """A 75-byte $PKLDS frame (STX..ETX) whose unit id carries the sequence number."""
    body = "$PKLDS,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*37,100,%04d" % (sequence % 10000)
    text = b"\x02" + body.encode() + b"\x03"
    return text


def cpu_ns(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


def switches(pid):
    total = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                total += int(line.split()[1])
    return total


def memory(pid):
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmHWM", "RssAnon"):
                values[key] = int(rest.split()[0])
    return values


def one_run(binary, frames, idle_seconds):
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    master, slave = pty.openpty()
    device = os.ttyname(slave)
    with tempfile.TemporaryDirectory() as folder:
        ini = os.path.join(folder, "mvSource.ini")
        with open(ini, "w") as f:
            f.write("[COM]\r\nDevice=%s\r\nSettings=115200,n,8,1\r\n[Server]\r\nTCP Port=%d\r\n"
                    % (device, server.getsockname()[1]))
        subprocess.run([binary, "--settings", ini, "--set-password", "primary"], input=b"bench\n",
                       check=True, capture_output=True)
        gateway = subprocess.Popen([binary, "--headless", "--settings", ini],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            server.settimeout(10)
            peer, _ = server.accept()
            peer.recv(100)
            peer.sendall(frame(b"OK"))
            time.sleep(1.0)
            received = bytearray()
            peer.setblocking(False)

            def drain(wait):
                ready, _, _ = select.select([peer], [], [], wait)
                if ready:
                    try:
                        received.extend(peer.recv(65536))
                    except BlockingIOError:
                        pass
                return [p for p in deframe(received) if p.startswith(b"\0" * 6)]

            drain(0.2)
            # Idle: links up, nothing to do.
            cpu0, sw0 = cpu_ns(gateway.pid), switches(gateway.pid)
            end = time.monotonic() + idle_seconds
            while time.monotonic() < end:
                drain(0.5)
            idle_cpu_ms = (cpu_ns(gateway.pid) - cpu0) / 1e6 / idle_seconds
            idle_wakeups = (switches(gateway.pid) - sw0) / idle_seconds

            # Paced at line rate: 75 bytes of 10 bits at 115200 baud is 6.5 ms a frame.
            sent_at = {}
            latencies = []
            cpu0 = cpu_ns(gateway.pid)
            start = time.monotonic()
            for i in range(frames):
                due = start + i * 0.0065
                while True:
                    now = time.monotonic()
                    if now >= due:
                        break
                    for payload in drain(due - now):
                        unit = int(payload.split(b",")[1])
                        latencies.append(time.monotonic() - sent_at.pop(unit))
                os.write(master, position_frame(i))
                sent_at[i % 10000] = time.monotonic()
            deadline = time.monotonic() + 5
            while sent_at and time.monotonic() < deadline:
                for payload in drain(0.1):
                    unit = int(payload.split(b",")[1])
                    latencies.append(time.monotonic() - sent_at.pop(unit))
            cpu_per_1000 = (cpu_ns(gateway.pid) - cpu0) / 1e9 * 1000 / frames
            mem = memory(gateway.pid)
            gateway.send_signal(signal.SIGTERM)
            gateway.wait(10)
            lost = len(sent_at)
        finally:
            if gateway.poll() is None:
                gateway.kill()
            os.close(master)
            os.close(slave)
            server.close()
    latencies.sort()
    return {
        "cpu_s_per_1000": cpu_per_1000,
        "p50_ms": 1000 * latencies[len(latencies) // 2] if latencies else float("nan"),
        "p99_ms": 1000 * latencies[int(len(latencies) * 0.99) - 1] if latencies else float("nan"),
        "lost": lost,
        "idle_cpu_ms_per_s": idle_cpu_ms,
        "idle_wakeups_per_s": idle_wakeups,
        "vmhwm_kb": mem.get("VmHWM", 0),
        "rss_anon_kb": mem.get("RssAnon", 0),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
    parser.add_argument("--frames", type=int, default=1000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--idle", type=float, default=10)
    args = parser.parse_args()
    binary = os.path.abspath(os.path.join(args.bin, "mvsource"))
    runs = [one_run(binary, args.frames, args.idle) for _ in range(args.runs)]
    print("%-22s %s" % ("figure", "median of %d runs" % len(runs)))
    for key in runs[0]:
        print("%-22s %.3f" % (key, statistics.median(r[key] for r in runs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
