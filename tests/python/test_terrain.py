"""A terrain made from an array of corners is the terrain of the same triangles written
as a mesh file: the same triangles, the same warnings, the same contacts; and the warnings
are the simulator's lines."""

import numpy as np
import pytest

import trundleball
from conftest import float_text, run_simulator, same_bits


def write_mesh(path, corners):
    words = float_text(np.asarray(corners, np.float32).ravel())
    with open(path, "w") as f:
        f.write("".join(" ".join(words[9 * i:9 * i + 9]) + "\n" for i in range(len(words) // 9)))
    return str(path)


def rolling_ground(rng, cells, spacing, offset):
    """A grid of cells x cells squares, two triangles each, facing up, over a rolling height."""
    x0, z0 = offset
    xs = x0 + spacing * np.arange(cells + 1)
    zs = z0 + spacing * np.arange(cells + 1)
    h = rng.uniform(0, 1, (cells + 1, cells + 1)) + np.sin(np.arange(cells + 1) / 3.0)[:, None]
    tris = []
    for i in range(cells):
        for j in range(cells):
            p = lambda a, b: (xs[a], h[a, b], zs[b])
            # P, Q, R turn clockwise seen from above: the face points up.
            tris.append([p(i + 1, j), p(i, j), p(i, j + 1)])
            tris.append([p(i + 1, j), p(i, j + 1), p(i + 1, j + 1)])
    return np.array(tris, np.float32)


CASES = [
    # cells, spacing, where
    (10, 4.5, (-22.5, -22.5)),     # across the drop square
    (30, 0.37, (-3.0, 5.0)),       # fine, a small part of it
    (4, 1000.0, (2.5e6, -1e6)),    # coarse, millions of metres out
    (1, 1.0, (0.0, 0.0)),          # two triangles
]


@pytest.mark.parametrize("cells,spacing,offset", CASES)
def test_corners_make_the_terrain_of_the_mesh_file(cells, spacing, offset, tmp_path):
    rng = np.random.default_rng(cells)
    corners = rolling_ground(rng, cells, spacing, offset)
    from_array = trundleball.Terrain(corners)
    from_file = trundleball.Terrain.load(write_mesh(tmp_path / "mesh.txt", corners))
    assert from_array.triangle_count == from_file.triangle_count == len(corners)
    a, b = from_array.warnings, from_file.warnings
    for name in ["triangles_left_out", "triangles_facing_down", "triangles_at_drop_height",
                 "drop_points_without_ground", "drop_points_in_holes", "drop_points", "lines"]:
        assert getattr(a, name) == getattr(b, name), name

    extent = cells * spacing
    n = 3000
    starts = np.column_stack([offset[0] + rng.uniform(-0.1, 1.1, n) * extent, rng.uniform(-1, 4, n),
                              offset[1] + rng.uniform(-0.1, 1.1, n) * extent]).astype(np.float32)
    ends = (starts + rng.uniform(-1, 1, (n, 3)) * [spacing, 3, spacing]).astype(np.float32)
    radii = rng.uniform(0, spacing / 2, n).astype(np.float32)
    ta, na = from_array.sweep(starts, ends, radii)
    tb, nb = from_file.sweep(starts, ends, radii)
    assert same_bits(ta, tb) and same_bits(na, nb)
    assert (ta < 1).sum() > n // 20


def test_warnings_are_the_simulators_lines(tmp_path):
    corners = np.array([
        [[0, 1, 1], [0, 1, 0], [1, 1, 0]],      # faces up
        [[1, 1, 0], [0, 1, 0], [0, 1, 1]],      # faces down
        [[0, 2, 0], [1, 2, 0], [2, 2, 0]],      # collinear
        [[3, 0, 4], [3, 12, 3], [4, 0, 3]],     # a spike through the drop height
    ], np.float32)
    path = write_mesh(tmp_path / "faults.txt", corners)
    run = run_simulator(["run", "--mesh", path, "--steps", "1"])
    prefix = "trundleball-sim: " + path + ": "
    simulator_lines = [line[len(prefix):] for line in run.stderr.splitlines()]
    assert all(line.startswith(prefix) for line in run.stderr.splitlines())
    warnings = trundleball.Terrain(corners).warnings
    assert warnings.lines == simulator_lines and len(simulator_lines) >= 3
    assert bool(warnings)
    assert (warnings.triangles_left_out, warnings.triangles_facing_down,
            warnings.triangles_at_drop_height, warnings.drop_points) == (1, 1, 1, 41 * 41)
    assert warnings.drop_points_without_ground > 41 * 41 - 10


def test_the_default_terrain_has_no_warnings(default_terrain):
    assert default_terrain.warnings.lines == [] and not default_terrain.warnings
    assert default_terrain.triangle_count == 4900
