#!/usr/bin/env bash
# The program opens exactly one 600 x 400 window with its title; its console begins with
# the banner byte for byte, then the loader's progress lines 0 to 13, then frame-rate
# lines, which keep coming.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"

"$BUILD_DIR/terrain-gen" --seed 2 --amplitude 0.8 --output "$ARTIFACTS/terrain.txt"
start_xvfb
start_program_on "$ARTIFACTS/terrain.txt"

find_window 20
size=$(window_size "$WINDOW_ID")
[ "$size" = "600x400" ] || fail "the window is $size, not 600x400"

banner_lines=$(expected_banner | wc -l)
wait_for_line_count $((banner_lines + 14 + 1)) 30
check_banner_first
progress=$(sed -n "$((banner_lines + 1)),$((banner_lines + 14))p" "$ARTIFACTS/stdout.txt")
[ "$progress" = "$(seq 0 13)" ] || fail "the progress lines are not 0 to 13: $progress"
note "first frame-rate line on the console after $(ms_since "$START_TIME") ms"

# The first frame prints "0" (no frame counted yet).
first_frame=$(sed -n "$((banner_lines + 15))p" "$ARTIFACTS/stdout.txt")
[ "$first_frame" = "0" ] || fail "the first frame-rate line is '$first_frame', not 0"

# Frames go on, and there is still exactly one window.
frames=$(frame_lines)
wait_for_frames_beyond $((frames + 30)) 30

# Everything after the progress lines is frame-rate lines (the last line may still be
# being written).
tail -n +$((banner_lines + 15)) "$ARTIFACTS/stdout.txt" | head -n -1 >"$ARTIFACTS/frames.txt"
bad=$(grep -vcE "$FRAME_LINE_RE" "$ARTIFACTS/frames.txt" || true)
[ "$bad" -eq 0 ] || fail "$bad lines after the progress lines are not frame-rate lines"
[ "$(windows_with_title | wc -l)" -eq 1 ] || fail "not exactly one window with the title"
check_stderr_empty
note "one 600x400 window; banner, progress lines, then frames that keep coming"
