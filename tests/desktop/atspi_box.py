#!/usr/bin/env python3
"""Raises one of the tool's message boxes as an operator would (a port text
that names no port, then "打开串口") and reads the box through AT-SPI: its
text, and its button, which carries Qt's own text in the window's language
("确定", not "OK"). The button's action dismisses it. Run inside an X server
and a D-Bus session (tools/ci.d/50-a11y.sh).

Then 工具 > 搜索编码器 on that port text: the search's progress goes, and
its box says that no encoder was found on COM0, and why.

usage: atspi_box.py /path/to/encoder-config
"""
import sys

import pyatspi

import atspi_tool as at

DEADLINE_S = 60
TEXT = "串口错误"
BUTTON = "确定"
SEARCH = "搜索编码器(S)…"
SEARCH_TEXT = "在 COM0 上没有找到编码器"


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
    return failures + search_box(app)


def search_box(app):
    """工具 > 搜索编码器 through AT-SPI on the port text COM0, which no port
    has: the search ends in a box that names the port and why."""
    window = at.window_of(app)
    bar = at.menu_bar_of(window) if window is not None else None
    entry = next((n for n in at.walk(bar) if n.name == SEARCH), None) if bar else None
    if entry is None:
        return [f"no menu entry {SEARCH!r}"]
    action = entry.queryAction()
    action.doAction(0)

    def search_result():
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None and w.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT) and \
                    any(SEARCH_TEXT in (n.name or "") for n in at.walk(w)):
                return w
        return None

    # The progress dialog goes before the box comes.
    def progress_shown():
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None and w.getState().contains(pyatspi.STATE_SHOWING) and \
                    any("正在 COM0 上" in (n.name or "") for n in at.walk(w)):
                return True
        return False

    box = at.wait_for("the search's box", search_result, DEADLINE_S)
    if box is None:
        return [f"no box {SEARCH_TEXT!r} after {SEARCH!r}; the tool shows {at.dialogs(app)}, "
                f"the entry's actions {[action.getName(i) for i in range(action.nActions)]}"]
    texts = [n.name for n in at.walk(box) if n.name]
    at.log(f"the search's box reads {texts}")
    if progress_shown():
        return ["the search's progress is still shown beside its box"]
    buttons = [n for n in at.walk(box) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    if [b.name for b in buttons] != [BUTTON]:
        return [f"the search's box has the buttons {[b.name for b in buttons]}"]
    at.do_action(buttons[0], "Press")
    return []


def main():
    proc = at.start_tool(sys.argv[1])
    try:
        failures = run(proc)
    finally:
        at.stop(proc)
    return at.report(failures, f"a message box read through AT-SPI, its button {BUTTON!r}")


if __name__ == "__main__":
    sys.exit(main())
