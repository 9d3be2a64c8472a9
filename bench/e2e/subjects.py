"""The measured programs, each with the client that it serves on loopback.

A subject starts its program on a pseudo-terminal device, brings its link up, tells which frame
each arrival at the client is, and stops the program by its process id."""

import json
import os
import select
import shutil
import signal
import socket
import subprocess
import time

import wire

SEQUENCE_MODULO = 10000


class Unavailable(Exception):
    """The program cannot be measured on this machine (not installed, not built yet)."""


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def connect_with_retry(port, process, seconds=10):
    deadline = time.monotonic() + seconds
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=1)
        except OSError:
            if process.poll() is not None or time.monotonic() > deadline:
                raise
            time.sleep(0.05)


class Subject:
    label = ""
    # The poll period of the program, which sets the floor of its latency; None when it reads
    # as bytes arrive.
    poll_ms = None
    # Whether the highest paced rate it sustains is searched for (the gateway's only).
    search_rate = False

    def __init__(self):
        self.process = None
        self.client = None
        self._log = None

    @property
    def pid(self):
        return self.process.pid

    @property
    def accounted_pids(self):
        """The processes whose CPU and wake-ups are the program's."""
        return [self.pid]

    def fileno(self):
        return self.client.fileno()

    def frame(self, sequence):
        return wire.position_frame(sequence)

    def start(self, device, folder):
        raise NotImplementedError

    def await_ready(self, writer):
        """Brings the link up; writer() puts the next frame on the radio line."""

    def receive(self):
        """Reads what the client has; returns the sequence numbers (modulo SEQUENCE_MODULO) of
        the frames that arrived."""
        raise NotImplementedError

    def tick(self, now):
        """Periodic duties of the client side (a server's keep-alives)."""

    def _spawn(self, command, folder, name, env=None, keep_stdout=True):
        """Starts the program with its errors (and its output, unless told otherwise) in a file
        of the run's folder."""
        self._log = open(os.path.join(folder, name + ".log"), "wb")
        stdout = self._log if keep_stdout else subprocess.DEVNULL
        self.process = subprocess.Popen(command, stdout=stdout, stderr=self._log, env=env)

    def log_tail(self):
        if self._log is None:
            return ""
        with open(self._log.name, "rb") as log:
            return log.read()[-500:].decode(errors="replace").strip()

    def stop(self):
        if self.client is not None:
            self.client.close()
            self.client = None
        if self.process is not None and self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.kill(self.process.pid, signal.SIGKILL)
                self.process.wait()
        if self._log is not None:
            self._log.close()


