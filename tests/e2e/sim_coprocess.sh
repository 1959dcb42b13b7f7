#!/usr/bin/env bash
# The sweep mode driven as a co-process: a program that writes one line and waits gets its
# row at once (within a second here), then the next, and the end when it closes the input.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
SIM="$BUILD_DIR/trundleball-sim"

coproc SWEEP { exec "$SIM" sweep --mesh "$SOURCE_DIR/data/testfile.txt"; }
# bash forgets a co-process's pid and descriptors once it has ended: keep them.
pid=$SWEEP_PID
rows=${SWEEP[0]}
exec {lines}>&"${SWEEP[1]}"
exec {SWEEP[1]}>&-
header="" row1="" row2=""
read -r -t 10 header <&"$rows" || fail "no header"
[ "$header" = "t,nx,ny,nz" ] || fail "header: $header"
echo "0 5 0 0 -5 0 0.1" >&"$lines"
read -r -t 1 row1 <&"$rows" || fail "no row within a second of the first line"
echo "3 5 3 3 -5 3 0.1" >&"$lines"
read -r -t 1 row2 <&"$rows" || fail "no row within a second of the second line"
exec {lines}>&-
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after the input closed"

# The same rows as for the two lines from a file.
expected=$(printf '0 5 0 0 -5 0 0.1\n3 5 3 3 -5 3 0.1\n' |
    "$SIM" sweep --mesh "$SOURCE_DIR/data/testfile.txt" | tail -n +2)
[ "$row1"$'\n'"$row2" = "$expected" ] || fail "rows $row1 / $row2, expected $expected"
note "two lines, two rows at once: $row1 / $row2"

# With --malformed-lines row a driving program recovers from a line it got wrong: that
# line's row says so at once, and the next line gets its row as before. By default the
# same line ends the mode with one line on standard error and status 1.
coproc RECOVER { exec "$SIM" sweep --mesh "$SOURCE_DIR/data/testfile.txt" --malformed-lines row 2>"$ARTIFACTS/recover.err"; }
pid=$RECOVER_PID
rows=${RECOVER[0]}
exec {lines}>&"${RECOVER[1]}"
exec {RECOVER[1]}>&-
header="" bad="" row3=""
read -r -t 10 header <&"$rows" || fail "--malformed-lines row: no header"
echo "0 5 0 0 -5 0 0.1" >&"$lines"
read -r -t 1 row1 <&"$rows" || fail "--malformed-lines row: no row within a second of the first line"
echo "0 5 0 0 -5 zero 0.1" >&"$lines"
read -r -t 1 bad <&"$rows" || fail "--malformed-lines row: no row within a second of the malformed line"
echo "3 5 3 3 -5 3 0.1" >&"$lines"
read -r -t 1 row3 <&"$rows" || fail "--malformed-lines row: no row within a second of the line after it"
exec {lines}>&-
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "--malformed-lines row: exit status $status after the input closed"
[ "$bad" = 'malformed,2,"zero" is not a finite decimal number' ] || fail "the malformed line's row: $bad"
[ "$row1"$'\n'"$row3" = "$expected" ] || fail "--malformed-lines row: rows $row1 / $row3, expected $expected"
[ ! -s "$ARTIFACTS/recover.err" ] || fail "--malformed-lines row: standard error: $(cat "$ARTIFACTS/recover.err")"
note "a malformed line, its row at once, and the next line's: $bad / $row3"

status=0
printf '0 5 0 0 -5 0 0.1\n0 5 0 0 -5 zero 0.1\n3 5 3 3 -5 3 0.1\n' |
    "$SIM" sweep --mesh "$SOURCE_DIR/data/testfile.txt" >"$ARTIFACTS/ended.csv" 2>"$ARTIFACTS/ended.err" || status=$?
[ "$status" -eq 1 ] || fail "by default: exit status $status at a malformed line, expected 1"
[ "$(wc -l <"$ARTIFACTS/ended.err")" -eq 1 ] && grep -q 'line 2: "zero"' "$ARTIFACTS/ended.err" ||
    fail "by default: not one line naming line 2: $(cat "$ARTIFACTS/ended.err")"
[ "$(tail -n +2 "$ARTIFACTS/ended.csv")" = "$row1" ] || fail "by default: rows $(cat "$ARTIFACTS/ended.csv")"
