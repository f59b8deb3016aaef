#!/usr/bin/env python3
"""Sorts the sources of a unity-built target into batches of at most SIZE files
in which no two files define the same file-scope name (a helper in an anonymous
namespace, a static function or constant, a local class, a macro): those would
clash, or worse, overload one another, once the batch is one translation unit.

    unity_groups.py SIZE OUTPUT FILE...

Writes a CMake script setting UNITY_GROUP on every file. A file's names include
those of the project headers it includes (a header two files share is fine, it
is read once). The names are read from unindented lines, so a clash this misses fails to compile: keep such a
file out with SKIP_UNITY_BUILD_INCLUSION (see the top CMakeLists.txt).
"""
import os
import re
import sys

DEFINE = re.compile(r"^#\s*define\s+(\w+)")
TYPE = re.compile(r"^(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)\s*(?:[:{]|final|$)")
METATYPE = re.compile(r"^Q_DECLARE_METATYPE\((.+)\)")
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
            match = METATYPE.match(line)
            if match:  # declared twice in one unit, it is a redefinition
                found.add("Q_DECLARE_METATYPE " + match.group(1).replace(" ", ""))
                continue
            if re.match(r"(?:class|struct)\s+\w+\s*;", line):
                continue  # a forward declaration
            # Template arguments hold no names of the file's own.
            for _ in range(3):
                line = re.sub(r"<[^<>]*>", "<>", line)
            first = re.match(r"\w+", line)
            if not first or first.group(0) in SKIP_WORDS or first.group(0).startswith(("Q_", "QTEST_")):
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


INCLUDE = re.compile(r'^#\s*include\s*"([^"]+)"')


def project_headers(path, seen):
    """The quoted headers path includes, found beside it or one folder up
    (the include roots of src/ and tests/), and theirs in turn."""
    folder = os.path.dirname(os.path.abspath(path))
    roots = (folder, os.path.dirname(folder))
    with open(path, encoding="utf-8", errors="replace") as source:
        for line in source:
            match = INCLUDE.match(line)
            if not match or match.group(1).endswith(".moc"):
                continue
            for root in roots:
                header = os.path.normpath(os.path.join(root, match.group(1)))
                if os.path.isfile(header):
                    if header not in seen:
                        seen.add(header)
                        project_headers(header, seen)
                    break
    return seen


def main():
    size, output, files = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    header_names = {}
    groups = []  # [own names, {header name: header}, files]
    for path in files:
        mine = names(path)
        headers = {}
        for header in sorted(project_headers(path, set())):
            if header not in header_names:
                header_names[header] = names(header)
            for name in header_names[header]:
                headers.setdefault(name, header)
        for group in groups:
            # A name the batch already has from elsewhere, or a name from a
            # header that another header of the batch also defines.
            if (len(group[2]) < size and not (group[0] & mine) and not (group[0] & headers.keys())
                    and not (mine & group[1].keys())
                    and all(group[1].get(name, header) == header for name, header in headers.items())):
                group[0] |= mine
                group[1].update(headers)
                group[2].append(path)
                break
        else:
            groups.append([set(mine), dict(headers), [path]])
    lines = []
    for index, (_names, _headers, members) in enumerate(groups):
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