class Gateway(Subject):
    """mvsource between the pseudo-terminal and a loopback server that logs it in with "OK" and,
    like a real server, sends its keep-alive "A" every 10 s. It reads the line as bytes arrive
    (its 200 ms poll only checks the port and reads what is left)."""

    search_rate = True
    KEEPALIVE_S = 10.0

    SCRAPE_S = 1.0

    def __init__(self, binary, window=False, monitored=False, traced=False):
        super().__init__()
        self.binary = binary
        self.window = window
        # With --trace: every read and write of both links, and the log, into a pcapng file.
        self.traced = traced
        # With its monitoring on and its metrics read every second, as a busy Prometheus would.
        self.monitored = monitored
        self._monitor_port = None
        self._last_scrape = 0.0
        self.scrapes = 0
        self.label = ("mvsource window" if window else
                      "mvsource --headless --monitor" if monitored else
                      "mvsource --headless --trace" if traced else "mvsource --headless")
        self._server = None
        self._reader = wire.PacketReader()
        self._last_keepalive = 0.0
        self.keepalives_received = 0

    def start(self, device, folder):
        if not os.access(self.binary, os.X_OK):
            raise Unavailable("%s is not built" % self.binary)
        self._server = socket.socket()
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(1)
        settings = os.path.join(folder, "mvSource.ini")
        with open(settings, "w") as ini:
            ini.write("[COM]\r\nDevice=%s\r\nSettings=115200,n,8,1\r\n[Server]\r\nTCP Port=%d\r\n"
                      % (device, self._server.getsockname()[1]))
        subprocess.run([self.binary, "--settings", settings, "--set-password", "primary"],
                       input=b"bench\n", check=True, capture_output=True)
        if self.window:
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
            self._spawn([self.binary, "--settings", settings], folder, "window", env, keep_stdout=False)
        else:
            # Its event log, a line per frame, goes where a service manager's journal would take
            # it: the writes are counted, the journal's own work is not.
            command = [self.binary, "--headless", "--settings", settings]
            if self.monitored:
                self._monitor_port = free_port()
                command += ["--monitor", "127.0.0.1:%d" % self._monitor_port]
            if self.traced:
                command += ["--trace", os.path.join(folder, "trace.pcapng")]
            self._spawn(command, folder, "headless", keep_stdout=False)

    def await_ready(self, writer):
        self._server.settimeout(0.2)
        deadline = time.monotonic() + 15
        while self.client is None:
            try:
                self.client, _ = self._server.accept()
            except socket.timeout:
                if self.process.poll() is not None:
                    raise Unavailable("exited with status %d: %s" % (self.process.returncode, self.log_tail()))
                if time.monotonic() > deadline:
                    raise RuntimeError("%s did not connect: %s" % (self.label, self.log_tail()))
        self._server.close()
        self.client.settimeout(5)
        login = b""
        while not self._reader.feed(login):
            login = self.client.recv(4096)
            if not login:
                raise RuntimeError("%s closed the link before logging in" % self.label)
        self.client.sendall(wire.packet(b"OK"))
        self._last_keepalive = time.monotonic()
        # The gateway answers a log-in with its keep-alive: the link is up once that is back.
        deadline = time.monotonic() + 10
        while self.keepalives_received == 0:
            if time.monotonic() > deadline:
                raise RuntimeError("%s sent no keep-alive after its log-in" % self.label)
            readable, _, _ = select.select([self.client], [], [], 1)
            if readable:
                self.receive()
        self.client.setblocking(False)

    def receive(self):
        try:
            data = self.client.recv(65536)
        except BlockingIOError:
            return []
        if not data:
            raise RuntimeError("%s closed the link" % self.label)
        sequences = []
        for payload in self._reader.feed(data):
            sequence = wire.position_sequence(payload)
            if sequence is not None:
                sequences.append(sequence)
            elif payload in (b"A", b"B"):
                self.keepalives_received += 1
        return sequences

    def stop(self):
        if self._server is not None:
            self._server.close()
        super().stop()

    def tick(self, now):
        if now - self._last_keepalive >= self.KEEPALIVE_S:
            self.client.sendall(wire.packet(b"A"))
            self._last_keepalive = now
        if self.monitored and now - self._last_scrape >= self.SCRAPE_S:
            self._last_scrape = now
            self._scrape()

    def _scrape(self):
        """One GET /metrics as Prometheus sends it; the whole answer is read."""
        with socket.create_connection(("127.0.0.1", self._monitor_port), timeout=2) as scrape:
            scrape.sendall(b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n"
                           b"Accept: text/plain;version=0.0.4\r\nConnection: close\r\n\r\n"
                           % self._monitor_port)
            answer = b""
            while True:
                data = scrape.recv(65536)
                if not data:
                    break
                answer += data
                head, _, body = answer.partition(b"\r\n\r\n")
                length = [line for line in head.split(b"\r\n")
                          if line.lower().startswith(b"content-length:")]
                if length and len(body) >= int(length[0].split(b":")[1]):
                    break
        if not answer.startswith(b"HTTP/1.1 200"):
            raise RuntimeError("%s answered its scrape with %r" % (self.label, answer[:40]))
        self.scrapes += 1


class Gpsd(Subject):
    """gpsd in the foreground on a private loopback port, reading "$GPRMC" sentences, with one
    client watching its JSON reports."""

    label = "gpsd"

    def __init__(self):
        super().__init__()
        self._buffer = b""

    def frame(self, sequence):
        return wire.nmea_sentence(sequence)

    def start(self, device, folder):
        port = free_port()
        # -N foreground, -n open the device at once, -b never write to it, -s the line speed;
        # without -G it listens on loopback only.
        self._spawn(["gpsd", "-N", "-n", "-b", "-s", "115200", "-S", str(port), device], folder, "gpsd")
        self._port = port

    def await_ready(self, writer):
        self.client = connect_with_retry(self._port, self.process)
        self.client.sendall(b'?WATCH={"enable":true,"json":true}\n')
        self.client.setblocking(False)
        # gpsd takes a few sentences to recognise the receiver; it is ready once it reports.
        deadline = time.monotonic() + 15
        while True:
            writer()
            ready, _, _ = select.select([self.client], [], [], 0.1)
            if ready and self.receive():
                return
            if time.monotonic() > deadline:
                raise RuntimeError("gpsd made no report: %s" % self.log_tail())

    def receive(self):
        try:
            data = self.client.recv(262144)
        except BlockingIOError:
            return []
        if not data:
            raise RuntimeError("gpsd closed the watch: %s" % self.log_tail())
        self._buffer += data
        *lines, self._buffer = self._buffer.split(b"\n")
        sequences = []
        for line in lines:
            report = json.loads(line)
            if report.get("class") == "TPV" and "time" in report:
                sequences.append(wire.nmea_sequence(report["time"]) % SEQUENCE_MODULO)
        return sequences


