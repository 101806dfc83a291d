#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""ostrel-bridge from the line to an operator's console, through Mosquitto:

    python3 bench/bridge_bench.py BUILD [--seconds S] [--rounds N]

Each bus is a pseudo-terminal the bench writes as the line (the gateway's
COM1) and the pseudo-terminal of an operator end the bench reads as the
console would; between them the gateway, a Mosquitto of the bench's own on
127.0.0.1 and the operator end, all at QoS 1.

1. Telegrams a second: numbered telegrams written to the line in a batch a
   millisecond, as a USB adapter hands them over, to one bus at 10,000 a
   second and to four buses at 2,500 each; every number is looked for at
   the console's end, and the lost ones counted.
2. Latency from the line to the console: from each telegram's write to the
   read of it at the operator end's pseudo-terminal; median and 99th
   percentile, also at 1,000 a second.
3. CPU per telegram: user + system time of the gateway, the operator end
   and the broker (/proc/PID/stat) over the steady seconds, divided by the
   telegrams of those seconds.
4. A command's round trip: the console's end writes a row request, the
   bench answers it on the line at once as the node would, and the answer
   is read back at the console's end; 1,000 of them, one after another.

Each measurement runs --rounds times, and the table gives the round with
the median CPU of the gateway, the machine being shared. A Markdown table
goes to standard output, with the load average, one line per step to
standard error.
"""

import argparse
import contextlib
import os
import pty
import pwd
import select
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import tty

from process_figures import cpu_seconds, log
from tap_bench import telegram

MOSQUITTO = shutil.which("mosquitto") or "/usr/sbin/mosquitto"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(done, what, within=10):
    deadline = time.monotonic() + within
    while not done():
        if time.monotonic() > deadline:
            raise RuntimeError(f"bridge_bench.py: {what}")
        time.sleep(0.01)


class Broker:
    def __init__(self, folder):
        self.port = free_port()
        conf = os.path.join(folder, "mosquitto.conf")
        with open(conf, "w") as f:
            f.write(f"user {pwd.getpwuid(os.geteuid()).pw_name}\nlistener {self.port} 127.0.0.1\n"
                    "allow_anonymous true\nmax_queued_messages 0\nset_tcp_nodelay true\nlog_dest none\n")
        self.process = subprocess.Popen([MOSQUITTO, "-c", conf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def listening():
            with socket.socket() as s:
                return s.connect_ex(("127.0.0.1", self.port)) == 0

        wait_for(listening, "Mosquitto does not listen")

    def close(self):
        self.process.terminate()
        self.process.wait(10)


class Bus:
    """A gateway on a line the bench writes, an operator end the bench reads."""

    def __init__(self, build, folder, name, broker):
        bridge = os.path.join(os.path.abspath(build), "ostrel-bridge")
        line_folder = os.path.join(folder, name, "line")
        desk_folder = os.path.join(folder, name, "desk")
        os.makedirs(line_folder)
        os.makedirs(desk_folder)
        self.line, slave = pty.openpty()
        tty.setraw(slave)
        self.keep = slave
        os.symlink(os.ttyname(slave), os.path.join(line_folder, "COM1"))
        with open(os.path.join(line_folder, "ostrel.INT"), "w") as f:
            f.write("COM1 9600,N,8,1\r\n")
        common = ["--broker", f"mqtt://127.0.0.1:{broker.port}", "--bus", name]
        gateway_err = os.path.join(line_folder, "gateway.err")
        self.gateway = subprocess.Popen([bridge, "--gateway"] + common, cwd=line_folder,
                                        stdout=subprocess.DEVNULL, stderr=open(gateway_err, "w"))
        wait_for(lambda: "gateway of bus" in open(gateway_err).read(), f"no gateway for {name}")
        link = os.path.join(desk_folder, "COM1")
        self.desk = subprocess.Popen([bridge, "--pty", "COM1"] + common, cwd=desk_folder,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(link), f"no operator end for {name}")
        self.console = os.open(link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.console)
        os.set_blocking(self.line, False)
        self.pending = b""

    def received(self):
        """The telegrams the console's end has now, whole."""
        with contextlib.suppress(BlockingIOError):
            while True:
                chunk = os.read(self.console, 65536)
                if not chunk:
                    break
                self.pending += chunk
        whole = len(self.pending) // 9 * 9
        telegrams, self.pending = self.pending[:whole], self.pending[whole:]
        return [telegrams[i:i + 9] for i in range(0, len(telegrams), 9)]

    def close(self):
        for p in (self.desk, self.gateway):
            p.terminate()
            p.wait(10)
        for fd in (self.console, self.line, self.keep):
            with contextlib.suppress(OSError):
                os.close(fd)


