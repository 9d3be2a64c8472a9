"""What the kernel accounts for a running process, read from outside it."""

import os
import time

CPUCLOCK_SCHED = 2


def cpu_seconds(pid):
    """User plus system time of the whole process (every thread, those that ended included), in
    nanoseconds of the scheduler's account: the process's own CPU clock, the one that
    clock_getcpuclockid(pid) names, read with clock_gettime."""
    clock = ((~pid) << 3) | CPUCLOCK_SCHED
    return time.clock_gettime_ns(clock) / 1e9


def _tasks(pid):
    try:
        return os.listdir("/proc/%d/task" % pid)
    except FileNotFoundError:
        return []


def context_switches(pid):
    """(voluntary, involuntary) context switches summed over every thread of the process. A
    voluntary switch is a thread going to sleep, so each one is followed by a wake-up; an
    involuntary one is a preemption by another program."""
    voluntary = involuntary = 0
    for task in _tasks(pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as status:
                for line in status:
                    if line.startswith("voluntary_ctxt_switches"):
                        voluntary += int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches"):
                        involuntary += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return voluntary, involuntary


def thread_count(pid):
    return len(_tasks(pid))


def memory_kb(pid):
    """Peak resident set (VmHWM), resident set (VmRSS) and private anonymous memory (RssAnon)."""
    values = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key in ("VmHWM", "VmRSS", "RssAnon"):
                values[key] = int(rest.split()[0])
    return values


def load_average():
    with open("/proc/loadavg") as loadavg:
        return tuple(float(field) for field in loadavg.read().split()[:3])


class Account:
    """CPU time and context switches of a process (or of a few that work as one: a Windows
    program and its Wine server) over a stretch of time."""

    def __init__(self, pids):
        self.pids = [pids] if isinstance(pids, int) else list(pids)
        self._start = time.monotonic()
        self._cpu = self._cpu_seconds()
        self._switches = self._context_switches()

    def _cpu_seconds(self):
        return sum(cpu_seconds(pid) for pid in self.pids)

    def _context_switches(self):
        counts = [context_switches(pid) for pid in self.pids]
        return sum(count[0] for count in counts), sum(count[1] for count in counts)

    def read(self):
        elapsed = time.monotonic() - self._start
        voluntary, involuntary = self._context_switches()
        return {
            "elapsed_s": elapsed,
            "cpu_s": self._cpu_seconds() - self._cpu,
            "voluntary": voluntary - self._switches[0],
            "involuntary": involuntary - self._switches[1],
        }
