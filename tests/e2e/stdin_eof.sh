#!/usr/bin/env bash
# The end of standard input at once, at the command prompt and inside "ball" closes the
# menu as "exit" does, with no busy loop.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/eof_case.bash"

"$BUILD_DIR/terrain-gen" --seed 3 --output "$ARTIFACTS/terrain.txt"
start_xvfb

run_case closed_at_start ""
run_case at_command "help
"
run_case in_ball_position "ball
1 2"
run_case in_ball_velocity "ball 1 2 3 0.5"
run_case after_a_word_at_a_number "ball 1 two"
