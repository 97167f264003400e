#!/usr/bin/env python3
"""The package's metadata names no placeholder address: no web address or
mail address at example.org, example.com or example.net (the domains kept
for examples), where a real one belongs or none at all. Names each one found
and exits 1.

usage: check_addresses.py FILE...
"""
import re
import sys

PLACEHOLDER = re.compile(r"[\w.-]*\bexample\.(?:org|com|net)\b[^\s\"'<>]*", re.IGNORECASE)


def main():
    found = []
    for path in sys.argv[1:]:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                found += [f"{path}:{number}: {m.group(0)}" for m in PLACEHOLDER.finditer(line)]
    for f in found:
        print("placeholder address: " + f)
    if found:
        return 1
    print(f"addresses: no placeholder in {len(sys.argv) - 1} file(s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
