#!/usr/bin/env python3
"""The layer check: the table "Folder (target) | What it holds | May include"
of docs/architecture.md is the rule, held against what the compiler, CMake
and the linker say of a configured and built tree (Ninja):

- includes: every translation unit of every target of the table, as the
  compiler resolved them. The files each one read come from its dependency
  output as Ninja keeps it (ninja -t deps); who included whom from the
  compiler's own preprocessing of the unit with its compile command
  (-E -dI: the file each directive entered, macros, digraphs, forced
  includes and include folders as they compile, symlinks resolved). A file
  may include files of its own row and of the rows it may include; a unit
  may read files of its row and of what those rows may include, in turn;
  a target compiles files of its own row only.
- links: CMake's file API (the codemodel) for the full closure of what each
  target links, Qt modules included; each target's own links
  (build/layer-links.txt, written at configure time, INTERFACE libraries
  included).
- symbols: nm on each row's archive (and a program's objects): a symbol it
  needs that another row defines must be of a row it may include.
- names: a folder of src/ or a target defined in a row's folder that the
  table does not name fails.

Prints each break and exits 1 if there is one. Run by tools/check-layers.sh.
"""

import argparse
import concurrent.futures
import glob
import json
import os
import re
import shlex
import subprocess
import sys

TABLE_HEADER = re.compile(r"^\|\s*Folder \(target\)\s*\|\s*What it holds\s*\|\s*May include\s*\|")
QT_MODULE = re.compile(r"\bQt ((?:[A-Z][a-z]+ ?)+)")
LINE_MARKER = re.compile(r'^# (\d+) "((?:[^"\\]|\\.)*)"((?: \d)*)$')
DIRECTIVE = re.compile(r'^#\s*(include|include_next|import)\s*([<"])(.*)[>"]\s*$')
LINKED_TYPES = ("STATIC_LIBRARY", "SHARED_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY", "EXECUTABLE")
STRONG_SYMBOL = set("TDBRG")
CACHE_NAME = "layers-includes.json"
CACHE_VERSION = "2"


def qt_key(name):
    """Qt Serial Port, Qt6::SerialPort and QT_SERIALPORT_LIB alike."""
    return re.sub(r"[^A-Za-z]", "", name).upper()


class Row:
    def __init__(self, paths, targets, allowed, qt):
        self.paths = [p.rstrip("/") for p in paths]  # folders or files, from the root
        self.targets = targets
        self.allowed = allowed  # names of other rows
        self.qt = qt  # the Qt modules it may link itself

    @property
    def name(self):
        return os.path.basename(self.paths[0])

    @property
    def path(self):
        return self.paths[0]

    def holds(self, rel):
        return any(rel == p or rel.startswith(p + "/") for p in self.paths)


def split_cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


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
        paths = [n for n in names if "/" in n]
        if not paths:
            raise SystemExit(f"layers: a row of the table in {doc} names no folder: {line}")
        targets = [n for n in names if "/" not in n]
        allowed = re.findall(r"`([^`]+)`", cells[2])
        qt = {qt_key(m) for m in QT_MODULE.findall(cells[2])}
        rows.append(Row(paths, targets, allowed, qt))
    return rows


class Tree:
    """The source tree, its build folder and the table's rows."""

    def __init__(self, root, build, rows):
        self.root = os.path.realpath(root)
        self.build = os.path.realpath(build)
        self.rows = rows
        self.by_name = {r.name: r for r in rows}
        self.row_of_target = {t: r for r in rows for t in r.targets}

    def rel(self, path):
        """A file as the table names it: from the root; a generated file by
        the folder of the source tree its build folder mirrors."""
        real = os.path.realpath(path)
        for base, generated in ((self.build, True), (self.root, False)):
            if real == base or real.startswith(base + os.sep):
                return os.path.relpath(real, base).replace(os.sep, "/"), generated
        return None, False

    def row_of_rel(self, rel):
        best = None
        for r in self.rows:
            for p in r.paths:
                if (rel == p or rel.startswith(p + "/")) and (best is None or len(p) > len(best[1])):
                    best = (r, p)
        return best[0] if best else None

    def closure(self, row):
        """The rows a row may reach: those it may include, and theirs in turn."""
        seen, todo = set(), [row.name]
        while todo:
            name = todo.pop()
            r = self.by_name.get(name)
            if r is None:
                continue
            for a in r.allowed:
                if a not in seen:
                    seen.add(a)
                    todo.append(a)
        seen.discard(row.name)
        return seen

    def qt_closure(self, row):
        qt = set(row.qt)
        for name in self.closure(row):
            qt |= self.by_name[name].qt
        return qt


