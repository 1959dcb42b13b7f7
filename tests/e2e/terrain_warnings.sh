#!/usr/bin/env bash
# The load warnings of the program and the simulator: each shows, with its count, on a
# terrain that has its fault, and none on the default terrain; --stats counts them. The
# count of drop points with no ground below is checked against the physics itself: a
# ball swept straight down from each drop point to far below meets nothing exactly there.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

gen="$BUILD_DIR/terrain-gen"
sim="$BUILD_DIR/trundleball-sim"
cases="$ARTIFACTS/cases"
mkdir -p "$cases"

down_re='^trundleball(-sim)?: .*: [0-9]+ of [0-9]+ triangles? faces? down .*: a ball from above passes through (it|them)$'
high_re='^trundleball(-sim)?: .*: [0-9]+ of [0-9]+ triangles? reach(es)? the drop height 10 or above over the drop square \(x and z from -20 to 20\): .*; terrain-convert --centre IN OUT puts the highest ground under the drop points at 8$'
drop_re='^trundleball(-sim)?: .*: [0-9]+ of 1681 drop points? \(whole x and z from -20 to 20, at height 10\) ha(s|ve) no ground below: a ball dropped there falls past the terrain and is dropped anew; .*$'

# Records P Q R written P R Q: the same triangles, each face turned over.
"$gen" --columns 40 --rows 40 --half-width 24 -o "$cases/good.txt"
awk '{ print $1, $2, $3, $7, $8, $9, $4, $5, $6 }' "$cases/good.txt" >"$cases/down.txt"
# Tilted so steeply that its high half reaches above 10 (and covers no drop point there).
"$gen" --shape tilted --amplitude 3 --columns 40 --rows 40 --half-width 24 -o "$cases/high.txt"
# Ground only over x from -8.9 to 15.7 and z from -15 to 9.6, edges between drop points.
"$gen" --shape flat --columns 10 --rows 10 --half-width 12.3 --offset 3.4 -2.7 -o "$cases/small.txt"
# Unit cells over the square with the four from (5, 5) to (7, 7) left out, as no-data cells
# are: the one drop point inside, (6, 6), is a hole; the rim lies on the cells around.
"$gen" --shape flat --columns 40 --rows 40 --half-width 20 -o "$cases/full.txt"
awk '{ if (!($1 >= 5 && $4 >= 5 && $7 >= 5 && $1 <= 7 && $4 <= 7 && $7 <= 7 &&
             $3 >= 5 && $6 >= 5 && $9 >= 5 && $3 <= 7 && $6 <= 7 && $9 <= 7)) print }' \
    "$cases/full.txt" >"$cases/holes.txt"
[ "$(($(wc -l <"$cases/full.txt") - $(wc -l <"$cases/holes.txt")))" -eq 8 ] || fail "holes: not 8 triangles left out"
# A tall ridge 2 km away, over no drop point: it does not count.
{ cat "$cases/good.txt"; echo "2000 900 0  2000 0 0  2010 0 0"; } >"$cases/far.txt"

