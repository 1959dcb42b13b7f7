"""The module's contacts against the simulator's sweep mode, bit for bit: random sweeps of
every kind on the default terrain and on the same terrain millions of metres out, one
radius and a radius each, on one thread and on every core; and the million short drops of
the benchmark."""

import os
import sys

import numpy as np
import pytest

import trundleball
from conftest import (DEFAULT_TERRAIN, SOURCE_DIR, csv_floats, float32_of_decimals, float_text,
                      run_simulator, same_bits, simulator_sweep)

SWEEPS_PER_KIND = 1500


def default_corners():
    return float32_of_decimals(open(DEFAULT_TERRAIN).read().split()).reshape(-1, 3, 3)


def random_sweeps(rng, centre, span):
    """Sweeps of several kinds around a terrain centred at centre (x, z) of half-width span:
    short drops, long sweeps across it with radii up to 2, starts a hundred thousand times
    as far out, sweeps of no length, and radii of 0, -0 and 1e-30."""
    n = SWEEPS_PER_KIND
    cx, cz = centre

    def across(count, y_low, y_high):
        p = np.empty((count, 3))
        p[:, 0] = cx + rng.uniform(-span, span, count)
        p[:, 1] = rng.uniform(y_low, y_high, count)
        p[:, 2] = cz + rng.uniform(-span, span, count)
        return p

    starts, ends, radii = [], [], []
    # Short drops, as a physics step asks.
    s = across(n, 0, 8)
    starts.append(s)
    ends.append(s + rng.uniform([-0.1, -0.5, -0.1], [0.1, 0, 0.1], (n, 3)))
    radii.append(np.full(n, 0.1))
    # Long sweeps across the terrain.
    starts.append(across(n, -2, 10))
    ends.append(across(n, -2, 10))
    radii.append(rng.uniform(0, 2, n))
    # From far out in every direction to the terrain.
    far = across(n, -1, 6)
    far[:, [0, 2]] -= [cx, cz]
    far *= 1e5
    far[:, [0, 2]] += [cx, cz]
    starts.append(far)
    ends.append(across(n, -1, 6))
    radii.append(rng.uniform(0, 0.5, n))
    # No length, and the edge radii.
    s = across(n, 0, 8)
    starts.append(s)
    ends.append(np.where(rng.random((n, 1)) < 0.5, s, across(n, -1, 6)))
    radii.append(rng.choice([0.0, -0.0, 1e-30, 0.1, 0.6], n))
    return (np.concatenate(starts).astype(np.float32), np.concatenate(ends).astype(np.float32),
            np.concatenate(radii).astype(np.float32))


@pytest.fixture(scope="module")
def far_terrain(tmp_path_factory):
    """The default terrain moved millions of metres out, as a mesh file and as a terrain."""
    corners = (default_corners() + np.float32([3e6, 0, -2e6])).astype(np.float32)
    path = str(tmp_path_factory.mktemp("far") / "far.txt")
    words = float_text(corners.ravel())
    with open(path, "w") as f:
        f.write("".join(" ".join(words[9 * i:9 * i + 9]) + "\n" for i in range(len(corners))))
    return path, trundleball.Terrain.load(path)


