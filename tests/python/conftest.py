"""What the Python module's tests share: the simulator program of this build, run as a
user runs it, and the exact reading of its rows."""

import os
import subprocess
from fractions import Fraction

import numpy as np
import pytest

SOURCE_DIR = os.environ.get("TRUNDLEBALL_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
BUILD_DIR = os.environ.get("TRUNDLEBALL_BUILD_DIR", os.path.join(SOURCE_DIR, "build"))
SIMULATOR = os.path.join(BUILD_DIR, "trundleball-sim")
DEFAULT_TERRAIN = os.path.join(SOURCE_DIR, "data", "testfile.txt")


def float32_of_decimals(texts):
    """The float32 nearest to each decimal text (ties to even), as the simulator reads it.

    Read as a double and rounded to float32, a decimal lands on the wrong float only when
    its double is exactly halfway between two floats while the decimal itself is not; those
    few are decided exactly."""
    doubles = np.array([float(t) for t in texts], dtype=np.float64)
    with np.errstate(over="ignore"):
        floats = doubles.astype(np.float32)
    other = np.nextafter(floats, np.where(doubles > floats, np.float32(np.inf), np.float32(-np.inf)))
    halfway = (floats.astype(np.float64) != doubles) & np.isfinite(other) & \
        ((doubles - floats.astype(np.float64)) == (other.astype(np.float64) - doubles))
    for i in np.flatnonzero(halfway):
        exact = Fraction(texts[i])
        a, b = floats[i], other[i]
        da, db = abs(Fraction(float(a)) - exact), abs(Fraction(float(b)) - exact)
        if db < da or (db == da and int(b.view(np.uint32)) % 2 == 0):
            floats[i] = b
    return floats


def float_text(values):
    """Texts that read back as exactly these float32 numbers (the double of each float is
    the float itself, and its shortest text is far nearer to it than to another float)."""
    return [repr(v) for v in np.asarray(values, dtype=np.float32).astype(np.float64).tolist()]


def run_simulator(words, stdin_text="", check=True):
    result = subprocess.run([SIMULATOR, *words], input=stdin_text, capture_output=True, text=True)
    if check:
        assert result.returncode == 0, result.stderr
    return result


def csv_floats(text):
    """The rows after a CSV header, each number the float32 that its text stands for."""
    lines = text.splitlines()[1:]
    if not lines:
        return np.zeros((0, 0), np.float32)
    words = [w for line in lines for w in line.split(",")]
    return float32_of_decimals(words).reshape(len(lines), -1)


def simulator_sweep(starts, ends, radii, mesh=DEFAULT_TERRAIN, threads=1):
    """The simulator's rows for the sweeps: (t, normals) as float32 arrays."""
    starts, ends = np.asarray(starts, np.float32), np.asarray(ends, np.float32)
    radii = np.broadcast_to(np.asarray(radii, np.float32), (len(starts),))
    s, e, r = float_text(starts.ravel()), float_text(ends.ravel()), float_text(radii)
    lines = "".join(" ".join(s[3 * i:3 * i + 3] + e[3 * i:3 * i + 3] + [r[i]]) + "\n"
                    for i in range(len(starts)))
    result = run_simulator(["sweep", "--mesh", mesh, "--threads", str(threads)], lines)
    rows = csv_floats(result.stdout)
    assert rows.shape == (len(starts), 4)
    return rows[:, 0], rows[:, 1:]


def same_bits(a, b):
    a, b = np.ascontiguousarray(a, np.float32), np.ascontiguousarray(b, np.float32)
    return a.shape == b.shape and np.array_equal(a.view(np.uint32), b.view(np.uint32))


@pytest.fixture(scope="session")
def default_terrain():
    import trundleball
    return trundleball.Terrain.load(DEFAULT_TERRAIN)