# The simulator's lines and --stats counts on each; $2 and $3 the expected counts of faces
# down and of high triangles, $4 of drop points without ground ("" to leave it to the
# sweep check below).
sim_case() {
    local name=$1 down=$2 high=$3 drop=$4
    "$sim" run --mesh "$cases/$name.txt" --steps 1 --stats >/dev/null 2>"$cases/$name.sim"
    local warnings
    warnings=$(grep -c '^trundleball-sim: ' "$cases/$name.sim" || true)
    local expected=0
    for pair in "$down:$down_re" "$high:$high_re" "${drop:-1}:$drop_re"; do
        local count=${pair%%:*} re=${pair#*:}
        if [ "$count" -gt 0 ]; then
            expected=$((expected + 1))
            grep -qE "$re" "$cases/$name.sim" || fail "$name: no warning matching $re: $(cat "$cases/$name.sim")"
        else
            grep -qE "$re" "$cases/$name.sim" && fail "$name: a warning that does not belong: $(cat "$cases/$name.sim")"
        fi
    done
    [ "$warnings" -eq "$expected" ] || fail "$name: $warnings warning lines, not $expected: $(cat "$cases/$name.sim")"
    grep -qx "triangles facing down: $down" "$cases/$name.sim" || fail "$name: --stats does not count $down faces down"
    grep -qx "triangles at or above the drop height over the drop square: $high" "$cases/$name.sim" || fail "$name: --stats does not count $high high triangles"
    [ -z "$drop" ] || grep -qx "drop points with no ground below: $drop of 1681" "$cases/$name.sim" ||
        fail "$name: --stats does not count $drop drop points without ground"
    note "$name: $(grep -c . "$cases/$name.sim") lines; $(grep '^trundleball-sim' "$cases/$name.sim" | cut -d: -f3- | tr '\n' '|')"
}

cp "$SOURCE_DIR/data/testfile.txt" "$cases/default.txt"
sim_case default 0 0 0
sim_case good 0 0 0
sim_case down 3200 0 1681
# Heights 0.45 x + 0.3 z reach 10 along a diagonal line; counted by the sweeps below. Only
# triangles over the drop square (within the ball's radius 0.1) count.
sim_case high 0 "$(awk 'function near(a, b, c) { return !((a < -20.1 && b < -20.1 && c < -20.1) || (a > 20.1 && b > 20.1 && c > 20.1)) }
    { if (($2 >= 10 || $5 >= 10 || $8 >= 10) && near($1, $4, $7) && near($3, $6, $9)) n++ } END { print n }' "$cases/high.txt")" ""
grep -q "^trundleball-sim: .*: $(wc -l <"$cases/high.txt") of " "$cases/high.sim" && fail "high: the triangles beyond the drop square count"
# Drop points x from -8 to 15 (24) and z from -15 to 9 (25) have ground; the rest lie beyond
# its edge, none in a hole.
sim_case small 0 0 $((1681 - 24 * 25))
grep -qx "drop points in holes of the terrain: 0" "$cases/small.sim" || fail "small: holes counted beyond its edge"
grep -q "move the terrain over them with terrain-convert --centre IN OUT$" "$cases/small.sim" || fail "small: the warning does not say how to move the terrain"
sim_case holes 0 0 1
grep -qx "drop points in holes of the terrain: 1" "$cases/holes.sim" || fail "holes: --stats does not count the hole"
grep -q "it lies inside the terrain but under no triangle (a hole, e.g. a no-data cell): fill it in the terrain$" "$cases/holes.sim" ||
    fail "holes: the warning does not name the hole: $(cat "$cases/holes.sim")"
sim_case far 0 0 0

# The physics agrees: a sweep of a small ball straight down from each drop point to far
# below meets no ground exactly where the warning counts a point without it.
for name in default down high small holes; do
    awk 'BEGIN { for (z = -20; z <= 20; z++) for (x = -20; x <= 20; x++) print x, 10, z, x, -1000, z, 0.001 }' |
        "$sim" sweep --mesh "$cases/$name.txt" 2>/dev/null | tail -n +2 >"$cases/$name.rows"
    none=$(grep -cx '1,0,1,0' "$cases/$name.rows" || true)
    grep -qx "drop points with no ground below: $none of 1681" "$cases/$name.sim" ||
        fail "$name: the sweeps find $none drop points without ground; --stats says $(grep 'drop points' "$cases/$name.sim")"
    note "$name: $none drop points without ground, by the sweeps and by the warning"
done

# The program writes the same lines after its own name, once each, and runs on.
start_xvfb
for name in default down high small holes; do
    dir=$(make_run_dir "")
    start_program "$dir" "$cases/$name.txt"
    find_window 30
    wait_for_frames_beyond 5 30
    sed 's/^trundleball-sim: /trundleball: /' "$cases/$name.sim" | grep '^trundleball: ' >"$cases/$name.expected" || true
    diff -u "$cases/$name.expected" "$ARTIFACTS/stderr.txt" >&2 || fail "$name: the program's warnings are not the simulator's"
    stop_pid "$PROGRAM_PID"
    PROGRAM_PID=""
    close_stdin
done
note "the program warns as the simulator does"
