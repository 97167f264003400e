#!/usr/bin/env python3
"""Raises one of the tool's message boxes as an operator would (a port text
that names no port, then "打开串口") and reads the box through AT-SPI: its
text, and its button, which carries Qt's own text in the window's language
("确定", not "OK"). The button's action dismisses it. Run inside an X server
and a D-Bus session (tools/ci.d/50-a11y.sh).

usage: atspi_box.py /path/to/encoder-config
"""
import sys

import pyatspi

import atspi_tool as at

DEADLINE_S = 60
TEXT = "串口错误"
BUTTON = "确定"


def box_of(app):
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT):
            return w
    return None


def run(proc):
    got = at.wait_for_controls(proc, DEADLINE_S)
    if got is None:
        return ["the window's controls are not all in the accessibility tree"]
    app, found = got
    field = at.edit_field(found["Combo1"])
    if field is None or not field.queryEditableText().setTextContents("COM0"):
        return ["Combo1 took no text"]
    at.wait_for("the port text", lambda: at.text_of(field) == "COM0", DEADLINE_S)
    at.do_action(found["Command1"], "Press")
    box = at.wait_for("the message box", lambda: box_of(app), DEADLINE_S)
    if box is None:
        return ["no message box"]
    texts = [n.name for n in at.walk(box) if n.name]
    buttons = [n for n in at.walk(box) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    failures = []
    if not any(TEXT in t for t in texts):
        failures.append(f"the box says {texts}, not {TEXT!r}")
    names = [b.name for b in buttons]
    if names != [BUTTON]:
        return failures + [f"the box's buttons read {names}, expected [{BUTTON!r}]"]
    at.log(f"the box {TEXT!r} has one button, {names[0]!r}")
    at.do_action(buttons[0], "Press")
    if at.wait_for("the box to close", lambda: box_of(app) is None, DEADLINE_S) is None:
        failures.append(f"pressing {BUTTON!r} left the box open")
    return failures


def main():
    proc = at.start_tool(sys.argv[1])
    try:
        failures = run(proc)
    finally:
        at.stop(proc)
    return at.report(failures, f"a message box read through AT-SPI, its button {BUTTON!r}")


if __name__ == "__main__":
    sys.exit(main())
