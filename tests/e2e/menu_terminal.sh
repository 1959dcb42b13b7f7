#!/usr/bin/env bash
# The menu on a terminal: after a Ctrl-D (end of input) the next opening reads again, and
# what was typed before the menu opened (while the simulation ran, or after an "exit" on
# its line) is not read as commands. tests/e2e/lib/menu_terminal.py drives the program on
# a pty; the piped input's end stays final (stdin_eof*.sh).
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"

"$BUILD_DIR/terrain-gen" --seed 3 --output "$ARTIFACTS/terrain.txt"
start_xvfb
dir=$(make_run_dir "$ARTIFACTS/terrain.txt")
python3 "$SOURCE_DIR/tests/e2e/lib/menu_terminal.py" "$PROGRAM" "$dir" \
    "$ARTIFACTS/transcript.txt" "$ARTIFACTS/stderr.txt" "$WINDOW_TITLE" ||
    fail "the menu on a terminal (transcript in $ARTIFACTS/transcript.txt)"
check_stderr_empty
