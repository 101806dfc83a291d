#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
"""Whole-console measurements: Ostrel, gtkterm and CuteCom side by side,
under Xvfb, against ostrel-node over a real pseudo-terminal, in one run.

    python3 bench/console_bench.py BUILD [--quick] [--cpu-only] [--long MINUTES]
    python3 bench/console_bench.py BUILD --wayland [--rates 1000]
    python3 bench/console_bench.py BUILD --screen-reader [--rates 1000]

Figures go to standard output as a Markdown table, with one line per
measurement on standard error while it runs. CPU is % of one core, taken
from /proc/PID/stat over the sampling window, for the program and for the
X server it draws through; memory is VmRSS. The node's bytes reach the
program as a USB serial adapter hands them over (--feeds): in 62-byte
packets, each when full or when the adapter's 16 ms latency timer expires,
or in chunks once every 1 or 10 ms.
"""

import argparse
import bisect
import concurrent.futures
import contextlib
import os
import pty
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import tty

from process_figures import cpu_seconds, log

WINDOW_TITLE = "Quorin Ostrel I"
# Centre of "Service" (Debugme), in window pixels: the bench's own copy of
# the design, the oracle its click is aimed by; the design itself is the
# tables of src/ui/form_layout.cpp (4320, 240, 1095 x 375 twips, 15 to a pixel).
SERVICE_BUTTON = (324, 28)
# R1(15) to R4(15), the grid's last row, which only the markers write in the
# latency runs, in window pixels (3480,8640 to 5415,8955 twips).
MARKER_ROW = (232, 576, 129, 21)
# Run with Debian's Python, which has the X protocol bindings (python3-xlib).
SCREEN_WATCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "screen_watch.py")
CUTECOM_OPEN_BUTTON = (50, 43)  # centre of "Open" in CuteCom 0.51, in window pixels
FEED = "chunks:0.001"  # how the stream reaches the program, set from --feeds
X_SERVERS = {}  # display -> the Xvfb or weston process drawing it
RUNTIMES = {}  # display -> the XDG_RUNTIME_DIR of its session bus, and of a Wayland display its socket
# A screen reader's view of the console, with Debian's Python, which has the
# AT-SPI bindings.
ATSPI_CLIENT = ["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                                 "wayland", "atspi_client.py")]


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


@contextlib.contextmanager
def xvfb():
    """An Xvfb of its own, on a display number it chooses itself and tells
    (-displayfd): beside other servers starting on the machine, one the
    script chose could be taken by the time the server started."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as told:
        number = told.readline().strip()
    if not number:
        raise RuntimeError("Xvfb did not start")
    display = f":{number}"
    X_SERVERS[display] = server.pid
    try:
        yield display
    finally:
        del X_SERVERS[display]
        server.terminate()
        server.wait()


def is_wayland(display):
    return display.startswith("wayland-")


@contextlib.contextmanager
def weston(width=1920, height=1080):
    """Debian's weston on its headless backend with pixman, on a socket and
    runtime folder of its own: a Wayland display."""
    runtime = tempfile.mkdtemp(prefix="ostrel-wayland-")
    socket = f"wayland-ostrel-{os.getpid()}-{random.randint(0, 99999)}"
    server = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", "--use-pixman", f"--socket={socket}", f"--width={width}",
         f"--height={height}", "--idle-time=0"],
        env={**os.environ, "XDG_RUNTIME_DIR": runtime}, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: os.path.exists(os.path.join(runtime, socket + ".lock")) and
             os.path.exists(os.path.join(runtime, socket)), 20, "weston")
    X_SERVERS[socket] = server.pid
    RUNTIMES[socket] = runtime
    try:
        yield socket
    finally:
        del X_SERVERS[socket]
        server.terminate()
        server.wait()
        shutil.rmtree(runtime, ignore_errors=True)


@contextlib.contextmanager
def screen_reader_bus(display):
    """A session bus where the console finds it, $XDG_RUNTIME_DIR/bus, with
    accessibility switched on, as a running screen reader leaves it; the
    console on display uses it."""
    runtime = RUNTIMES.get(display) or tempfile.mkdtemp(prefix="ostrel-bus-")
    address = f"unix:path={runtime}/bus"
    env = {**os.environ, "XDG_RUNTIME_DIR": runtime, "DBUS_SESSION_BUS_ADDRESS": address}
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address={address}"],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: os.path.exists(f"{runtime}/bus"), 20, "the session bus")
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                    "variant:boolean:true"], env=env, check=True, stdout=subprocess.DEVNULL)
    own = display not in RUNTIMES
    RUNTIMES[display] = runtime
    try:
        yield env
    finally:
        daemon.terminate()
        daemon.wait()
        if own:
            del RUNTIMES[display]
            shutil.rmtree(runtime, ignore_errors=True)


def screen_reader(program, *command):
    """What the screen reader's client says of the console."""
    env = {**os.environ, "XDG_RUNTIME_DIR": RUNTIMES[program.display],
           "DBUS_SESSION_BUS_ADDRESS": f"unix:path={RUNTIMES[program.display]}/bus"}
    return subprocess.run([*ATSPI_CLIENT, str(program.pid), *command], env=env, capture_output=True, text=True,
                          timeout=600)


RELAY = """
import os, random, select, sys, time
node_link, master, feed, log_path = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
# A chunk's worth every period, or an adapter's packets: each full packet
# at the next USB frame (1 ms), what is left once its latency timer
# expires since the last packet went.
kind, *numbers = feed.split(":")
if kind == "chunks":
    period, packet, latency = float(numbers[0]), None, None
else:
    period, packet, latency = 0.001, int(numbers[0]), float(numbers[1])
# Markers: now and then a telegram of the one command the flood leaves
# out, its data new each time, written at a telegram's boundary; the time
# its last byte was handed over goes to the log.
log = open(log_path, "w", buffering=1) if log_path != "-" else None
marker_due = time.monotonic() + 1.0
marker_number = 0
def marker():
    global marker_number
    marker_number += 1
    value = marker_number % 200 + 1
    telegram = [0x55, 1, 4, 31, value, value, value, value]
    check = 0
    for byte in telegram:
        check ^= byte
    return bytes(telegram + [check])
# Until the program opens its end, the node's telegrams wait in the node's
# pty, as they did for a program on the node's pty itself.
hung_up = select.poll()
hung_up.register(master, select.POLLIN)
while any(events & select.POLLHUP for _, events in hung_up.poll(0)):
    time.sleep(0.001)
# The node's pty is raw already; setting it again would flush what waits.
node = os.open(node_link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
due = time.monotonic()
queued = bytearray()
from_node = 0
marker_end = None  # where the marker's last byte stands in queued
last_packet = time.monotonic()
def hand_over(count):
    global marker_end
    os.write(master, queued[:count])
    del queued[:count]
    if marker_end is not None:
        marker_end -= count
        if marker_end <= 0:
            log.write(f"{time.monotonic():.6f}\\n")
            marker_end = None
while True:
    while True:
        try:
            part = os.read(node, 65536)
        except BlockingIOError:
            break
        except OSError:  # the node has ended
            sys.exit(0)
        if not part:
            break
        queued += part
        from_node += len(part)
    now = time.monotonic()
    if log and marker_end is None and now >= marker_due and from_node % 9 == 0:
        queued += marker()
        marker_end = len(queued)
        marker_due = now + random.uniform(0.1, 0.2)
    if packet is None:
        if queued:
            hand_over(len(queued))
    else:
        while len(queued) >= packet:
            hand_over(packet)
            last_packet = now
        if now - last_packet >= latency:
            if queued:
                hand_over(len(queued))
            last_packet = now
    readable, _, _ = select.select([master], [], [], 0)
    if readable:
        try:
            os.write(node, os.read(master, 65536))
        except OSError:  # the program has closed its end
            sys.exit(0)
    due = max(due + period, time.monotonic())
    time.sleep(max(0.0, due - time.monotonic()))
"""


class FedPty:
    """A raw pty whose slave is published at link, fed by a Python child
    that arguments(master) gives its arguments to."""

    def __init__(self, link, code, arguments, keep_slave=True):
        master, slave = pty.openpty()
        tty.setraw(slave)
        os.symlink(os.ttyname(slave), link)
        self.process = subprocess.Popen([sys.executable, "-c", code, *arguments(master)], pass_fds=[master])
        os.close(master)
        # Held open unless the child waits for the program to open it.
        self.slave = slave if keep_slave else None
        if not keep_slave:
            os.close(slave)

    def stop(self):
        self.process.kill()
        self.process.wait()
        if self.slave is not None:
            os.close(self.slave)


class Relay(FedPty):
    """Hands what arrives on one pty to another as a USB serial adapter
    does (FEED): in chunks once per period of its latency timer, or in the
    packets of an adapter chip, so that the program reads many telegrams at
    once, not single ones. A program that falls behind blocks the relay's
    write and so holds the node back, as before. The relay takes the node's
    bytes only once the program has its pty open; until then they wait in
    the node's pty, as for a program on the node's pty itself. With a
    marker log, the relay puts a marker telegram into the stream every 100
    to 200 ms and writes down when each was handed over."""

    def __init__(self, node_link, link, marker_log="-"):
        super().__init__(link, RELAY, lambda master: [node_link, str(master), FEED, marker_log], keep_slave=False)


class Node:
    """ostrel-node on a pty, behind a Relay; the link COM1 in the folder
    leads to the relay's pty. With markers, the flood leaves out command 31
    (row 15 of the grid), which only the relay's markers then write."""

    def __init__(self, build, folder, rate=None, count=None, markers=False):
        self.log_path = os.path.join(folder, f"node-{time.monotonic_ns()}.log")
        self.link = os.path.join(folder, "COM1")
        self.marker_log = os.path.join(folder, "markers.log") if markers else "-"
        node_link = os.path.join(folder, "NODE")
        args = [os.path.join(build, "ostrel-node"), "--link", node_link, "--address", "4", "--quiet"]
        if rate:
            args += ["--flood", str(rate), "--flood-cmd", "16-30" if markers else "16-31"]
        if count:
            args += ["--count", str(count)]
        self.started = time.monotonic()
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(lambda: "ostrel-node: node" in read(self.log_path), 10, "node start")
        self.relay = Relay(node_link, self.link, self.marker_log)

    def markers(self):
        """When each marker was handed to the program, monotonic seconds."""
        return [float(line) for line in read(self.marker_log).split()]

    def stop(self):
        """Ends the node; the number of telegrams it wrote."""
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(10)
        self.relay.stop()
        self.log.close()
        match = re.search(r"out (\d+)", read(self.log_path))
        return int(match.group(1)) if match else 0


class RandomBytes(FedPty):
    """Random bytes into a pty as fast as it takes them."""

    def __init__(self, folder):
        self.link = os.path.join(folder, "COM1")
        super().__init__(self.link, "import os,sys\nm=int(sys.argv[1])\nwhile True: os.write(m, os.urandom(65536))",
                         lambda master: [str(master)])

    def stop(self):
        super().stop()
        os.unlink(self.link)
        return 0


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.01)
    raise RuntimeError(f"timed out waiting for {what}")


