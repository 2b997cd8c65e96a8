#!/usr/bin/env python3
"""Checks that every file includes only headers of libraries its own target links.

Reads the target map that CMake writes at configure time (cmake/TargetMap.cmake): for every
target its type, source folder, source files and linked libraries. A file belongs to the target
that lists it (a header: to the library built from its folder under src/, or, outside src/, to
the target that lists the source file of the same name beside it). An include of a header of
another project target is allowed only when the includer's target links that target, directly
or through the libraries it links. Under src/ every folder holds exactly one library and every
library lists only files of its own folder. Links between project targets must not form a cycle.

Usage: check-includes.py BUILD_DIR_OR_TARGET_MAP [SOURCE_ROOT]
Exits 1 and lists every violation when there is one.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CODE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")


def read_map(path):
    targets = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            name, kind, folder, sources, links = (line.split("\t") + [""] * 5)[:5]
            folder = os.path.realpath(folder)
            files = []
            for source in filter(None, sources.split(";")):
                if "$<" in source:
                    continue
                if not os.path.isabs(source):
                    source = os.path.join(folder, source)
                files.append(os.path.realpath(source))
            targets[name] = {
                "type": kind,
                "folder": folder,
                "sources": files,
                "links": [l for l in links.split(";") if l],
            }
    return targets


def find_cycle(targets):
    state = {}

    def visit(name, path):
        state[name] = "open"
        for dep in targets[name]["links"]:
            if dep not in targets:
                continue
            if state.get(dep) == "open":
                return path + [name, dep]
            if dep not in state:
                cycle = visit(dep, path + [name])
                if cycle:
                    return cycle
        state[name] = "done"
        return None

    for name in sorted(targets):
        if name not in state:
            cycle = visit(name, [])
            if cycle:
                return cycle[cycle.index(cycle[-1]):]
    return None


def closure(targets, name, memo):
    if name in memo:
        return memo[name]
    seen = {name}
    stack = [name]
    while stack:
        for dep in targets[stack.pop()]["links"]:
            if dep in targets and dep not in seen:
                seen.add(dep)
                stack.append(dep)
    memo[name] = seen
    return seen


def main(argv):
    if len(argv) < 2:
        print("usage: check-includes.py BUILD_DIR_OR_TARGET_MAP [SOURCE_ROOT]", file=sys.stderr)
        return 2
    map_path = argv[1]
    if os.path.isdir(map_path):
        map_path = os.path.join(map_path, "vod-targets.txt")
    # Files generated into the build folder (moc, uic, resources) are not checked.
    build = os.path.realpath(os.path.dirname(map_path))
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.realpath(argv[2] if len(argv) > 2 else os.path.join(here, ".."))
    src = os.path.join(root, "src")
    targets = read_map(map_path)
    problems = []

    cycle = find_cycle(targets)
    if cycle:
        problems.append("library links form a cycle: " + " -> ".join(cycle))

    def rel(path):
        return os.path.relpath(path, root)

    def under(path, folder):
        return path == folder or path.startswith(folder + os.sep)

    # Which target each listed file belongs to; which library each folder under src/ builds.
    owners = {}
    for name, t in targets.items():
        for source in t["sources"]:
            owners.setdefault(source, set()).add(name)
    folder_library = {}
    for name, t in sorted(targets.items()):
        if not under(t["folder"], src):
            continue
        if t["folder"] in folder_library:
            problems.append("%s builds two targets: %s and %s"
                            % (rel(t["folder"]), folder_library[t["folder"]], name))
            continue
        folder_library[t["folder"]] = name
        for source in t["sources"]:
            if under(source, build):
                continue
            if os.path.dirname(source) != t["folder"]:
                problems.append("%s lists %s, which lies outside its folder %s"
                                % (name, rel(source), rel(t["folder"])))

    def owners_of(path):
        if path in owners:
            return owners[path]
        folder = os.path.dirname(path)
        if under(path, src):
            return {folder_library[folder]} if folder in folder_library else set()
        stem = os.path.splitext(path)[0]
        for suffix in (".cpp", ".cc", ".c"):
            if stem + suffix in owners:
                return owners[stem + suffix]
        return {n for n, t in targets.items()
                if any(os.path.dirname(s) == folder for s in t["sources"])}

    def resolve(include, includer):
        for base in (os.path.dirname(includer), src, os.path.join(root, "tests")):
            candidate = os.path.realpath(os.path.join(base, include))
            if os.path.isfile(candidate):
                return candidate
        return None

    files = set(owners)
    for folder, _, names in os.walk(src):
        files.update(os.path.realpath(os.path.join(folder, n))
                     for n in names if n.endswith(CODE_SUFFIXES))
    for folder in {os.path.dirname(f) for f in list(files)}:
        if under(folder, root) and os.path.isdir(folder):
            files.update(os.path.realpath(os.path.join(folder, n)) for n in os.listdir(folder)
                         if n.endswith(CODE_SUFFIXES))

    memo = {}
    for path in sorted(files):
        if not under(path, root) or under(path, build) or not os.path.isfile(path):
            continue
        if not path.endswith(CODE_SUFFIXES):
            continue
        mine = owners_of(path)
        if not mine:
            if under(path, src):
                problems.append("%s lies in a folder that builds no library" % rel(path))
            continue
        allowed = set()
        for name in mine:
            allowed |= closure(targets, name, memo)
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = resolve(match.group(1), path)
                if header is None or not under(header, root) or under(header, build):
                    continue
                theirs = owners_of(header)
                if theirs and not (theirs & allowed):
                    problems.append("%s:%d: includes %s of %s, which %s does not link"
                                    % (rel(path), number, match.group(1), "/".join(sorted(theirs)),
                                       "/".join(sorted(mine))))

    for problem in problems:
        print(problem)
    if problems:
        print("check-includes: %d problem%s" % (len(problems), "" if len(problems) == 1 else "s"))
        return 1
    print("check-includes: %d files of %d targets include only what their targets link"
          % (len(files), len(targets)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
