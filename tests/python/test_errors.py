"""What cannot be used: the library's faults are trundleball.Error with the simulator's
messages, arrays of the wrong shape or kind are ValueError naming the argument."""

import math

import numpy as np
import pytest

import trundleball
from conftest import DEFAULT_TERRAIN, run_simulator

ONE = np.zeros((1, 3), np.float32)


def test_error_is_a_runtime_error():
    assert issubclass(trundleball.Error, RuntimeError)


def simulator_fault(mesh):
    run = run_simulator(["run", "--mesh", mesh, "--steps", "1"], check=False)
    assert run.returncode == 1
    line = run.stderr.splitlines()[0]
    assert line.startswith("trundleball-sim: ")
    return line[len("trundleball-sim: "):].split(" (--mesh FILE names the terrain")[0]


@pytest.mark.parametrize("name,text", [
    ("word.txt", "0 0 0 1 0 0 0 0 1\n1 1 x 0 0 0 0 0 0\n"),
    ("short.txt", "0 0 0 1 0 0 0 0\n"),
    ("empty.txt", ""),
    ("huge.txt", "0 0 0 1 0 0 0 0 1e39\n"),
    ("missing.txt", None),
])
def test_a_mesh_file_that_cannot_be_used(name, text, tmp_path):
    path = tmp_path / name
    if text is not None:
        path.write_text(text)
    with pytest.raises(trundleball.Error) as caught:
        trundleball.Terrain.load(path)          # a path object, or a string
    assert str(caught.value) == simulator_fault(str(path))


@pytest.mark.parametrize("numbers,radius", [
    ("0 1 0 0 0 0 -1", -1.0),
    ("0 1 0 0 0 0 -1e-30", -1e-30),
])
def test_a_sweep_that_cannot_be_used_gives_the_simulators_reason(numbers, radius, default_terrain):
    run = run_simulator(["sweep", "--mesh", DEFAULT_TERRAIN], numbers + "\n", check=False)
    assert run.returncode == 1
    reason = run.stderr.split("line 1: ", 1)[1].rstrip("\n")
    starts = np.tile(np.float32([0, 1, 0]), (5, 1))
    ends = np.zeros((5, 3), np.float32)
    radii = np.full(5, 0.1, np.float32)
    radii[3] = radius
    with pytest.raises(trundleball.Error, match="^sweep 3: ") as caught:
        default_terrain.sweep(starts, ends, radii)
    assert str(caught.value) == "sweep 3: " + reason


# 1e39 is beyond the floats: numpy warns as it converts it to an infinite float32.
@pytest.mark.filterwarnings("ignore:overflow encountered in cast:RuntimeWarning")
@pytest.mark.parametrize("where", ["start", "end", "radius"])
@pytest.mark.parametrize("bad", [math.inf, -math.inf, math.nan, 1e39])
def test_numbers_that_are_not_finite_floats(where, bad, default_terrain):
    starts, ends, radii = np.zeros((4, 3)), np.ones((4, 3)), np.full(4, 0.1)
    {"start": starts[2], "end": ends[2], "radius": radii[2:3]}[where][0] = bad
    with pytest.raises(trundleball.Error, match="^sweep 2: .*not a finite decimal number"):
        default_terrain.sweep(starts, ends, radii)


@pytest.mark.parametrize("starts,ends,radii,message", [
    (np.zeros((2, 4)), np.zeros((2, 3)), 0.1, r"starts must have the shape \(M, 3\), not \(2, 4\)"),
    (np.zeros(3), np.zeros(3), 0.1, r"starts must have the shape \(M, 3\), not \(3,\)"),
    (np.zeros((2, 3)), np.zeros((2, 3, 1)), 0.1, r"ends must have the shape \(M, 3\), not \(2, 3, 1\)"),
    (np.zeros((2, 3)), np.zeros((3, 3)), 0.1, "starts and ends must hold as many sweeps"),
    (np.zeros((2, 3)), np.zeros((2, 3)), np.zeros(3), r"radii must be one number or have the shape \(M,\) = \(2,\)"),
    (np.zeros((2, 3)), np.zeros((2, 3)), np.zeros((2, 1)), "radii must be one number"),
    (np.zeros((2, 3), complex), np.zeros((2, 3)), 0.1, "starts must hold real numbers"),
    (np.zeros((2, 3)), np.array([["a"] * 3] * 2), 0.1, "ends must hold real numbers"),
    (np.zeros((2, 3)), np.zeros((2, 3)), "0.1", "radii must hold real numbers"),
    (np.zeros((2, 3)), [[0, 0, 0], [0, 0]], 0.1, "ends"),
])
def test_arrays_of_the_wrong_shape_or_kind(starts, ends, radii, message, default_terrain):
    with pytest.raises(ValueError, match=message):
        default_terrain.sweep(starts, ends, radii)


def test_threads_cannot_be_negative(default_terrain):
    with pytest.raises(ValueError, match="threads must be 0"):
        default_terrain.sweep(ONE, ONE, 0.1, threads=-1)


@pytest.mark.filterwarnings("ignore:overflow encountered in cast:RuntimeWarning")
@pytest.mark.parametrize("corners,error,message", [
    (np.zeros((0, 3, 3)), trundleball.Error, "the corners hold no triangle"),
    (np.zeros((2, 9)), ValueError, r"corners must have the shape \(N, 3, 3\)"),
    (np.zeros((2, 3, 2)), ValueError, r"not \(2, 3, 2\)"),
    (np.array([[[0, 0, 1], [0, math.inf, 0], [1, 0, 0]]]), trundleball.Error,
     r"the corners' number 4 \(triangle 0\) is not a finite number"),
    (np.array([[[0, 0, 1], [0, 1e39, 0], [1, 0, 0]]]), trundleball.Error, "number 4"),
    (np.array([[["a"] * 3] * 3]), ValueError, "corners must hold real numbers"),
])
def test_corner_arrays_that_cannot_be_used(corners, error, message):
    with pytest.raises(error, match=message):
        trundleball.Terrain(corners)


def test_a_ball_that_cannot_be_used(default_terrain):
    for seed in (-1, 2**32):
        with pytest.raises(ValueError, match="seed must be from 0 to 4294967295"):
            trundleball.Ball(default_terrain, seed)
    ball = trundleball.Ball(default_terrain, 2**32 - 1)
    for seconds in (0.0, -1.0, math.nan, math.inf):
        with pytest.raises(trundleball.Error, match="time step"):
            ball.step(seconds)
    with pytest.raises(trundleball.Error, match="finite"):
        ball.place([0, math.nan, 0], [0, 0, 0])
    with pytest.raises(ValueError, match="position must be three numbers"):
        ball.place([0, 0], [0, 0, 0])
    with pytest.raises(ValueError, match="velocity must be three numbers"):
        ball.place([0, 0, 0], np.zeros((1, 3)))
