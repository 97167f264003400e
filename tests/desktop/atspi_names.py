#!/usr/bin/env python3
"""Starts the tool with accessibility on and reads its AT-SPI tree: every
visible control must be there, at its place and in its role, under its
accessible name, with the description a person is helped by. The three
indicators are named by their text. Run inside an X server and a D-Bus
session (tools/ci.d/50-a11y.sh).

usage: atspi_names.py /path/to/encoder-config [en]

With "en" the window is started in English (--lang en) and read in English.
"""
import sys

import pyatspi

import atspi_tool as at

# control -> accessible name at start-up; the hidden Label12, Combo7 and
# Command5 are not shown.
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
# The menu bar above the form: each menu and its entries, as read.
MENUS = [
    ("文件(F)", ["导入配置(I)…", "导出配置(E)…", "退出(X)"]),
    ("工具(T)", ["搜索编码器(S)…", "位置曲线(P)", "通讯记录(R)"]),
    ("语言(L)", ["中文(C)", "English"]),
    ("帮助(H)", ["使用手册(M)", "关于(A)"]),
]
# The same in English.
EXPECTED_EN = {
    "Label1": "Port", "Label2": "Baud rate", "Label3": "Protocol", "Label4": "Turns",
    "Label5": "Mode", "Label6": "Rotation", "Label7": "Address", "Label8": "Modulo",
    "Label9": "Stroke", "Label10": "Resolution", "Label11": "Check", "Label13": "Curr. max",
    "Label14": "Curr. min", "Label15": "Maximum", "Label16": "Minimum", "Label17": "Position",
    "Label18": "", "Label19": "Fail", "Label20": "",
    "Text1": "Address", "Text2": "Modulo", "Text3": "Stroke", "Text4": "Resolution",
    "Text5": "Curr. max", "Text6": "Curr. min", "Text7": "Maximum", "Text8": "Minimum",
    "Text9": "Preset value", "Text10": "Position",
    "Combo1": "Port", "Combo2": "Baud rate", "Combo3": "Protocol", "Combo4": "Turns",
    "Combo5": "Mode", "Combo6": "Rotation", "Combo8": "Check",
    "Command1": "Open port", "Command2": "Read", "Command3": "Save", "Command4": "Preset",
}
R16_EN, R31_EN = "0 to 65535", "0 to 2147483647"
DESCRIPTIONS_EN = {
    "Label18": "Status", "Label19": "Check result", "Label20": "Version",
    "Text1": R16_EN, "Text2": R31_EN, "Text3": R31_EN, "Text4": R16_EN, "Text5": R16_EN,
    "Text6": R16_EN, "Text7": R31_EN, "Text8": R31_EN, "Text9": R31_EN,
}
MENUS_EN = [
    ("File", ["Import configuration…", "Export configuration…", "Exit"]),
    ("Tools", ["Find encoder…", "Position curve", "Change record"]),
    ("Language", ["中文(C)", "English"]),
    ("Help", ["Manual", "About"]),
]
DEADLINE_S = 60


def main():
    english = sys.argv[2:3] == ["en"]
    expected, descriptions, menus_expected = (
        (EXPECTED_EN, DESCRIPTIONS_EN, MENUS_EN) if english else (EXPECTED, DESCRIPTIONS, MENUS))
    assert set(expected) == set(at.PLACES)
    proc = at.start_tool(sys.argv[1], ["--lang", "en"] if english else [])
    try:
        got = at.wait_for_controls(proc, DEADLINE_S)
        # Short of every control, the failures below name those missing.
        _, found = got if got is not None else at.window_controls(proc)

        failures = []
        for control, name in expected.items():
            node = found.get(control)
            if node is None:
                failures.append(f"{control}: not in the accessibility tree at "
                                f"{at.pixels(at.PLACES[control])}")
                continue
            if node.name != name:
                failures.append(f"{control}: name {node.name!r}, expected {name!r}")
            description = descriptions.get(control, "")
            if node.description != description:
                failures.append(f"{control}: description {node.description!r}, "
                                f"expected {description!r}")
            if not node.getState().contains(pyatspi.STATE_SHOWING):
                failures.append(f"{control}: not showing")
        app, _ = at.window_controls(proc)
        window = at.window_of(app) if app is not None else None
        menus = at.menu_entries(window) if window is not None else []
        if menus != menus_expected:
            failures.append(f"menus read {menus!r}, expected {menus_expected!r}")
        return at.report(
            failures, f"{len(expected)} controls found at their places in the form, by name "
            f"and description{' in English' if english else ''}; the menus read "
            f"{sum(len(e) for _, e in menus_expected)} entries")
    finally:
        at.stop(proc)


if __name__ == "__main__":
    sys.exit(main())
