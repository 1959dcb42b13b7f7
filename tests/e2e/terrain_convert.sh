#!/usr/bin/env bash
# terrain-convert end to end: a height map (ESRI ASCII grid) made from a terrain-gen
# grid's own heights converts into the same ground, which the simulator's sweeps find in
# the same places as on terrain-gen's file; an OBJ and a glTF terrain written here by hand
# convert and load in the simulator and in the program under Xvfb without a warning; the
# mesh file -> OBJ -> mesh file round trip gives the same triangles. Skipped (77) where the
# tool is not built.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

convert="$BUILD_DIR/terrain-convert"
[ -x "$convert" ] || { note "terrain-convert is not built (no libassimp-dev or libgdal-dev)"; exit 77; }
gen="$BUILD_DIR/terrain-gen"
sim="$BUILD_DIR/trundleball-sim"
work="$ARTIFACTS/work"
mkdir -p "$work"

# Sorted triangles of a mesh file, each record's nine numbers as %.9g, so that the same
# triangles in another order or spelling compare equal.
canonical() { awk '{ s = ""; for (i = 1; i <= 9; i++) s = s sprintf(" %.9g", $i); print s }' "$1" | sort; }

# A grid of C x C square cells over [-W, W] from terrain-gen, and the same heights as an
# ESRI ASCII grid: samples at the grid points, row 0 the northmost (z = -W), columns
# along +x. The heights are terrain-gen's own text, so both sides read the same floats.
for grid in "40 24 rolling" "33 21.3 terraces" "50 18 valley"; do
    read -r cells half shape <<<"$grid"
    name="$shape-$cells"
    "$gen" --shape "$shape" --columns "$cells" --rows "$cells" --half-width "$half" -o "$work/$name.gen.txt"
    awk -v n="$cells" -v w="$half" '
        { for (k = 0; k < 3; k++) { x = $(3 * k + 1); y = $(3 * k + 2); z = $(3 * k + 3)
              i = int((x + w) / (2 * w / n) + 0.5); j = int((z + w) / (2 * w / n) + 0.5); h[i, j] = y } }
        END {
            cell = 2 * w / n
            printf "ncols %d\nnrows %d\nxllcorner %.10g\nyllcorner %.10g\ncellsize %.10g\n", n + 1, n + 1, -w - cell / 2, -w - cell / 2, cell
            for (j = 0; j <= n; j++) { line = ""; for (i = 0; i <= n; i++) line = line (i ? " " : "") h[i, j]; print line }
        }' "$work/$name.gen.txt" >"$work/$name.asc"
    "$convert" "$work/$name.asc" "$work/$name.conv.txt"
    [ "$(wc -l <"$work/$name.conv.txt")" -eq "$(wc -l <"$work/$name.gen.txt")" ] || fail "$name: not as many triangles"
    # Two different paths: the files differ (order, vertex order, digits) ...
    cmp -s "$work/$name.gen.txt" "$work/$name.conv.txt" && fail "$name: the converted file is terrain-gen's byte for byte"
    # ... and the sweeps agree: random sweeps from above and slanted ones, same contact or
    # none, times and normals to rounding.
    awk -v w="$half" -v seed="$cells" 'BEGIN { srand(seed); for (k = 0; k < 4000; k++) {
            x = (rand() * 2 - 1) * w; z = (rand() * 2 - 1) * w
            printf "%.6f %.6f %.6f %.6f %.6f %.6f %.3f\n", x, 9, z, x + (rand() - 0.5) * 4, -8, z + (rand() - 0.5) * 4, 0.05 + rand() * 0.5 } }' >"$work/$name.lines"
    "$sim" sweep --mesh "$work/$name.gen.txt" --stats <"$work/$name.lines" >"$work/$name.gen.rows" 2>"$work/$name.gen.stats"
    "$sim" sweep --mesh "$work/$name.conv.txt" --stats <"$work/$name.lines" >"$work/$name.conv.rows" 2>"$work/$name.conv.stats"
    paste -d, "$work/$name.gen.rows" "$work/$name.conv.rows" | tail -n +2 | awk -F, -v name="$name" '
        # Times: 1e-4 of the segment (the corners agree to float rounding, about 2e-6 of
        # the coordinates, and a slanted contact moves by that over a 17-unit segment),
        # for every line. Normals: 2e-3 per component, for all but 5 % of the lines. A
        # contact on an edge or a corner takes the normal of the first patch that reports
        # it among equal times, and blends the normals around it in the order of the
        # neighbour lists; both follow the order of the file, which differs between the two
        # (measured: terraces, 2 % of the lines, on the edges of the level flats).
        function off(a, b, tol) { d = a - b; if (d < 0) d = -d; return d > tol }
        { contacts += ($1 < 1)
          if (($1 < 1) != ($5 < 1) || off($1, $5, 1e-4)) { bad++; if (bad < 5) print name ": line " NR ": " $0 > "/dev/stderr" }
          if (off($2, $6, 2e-3) || off($3, $7, 2e-3) || off($4, $8, 2e-3)) normals++ }
        END { print contacts, normals + 0; exit bad > 0 || normals > NR / 20 }' >"$work/$name.contacts" || fail "$name: the sweeps disagree"
    read -r contacts normals <"$work/$name.contacts"
    [ "$contacts" -gt 3000 ] || fail "$name: only $contacts of 4000 sweeps touch the ground"
    # The same load warnings (a grid narrower than the drop square leaves points without
    # ground), and the same counts.
    for side in gen conv; do
        sed -n 's/^trundleball-sim: [^:]*: //p; /^triangles facing\|^triangles at or\|^drop points/p' "$work/$name.$side.stats" >"$work/$name.$side.warnings"
    done
    diff "$work/$name.gen.warnings" "$work/$name.conv.warnings" >&2 || fail "$name: the load warnings differ"
    note "$name: $contacts of 4000 sweeps touch; converted and generated agree (normals on $normals lines differ)"
