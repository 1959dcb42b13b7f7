#!/usr/bin/env bash
# The collision grid changes no result: trundleball-sim run gives the same bytes with and
# without --brute-force, on the default terrain and on generated terrains of other shapes
# (steep spikes, a V-shaped valley, a tilted plane, a single triangle, spikes and hills
# 5000 and 1000 units from the origin), at time steps from
# 1/1000 s to 1/5 s. The ball starts low and moving sideways, so that it bounces, rolls
# and is dropped anew (a fixed seed makes the drops repeatable).
#
# A few thousand steps per run here; the long comparison of at least 100,000 steps per
# shape and time step is the same script with SIM_DIFF_STEPS set, for example
#   SIM_DIFF_STEPS=100000 BUILD_DIR=build SOURCE_DIR=. bash tests/e2e/sim_bruteforce.sh
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
SIM="$BUILD_DIR/trundleball-sim"
GEN="$BUILD_DIR/terrain-gen"
WORK=$ARTIFACTS

steps=${SIM_DIFF_STEPS:-2000}
sweeps=1000
# The sanitizer build runs the same comparisons over fewer steps and sweeps.
if grep -q '^TRUNDLEBALL_SANITIZE:BOOL=ON' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null &&
    [ -z "${SIM_DIFF_STEPS:-}" ]; then
    steps=150
    sweeps=200
fi

# Terrains: the default one and generated ones of 1400 triangles (four patches). The
# tilted plane is wide (triangles of about 20 units, coordinates up to 300) and gentle, so
# that the ball stays on it for long.
cp "$SOURCE_DIR/data/testfile.txt" "$WORK/default.txt"
for shape in spikes valley; do
    "$GEN" --shape "$shape" --triangles 1400 --seed 3 -o "$WORK/$shape.txt"
done
"$GEN" --shape tilted --triangles 1400 --seed 3 --amplitude 0.3 --half-width 300 -o "$WORK/tilted.txt"
"$GEN" --shape single -o "$WORK/single.txt"
# Far from the origin: spikes 5000 units out along x, hills along the diagonal 1000 out.
"$GEN" --shape spikes --triangles 1400 --seed 3 --offset 5000 0 -o "$WORK/far-x.txt"
"$GEN" --shape rolling --triangles 1400 --seed 3 --offset -707.1 707.1 -o "$WORK/far-diagonal.txt"

# start_height TERRAIN X Z: 0.6 above the terrain's surface at (x, z), found with a sweep
# straight down; 3 where there is no terrain.
start_height() {
    echo "$2 20 $3 $2 -20 $3 0.1" | "$SIM" sweep --mesh "$WORK/$1.txt" |
        awk -F, 'NR == 2 { print ($1 < 1) ? 20 - 40 * $1 + 0.6 : 3 }'
}

# compare TERRAIN DT BALL...: one run each way; the outputs must be the same bytes, and the
# counts of triangles tested must show that the two runs searched differently.
compare() {
    local terrain=$1 dt=$2
    shift 2
    local name="$terrain-dt$dt"
    "$SIM" run --mesh "$WORK/$terrain.txt" --ball "$@" --dt "$dt" --steps "$steps" --seed 11 \
        --stats >"$WORK/$name.grid.csv" 2>"$WORK/$name.grid.stats" ||
        fail "$name: the simulator failed: $(cat "$WORK/$name.grid.stats")"
    "$SIM" run --mesh "$WORK/$terrain.txt" --ball "$@" --dt "$dt" --steps "$steps" --seed 11 \
        --brute-force --stats >"$WORK/$name.brute.csv" 2>"$WORK/$name.brute.stats" ||
        fail "$name: the simulator failed with --brute-force: $(cat "$WORK/$name.brute.stats")"
    [ "$(wc -l <"$WORK/$name.grid.csv")" -eq $((steps + 1)) ] || fail "$name: not one row per step"
    check_searches_differ "$name" "$WORK/$name.grid.stats" "$WORK/$name.brute.stats"
    if ! cmp -s "$WORK/$name.grid.csv" "$WORK/$name.brute.csv"; then
        fail "$name: the output differs with --brute-force, first at:
$(diff "$WORK/$name.grid.csv" "$WORK/$name.brute.csv" | head -4)"
    fi
    local bounces
    bounces=$(sed -n 's/^bounces: //p' "$WORK/$name.grid.stats")
    echo "$name: $steps steps, $bounces bounces, identical"
}

