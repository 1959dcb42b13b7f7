#!/usr/bin/env bash
# The Python module as a user gets it: installed by cmake --install into a prefix outside
# the tree, moved elsewhere, imported from there with PYTHONPATH alone. It loads the
# installed library (not the build's), links no GL, GLUT or X11, and the README's example
# run with it gives the simulator's rows.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
SIM="$BUILD_DIR/trundleball-sim"
if ! ls "$BUILD_DIR"/python/trundleball*.so >/dev/null 2>&1; then
    echo "the Python module is not built here (no pybind11, or the sanitizer build)"
    exit 77
fi
PYTHON=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")
[ -x "$PYTHON" ] || fail "no interpreter named in $BUILD_DIR/CMakeCache.txt"
"$PYTHON" -c 'import numpy' 2>/dev/null || { echo "$PYTHON has no numpy"; exit 77; }
OUTSIDE=$(mktemp -d /tmp/trundleball-python.XXXXXX)
trap 'rm -rf "$OUTSIDE"' EXIT
cd "$ARTIFACTS"

cmake --install "$BUILD_DIR" --prefix "$OUTSIDE/prefix" >install.log || fail "cmake --install failed (install.log)"
# A prefix is found wherever it is moved to: the module finds the library beside it.
mv "$OUTSIDE/prefix" "$OUTSIDE/moved"
SITE="$OUTSIDE/moved/lib/python3/dist-packages"
MODULE=$(ls "$SITE"/trundleball*.so 2>/dev/null | head -1) || true
[ -n "$MODULE" ] || fail "no module installed in lib/python3/dist-packages"
if ldd "$MODULE" | grep -E 'libGL|libglut|libX11'; then
    fail "the installed module links GL, GLUT or X11"
fi

cp "$SOURCE_DIR/examples/sweep_example.py" "$OUTSIDE/"
export PYTHONPATH="$SITE"
unset LD_LIBRARY_PATH
cd "$OUTSIDE"
loaded=$("$PYTHON" -c '
import trundleball
print(trundleball.__file__)
print(next(line.split()[-1] for line in open("/proc/self/maps") if "libtrundleball.so" in line))
') || fail "the installed module does not import"
[ "$(sed -n 1p <<<"$loaded")" = "$MODULE" ] || fail "imported $(sed -n 1p <<<"$loaded"), not the installed module"
case "$(sed -n 2p <<<"$loaded")" in
    "$OUTSIDE/moved/lib/"*) ;;
    *) fail "the module loaded $(sed -n 2p <<<"$loaded"), not the installed library" ;;
esac

awk 'BEGIN {
    srand(31);
    for (i = 0; i < 5000; i++) {
        x = rand() * 45 - 22.5; z = rand() * 45 - 22.5; y = rand() * 6;
        if (i % 5 == 0) printf "%.6g %.6g %.6g %.6g %.6g %.6g 0.1\n", x * 1e5, y * 1e5, z * 1e5, x, y, z;
        else printf "%.6g %.6g %.6g %.6g %.6g %.6g %.6g\n", x, y, z, x, y - rand() * 0.5, z, rand() * 0.3;
    }
}' >"$ARTIFACTS/lines.txt"
"$SIM" sweep --mesh "$SOURCE_DIR/data/testfile.txt" --threads 1 <"$ARTIFACTS/lines.txt" >"$ARTIFACTS/sim.csv" \
    || fail "the simulator refused the lines"
"$PYTHON" sweep_example.py "$SOURCE_DIR/data/testfile.txt" <"$ARTIFACTS/lines.txt" \
    >"$ARTIFACTS/example.csv" 2>"$ARTIFACTS/example.err" || fail "the example failed: $(cat "$ARTIFACTS/example.err")"
# The example writes texts that read back as the same floats, not the shortest ones: the
# rows are compared as float32 numbers.
"$PYTHON" - "$SOURCE_DIR/tests/python" "$ARTIFACTS/sim.csv" "$ARTIFACTS/example.csv" <<'PY' \
    || fail "the example's contacts are not the simulator's rows"
import sys
sys.path.insert(0, sys.argv[1])
from conftest import csv_floats, same_bits
sim, example = (csv_floats(open(path).read()) for path in sys.argv[2:4])
assert sim.shape == (5000, 4), sim.shape
assert same_bits(sim, example)
assert (sim[:, 0] < 1).sum() > 1000
PY
echo "python_installed: the installed module gives the simulator's 5000 rows"
