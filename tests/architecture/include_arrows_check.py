#!/usr/bin/env python3
"""The include arrows docs/architecture.md lists against the includes of the sources.

Usage: include_arrows_check.py SOURCE_DIR

Every layer's folder is named in the page's arrow block ("explorer ───> run, render/engine"),
with the floors above it. The check reads every #include "..." of the program's sources (not
the tests, benchmarks or fuzz targets), finds the layer of the including and the included
file, and fails when an arrow exists in the code but not on the page or the other way round,
or when one points sideways or up a floor.
"""
import pathlib
import re
import sys

# The short names the page gives the platform's layers.
PLATFORM = ("rtl", "files", "gfx", "jpeg", "qtgfx", "forms")
SOURCE_FOLDERS = ("app", "ui", "cli", "run", "explorer", "python", "render", "platform",
                  "resources")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
ARROW = re.compile(r"^(\S+) ─+> (.*)$")
FLOOR = re.compile(r"^floor (\d+) +(.*)$")


def folder_of(layer):
    return "platform/" + layer if layer in PLATFORM else layer


def read_page(page):
    """The floors of the layers and the arrows the page lists."""
    text = page.read_text(encoding="utf-8")
    floors, arrows = {}, {}
    current = None
    for line in text.splitlines():
        floor = FLOOR.match(line)
        if floor:
            for layer in floor.group(2).split():
                floors[layer] = int(floor.group(1))
            continue
        arrow = ARROW.match(line)
        if arrow:
            current = arrow.group(1)
            arrows[current] = set()
            line = arrow.group(2)
        elif current is None or not line.startswith(" " * 10):
            current = None
            continue
        arrows[current].update(t.strip() for t in line.split(",") if t.strip())
    return floors, arrows


def layer_of(path, layers):
    """The deepest layer whose folder holds `path` (relative to the source dir)."""
    best = None
    for layer in layers:
        folder = folder_of(layer) + "/"
        if path.startswith(folder) and (best is None or len(folder) > len(folder_of(best))):
            best = layer
    return best


def resolve(root, including, written):
    """The file an include names: beside the including file, from the source dir, or from
    platform/ (the platform's layers are included by their short names)."""
    for base in (including.parent, root, root / "platform"):
        candidate = (base / written).resolve()
        if candidate.is_file() and root in candidate.parents:
            return candidate.relative_to(root).as_posix()
    return None


def code_arrows(root, layers):
    arrows = {}
    unplaced = []
    for folder in SOURCE_FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h", ".in") or not path.is_file():
                continue
            relative = path.relative_to(root).as_posix()
            source = layer_of(relative, layers)
            if source is None:
                unplaced.append(relative)
                continue
            for written in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                target_path = resolve(root, path, written)
                if target_path is None:
                    continue  # a system or generated header
                target = layer_of(target_path, layers)
                if target is None:
                    unplaced.append(target_path)
                elif target != source:
                    arrows.setdefault(source, set()).add(target)
    return arrows, unplaced


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    floors, listed = read_page(root / "docs" / "architecture.md")
    if not floors or not listed:
        print("docs/architecture.md: no floors or no arrows found")
        return 1
    actual, unplaced = code_arrows(root, floors)
    problems = [f"{path}: in no layer of the page" for path in sorted(set(unplaced))]
    for layer in sorted(set(actual) | set(listed)):
        have, say = actual.get(layer, set()), listed.get(layer, set())
        for target in sorted(have - say):
            problems.append(f"{layer} includes {target}, which the page does not list")
        for target in sorted(say - have):
            problems.append(f"the page lists {layer} -> {target}, which no include makes")
        for target in sorted(have):
            if layer not in floors or target not in floors:
                problems.append(f"{layer} -> {target}: a layer on no floor of the page")
            elif floors[target] >= floors[layer]:
                problems.append(f"{layer} (floor {floors[layer]}) -> {target} "
                                f"(floor {floors[target]}): not down")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