pids=()
for terrain in default spikes valley tilted; do
    y=$(start_height "$terrain" 2.5 -3.5)
    for dt in 0.001 0.016666666666666666 0.05 0.2; do
        compare "$terrain" "$dt" 2.5 "$y" -3.5 1.5 0 -1 &
        pids+=($!)
    done
done
# On the far terrains, until the ball comes to rest there and is dropped anew over the
# origin, where it falls past everything.
for dt in 0.001 0.016666666666666666 0.2; do
    y=$(start_height far-x 5002.5 -3.5)
    compare far-x "$dt" 5002.5 "$y" -3.5 1.5 0 -1 &
    pids+=($!)
    y=$(start_height far-diagonal -704.6 703.6)
    compare far-diagonal "$dt" -704.6 "$y" 703.6 1.5 0 -1 &
    pids+=($!)
done
# The single triangle of the generator spans the whole square: a ball rolling over it
# and off its edges.
for dt in 0.001 0.016666666666666666 0.05 0.2; do
    compare single "$dt" -3 1 2 4 0 2.5 &
    pids+=($!)
done
# sweep_compare TERRAIN: a thousand swept balls (fewer in the sanitizer build) about the terrain's surface (found by
# sweeps straight down), of several radii and lengths in all directions, starting just
# above, at or inside the contact distance; the rows must be the same bytes both ways, from
# two different searches.
# sweep_compare TERRAIN [DX DZ]: the terrain's square moved by DX, DZ.
sweep_compare() {
    local terrain=$1 dx=${2:-0} dz=${3:-0} lines="$WORK/$1.sweeps"
    awk -v seed=7 -v count="$sweeps" -v dx="$dx" -v dz="$dz" 'BEGIN {
        srand(seed)
        for (i = 0; i < count; i++) {
            x = 44 * rand() - 22 + dx; z = 44 * rand() - 22 + dz
            printf "%.6f 30 %.6f %.6f -30 %.6f 0.1\n", x, z, x, z
        }
    }' >"$lines.down"
    "$SIM" sweep --mesh "$WORK/$terrain.txt" <"$lines.down" | tail -n +2 | paste -d' ' "$lines.down" - |
        awk -v seed=8 'BEGIN { srand(seed) } {
            split($8, hit, ",")
            x = $1; z = $3; y = 30 - 60 * hit[1] + 0.3 * rand() - 0.1
            len = (NR % 4 == 0) ? 0 : 1.5 * rand() ^ 2
            dx = 2 * rand() - 1; dy = 2 * rand() - 1.4; dz = 2 * rand() - 1
            r = (NR % 5 == 0) ? 0.5 * rand() : 0.1
            printf "%.6f %.6f %.6f %.6f %.6f %.6f %.4f\n", x, y, z, x + len * dx, y + len * dy, z + len * dz, r
        }' >"$lines"
    "$SIM" sweep --mesh "$WORK/$terrain.txt" --stats <"$lines" >"$WORK/$terrain.sweep.grid.csv" \
        2>"$WORK/$terrain.sweep.grid.stats" || fail "$terrain: the sweep failed"
    "$SIM" sweep --mesh "$WORK/$terrain.txt" --brute-force --stats <"$lines" \
        >"$WORK/$terrain.sweep.brute.csv" 2>"$WORK/$terrain.sweep.brute.stats" ||
        fail "$terrain: the sweep failed with --brute-force"
    check_searches_differ "$terrain sweeps" "$WORK/$terrain.sweep.grid.stats" \
        "$WORK/$terrain.sweep.brute.stats"
    cmp -s "$WORK/$terrain.sweep.grid.csv" "$WORK/$terrain.sweep.brute.csv" ||
        fail "$terrain: the sweep rows differ with --brute-force, first at:
$(diff "$WORK/$terrain.sweep.grid.csv" "$WORK/$terrain.sweep.brute.csv" | head -4)"
    echo "$terrain: $sweeps sweeps, $(tail -n +2 "$WORK/$terrain.sweep.grid.csv" | grep -vc '^1,') contacts, identical"
}
for terrain in default spikes valley tilted single; do
    sweep_compare "$terrain" &
    pids+=($!)
done
sweep_compare far-x 5000 0 &
pids+=($!)
sweep_compare far-diagonal -707.1 707.1 &
pids+=($!)

wait_all "${pids[@]}"
