"""The ball against the simulator's run mode: the same seed, start and time step give its
rows, bit for bit, while another ball on the same terrain draws its own drops."""

import copy

import numpy as np
import pytest

import trundleball
from conftest import DEFAULT_TERRAIN, csv_floats, float_text, run_simulator, same_bits

STEPS = 20000


@pytest.mark.parametrize("seed,dt_text,dt,position,velocity", [
    (0, "0.016666666666666666", 1 / 60, None, None),
    (7, "0.1", 0.1, [10, 10, 2], [0, 5, 0]),
    (99, "0.02", 0.02, [0.5, 3.0, -1.25], [2.0, 0.0, -1.0]),
    (4294967295, "0.05", 0.05, [3.0, 1e6, 3.0], [0, -1e3, 0]),
])
def test_steps_as_the_simulators_run_mode(seed, dt_text, dt, position, velocity, default_terrain):
    words = ["run", "--mesh", DEFAULT_TERRAIN, "--seed", str(seed), "--dt", dt_text,
             "--steps", str(STEPS)]
    if position is not None:
        words += ["--ball", *float_text(position), *float_text(velocity)]
    rows = csv_floats(run_simulator(words).stdout)
    assert rows.shape == (STEPS, 7)

    ball = trundleball.Ball(default_terrain, seed)
    other = trundleball.Ball(default_terrain, seed + 1 if seed < 2**32 - 1 else 0)
    if position is not None:
        ball.place(position, velocity)
    got = np.empty((STEPS, 6), np.float32)
    for i in range(STEPS):
        ball.step(dt)
        other.step(dt)
        got[i, :3], got[i, 3:] = ball.position, ball.velocity
    assert same_bits(got, rows[:, 1:])
    assert ball.drops > 0
    assert ball.radius == np.float32(0.1)
    assert ball.position.dtype == np.float32 and ball.position.shape == (3,)


def test_a_copy_goes_on_as_the_original(default_terrain):
    ball = trundleball.Ball(default_terrain, 12)
    for _ in range(500):
        ball.step(0.05)
    twin = copy.copy(ball)
    for _ in range(2000):
        ball.step(0.05)
        twin.step(0.05)
    assert same_bits(ball.position, twin.position) and ball.drops == twin.drops > 0


def test_the_ball_keeps_its_terrain_alive():
    ball = trundleball.Ball(trundleball.Terrain.load(DEFAULT_TERRAIN), 3)
    for _ in range(1000):
        ball.step(0.05)
    assert ball.drops > 0
