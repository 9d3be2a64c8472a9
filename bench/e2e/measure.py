#!/usr/bin/python3
"""End-to-end figures of the real gateway beside two public peers, run by hand (not by the tests).

Each program runs between a pseudo-terminal that plays the radio and a client on loopback:
  mvsource --headless  a server that logs it in with "OK" and sends its keep-alive every 10 s;
  mvsource (window)    the same, under QT_QPA_PLATFORM=offscreen;
  (monitored, traced)  the service with --monitor and its metrics read every second, or with
                       --trace into the run's folder;
  (wine)               mvsource-headless.exe under Wine, its COM port mapped to the pty, against
                       the same server; its CPU and wake-ups include its Wine server's;
  gpsd                 reading "$GPRMC" sentences, one client watching its JSON reports;
  ser2net              forwarding the line raw to one client.
Every run starts a fresh process and takes it through these phases:
  idle     links up, nothing to do: CPU ms per second, wake-ups per second (context switches of
           every thread, /proc/PID/task/*/status);
  paced    75-byte frames at the 115200-baud line rate (one every 6.5 ms): CPU per 1,000 frames,
           latency from a frame's last byte written on the pty to its arrival at the client;
  unpaced  frames as fast as the pty takes them: CPU per 1,000 frames and the rate delivered;
  highest  the highest paced rate (a multiple of the line rate) sustained with nothing refused by
           the line, nothing lost and no backlog, found by bisection (mvsource only);
  memory   peak resident set (VmHWM) and private anonymous memory (RssAnon) at the end.
CPU is user plus system time from the process's own CPU clock (clock_getcpuclockid), which counts
every thread. Figures are the medians of the runs.

Usage: bench/e2e/measure.py [--runs 3] [--subjects headless,window,wine,gpsd,ser2net]
       [--json FILE] [--plot FILE.png] [--max-load 1.0 --load-wait 900]
"""

import argparse
import json
import math
import os
import shutil
import socket
import statistics
import subprocess
import sys
import time

import procstat
import scenarios
import subjects

GPSD_DEFAULT_PORT = 2947


def percentile(ordered, fraction):
    """Nearest-rank percentile of an ascending list."""
    if not ordered:
        return float("nan")
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


def make_subject(name, args):
    binary = os.path.join(args.bin, "mvsource")
    if name == "headless":
        return subjects.Gateway(binary)
    if name == "window":
        return subjects.Gateway(binary, window=True)
    if name == "monitored":
        return subjects.Gateway(binary, monitored=True)
    if name == "traced":
        return subjects.Gateway(binary, traced=True)
    if name == "wine":
        return subjects.WineGateway(os.path.join(args.windows_bin, "mvsource-headless.exe"),
                                    os.path.abspath(args.wine_prefix))
    if name in ("gpsd", "ser2net"):
        if shutil.which(name) is None:
            raise subjects.Unavailable("%s is not installed (bench/e2e/install-peers.sh)" % name)
        return subjects.Gpsd() if name == "gpsd" else subjects.Ser2net()
    raise SystemExit("unknown subject %r" % name)


def system_gpsd_running():
    """A packaged gpsd (daemon or socket unit) would compete for the machine during the runs."""
    running = subprocess.run(["pgrep", "-x", "gpsd"], capture_output=True, text=True).stdout.split()
    try:
        with socket.create_connection(("127.0.0.1", GPSD_DEFAULT_PORT), timeout=0.5):
            listening = True
    except OSError:
        listening = False
    return running, listening


def one_run(subject, args):
    with scenarios.Bench(subject) as bench:
        pid = subject.pid
        result = {"load_1min": procstat.load_average()[0]}
        result.update(bench.idle(args.idle))

        paced = bench.paced(args.paced, scenarios.LINE_RATE_FPS)
        latencies = paced["latencies"]
        result.update({
            "paced_cpu_ms_per_1000": 1e6 * paced["cpu_s"] / args.paced,
            "paced_core_percent": 100 * paced["cpu_s"] / paced["elapsed_s"],
            "p50_ms": 1000 * percentile(latencies, 0.50),
            "p99_ms": 1000 * percentile(latencies, 0.99),
            "mean_ms": 1000 * statistics.fmean(latencies) if latencies else float("nan"),
            "max_ms": 1000 * latencies[-1] if latencies else float("nan"),
            "paced_lost": paced["lost"],
            "paced_refused": paced["refused"],
        })

        unpaced = bench.unpaced(args.unpaced)
        result.update({
            "unpaced_cpu_ms_per_1000": 1e6 * unpaced["cpu_s"] / args.unpaced,
            "unpaced_fps": unpaced["frames_per_s"],
            "unpaced_x_line_rate": unpaced["frames_per_s"] / scenarios.LINE_RATE_FPS,
            "unpaced_lost": unpaced["lost"],
        })

        if args.search and subject.search_rate:
            result["highest_x_line_rate"] = bench.highest_rate(args.step_seconds)

        result.update({
            "vmhwm_mb": procstat.memory_kb(pid)["VmHWM"] / 1024,
            "rss_anon_mb": procstat.memory_kb(pid)["RssAnon"] / 1024,
            "threads": procstat.thread_count(pid),
        })
    return result, latencies