def tree_files(root, top):
    out = []
    for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
        dirnames.sort()
        for name in sorted(filenames):
            out.append(os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/"))
    return out


def check_names(tree, problems):
    for r in tree.rows:
        for name in r.allowed:
            if name not in tree.by_name:
                problems.append(f"docs/architecture.md: {r.path} may include `{name}`, "
                                "which is no row of the table")
        for p in r.paths:
            if not os.path.exists(os.path.join(tree.root, p)):
                problems.append(f"docs/architecture.md: the table names {p}, which does not exist")
    for rel in tree_files(tree.root, "src"):
        parts = rel.split("/")
        if len(parts) > 2 and tree.row_of_rel(rel) is None:
            problems.append(f"{rel}: src/{parts[1]}/ is a folder the layer table of "
                            "docs/architecture.md does not name")


# --- CMake ------------------------------------------------------------------

def codemodel(tree):
    reply = os.path.join(tree.build, ".cmake", "api", "v1", "reply")
    query = os.path.join(tree.build, ".cmake", "api", "v1", "query", "client-layers", "query.json")

    def read():
        indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
        if not indexes:
            return None
        with open(indexes[-1], encoding="utf-8") as f:
            index = json.load(f)
        answer = index.get("reply", {}).get("client-layers", {}).get("query.json")
        if not answer:
            return None
        for response in answer.get("responses", []):
            if response.get("kind") == "codemodel":
                with open(os.path.join(reply, response["jsonFile"]), encoding="utf-8") as f:
                    return json.load(f)
        return None

    model = read()
    if model is None or not os.path.exists(query):
        # The query is written at configure time and answered at the next.
        os.makedirs(os.path.dirname(query), exist_ok=True)
        with open(query, "w", encoding="utf-8") as f:
            f.write('{"requests":[{"kind":"codemodel","version":2}]}\n')
        result = subprocess.run(["cmake", tree.build], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0:
            sys.stderr.write(result.stdout)
            raise SystemExit("layers: cmake could not configure the build folder again")
        model = read()
    if model is None:
        raise SystemExit(f"layers: CMake wrote no codemodel into {reply}")
    targets = {}
    for t in model["configurations"][0]["targets"]:
        with open(os.path.join(reply, t["jsonFile"]), encoding="utf-8") as f:
            targets[t["id"]] = json.load(f)
    by_id = {i: d["name"] for i, d in targets.items()}
    out = {}
    for i, d in targets.items():
        d["dependencyNames"] = [by_id[x["id"]] for x in d.get("dependencies", [])]
        out[d["name"]] = d
    return out


def link_tokens(text):
    names = []
    for token in text.split(";"):
        token = token.strip()
        m = re.fullmatch(r"\$<LINK_ONLY:([^$<>]+)>", token)
        if m:
            token = m.group(1)
        token = re.sub(r"::@\(.*?\)", "", token)
        if token and "$<" not in token and not token.startswith("-"):
            names.append(token)
    return names


def own_links(tree):
    path = os.path.join(tree.build, "layer-links.txt")
    if not os.path.exists(path):
        raise SystemExit(f"layers: {path} is missing: configure with the tree's CMakeLists.txt")
    links = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            cells = line.rstrip("\n").split("\t")
            if len(cells) != 5:
                continue
            name, kind, folder, own, interface = cells
            links[name] = (kind, folder, link_tokens(own) + link_tokens(interface))
    return links


def resource_owner(tree, name):
    m = re.fullmatch(r"(.+)_resources_\d+", name)
    return m.group(1) if m and m.group(1) in tree.row_of_target else None


def row_of_target(tree, name):
    owner = resource_owner(tree, name)
    return tree.row_of_target.get(owner or name)


def check_targets(tree, model, links, problems):
    """Every target of a row's folder is the table's; each links, in itself
    and in its whole closure, only what its row may include."""
    for r in tree.rows:
        for t in r.targets:
            if t not in links and r.path.startswith("src/"):
                problems.append(f"docs/architecture.md: {r.path} names the target {t}, "
                                "which CMake does not define")
    for name, (kind, folder, _) in sorted(links.items()):
        if kind == "UTILITY" or row_of_target(tree, name):
            continue
        rel, _ = tree.rel(folder)
        home = tree.row_of_rel(rel) if rel is not None else None
        # A folder of tests/ holds its suites' programs besides what a row names.
        if rel is not None and (rel.startswith("src/") or home is not None and not rel.startswith("tests/")):
            problems.append(f"CMake: the target {name} ({kind}) is defined in {rel}/, "
                            "and the layer table of docs/architecture.md does not name it")

    # The precompiled header a target takes from another is no link.
    pch_targets = {n for n, d in model.items()
                   if any(src["path"].endswith(f"CMakeFiles/{n}.dir/cmake_pch.hxx")
                          for src in d.get("sources", []))}
    pch_of = {}
    for name, d in model.items():
        for group in d.get("compileGroups", []):
            for frag in group.get("compileCommandFragments", []):
                for m in re.finditer(r"CMakeFiles/([^/\s]+)\.dir/cmake_pch\.hxx", frag["fragment"]):
                    pch_of.setdefault(name, set()).add(m.group(1))

    for name, (kind, folder, direct) in sorted(links.items()):
        row = row_of_target(tree, name)
        if row is None:
            continue
        reach = tree.closure(row)
        qt = tree.qt_closure(row)
        for lib in direct:
            if lib.startswith("Qt6::") or lib.startswith("Qt::"):
                module = lib.split("::", 1)[1]
                if module != "Platform" and qt_key(module) not in qt:
                    problems.append(f"CMake: {name} ({row.path}) links {lib}, a Qt module "
                                    f"{row.path} may not link")
                continue
            if lib not in links:
                continue  # a system or imported library
            other = row_of_target(tree, lib)
            if other is None:
                problems.append(f"CMake: {name} ({row.path}) links {lib}, a target the layer "
                                "table of docs/architecture.md does not name")
            elif other is not row and other.name not in row.allowed:
                problems.append(f"CMake: {name} ({row.path}) links {lib} ({other.path}), "
                                f"which {row.path} may not include")

        d = model.get(name)
        if d is None:
            continue
        for dep in d["dependencyNames"]:
            if dep in pch_of.get(name, ()) or dep in pch_targets:
                continue
            dd = model.get(dep)
            if dd is None or dd["type"] == "UTILITY":
                continue
            other = row_of_target(tree, dep)
            if other is None:
                problems.append(f"CMake: {name} ({row.path}) has {dep} in what it links, a "
                                "target the layer table of docs/architecture.md does not name")
            elif other is not row and other.name not in reach:
                problems.append(f"CMake: {name} ({row.path}) has {dep} ({other.path}) in what "
                                f"it links, which {row.path} may not reach")
        modules = set()
        for group in d.get("compileGroups", []):
            for define in group.get("defines", []):
                m = re.fullmatch(r"QT_(\w+)_LIB", define["define"])
                if m:
                    modules.add(m.group(1))
        artifacts = {os.path.realpath(os.path.join(tree.build, a["path"])): n
                     for n, td in model.items() for a in td.get("artifacts", [])}
        for frag in d.get("link", {}).get("commandFragments", []):
            if frag.get("role") != "libraries":
                continue
            path = frag["fragment"].strip()
            m = re.search(r"libQt6(\w+?)\.(so|a)", os.path.basename(path))
            if m:
                modules.add(qt_key(m.group(1)))
                continue
            full = os.path.realpath(os.path.join(tree.build, path))
            lib = artifacts.get(full)
            if lib is None:
                continue
            other = row_of_target(tree, lib)
            if other is None:
                problems.append(f"link line of {name}: {path} ({lib}), a target the layer "
                                "table of docs/architecture.md does not name")
            elif other is not row and other.name not in reach:
                problems.append(f"link line of {name}: {path} ({other.path}), which "
                                f"{row.path} may not reach")
        for module in sorted(modules):
            if qt_key(module) not in qt:
                problems.append(f"CMake: {name} ({row.path}) links Qt's {module} module, "
                                f"which {row.path} may not link")


# --- The compiler -----------------------------------------------------------

def ninja_deps(build):
    result = subprocess.run(["ninja", "-C", build, "-t", "deps"], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise SystemExit(f"layers: ninja -t deps failed in {build}: {result.stderr.strip()}")
    deps, current = {}, None
    for line in result.stdout.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            current = line.split(":", 1)[0]
            deps[current] = []
        elif current is not None:
            deps[current].append(line.strip())
    return deps


def system_dirs(compiler):
    result = subprocess.run([compiler, "-xc++", "-E", "-v", "-"], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    dirs, inside = [], False
    for line in result.stderr.splitlines():
        if line.startswith("#include <...> search starts here"):
            inside = True
        elif line.startswith("End of search list"):
            inside = False
        elif inside:
            dirs.append(line.strip())
    return dirs


def search_path(args, directory):
    quote, angle, system, after = [], [], [], []
    i = 0
    while i < len(args):
        a = args[i]
        for flag, where in (("-iquote", quote), ("-isystem", system), ("-idirafter", after),
                            ("-I", angle)):
            if a == flag and i + 1 < len(args):
                where.append(os.path.join(directory, args[i + 1]))
                i += 1
                break
            if a.startswith(flag) and len(a) > len(flag):
                where.append(os.path.join(directory, a[len(flag):]))
                break
        i += 1
    return quote, angle, system, after


def preprocess(entry, sysdirs, root, build):
    """Who included whom in one unit, as the compiler resolved it: a list of
    (including file, included file) pairs; the including file of a forced
    include (-include) is the unit itself."""
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    directory = entry["directory"]
    source = os.path.realpath(os.path.join(directory, entry["file"]))
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD", "-Winvalid-pch") or a.startswith("-o"):
            continue
        out.append(a)
    # The precompiled header holds Qt's and the standard library's headers
    # only (judged on its own below); preprocessed as text it would cost
    # more than every unit's own includes together.
    for i in range(len(out) - 1, 0, -1):
        if out[i - 1] == "-include" and os.path.basename(out[i]) == "cmake_pch.hxx":
            del out[i - 1:i + 1]
    cmd = out + ["-E", "-dI", "-o", "-"]
    quote, angle, system, after = search_path(out, directory)
    chain_angle = angle + system + sysdirs + after

    def resolve(current, kind, bracket, name):
        if os.path.isabs(name):
            return name if os.path.isfile(name) else None
        chain = chain_angle if bracket == "<" else [os.path.dirname(current)] + quote + chain_angle
        if kind == "include_next":
            here = os.path.realpath(os.path.dirname(current))
            found = [i for i, d in enumerate(chain) if os.path.realpath(d) == here]
            chain = chain[found[0] + 1:] if found else chain
        for d in chain:
            candidate = os.path.join(d, name)
            if os.path.isfile(candidate):
                return candidate
        return None

    proc = subprocess.Popen(cmd, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, errors="replace")
    edges, entered = [], set()
    current = source  # the file the last line marker names
    pending = None  # a directive not yet followed into a file: (file, kind, bracket, name)
    unresolved = []

    def settle():
        # A directive the compiler entered no file for: one it had read
        # before, under its guard; find it on the search path.
        nonlocal pending
        if pending is None:
            return
        including, kind, bracket, name = pending
        pending = None
        target = resolve(including, kind, bracket, name)
        if target is None or os.path.realpath(target) not in entered:
            unresolved.append(f"{including}: #{kind} {bracket}{name}")
            return
        edges.append((including, os.path.realpath(target)))

    reals = {}
    ours = (os.path.realpath(root) + os.sep, os.path.realpath(build) + os.sep)
    for line in proc.stdout:
        if line[0] != "#":
            if pending is not None and line.strip():
                settle()
            continue
        line = line.rstrip("\n")
        m = LINE_MARKER.match(line)
        if m:
            real = reals.get(m.group(2))
            if real is None:
                name = m.group(2).encode("latin-1", "backslashreplace").decode("unicode_escape")
                real = name if name.startswith("<") else os.path.realpath(os.path.join(directory, name))
                reals[m.group(2)] = real
            flags = m.group(3).split()
            if "1" in flags:
                if pending is not None:
                    edges.append((pending[0], real))
                    pending = None
                elif current == "<command-line>":
                    edges.append((os.path.realpath(source), real))  # -include
                entered.add(real)
            elif "2" in flags:
                settle()
            current = real
            continue
        d = DIRECTIVE.match(line)
        if d:
            settle()
            # Who includes whom inside the system's and Qt's headers is theirs.
            if current.startswith(ours) or current == source:
                pending = (current, d.group(1), d.group(2), d.group(3))
            continue
        if pending is not None and line.strip():
            settle()
    settle()
    stderr = proc.stderr.read()
    if proc.wait() != 0:
        return None, [f"the compiler could not preprocess {source}: {stderr.strip()[:400]}"]
    return {"edges": edges, "entered": sorted(entered)}, unresolved


def check_units(tree, model, problems, jobs):
    with open(os.path.join(tree.build, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    deps = ninja_deps(tree.build)
    by_output = {}
    for e in commands:
        output = e.get("output")
        if not output:
            args = shlex.split(e["command"]) if "command" in e else e["arguments"]
            output = next((args[i + 1] for i, a in enumerate(args[:-1]) if a == "-o"), None)
        if output:
            by_output[os.path.normpath(output)] = e

    # The units of the table's targets: their objects, by the folder CMake
    # builds them in.
    units = []
    for name, d in sorted(model.items()):
        row = row_of_target(tree, name)
        if row is None or d["type"] not in LINKED_TYPES:
            continue
        for src in d.get("sources", []):
            if "compileGroupIndex" not in src:
                continue
            path = os.path.join(tree.root, src["path"])
            rel, generated = tree.rel(path)
            mine = [o for o, e in by_output.items()
                    if os.path.realpath(os.path.join(e["directory"], e["file"])) == os.path.realpath(path)
                    and f"CMakeFiles/{name}.dir/" in o]
            if not mine:
                problems.append(f"{name}: compile_commands.json has no command for {src['path']}")
                continue
            units.append((name, row, rel, generated, mine[0], by_output[mine[0]]))

    sysdirs = system_dirs(shlex.split(commands[0]["command"])[0] if commands and "command" in commands[0]
                          else "c++")
    cache_path = os.path.join(tree.build, CACHE_NAME)
    try:
        with open(cache_path, encoding="utf-8") as f:
            cache = json.load(f)
    except (OSError, ValueError):
        cache = {}

    def key(output, entry):
        obj = os.path.join(tree.build, output)
        try:
            st = os.stat(obj)
        except OSError:
            return None
        return f"{CACHE_VERSION}:{st.st_mtime_ns}:{st.st_size}:{entry.get('command', entry.get('arguments'))}"

    todo = []
    for unit in units:
        k = key(unit[4], unit[5])
        if k is None:
            problems.append(f"{unit[0]}: {unit[4]} is not built: build the tree first")
            continue
        if cache.get(unit[4], {}).get("key") != k:
            todo.append((unit, k))
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(lambda u: (u, preprocess(u[0][5], sysdirs, tree.root, tree.build)), todo))
    for (unit, k), (facts, notes) in results:
        if facts is None:
            problems.extend(f"{unit[0]}: {n}" for n in notes)
            continue
        cache[unit[4]] = {"key": k, "facts": facts, "notes": notes}
    with open(cache_path + ".tmp", "w", encoding="utf-8") as f:
        json.dump(cache, f)
    os.replace(cache_path + ".tmp", cache_path)

    # What the precompiled headers read, by their own dependency output: Qt's
    # and the standard library's headers, and the one that lists them.
    pch_read = set()
    for output, read in deps.items():
        if output.endswith(".gch"):
            pch_read |= {os.path.realpath(os.path.join(tree.build, p)) for p in read}
    for full in sorted(pch_read):
        r, g = tree.rel(full)
        if r is not None and not g and tree.row_of_rel(r) is not None:
            problems.append(f"{r}: read by a precompiled header, and so by every unit")

    for name, row, rel, generated, output, entry in units:
        if output not in cache:
            continue
        facts = cache[output]["facts"]
        for n in cache[output]["notes"]:
            problems.append(f"{rel}: the compiler's output names an include the search path "
                            f"does not explain: {n}")
        # Where a target compiles a file.
        if rel is None or (generated and not own_generated(tree, name, rel, model)) or \
                (not generated and tree.row_of_rel(rel) is not row):
            problems.append(f"CMake: {name} ({row.path}) compiles {rel or entry['file']}, which "
                            f"is no file of {row.path}")
        edges = facts["edges"]
        for a, b in edges:
            ra, ga = tree.rel(a)
            if ra is None:
                continue  # the system's or Qt's own
            if ga and not own_generated(tree, name, ra, model):
                continue  # reported where it was included
            ra_row = tree.row_of_rel(ra)
            if ra_row is None:
                continue  # reported where it was included
            rb, gb = tree.rel(b)
            if rb is None or b in pch_read:
                continue
            if gb:
                if not own_generated(tree, name, rb, model):
                    problems.append(f"{ra}: includes {rb} (generated), which no row of the "
                                    f"layer table holds ({name})")
                continue
            rb_row = tree.row_of_rel(rb)
            if rb_row is None:
                problems.append(f"{ra}: includes {rb}, which lies in no row of the layer table")
            elif rb_row is not ra_row and rb_row.name not in ra_row.allowed:
                problems.append(f"{ra}: includes {rb} from {rb_row.path}, which {ra_row.path} "
                                "may not include")
        # Every file the unit read, by the build's own dependency output.
        reach = tree.closure(row)
        read = deps.get(output)
        if read is None:
            problems.append(f"{name}: ninja keeps no dependencies of {output}: build the tree first")
            continue
        entered = set(facts["entered"])
        for path in read:
            full = os.path.realpath(os.path.join(tree.build, path))
            r, g = tree.rel(full)
            if r is None or full in pch_read:
                continue
            if full not in entered and full != os.path.realpath(os.path.join(entry["directory"], entry["file"])):
                problems.append(f"{rel}: the build read {r}, which the compiler now does not: "
                                "build the tree first")
            if g:
                continue  # judged as an include above
            other = tree.row_of_rel(r)
            if other is not None and other is not row and other.name not in reach:
                problems.append(f"{rel}: the unit of {name} reads {r} ({other.path}), which "
                                f"{row.path} may not reach")


def own_generated(tree, target, rel, model):
    """A file CMake generates for the target itself: its moc and rcc output."""
    d = model.get(target)
    if d is None:
        return False
    folder = d["paths"]["build"].rstrip("/")
    prefix = "" if folder == "." else folder + "/"
    names = [target] + [n for n in model if resource_owner(tree, n) == target]
    return any(rel.startswith(f"{prefix}{n}_autogen/") or rel.startswith(f"{prefix}CMakeFiles/{n}.dir/")
               for n in names) or rel.startswith(f"{prefix}.rcc/")


# --- The linker -------------------------------------------------------------

def nm_symbols(paths):
    result = subprocess.run(["nm", "-P", "-A"] + paths, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise SystemExit(f"layers: nm failed: {result.stderr.strip()[:400]}")
    defined, needed = set(), {}
    for line in result.stdout.splitlines():
        m = re.match(r"^(.*?): (\S+) (\S) ?", line)
        if not m:
            continue
        where, symbol, kind = m.groups()
        if kind == "U":
            needed.setdefault(symbol, where)
        elif kind in STRONG_SYMBOL:
            defined.add(symbol)
    return defined, needed


def demangle(symbols):
    result = subprocess.run(["c++filt"], input="\n".join(symbols), stdout=subprocess.PIPE,
                            text=True)
    names = result.stdout.splitlines()
    return dict(zip(symbols, names)) if len(names) == len(symbols) else {s: s for s in symbols}


def check_symbols(tree, model, problems):
    files = {}
    for name, d in sorted(model.items()):
        row = row_of_target(tree, name)
        if d["type"] == "STATIC_LIBRARY":
            paths = [os.path.join(tree.build, a["path"]) for a in d.get("artifacts", [])]
        elif d["type"] == "EXECUTABLE" and row is not None:
            folder = d["paths"]["build"].rstrip("/")
            prefix = "" if folder == "." else folder + "/"
            paths = glob.glob(os.path.join(tree.build, prefix, "CMakeFiles", f"{name}.dir", "**", "*.o"),
                              recursive=True)
        else:
            continue
        paths = [p for p in paths if os.path.exists(p)]
        if row is not None and not paths:
            problems.append(f"{name}: nothing built to read its symbols from: build the tree first")
        if paths:
            files[name] = (row, paths)
    defined_by = {}
    needs = {}
    for name, (row, paths) in files.items():
        defined, needed = nm_symbols(paths)
        for s in defined:
            defined_by.setdefault(s, set()).add(name)
        needs[name] = needed
    found = []
    for name, (row, _) in sorted(files.items()):
        if row is None:
            continue
        for symbol, where in sorted(needs[name].items()):
            libs = sorted(defined_by.get(symbol, ()))
            rows = [row_of_target(tree, lib) for lib in libs]
            # A symbol more than one library defines is judged by the one the
            # row may take it from, if there is one.
            if not libs or any(o is row or o is not None and o.name in row.allowed for o in rows):
                continue
            lib, other = libs[0], rows[0]
            if other is None:
                found.append((where, symbol, f"{lib}, a target the layer table does not name"))
            else:
                found.append((where, symbol, f"{lib} ({other.path}), which {row.path} may not "
                              "include"))
    names = demangle([s for _, s, _ in found])
    for where, symbol, what in found:
        problems.append(f"{os.path.relpath(where, tree.build)}: needs {names[symbol]}, defined in {what}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="the layer check")
    parser.add_argument("--root", default=os.path.dirname(here), help="the tree to check")
    parser.add_argument("--build", help="its configured and built folder (Ninja); "
                                        "by default ROOT/build")
    parser.add_argument("--jobs", type=int, default=4, help="compilers run at once")
    parser.add_argument("--targets", action="store_true",
                        help="print the targets the check reads (those of the table that "
                             "CMake defines and compiles) and stop")
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    build = os.path.realpath(args.build or os.path.join(root, "build"))
    if not os.path.exists(os.path.join(build, "build.ninja")):
        raise SystemExit(f"layers: {build} is no build folder of Ninja: configure and build first "
                         "(sh tools/build.sh)")

    tree = Tree(root, build, read_table(os.path.join(root, "docs", "architecture.md")))
    problems = []
    model = codemodel(tree)
    if args.targets:
        for name, d in sorted(model.items()):
            if d["type"] in LINKED_TYPES and row_of_target(tree, name) and not resource_owner(tree, name):
                print(name)
        return 0
    check_names(tree, problems)
    links = own_links(tree)
    check_targets(tree, model, links, problems)
    check_units(tree, model, problems, args.jobs)
    check_symbols(tree, model, problems)
    seen = set()
    for p in problems:
        if p not in seen:
            seen.add(p)
            print(p)
    if problems:
        return 1
    print("layers: every include, link and symbol runs downward, as docs/architecture.md says")
    return 0


if __name__ == "__main__":
    sys.exit(main())
