#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""When the pixels of one rectangle of a window change on the X server.

    python3 bench/screen_watch.py DISPLAY WINDOW X Y WIDTH HEIGHT

A client of its own beside the program: it asks the X server (DAMAGE
extension) to tell it of every drawing into the window, and for each one
that touches the rectangle it reads the rectangle's pixels back; when they
differ from what it read last, it prints the time the drawing was told, in
seconds of the monotonic clock (the one time.monotonic and
std::chrono::steady_clock read), one line each, until it is ended. The time
is when the server had drawn the pixels, not when a program set a box's
text: a frame's paint and its way to the server are in it.
"""

import sys
import time

from Xlib import X, display as xdisplay
from Xlib.ext import damage


def main():
    name, window_id, *place = sys.argv[1:]
    x, y, width, height = (int(v) for v in place)
    connection = xdisplay.Display(name)
    window = connection.create_resource_object("window", int(window_id, 0))
    # The extension takes no other request before this one.
    connection.damage_query_version()
    # One event for every drawing request, with its rectangle; nothing to
    # acknowledge between them.
    window.damage_create(damage.DamageReportRawRectangles)
    connection.flush()

    def pixels():
        return window.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data

    last = pixels()
    print("ready", flush=True)
    while True:
        event = connection.next_event()
        told = time.monotonic()
        if event.type != connection.extension_event.DamageNotify:
            continue
        area = event.area
        if area.x >= x + width or area.x + area.width <= x or area.y >= y + height or area.y + area.height <= y:
            continue
        now = pixels()
        if now != last:
            last = now
            print(f"{told:.6f}", flush=True)


if __name__ == "__main__":
    main()
