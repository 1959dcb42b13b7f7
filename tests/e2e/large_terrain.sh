#!/usr/bin/env bash
# A terrain named on the command line is seen whole, whatever its size: on terrains 2 km
# wide (one level, one tilted and moved off the drop square, one of rolling hills) the
# ground fills the picture around the ball in every picture over several seconds, and
# the ball is in it, round and in the middle. Resized, the picture keeps its proportions:
# the ball stays round in a wide and in a tall window.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
# The program is stopped, not closed: what it holds at that moment is no leak.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

gen="$BUILD_DIR/terrain-gen"
# The share of a picture's pixels that must show something: the camera looks down at the
# ball from at most 16 units, so the ground fills the lower part of the picture at least;
# the sky above the horizon is black. Parts per thousand.
readonly min_drawn_permille=500
# A ball seen from 16 units or nearer spans some 6 pixels, of which 4 or more each way
# are its greys (the brightest are white, and left out).
readonly min_ball_pixels=4
# How many pictures each terrain gets, and the pause between them (seconds).
readonly pictures=10
readonly pause=0.5

# The pixels that are not black in census $1, in parts per thousand of $2 pixels.
drawn_permille() {
    awk -v all="$2" '$1 == "black" { black = $2 } END { print int(1000 * (all - black) / all) }' <<<"$1"
}

# Takes $pictures pictures of the window, $pause s apart, checking each; $1 names them.
check_pictures() {
    local name=$1 i picture census drawn x0 y0 x1 y1 n
    local lowest=1000 frames
    # Moved to the corner (see screenshot), the window shows nothing until the next frame.
    xdotool windowmove --sync "$WINDOW_ID" 0 0
    frames=$(frame_lines)
    wait_for_frames_beyond $((frames + 5)) 30
    for i in $(seq "$pictures"); do
        picture="$ARTIFACTS/$name-$i.png"
        # One picture each, no second try: every frame must show the ball and the ground.
        import -window "$WINDOW_ID" "png:$picture"
        PICTURE=$picture ball_in_middle 600 400 ||
            fail "$name, picture $i: no ball in the middle of the window (box $BOX)"
        read -r x0 y0 x1 y1 n <<<"$BOX"
        [ $((x1 - x0 + 1)) -ge "$min_ball_pixels" ] && [ $((y1 - y0 + 1)) -ge "$min_ball_pixels" ] ||
            fail "$name, picture $i: the ball is only $((x1 - x0 + 1))x$((y1 - y0 + 1)) pixels"
        census=$(colour_census "$picture")
        drawn=$(drawn_permille "$census" $((600 * 400)))
        [ "$drawn" -ge "$min_drawn_permille" ] ||
            fail "$name, picture $i: only $drawn permille of the picture is drawn (ball box $BOX)"
        [ "$drawn" -lt "$lowest" ] && lowest=$drawn
        sleep "$pause"
    done
    note "$name: $pictures pictures over about $((pictures / 2)) s; at least $lowest permille drawn, the ball in the middle of each"
}

resumptions() { grep -c '^Resuming Simulation\.\.\.$' "$ARTIFACTS/stdout.txt" || true; }
resumed_beyond() { [ "$(resumptions)" -gt "$1" ]; }

# W x H: the window resized; the ball in the middle is round (its box about square)
# where the stretched picture would give it a height over width of 1.5 H / W. Seen from
# afar the ball spans a few pixels, too few to tell its shape, so the console puts it
# 5 units over the drop square's middle, at rest, and the camera 3 units beside it and
# 3 above, within the leash: there it spans some 25 pixels, and after the few frames
# before the picture it has fallen by less than a tenth of a unit.
check_round_ball() {
    local W=$1 H=$2 x0 y0 x1 y1 n bw bh frames
    xdotool windowsize --sync "$WINDOW_ID" "$W" "$H"
    frames=$(frame_lines)
    wait_for_frames_beyond $((frames + 20)) 30
    local resumed
    resumed=$(resumptions)
    press_keys "$WINDOW_ID" space
    send_lines ball 0 5 0 0 0 0 camera 0 8 -3 0 0 0 exit
    poll_until 20 "the menu to close" "the menu did not close within 20 s" resumed_beyond "$resumed"
    frames=$(frame_lines)
    wait_for_frames_beyond $((frames + 5)) 30
    screenshot_until "$WINDOW_ID" "$ARTIFACTS/resized-${W}x$H.png" "ball_in_middle $W $H" 20 ||
        fail "${W}x$H: the ball is not in the middle"
    read -r x0 y0 x1 y1 n <<<"$BOX"
    bw=$((x1 - x0 + 1)) bh=$((y1 - y0 + 1))
    [ "$bw" -ge 12 ] || fail "${W}x$H: the ball is only ${bw}x$bh pixels, too small to judge"
    # Within 2 pixels and 10 % either way: the outline's steps and the lit side's greys
    # that saturate to white; stretched, the ball would be 1.5 H / W as high as wide.
    [ $((10 * bh)) -le $((11 * bw + 20)) ] && [ $((10 * bw)) -le $((11 * bh + 20)) ] ||
        fail "${W}x$H: the ball is ${bw}x$bh pixels, not round"
    note "${W}x$H: ball ${bw}x$bh in the middle, round (stretched it would be $((150 * H / W)) % as high as wide)"
}

start_xvfb
dir=$(make_run_dir "")
# Level ground from -1000 to 1000, the drop square in its middle.
"$gen" --shape flat --columns 200 --rows 200 --half-width 1000 -o "$dir/level.txt"
# Tilted ground over -800 .. 1200 in x and -1300 .. 700 in z, whose height at the drop
# square is near 0 and which rises to 250 units at one corner: the ball rolls down for a
# long way.
"$gen" --shape tilted --columns 200 --rows 200 --half-width 1000 --offset 200 -300 -o "$dir/tilted.txt"
# Rolling hills in a bowl that rises to some 300 units at the border.
"$gen" --shape rolling --columns 200 --rows 200 --half-width 1000 --amplitude 20 -o "$dir/rolling.txt"

for terrain in level tilted rolling; do
    start_program "$dir" "$terrain.txt"
    find_window 60
    # The loader's progress lines, one a patch of 350, are numbers as the frame lines are:
    # count past them, or a slow build takes pictures before the first frame is drawn.
    patches=$((($(wc -l <"$dir/$terrain.txt") + 349) / 350))
    wait_for_frames_beyond $((patches + 20)) 60
    check_pictures "$terrain"
    if [ "$terrain" = tilted ]; then
        # Shapes far from 3:2, where a stretched ball would be 60 % and 260 % as high as wide.
        check_round_ball 1000 400
        check_round_ball 400 700
    fi
    program_running || fail "$terrain: the program ended"
    stop_pid "$PROGRAM_PID"
    PROGRAM_PID=""
    close_stdin
done
