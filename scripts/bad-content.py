#!/usr/bin/env python3
"""Makes a corpus of bad content files from the shipped ones and counts what herd does with them.

Each case copies nothing but one file: in a scratch copy of the content folder one file is
replaced by a mutation of it (one class of fault per case), `herd check-content` checks the
folder and, for a scene of the build list, the game plays a few headless frames of it. Per class
the report counts:
  crashes       check-content or the game died on a signal or an uncaught exception
  no file       an error line that does not begin with the file it is about
  check < game  the game refused the scene but check-content passed it
  accepted      check-content passed the case (for the classes whose every case is bad)
The cases come from a seeded random choice, so equal arguments give equal figures.

usage: scripts/bad-content.py [--herd build/herd] [--cases N] [--seed S] [--keep DIR]
"""
import argparse
import collections
import copy
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Classes whose every case is a fault: passing one of them is "accepted silently". The numeric
# classes hold values that may be fine for some fields (0, -1), so they are counted apart.
ALWAYS_BAD = {"malformed", "wrong type", "null in list", "deep nesting", "build list", "huge number"}


def leaves(value, path=()):
    """Every (path, value) of a JSON value, containers included."""
    yield path, value
    if isinstance(value, dict):
        for k, v in value.items():
            yield from leaves(v, path + (k,))
    elif isinstance(value, list):
        for i, v in enumerate(value):
            yield from leaves(v, path + (i,))


def put(doc, path, value):
    doc = copy.deepcopy(doc)
    if not path:
        return value
    at = doc
    for p in path[:-1]:
        at = at[p]
    at[path[-1]] = value
    return doc


def drop(doc, path):
    doc = copy.deepcopy(doc)
    at = doc
    for p in path[:-1]:
        at = at[p]
    del at[path[-1]]
    return doc


