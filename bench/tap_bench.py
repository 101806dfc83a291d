#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""ostrel-tap between two ends of a pseudo-terminal line, beside socat doing
the same relay without recording, and beside the bare pseudo-terminal:

    python3 bench/tap_bench.py BUILD [--seconds S]

1. Throughput: bytes a second from the device's end to the console's end,
   4 KiB writes as fast as the relay takes them.
2. Latency at 1,000 telegrams a second, each way: from the write of a
   telegram at one end to its last byte read at the other; median and 99th
   percentile, and what the relay adds to the bare pseudo-terminal.
3. CPU of the relay at 1,000 and 10,000 telegrams a second from the device,
   user + system from /proc/PID/stat, % of one core.

The tap records to a pcapng file in a temporary folder (and, where said,
prints its text lines to /dev/null); socat records nothing. A Markdown table
goes to standard output, one line per step to standard error.
"""

import argparse
import contextlib
import os
import pty
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import tty

from process_figures import cpu_seconds, log


def telegram(n, dest=1, src=4, cmd=20):
    body = [0x55, dest, src, cmd, (n >> 24) & 0xFF, (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF]
    chk = 0
    for b in body:
        chk ^= b
    return bytes(body + [chk])


def raw(fd):
    tty.setraw(fd)
    return fd


class Line:
    """The device's end (a pty master the bench writes) and the console's end
    (what the console would open): straight, through ostrel-tap, or through
    socat."""

    def __init__(self, kind, build, folder, text=False):
        self.kind = kind
        self.process = None
        self.device_master, device_slave = pty.openpty()
        raw(device_slave)
        self.device_name = os.ttyname(device_slave)
        self.keep = device_slave
        link = os.path.join(folder, "COM1")
        if kind == "pty":
            self.console = os.dup(device_slave)
            self.device = self.device_master
            return
        if kind == "tap":
            args = [os.path.join(build, "ostrel-tap"), "--link", link, "--pcapng", os.path.join(folder, "line.pcapng")]
            if text:
                args.append("--text")
            args.append(self.device_name)
            self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        else:
            self.process = subprocess.Popen(
                ["socat", f"PTY,link={link},raw,echo=0", f"OPEN:{self.device_name},raw,echo=0"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 5
        while not os.path.exists(link):
            if time.monotonic() > deadline:
                raise RuntimeError(f"{kind} published no link")
            time.sleep(0.01)
        time.sleep(0.1)
        self.console = raw(os.open(link, os.O_RDWR | os.O_NOCTTY))
        self.device = self.device_master

    def close(self):
        if self.process:
            self.process.terminate()
            self.process.wait(5)
        for fd in (self.console, self.device_master, self.keep):
            with contextlib.suppress(OSError):
                os.close(fd)


def throughput(line, seconds):
    """Bytes a second from the device's end to the console's."""
    chunk = bytes(range(256)) * 16
    os.set_blocking(line.device, False)
    received = 0
    start = time.monotonic()
    end = start + seconds
    while time.monotonic() < end:
        r, w, _ = select.select([line.console], [line.device], [], 0.1)
        if w:
            with contextlib.suppress(BlockingIOError):
                os.write(line.device, chunk)
        if r:
            received += len(os.read(line.console, 65536))
    return received / (time.monotonic() - start)


def latencies(sender, receiver, rate, seconds):
    """Seconds from each telegram's write to its last byte read."""
    period = 1.0 / rate
    count = int(rate * seconds)
    sent = {}
    got = []
    pending = b""
    start = time.monotonic() + 0.05
    n = 0
    deadline = start + seconds + 2
    while (n < count or len(got) < n) and time.monotonic() < deadline:
        now = time.monotonic()
        if n < count and now >= start + n * period:
            sent[n] = time.monotonic()
            os.write(sender, telegram(n))
            n += 1
            continue
        wait = max(0.0, start + n * period - now) if n < count else 0.1
        r, _, _ = select.select([receiver], [], [], wait)
        if not r:
            continue
        pending += os.read(receiver, 4096)
        arrived = time.monotonic()
        while len(pending) >= 9:
            t, pending = pending[:9], pending[9:]
            seq = int.from_bytes(t[4:8], "big")
            got.append(arrived - sent[seq])
    return got


