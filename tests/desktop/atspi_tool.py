"""What the AT-SPI checks share: the tool started with accessibility on, its
controls found in the AT-SPI tree by the place each one has in the window
(names and descriptions are what the checks look at, so they cannot be what
finds a control), events pumped, and every process ended by its pid.

Run inside an X server and a D-Bus session (tools/ci.d/50-a11y.sh).
"""
import os
import select
import signal
import subprocess
import time

import pyatspi
from gi.repository import GLib

APP_NAME = "encoder-config"

# Every visible control: its kind and its place in twips (left, top, width,
# height); 15 twips make one pixel. Label12, Combo7 and Command5 are hidden.
PLACES = {
    "Label1": ("Label", 360, 1320, 1215, 495),
    "Label2": ("Label", 3480, 2160, 2415, 495),
    "Label3": ("Label", 3960, 3840, 1935, 495),
    "Label4": ("Label", 3960, 4680, 1935, 495),
    "Label5": ("Label", 3960, 5520, 1935, 495),
    "Label6": ("Label", 3960, 6360, 1935, 495),
    "Label7": ("Label", 3840, 1320, 1815, 495),
    "Label8": ("Label", 9480, 1320, 1575, 495),
    "Label9": ("Label", 9480, 2160, 1575, 495),
    "Label10": ("Label", 8640, 3000, 2415, 495),
    "Label11": ("Label", 4320, 3000, 1575, 495),
    "Label13": ("Label", 9000, 3840, 2055, 495),
    "Label14": ("Label", 9000, 4680, 1935, 495),
    "Label15": ("Label", 9000, 5520, 1815, 495),
    "Label16": ("Label", 9000, 6360, 1815, 495),
    "Label17": ("Label", 3720, 7440, 2175, 495),
    "Label18": ("Label", 360, 480, 7455, 495),
    "Label19": ("Label", 840, 5880, 1815, 495),
    "Label20": ("Label", 840, 5400, 1935, 375),
    "Text1": ("Text", 6240, 1320, 1695, 555),
    "Text2": ("Text", 11280, 1320, 2415, 555),
    "Text3": ("Text", 11280, 2160, 2415, 555),
    "Text4": ("Text", 11280, 3000, 2415, 555),
    "Text5": ("Text", 11280, 3840, 2415, 555),
    "Text6": ("Text", 11280, 4680, 2415, 555),
    "Text7": ("Text", 11280, 5520, 2415, 555),
    "Text8": ("Text", 11280, 6360, 2415, 555),
    "Text9": ("Text", 6240, 8400, 4335, 495),
    "Text10": ("Text", 6240, 7440, 4335, 555),
    "Combo1": ("Combo", 1680, 1320, 1575, 435),
    "Combo2": ("Combo", 6240, 2160, 1695, 555),
    "Combo3": ("Combo", 6240, 3840, 1695, 555),
    "Combo4": ("Combo", 6240, 4680, 1695, 555),
    "Combo5": ("Combo", 6240, 5520, 1695, 555),
    "Combo6": ("Combo", 6240, 6360, 1695, 555),
    "Combo8": ("Combo", 6240, 3000, 1695, 555),
    "Command1": ("Command", 840, 2160, 1935, 855),
    "Command2": ("Command", 840, 3360, 1935, 855),
    "Command3": ("Command", 840, 4560, 1935, 735),
    "Command4": ("Command", 3720, 8400, 1935, 615),
}
ROLES = {
    "Label": pyatspi.ROLE_LABEL,
    "Text": pyatspi.ROLE_TEXT,
    "Combo": pyatspi.ROLE_COMBO_BOX,
    "Command": pyatspi.ROLE_PUSH_BUTTON,
}


def log(line):
    print("atspi: " + line, flush=True)


