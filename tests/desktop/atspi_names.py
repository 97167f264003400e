#!/usr/bin/env python3
"""Starts the tool with accessibility on and reads its AT-SPI tree: every
visible control must be there under its accessible name and role, with the
description a person is helped by. The three indicators are named by their
text and found by their description. Run inside an X server and a D-Bus
session (tools/ci.d/50-a11y.sh).

usage: atspi_names.py /path/to/encoder-config
"""
import os
import signal
import subprocess
import sys
import time

import pyatspi

# control -> accessible name; the hidden Label12, Combo7 and Command5 are not shown.
EXPECTED = {
    "Label1": "端口号", "Label2": "通讯波特率", "Label3": "通讯协议", "Label4": "计圈模式",
    "Label5": "工作模式", "Label6": "旋转方向", "Label7": "通讯地址", "Label8": "循环值",
    "Label9": "往复值", "Label10": "每圈分辨率", "Label11": "校验位", "Label13": "电流上限",
    "Label14": "电流下限", "Label15": "上限位置", "Label16": "下限位置", "Label17": "当前位置",
    "Label18": "", "Label19": "Fail", "Label20": "",
    "Text1": "通讯地址", "Text2": "循环值", "Text3": "往复值", "Text4": "每圈分辨率",
    "Text5": "电流上限", "Text6": "电流下限", "Text7": "上限位置", "Text8": "下限位置",
    "Text9": "置位值", "Text10": "当前位置",
    "Combo1": "端口号", "Combo2": "通讯波特率", "Combo3": "通讯协议", "Combo4": "计圈模式",
    "Combo5": "工作模式", "Combo6": "旋转方向", "Combo8": "校验位",
    "Command1": "打开串口", "Command2": "读取参数", "Command3": "保存配置", "Command4": "置位",
}
# control -> accessible description, where there is one.
R16, R31 = "0 到 65535", "0 到 2147483647"
DESCRIPTIONS = {
    "Label18": "状态", "Label19": "检测结果", "Label20": "版本",
    "Text1": R16, "Text2": R31, "Text3": R31, "Text4": R16, "Text5": R16, "Text6": R16,
    "Text7": R31, "Text8": R31, "Text9": R31,
}
INDICATORS = ("Label18", "Label19", "Label20")
ROLES = {
    "Label": pyatspi.ROLE_LABEL,
    "Text": pyatspi.ROLE_TEXT,
    "Combo": pyatspi.ROLE_COMBO_BOX,
    "Command": pyatspi.ROLE_PUSH_BUTTON,
}
APP_NAME = "encoder-config"
DEADLINE_S = 60


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APP_NAME:
            return app
    return None


def walk(node, depth=0):
    if node is None or depth > 8:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def role_of(control):
    return ROLES[control.rstrip("0123456789")]


def controls(app):
    """control -> (name, role, showing, description); found by role and name,
    the indicators, whose name is their changing text, by their description"""
    by_name = {(role_of(c), n): c for c, n in EXPECTED.items() if c not in INDICATORS}
    by_description = {DESCRIPTIONS[c]: c for c in INDICATORS}
    found = {}
    for node in walk(app):
        role = node.getRole()
        control = by_name.get((role, node.name))
        if role == pyatspi.ROLE_LABEL and node.description in by_description:
            control = by_description[node.description]
        if control is not None and control not in found:
            found[control] = (node.name, role,
                              node.getState().contains(pyatspi.STATE_SHOWING),
                              node.description)
    return found


def main():
    tool = sys.argv[1]
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    env.pop("QT_QPA_PLATFORM", None)  # a real X window, not offscreen
    proc = subprocess.Popen([tool], env=env)
    try:
        deadline = time.monotonic() + DEADLINE_S
        found = {}
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                print(f"atspi: the tool exited early with {proc.returncode}", file=sys.stderr)
                return 1
            try:
                app = find_app()
                found = controls(app) if app is not None else {}
            except Exception as e:  # the tree is still being built
                print(f"atspi: retrying after {e!r}", file=sys.stderr)
                found = {}
            if len(found) == len(EXPECTED):
                break
            time.sleep(0.5)

        failures = []
        for control, name in EXPECTED.items():
            if control not in found:
                failures.append(f"{control}: not in the accessibility tree")
                continue
            got, role, showing, description = found[control]
            if got != name:
                failures.append(f"{control}: name {got!r}, expected {name!r}")
            if role != role_of(control):
                failures.append(f"{control}: role {role}, expected {role_of(control)}")
            if description != DESCRIPTIONS.get(control, ""):
                failures.append(f"{control}: description {description!r}, "
                                f"expected {DESCRIPTIONS.get(control, '')!r}")
            if not showing:
                failures.append(f"{control}: not showing")
        for f in failures:
            print("atspi: " + f, file=sys.stderr)
        if failures:
            return 1
        print(f"atspi: {len(EXPECTED)} controls found by name")
        return 0
    finally:
        if proc.poll() is None:
            os.kill(proc.pid, signal.SIGTERM)
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.kill(proc.pid, signal.SIGKILL)
                proc.wait()


if __name__ == "__main__":
    sys.exit(main())