def wait_for_low_load(args):
    if args.max_load is None:
        return
    deadline = time.monotonic() + args.load_wait
    while procstat.load_average()[0] >= args.max_load and time.monotonic() < deadline:
        time.sleep(10)


def median_of(runs, key):
    values = [run[key] for run in runs if run.get(key) is not None]
    return statistics.median(values) if values else None


ROWS = [
    ("paced_cpu_ms_per_1000", "CPU per 1,000 paced frames (ms)", "%.1f"),
    ("paced_core_percent", "  share of one core at line rate (%)", "%.2f"),
    ("p50_ms", "latency p50, paced (ms)", "%.1f"),
    ("p99_ms", "latency p99, paced (ms)", "%.1f"),
    ("mean_ms", "latency mean, paced (ms)", "%.1f"),
    ("max_ms", "latency max, paced (ms)", "%.1f"),
    ("paced_lost", "frames lost, paced", "%d"),
    ("paced_refused", "frames refused by the pty, paced", "%d"),
    ("unpaced_cpu_ms_per_1000", "CPU per 1,000 unpaced frames (ms)", "%.1f"),
    ("unpaced_fps", "unpaced rate delivered (frames/s)", "%.0f"),
    ("unpaced_x_line_rate", "  as a multiple of the line rate", "%.2f"),
    ("unpaced_lost", "frames lost, unpaced", "%d"),
    ("highest_x_line_rate", "highest paced rate sustained (x line rate)", "%.2f"),
    ("idle_cpu_ms_per_s", "idle CPU (ms/s)", "%.3f"),
    ("idle_wakeups_per_s", "idle wake-ups (/s, all context switches)", "%.2f"),
    ("idle_voluntary_per_s", "  of which voluntary (/s)", "%.2f"),
    ("vmhwm_mb", "peak resident VmHWM (MB)", "%.1f"),
    ("rss_anon_mb", "private anonymous RssAnon (MB)", "%.2f"),
    ("threads", "threads", "%d"),
    ("load_1min", "load average at run start", "%.2f"),
]


def table(summary, order):
    names = [name for name in order if name in summary]
    lines = ["| figure | " + " | ".join(summary[name]["label"] for name in names) + " |",
             "|---" * (len(names) + 1) + "|"]
    for key, text, form in ROWS:
        cells = []
        for name in names:
            value = summary[name]["median"].get(key)
            cells.append("-" if value is None else form % value)
        if any(cell != "-" for cell in cells):
            lines.append("| %s | %s |" % (text, " | ".join(cells)))
    return "\n".join(lines)


# The gateway's figures before it read on arrival (a 200 ms poll), which the goals hold it to.
POLLED_IDLE_CPU_MS_PER_S = 0.83
POLLED_IDLE_WAKEUPS_PER_S = 5.2
POLLED_WINDOW_CPU_MS_PER_1000 = 61