def visible_window(display, pid):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                            env={**os.environ, "DISPLAY": display}, capture_output=True, text=True)
    ids = result.stdout.split()
    return ids[-1] if ids else None


GTKTERM_CONFIGURATION = """[default]
port\t= {port}
speed\t= 115200
bits\t= 8
stopbits\t= 1
parity\t= none
flow\t= none
wait_delay\t= 0
wait_char\t= -1
echo\t= False
crlfauto\t= False
timestamp\t= False
font\t= "Monospace 12"
term_rows\t= 80
term_columns\t= 25
term_scrollback\t= 10000
"""


CUTECOM_CONFIGURATION = """[sessions]
1\\BaudRate=115200
1\\DataBits=8
1\\Device={port}
1\\FlowControl=0
1\\OpenMode=3
1\\Parity=0
1\\StopBits=1
1\\autoReconnect=false
1\\name=Default
1\\showCtrlCharacters=false
1\\showTimestamp=false
size=1
"""


def write_cutecom_configuration(home, port):
    """CuteCom 0.51 takes its device from the session in this file and opens
    it on a click on "Open"."""
    os.makedirs(os.path.join(home, ".config", "CuteCom"), exist_ok=True)
    with open(os.path.join(home, ".config", "CuteCom", "CuteCom5.conf"), "w") as f:
        f.write(CUTECOM_CONFIGURATION.format(port=port))