done

# An OBJ terrain written by hand: a 30 x 30 grid of quads over [-25, 25], y up, faces
# counter-clockwise seen from above, heights from a formula; below, the same triangles in
# glTF (one buffer in a data URI).
awk 'BEGIN { n = 30; w = 25; c = 2 * w / n
    for (j = 0; j <= n; j++) for (i = 0; i <= n; i++) printf "v %.6f %.6f %.6f\n", -w + i * c, 0.8 * sin(i * 0.4) * cos(j * 0.3), -w + j * c
    for (j = 0; j < n; j++) for (i = 0; i < n; i++) { a = j * (n + 1) + i + 1; printf "f %d %d %d %d\n", a, a + n + 1, a + n + 2, a + 1 } }' >"$work/hand.obj"
"$convert" "$work/hand.obj" "$work/hand.txt"
[ "$(wc -l <"$work/hand.txt")" -eq 1800 ] || fail "hand.obj: not 1800 triangles"
"$sim" run --mesh "$work/hand.txt" --steps 1 --stats >/dev/null 2>"$work/hand.stats"
grep -q '^trundleball-sim' "$work/hand.stats" && fail "hand.obj: a load warning: $(cat "$work/hand.stats")"
# Round trip: mesh file -> OBJ -> mesh file, the same triangles bit for bit (the same
# digits, as both are written the shortest way), in the same order.
"$convert" "$work/hand.txt" "$work/hand-again.obj"
"$convert" "$work/hand-again.obj" "$work/hand-again.txt"
cmp "$work/hand.txt" "$work/hand-again.txt" || fail "mesh file -> OBJ -> mesh file changed the triangles"
"$convert" "$SOURCE_DIR/data/testfile.txt" "$work/default.obj"
"$convert" "$work/default.obj" "$work/default-again.txt"
diff <(canonical "$SOURCE_DIR/data/testfile.txt") <(canonical "$work/default-again.txt") >/dev/null ||
    fail "the default terrain -> OBJ -> mesh file is not the same triangles"
note "OBJ round trips give the same triangles"

# glTF: the same grid as a triangle list, positions as floats in a base64 buffer.
python3 - "$work/hand.txt" "$work/hand.gltf" <<'PY'
import base64, json, struct, sys
rows = [list(map(float, l.split())) for l in open(sys.argv[1])]
data = b"".join(struct.pack("<9f", *(r[3:6] + r[0:3] + r[6:9])) for r in rows)  # V0 V1 V2
xs = [r[k] for r in rows for k in (0, 3, 6)]; ys = [r[k] for r in rows for k in (1, 4, 7)]; zs = [r[k] for r in rows for k in (2, 5, 8)]
doc = {"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
       "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "mode": 4}]}],
       "buffers": [{"byteLength": len(data), "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
       "bufferViews": [{"buffer": 0, "byteLength": len(data)}],
       "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3 * len(rows), "type": "VEC3",
                      "min": [min(xs), min(ys), min(zs)], "max": [max(xs), max(ys), max(zs)]}]}
json.dump(doc, open(sys.argv[2], "w"))
PY
"$convert" "$work/hand.gltf" "$work/gltf.txt"
diff <(canonical "$work/hand.txt") <(canonical "$work/gltf.txt") >/dev/null || fail "hand.gltf: not the triangles that it was written from"
note "glTF: the triangles it was written from"

# --centre: steep ground 300 and 200 units out, whose drop points all lack ground, comes
# over the drop square with the highest ground under a drop point 2 below the drop height;
# the same triangles, moved by one vector. The ground's height at each drop point is found
# by the simulator itself, with a sweep straight down.
"$gen" --triangles 4900 --offset 300 -200 --amplitude 8 -o "$work/far.txt"
"$sim" run --mesh "$work/far.txt" --steps 1 2>"$work/far.err" >/dev/null
grep -q "1681 of 1681 drop points" "$work/far.err" || fail "far: not every drop point warned of: $(cat "$work/far.err")"
"$convert" --centre "$work/far.txt" "$work/centred.txt" 2>"$work/centred.convert"
grep -q "1681 of 1681 drop points have ground; moved by (-300, " "$work/centred.convert" ||
    fail "centred: the line on success: $(cat "$work/centred.convert")"
