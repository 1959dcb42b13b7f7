#!/usr/bin/env bash
# The program opens exactly one 600 x 400 window with its title, and the banner is the
# very first thing on standard output.
source "$(dirname "$0")/lib/common.bash"

start_xvfb
dir=$(make_run_dir "")
start_program "$dir"

find_window 20
size=$(window_size "$WINDOW_ID")
[ "$size" = "600x400" ] || fail "the window is $size, not 600x400"

# The banner is flushed line by line, so it is complete on the console soon after start.
wait_for_line_count 6 20
check_banner_first

# A moment later there is still exactly one window and the program still runs.
sleep 1
program_running || fail "the program ended"
[ "$(windows_with_title | wc -l)" -eq 1 ] || fail "not exactly one window with the title"
note "one 600x400 window, banner first"
