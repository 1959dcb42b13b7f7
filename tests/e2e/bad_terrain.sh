#!/usr/bin/env bash
# A terrain file that is missing, empty, cut short (at a record boundary and inside a
# record) or holds a number that is not a finite float stops the program before its main
# loop: exit status 1, one line on standard error naming the file, no crash, no frame.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"

# In a sanitizer build the leak checker runs at exit. These runs end by exit() with the
# graphics driver's allocations alive, and the driver is unloaded before the check, so
# they show as leaks in an unknown module that no suppression can name. The program's
# own objects are freed by the failed construction or reachable from the one World.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

good="$SOURCE_DIR/data/testfile.txt"
[ -s "$good" ] || fail "no default terrain at $good"
cases="$ARTIFACTS/cases"
mkdir -p "$cases"

# The numbers of the good file one a line, so that cases can cut and replace by position;
# the loader gives line structure no meaning.
tr -s ' \t\r\n' '\n' <"$good" | sed '/^$/d' >"$cases/numbers.txt"
[ "$(wc -l <"$cases/numbers.txt")" -ge $((4900 * 9)) ] || fail "the default terrain has fewer than 4900 records"

# Writes the good file's numbers with number $2 (counted from 1) replaced by $3 into $1.
replace_number() {
    awk -v at="$2" -v with="$3" 'NR == at { print with; next } { print }' "$cases/numbers.txt" >"$1"
}

: >"$cases/empty.txt"
head -n $((4899 * 9)) "$cases/numbers.txt" >"$cases/short_at_record.txt"
head -n $((2000 * 9 + 4)) "$cases/numbers.txt" >"$cases/short_in_record.txt"
replace_number "$cases/nan.txt" $((1999 * 9 + 5)) nan
replace_number "$cases/inf.txt" $((17 * 9 + 1)) inf
replace_number "$cases/huge.txt" $((4899 * 9 + 9)) 1e39
replace_number "$cases/word.txt" 1 x1.0
printf '0 0 0 1 0 0 0 0 1\n' >"$cases/one_record.txt"

start_xvfb

# The lines after the banner must be a prefix of the loader's progress lines 0, 1, ..., 13:
# no frame-rate line, so the main loop never ran.
check_no_frame() {
    local what=$1 banner_lines expected=0 line
    banner_lines=$(expected_banner | wc -l)
    while IFS= read -r line; do
        [ "$line" = "$expected" ] || fail "$what: unexpected output line '$line' (a frame ran?)"
        expected=$((expected + 1))
    done < <(tail -n +$((banner_lines + 1)) "$ARTIFACTS/stdout.txt")
    [ "$expected" -le 14 ] || fail "$what: more than 14 progress lines"
}

run_case() {
    local what=$1 terrain=$2
    start_program_on "$terrain"
    wait_program_exit 30
    close_stdin
    [ "$PROGRAM_STATUS" -eq 1 ] || fail "$what: exit status $PROGRAM_STATUS, not 1"
    [ "$(wc -l <"$ARTIFACTS/stderr.txt")" -eq 1 ] ||
        fail "$what: standard error is not one line: $(head -c 1000 "$ARTIFACTS/stderr.txt")"
    grep -q "testfile.txt" "$ARTIFACTS/stderr.txt" ||
        fail "$what: the message does not name the file: $(cat "$ARTIFACTS/stderr.txt")"
    check_banner_first
    check_no_frame "$what"
    cp "$ARTIFACTS/stderr.txt" "$cases/$what.stderr"
    note "$what: status 1: $(cat "$ARTIFACTS/stderr.txt")"
}

run_case missing ""
run_case empty "$cases/empty.txt"
run_case one_record "$cases/one_record.txt"
run_case short_at_record "$cases/short_at_record.txt"
run_case short_in_record "$cases/short_in_record.txt"
run_case nan "$cases/nan.txt"
run_case inf "$cases/inf.txt"
run_case huge "$cases/huge.txt"
run_case word "$cases/word.txt"

# A folder named testfile.txt cannot be read as a file either.
dir=$(make_run_dir "")
mkdir "$dir/testfile.txt"
start_program "$dir"
wait_program_exit 30
close_stdin
[ "$PROGRAM_STATUS" -eq 1 ] || fail "folder: exit status $PROGRAM_STATUS, not 1"
grep -q "testfile.txt" "$ARTIFACTS/stderr.txt" || fail "folder: the message does not name the file"
note "folder: status 1: $(cat "$ARTIFACTS/stderr.txt")"