def summary(values):
    values = sorted(values)
    return statistics.median(values), values[int(len(values) * 0.99) - 1]


def flood_cpu(line, rate, seconds):
    """The relay's CPU while the device sends rate telegrams a second."""
    period = 1.0 / rate
    batch = max(1, rate // 1000)  # a write a millisecond, as a USB adapter hands them over
    os.set_blocking(line.device, False)
    os.set_blocking(line.console, False)
    before = cpu_seconds(line.process.pid)
    start = time.monotonic()
    n = 0
    while time.monotonic() - start < seconds:
        due = int((time.monotonic() - start) / period)
        while n < due:
            data = b"".join(telegram(n + i) for i in range(min(batch, due - n)))
            with contextlib.suppress(BlockingIOError):
                os.write(line.device, data)
            n += min(batch, due - n)
        with contextlib.suppress(BlockingIOError):
            while os.read(line.console, 65536):
                pass
        time.sleep(0.0005)
    used = cpu_seconds(line.process.pid) - before
    return 100 * used / (time.monotonic() - start)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    if not shutil.which("socat"):
        sys.exit("tap_bench.py: socat is needed as the peer (utils/setup.sh bench)")
    rows = []

    def run(kind, measure, text=False):
        with tempfile.TemporaryDirectory() as folder:
            line = Line(kind, args.build, folder, text)
            try:
                return measure(line)
            finally:
                line.close()

    through = {k: run(k, lambda l: throughput(l, args.seconds)) for k in ("pty", "tap", "socat")}
    for k, v in through.items():
        log(f"throughput {k}: {v / 1e6:.1f} MB/s")
    rows.append(("bytes forwarded a second, device to console",
                 *(f"{through[k] / 1e6:.1f} MB/s" for k in ("pty", "tap", "socat"))))

    for way, (src, dst) in (("device to console", ("device", "console")), ("console to device", ("console", "device"))):
        lat = {k: summary(run(k, lambda l: latencies(getattr(l, src), getattr(l, dst), 1000, args.seconds)))
               for k in ("pty", "tap", "socat")}
        for k, (med, p99) in lat.items():
            log(f"latency {way} {k}: median {med * 1e6:.0f} µs, p99 {p99 * 1e6:.0f} µs")
        rows.append((f"latency {way} at 1,000/s, median", *(f"{lat[k][0] * 1e6:.0f} µs" for k in ("pty", "tap", "socat"))))
        rows.append((f"latency {way} at 1,000/s, p99", *(f"{lat[k][1] * 1e6:.0f} µs" for k in ("pty", "tap", "socat"))))
        rows.append((f"added by the relay, {way}: median / p99", "",
                     *(f"{(lat[k][0] - lat['pty'][0]) * 1e6:.0f} / {(lat[k][1] - lat['pty'][1]) * 1e6:.0f} µs"
                       for k in ("tap", "socat"))))

    for rate in (1000, 10000):
        tap = run("tap", lambda l: flood_cpu(l, rate, args.seconds))
        text = run("tap", lambda l: flood_cpu(l, rate, args.seconds), text=True)
        socat = run("socat", lambda l: flood_cpu(l, rate, args.seconds))
        log(f"cpu at {rate}/s: tap {tap:.1f} %, tap --text {text:.1f} %, socat {socat:.1f} %")
        rows.append((f"CPU at {rate:,}/s (tap: pcapng / pcapng and --text)", "", f"{tap:.1f} % / {text:.1f} %",
                     f"{socat:.1f} %"))

    print("| measurement | bare pty | ostrel-tap | socat |")
    print("|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")


if __name__ == "__main__":
    main()