def holds_open(pid, device):
    folder = f"/proc/{pid}/fd"
    for fd in os.listdir(folder):
        with contextlib.suppress(OSError):
            if os.readlink(os.path.join(folder, fd)) == device:
                return True
    return False


def write_gtkterm_configuration(home, port):
    """gtkterm 1.2 takes its port from here (its --port is not enough) and
    asks in a dialog before it writes a file of its own."""
    os.makedirs(os.path.join(home, ".config"), exist_ok=True)
    with open(os.path.join(home, ".config", ".gtktermrc"), "w") as f:
        f.write(GTKTERM_CONFIGURATION.format(port=port))


class Program:
    """One console under test, started in the folder of the node's link."""

    def __init__(self, kind, build, folder, display, node_link, rate=0):
        env = {**os.environ, "DISPLAY": display}
        env.pop("QT_QPA_PLATFORM", None)
        if display in RUNTIMES:
            # The session bus of screen_reader_bus, found where libdbus looks.
            env["XDG_RUNTIME_DIR"] = RUNTIMES[display]
            env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if is_wayland(display):
            env["WAYLAND_DISPLAY"] = display
            del env["DISPLAY"]
        out = open(os.path.join(folder, f"{kind}-{time.monotonic_ns()}.log"), "w")
        self.out_path = out.name
        if kind == "ostrel":
            args = [os.path.join(build, "ostrel")]
        elif kind == "probe":
            args = [os.path.join(build, "ostrel-probe")]
        elif kind == "cutecom":
            env["HOME"] = folder
            write_cutecom_configuration(folder, os.path.realpath(node_link))
            args = ["cutecom"]
        else:
            env["LD_PRELOAD"] = os.path.join(build, "bench", "libostrel_tiocm_pty.so")
            env["HOME"] = folder
            write_gtkterm_configuration(folder, os.path.realpath(node_link))
            args = ["gtkterm"]
        self.display = display
        self.kind = kind
        start = time.monotonic()
        self.process = subprocess.Popen(args, cwd=folder, env=env, stdout=out, stderr=subprocess.STDOUT)
        self.pid = self.process.pid
        self.window = None
        if is_wayland(display):
            # No xdotool for Wayland: the window is there once a screen
            # reader finds it, asked from the start.
            screen_reader(self, "wait-window")
            self.window = "window"

        def shown():
            if self.process.poll() is not None:
                raise RuntimeError(f"{kind} ended before its window was shown: " + read(self.out_path))
            self.window = self.window or visible_window(display, self.pid)
            return self.window is not None
        wait_for(shown, 60, f"{kind} window")
        self.start_seconds = time.monotonic() - start
        if kind == "cutecom":
            self.click(CUTECOM_OPEN_BUTTON)
            wait_for(lambda: holds_open(self.pid, os.path.realpath(node_link)), 10, "CuteCom opening the port")

    def open_panel(self):
        if is_wayland(self.display):
            screen_reader(self, "press", "Debugme")
        else:
            self.click(SERVICE_BUTTON)

    def click(self, where):
        x, y = where
        subprocess.run(["xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", "1"],
                       env={**os.environ, "DISPLAY": self.display}, check=True)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        return read(self.out_path)


