#!/usr/bin/env python3
"""Fails when two test files of one grouped test program define the same inline
symbol differently: a helper class of the same name in two files, outside an
anonymous namespace. The linker keeps one of the two copies without a word, so
one file would run the other's code.

    check_test_symbols.py NM OBJECT_DIR

Compares the sizes of the weak symbols of the program's test objects (a shared
header's inline code compiles to the same size in every file).
"""
import os
import subprocess
import sys


def main():
    nm, object_dir = sys.argv[1], sys.argv[2]
    objects = []
    for root, _dirs, files in os.walk(object_dir):
        for name in files:
            if name.startswith("tst_") and name.endswith(".o"):
                objects.append(os.path.join(root, name))
    if len(objects) < 2:
        return 0
    out = subprocess.run([nm, "--defined-only", "-S", "-P", "-A", *sorted(objects)],
                         check=True, capture_output=True, text=True).stdout
    sizes = {}
    for line in out.splitlines():
        # "file.o: symbol type value size"
        head, _, rest = line.partition(": ")
        fields = rest.split()
        if len(fields) < 4 or fields[1] not in ("W", "V", "u"):
            continue
        sizes.setdefault(fields[0], {}).setdefault(fields[3], []).append(head)
    clashes = {sym: by_size for sym, by_size in sizes.items() if len(by_size) > 1}
    if not clashes:
        return 0
    names = subprocess.run(["c++filt"], input="\n".join(clashes), capture_output=True,
                           text=True).stdout.splitlines() or list(clashes)
    print("error: test files of one program define the same name differently; put "
          "their own helpers in an anonymous namespace (or make them static):", file=sys.stderr)
    for shown, by_size in zip(names, clashes.values()):
        files = sorted({os.path.basename(f) for group in by_size.values() for f in group})
        print(f"  {shown}: {', '.join(files)}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
