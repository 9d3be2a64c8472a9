"""One run of one subject: a fresh process between a pseudo-terminal and its loopback client,
taken through the idle, paced, unpaced and highest-rate phases."""

import errno
import fcntl
import os
import pty
import select
import tempfile
import time
import tty

import procstat
import subjects
import wire

# A 75-byte frame of 10-bit characters at 115200 baud takes 6.51 ms on the line.
FRAME_BYTES = wire.FRAME_BYTES
LINE_RATE_FPS = 115200 / 10 / FRAME_BYTES


class Tracker:
    """Frames written and not yet seen at the client, and the latency of those seen."""

    def __init__(self):
        self.pending = {}
        self.latencies = []
        self.unexpected = 0
        self.last_arrival = None

    def sent(self, sequence, when):
        self.pending[sequence % subjects.SEQUENCE_MODULO] = when

    def arrived(self, sequences, when):
        for sequence in sequences:
            sent_at = self.pending.pop(sequence, None)
            if sent_at is None:
                self.unexpected += 1
            else:
                self.latencies.append(when - sent_at)
                self.last_arrival = when


class Bench:
    def __init__(self, subject):
        self.subject = subject
        self.sequence = 0
        self.tracker = None
        self._folder = tempfile.TemporaryDirectory(prefix="mvs-e2e-")
        self.master, self.slave = pty.openpty()
        # The measured program sets its own line settings; raw here too, so that nothing is
        # echoed back before it does.
        tty.setraw(self.slave)
        fcntl.fcntl(self.master, fcntl.F_SETFL, fcntl.fcntl(self.master, fcntl.F_GETFL) | os.O_NONBLOCK)

    def __enter__(self):
        try:
            self.subject.start(os.ttyname(self.slave), self._folder.name)
            self.subject.await_ready(self._write_untracked)
            self.tracker = Tracker()
            self.pump(time.monotonic() + 1.0)  # late warm-up arrivals are not counted
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        try:
            self.subject.stop()
        finally:
            os.close(self.master)
            os.close(self.slave)
            self._folder.cleanup()

    # The radio line.

    def _write(self, data):
        """Writes all of data; returns True when the pseudo-terminal refused part of it at first
        (its buffers were full), after waiting for room for the rest."""
        refused = False
        while data:
            try:
                written = os.write(self.master, data)
            except OSError as error:
                if error.errno != errno.EAGAIN:
                    raise
                written = 0
            data = data[written:]
            if data:
                refused = True
                self._wait_writable()
        return refused

    def _wait_writable(self):
        while True:
            readable, writable, _ = select.select([self.subject], [self.master], [], 1.0)
            if readable:
                self._receive()
            if writable:
                return

    def _write_untracked(self):
        self._write(self.subject.frame(self.sequence))
        self.sequence += 1

    def _receive(self):
        sequences = self.subject.receive()
        if sequences and self.tracker is not None:
            self.tracker.arrived(sequences, time.monotonic())

    def pump(self, until):
        """Serves the client side until the given time."""
        while True:
            now = time.monotonic()
            self.subject.tick(now)
            if now >= until:
                return
            readable, _, _ = select.select([self.subject], [], [], min(until - now, 0.5))
            if readable:
                self._receive()

    def settle(self, quiet_s):
        """Waits until every frame has arrived, or nothing has for quiet_s."""
        last_progress = time.monotonic()
        while self.tracker.pending and time.monotonic() - last_progress < quiet_s:
            waiting = len(self.tracker.pending)
            self.pump(time.monotonic() + 0.05)
            if len(self.tracker.pending) < waiting:
                last_progress = time.monotonic()

    def _quiet_s(self):
        return 2.0 + 2 * (self.subject.poll_ms or 0) / 1000

    # Phases.

    def idle(self, seconds):
        account = procstat.Account(self.subject.accounted_pids)
        self.pump(time.monotonic() + seconds)
        figures = account.read()
        return {
            "idle_cpu_ms_per_s": 1000 * figures["cpu_s"] / figures["elapsed_s"],
            "idle_wakeups_per_s": (figures["voluntary"] + figures["involuntary"]) / figures["elapsed_s"],
            "idle_voluntary_per_s": figures["voluntary"] / figures["elapsed_s"],
        }

    def paced(self, frames, rate_fps):
        """Writes frames at the given rate; returns the CPU account, the latencies and what was
        lost or refused."""
        self.tracker = Tracker()
        account = procstat.Account(self.subject.accounted_pids)
        refused = 0
        start = time.monotonic()
        for i in range(frames):
            self.pump(start + i / rate_fps)
            frame = self.subject.frame(self.sequence)
            refused += self._write(frame)
            self.tracker.sent(self.sequence, time.monotonic())
            self.sequence += 1
        self.settle(self._quiet_s())
        figures = account.read()
        return {
            "cpu_s": figures["cpu_s"],
            "elapsed_s": figures["elapsed_s"],
            "latencies": sorted(self.tracker.latencies),
            "lost": len(self.tracker.pending),
            "refused": refused,
            "unexpected": self.tracker.unexpected,
        }

    def unpaced(self, frames):
        """Writes frames as fast as the pseudo-terminal takes them; returns the CPU account and
        the rate at which they reached the client."""
        self.tracker = Tracker()
        account = procstat.Account(self.subject.accounted_pids)
        data = bytearray()
        ends = []  # (offset of a frame's last byte + 1, sequence)
        for _ in range(frames):
            data += self.subject.frame(self.sequence)
            ends.append((len(data), self.sequence))
            self.sequence += 1
        written = 0
        next_end = 0
        start = time.monotonic()
        while written < len(data):
            readable, writable, _ = select.select([self.subject], [self.master], [], 1.0)
            if readable:
                self._receive()
            if writable:
                try:
                    written += os.write(self.master, data[written:written + 65536])
                except BlockingIOError:
                    continue
                now = time.monotonic()
                while next_end < len(ends) and ends[next_end][0] <= written:
                    self.tracker.sent(ends[next_end][1], now)
                    next_end += 1
        self.settle(self._quiet_s())
        figures = account.read()
        arrived = len(self.tracker.latencies)
        duration = (self.tracker.last_arrival or start) - start
        return {
            "cpu_s": figures["cpu_s"],
            "frames_per_s": arrived / duration if duration > 0 else 0.0,
            "lost": len(self.tracker.pending),
            "unexpected": self.tracker.unexpected,
        }

    def sustains(self, rate_fps, seconds):
        """True when the program keeps up with frames paced at this rate: the line never refuses
        a frame, none is lost, and none waits longer than two poll periods (no backlog grows)."""
        result = self.paced(max(50, round(rate_fps * seconds)), rate_fps)
        limit = 2 * (self.subject.poll_ms or 50) / 1000 + 0.05
        worst = result["latencies"][-1] if result["latencies"] else float("inf")
        return result["refused"] == 0 and result["lost"] == 0 and worst <= limit

    def highest_rate(self, seconds, low=1.0, high=16.0, steps=6):
        """The highest multiple of the line rate that the program sustains, by bisection between
        low and high; None when it does not sustain even the low one."""
        if not self.sustains(low * LINE_RATE_FPS, seconds):
            return None
        if self.sustains(high * LINE_RATE_FPS, seconds):
            return high
        for _ in range(steps):
            middle = (low + high) / 2
            if self.sustains(middle * LINE_RATE_FPS, seconds):
                low = middle
            else:
                high = middle
        return low


def pty_capacity():
    """How much a pseudo-terminal holds between its writer and a reader that has stopped reading,
    and how much one read() hands over: (bytes taken before the writer is refused, largest read)."""
    master, slave = pty.openpty()
    try:
        tty.setraw(slave)
        for descriptor in (master, slave):
            fcntl.fcntl(descriptor, fcntl.F_SETFL, fcntl.fcntl(descriptor, fcntl.F_GETFL) | os.O_NONBLOCK)
        taken = 0
        while True:
            try:
                taken += os.write(master, bytes(1024))
            except BlockingIOError:
                break
        time.sleep(0.05)
        largest = 0
        while True:
            try:
                largest = max(largest, len(os.read(slave, 65536)))
            except BlockingIOError:
                break
        return taken, largest
    finally:
        os.close(master)
        os.close(slave)