def pixels(place):
    return tuple(v // 15 for v in place[1:])


def pump(seconds=0.0):
    """Delivers the events that have come in, for at least `seconds`."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.05)


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return (e.x, e.y, e.width, e.height)


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APP_NAME:
            return app
    return None


def window_of(app):
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.name.endswith("Ver2.2"):
            return w
    return None


# The form's size in pixels: the window holds it below its menu bar.
FORM_SIZE = (14655 // 15, 9345 // 15)


def form_of(window):
    """The form inside the window: the child of the form's own size."""
    for node in walk(window):
        if node is not None and extents(node)[2:] == FORM_SIZE and node is not window:
            return node
    return None


def menu_bar_of(window):
    for i in range(window.childCount):
        node = window.getChildAtIndex(i)
        if node is not None and node.getRole() == pyatspi.ROLE_MENU_BAR:
            return node
    return None


def menu_entries(window):
    """[(menu title, [entry names])] of the window's menu bar, closed menus
    included."""
    bar = menu_bar_of(window)
    if bar is None:
        return []
    out = []
    for i in range(bar.childCount):
        item = bar.getChildAtIndex(i)
        if item is None:
            continue
        entries = [n.name for n in walk(item)
                   if n is not item and n.getRole() in (pyatspi.ROLE_MENU_ITEM,
                                                         pyatspi.ROLE_CHECK_MENU_ITEM,
                                                         pyatspi.ROLE_RADIO_MENU_ITEM)
                   and n.name]
        out.append((item.name, entries))
    return out


def controls(window):
    """control -> its AT-SPI node, for every control of PLACES at its place
    in the form."""
    wanted = {(ROLES[kind], pixels(place)): control
              for control, place in PLACES.items() for kind in [place[0]]}
    form = form_of(window)
    if form is None:
        return {}
    fx, fy = extents(form)[:2]
    found = {}
    for i in range(form.childCount):
        node = form.getChildAtIndex(i)
        if node is None:
            continue
        x, y, w, h = extents(node)
        control = wanted.get((node.getRole(), (x - fx, y - fy, w, h)))
        if control is not None:
            found[control] = node
    return found


def dialogs(app):
    """The texts of every message box the tool shows."""
    out = []
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT):
            out.append(" / ".join(n.name for n in walk(w) if n.name))
    return out


def walk(node, depth=0):
    if node is None or depth > 8:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def text_of(node):
    t = node.queryText()
    return t.getText(0, t.characterCount)


def has_text(node):
    return "Text" in pyatspi.listInterfaces(node)


def edit_field(combo):
    """The editable text field inside a drop-down."""
    for i in range(combo.childCount):
        child = combo.getChildAtIndex(i)
        if child is not None and child.getRole() == pyatspi.ROLE_TEXT:
            return child
    return None


def do_action(node, name):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if name not in names:
        raise RuntimeError(f"no action {name!r}, only {names}")
    return action.doAction(names.index(name))


def wait_for(what, probe, deadline_s):
    """Calls probe() until it returns something true, pumping events meanwhile.
    Returns that, or None at the deadline (a loaded machine gets plenty)."""
    end = time.monotonic() + deadline_s
    while True:
        try:
            got = probe()
        except Exception as e:  # the tree is still being built
            got = None
            last = e
        else:
            last = None
        if got:
            return got
        if time.monotonic() >= end:
            log(f"gave up waiting for {what}" + (f" ({last!r})" if last else ""))
            return None
        pump(0.25)


def window_controls(proc):
    """The tool's application and the controls of its window found so far
    ({} while there is no window); stops the check if the tool has exited."""
    if proc.poll() is not None:
        raise SystemExit(f"atspi: the tool exited early with {proc.returncode}")
    app = find_app()
    window = window_of(app) if app is not None else None
    return app, (controls(window) if window is not None else {})


def wait_for_controls(proc, deadline_s):
    """Waits until every control of the window is in the tree: returns
    (app, controls), or None at the deadline."""
    def ready():
        app, found = window_controls(proc)
        return (app, found) if len(found) == len(PLACES) else None

    return wait_for("every control", ready, deadline_s)


def report(failures, success):
    """Logs every failure, or the success line when there is none; returns
    the exit status."""
    for f in failures:
        log(f)
    if failures:
        return 1
    log(success)
    return 0


def start_tool(path, args=()):
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    env.pop("QT_QPA_PLATFORM", None)  # a real X window, not offscreen
    return subprocess.Popen([path, *args], env=env)


def start_sim(path, args, deadline_s=30):
    """Starts the virtual encoder; returns (process, device path)."""
    proc = subprocess.Popen([path] + args, stdout=subprocess.PIPE, text=True)
    ready, _, _ = select.select([proc.stdout], [], [], deadline_s)
    device = proc.stdout.readline().strip() if ready else ""
    if not device:
        stop(proc)
        raise RuntimeError(f"encoder-sim {' '.join(args)} printed no device")
    return proc, device


def stop(proc):
    if proc is None or proc.poll() is not None:
        return
    os.kill(proc.pid, signal.SIGTERM)
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.kill(proc.pid, signal.SIGKILL)
        proc.wait()
