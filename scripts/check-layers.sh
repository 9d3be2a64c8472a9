#!/bin/sh
# Fails when a file includes a project header from a layer its own layer may not see. The table
# is the one in docs/architecture.md: a folder, then the include roots (the first part of an
# #include "root/..." path) that its files may use. Headers in <...> are not checked here: a
# layer's libraries are what the build links to it.
#   scripts/check-layers.sh        checks every tracked file under src, tools, bench and fuzz
set -eu
cd "$(dirname "$0")/.."

layers='
src/core          core
src/posix         core posix
src/serial        core posix serial
src/qt            core posix qt
src/monitor_http  core monitor_http
src/runtime       core posix serial qt monitor_http runtime
src/ui            core qt serial ui
src/launch        core posix launch
src/headless      core posix qt runtime launch headless
src/app           core posix serial qt monitor_http runtime ui launch app
src/win32         core launch headless win32
tools             core posix common radio server ui
bench             core posix
fuzz              core posix fakes
'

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
    bad=$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]*/' "$file" |
        awk -v allowed="$allowed" -v file="$file" '{
            path = $0
            sub(/^[^"]*"/, "", path)
            root = path
            sub(/\/.*$/, "", root)
            n = split(allowed, roots, " ")
            ok = 0
            for (i = 1; i <= n; ++i) {
                if (roots[i] == root) { ok = 1 }
            }
            if (!ok) {
                line = $0
                sub(/:.*/, "", line)
                sub(/".*$/, "", path)
                print file ":" line ": includes " path ", but its layer may include only: " allowed
            }
        }')
    if [ -n "$bad" ]; then
        echo "$bad" >&2
        status=1
    fi
done
exit $status
