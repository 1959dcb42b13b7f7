#!/usr/bin/env bash
# tools/plot-run on a short run of the simulator: a PNG picture of the size it draws, from
# standard input and from a file alike; output that is not a run is refused with one
# message and status 1, and no picture.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
SIM="$BUILD_DIR/trundleball-sim"
PLOT="$SOURCE_DIR/tools/plot-run"
cd "$ARTIFACTS"

# is_picture FILE: a PNG of 1400 x 620 pixels.
is_picture() {
    [ -s "$1" ] || fail "$1: no picture written"
    [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$1: not a PNG file"
    [ "$(identify -format '%wx%h' "$1")" = 1400x620 ] || fail "$1: not 1400 x 620 pixels"
}

"$SIM" run --mesh "$SOURCE_DIR/data/testfile.txt" --steps 200 --seed 1 >run.csv
"$PLOT" -o from-stdin.png <run.csv
is_picture from-stdin.png
"$PLOT" --dt 0.02 --title "a run's picture" -o from-file.png run.csv
is_picture from-file.png

# Titles drawn as written: gnuplot's markup ("_" a subscript, "^" a superscript, "{}"
# groups) would split the title into pieces, so the SVG picture holds it as one text.
cp run.csv my_run_1.csv
"$PLOT" -o default-title.svg my_run_1.csv
"$PLOT" --title 'x_1^2 {a}_b' -o given-title.svg run.csv
head -n 5 default-title.svg | grep -q ' width="1400" height="620"' || fail "the SVG picture is not 1400 x 620"
for check in "default-title.svg:trundleball-sim run: my_run_1.csv" "given-title.svg:x_1^2 {a}_b"; do
    picture=${check%%:*} title=${check#*:}
    grep -qF "<text>$title</text>" "$picture" ||
        fail "$picture: the title '$title' is not drawn as written: $(grep -o '<text>.*' "$picture" | head -n 1)"
done

# Not a run: a sweep's output, and a row with a word that is not a number.
printf 't,nx,ny,nz\n1,0,1,0\n' >sweep.csv
{ head -3 run.csv; echo "4,1,2,x,0,0,0"; } >bad-row.csv
for input in sweep.csv bad-row.csv; do
    status=0
    "$PLOT" -o refused.png "$input" 2>refused.err || status=$?
    [ "$status" -eq 1 ] || fail "$input: exit status $status, expected 1"
    [ "$(wc -l <refused.err)" -eq 1 ] && grep -q "^plot-run: $input: line" refused.err ||
        fail "$input: not one message naming the file and the line: $(cat refused.err)"
    [ ! -e refused.png ] || fail "$input: a picture was written"
done

# The path breaks once at each respawn, and nowhere else: on runs whose respawns the
# simulator counts, at rest and at the bounce bound.
for ball in "0 3 0 0 0 0" "2.5 1 -3.5 6 0 -4"; do
    # shellcheck disable=SC2086 # the ball's six numbers
    "$SIM" run --mesh "$SOURCE_DIR/data/testfile.txt" --steps 4000 --seed 4 --ball $ball --stats \
        >known.csv 2>known.stats
    respawns=$(sed -n 's/^respawns: \([0-9]*\).*/\1/p' known.stats)
    [ "${respawns:-0}" -ge 2 ] || fail "ball $ball: too few respawns to count: $(cat known.stats)"
    "$PLOT" --data known.csv >known.dat
    breaks=$(grep -c '^$' known.dat || true)
    rows=$(grep -vc '^$' known.dat)
    [ "$rows" -eq 4000 ] || fail "ball $ball: $rows rows of columns, not one per step"
    [ "$breaks" -eq "$respawns" ] ||
        fail "ball $ball: the path breaks $breaks times, at $respawns respawns"
    note "ball $ball: $respawns respawns, $breaks breaks"
done

echo "plot_run: all checks passed"
