#!/usr/bin/env python3
"""Sorts the sources of a unity-built target into batches of at most SIZE files
in which no two files define the same file-scope name (a helper in an anonymous
namespace, a static function or constant, a local class, a macro): those would
clash, or worse, overload one another, once the batch is one translation unit.

    unity_groups.py SIZE OUTPUT FILE...

Writes a CMake script setting UNITY_GROUP on every file. The names are read
from unindented lines, so a clash this misses fails to compile: keep such a
file out with SKIP_UNITY_BUILD_INCLUSION (see the top CMakeLists.txt).
"""
import re
import sys

DEFINE = re.compile(r"^#\s*define\s+(\w+)")
TYPE = re.compile(r"^(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)\s*(?:[:{]|final|$)")
ALIAS = re.compile(r"^using\s+(\w+)\s*=")
# A declarator at file scope: the last plain (unqualified) name before ( = { [ ;
DECL = re.compile(r"^[\w:<>,\*&\s\[\]]*?(?<![:\w])(\w+)\s*(?:\(|=|\{|\[|;)")
SKIP_WORDS = {"namespace", "return", "else", "case", "default", "extern", "using",
              "public", "private", "protected", "Q_", "operator", "main", "if", "for",
              "while", "switch", "do", "typedef"}


def names(path):
    found = set()
    with open(path, encoding="utf-8", errors="replace") as source:
        for line in source:
            if not line or line[0] in " \t/*}{\n":
                continue
            match = DEFINE.match(line)
            if match:
                found.add(match.group(1))
                continue
            if line[0] == "#":
                continue
            if re.match(r"(?:class|struct)\s+\w+\s*;", line):
                continue  # a forward declaration
            # Template arguments hold no names of the file's own.
            for _ in range(3):
                line = re.sub(r"<[^<>]*>", "<>", line)
            first = re.match(r"\w+", line)
            if not first or first.group(0) in SKIP_WORDS or first.group(0).startswith("Q_"):
                continue
            for pattern in (TYPE, ALIAS, DECL):
                match = pattern.match(line)
                if match:
                    head = line[: match.end(1)]
                    # Class::member definitions and qualified names belong to a class.
                    if not head.endswith("::" + match.group(1)):
                        found.add(match.group(1))
                    break
    return found


def main():
    size, output, files = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    groups = []  # [names, files]
    for path in files:
        mine = names(path)
        for group in groups:
            if len(group[1]) < size and not (group[0] & mine):
                group[0] |= mine
                group[1].append(path)
                break
        else:
            groups.append([set(mine), [path]])
    lines = []
    for index, (_names, members) in enumerate(groups):
        quoted = " ".join('"%s"' % path for path in members)
        lines.append("set_source_files_properties(%s PROPERTIES UNITY_GROUP %d)" % (quoted, index))
    text = "\n".join(lines) + "\n"
    try:
        with open(output, encoding="utf-8") as old:
            if old.read() == text:
                return
    except OSError:
        pass
    with open(output, "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