"$sim" run --mesh "$work/centred.txt" --steps 1 2>"$work/centred.err" >/dev/null
[ ! -s "$work/centred.err" ] || fail "centred: warnings remain: $(cat "$work/centred.err")"
awk 'BEGIN { for (x = -20; x <= 20; x++) for (z = -20; z <= 20; z++) print x, 10, z, x, -1000, z, 0.0001 }' >"$work/drop.lines"
"$sim" sweep --mesh "$work/centred.txt" <"$work/drop.lines" | tail -n +2 |
    awk -F, '{ if ($1 >= 1) { print "a drop point without ground"; exit 1 }
               h = 10 - $1 * 1010 - 0.0001; if (NR == 1 || h > top) top = h }
             # A ball of radius 1e-4 on ground of slope s touches r (sqrt(1 + s^2) - 1)
             # above the ground at the drop point: 1e-3 for slopes up to 4.
             END { if (top < 7.999 || top > 8.001) { print "the highest ground under a drop point is at " top; exit 1 } }' \
    >"$work/centred.ground" || fail "centred: $(cat "$work/centred.ground")"
awk 'NR == FNR { for (i = 1; i <= 9; i++) lo[i % 3] = (FNR == 1 || $i < lo[i % 3]) ? $i : lo[i % 3]; next }
     { for (i = 1; i <= 9; i++) cl[i % 3] = (FNR == 1 || $i < cl[i % 3]) ? $i : cl[i % 3] }
     END { for (a = 0; a < 3; a++) printf "%.9g ", cl[a] - lo[a]; print "" }' \
    "$work/far.txt" "$work/centred.txt" >"$work/centred.shift"
read -r dz dx dy <"$work/centred.shift"
awk -v dx="$dx" -v dz="$dz" 'BEGIN { exit !(dx > -310 && dx < -290 && dz > 190 && dz < 210) }' ||
    fail "centred: moved by ($dx, $dy, $dz), not by about (-300, ., 200)"
note "--centre: moved by ($dx, $dy, $dz); the highest ground under a drop point at 8; no warning left"

# The output appears whole or not at all: interrupted while it writes, the converter
# leaves neither OUT nor its temporary; a write that fails (OUT in a folder that is not
# there) leaves nothing either; OUT naming IN replaces IN only with the whole result.
"$gen" --columns 500 --rows 500 --half-width 200 -o "$work/large.txt"
mkdir -p "$work/interrupt"
"$convert" "$work/large.txt" "$work/interrupt/out.txt" 2>/dev/null &
converting=$!
for _ in $(seq 1 2000); do
    compgen -G "$work/interrupt/.out.txt.partial-*" >/dev/null && break
    sleep 0.005
done
kill -INT "$converting" 2>/dev/null || true
wait "$converting" && interrupted=no || interrupted=yes
if [ "$interrupted" = yes ]; then
    [ -z "$(ls -A "$work/interrupt")" ] || fail "interrupted: left behind: $(ls -A "$work/interrupt")"
    note "interrupted while writing: nothing left behind"
else
    note "the conversion ended before the interrupt came; nothing to check"
fi
"$convert" "$work/hand.txt" "$work/no-such-folder/out.txt" 2>/dev/null && fail "written into a missing folder"
cp "$work/hand.txt" "$work/same.txt"
"$convert" "$work/same.txt" "$work/same.txt" 2>/dev/null
diff <(canonical "$work/hand.txt") <(canonical "$work/same.txt") >/dev/null || fail "OUT = IN: not the same triangles"

# The program on the converted terrains: patches drawn, no warning; pictures kept.
start_xvfb
for name in rolling-40 hand gltf; do
    file="$work/$name.txt"
    [ -f "$file" ] || file="$work/$name.conv.txt"
    dir=$(make_run_dir "")
    start_program "$dir" "$file"
    find_window 30
    wait_for_frames_beyond 20 30
    # The camera follows the ball, which starts high: wait until it looks at the ground.
    two_patches() { [ "$(census_patches "$(colour_census "$PICTURE")")" -ge 2 ]; }
    screenshot_until "$WINDOW_ID" "$ARTIFACTS/$name.png" two_patches 30 ||
        fail "$name: fewer than two patch colours in the pictures: $(colour_census "$ARTIFACTS/$name.png")"
    census=$(colour_census "$ARTIFACTS/$name.png")
    check_stderr_empty "$name"
    stop_pid "$PROGRAM_PID"
    PROGRAM_PID=""
    close_stdin
    note "$name: drawn in $(census_patches "$census") patch colours; picture $ARTIFACTS/$name.png"
done
