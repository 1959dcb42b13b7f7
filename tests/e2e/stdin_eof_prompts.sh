#!/usr/bin/env bash
# The end of standard input inside "camera" and at each prompt of "triangle" closes the
# menu as "exit" does, with no busy loop.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/eof_case.bash"

"$BUILD_DIR/terrain-gen" --seed 3 --output "$ARTIFACTS/terrain.txt"
start_xvfb

run_case in_camera_target "camera 1 9 1 0 0"
run_case at_first_xvalue "triangle"
run_case at_second_xvalue "triangle 5
"
run_case at_zvalue "triangle 5 0"
run_case after_a_fraction_at_a_whole_number "triangle 5 2.5"
