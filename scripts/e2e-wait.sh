# Sourced by the Windows end-to-end scripts: a wait with a deadline, and the failure that shows
# the last lines of each program's output. Set before sourcing: e2e_name (the script's name in
# its messages), work (its folder) and e2e_outputs (the NAME of each NAME.out file shown).

fail() {
    echo "$e2e_name: FAILED: $*" >&2
    for name in $e2e_outputs; do
        [ -f "$work/$name.out" ] && { echo "--- $name" >&2; tail -n 30 "$work/$name.out" >&2; }
    done
    exit 1
}
# wait_for FILE PATTERN SECONDS: until a line of FILE matches the basic regular expression.
wait_for() {
    deadline=$(($(date +%s) + $3))
    until grep -q -- "$2" "$1" 2>/dev/null; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "no line '$2' in $(basename "$1") within $3 s"
        sleep 0.2
    done
}