def flood(buses, rate, seconds, steady_after, broker):
    """Numbered telegrams to every bus at rate a second each; the latencies,
    the numbers lost, and the CPU seconds of the steady part."""
    count = int(rate * seconds)
    sent = [[0.0] * count for _ in buses]
    seen = [set() for _ in buses]
    latencies = []
    backlog = [b"" for _ in buses]
    written = [0 for _ in buses]
    start = time.monotonic()
    cpu = None
    steady_count = [0, 0]
    while any(w < count for w in written) or time.monotonic() - start < seconds:
        now = time.monotonic()
        # A write a millisecond, as a USB adapter hands the line over.
        millisecond = int((now - start) * 1000) + 1
        due = min(count, millisecond * rate // 1000)
        for i, bus in enumerate(buses):
            while written[i] < due:
                sent[i][written[i]] = now
                backlog[i] += telegram(written[i])
                written[i] += 1
            with contextlib.suppress(BlockingIOError):
                backlog[i] = backlog[i][os.write(bus.line, backlog[i]):]
        if cpu is None and now - start >= steady_after:
            cpu = processes_cpu(buses, broker)
            steady_count[0] = sum(len(s) for s in seen)
        # The console's ends are watched until the next batch is due, so
        # that a telegram is read the moment it arrives.
        next_batch = start + millisecond / 1000
        collect(buses, sent, seen, latencies, next_batch)
    steady_end = processes_cpu(buses, broker)
    steady_count[1] = sum(len(s) for s in seen)
    deadline = time.monotonic() + 10
    while sum(len(s) for s in seen) < count * len(buses) and time.monotonic() < deadline:
        collect(buses, sent, seen, latencies, time.monotonic() + 0.01)
    lost = count * len(buses) - sum(len(s) for s in seen)
    used = {k: steady_end[k] - cpu[k] for k in cpu}
    return latencies, lost, used, steady_count[1] - steady_count[0]


def collect(buses, sent, seen, latencies, until):
    """What the console's ends read until then, each telegram once."""
    while True:
        wait = until - time.monotonic()
        readable, _, _ = select.select([b.console for b in buses], [], [], max(0.0, wait))
        now = time.monotonic()
        for i, bus in enumerate(buses):
            if bus.console not in readable:
                continue
            for t in bus.received():
                n = int.from_bytes(t[4:8], "big")
                if n < len(sent[i]) and n not in seen[i]:
                    seen[i].add(n)
                    latencies.append(now - sent[i][n])
        if now >= until:
            return


def processes_cpu(buses, broker):
    return {
        "gateway": sum(cpu_seconds(b.gateway.pid) for b in buses),
        "operator end": sum(cpu_seconds(b.desk.pid) for b in buses),
        "broker": cpu_seconds(broker.process.pid),
    }


def round_trips(bus, count):
    """Seconds from the console's row request to its answer read back."""
    times = []
    line_pending = b""
    for i in range(count):
        request = telegram(0, dest=4, src=1, cmd=16 + i % 4)
        started = time.monotonic()
        os.write(bus.console, request)
        while len(line_pending) < 9:
            select.select([bus.line], [], [], 5)
            with contextlib.suppress(BlockingIOError):
                line_pending += os.read(bus.line, 4096)
        command, line_pending = line_pending[:9], line_pending[9:]
        os.write(bus.line, telegram(0, dest=1, src=4, cmd=command[3]))
        answer = []
        while not answer:
            select.select([bus.console], [], [], 5)
            answer = bus.received()
        times.append(time.monotonic() - started)
    return times


def summary(values):
    values = sorted(values)
    return statistics.median(values), values[max(0, int(len(values) * 0.99) - 1)]


def measure(build, folder, broker, count, rate, seconds):
    buses = [Bus(build, folder, f"r{rate}b{count}n{time.monotonic_ns()}k{k}", broker) for k in range(count)]
    try:
        latencies, lost, used, steady = flood(buses, rate, seconds, 1.0, broker)
    finally:
        for b in buses:
            b.close()
    med, p99 = summary(latencies)
    per = {k: 1e6 * v / max(steady, 1) for k, v in used.items()}
    log(f"{count} bus(es) at {rate * count}/s: lost {lost}, latency median {med * 1e3:.2f} ms, "
        f"p99 {p99 * 1e3:.2f} ms, CPU µs per telegram " + ", ".join(f"{k} {v:.1f}" for k, v in per.items()))
    return lost, med, p99, per


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    if not os.path.exists(MOSQUITTO):
        sys.exit("bridge_bench.py: Mosquitto is needed (utils/setup.sh bridge)")
    rows = []
    trips = []
    with tempfile.TemporaryDirectory() as folder:
        broker = Broker(folder)
        try:
            for count, rate in ((1, 1000), (1, 10000), (4, 2500)):
                rounds = [measure(args.build, folder, broker, count, rate, args.seconds) for _ in range(args.rounds)]
                lost, med, p99, per = sorted(rounds, key=lambda r: r[3]["gateway"])[len(rounds) // 2]
                rows.append((f"{count} bus{'es' if count > 1 else ''} at {rate * count:,}/s in all",
                             f"{sum(r[0] for r in rounds)}", f"{med * 1e3:.2f} / {p99 * 1e3:.2f} ms",
                             f"{per['gateway']:.1f} µs", f"{per['operator end']:.1f} µs", f"{per['broker']:.1f} µs"))
            for _ in range(args.rounds):
                bus = Bus(args.build, folder, f"commands{time.monotonic_ns()}", broker)
                try:
                    trips += round_trips(bus, 1000)
                finally:
                    bus.close()
            med, p99 = summary(trips)
            log(f"command round trip: median {med * 1e3:.2f} ms, p99 {p99 * 1e3:.2f} ms")
        finally:
            broker.close()
    load = open("/proc/loadavg").read().split()[:3]
    print(f"{args.rounds} rounds of {args.seconds:g} s each; load average at the end {' '.join(load)} "
          f"on {os.cpu_count()} cores. Lost: over all rounds.")
    print()
    print("| telegrams | lost at QoS 1 | line to console, median / p99 | gateway CPU a telegram "
          "| operator end CPU a telegram | broker CPU a telegram |")
    print("|---|---|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    print()
    print(f"A command's round trip, console to node and back, {len(trips):,} one after another: "
          f"median {med * 1e3:.2f} ms, p99 {p99 * 1e3:.2f} ms.")


if __name__ == "__main__":
    main()
