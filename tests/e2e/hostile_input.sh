#!/usr/bin/env bash
# Input and output that a user did not mean, for the simulator and the program: a terrain
# that cannot be read (a read error of the system), standard input that cannot be read,
# standard output that cannot be written, sweep lines with no end or far too long. Each
# case ends with exit status 1 and one line on standard error that says what is at fault
# and names it; never an abort, a hang, or memory or time that grows with the input.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
SIM="$BUILD_DIR/trundleball-sim"
MESH="$SOURCE_DIR/data/testfile.txt"
WORK=$ARTIFACTS

sanitized=false
if grep -q '^TRUNDLEBALL_SANITIZE:BOOL=ON' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null; then
    sanitized=true
fi

# A line of the sweep mode, onto the default terrain.
drop="0 5 0 0 -5 0 0.1"
# Bytes of an endless line after which it must have been refused: the simulator reads a
# few hundred kB at most of it, and no case waits for more than this much to be written.
endless_bytes=400000000
# Seconds that refusing an endless line may take at most. It takes a few milliseconds
# after the terrain is loaded; keeping the whole line and copying it as it grows took
# 3.8 s for 100 MB and 55 s for 400 MB, which this rules out even on a slow machine.
most_seconds=10
# Address space (kB) for the cases of bounded memory: the default terrain and the threads
# need under 100 MB; 400 MB of a line kept whole would not fit.
memory_kb=250000

# expect_one_line NAME STATUS ERRFILE TEXT: status 1 and exactly one line on standard
# error, which holds TEXT.
expect_one_line() {
    local name=$1 status=$2 errors=$3 text=$4
    [ "$status" -eq 1 ] || fail "$name: exit status $status, not 1: $(head -c 500 "$errors")"
    [ "$(wc -l <"$errors")" -eq 1 ] ||
        fail "$name: standard error is not one line: $(head -c 1000 "$errors")"
    grep -qF -- "$text" "$errors" || fail "$name: no '$text' in: $(cat "$errors")"
    note "$name: $(cat "$errors")"
}

# sim_case NAME TEXT STDIN OUT WORDS...: runs the simulator on WORDS, standard input from
# STDIN and standard output to OUT, and expects one line holding TEXT and status 1.
sim_case() {
    local name=$1 text=$2 input=$3 output=$4 status=0
    shift 4
    timeout 60 "$SIM" "$@" <"$input" >"$output" 2>"$WORK/err.txt" || status=$?
    [ "$status" -ne 124 ] || fail "$name: no end within 60 s"
    expect_one_line "$name" "$status" "$WORK/err.txt" "$text"
}

printf '%s\n%s\n' "$drop" "$drop" >"$WORK/two.sweep"
printf '%s\n%4097s\n%s\n' "$drop" "$drop" "$drop" >"$WORK/overlong.sweep"
printf '%s\n%4096s\n' "$drop" "$drop" >"$WORK/longest.sweep"

# The table: name, expected words, standard input, the simulator's words.
out="$WORK/out.csv"
sim_case "terrain with a read error" \
    "/proc/self/mem: record 1, line 1: cannot read: Input/output error" \
    /dev/null "$out" run --mesh /proc/self/mem
sim_case "terrain a directory" "/: cannot read: Is a directory" /dev/null "$out" run --mesh /
sim_case "sweep lines from a directory" "standard input, line 1: cannot read: Is a directory" \
    / "$out" sweep --mesh "$MESH"
sim_case "a line of 4097 bytes" "standard input, line 2: longer than 4096 bytes" \
    "$WORK/overlong.sweep" "$out" sweep --mesh "$MESH"
[ "$(wc -l <"$WORK/out.csv")" -eq 2 ] || fail "a line of 4097 bytes: not the header and one row"

# The longest line is read.
"$SIM" sweep --mesh "$MESH" <"$WORK/longest.sweep" >"$WORK/out.csv" 2>"$WORK/err.txt" ||
    fail "a line of 4096 bytes: refused: $(cat "$WORK/err.txt")"