@contextlib.contextmanager
def session(kind, build, display, rate=None, panel=False, source=Node, count=None, markers=False):
    folder = tempfile.mkdtemp(prefix="ostrel-bench-")
    with open(os.path.join(folder, "ostrel.INT"), "w") as f:
        f.write("COM1 115200,N,8,1\n")
    feed = source(build, folder, rate, count, markers) if source is Node else source(folder)
    program = None
    try:
        program = Program(kind, build, folder, display, feed.link, rate or 0)
        if panel:
            program.open_panel()
        result = {"program": program, "feed": feed, "panel": panel}
        yield result
    finally:
        if program:
            result_text = program.stop()
        sent = feed.stop()
        if program:
            result["sent"] = sent
            result["output"] = result_text
        shutil.rmtree(folder, ignore_errors=True)


def sample_cpu(running, rate, sample):
    """Each running program's CPU and its X server's over one window of
    sample seconds: running holds (session, X server pid) pairs."""
    before = [(cpu_seconds(s["program"].pid), cpu_seconds(server)) for s, server in running]
    t0 = time.monotonic()
    time.sleep(sample)
    took = time.monotonic() - t0
    cells = []
    for (s, server), (c0, x0) in zip(running, before):
        program = s["program"]
        cpu = 100 * (cpu_seconds(program.pid) - c0) / took
        x = 100 * (cpu_seconds(server) - x0) / took
        rss = rss_mb(program.pid)
        log(f"cpu {program.kind} rate={rate} panel={s['panel']}: {cpu:.1f} % + X {x:.1f} % rss {rss:.0f} MB "
            f"start {program.start_seconds:.2f} s")
        cells.append((cpu, rss, program.start_seconds, x))
    return cells


def measure_cpu(build, display, kind, rate, panel, warm, sample):
    """The program's CPU and its X server's over the same window: the X
    server draws for this program alone while it runs."""
    with session(kind, build, display, rate, panel) as s:
        time.sleep(warm)
        return sample_cpu([(s, X_SERVERS[display])], rate, sample)[0]