class Ser2net(Subject):
    """ser2net in the foreground forwarding the pseudo-terminal raw to one loopback client."""

    label = "ser2net"

    def __init__(self):
        super().__init__()
        self._reader = wire.RawFrameReader()

    def start(self, device, folder):
        port = free_port()
        # '#' stands for a new line in a -Y configuration string.
        config = ("connection: &bench#  accepter: tcp,127.0.0.1,%d#"
                  "  connector: serialdev,%s,115200n81,local" % (port, device))
        # -n foreground, -u no UUCP lock file, its own pid file instead of the system's.
        self._spawn(["ser2net", "-n", "-u", "-P", os.path.join(folder, "ser2net.pid"), "-Y", config],
                    folder, "ser2net")
        self._port = port

    def await_ready(self, writer):
        self.client = connect_with_retry(self._port, self.process)
        self.client.setblocking(False)
        deadline = time.monotonic() + 15
        while True:
            writer()
            ready, _, _ = select.select([self.client], [], [], 0.2)
            if ready and self.receive():
                return
            if time.monotonic() > deadline:
                raise RuntimeError("ser2net forwarded nothing: %s" % self.log_tail())

    def receive(self):
        try:
            data = self.client.recv(262144)
        except BlockingIOError:
            return []
        if not data:
            raise RuntimeError("ser2net closed the connection: %s" % self.log_tail())
        return [sequence % SEQUENCE_MODULO for sequence in self._reader.feed(data)]


def _wine_environment(prefix):
    return dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEARCH="win64",
                WINEDLLOVERRIDES="mscoree,mshtml=")


def _wineserver_pid(prefix):
    """The Wine server of `prefix`: it does part of every Windows program's system calls."""
    found = subprocess.run(["pgrep", "-x", "wineserver"], capture_output=True, text=True).stdout.split()
    for pid in found:
        try:
            with open("/proc/%s/environ" % pid, "rb") as environ:
                if ("WINEPREFIX=%s" % prefix).encode() in environ.read().split(b"\0"):
                    return int(pid)
        except OSError:
            continue
    return None


class WineGateway(Gateway):
    """mvsource-headless.exe under Wine, its COM port mapped to the pseudo-terminal, against the
    same loopback server. Its CPU and wake-ups are those of the program and of its prefix's Wine
    server together (the server does part of each system call); its memory is the program's."""

    COM = 3

    def __init__(self, binary, prefix):
        super().__init__(binary)
        self.prefix = prefix
        self.label = "mvsource-headless.exe (Wine)"
        self._wineserver = None

    @property
    def accounted_pids(self):
        return [self.pid] + ([self._wineserver] if self._wineserver else [])

    def _windows_path(self, path):
        return "Z:" + path.replace("/", "\\")

    def start(self, device, folder):
        if not os.access(self.binary, os.R_OK):
            raise Unavailable("%s is not built (scripts/build-windows.sh)" % self.binary)
        if shutil.which("wine") is None:
            raise Unavailable("wine is not installed")
        if not os.path.isdir(self.prefix):
            raise Unavailable("no Wine prefix at %s (scripts/test-windows.sh makes it)" % self.prefix)
        env = _wine_environment(self.prefix)
        # Wine reads the COM mapping when its server starts.
        subprocess.run(["wine", "reg", "add", "HKLM\\Software\\Wine\\Ports", "/v", "COM%d" % self.COM,
                        "/d", device, "/f"], env=env, capture_output=True, check=True)
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=env, capture_output=True)
        self._server = socket.socket()
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(1)
        settings = self._windows_path(os.path.join(folder, "mvSource.ini"))
        subprocess.run(["wine", self.binary, "--settings", settings, "--set", "COM/Port=%d" % self.COM,
                        "--set", "COM/Settings=115200,n,8,1",
                        "--set", "Server/TCP Port=%d" % self._server.getsockname()[1]],
                       env=env, check=True, capture_output=True)
        subprocess.run(["wine", self.binary, "--settings", settings, "--set-password", "primary"],
                       input=b"bench\n", env=env, check=True, capture_output=True)
        self._spawn(["wine", self.binary, "--settings", settings], folder, "wine-headless", env,
                    keep_stdout=False)
        self._wineserver = _wineserver_pid(self.prefix)

    def stop(self):
        # Ctrl+C ends the Windows program as it should end; a signal Wine does not pass on would
        # leave it running.
        if self.process is not None and self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGINT)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                pass
        super().stop()