def cases_for(rel, text, rng):
    """(class, description, new text) mutations of one file."""
    out = []
    try:
        doc = json.loads(text)
    except ValueError:
        return out
    out.append(("malformed", "cut in half", text[: len(text) // 2]))
    all_leaves = list(leaves(doc))
    for path, value in all_leaves:
        where = "/".join(map(str, path))
        if isinstance(value, bool):
            out.append(("wrong type", where + " = \"yes\"", json.dumps(put(doc, path, "yes"))))
        elif isinstance(value, (int, float)):
            for bad in (-1, 0, -1e-3):
                out.append(("small number", "%s = %r" % (where, bad), json.dumps(put(doc, path, bad))))
            for bad in (1e11, 2147483647, 1099511627776):
                out.append(("huge number", "%s = %r" % (where, bad), json.dumps(put(doc, path, bad))))
            out.append(("wrong type", where + " = \"x\"", json.dumps(put(doc, path, "x"))))
        elif isinstance(value, str) and path:
            out.append(("wrong type", where + " = 5", json.dumps(put(doc, path, 5))))
        elif isinstance(value, list) and value and all(isinstance(v, str) for v in value):
            out.append(("null in list", where + " + null", json.dumps(put(doc, path, value + [None]))))
        if path and isinstance(path[-1], str):
            out.append(("missing key", "without " + where, json.dumps(drop(doc, path))))
    if isinstance(doc, dict) and ("components" in doc or "objects" in doc):
        deep = {"name": "deep"}
        for _ in range(30000):
            deep = {"name": "n", "children": [deep]}
        target = dict(doc)
        if "objects" in target:
            target["objects"] = list(target["objects"]) + [deep]
        else:
            target["children"] = list(target.get("children", [])) + [deep]
        sys.setrecursionlimit(100000)
        out.append(("deep nesting", "30000 levels of children", json.dumps(target)))
    rng.shuffle(out)
    return out


def build_list_cases(text):
    doc = json.loads(text)
    first = doc["scenes"][0]
    return [
        ("build list", "no scenes", json.dumps({"scenes": []})),
        ("build list", "a scene outside the folder", json.dumps({"scenes": ["../outside.json"]})),
        ("build list", "an absolute scene path", json.dumps({"scenes": ["/etc/hostname"]})),
        ("build list", "a missing scene", json.dumps({"scenes": [first, "scenes/none.json"]})),
        ("build list", "a scene that is a folder", json.dumps({"scenes": ["scenes"]})),
    ]


def run(args, timeout):
    try:
        p = subprocess.run(args, capture_output=True, text=True, timeout=timeout, errors="replace")
    except subprocess.TimeoutExpired:
        return None, "", "timed out"
    return p.returncode, p.stdout, p.stderr


def crashed(code, err):
    return code is None or code < 0 or code > 2 or "terminate called" in err or "AddressSanitizer" in err


def names_a_file(line, folder):
    head = line.split(": ", 1)[0]
    return bool(head) and (os.path.exists(os.path.join(folder, head)) or os.path.isabs(head) and os.path.exists(head))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--herd", default=os.path.join(ROOT, "build", "herd"))
    ap.add_argument("--cases", type=int, default=60, help="cases per class (default 60)")
    ap.add_argument("--seed", type=int, default=29)
    ap.add_argument("--keep", help="also write every case's file under DIR")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    content = os.path.join(ROOT, "content")
    scratch = tempfile.mkdtemp(prefix="herd-bad-content-")
    folder = os.path.join(scratch, "content")
    data = os.path.join(scratch, "data")
    shutil.copytree(content, folder)
    os.makedirs(data)
    with open(os.path.join(content, "build.json")) as f:
        build_text = f.read()
    shipped_scenes = json.loads(build_text)["scenes"]

    by_class = collections.defaultdict(list)
    for dirpath, _, files in os.walk(content):
        for name in sorted(files):
            if not name.endswith(".json"):
                continue
            rel = os.path.relpath(os.path.join(dirpath, name), content)
            with open(os.path.join(dirpath, name)) as f:
                text = f.read()
            for kind, what, new in (build_list_cases(text) if rel == "build.json" else cases_for(rel, text, rng)):
                by_class[kind].append((rel, what, new))
    chosen = []
    for kind in sorted(by_class):
        cases = by_class[kind]
        rng.shuffle(cases)
        chosen += [(kind,) + c for c in cases[: a.cases]]

    figures = collections.defaultdict(collections.Counter)
    notes = []
    try:
        for n, (kind, rel, what, new) in enumerate(chosen):
            path = os.path.join(folder, rel)
            with open(path) as f:
                original = f.read()
            with open(path, "w") as f:
                f.write(new)
            if a.keep:
                kept = os.path.join(a.keep, "%04d-%s" % (n, rel.replace("/", "_")))
                os.makedirs(a.keep, exist_ok=True)
                with open(kept, "w") as f:
                    f.write(new)
            figures[kind]["cases"] += 1
            code, out, err = run([a.herd, "check-content", "--content-dir", folder], 120)
            if crashed(code, err):
                figures[kind]["crashes"] += 1
                notes.append("crash (check-content): %s: %s" % (rel, what))
            else:
                problems = [l for l in out.splitlines() if not l.startswith("check-content: ")]
                if any(not names_a_file(l, folder) for l in problems):
                    figures[kind]["no file"] += 1
                    notes.append("no file: %s: %s: %s" % (rel, what, next(l for l in problems if not names_a_file(l, folder))))
                if code == 0:
                    figures[kind]["accepted"] += 1
                    if kind in ALWAYS_BAD:
                        notes.append("accepted: %s: %s" % (rel, what))
                if rel in shipped_scenes or rel == "build.json":
                    scene = [] if rel == "build.json" else ["--scene", rel]
                    gcode, _, gerr = run([a.herd, "--headless", "--frames", "30", "--content-dir", folder,
                                          "--data-dir", data] + scene, 120)
                    if crashed(gcode, gerr):
                        figures[kind]["crashes"] += 1
                        notes.append("crash (game): %s: %s" % (rel, what))
                    elif gcode != 0 and code == 0:
                        figures[kind]["check < game"] += 1
                        notes.append("check < game: %s: %s" % (rel, what))
            with open(path, "w") as f:
                f.write(original)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    columns = ["cases", "crashes", "no file", "check < game", "accepted"]
    print("%-14s" % "class" + "".join("%14s" % c for c in columns))
    total = collections.Counter()
    for kind in sorted(figures):
        print("%-14s" % kind + "".join("%14d" % figures[kind][c] for c in columns))
        total.update(figures[kind])
    print("%-14s" % "all" + "".join("%14d" % total[c] for c in columns))
    print("(accepted counts as a fault only for: %s)" % ", ".join(sorted(ALWAYS_BAD)))
    for line in notes:
        print("  " + line)
    bad = total["crashes"] + total["no file"] + total["check < game"] + sum(
        figures[k]["accepted"] for k in ALWAYS_BAD)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
