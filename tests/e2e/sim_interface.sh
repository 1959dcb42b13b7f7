#!/usr/bin/env bash
# The simulator program as a script meets it: exit statuses and which stream gets what.
# --help: usage on standard output, status 0; usage errors: usage on standard error,
# status 2; a terrain or a sweep line that cannot be used: one message, status 1; the
# default terrain is ./testfile.txt.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
SIM="$BUILD_DIR/trundleball-sim"
cd "$ARTIFACTS"

# expect STATUS NAME COMMAND...: runs the command with out and err captured.
expect() {
    local want=$1 name=$2
    shift 2
    local status=0
    "$@" >"$name.out" 2>"$name.err" || status=$?
    [ "$status" -eq "$want" ] || fail "$name: exit status $status, expected $want"
}

expect 0 help "$SIM" --help
grep -q '^Usage: trundleball-sim' help.out || fail "help: no usage on standard output"
[ ! -s help.err ] || fail "help: wrote to standard error"

expect 0 run-help "$SIM" run --help
grep -q 'sweep' run-help.out || fail "run --help: no usage"

for words in "" "walk" "run --steps" "run --dt x" "run --ball 1 2 3" "sweep --seed 3" "run --bogus"; do
    # shellcheck disable=SC2086
    expect 2 usage "$SIM" $words
    [ ! -s usage.out ] || fail "usage error '$words': wrote to standard output"
    grep -q '^Usage: trundleball-sim' usage.err || fail "usage error '$words': no usage on standard error"
done

# The default terrain is testfile.txt in the working folder.
expect 1 no-default "$SIM" run --steps 1
grep -q 'testfile.txt' no-default.err || fail "no default terrain: the message does not name testfile.txt"
cp "$SOURCE_DIR/data/testfile.txt" .
expect 0 default "$SIM" run --steps 3
[ "$(wc -l <default.out)" -eq 4 ] || fail "run --steps 3: not a header and three rows"
[ "$(head -1 default.out)" = "step,px,py,pz,vx,vy,vz" ] || fail "run: wrong header"

# A short terrain file: the record and the line are named.
printf '0 0 0 1 0 0 0 0 1\n0 0 0 1 0\n' >short.txt
expect 1 short "$SIM" sweep --mesh short.txt </dev/null
grep -q 'short.txt' short.err || fail "short terrain: the file is not named"
grep -q 'record 2' short.err || fail "short terrain: the record is not named"
[ ! -s short.out ] || fail "short terrain: wrote to standard output"

# A malformed sweep line: the rows before it, then one message naming its line.
printf '0 1 0 0 -1 0 0.1\n0 1 0 0 -1 0 x\n0 1 0 0 -1 0 0.1\n' >lines.txt
expect 1 sweep-bad "$SIM" sweep <lines.txt
[ "$(wc -l <sweep-bad.out)" -eq 2 ] || fail "malformed line: not the header and one row"
[ "$(wc -l <sweep-bad.err)" -eq 1 ] || fail "malformed line: not one message"
grep -q 'line 2' sweep-bad.err || fail "malformed line: the line number is not named"

echo "sim_interface: all checks passed"
