#!/usr/bin/env bash
# The machine's limits end a run with a message, never with an abort: too little memory
# for a large terrain makes the simulator, the program and terrain-gen say so and exit 1; a process
# limit that lets no worker thread start, or an affinity mask of one core, leaves the
# loading to fewer threads with the same output, byte for byte.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
SIM="$BUILD_DIR/trundleball-sim"
GEN="$BUILD_DIR/terrain-gen"
WORK=$ARTIFACTS

sanitized=false
if grep -q '^TRUNDLEBALL_SANITIZE:BOOL=ON' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null; then
    sanitized=true
fi

# expect_memory_error NAME STATUS ERRFILE WHAT: exit 1 (not 134, an abort) and one line that
# names what could not be loaded.
expect_memory_error() {
    local name=$1 status=$2 errors=$3 what=$4
    [ "$status" -eq 1 ] || fail "$name: exit status $status, not 1: $(cat "$errors")"
    grep -q "not enough memory" "$errors" || fail "$name: no word of the memory: $(cat "$errors")"
    grep -qF "$what" "$errors" || fail "$name: the message does not name $what: $(cat "$errors")"
    note "$name: $(head -1 "$errors")"
}

# Memory: a terrain of 490,000 triangles in 150 MB of address space. (A sanitizer's runtime
# reserves terabytes of address space for itself, so no address-space limit fits it.)
if ! $sanitized; then
    "$GEN" --triangles 490000 --half-width 220 -o "$WORK/large.txt"
    echo "0 5 0 0 -5 0 0.1" >"$WORK/one.sweep"
    for mode in "run --steps 5" sweep; do
        status=0
        # shellcheck disable=SC2086 # the mode's words
        (ulimit -v 150000 && exec "$SIM" $mode --mesh "$WORK/large.txt") \
            <"$WORK/one.sweep" >/dev/null 2>"$WORK/memory.err" || status=$?
        expect_memory_error "$mode, little memory" "$status" "$WORK/memory.err" "$WORK/large.txt"
    done
    # The program itself, on a display of its own: the terrain is loaded after the window
    # opens, where the graphics libraries already hold their share of the 300 MB.
    start_xvfb
    status=0
    (ulimit -v 300000 && cd "$WORK" && exec timeout 60 "$BUILD_DIR/trundleball" large.txt) \
        </dev/null >/dev/null 2>"$WORK/program.memory.err" || status=$?
    expect_memory_error "the program, little memory" "$status" "$WORK/program.memory.err" \
        "large.txt"
    status=0
    (ulimit -v 200000 && exec "$GEN" --triangles 20000000) >/dev/null 2>"$WORK/gen.memory.err" ||
        status=$?
    expect_memory_error "terrain-gen, little memory" "$status" "$WORK/gen.memory.err" \
        "3150 x 3175"
else
    note "memory limits skipped in the sanitizer build"
fi

# Threads: the same run with every worker, on one core, and (as an unprivileged user, for
# whom the limit counts) with a process limit that lets no second thread start.
"$GEN" --shape spikes --triangles 4900 -o "$WORK/spikes.txt"
chmod 755 "$WORK"
chmod 644 "$WORK/spikes.txt"
run_sim() {
    "$@" run --mesh "$WORK/spikes.txt" --steps 3000 --seed 5 --stats
}
run_sim "$SIM" >"$WORK/all.csv" 2>"$WORK/all.stats"
grep -q "on [2-9] threads" "$WORK/all.stats" ||
    note "one core only here: $(grep 'linked in' "$WORK/all.stats")"
run_sim taskset -c 0 "$SIM" >"$WORK/one-core.csv" 2>"$WORK/one-core.stats" ||
    fail "one core: the simulator failed: $(cat "$WORK/one-core.stats")"
grep -q "on 1 thread$" "$WORK/one-core.stats" ||
    fail "one core: not loaded on one thread: $(grep 'linked in' "$WORK/one-core.stats")"
cmp -s "$WORK/all.csv" "$WORK/one-core.csv" || fail "one core: the rows differ"
note "one core: $(grep 'linked in' "$WORK/one-core.stats")"

if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && command -v prlimit >/dev/null; then
    # The unprivileged user must reach the program and its files: not through the clone,
    # which may lie in a private folder (mode 0700, as mktemp -d and many homes make it).
    reach=$(mktemp -d /tmp/trundleball-limits.XXXXXX)
    REMOVE_ON_EXIT+=("$reach")
    chmod 755 "$reach"
    cp "$SIM" "$reach/sim"
    cp "$WORK/spikes.txt" "$reach/spikes.txt"
    chmod 755 "$reach/sim"
    chmod 644 "$reach/spikes.txt"
    for limit in 1 3; do
        status=0
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
            setpriv --reuid=65534 --regid=65534 --clear-groups \
            prlimit --nproc="$limit" "$reach/sim" run --mesh "$reach/spikes.txt" --steps 3000 \
            --seed 5 --stats >"$WORK/nproc$limit.csv" 2>"$WORK/nproc$limit.stats" || status=$?
        [ "$status" -eq 0 ] ||
            fail "at most $limit processes: exit status $status: $(cat "$WORK/nproc$limit.stats")"
        cmp -s "$WORK/all.csv" "$WORK/nproc$limit.csv" ||
            fail "at most $limit processes: the rows differ"
        note "at most $limit processes: $(grep 'linked in' "$WORK/nproc$limit.stats")"
    done
    grep -q "on 1 thread$" "$WORK/nproc1.stats" || fail "one process: more than one thread"
    # The sweep mode's threads too: their shares fall to the main thread.
    awk 'BEGIN { for (i = 0; i < 5000; i++) printf "%.3f 5 %.3f %.3f -5 %.3f 0.1\n", i % 41 - 20, i % 37 - 18, i % 41 - 19.5, i % 37 - 18.2 }' \
        >"$WORK/lines.txt"
    chmod 644 "$WORK/lines.txt"
    "$SIM" sweep --mesh "$WORK/spikes.txt" --threads 8 <"$WORK/lines.txt" >"$WORK/sweep-all.csv"
    status=0
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        setpriv --reuid=65534 --regid=65534 --clear-groups \
        prlimit --nproc=1 "$reach/sim" sweep --mesh "$reach/spikes.txt" --threads 8 \
        <"$WORK/lines.txt" >"$WORK/sweep-one.csv" 2>"$WORK/sweep-one.err" || status=$?
    [ "$status" -eq 0 ] || fail "sweep, one process: exit status $status: $(cat "$WORK/sweep-one.err")"
    cmp -s "$WORK/sweep-all.csv" "$WORK/sweep-one.csv" || fail "sweep, one process: the rows differ"
    note "sweep with 8 threads asked, one process allowed: the same $(wc -l <"$WORK/sweep-one.csv") rows"
else
    note "process limits skipped: they bind only an unprivileged user, and root is needed to become one"
fi
