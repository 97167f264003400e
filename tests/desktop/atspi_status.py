#!/usr/bin/env python3
"""Connects the tool to virtual encoders through AT-SPI alone, as a screen
reader user would: the port typed into the port field through its editable
text, "打开串口" pressed through its action. Then reads, through AT-SPI, what
the status line, the pass or fail indicator, the version indicator and the
position field say, and checks that it is what the window shows for that
encoder, and that each change was announced. Run inside an X server and a
D-Bus session (tools/ci.d/50-a11y.sh).

usage: atspi_status.py /path/to/encoder-config /path/to/encoder-sim
"""
import os
import signal
import sys
import tempfile

import pyatspi

import atspi_tool as at

# Encoders one after another on the same window: what each one holds, and what
# the window then shows.
ENCODERS = [
    {"check": "pass", "version": 34, "position": 123456,
     "shows": {"Label18": "配置参数读取成功", "Label19": "Pass", "Label20": "Ver0034",
               "Text10": "123456"}},
    {"check": "fail", "version": 12345, "position": 2000000000,
     "shows": {"Label18": "配置参数读取成功", "Label19": "Fail", "Label20": "Ver12345",
               "Text10": "2000000000"}},
    # It carries out no write and answers none: the window says so.
    {"check": "pass", "version": 7, "position": 5, "drop_writes": True,
     "shows": {"Label18": "配置参数读取成功", "Label19": "Pass", "Label20": "Ver0007",
               "Text10": "5"}},
    # It refuses the configuration write with an exception: the window says so.
    {"check": "fail", "version": 8, "position": 6, "refuse_write": True,
     "shows": {"Label18": "配置参数读取成功", "Label19": "Fail", "Label20": "Ver0008",
               "Text10": "6"}},
]
# The status after a save, and after a preset, that no acknowledgement answered.
UNANSWERED = [("Command3", "保存配置无应答"), ("Command4", "置位无应答")]
# The status after a save the encoder refused.
REFUSED = [("Command3", "保存配置被拒绝")]
# The descriptions of the check, the version and the position once the port
# is closed: what they show is no longer current.
STALE_AFTER_CLOSE = {"Label19": "检测结果未更新", "Label20": "版本未更新", "Text10": "位置未更新"}
CLOSED = "串口关闭"
# Text10's description while no position answer has come for a second.
STALE = "位置未更新"
# Connecting takes well under a second; a loaded machine gets far longer.
DEADLINE_S = 60


class Announcements:
    """Name and text changes the tool announced, by the node they came from."""

    def __init__(self):
        self.names = {}
        self.texts = {}
        pyatspi.Registry.registerEventListener(
            self.on_event, "object:property-change:accessible-name", "object:text-changed")

    def on_event(self, event):
        try:
            path = event.source.path
            if event.type.startswith("object:property-change:accessible-name"):
                # The event brings the new name into the node's cache.
                self.names.setdefault(path, []).append(event.source.name)
            elif event.type.startswith("object:text-changed:insert"):
                self.texts.setdefault(path, []).append(str(event.any_data))
        except Exception:  # a node that went away meanwhile
            pass

    def clear(self):
        self.names.clear()
        self.texts.clear()

    def heard(self, node, text):
        said = self.texts if at.has_text(node) else self.names
        return text in said.get(node.path, [])


def said(node):
    """What a screen reader reads for the control: a text field's text, a
    label's name (and its text too, where the toolkit offers it)."""
    if node.getRole() == pyatspi.ROLE_LABEL:
        if at.has_text(node) and at.text_of(node) != node.name:
            return f"name {node.name!r} but text {at.text_of(node)!r}"
        return node.name
    return at.text_of(node)


def connect(found, device):
    field = at.edit_field(found["Combo1"])
    if field is None:
        return "Combo1 has no editable text field"
    if not field.queryEditableText().setTextContents(device):
        return "Combo1 refused the device path"
    if at.wait_for("the port field", lambda: at.text_of(field) == device, DEADLINE_S) is None:
        return f"Combo1 reads {at.text_of(field)!r}, not {device!r}"
    at.do_action(found["Command1"], "Press")
    return None


def differences(found, shows):
    return [f"{c}: {said(found[c])!r}, expected {t!r}"
            for c, t in shows.items() if said(found[c]) != t]


def wait_shows(app, found, shows):
    """Waits until every control says what it should, or a message box opens;
    returns what is still wrong."""
    problems = []

    def settled():
        boxes = at.dialogs(app)
        problems[:] = (["message box: " + b for b in boxes] if boxes
                       else differences(found, shows))
        return bool(boxes) or not problems

    if at.wait_for(", ".join(shows.values()), settled, DEADLINE_S) is None and not problems:
        problems[:] = differences(found, shows)
    return problems


