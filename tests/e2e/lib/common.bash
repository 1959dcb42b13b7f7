# Helpers for the end-to-end tests: a private X server, the program started in a folder
# of its own with its standard input on a FIFO, and bounded waits for windows and lines.
# Sourced by tests/e2e/*.sh; not a test itself. The simulator's tests use only the folder
# of artifacts, fail, wait_all and check_searches_differ.
#
# Every wait here has a timeout, and everything started is stopped by the EXIT trap, so a
# test never hangs and never leaves an X server or a program behind.

set -euo pipefail

readonly WINDOW_TITLE="Avast ye corvantry, plunder yon landlubbers off the port beam"

# The program's folder, its console files and the pictures of a test are kept in
# $BUILD_DIR/e2e-artifacts/<test>/ so that a failure can be looked at afterwards.
TEST_NAME=$(basename "${BASH_SOURCE[1]:-$0}" .sh)
: "${BUILD_DIR:?BUILD_DIR must name the build folder}"
: "${SOURCE_DIR:?SOURCE_DIR must name the source folder}"
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
SOURCE_DIR=$(cd "$SOURCE_DIR" && pwd)
PROGRAM="$BUILD_DIR/trundleball"
ARTIFACTS="$BUILD_DIR/e2e-artifacts/$TEST_NAME"
rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"

# stdbuf preloads its library ahead of a sanitizer build's runtime, which the runtime
# would otherwise refuse.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# llvmpipe starts one raster thread per processor; the tests run side by side, so each
# program gets a few.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}

XVFB_PID=""
PROGRAM_PID=""
HOLDER_PID=""
STDIN_FIFO=""
# Further background jobs of a test (a writer that may block), stopped at the end.
HELPER_PIDS=()
# Folders of a test's own outside the build folder, removed when it ends.
REMOVE_ON_EXIT=()

fail() {
    echo "FAIL ($TEST_NAME): $*" >&2
    exit 1
}

note() {
    echo "[$TEST_NAME] $*"
}