[ "$(wc -l <"$WORK/out.csv")" -eq 3 ] || fail "a line of 4096 bytes: not the header and two rows"
note "a line of 4096 bytes: read"

# Output that cannot be written: on a full disk, and closed, in both modes; the sweep mode
# stops at once even with endless input before it.
for mode in run sweep; do
    words=(run --steps 10 --mesh "$MESH")
    [ "$mode" = run ] || words=(sweep --mesh "$MESH")
    sim_case "$mode to a full disk" \
        "cannot write its output (standard output): No space left on device" \
        "$WORK/two.sweep" /dev/full "${words[@]}"
    status=0
    "$SIM" "${words[@]}" <"$WORK/two.sweep" 2>"$WORK/err.txt" >&- || status=$?
    expect_one_line "$mode to a closed output" "$status" "$WORK/err.txt" \
        "cannot write its output (standard output): Bad file descriptor"
done
status=0
yes "$drop" | timeout 60 "$SIM" sweep --mesh "$MESH" >/dev/full 2>"$WORK/err.txt" || status=$?
[ "$status" -ne 124 ] || fail "endless lines to a full disk: no end within 60 s"
expect_one_line "endless lines to a full disk" "$status" "$WORK/err.txt" "No space left on device"

# Endless lines: one with no line end at all, after a line, and one of blanks; each is
# refused with its number long before it is read whole, in bounded time and memory.
endless_case() {
    local name=$1 byte=$2 line=$3 status=0 started elapsed
    started=$(now_us)
    {
        [ "$line" -eq 1 ] || echo "$drop"
        head -c "$endless_bytes" /dev/zero | tr '\0' "$byte"
    } | if $sanitized; then
        timeout 60 "$SIM" sweep --mesh "$MESH"
    else
        (ulimit -v "$memory_kb" && exec timeout 60 "$SIM" sweep --mesh "$MESH")
    fi >"$WORK/out.csv" 2>"$WORK/err.txt" || status=$?
    elapsed=$((($(now_us) - started) / 1000))
    [ "$status" -ne 124 ] || fail "$name: no end within 60 s"
    expect_one_line "$name" "$status" "$WORK/err.txt" \
        "standard input, line $line: longer than 4096 bytes"
    [ "$elapsed" -lt $((most_seconds * 1000)) ] ||
        fail "$name: $elapsed ms to refuse it, not under $most_seconds s"
    note "$name: refused in $elapsed ms"
}
endless_case "an endless line of digits" 1 1
endless_case "an endless line of blanks after a line" ' ' 2

# Memory bounded with lines of the longest length: 100 MB of them are all answered.
if ! $sanitized; then
    status=0
    (ulimit -v "$memory_kb" && exec "$SIM" sweep --mesh "$MESH") \
        < <(yes "$(printf '%4096s' "$drop")" | head -n 25000) >"$WORK/out.csv" \
        2>"$WORK/err.txt" || status=$?
    [ "$status" -eq 0 ] || fail "25,000 lines of 4096 bytes: status $status: $(cat "$WORK/err.txt")"
    [ "$(wc -l <"$WORK/out.csv")" -eq 25001 ] || fail "25,000 lines of 4096 bytes: not every row"
    note "25,000 lines of 4096 bytes in $memory_kb kB of address space: every row"
fi

# The program: a terrain with a read error, and one that is a directory.
start_xvfb
for terrain in /proc/self/mem /; do
    dir=$(make_run_dir "")
    start_program "$dir" "$terrain"
    wait_program_exit 30
    close_stdin
    expect_one_line "the program on $terrain" "$PROGRAM_STATUS" "$ARTIFACTS/stderr.txt" \
        "trundleball: $terrain: "
    grep -qE "cannot read: (Input/output error|Is a directory)" "$ARTIFACTS/stderr.txt" ||
        fail "the program on $terrain: not the system's reason: $(cat "$ARTIFACTS/stderr.txt")"
done
