#!/usr/bin/env python3
"""Fails when a source file includes a header from a layer above its own.

The layer order is read from the "## Layers" section of docs/architecture.md: a fenced block, one
layer per line, top first, each line naming the folders in that layer. A file may include headers
of its own layer and of the layers below it. Every file under engine/, game/, platform/ and apps/
must sit in a named folder, so a new folder has to be placed in the order before it builds.

Usage: tools/check_layering.py [repository root]   (exit status 1 and one line per fault)
"""

import pathlib
import re
import sys

SOURCE_ROOTS = ("engine", "game", "platform", "apps")
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inl"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_layers(docs):
    """Folder -> rank (0 is the bottom), from the first fenced block under the "## Layers" heading."""
    lines = docs.read_text(encoding="utf-8").splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.strip().lower().startswith("## layers"))
        fence = next(i for i in range(start + 1, len(lines)) if lines[i].startswith("```"))
        end = next(i for i in range(fence + 1, len(lines)) if lines[i].startswith("```"))
    except StopIteration:
        raise SystemExit(f"{docs}: no fenced block under a '## Layers' heading")
    rows = [line.split("#", 1)[0].split() for line in lines[fence + 1:end]]
    rows = [row for row in rows if row]
    ranks = {}
    for rank, row in enumerate(reversed(rows)):
        for folder in row:
            folder = folder.strip("/")
            if folder in ranks:
                raise SystemExit(f"{docs}: '{folder}' is named in two layers")
            ranks[folder] = rank
    return ranks


def layer_of(relative_path, ranks):
    """The longest folder of the order that holds the path, or None."""
    parts = pathlib.PurePosixPath(relative_path).parts
    for n in range(len(parts), 0, -1):
        folder = "/".join(parts[:n])
        if folder in ranks:
            return folder
    return None


def resolve(include, source, root):
    """Where the compiler finds a quoted include: beside the file first, then from the repository root."""
    beside = (source.parent / include).resolve()
    if beside.is_file():
        return beside
    from_root = (root / include).resolve()
    return from_root if from_root.is_file() else None


def check(root):
    ranks = read_layers(root / "docs" / "architecture.md")
    faults = []
    for top in SOURCE_ROOTS:
        for source in sorted((root / top).rglob("*")):
            if source.suffix not in SOURCE_SUFFIXES or not source.is_file():
                continue
            relative = source.relative_to(root).as_posix()
            own = layer_of(relative, ranks)
            if own is None:
                faults.append(f"{relative}: its folder has no place in the layer order of docs/architecture.md")
                continue
            text = source.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(match.group(1), source, root)
                if target is None or not target.is_relative_to(root):
                    continue  # generated or outside the tree: not ours to order
                theirs = layer_of(target.relative_to(root).as_posix(), ranks)
                if theirs is not None and ranks[theirs] > ranks[own]:
                    faults.append(f"{relative}:{number}: includes \"{match.group(1)}\" "
                                  f"({theirs} is above {own})")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent).resolve()
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layering: {len(faults)} fault(s) against the order in docs/architecture.md", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
