#!/usr/bin/env python3
"""The layer check: the table "Folder (target) | What it holds | May include"
of docs/architecture.md is the rule, held against

- every include of every file of src/ (quoted, angle-bracket, relative or
  indented alike), and of the other rows of the table (the virtual encoder's
  program, the widget-free fuzz target);
- every folder of src/: one the table does not name fails;
- CMake's own target graph (cmake --graphviz): a target of a row may link
  the targets of its own row and of the rows it may include, nothing else of
  the table.

Prints each break and exits 1 if there is one. Run by tools/check-layers.sh.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

TABLE_HEADER = re.compile(r"^\|\s*Folder \(target\)\s*\|\s*What it holds\s*\|\s*May include\s*\|")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".inc")


class Row:
    def __init__(self, path, targets, allowed):
        self.path = path.rstrip("/")  # a folder or one file, from the root
        self.targets = targets
        self.allowed = allowed  # names of other rows (their folder's name)

    @property
    def name(self):
        return os.path.basename(self.path)

    def holds(self, rel):
        return rel == self.path or rel.startswith(self.path + "/")


def split_cells(line):
    cells = line.strip().strip("|").split("|")
    return [c.strip() for c in cells]


def read_table(doc):
    rows = []
    with open(doc, encoding="utf-8") as f:
        lines = f.read().splitlines()
    start = next((i for i, l in enumerate(lines) if TABLE_HEADER.match(l)), None)
    if start is None:
        raise SystemExit(f"layers: {doc} has no table headed "
                         "'| Folder (target) | What it holds | May include |'")
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        cells = split_cells(line)
        if len(cells) != 3:
            raise SystemExit(f"layers: a row of the table in {doc} has {len(cells)} cells: {line}")
        names = re.findall(r"`([^`]+)`", cells[0])
        if not names:
            raise SystemExit(f"layers: a row of the table in {doc} names no folder: {line}")
        allowed = re.findall(r"`([^`]+)`", cells[2])
        rows.append(Row(names[0], names[1:], allowed))
    return rows


def tree_files(root, top):
    out = []
    base = os.path.join(root, top)
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames.sort()
        for name in sorted(filenames):
            out.append(os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/"))
    return out


def row_of(rows, rel):
    best = None
    for r in rows:
        if r.holds(rel) and (best is None or len(r.path) > len(best.path)):
            best = r
    return best


def check_includes(root, rows, problems):
    src_files = tree_files(root, "src")
    by_row = {r.name: r for r in rows}
    for r in rows:
        for name in r.allowed:
            if name not in by_row:
                problems.append(f"docs/architecture.md: {r.path} may include `{name}`, "
                                "which is no row of the table")
        if not os.path.exists(os.path.join(root, r.path)):
            problems.append(f"docs/architecture.md: the table names {r.path}, which does not exist")

    # Every folder of src/ is a row of its own.
    for rel in src_files:
        parts = rel.split("/")
        if len(parts) == 2:
            continue  # src/CMakeLists.txt: the source root's own list
        if row_of(rows, rel) is None:
            problems.append(f"{rel}: src/{parts[1]}/ is a folder the layer table of "
                            "docs/architecture.md does not name")

    checked = [f for f in src_files if f.endswith(SOURCE_SUFFIXES)]
    for r in rows:
        if not r.path.startswith("src/"):
            full = os.path.join(root, r.path)
            if os.path.isdir(full):
                checked += [f for f in tree_files(root, r.path) if f.endswith(SOURCE_SUFFIXES)]
            elif os.path.isfile(full):
                checked.append(r.path)

    by_basename = {}
    for f in src_files:
        by_basename.setdefault(os.path.basename(f), []).append(f)

    for rel in sorted(set(checked)):
        own = row_of(rows, rel)
        if own is None:
            continue  # reported above
        here = os.path.dirname(rel)
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = m.group(2).strip()
                where = f"{rel}:{number}"
                relative = os.path.normpath(os.path.join(here, header)).replace(os.sep, "/")
                if os.path.isfile(os.path.join(root, relative)):
                    candidates = [relative]
                else:
                    # Every folder of src/ is an include folder of its target:
                    # a bare name or a partial path may mean any file of src/
                    # that ends with it.
                    candidates = [c for c in by_basename.get(os.path.basename(header), [])
                                  if c == header or c.endswith("/" + header)]
                if not candidates:
                    continue  # the system's, Qt's or a library's
                if any(row_of(rows, c) is own for c in candidates):
                    continue
                inside = [c for c in candidates if c.startswith("src/")]
                if not inside:
                    if rel.startswith("src/"):
                        problems.append(f"{where}: includes {header} ({candidates[0]}), which "
                                        "lies outside src/")
                    continue
                layers = sorted({row_of(rows, c).name for c in inside if row_of(rows, c)})
                if len(layers) > 1:
                    problems.append(f"{where}: includes {header}, which names a file of "
                                    f"several folders ({', '.join(inside)})")
                    continue
                if not layers:
                    continue  # in a folder the table does not name: reported above
                if layers[0] not in own.allowed:
                    problems.append(f"{where}: includes {header} from {row_of(rows, inside[0]).path}/, "
                                    f"which {own.path} may not include")


def read_graph(dot):
    labels = {}
    edges = []
    node = re.compile(r'^\s*"(\w+)"\s*\[\s*label\s*=\s*"([^"]*)"')
    edge = re.compile(r'^\s*"(\w+)"\s*->\s*"(\w+)"')
    with open(dot, encoding="utf-8") as f:
        for line in f:
            m = node.match(line)
            if m:
                labels[m.group(1)] = m.group(2)
                continue
            m = edge.match(line)
            if m:
                edges.append((m.group(1), m.group(2)))
    return set(labels.values()), [(labels.get(a, a), labels.get(b, b)) for a, b in edges]


def make_graph(root, workdir):
    dot = os.path.join(workdir, "targets.dot")
    # Ninja, as the presets use it (tools/deps.d/base.txt installs it).
    result = subprocess.run(["cmake", "-G", "Ninja", "-S", root, "-B", os.path.join(workdir, "build"),
                             "-DENCODER_BUILD_TESTS=ON", f"--graphviz={dot}"],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0 or not os.path.exists(dot):
        sys.stderr.write(result.stdout)
        raise SystemExit("layers: cmake could not configure the tree for its target graph")
    return dot


def check_graph(dot, rows, problems):
    targets, edges = read_graph(dot)
    row_of_target = {}
    for r in rows:
        for t in r.targets:
            row_of_target[t] = r
            if r.path.startswith("src/") and t not in targets:
                problems.append(f"docs/architecture.md: {r.path} names the target {t}, "
                                "which CMake does not define")
    for a, b in edges:
        ra, rb = row_of_target.get(a), row_of_target.get(b)
        if ra is None or rb is None or ra is rb:
            continue
        if rb.name not in ra.allowed:
            problems.append(f"CMake: {a} ({ra.path}) links {b} ({rb.path}), which {ra.path} "
                            "may not include")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="the layer check")
    parser.add_argument("--root", default=os.path.dirname(here), help="the tree to check")
    parser.add_argument("--graph", help="CMake's target graph (cmake --graphviz) to check; "
                                        "by default the tree is configured afresh for it")
    parser.add_argument("--no-graph", action="store_true", help="check the includes only")
    args = parser.parse_args()
    root = os.path.abspath(args.root)

    rows = read_table(os.path.join(root, "docs", "architecture.md"))
    problems = []
    check_includes(root, rows, problems)
    if not args.no_graph:
        if args.graph:
            check_graph(args.graph, rows, problems)
        else:
            with tempfile.TemporaryDirectory(prefix="layers.") as work:
                check_graph(make_graph(root, work), rows, problems)
    for p in problems:
        print(p)
    if problems:
        return 1
    print("layers: every include and every link runs downward, as docs/architecture.md says")
    return 0


if __name__ == "__main__":
    sys.exit(main())
