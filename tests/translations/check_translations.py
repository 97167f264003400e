#!/usr/bin/env python3
"""The translation against the sources: lupdate reads the sources into a copy
of the .ts file, and every text the program shows must have a finished
translation there, and every translation a text that is still shown.
Names each text that fails and exits 1.

usage: check_translations.py LUPDATE TS_FILE SOURCE...
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def main():
    lupdate, ts, sources = sys.argv[1], sys.argv[2], sys.argv[3:]
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, os.path.basename(ts))
        shutil.copyfile(ts, copy)
        run = subprocess.run([lupdate, "-locations", "none", *sources, "-ts", copy],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout + run.stderr)
            return 1
        print(run.stdout.strip())
        failures = []
        for context in ET.parse(copy).getroot().iter("context"):
            name = context.findtext("name")
            for message in context.iter("message"):
                source = message.findtext("source")
                translation = message.find("translation")
                kind = translation.get("type") if translation is not None else "unfinished"
                if kind == "unfinished" or not (translation.text or "").strip():
                    failures.append(f"{name}: not translated: {source!r}")
                elif kind in ("vanished", "obsolete"):
                    failures.append(f"{name}: translated, but no longer used: {source!r}")
    for f in failures:
        print("translations: " + f)
    if failures:
        print(f"translations: {len(failures)} text(s) to mend in {ts} "
              "(cmake --build build --target update_translations, then translate)")
        return 1
    print("translations: every text the window shows is translated, and every translation used")
    return 0


if __name__ == "__main__":
    sys.exit(main())
