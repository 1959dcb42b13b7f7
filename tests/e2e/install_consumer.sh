#!/usr/bin/env bash
# The library as a user gets it: installed into a prefix outside the tree, the example of
# examples/ copied out of the tree and built against it with find_package and with
# pkg-config, run on random sweep lines: its rows are the simulator's, byte for byte, and
# neither it nor the installed library links GL, GLUT or X11.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
SIM="$BUILD_DIR/trundleball-sim"
OUTSIDE=$(mktemp -d /tmp/trundleball-install.XXXXXX)
trap 'rm -rf "$OUTSIDE"' EXIT
PREFIX="$OUTSIDE/prefix"
cd "$ARTIFACTS"

cmake --install "$BUILD_DIR" --prefix "$PREFIX" >install.log || fail "cmake --install failed (install.log)"
for f in include/trundleball/trundleball.h include/trundleball/Terrain.h \
    lib/cmake/trundleball/trundleball-config.cmake lib/pkgconfig/trundleball.pc; do
    [ -f "$PREFIX/$f" ] || fail "not installed: $f"
done
LIB=$(ls "$PREFIX"/lib/libtrundleball.so* | head -1) || fail "no libtrundleball.so installed"
if ldd "$LIB" | grep libasan >/dev/null; then  # all of ldd's lines read: no broken pipe
    echo "the library is built with the sanitizers: a plain consumer cannot link it"
    exit 77
fi
# The public headers stand alone: none names a header of the tree.
if grep -h '#include "' "$PREFIX"/include/trundleball/*.h | grep -v '"trundleball/'; then
    fail "a public header includes a header that is not installed"
fi

cp -r "$SOURCE_DIR/examples" "$OUTSIDE/examples"

# With find_package.
cmake -S "$OUTSIDE/examples" -B "$OUTSIDE/build-cmake" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >configure.log 2>&1 || fail "example does not configure (configure.log)"
cmake --build "$OUTSIDE/build-cmake" >build.log 2>&1 || fail "example does not build (build.log)"

# With pkg-config, by hand.
export PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig"
FLAGS=$(pkg-config --cflags --libs trundleball) || fail "pkg-config does not find trundleball"
# shellcheck disable=SC2086
c++ -O2 -o "$OUTSIDE/sweep-example-pc" "$OUTSIDE/examples/sweep_example.cpp" $FLAGS \
    -Wl,-rpath,"$(pkg-config --variable=libdir trundleball)" 2>pc-build.log \
    || fail "example does not build with pkg-config (pc-build.log)"

# Short drops over the drop square, long sweeps across the terrain, far starts.
awk 'BEGIN {
    srand(30);
    for (i = 0; i < 20000; i++) {
        x = rand() * 45 - 22.5; z = rand() * 45 - 22.5; y = rand() * 6;
        if (i % 3 == 0) printf "%.6g %.6g %.6g %.6g %.6g %.6g %.6g\n", x, y, z, rand() * 45 - 22.5, rand() * 4 - 1, rand() * 45 - 22.5, rand() * 0.5;
        else if (i % 7 == 0) printf "%.6g %.6g %.6g %.6g %.6g %.6g 0.1\n", x * 1e5, y * 1e5, z * 1e5, x, y, z;
        else printf "%.6g %.6g %.6g %.6g %.6g %.6g 0.1\n", x, y, z, x, y - rand() * 0.3, z;
    }
}' >lines.txt
"$SIM" sweep --mesh "$SOURCE_DIR/data/testfile.txt" --threads 1 <lines.txt >sim.csv \
    || fail "the simulator refused the lines"
for exe in "$OUTSIDE/build-cmake/sweep-example" "$OUTSIDE/sweep-example-pc"; do
    name=$(basename "$exe")
    "$exe" "$SOURCE_DIR/data/testfile.txt" <lines.txt >"$name.csv" 2>"$name.err" \
        || fail "$name failed: $(cat "$name.err")"
    cmp sim.csv "$name.csv" || fail "$name: its contacts are not the simulator's rows"
    if ldd "$exe" | grep -E 'libGL|libglut|libX11'; then
        fail "$name links GL, GLUT or X11"
    fi
done
if ldd "$LIB" | grep -E 'libGL|libglut|libX11'; then
    fail "the installed library links GL, GLUT or X11"
fi
hits=$(awk -F, 'NR > 1 && $1 < 1' sim.csv | wc -l)
[ "$hits" -gt 1000 ] || fail "only $hits of the lines meet the terrain"
echo "install_consumer: both builds of the example give the simulator's 20000 rows ($hits contacts)"
