#!/usr/bin/env bash
# The whole program on a terrain of its own: window, banner, progress lines, frames, the
# coloured terrain with the white ball in a screenshot; other keys do nothing; the space
# bar opens the menu, which is driven through standard input (every command, a wrong
# word, words at number prompts) and answers exactly the expected text; after "exit" the
# frames go on, on the single black triangle that the menu made.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"

# The golden transcript expected/menu.txt is a recording of the session below: the
# console from the menu's introduction to "Resuming Simulation...", without the
# frame-rate lines, as menu_transcript writes it (the run leaves it in
# $ARTIFACTS/transcript.txt). Its fixed texts are those of console/CommandMenu.cpp; it
# shows the help, the ball and the camera read as two points each, "Help" and "helpx"
# refused as unknown (commands are whole words and case counts), the triangle with a
# word and then a fraction refused at its whole-number prompts (the rest of such a line
# is dropped) and the reset's report of the new vertices, and a word refused at the
# ball's y prompt. After a deliberate change of the menu's texts, read the test's
# transcript.diff and copy transcript.txt over the golden file.
expected="$SOURCE_DIR/tests/e2e/expected/menu.txt"

# A terrain of 4900 triangles that is not the default one.
"$BUILD_DIR/terrain-gen" --seed 7 --amplitude 1.5 --output "$ARTIFACTS/terrain.txt"
[ "$(wc -c <"$ARTIFACTS/terrain.txt")" -gt 0 ] || fail "terrain-gen wrote nothing"
cmp -s "$ARTIFACTS/terrain.txt" "$SOURCE_DIR/data/testfile.txt" && fail "the test terrain is the default one"

start_xvfb
start_program_on "$ARTIFACTS/terrain.txt"

find_window 30
[ "$(window_size "$WINDOW_ID")" = "600x400" ] || fail "the window is $(window_size "$WINDOW_ID")"

# Banner, then the progress lines 0 to 13, then the first frame-rate line.
banner_lines=$(expected_banner | wc -l)
wait_for_line_count $((banner_lines + 14 + 1)) 30
check_banner_first
progress=$(sed -n "$((banner_lines + 1)),$((banner_lines + 14))p" "$ARTIFACTS/stdout.txt")
[ "$progress" = "$(seq 0 13)" ] || fail "the progress lines are not 0 to 13: $progress"
first_frame=$(sed -n "$((banner_lines + 15))p" "$ARTIFACTS/stdout.txt")
grep -qE "$FRAME_LINE_RE" <<<"$first_frame" || fail "the line after the progress lines is '$first_frame'"
[ "$first_frame" = "0" ] || fail "the first frame-rate line is '$first_frame', not 0"
note "first frame after $(ms_since "$START_TIME") ms"

# The picture: the camera looks at the ball, so the ball is in the middle. It flies up to
# the camera's height, where the view holds little terrain, so pictures are taken until
# one shows the ball low over the terrain: several patch colours over most of the window.
drawn_pixels() {
    awk '$1 == "ball" || $1 == "white" { s += $2 } $1 == "patch" { s += $3 } END { print s + 0 }' <<<"$1"
}
terrain_in_view() {
    ball_in_middle 600 400 || return 1
    CENSUS=$(colour_census "$PICTURE")
    [ "$(census_patches "$CENSUS")" -ge 3 ] && [ "$(drawn_pixels "$CENSUS")" -ge $((600 * 400 / 2)) ]
}
wait_for_frames_beyond 30 30
screenshot_until "$WINDOW_ID" "$ARTIFACTS/terrain.png" terrain_in_view 30 ||
    fail "no picture shows the ball in the middle of the terrain (box $BOX; $(tr '\n' ' ' <<<"${CENSUS:-}"))"
note "terrain picture ($PICTURE_TRIES taken): ball $BOX; $(tr '\n' ' ' <<<"$CENSUS")"
# Every pixel drawn is the ball or a patch colour lit by the one white light.
[ "$(census_count "$CENSUS" other)" -le $(($(drawn_pixels "$CENSUS") / 100)) ] ||
    fail "more than 1 % of the drawn pixels are neither ball nor patch"

# Keys other than the space bar write nothing.
size=$(stat -c %s "$ARTIFACTS/stdout.txt")
press_keys "$WINDOW_ID" a Return Escape x
wait_for_output_beyond "$size" 20
wait_for_frames_beyond "$(frame_lines)" 20
grep -q "From here" "$ARTIFACTS/stdout.txt" && fail "a key other than the space bar opened the menu"

# The menu: introduction on the space bar, then the commands from standard input.
press_keys "$WINDOW_ID" space
wait_for_line "'help' to see a list of commands or 'exit' to resume execution" 20
send_lines \
    "help" \
    "ball" "5 2 5" "0.5 0 -0.25" \
    "camera" "-3 6 -3" "1 1 1" \
    "Help" "helpx" \
    "triangle" "abc def" "20" "1.5" "0" "20" \
    "ball" "1" "two 99" "2" "3" "0" "0" "0" \
    "exit"
wait_for_line "Resuming Simulation\.\.\." 20

# Frames go on after the menu.
frames_at_exit=$(frame_lines)
wait_for_frames_beyond $((frames_at_exit + 50)) 30
wait_for_frames_beyond "$(frame_lines)" 20

menu_transcript >"$ARTIFACTS/transcript.txt"
if ! diff -u "$expected" "$ARTIFACTS/transcript.txt" >"$ARTIFACTS/transcript.diff"; then
    cat "$ARTIFACTS/transcript.diff" >&2
    fail "the menu's transcript differs from $expected"
fi
# The triangle (0, 0, 0), (0, 0, 20), (20, 0, 0) faces up and covers the 231 drop points
# with x, z >= 0 and x + z <= 20: the program says that the others have no ground below.
check_stderr_lines "trundleball: the new triangle: 1450 of 1681 drop points (whole x and z from -20 to 20, at height 10) have no ground below: a ball dropped there falls past the terrain and is dropped anew; the drop points are fixed, so move the terrain over them with terrain-convert --centre IN OUT"

# After the reset the terrain is one triangle of colour index 0, which lighting leaves
# black: the pictures hold the ball in the middle and no patch colour.
no_patches() {
    ball_in_middle 600 400 || return 1
    CENSUS=$(colour_census "$PICTURE")
    [ "$(census_patches "$CENSUS")" -eq 0 ]
}
screenshot_until "$WINDOW_ID" "$ARTIFACTS/triangle.png" no_patches 20 ||
    fail "after the reset: ball box $BOX; $(tr '\n' ' ' <<<"${CENSUS:-}")"
note "picture after the menu: ball $BOX; $(tr '\n' ' ' <<<"$CENSUS")"
program_running || fail "the program ended"
note "menu transcript as expected; frames go on after exit"
