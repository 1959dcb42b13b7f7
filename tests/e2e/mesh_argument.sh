#!/usr/bin/env bash
# trundleball [MESH]: without an argument the first 4900 records of ./testfile.txt, and a
# line on standard error when more follows them; with one, every record of the file named,
# any number of them (a patch of 350 each, the last one partly full). The usage text, a
# wrong command line and a file that does not open.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

gen="$BUILD_DIR/terrain-gen"
start_xvfb
banner_lines=$(expected_banner | wc -l)

# Waits for the progress lines 0 .. $1 - 1 and one frame after them.
check_patches_then_frames() {
    local patches=$1 what=$2
    wait_for_line_count $((banner_lines + patches + 1)) 30
    check_banner_first
    progress=$(sed -n "$((banner_lines + 1)),$((banner_lines + patches))p" "$ARTIFACTS/stdout.txt")
    [ "$progress" = "$(seq 0 $((patches - 1)))" ] || fail "$what: the progress lines are not 0 to $((patches - 1)): $progress"
    frame=$(sed -n "$((banner_lines + patches + 1))p" "$ARTIFACTS/stdout.txt")
    [ "$frame" = 0 ] || fail "$what: after the progress lines comes '$frame', not the first frame's 0"
}

stop_program() {
    stop_pid "$PROGRAM_PID"
    PROGRAM_PID=""
    close_stdin
}

# Counts of records that fill no whole number of patches, the whole ground under the drop
# square (no warning).
for grid in "1 1" "13 14" "25 7" "60 60"; do
    read -r columns rows <<<"$grid"
    records=$((2 * columns * rows))
    "$gen" --shape rolling --columns "$columns" --rows "$rows" -o "$ARTIFACTS/grid.txt"
    dir=$(make_run_dir "")
    cp "$ARTIFACTS/grid.txt" "$dir/any name.mesh"
    start_program "$dir" "any name.mesh"
    check_patches_then_frames $(((records + 349) / 350)) "$records records"
    find_window 20
    check_stderr_empty "$records records"
    stop_program
    note "$records records: $(((records + 349) / 350)) patches, frames, no warning"
done

# The default: exactly 4900 records of testfile.txt; more after them are not read, and the
# program says so.
"$gen" --triangles 5000 -o "$ARTIFACTS/long.txt"
start_program_on "$ARTIFACTS/long.txt"
check_patches_then_frames 14 "testfile.txt of 5000 records"
check_stderr_lines "trundleball: testfile.txt: only the first 4900 records are read; what follows them is not (to read every record of a file, name it: trundleball FILE)"
stop_program
# Named, the same file is read whole: 15 patches.
dir=$(make_run_dir "$ARTIFACTS/long.txt")
start_program "$dir" testfile.txt
check_patches_then_frames 15 "testfile.txt of 5000 records, named"
check_stderr_empty "testfile.txt named"
stop_program
# Blanks after the 4900th record are no more records.
{ cat "$SOURCE_DIR/data/testfile.txt"; printf '\n  \t\r\n'; } >"$ARTIFACTS/blank-tail.txt"
start_program_on "$ARTIFACTS/blank-tail.txt"
check_patches_then_frames 14 "testfile.txt with blank lines after its records"
check_stderr_empty "blank lines after the records"
stop_program

# The usage text needs no display; a wrong command line opens no window.
env -u DISPLAY "$PROGRAM" --help >"$ARTIFACTS/help.txt" || fail "--help: exit status $?"
grep -q '^usage: trundleball \[MESH\]$' "$ARTIFACTS/help.txt" || fail "--help: no usage line"
for bad in "a.txt b.txt" "--frobnicate"; do
    status=0
    # shellcheck disable=SC2086
    "$PROGRAM" $bad </dev/null >"$ARTIFACTS/stdout.txt" 2>"$ARTIFACTS/stderr.txt" || status=$?
    [ "$status" -eq 2 ] || fail "'$bad': exit status $status, not 2"
    grep -q '^usage: trundleball \[MESH\]$' "$ARTIFACTS/stderr.txt" || fail "'$bad': no usage text"
    note "'$bad': status 2: $(head -n 1 "$ARTIFACTS/stderr.txt")"
done
# A file that does not open is named; any number of records means at least one.
dir=$(make_run_dir "")
: >"$dir/empty.txt"
for missing in nothing.txt empty.txt; do
    start_program "$dir" "$missing"
    wait_program_exit 30
    close_stdin
    [ "$PROGRAM_STATUS" -eq 1 ] || fail "$missing: exit status $PROGRAM_STATUS, not 1"
    grep -q "^trundleball: $missing: " "$ARTIFACTS/stderr.txt" || fail "$missing: the message does not name the file: $(cat "$ARTIFACTS/stderr.txt")"
    note "$missing: status 1: $(cat "$ARTIFACTS/stderr.txt")"
done
