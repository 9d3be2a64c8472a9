#!/bin/sh
# Fails when a file includes a project header from a layer its own layer may not see. The table
# is the one in docs/architecture.md: a folder, then the include roots (the first part of an
# #include "root/..." path) that its files may use. A header of the project named in <...> is
# judged alike, since the project's folders are on the include path; other headers in <...> are
# the system's and the libraries', which the build links to a layer.
#   scripts/check-layers.sh        checks every tracked file under src, tools, bench and fuzz
set -eu
cd "$(dirname "$0")/.."

layers='
src/core          core
src/posix         core posix
src/serial        core posix serial
src/qt            core posix qt
src/monitor_http  core qt monitor_http
src/runtime       core posix serial qt monitor_http runtime
src/ui            core qt serial ui
src/launch        core posix launch
src/headless      core posix qt runtime launch headless
src/app           core posix serial qt monitor_http runtime ui launch app
src/win32         core launch headless win32
src/win32_ui      core launch win32 win32_ui
tools             core posix common radio server ui
bench             core posix
fuzz              core posix fakes
'

# Every include root of the project: a <root/...> include with one of these is the project's own.
project_roots=$(echo "$layers" | awk 'NF > 1 { for (i = 2; i <= NF; ++i) print $i }' | sort -u |
    tr '\n' ' ')

status=0
for file in $(git ls-files 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' \
    'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h'); do
    allowed=$(echo "$layers" | awk -v file="$file" \
        'NF > 1 && index(file, $1 "/") == 1 { $1 = ""; print; exit }')
    if [ -z "$allowed" ]; then
        echo "$file: its folder is not in the layer table" >&2
        status=1
        continue
    fi
    bad=$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^">/]*/' "$file" |
        awk -v allowed="$allowed" -v project="$project_roots" -v file="$file" '{
            path = $0
            angled = path ~ /include[[:space:]]*</
            sub(/^[^"<]*["<]/, "", path)
            sub(/[">].*$/, "", path)
            root = path
            sub(/\/.*$/, "", root)
            if (angled && index(" " project, " " root " ") == 0) {
                next
            }
            n = split(allowed, roots, " ")
            ok = 0
            for (i = 1; i <= n; ++i) {
                if (roots[i] == root) { ok = 1 }
            }
            if (!ok) {
                line = $0
                sub(/:.*/, "", line)
                print file ":" line ": includes " path ", but its layer may include only: " allowed
            }
        }')
    if [ -n "$bad" ]; then
        echo "$bad" >&2
        status=1
    fi
done
exit $status