@pytest.mark.parametrize("where", ["default", "far"])
@pytest.mark.parametrize("threads", [1, 0])
def test_random_sweeps_are_the_simulators_rows(where, threads, default_terrain, far_terrain):
    if where == "default":
        mesh, terrain, centre, seed = DEFAULT_TERRAIN, default_terrain, (0, 0), 30
    else:
        (mesh, terrain), centre, seed = far_terrain, (3e6, -2e6), 31
    starts, ends, radii = random_sweeps(np.random.default_rng(seed + threads), centre, 23)
    sim_t, sim_normals = simulator_sweep(starts, ends, radii, mesh, threads=1)
    t, normals = terrain.sweep(starts, ends, radii, threads=threads)
    assert t.dtype == np.float32 and normals.dtype == np.float32
    assert t.shape == (len(starts),) and normals.shape == (len(starts), 3)
    assert same_bits(t, sim_t)
    assert same_bits(normals, sim_normals)
    # Enough of them touch for the comparison to mean something.
    assert (t < 1).sum() > len(t) // 4

    # One radius for all is the same as that radius given to each.
    one_t, one_normals = terrain.sweep(starts, ends, 0.25, threads=threads)
    each_t, each_normals = terrain.sweep(starts, ends, np.full(len(starts), 0.25, np.float32), threads)
    sim_t, sim_normals = simulator_sweep(starts, ends, 0.25, mesh)
    assert same_bits(one_t, sim_t) and same_bits(one_normals, sim_normals)
    assert same_bits(each_t, sim_t) and same_bits(each_normals, sim_normals)


def test_numbers_of_other_kinds_are_read_as_float32(default_terrain):
    rng = np.random.default_rng(5)
    starts = rng.uniform(-20, 20, (500, 3)) + [0, 5, 0]
    ends = starts + rng.uniform(-1, 1, (500, 3)) - [0, 6, 0]
    t32, n32 = default_terrain.sweep(starts.astype(np.float32), ends.astype(np.float32), 0.1)
    # float64, lists, and arrays that are not C-contiguous give the float32 numbers' contacts.
    for s, e in [(starts, ends), (starts.tolist(), ends.tolist()),
                 (np.asfortranarray(starts.astype(np.float32)), ends[::1].astype(np.float32)),
                 (np.hstack([starts, starts]).astype(np.float32)[:, :3], ends.astype(np.float32))]:
        t, n = default_terrain.sweep(s, e, np.float64(0.1))
        assert same_bits(t, t32) and same_bits(n, n32)
    # Whole numbers too.
    t, n = default_terrain.sweep(np.array([[0, 5, 0]]), np.array([[0, -2, 0]]), 1)
    st, sn = simulator_sweep([[0, 5, 0]], [[0, -2, 0]], 1)
    assert same_bits(t, st) and same_bits(n, sn)
    # No sweep at all.
    t, n = default_terrain.sweep(np.zeros((0, 3)), np.zeros((0, 3)), 0.1)
    assert t.shape == (0,) and n.shape == (0, 3)


def test_the_million_drops_of_the_benchmark_are_the_simulators_rows(default_terrain, tmp_path):
    sys.path.insert(0, os.path.join(SOURCE_DIR, "bench"))
    import python_batch

    lines = str(tmp_path / "drops.txt")
    python_batch.write_lines(lines)
    starts, ends = python_batch.drops()
    # The benchmark's arrays hold the floats that its lines stand for.
    words = np.array(open(lines).read().split()).reshape(-1, 7)
    for column, expected in [(0, starts[:, 0]), (2, starts[:, 2]), (3, ends[:, 0]), (5, ends[:, 2])]:
        values, inverse = np.unique(words[:, column], return_inverse=True)
        assert same_bits(float32_of_decimals(values.tolist())[inverse], expected)
    assert set(words[:, 1]) == {"3"} and set(words[:, 4]) == {"-1"} and set(words[:, 6]) == {"0.1"}

    with open(lines) as stdin:
        sim = run_simulator(["sweep", "--mesh", DEFAULT_TERRAIN, "--threads", "1"], stdin.read())
    rows = np.loadtxt(sim.stdout.splitlines()[1:], delimiter=",", dtype=str)
    values, inverse = np.unique(rows, return_inverse=True)
    rows = float32_of_decimals(values.tolist())[inverse].reshape(rows.shape)
    for threads in (1, 0):
        t, normals = default_terrain.sweep(starts, ends, python_batch.RADIUS, threads=threads)
        assert same_bits(t, rows[:, 0]) and same_bits(normals, rows[:, 1:])
    assert (t < 1).all()
