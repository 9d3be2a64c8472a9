#!/bin/sh
# Fails when a file includes a project header from a layer its own layer may not see. The table
# is read from docs/architecture.md, the rows of its section "Layers and what each may include",
# so the document and the check cannot disagree. A row's first column names folders (or files:
# `src/launch/commands.*`); its last column names in backticks what their files may include: an
# include root (`core`), a folder under one (`core/text`) or a single header (`launch/commands.h`);
# words there without backticks (the system's and the libraries' headers) are not checked here. A
# file is judged by the row that names it most closely. A header of the project named in <...> is
# judged alike, since the project's folders are on the include path; other headers in <...> are
# the system's and the libraries', which the build links to a layer.
#   scripts/check-layers.sh        checks every tracked file under src, tools, bench and fuzz
set -eu
cd "$(dirname "$0")/.."
doc=docs/architecture.md

# One line per folder or file pattern: the pattern, then what its files may include.
layers=$(awk '
    function backticked(text,   out) {
        out = ""
        while (match(text, /`[^`]+`/)) {
            out = out " " substr(text, RSTART + 1, RLENGTH - 2)
            text = substr(text, RSTART + RLENGTH)
        }
        return out
    }
    /^## / { inside = $0 == "## Layers and what each may include"; next }
    inside && /^\| `/ {
        n = split($0, cells, "|")
        allowed = backticked(cells[n - 1])
        count = split(backticked(cells[2]), folders, " ")
        for (i = 1; i <= count; ++i) {
            print folders[i] allowed
        }
    }' "$doc")
if [ -z "$layers" ]; then
    echo "$doc: no layer table under \"## Layers and what each may include\"" >&2
    exit 1
fi

# Every include root of the project: a <root/...> include with one of these is the project's own.
project_roots=$(echo "$layers" | awk '{ for (i = 2; i <= NF; ++i) { split($i, p, "/"); print p[1] } }' |
    sort -u | tr '\n' ' ')

status=0
for file in $(git ls-files 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' \
    'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h'); do
    # The row whose pattern names the file most closely: the longest that matches.
    row=$(echo "$layers" | awk -v file="$file" '
        function names(pattern, path) {
            if (pattern ~ /\*$/) {
                return index(path, substr(pattern, 1, length(pattern) - 1)) == 1
            }
            return path == pattern || index(path, pattern "/") == 1
        }
        NF > 1 && names($1, file) && length($1) > longest { longest = length($1); row = $0 }
        END { print row }')
    if [ -z "$row" ]; then
        echo "$file: no row of the layer table in $doc names it" >&2
        status=1
        continue
    fi
    bad=$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^">/]*/' "$file" |
        awk -v row="$row" -v project="$project_roots" -v file="$file" '
        function allows(entry, path, root) {
            if (index(entry, "/") == 0) {
                return entry == root
            }
            if (entry ~ /\*$/) {
                return index(path, substr(entry, 1, length(entry) - 1)) == 1
            }
            return path == entry || index(path, entry "/") == 1
        }
        {
            path = $0
            angled = path ~ /include[[:space:]]*</
            sub(/^[^"<]*["<]/, "", path)
            sub(/[">].*$/, "", path)
            root = path
            sub(/\/.*$/, "", root)
            if (angled && index(" " project, " " root " ") == 0) {
                next
            }
            n = split(row, entries, " ")
            ok = 0
            for (i = 2; i <= n; ++i) {
                if (allows(entries[i], path, root)) { ok = 1 }
            }
            if (!ok) {
                line = $0
                sub(/:.*/, "", line)
                allowed = row
                sub(/^[^ ]* /, "", allowed)
                print file ":" line ": includes " path ", but the row " entries[1] \
                    " of the layer table allows only: " allowed
            }
        }')
    if [ -n "$bad" ]; then
        echo "$bad" >&2
        status=1
    fi
done
exit $status
