#!/usr/bin/env python3
"""Connects the tool to a virtual encoder whose position moves, opens the live
position view with its keyboard shortcut (Ctrl+L), and reads the view through
AT-SPI: every readout says what the view shows (the count, counts per second,
rising, turns, minimum and maximum), the controls are named, and the plot
describes its axes. Then opens the record of changes (Ctrl+R, typed in the position view) and reads its
captions, controls and count the same way. Run inside an X server and a D-Bus
session (tools/ci.d/50-a11y.sh).

usage: atspi_view.py /path/to/encoder-config /path/to/encoder-sim
"""
import re
import subprocess
import sys

import pyatspi

import atspi_status as status
import atspi_tool as at

TITLE = "位置曲线"
STEP = 500  # counts a second
# What a readout reads, as a pattern; each must be read by one label.
READOUTS = {
    "count": r"当前计数 (\d+)",
    "rate": r"速度 (-?\d+\.\d) 计数/秒",
    "direction": r"方向 增加",
    "turns": r"圈数 \d+\.\d{3}",
    "min": r"最小 \d+",
    "max": r"最大 \d+",
    "cursor": r"光标：指向曲线读出时间和计数",
}
# The controls, by the text each one shows: buttons, the check box, the two
# bounds of the manual range; the span's drop-down reads the span it shows.
CONTROLS = {"导出 CSV", "导出 PNG", "暂停", "自动量程", "下限", "上限", "1 分钟"}
CONTROL_ROLES = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
                 pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON}
# The captions beside them.
CAPTIONS = {"时间跨度", "下限", "上限"}
PLOT = r"时间 -60 秒到 0 秒，计数 \d+ 到 \d+"
RECORD_TITLE = "通讯记录"
RECORD_LABELS = {"端口", "从", "到"}
RECORD_CONTROLS = {"按日期", "刷新", "导出 CSV", "通讯记录"}
RECORD_COUNT = r"显示 \d+ 条，共 \d+ 条"
DEADLINE_S = 60


def view_of(app, title=TITLE):
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.name == title:
            return w
    return None


def press_shortcut(proc, keys="ctrl+l"):
    """Ctrl+L (or `keys`) on the form, as a person types it: the form focused
    by a click on its status line, then the keys."""
    found = subprocess.run(
        ["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(proc.pid),
         "--name", r"Ver2\.2"], capture_output=True, text=True, timeout=20)
    wid = found.stdout.split()[0] if found.stdout.split() else ""
    if not wid:
        return "the form's X window was not found"
    subprocess.run(["xdotool", "mousemove", "--window", wid, "300", "40", "click", "1"],
                   check=True, timeout=20)
    subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True, timeout=20)
    return None


def readouts(view):
    """readout -> the match of the label that reads it."""
    names = [n.name for n in at.walk(view) if n.getRole() == pyatspi.ROLE_LABEL]
    got = {}
    for key, pattern in READOUTS.items():
        for name in names:
            m = re.fullmatch(pattern, name)
            if m:
                got[key] = m
    return got


def run(tool, sim):
    proc = at.start_tool(tool)
    encoder = None
    try:
        got = at.wait_for_controls(proc, DEADLINE_S)
        if got is None:
            return ["the window's controls are not all in the accessibility tree"]
        app, found = got
        encoder, device = at.start_sim(sim, ["--step", str(STEP)])
        problem = status.connect(found, device)
        if problem:
            return [problem]
        if at.wait_for("the connect", lambda: at.text_of(found["Text10"]) != "0"
                       and found["Label20"].name.startswith("Ver"), DEADLINE_S) is None:
            return ["the window did not connect"]
        problem = press_shortcut(proc)
        if problem:
            return [problem]
        view = at.wait_for("the view", lambda: view_of(app), DEADLINE_S)
        if view is None:
            return [f"no window {TITLE!r} after Ctrl+L"]

        failures = []
        read = at.wait_for("every readout", lambda: (lambda r: r if len(r) == len(READOUTS)
                                                     else None)(readouts(view)), DEADLINE_S)
        read = read or readouts(view)
        for key, pattern in READOUTS.items():
            if key not in read:
                names = sorted(n.name for n in at.walk(view)
                               if n.getRole() == pyatspi.ROLE_LABEL)
                failures.append(f"no label reads {pattern!r}; the labels read {names}")
        if "rate" in read and abs(float(read["rate"].group(1)) - STEP) > STEP * 0.5:
            failures.append(f"the rate reads {read['rate'].group(0)!r} at {STEP} counts a second")
        if "count" in read:
            shown, field = int(read["count"].group(1)), int(at.text_of(found["Text10"]))
            if abs(field - shown) > STEP * 5:
                failures.append(f"the count reads {shown}, the form's field {field}")
        for label in (n for n in at.walk(view) if n.getRole() == pyatspi.ROLE_LABEL):
            if at.has_text(label) and at.text_of(label) != label.name:
                failures.append(f"a label named {label.name!r} shows {at.text_of(label)!r}")

        have = {n.name for n in at.walk(view) if n.getRole() in CONTROL_ROLES}
        failures += [f"no control named {name!r} (have {sorted(have)})"
                     for name in sorted(CONTROLS - have)]
        labels = {n.name for n in at.walk(view) if n.getRole() == pyatspi.ROLE_LABEL}
        failures += [f"no label reads {name!r}" for name in sorted(CAPTIONS - labels)]
        plots = [n for n in at.walk(view) if n.name == TITLE and n is not view]
        if not plots or not re.fullmatch(PLOT, plots[0].description):
            failures.append("the plot: " + (f"description {plots[0].description!r}" if plots
                                            else "not in the tree"))
        if not failures:
            at.log("the view's readouts: " + ", ".join(m.group(0) for m in read.values()))
        return failures + record_view(proc, app)
    finally:
        at.stop(encoder)
        at.stop(proc)


def record_view(proc, app):
    """The record of changes, opened with Ctrl+R: its captions, its controls
    and the count of its lines read through AT-SPI."""
    # Typed where the focus is now, the position view: the tools' keys work
    # from every window of the program.
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+r"], check=True, timeout=20)
    problem = None
    if problem:
        return [problem]
    view = at.wait_for("the record", lambda: view_of(app, RECORD_TITLE), DEADLINE_S)
    if view is None:
        return [f"no window {RECORD_TITLE!r} after Ctrl+R"]
    labels = {n.name for n in at.walk(view) if n.getRole() == pyatspi.ROLE_LABEL}
    controls = {n.name for n in at.walk(view) if n.getRole() != pyatspi.ROLE_LABEL}
    failures = [f"the record: no label reads {name!r}" for name in sorted(RECORD_LABELS - labels)]
    failures += [f"the record: no control named {name!r}"
                 for name in sorted(RECORD_CONTROLS - controls)]
    if not any(re.fullmatch(RECORD_COUNT, name) for name in labels):
        failures.append(f"the record: no label reads {RECORD_COUNT!r}; the labels read {sorted(labels)}")
    if not failures:
        at.log("the record's captions and controls: " + ", ".join(sorted(RECORD_LABELS | RECORD_CONTROLS)))
    return failures


def main():
    return at.report(run(sys.argv[1], sys.argv[2]),
                     "the live view's readouts and controls read through AT-SPI")


if __name__ == "__main__":
    sys.exit(main())