def probe(build, display, rate, panel, seconds):
    """Sends rate * seconds telegrams at rate; whether they all arrived in
    order, on time, and the last one is shown; CPU."""
    count = rate * seconds
    with session("probe", build, display, rate, panel, count=count) as s:
        pid = s["program"].pid
        c0, t0 = cpu_seconds(pid), time.monotonic()
        node = s["feed"]
        # A console slower than the rate holds the node back through the
        # pty; then the flood ends late.
        try:
            wait_for(lambda: "flood done" in read(node.log_path), 3 * seconds + 10, "the end of the flood")
        except RuntimeError:
            pass
        took = time.monotonic() - node.started
        cpu = 100 * (cpu_seconds(pid) - c0) / (time.monotonic() - t0)
        time.sleep(1.0)
    match = re.search(r"received (\d+) gaps (\d+) stray (\d+) last (-?\d+) shown (-?\d+)", s["output"])
    if not match:
        raise RuntimeError("probe gave no figures: " + s["output"])
    received, gaps, stray, last, shown = (int(match.group(i)) for i in range(1, 6))
    sent = s["sent"]
    ok = gaps == 0 and stray == 0 and received == count and shown == count - 1 and took <= seconds + 2
    figures = {"ok": ok, "sent": sent, "received": received, "gaps": gaps, "took": round(took, 2), "cpu": cpu}
    log(f"probe rate={rate} panel={panel}: {figures}")
    return figures


def screen_latency(build, rate, panel, seconds):
    """From the hand-over of each marker to the console to the moment its
    row's pixels changed on the X server: median and 99th percentile in ms,
    and how many markers."""
    with xvfb() as display, session("ostrel", build, display, rate, panel, markers=True) as s:
        watch = subprocess.Popen(["/usr/bin/python3", SCREEN_WATCH, display, s["program"].window,
                                  *(str(v) for v in MARKER_ROW)], stdout=subprocess.PIPE, text=True)
        if watch.stdout.readline().strip() != "ready":
            raise RuntimeError("the screen watch did not start")
        watched = time.monotonic()
        time.sleep(seconds)
        watch.terminate()
        changes = [float(line) for line in watch.communicate()[0].split()]
        written = [w for w in s["feed"].markers() if w > watched]
    delays = []
    for w in written:
        # The first change after the hand-over shows the marker, or a later
        # one where the console showed none before the next came.
        later = bisect.bisect_left(changes, w)
        if later < len(changes):
            delays.append(1000 * (changes[later] - w))
    if not delays:
        raise RuntimeError("no marker reached the screen")
    delays.sort()
    figures = (statistics.median(delays), delays[int(0.99 * (len(delays) - 1))], len(delays))
    log(f"screen latency rate={rate} panel={panel} feed={FEED}: median {figures[0]:.1f} ms, "
        f"p99 {figures[1]:.1f} ms, {figures[2]} markers")
    return figures


def gtkterm_keeps_up(build, display, rate, seconds):
    with session("gtkterm", build, display, rate) as s:
        pid = s["program"].pid
        c0 = cpu_seconds(pid)
        time.sleep(seconds)
        cpu = 100 * (cpu_seconds(pid) - c0) / seconds
    ok = s["sent"] >= 0.99 * rate * seconds
    log(f"gtkterm rate={rate}: sent {s['sent']} cpu {cpu:.1f} ok={ok}")
    return ok, cpu


def highest(rates, keeps_up):
    best = None
    for rate in rates:
        result = keeps_up(rate)
        if not result[0]:
            break
        best = (rate, result[1])
    return best


def long_run(build, display, kind, rate, panel, minutes, source=Node):
    with session(kind, build, display, rate, panel, source) as s:
        pid = s["program"].pid
        time.sleep(2)
        before = rss_mb(pid)
        c0 = cpu_seconds(pid)
        peak = before
        deadline = time.monotonic() + 60 * minutes
        while time.monotonic() < deadline:
            time.sleep(5)
            peak = max(peak, rss_mb(pid))
        after = rss_mb(pid)
        cpu = 100 * (cpu_seconds(pid) - c0) / (60 * minutes)
    log(f"long {kind} rate={rate} panel={panel} source={source.__name__}: rss {before:.0f} -> {after:.0f} "
        f"(peak {peak:.0f}) MB, cpu {cpu:.1f} %")
    return before, after, peak, cpu


def profile(build, display, rate, panel, seconds):
    """perf's call-graph profile of the console at rate: time by library,
    then the hottest symbols."""
    with session("ostrel", build, display, rate, panel) as s:
        time.sleep(2)
        data = os.path.join(tempfile.gettempdir(), f"ostrel-perf-{os.getpid()}.data")
        subprocess.run(["perf", "record", "--call-graph", "dwarf,16384", "-F", "250", "-q", "-o", data, "-p", str(s["program"].pid), "--",
                        "sleep", str(seconds)], check=True, stderr=subprocess.DEVNULL)
    report = []
    # Self time by library; then time including callees, which shows what
    # painting, text layout and the console's own passes cost.
    for sort, children, lines in (("dso", "--no-children", 10), ("symbol", "--children", 30)):
        out = subprocess.run(["perf", "report", "-i", data, children, "--stdio", "-g", "none",
                              "--percent-limit", "2", "--sort", sort],
                             capture_output=True, text=True).stdout
        # Frames perf could not name (no symbols, no unwind data) say nothing.
        rows = [line.rstrip(" -") for line in out.splitlines()
                if line.strip() and not line.startswith("#") and "] 0x" not in line and "] 0000" not in line]
        report += rows[:lines] + [""]
    os.unlink(data)
    return "\n".join(report)