def goals(summary):
    """The project's goals for the headless gateway (and its window), at the line rate."""
    gateway = summary.get("headless", {}).get("median")
    if not gateway:
        return []
    checks = [
        ("latency p50 paced <= 1 ms", "%.2f ms" % gateway["p50_ms"], gateway["p50_ms"] <= 1),
        ("latency p99 paced <= 5 ms", "%.2f ms" % gateway["p99_ms"], gateway["p99_ms"] <= 5),
        ("no frame lost at line rate", "%d" % gateway["paced_lost"], gateway["paced_lost"] == 0),
        ("CPU per 1,000 paced frames <= 20 ms", "%.1f ms" % gateway["paced_cpu_ms_per_1000"],
         gateway["paced_cpu_ms_per_1000"] <= 20),
        ("idle CPU <= %.2f ms/s" % POLLED_IDLE_CPU_MS_PER_S, "%.3f ms/s" % gateway["idle_cpu_ms_per_s"],
         gateway["idle_cpu_ms_per_s"] <= POLLED_IDLE_CPU_MS_PER_S),
        ("idle wake-ups <= %.1f per second" % POLLED_IDLE_WAKEUPS_PER_S,
         "%.2f /s" % gateway["idle_wakeups_per_s"], gateway["idle_wakeups_per_s"] <= POLLED_IDLE_WAKEUPS_PER_S),
        ("VmHWM <= 16 MB", "%.1f MB" % gateway["vmhwm_mb"], gateway["vmhwm_mb"] <= 16),
    ]
    window = summary.get("window", {}).get("median")
    if window:
        checks.append(("window CPU per 1,000 paced frames <= %d ms" % POLLED_WINDOW_CPU_MS_PER_1000,
                       "%.1f ms" % window["paced_cpu_ms_per_1000"],
                       window["paced_cpu_ms_per_1000"] <= POLLED_WINDOW_CPU_MS_PER_1000))
    wine = summary.get("wine", {}).get("median")
    if wine:
        for key, text in (("p50_ms", "p50"), ("p99_ms", "p99"), ("paced_cpu_ms_per_1000", "paced CPU")):
            checks.append(("Wine's %s, x the Linux program's (no goal)" % text,
                           "%.1f x" % (wine[key] / gateway[key]) if gateway[key] else "-", True))
    lines = ["| goal | measured | met |", "|---|---|---|"]
    lines += ["| %s | %s | %s |" % (goal, value, "yes" if met else "NO") for goal, value, met in checks]
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "bin"))
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    parser.add_argument("--windows-bin", default=os.path.join(root, "build-windows", "bin"),
                        help="where mvsource-headless.exe is, for the subject wine")
    parser.add_argument("--wine-prefix", default=os.path.join(root, "build-windows", "wine"),
                        help="the Wine prefix of the subject wine (scripts/test-windows.sh makes it)")
    parser.add_argument("--subjects", default="headless,window,gpsd,ser2net")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--idle", type=float, default=20, help="seconds of the idle phase")
    parser.add_argument("--paced", type=int, default=1000, help="frames of the paced phase")
    parser.add_argument("--unpaced", type=int, default=10000, help="frames of the unpaced phase")
    parser.add_argument("--no-search", dest="search", action="store_false", help="skip the highest-rate search")
    parser.add_argument("--step-seconds", type=float, default=3.0, help="length of each highest-rate step")
    parser.add_argument("--max-load", type=float, help="before each round, wait for a 1-minute load below this")
    parser.add_argument("--load-wait", type=float, default=900, help="longest wait for that, seconds")
    parser.add_argument("--json", help="write every run's figures and latencies here")
    parser.add_argument("--plot", help="draw the paced latency distributions into this PNG")
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    order = args.subjects.split(",")

    if "gpsd" in order:
        running, listening = system_gpsd_running()
        if running or listening:
            raise SystemExit("a gpsd is already running (pids %s, port %d %s): stop it first"
                             % (" ".join(running) or "none", GPSD_DEFAULT_PORT,
                                "in use" if listening else "free"))

    started = time.time()
    runs = {name: [] for name in order}
    latencies = {name: [] for name in order}
    unavailable = {}
    labels = {}
    for round_number in range(args.runs):
        wait_for_low_load(args)
        for name in order:
            if name in unavailable:
                continue
            try:
                subject = make_subject(name, args)
                labels[name] = subject.label
                result, measured = one_run(subject, args)
            except subjects.Unavailable as reason:
                unavailable[name] = str(reason)
                print("%s: not measured: %s" % (name, reason), file=sys.stderr)
                continue
            runs[name].append(result)
            latencies[name].append(measured)
            print("round %d %-9s %s" % (round_number + 1, name,
                                        " ".join("%s=%s" % (k, "%.3f" % v if isinstance(v, float) else v)
                                                 for k, v in result.items())), file=sys.stderr)

    summary = {name: {"label": labels[name], "median": {key: median_of(runs[name], key) for key, _, _ in ROWS},
                      "runs": runs[name]}
               for name in order if runs[name]}
    load = procstat.load_average()
    capacity, largest_read = scenarios.pty_capacity()
    print("%d runs per program; load average at the end %.2f %.2f %.2f\n" % (args.runs, *load))
    print(table(summary, order))
    print("\nThe pseudo-terminal holds %d bytes before its writer is refused, and one read() hands over at "
          "most %d." % (capacity, largest_read))
    print()
    print("\n".join(goals(summary)))
    for name, reason in unavailable.items():
        print("\n%s: not measured: %s" % (name, reason))

    if args.json:
        with open(args.json, "w") as out:
            json.dump({"started": started, "load_end": load, "args": vars(args), "summary": summary,
                       "pty_capacity": capacity, "pty_largest_read": largest_read,
                       "unavailable": unavailable, "latencies": latencies}, out)
    if args.plot:
        import plot  # matplotlib is needed only for the picture
        plot.latency_plot(args.plot, {labels[name]: latencies[name] for name in order if latencies[name]})
    return 0


if __name__ == "__main__":
    sys.exit(main())
