#!/usr/bin/env bash
# Without a display the program says so in one line and exits with a non-zero status,
# before it touches the terrain file; with a display that cannot be opened, the toolkit's
# own one-line message and status 1. Never a crash trace.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"

dir=$(make_run_dir "")

check_one_line_failure() {
    local what=$1 status=$2
    [ "$status" -ne 0 ] || fail "$what: exit status 0"
    [ "$status" -lt 128 ] || fail "$what: ended by signal $((status - 128))"
    [ ! -s "$ARTIFACTS/stdout.txt" ] || fail "$what: wrote to standard output: $(head -c 300 "$ARTIFACTS/stdout.txt")"
    [ "$(wc -l <"$ARTIFACTS/stderr.txt")" -eq 1 ] ||
        fail "$what: standard error is not one line: $(head -c 600 "$ARTIFACTS/stderr.txt")"
}

for unset_or_empty in unset empty; do
    status=0
    if [ "$unset_or_empty" = unset ]; then
        (cd "$dir" && env -u DISPLAY "$PROGRAM" </dev/null >"$ARTIFACTS/stdout.txt" 2>"$ARTIFACTS/stderr.txt") || status=$?
    else
        (cd "$dir" && DISPLAY= "$PROGRAM" </dev/null >"$ARTIFACTS/stdout.txt" 2>"$ARTIFACTS/stderr.txt") || status=$?
    fi
    check_one_line_failure "DISPLAY $unset_or_empty" "$status"
    grep -q "no display" "$ARTIFACTS/stderr.txt" || fail "DISPLAY $unset_or_empty: message does not say 'no display'"
    grep -q "Xvfb" "$ARTIFACTS/stderr.txt" || fail "DISPLAY $unset_or_empty: message does not say how to run under Xvfb"
done

# A display number with no server behind it (none has a lock file or a socket), above the
# numbers from which the other tests start their private servers (start_xvfb), so that
# none of them can take it while this test runs.
n=$((2000 + RANDOM % 7000))
while [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; do n=$((n + 1)); done
status=0
(cd "$dir" && DISPLAY=":$n" "$PROGRAM" </dev/null >"$ARTIFACTS/stdout.txt" 2>"$ARTIFACTS/stderr.txt") || status=$?
check_one_line_failure "DISPLAY :$n without a server" "$status"
grep -q "failed to open display" "$ARTIFACTS/stderr.txt" || fail "no server: $(cat "$ARTIFACTS/stderr.txt")"
note "no display: one line on standard error, status $status"