TABLE_PROGRAMS = (("gtkterm", False), ("cutecom", False), ("ostrel", False), ("ostrel", True))


def measure_together(build, rate, warm, sample):
    """The table's four programs side by side, each on its own display, pty
    and node, over one window: on a shared machine whose load changes from
    one minute to the next, only figures of the same seconds compare."""
    with contextlib.ExitStack() as stack:
        running = []
        for kind, panel in TABLE_PROGRAMS:
            display = stack.enter_context(xvfb())
            running.append((stack.enter_context(session(kind, build, display, rate, panel)), X_SERVERS[display]))
        time.sleep(warm)
        return sample_cpu(running, rate, sample)


def cpu_table(build, display, warm, sample, rates, together):
    rows = []
    for rate in rates:
        row = [("idle, port open" if rate is None else f"{rate:,}")]
        if together:
            row += measure_together(build, rate, warm, sample)
        else:
            row += [measure_cpu(build, display, kind, rate, panel, warm, sample) for kind, panel in TABLE_PROGRAMS]
        rows.append(row)
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--quick", action="store_true", help="short samples, for trying the script out")
    parser.add_argument("--long", type=float, default=0, help="minutes of each memory run (0: none)")
    parser.add_argument("--only-long", action="store_true", help="only the memory runs")
    parser.add_argument("--cpu-only", action="store_true", help="only the CPU table")
    parser.add_argument("--rounds", type=int, default=1, help="CPU tables, one after the other")
    parser.add_argument("--together", action="store_true",
                        help="the CPU table's four programs measured at once, each on its own display")
    parser.add_argument("--rates", type=int, nargs="+", default=[1000, 10000, 30000], help="the CPU table's rates")
    parser.add_argument("--feeds", nargs="+", default=["adapter", "1", "10"],
                        help="how the stream arrives, each measured in turn: adapter (62-byte packets, each when "
                             "full or after a 16 ms latency timer), or a number: chunks every that many ms; the "
                             "first feed is the one of the runs that take one")
    parser.add_argument("--latency-only", action="store_true", help="only the latency to the screen")
    parser.add_argument("--against", metavar="OTHER_BUILD",
                        help="only the console of this build beside that of another, panel closed and open, "
                             "the four over the same seconds, --rounds times at each rate")
    parser.add_argument("--latency-seconds", type=int, default=30, help="seconds of markers for each latency")
    parser.add_argument("--profile", action="store_true", help="only perf profiles, at --profile-rate")
    parser.add_argument("--profile-rate", type=int, default=10000, help="telegrams a second while profiling")
    parser.add_argument("--wayland", action="store_true",
                        help="only the console under weston beside Xvfb, each with a screen reader's session bus")
    parser.add_argument("--screen-reader", action="store_true",
                        help="only how long a screen reader waits for a received box during a stream")
    parser.add_argument("--highest", type=int, nargs=2, default=[400000, 400000], metavar=("CLOSED", "OPEN"),
                        help="the highest loss-free rates, panel closed and open, for the memory runs")
    a = parser.parse_args()
    build = os.path.realpath(a.build)
    warm, sample, sustain = (1, 3, 5) if a.quick else (3, 10, 30)

    print(f"Machine: {os.cpu_count()} cores, {cpu_model()}")
    use_feed(a.feeds[0])
    if a.wayland:
        report_platforms(build, a.rates, warm, sample, a.rounds)
        return
    if a.screen_reader:
        report_screen_reader(build, a.rates[0])
        return
    if a.latency_only:
        report_latencies(build, a.feeds, a.rates, a.latency_seconds)
        return
    if a.against:
        report_against(os.path.realpath(a.against), build, a.rates, max(a.rounds, 1), warm, sample)
        return
    with xvfb() as display:
        if a.profile:
            for panel in (False, True):
                print(f"\nProfile at {a.profile_rate:,} telegrams/s, panel {'open' if panel else 'closed'}, 15 s, "
                      f"{feed_name(a.feeds[0])}:\n")
                print("```\n" + profile(build, display, a.profile_rate, panel, 15) + "```")
            return
        if not a.only_long:
            for round_number in range(a.rounds):
                for feed in a.feeds:
                    use_feed(feed)
                    print(f"\nRound {round_number + 1}, {feed_name(feed)}:")
                    report_cpu(cpu_table(build, display, warm, sample, [None] + a.rates, a.together))
            if not a.cpu_only:
                use_feed(a.feeds[0])
                report_rates(build, display, sustain)
                report_latencies(build, a.feeds, a.rates, a.latency_seconds)
        if a.long:
            use_feed(a.feeds[0])
            report_long(build, a.long, a.highest)


