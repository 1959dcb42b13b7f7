# The end of standard input in the menu, for the stdin_eof*.sh tests: each case starts
# the program, opens the menu, types some input and ends it; the menu must close as after
# "exit", the frames go on, and a later space bar opens and closes the menu again without
# a busy loop of prompts. Sourced after common.bash.

readonly INTRO="'help' to see a list of commands or 'exit' to resume execution"

# The prompts a spinning menu would repeat, counted in the console.
prompt_count() { grep -o 'Command: \|x: \|y: \|z: \|xValue: \|zValue: ' "$ARTIFACTS/stdout.txt" | wc -l; }

# Case $1: start the program on $ARTIFACTS/terrain.txt, open the menu, type $2 (no
# newline added), end the input.
run_case() {
    local what=$1 input=$2
    start_program_drawing "$ARTIFACTS/terrain.txt"

    if [ "$what" = "closed_at_start" ]; then
        close_stdin
    fi
    press_keys "$WINDOW_ID" space
    wait_for_line "$INTRO" 20
    [ -n "$input" ] && printf '%s' "$input" >"$STDIN_FIFO"
    close_stdin

    # The menu closes: frames follow its last line.
    local deadline intro_line
    deadline=$(deadline_in 20)
    intro_line=$(grep -n "^$INTRO\$" "$ARTIFACTS/stdout.txt" | head -n 1 | cut -d: -f1)
    until tail -n +"$intro_line" "$ARTIFACTS/stdout.txt" | grep -E "$FRAME_LINE_RE" >/dev/null; do
        program_running || fail "$what: the program ended"
        before_deadline "$deadline" || fail "$what: no frame after the menu within 20 s"
        sleep 0.05
    done

    # No spinning: within half a second the console grows by frame-rate lines only.
    local prompts size
    prompts=$(prompt_count)
    size=$(stat -c %s "$ARTIFACTS/stdout.txt")
    sleep 0.5
    [ "$(prompt_count)" -eq "$prompts" ] || fail "$what: the menu still writes prompts after it closed"
    [ "$(($(stat -c %s "$ARTIFACTS/stdout.txt") - size))" -lt 100000 ] ||
        fail "$what: more than 100 kB of output in half a second after the menu closed"

    # The space bar again: the input is still at its end, so the menu opens and closes.
    press_keys "$WINDOW_ID" space
    deadline=$(deadline_in 20)
    until [ "$(grep -c "^$INTRO\$" "$ARTIFACTS/stdout.txt")" -eq 2 ]; do
        program_running || fail "$what: the program ended after the second space bar"
        before_deadline "$deadline" || fail "$what: the second space bar opened no menu"
        sleep 0.05
    done
    local frames
    frames=$(frame_lines)
    wait_for_frames_beyond "$frames" 20
    prompts=$(prompt_count)
    sleep 0.5
    [ "$(prompt_count)" -eq "$prompts" ] || fail "$what: the second menu spins"
    [ "$prompts" -le 40 ] || fail "$what: $prompts prompts written"
    # Each opening ends as "exit" does.
    [ "$(grep -c '^Resuming Simulation\.\.\.$' "$ARTIFACTS/stdout.txt")" -eq 2 ] ||
        fail "$what: not two 'Resuming Simulation...' lines for two openings"
    menu_transcript | tail -n 3 | tr '\n' '|' | grep -qx 'Resuming Simulation\.\.\.|||' ||
        fail "$what: the menu does not end with 'Resuming Simulation...' and two empty lines"
    check_stderr_empty "$what"

    program_running || fail "$what: the program ended"
    stop_pid "$PROGRAM_PID"
    PROGRAM_PID=""
    cp "$ARTIFACTS/stdout.txt" "$ARTIFACTS/$what.stdout"
    note "$what: menu closed at the end of input, $prompts prompts, frames go on"
}