stop_pid() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    # Give it a moment to go, then make sure.
    local i
    for i in $(seq 20); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    local status=$?
    local pid
    for pid in "${HELPER_PIDS[@]}"; do
        stop_pid "$pid"
    done
    stop_pid "$PROGRAM_PID"
    stop_pid "$HOLDER_PID"
    stop_pid "$XVFB_PID"
    [ -n "$STDIN_FIFO" ] && rm -f "$STDIN_FIFO"
    [ ${#REMOVE_ON_EXIT[@]} -eq 0 ] || rm -rf "${REMOVE_ON_EXIT[@]}"
    # 77 is a skip (see tests/CMakeLists.txt), not a failure.
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
        echo "[$TEST_NAME] failed; the program's folder and console are in $ARTIFACTS" >&2
        local f
        for f in "$ARTIFACTS"/stderr.txt; do
            [ -s "$f" ] && { echo "--- $f (head)" >&2; head -c 2000 "$f" >&2; }
        done
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits for the background jobs $1... (process ids); returns 1 when any of them failed.
wait_all() {
    local pid status=0
    for pid in "$@"; do
        wait "$pid" || status=1
    done
    return "$status"
}

# Fails unless the --stats summaries $2 (grid) and $3 (--brute-force) of one comparison
# ($1 names it) show two different searches. Equal output proves the grid right only when
# the switch reached the engine: the brute-force scan tests every triangle of each
# reachable patch, the grid a subset of them, so the scan's count is never lower and on a
# terrain of more than one triangle higher. (On a one-triangle terrain the grid lists that
# triangle whenever the ball is near it, and the counts may agree.)
check_searches_differ() {
    local name=$1 grid=$2 brute=$3
    local pattern='s/^triangles tested per [a-z]*: mean \([^,]*\), max \(.*\)$/\1 \2/p'
    local gridCount bruteCount triangles
    gridCount=$(sed -n "$pattern" "$grid")
    bruteCount=$(sed -n "$pattern" "$brute")
    triangles=$(sed -n 's/^terrain triangles: //p' "$grid")
    [ -n "$gridCount" ] && [ -n "$bruteCount" ] && [ -n "$triangles" ] ||
        fail "$name: no count of triangles tested in $grid or $brute"
    awk -v triangles="$triangles" -v grid="$gridCount" -v brute="$bruteCount" 'BEGIN {
        split(grid, g, " "); split(brute, b, " ")
        lower = b[1] + 0 < g[1] + 0 || b[2] + 0 < g[2] + 0
        same = b[1] + 0 == g[1] + 0 && b[2] + 0 == g[2] + 0
        exit (lower || (same && triangles + 0 > 1)) ? 1 : 0
    }' || fail "$name: the brute-force run tested no more triangles than the grid (mean, max: $bruteCount against $gridCount): --brute-force did not reach the search"
}

# Microseconds since the epoch, for bounded waits (bash's own clock; no bc needed).
now_us() { echo "${EPOCHREALTIME/./}"; }
# The moment $1 seconds (a whole number) from now.
deadline_in() { echo $(($(now_us) + $1 * 1000000)); }
before_deadline() { [ "$(now_us)" -lt "$1" ]; }
# Milliseconds since the moment $1 (from now_us).
ms_since() { echo $((($(now_us) - $1) / 1000)); }

# Starts a private X server on a display number that nobody uses and exports DISPLAY.
# Xvfb takes the lock file /tmp/.X<N>-lock itself; the server is ours only when the lock
# names our process (another test may have started on the same number at the same moment).
start_xvfb() {
    local attempt n deadline
    for attempt in $(seq 30); do
        n=$((200 + RANDOM % 700))
        if [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; then
            continue
        fi
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >"$ARTIFACTS/xvfb.log" 2>&1 &
        XVFB_PID=$!
        deadline=$(deadline_in 10)
        while before_deadline "$deadline"; do
            kill -0 "$XVFB_PID" 2>/dev/null || break
            if [ "$( (tr -d ' ' <"/tmp/.X${n}-lock") 2>/dev/null)" = "$XVFB_PID" ] &&
                DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
                export DISPLAY=":$n"
                return 0
            fi
            sleep 0.05
        done
        stop_pid "$XVFB_PID"
        XVFB_PID=""
    done
    fail "could not start Xvfb"
}

# Makes a fresh folder for the program to run in (what an earlier case left there goes),
# holding the given terrain as testfile.txt (or no terrain file when the argument is
# empty). Prints the folder's path.
make_run_dir() {
    local terrain=$1
    local dir="$ARTIFACTS/run"
    rm -rf "$dir"
    mkdir -p "$dir"
    if [ -n "$terrain" ]; then
        cp "$terrain" "$dir/testfile.txt"
    fi
    echo "$dir"
}

# Starts the program in folder $1 with its standard input on a FIFO that a holder keeps
# open (so the program sees no end of input until close_stdin), standard output in
# $ARTIFACTS/stdout.txt and standard error in $ARTIFACTS/stderr.txt.
start_program() {
    local dir=$1
    shift
    STDIN_FIFO="$ARTIFACTS/stdin.fifo"
    rm -f "$STDIN_FIFO"
    mkfifo "$STDIN_FIFO"
    # The program's own redirections below happen some time after this returns; until
    # then the files would still hold an earlier run's output, and a wait for frame lines
    # or a read of standard error would see that run's.
    : >"$ARTIFACTS/stdout.txt"
    : >"$ARTIFACTS/stderr.txt"
    # A program that was stopped has ended, but the X server may not yet have taken its
    # window down; find_window must not find that one.
    if [ -n "$XVFB_PID" ]; then
        local deadline
        deadline=$(deadline_in 10)
        while [ -n "$(windows_with_title)" ]; do
            before_deadline "$deadline" || fail "an earlier program's window is still open"
            sleep 0.05
        done
    fi
    # Opening read-write does not block; the holder is the writer that stays.
    sleep infinity <>"$STDIN_FIFO" &
    HOLDER_PID=$!
    START_TIME=$(now_us)
    # The frame-rate lines are not flushed; line buffering (stdbuf) puts each on the
    # file as it is written instead of in 4 kB chunks, which take seconds to fill.
    (cd "$dir" && exec stdbuf -oL "$PROGRAM" "$@" <"$STDIN_FIFO" >"$ARTIFACTS/stdout.txt" \
        2>"$ARTIFACTS/stderr.txt") &
    PROGRAM_PID=$!
}

# Starts the program (start_program) in a fresh folder holding terrain $1.
start_program_on() {
    local dir
    dir=$(make_run_dir "$1")
    start_program "$dir"
}

# Starts the program on terrain $1 and waits up to 30 s for its window (WINDOW_ID) and
# up to 30 s more for its first 20 frame-rate lines.
start_program_drawing() {
    start_program_on "$1"
    find_window 30
    wait_for_frames_beyond 20 30
}

# Writes text to the program's standard input (a line per argument).
send_lines() {
    local line
    for line in "$@"; do
        printf '%s\n' "$line"
    done >"$STDIN_FIFO"
}

# Ends the program's standard input: the holder was the last writer.
close_stdin() {
    stop_pid "$HOLDER_PID"
    HOLDER_PID=""
}

program_running() { kill -0 "$PROGRAM_PID" 2>/dev/null; }

# Waits for the program to end within $1 seconds; sets PROGRAM_STATUS.
wait_program_exit() {
    local deadline
    deadline=$(deadline_in "$1")
    while program_running; do
        before_deadline "$deadline" || fail "the program did not end within $1 s"
        sleep 0.05
    done
    PROGRAM_STATUS=0
    wait "$PROGRAM_PID" || PROGRAM_STATUS=$?
    PROGRAM_PID=""
}

# Prints the ids of the visible windows titled exactly WINDOW_TITLE (one a line).
windows_with_title() {
    xdotool search --onlyvisible --name "^${WINDOW_TITLE}\$" 2>/dev/null || true
}

# Waits up to $1 seconds for exactly one window with the title; sets WINDOW_ID.
find_window() {
    local deadline ids
    deadline=$(deadline_in "$1")
    while before_deadline "$deadline"; do
        program_running || fail "the program ended before its window appeared"
        ids=$(windows_with_title)
        if [ -n "$ids" ]; then
            [ "$(wc -l <<<"$ids")" -eq 1 ] || fail "more than one window titled '$WINDOW_TITLE': $ids"
            WINDOW_ID=$ids
            return 0
        fi
        sleep 0.05
    done
    fail "no window titled '$WINDOW_TITLE' within $1 s"
}

# Prints "WIDTHxHEIGHT" of window $1.
window_size() {
    local WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
    echo "${WIDTH}x${HEIGHT}"
}

# The lines that the frame cycle prints, one per frame: a number in the stream's default
# format (for example 0, 287.456, 1.5e+03, inf) and nothing else.
readonly FRAME_LINE_RE='^(-?[0-9]+(\.[0-9]+)?(e[-+][0-9]+)?|inf|nan)$'

frame_lines() { grep -cE "$FRAME_LINE_RE" "$ARTIFACTS/stdout.txt" || true; }

# Runs the command $4... every 0.05 s until it succeeds, for at most $1 seconds; fails
# with "the program ended while waiting for $2" when the program ends first, and with
# the message $3 when the time is up.
poll_until() {
    local seconds=$1 waiting_for=$2 timeout_message=$3 deadline
    shift 3
    deadline=$(deadline_in "$seconds")
    until "$@"; do
        program_running || fail "the program ended while waiting for $waiting_for"
        before_deadline "$deadline" || fail "$timeout_message"
        sleep 0.05
    done
}

output_lines_at_least() { [ "$(wc -l <"$ARTIFACTS/stdout.txt")" -ge "$1" ]; }
output_has_line() { grep -qE "^($1)\$" "$ARTIFACTS/stdout.txt"; }
output_bytes_beyond() { [ "$(stat -c %s "$ARTIFACTS/stdout.txt")" -gt "$1" ]; }
frames_beyond() { [ "$(frame_lines)" -gt "$1" ]; }

# Waits up to $2 seconds until standard output holds at least $1 lines (the frame-rate
# lines are not flushed, so they reach the file in chunks).
wait_for_line_count() {
    poll_until "$2" "output line $1" "fewer than $1 output lines within $2 s" \
        output_lines_at_least "$1"
}

# Waits up to $2 seconds for a line of standard output that matches the extended
# regular expression $1 exactly.
wait_for_line() {
    poll_until "$2" "a line '$1'" "no line '$1' within $2 s" output_has_line "$1"
}

# Waits up to $2 seconds until standard output has more than $1 bytes.
wait_for_output_beyond() {
    poll_until "$2" "more output" "no output after byte $1 within $2 s" output_bytes_beyond "$1"
}

# Waits up to $2 seconds until standard output holds more than $1 frame-rate lines.
wait_for_frames_beyond() {
    poll_until "$2" "frames" "no new frame-rate lines within $2 s (still $1)" frames_beyond "$1"
}

# The text that the program writes first, byte for byte.
expected_banner() {
    printf '%s\n' \
        "Welcome to the Ye Olde Corvantry trundleball collision" \
        "prototype.  At any time during the execution of this prototype," \
        "press the space bar to stop execution and reset the program" \
        "parameters." \
        "" \
        ""
}

# Fails unless standard output begins with the banner byte for byte.
check_banner_first() {
    local banner
    banner=$(expected_banner | od -An -c)
    local size
    size=$(expected_banner | wc -c)
    [ "$(head -c "$size" "$ARTIFACTS/stdout.txt" | od -An -c)" = "$banner" ] ||
        fail "standard output does not begin with the banner; it begins with: $(head -c 400 "$ARTIFACTS/stdout.txt")"
}

# Moves window $1 to the top left corner (with no window manager it sits at -1, -1 and
# a picture of it would be cut) and writes its picture to $2.
screenshot() {
    xdotool windowmove --sync "$1" 0 0
    import -window "$1" "png:$2"
}

# The processor time, in clock ticks (user + system), that process $1 has used so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Sorts the pixels of picture $1 (optionally only the part $2, as WxH+X+Y) by what drew
# them; prints "black N", "ball N", "white N", "patch C N" per colour index, "other N".
colour_census() {
    local crop=()
    [ -n "${2:-}" ] && crop=(-crop "$2" +repage)
    convert "$1" "${crop[@]}" -depth 8 rgb:- | od -An -v -tu1 -w3 | sort | uniq -c |
        awk -f "$(dirname "${BASH_SOURCE[0]}")/colours.awk"
}

# The count that colour_census gave for "$2" (for example "white" or "patch 17").
census_count() {
    awk -v key="$2" '{ n = $NF; $NF = ""; sub(/ $/, ""); if ($0 == key) print n }' <<<"$1"
}

# The number of terrain colour indexes that colour_census found.
census_patches() { grep -c '^patch ' <<<"$1" || true; }

# The console from the menu's first introduction on, with the frame-rate lines left out
# (the menu's texts are never a bare number). Standard output reaches the file in chunks,
# so a last line without its newline is still being written and is left out too.
menu_transcript() {
    local snapshot="$ARTIFACTS/stdout.snapshot"
    cp "$ARTIFACTS/stdout.txt" "$snapshot"
    if [ -n "$(tail -c 1 "$snapshot")" ]; then
        head -n -1 "$snapshot" >"$snapshot.complete"
        mv "$snapshot.complete" "$snapshot"
    fi
    sed -n '/^From here you may specify program parameters\./,$p' "$snapshot" |
        grep -vE "$FRAME_LINE_RE" || true
}

# The box around the ball's pixels in picture $1, or in its part $2 (WxH+X+Y; the box is
# still given in the whole picture's pixels): "MINX MINY MAXX MAXY COUNT", or "none".
# Ball pixels are greys from 0.7 to just below white, as colours.awk sorts them (a pure
# white may be a saturated patch).
white_box() {
    local crop=() dx=0 dy=0
    if [ -n "${2:-}" ]; then
        crop=(-crop "$2" +repage)
        dx=$(cut -d+ -f2 <<<"$2")
        dy=$(cut -d+ -f3 <<<"$2")
    fi
    convert "$1" "${crop[@]}" -depth 8 txt:- | awk -F'[,:() ]+' -v dx="$dx" -v dy="$dy" '
        NR > 1 {
            x = $1 + dx; y = $2 + dy; r = $3; g = $4; b = $5
            if (r >= 175 && r <= 252 && r - g <= 2 && g - r <= 2 && r - b <= 2 && b - r <= 2) {
                if (n == 0 || x < x0) x0 = x; if (n == 0 || x > x1) x1 = x
                if (n == 0 || y < y0) y0 = y; if (n == 0 || y > y1) y1 = y
                n++
            }
        }
        END { if (n == 0) print "none"; else print x0, y0, x1, y1, n }'
}

# Takes pictures of window $1 into $2 until the shell command $3 succeeds on it (it sees
# the picture's path as $PICTURE), for at most $4 seconds; the ball flies through the
# camera's view, so one moment may not show what another does. Sets PICTURE_TRIES.
screenshot_until() {
    local window=$1 file=$2 predicate=$3 deadline
    deadline=$(deadline_in "$4")
    xdotool windowmove --sync "$window" 0 0
    PICTURE_TRIES=0
    while :; do
        PICTURE_TRIES=$((PICTURE_TRIES + 1))
        import -window "$window" "png:$file"
        PICTURE=$file eval "$predicate" && return 0
        program_running || fail "the program ended"
        before_deadline "$deadline" || return 1
        sleep 0.2
    done
}

# True when the ball in $PICTURE is centred in a $1 x $2 window (the camera looks at it):
# the middle of its box within 3 pixels of the window's middle. Sets BOX.
ball_in_middle() {
    # Only the middle of the picture is looked at: a ball elsewhere fails anyway.
    local cw=$(($1 < 160 ? $1 : 160)) ch=$(($2 < 160 ? $2 : 160))
    BOX=$(white_box "$PICTURE" "${cw}x${ch}+$((($1 - cw) / 2))+$((($2 - ch) / 2))")
    [ "$BOX" != none ] || return 1
    local x0 y0 x1 y1 n
    read -r x0 y0 x1 y1 n <<<"$BOX"
    local dx=$((x0 + x1 - $1)) dy=$((y0 + y1 - $2))
    [ "${dx#-}" -le 6 ] && [ "${dy#-}" -le 6 ]
}

# Sends the keys $2... to window $1 (a sent event: no focus needed). Without a window
# manager xdotool warns about the focus on every key; the warning is not ours.
press_keys() {
    local window=$1
    shift
    xdotool key --window "$window" "$@" 2>/dev/null
}

# Fails unless standard error holds exactly the lines $1... (each the whole line).
check_stderr_lines() {
    local expected
    expected=$(printf '%s\n' "$@")
    [ "$(cat "$ARTIFACTS/stderr.txt")" = "$expected" ] ||
        fail "standard error is not the expected $# line(s): $(head -c 1000 "$ARTIFACTS/stderr.txt")"
}

# Fails unless the program has written nothing to standard error ($1 names the case).
check_stderr_empty() {
    if [ -s "$ARTIFACTS/stderr.txt" ]; then
        fail "${1:+$1: }standard error is not empty: $(head -c 500 "$ARTIFACTS/stderr.txt")"
    fi
}