def use_feed(name):
    """The relays started from now on hand the stream over as name says."""
    global FEED
    FEED = "adapter:62:0.016" if name == "adapter" else f"chunks:{float(name) / 1000}"


def feed_name(name):
    return ("the stream in an adapter's 62-byte packets, each when full or after its 16 ms latency timer"
            if name == "adapter" else f"the stream in chunks every {float(name):g} ms")


def cpu_model():
    for line in read("/proc/cpuinfo").splitlines():
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return "unknown"


def report_cpu(rows):
    """Each program's CPU, then its X server's, in columns of their own."""
    programs = ("gtkterm", "CuteCom", "Ostrel, panel closed", "Ostrel, panel open")
    print("\n| rate (telegrams/s) | " + " | ".join(f"{p} | X for {p}" for p in programs)
          + " | closed ÷ cheaper peer | open ÷ cheaper peer |")
    print("|---|" + "---|---|" * len(programs) + "---|---|")
    for label, *cells in rows:
        # Each program with its X server, against the cheaper peer's two;
        # idle, a tick of the clock is no ratio.
        totals = [c[0] + c[3] for c in cells]
        cheaper = min(totals[:2])
        ratios = " | ".join(f"{t / cheaper:.2f}" if cheaper >= 0.5 else "—" for t in totals[2:])
        print(f"| {label} | " + " | ".join(f"{c[0]:.1f} % | {c[3]:.1f} %" for c in cells) + f" | {ratios} |")
    columns = range(1, len(programs) + 1)
    print("\n| | " + " | ".join(programs) + " |")
    print("|---|" + "---|" * len(programs))
    print("| start-up to window shown | " + " | ".join(
        f"{statistics.median(r[i][2] for r in rows):.2f} s" for i in columns) + " |")
    print("| resident memory at start (idle) | " + " | ".join(f"{rows[0][i][1]:.0f} MB" for i in columns) + " |")
    print("| resident memory at the end of the highest rate | " + " | ".join(
        f"{rows[-1][i][1]:.0f} MB" for i in columns) + " |")


def report_rates(build, display, sustain):
    ladder = [10000, 30000, 50000, 100000, 150000, 200000, 300000, 400000, 500000]
    print(f"\nHighest rate sustained for {sustain} s (node never held back; for Ostrel also every sequence "
          "number read once, in order, and the last one shown):")
    g = highest(ladder, lambda r: gtkterm_keeps_up(build, display, r, sustain))
    print(f"- gtkterm: {fmt_best(g)}")
    for panel in (False, True):
        best = highest(ladder, lambda r: (lambda f: (f["ok"], f["cpu"]))(probe(build, display, r, panel, sustain)))
        print(f"- Ostrel, panel {'open' if panel else 'closed'}: {fmt_best(best)}")


def report_against(before, after, rates, rounds, warm, sample):
    """Two builds' consoles side by side over the same seconds, each on its
    own display, pty and node: what a change costs or saves."""
    print(f"\nOstrel of {before} (before) and of {after} (after), {feed_name_of(FEED)}; CPU of the program and "
          "its X server together, round by round:\n")
    print("| rate (telegrams/s) | before, panel closed | after, panel closed | before, panel open | after, panel open |")
    print("|---|---|---|---|---|")
    for rate in rates:
        rows = []
        for _ in range(rounds):
            with contextlib.ExitStack() as stack:
                running = []
                for panel in (False, True):
                    for build in (before, after):
                        display = stack.enter_context(xvfb())
                        running.append((stack.enter_context(session("ostrel", build, display, rate, panel)),
                                        X_SERVERS[display]))
                time.sleep(warm)
                rows.append([c[0] + c[3] for c in sample_cpu(running, rate, sample)])
        print(f"| {rate:,} | " + " | ".join(" / ".join(f"{row[i]:.1f}" for row in rows) + " %" for i in range(4)) + " |")


def feed_name_of(feed):
    return "the adapter's packets" if feed.startswith("adapter") else f"chunks every {float(feed.split(':')[1]) * 1000:g} ms"


def report_latencies(build, feeds, rates, seconds):
    for feed in feeds:
        use_feed(feed)
        report_latency(build, feed, rates, seconds)


