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
