#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The console as a screen reader sees it, through AT-SPI (pyatspi, the
library Orca reads applications through).

    atspi_client.py PID tree             every control of the window, one a line
    atspi_client.py PID window           the window's title and size
    atspi_client.py PID wait-window      the same once the window is there (for bench/)
    atspi_client.py PID press NAME       the button of that design name pressed
    atspi_client.py PID text NAME        the text of the box of that design name
    atspi_client.py PID write NAME TEXT  TEXT written into that box, as a reader may
    atspi_client.py PID reads NAME COUNT the box's text read COUNT times: the
                                         median, 90th percentile and longest
                                         wait in ms (for bench/)

A control's design name is its accessible description. A tree line is
role, name, description, states, text and labelled-by, tab-separated;
states and labelled-by are comma-separated. Status 1 when the console's
window is not (yet) there, 2 when the control is not.
"""

import statistics
import sys
import time

import pyatspi


def find_window(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid and app.childCount > 0:
            return app[0]
    return None


def window(pid):
    frame = find_window(pid)
    if frame is None:
        sys.exit(1)
    return frame


def wait_window(pid):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        frame = find_window(pid)
        if frame is not None:
            return frame
        time.sleep(0.005)
    sys.exit(1)


def control(frame, name):
    for child in frame:
        if child.description == name:
            return child
    print(f"no control {name}", file=sys.stderr)
    sys.exit(2)


def text_of(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, text.characterCount)


def labelled_by(accessible):
    names = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).description for i in range(relation.getNTargets())]
    return ",".join(names)


def tree(frame):
    for child in frame:
        states = ",".join(sorted(pyatspi.stateToString(s) for s in child.getState().getStates()))
        fields = [child.getRoleName(), child.name, child.description, states, text_of(child), labelled_by(child)]
        print("\t".join(f.replace("\t", " ").replace("\n", " ") for f in fields))


def write(box, text):
    try:
        editable = box.queryEditableText()
    except NotImplementedError:
        print("refused: no editable text")
        return
    print("written" if editable.setTextContents(text) else "refused")


def reads(box, count):
    text = box.queryText()
    waits = []
    for _ in range(count):
        start = time.monotonic()
        text.getText(0, -1)
        waits.append(1000 * (time.monotonic() - start))
    waits.sort()
    print(f"{statistics.median(waits):.2f}\t{waits[int(0.9 * (count - 1))]:.2f}\t{waits[-1]:.2f}")


def main():
    pid, command, *rest = sys.argv[1:]
    frame = wait_window(int(pid)) if command == "wait-window" else window(int(pid))
    if command == "tree":
        tree(frame)
    elif command in ("window", "wait-window"):
        extents = frame.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        print(f"{frame.name}\t{extents.width}\t{extents.height}")
    elif command == "press":
        control(frame, rest[0]).queryAction().doAction(0)
    elif command == "text":
        print(text_of(control(frame, rest[0])))
    elif command == "write":
        write(control(frame, rest[0]), rest[1])
    elif command == "reads":
        reads(control(frame, rest[0]), int(rest[1]))


if __name__ == "__main__":
    main()