def stale_position(encoder, text10):
    """The encoder stops answering (stopped, its line still open): the
    position field's description says the number is stale; it answers again:
    the description is gone."""
    failures = []
    os.kill(encoder.pid, signal.SIGSTOP)
    try:
        if at.wait_for("the stale position", lambda: text10.description == STALE,
                       DEADLINE_S) is None:
            failures.append(f"Text10: description {text10.description!r} with no answers, "
                            f"expected {STALE!r}")
    finally:
        os.kill(encoder.pid, signal.SIGCONT)
    if at.wait_for("the position answered again", lambda: text10.description == "",
                   DEADLINE_S) is None:
        failures.append(f"Text10: description {text10.description!r} once answered again")
    if not failures:
        at.log(f"Text10: described {STALE!r} while unanswered, and no more once answered")
    return failures


def write_results(found, heard, presses):
    """Presses each button, on an encoder that answers no write or refuses
    one: the status line says what became of each, and is heard saying it."""
    failures = []
    for button, text in presses:
        at.do_action(found[button], "Press")
        if at.wait_for(text, lambda: said(found["Label18"]) == text, DEADLINE_S) is None:
            failures.append(f"{button}: Label18 says {said(found['Label18'])!r}, not {text!r}")
        elif at.wait_for("the announcement", lambda: heard.heard(found["Label18"], text),
                         DEADLINE_S) is None:
            failures.append(f"{button}: Label18 changed to {text!r} unannounced")
    if not failures:
        at.log("writes: " + ", ".join(repr(t) for _, t in presses))
    return failures


def stale_after_close(found):
    def wrong():
        return [f"{c}: description {found[c].description!r}, expected {d!r}"
                for c, d in STALE_AFTER_CLOSE.items() if found[c].description != d]
    at.wait_for("the stale descriptions", lambda: not wrong(), DEADLINE_S)
    return wrong()


def run(tool, sim, work):
    heard = Announcements()
    proc = at.start_tool(tool)
    encoder = None
    failures = []
    try:
        got = at.wait_for_controls(proc, DEADLINE_S)
        if got is None:
            return ["the window's controls are not all in the accessibility tree"]
        app, found = got

        for n, e in enumerate(ENCODERS, 1):
            registers = os.path.join(work, f"encoder{n}")
            with open(registers, "w") as f:
                f.write(f"0x15 {e['position'] >> 16}\n0x16 {e['position'] & 0xFFFF}\n")
            encoder, device = at.start_sim(sim, [
                "--registers", registers, "--step", "0", "--check", e["check"],
                "--device-version", str(e["version"])]
                + (["--drop-writes"] if e.get("drop_writes") else [])
                + (["--refuse-write"] if e.get("refuse_write") else []))
            at.pump()
            heard.clear()
            problem = connect(found, device)
            if problem:
                return [f"encoder {n}: {problem}"]
            diff = wait_shows(app, found, e["shows"])
            failures += [f"encoder {n}: {d}" for d in diff]
            if diff:
                return failures
            def unheard():
                return [c for c, t in e["shows"].items() if not heard.heard(found[c], t)]
            at.wait_for("the announcements", lambda: not unheard(), DEADLINE_S)
            failures += [f"encoder {n}: {c} changed to {e['shows'][c]!r} unannounced"
                         for c in unheard()]
            at.log(f"encoder {n}: " + ", ".join(f"{c} {t!r}" for c, t in e["shows"].items()))

            if n == 1:
                failures += stale_position(encoder, found["Text10"])
            if e.get("drop_writes"):
                failures += write_results(found, heard, UNANSWERED)
            if e.get("refuse_write"):
                failures += write_results(found, heard, REFUSED)

            # Closed again, the window keeps what the encoder showed.
            at.do_action(found["Command1"], "Press")
            closed = dict(e["shows"], Label18=CLOSED)
            failures += [f"encoder {n}, closed: {d}" for d in wait_shows(app, found, closed)]
            failures += [f"encoder {n}, closed: {d}" for d in stale_after_close(found)]
            at.stop(encoder)
            encoder = None
        return failures
    finally:
        at.stop(encoder)
        at.stop(proc)


def main():
    with tempfile.TemporaryDirectory() as work:
        failures = run(sys.argv[1], sys.argv[2], work)
    return at.report(
        failures, f"the status texts of {len(ENCODERS)} connected encoders read through AT-SPI")


if __name__ == "__main__":
    sys.exit(main())
