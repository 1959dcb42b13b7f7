#!/usr/bin/env bash
# Resizing the window, to odd shapes and down to one pixel, keeps the program drawing:
# the window takes the size, the frames go on, the viewport follows the window and the
# projection takes the window's aspect ratio (1.5 at the first size, 600 x 400, as ever).
# The camera looks at the ball, so the ball is in the middle of the window at every size,
# and round: the picture keeps its proportions instead of being stretched.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"

"$BUILD_DIR/terrain-gen" --seed 11 --output "$ARTIFACTS/terrain.txt"
start_xvfb
start_program_drawing "$ARTIFACTS/terrain.txt"
xdotool windowmove --sync "$WINDOW_ID" 0 0

for size in 300x500 1x1 1000x700 900x300 600x400; do
    W=${size%x*} H=${size#*x}
    xdotool windowsize --sync "$WINDOW_ID" "$W" "$H"
    frames=$(frame_lines)
    wait_for_frames_beyond $((frames + 20)) 30
    [ "$(window_size "$WINDOW_ID")" = "$size" ] || fail "the window is $(window_size "$WINDOW_ID"), not $size"
    [ "$size" = 1x1 ] && { note "1x1: frames go on"; continue; }

    picture="$ARTIFACTS/window-$size.png"
    screenshot_until "$WINDOW_ID" "$picture" "ball_in_middle $W $H" 20 ||
        fail "$size: the ball is not in the middle of the window (box $BOX)"
    [ "$(identify -format '%wx%h' "$picture")" = "$size" ] || fail "$size: the picture is not $size"

    # A sphere near the middle of the picture projects to about a circle at every size;
    # stretched, it would have a height over width of 1.5 H / W. Judged only on a ball at
    # least 8 pixels one way and 3 the other (a stretched ball is narrow one way): on a
    # smaller one the one-pixel steps of its outline alone move the ratio by over 35 %.
    read -r x0 y0 x1 y1 n <<<"$BOX"
    bw=$((x1 - x0 + 1)) bh=$((y1 - y0 + 1))
    if { [ "$bw" -ge 8 ] || [ "$bh" -ge 8 ]; } && [ "$bw" -ge 3 ] && [ "$bh" -ge 3 ]; then
        # Compare 100 * measured ratio with 100 * expected, within 35 %.
        measured=$((100 * bh / bw)) expected=100
        [ $((measured * 100)) -ge $((expected * 65)) ] && [ $((measured * 100)) -le $((expected * 135)) ] ||
            fail "$size: the ball is ${bw}x${bh} pixels; height/width $measured % instead of about $expected %"
        note "$size: ball ${bw}x${bh} in the middle (height/width $measured %, expected $expected %; stretched $((150 * H / W)) %), frames go on"
    else
        note "$size: ball in the middle (${bw}x${bh}, too small to judge its shape), frames go on"
    fi
done
program_running || fail "the program ended"
check_stderr_empty
note "resizing keeps the program running"
