#!/usr/bin/env bash
# Hostile lines at the menu: a word of one megabyte, a number of one megabyte, a
# megabyte of blanks, and many commands on one line. The menu answers each word in turn
# exactly as expected, and the frames go on after "exit".
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"

# The golden transcript expected/stdin_flood.txt is a recording of the session below, as
# menu_transcript writes it (from the menu's introduction on, without the frame-rate
# lines; the run leaves it in $ARTIFACTS/transcript.txt). It shows the megabyte word
# refused as one unknown command, the megabyte number refused once at the ball's x prompt
# (beyond the range of floats) and the ball then read, the megabyte of blanks skipped
# without a word of answer, and the long line answered word by word: help, ball, camera,
# "Exit" refused (case counts), the triangle reset to (0, 0, 0), (1, 0, 2), (3, 0, 0),
# "nonsense" refused, help and exit. After a deliberate change of the menu's texts, read
# the test's transcript.diff and copy transcript.txt over the golden file.
expected="$SOURCE_DIR/tests/e2e/expected/stdin_flood.txt"
"$BUILD_DIR/terrain-gen" --seed 5 --output "$ARTIFACTS/terrain.txt"
start_xvfb
start_program_drawing "$ARTIFACTS/terrain.txt"

press_keys "$WINDOW_ID" space
wait_for_line "'help' to see a list of commands or 'exit' to resume execution" 20

megabyte() { head -c 1048576 /dev/zero | tr '\0' "$1"; }
# The writer blocks while the menu does not read; in the background it cannot hang the test.
{
    megabyte x
    echo
    # A number far too large for a float at a number prompt, then the prompt again.
    echo "ball"
    megabyte 9
    echo
    echo "1 2 3 0 0 0"
    megabyte ' '
    echo "help ball 4 5 6 0.5 0 0 camera 0 12 0.5 0 0 0 Exit triangle 3 1 2 nonsense help exit"
} >"$STDIN_FIFO" &
HELPER_PIDS+=($!)
wait_for_line "Resuming Simulation\.\.\." 30
frames=$(frame_lines)
wait_for_frames_beyond $((frames + 20)) 30

menu_transcript >"$ARTIFACTS/transcript.txt"
if ! diff -u "$expected" "$ARTIFACTS/transcript.txt" >"$ARTIFACTS/transcript.diff"; then
    head -c 5000 "$ARTIFACTS/transcript.diff" >&2
    fail "the menu's transcript differs from $expected"
fi
# The triangle (0, 0, 0), (1, 0, 2), (3, 0, 0) faces up and covers 7 drop points: the
# program says that the others have no ground below.
check_stderr_lines "trundleball: the new triangle: 1674 of 1681 drop points (whole x and z from -20 to 20, at height 10) have no ground below: a ball dropped there falls past the terrain and is dropped anew; the drop points are fixed, so move the terrain over them with terrain-convert --centre IN OUT"
[ "$(stat -c %s "$ARTIFACTS/stdout.txt")" -lt 1000000 ] || fail "the menu echoed the flood"
program_running || fail "the program ended"
note "transcript as expected after 3 MB of hostile input"