def report_latency(build, feed, rates, seconds):
    print(f"\nLatency, a marker telegram handed to the console to its pixels changed on the X server, "
          f"{feed_name(feed)} ({seconds} s of markers, one every 100 to 200 ms, each):\n")
    print("| rate (telegrams/s) | panel closed: median | 99th percentile | panel open: median | 99th percentile |")
    print("|---|---|---|---|---|")
    for rate in rates:
        cells = [screen_latency(build, rate, panel, seconds) for panel in (False, True)]
        print(f"| {rate:,} | " + " | ".join(f"{m:.1f} ms | {p:.1f} ms" for m, p, _ in cells) + " |")


def platform_cells(build, rate, panel, warm, sample):
    """The console under Xvfb and under weston over the same seconds, each
    on its own display, bus, pty and node."""
    with contextlib.ExitStack() as stack:
        running = []
        for server in (xvfb, weston):
            display = stack.enter_context(server())
            stack.enter_context(screen_reader_bus(display))
            running.append((stack.enter_context(session("ostrel", build, display, rate, panel)), X_SERVERS[display]))
        time.sleep(warm)
        return sample_cpu(running, rate, sample)


def report_platforms(build, rates, warm, sample, rounds):
    print("\nOstrel under X11 (Xvfb) and Wayland (weston 10, headless, pixman), the two measured over the same "
          "seconds; CPU is the console's and its display server's (X server or compositor):\n")
    print("| rate (telegrams/s) | panel | X11: start-up to window | X11: Ostrel | X11: X server | X11: sum | "
          "Wayland: start-up to window | Wayland: Ostrel | Wayland: weston | Wayland: sum |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for _ in range(max(rounds, 1)):
        for rate in rates:
            for panel in (False, True):
                x11, wayland = platform_cells(build, rate, panel, warm, sample)
                print(f"| {rate:,} | {'open' if panel else 'closed'} | " + " | ".join(
                    f"{c[2]:.2f} s | {c[0]:.1f} % | {c[3]:.1f} % | {c[0] + c[3]:.1f} %" for c in (x11, wayland)) + " |")


def report_screen_reader(build, rate):
    """A screen reader's 300 reads of one received box, and one read of the
    whole window, while the stream comes: how long the console keeps it
    waiting."""
    print(f"\nA screen reader reading rDb1 300 times, and the whole window once, at {rate:,} telegrams/s "
          "(Xvfb, the reader's session bus):\n")
    print("| panel | median wait | 90th percentile | longest | whole window |")
    print("|---|---|---|---|---|")
    for panel in (False, True):
        with xvfb() as display, screen_reader_bus(display), session("ostrel", build, display, rate, panel) as s:
            time.sleep(2)
            median, p90, longest = screen_reader(s["program"], "reads", "rDb1", "300").stdout.split()
            start = time.monotonic()
            screen_reader(s["program"], "tree")
            tree = time.monotonic() - start
        log(f"screen reader rate={rate} panel={panel}: {median} / {p90} / {longest} ms, tree {tree:.1f} s")
        print(f"| {'open' if panel else 'closed'} | {median} ms | {p90} ms | {longest} ms | {tree:.1f} s |")


def fmt_best(best):
    return "below the lowest rate tried" if best is None else f"{best[0]:,}/s at {best[1]:.1f} % CPU"


def report_long(build, minutes, highest):
    """The memory runs side by side, each on its own pty: the goal rates
    and the highest loss-free rates for Ostrel, the goal rate for gtkterm,
    and random bytes as fast as the pty takes them."""
    closed, opened = highest
    cases = [("ostrel", 100000, False, Node), ("ostrel", 50000, True, Node), ("ostrel", None, False, RandomBytes),
             ("gtkterm", 100000, False, Node), ("gtkterm", None, False, RandomBytes),
             ("ostrel", closed, False, Node), ("ostrel", opened, True, Node)]
    # Each on a display of its own: windows on one display overlap, and the
    # click on "Service" would land on whichever is on top.
    def run(kind, rate, panel, source):
        with xvfb() as own:
            return long_run(build, own, kind, rate, panel, minutes, source)

    with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
        runs = [pool.submit(run, *case) for case in cases]
    print(f"\nResident memory over {minutes:g} minutes, all {len(cases)} at once (start -> end, peak):")
    for (kind, rate, panel, source), run in zip(cases, runs):
        before, after, peak, cpu = run.result()
        what = "random bytes at full pty speed" if source is RandomBytes else f"{rate:,}/s"
        print(f"- {kind}{', panel open' if panel else ''}, {what}: {before:.0f} -> {after:.0f} MB "
              f"(peak {peak:.0f} MB), CPU {cpu:.1f} %")


if __name__ == "__main__":
    main()
