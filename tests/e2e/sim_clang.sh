#!/usr/bin/env bash
# The same command gives the same bytes on every build: trundleball-sim run on two
# terrains, from this build and from builds with clang (Release and Debug) and with GCC in
# Debug, each also with --brute-force. The builds live under this build folder
# (determinism/) and are brought up to date incrementally.
#
# Labelled "clang" and "slow": skipped (status 77) when clang++ is missing, and in the
# sanitizer build, whose compiler and flags the normal build's run already covers.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
WORK=$ARTIFACTS
BUILDS="$BUILD_DIR/determinism"
mkdir -p "$BUILDS"

if ! command -v clang++ >/dev/null; then
    echo "sim_clang: clang++ is not installed; skipped"
    exit 77
fi
if grep -q '^TRUNDLEBALL_SANITIZE:BOOL=ON' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null; then
    echo "sim_clang: sanitizer build; the normal build compares the compilers"
    exit 77
fi

# build NAME COMPILER TYPE: configures and builds trundleball-sim in $BUILDS/NAME.
build() {
    local name=$1 compiler=$2 type=$3
    {
        CXX=$compiler cmake -S "$SOURCE_DIR" -B "$BUILDS/$name" -DCMAKE_BUILD_TYPE="$type" &&
            cmake --build "$BUILDS/$name" --target trundleball-sim -j4
    } >"$WORK/build-$name.log" 2>&1 || fail "the $name build failed; see $WORK/build-$name.log"
}

pids=()
build clang-release clang++ Release &
pids+=($!)
build clang-debug clang++ Debug &
pids+=($!)
build gcc-debug g++ Debug &
pids+=($!)
wait_all "${pids[@]}" || exit 1

# Two terrains: the default one and steep spikes, each with a ball that bounces on it.
cp "$SOURCE_DIR/data/testfile.txt" "$WORK/default.txt"
"$BUILD_DIR/terrain-gen" --shape spikes --seed 5 -o "$WORK/spikes.txt"
runs=(
    "default --steps 2000 --seed 4"
    "spikes --ball 1 5 -2 2 0 1.5 --dt 0.05 --steps 2000 --seed 9"
)

# Reference: this build, with the grid (its summary tells how many triangles it tested).
for run in "${runs[@]}"; do
    # shellcheck disable=SC2086
    set -- $run
    terrain=$1
    shift
    "$BUILD_DIR/trundleball-sim" run --mesh "$WORK/$terrain.txt" "$@" --stats \
        >"$WORK/$terrain.reference.csv" 2>"$WORK/$terrain.reference.stats" ||
        fail "$terrain: the simulator of this build failed"
done

# check NAME FLAG TERRAIN ARGS...: the NAME build's output must be this build's, byte for
# byte; with --brute-force its count of triangles tested must show the other search.
check() {
    local name=$1 flag=$2 terrain=$3
    shift 3
    local out="$WORK/$terrain.$name${flag:+.brute}.csv"
    # shellcheck disable=SC2086
    "$BUILDS/$name/trundleball-sim" run --mesh "$WORK/$terrain.txt" "$@" $flag --stats >"$out" \
        2>"${out%.csv}.stats" || fail "$terrain: the $name simulator failed"
    if [ -n "$flag" ]; then
        check_searches_differ "$terrain: $name $flag" "$WORK/$terrain.reference.stats" \
            "${out%.csv}.stats"
    fi
    cmp -s "$out" "$WORK/$terrain.reference.csv" ||
        fail "$terrain: $name ${flag:-(grid)} differs from this build, first at:
$(diff "$out" "$WORK/$terrain.reference.csv" | head -4)"
    echo "$terrain: $name ${flag:-grid}: identical to this build ($(($(wc -l <"$out") - 1)) rows)"
}

# Every build with the grid; the brute-force scan (slow in Debug) with clang's Release.
pids=()
for run in "${runs[@]}"; do
    # shellcheck disable=SC2086
    set -- $run
    for name in clang-release clang-debug gcc-debug; do
        check "$name" "" "$@" &
        pids+=($!)
    done
    check clang-release --brute-force "$@" &
    pids+=($!)
done
wait_all "${pids[@]}"
