"""The Python example of the README, run as a user runs it: its rows are the simulator's
contacts for the same lines, and a terrain it cannot read is the simulator's message."""

import os
import subprocess
import sys

import numpy as np

from conftest import (DEFAULT_TERRAIN, SOURCE_DIR, csv_floats, float32_of_decimals, float_text,
                      run_simulator, same_bits, simulator_sweep)

EXAMPLE = os.path.join(SOURCE_DIR, "examples", "sweep_example.py")


def test_the_example_gives_the_simulators_contacts():
    rng = np.random.default_rng(77)
    n = 4000
    starts = np.column_stack([rng.uniform(-22, 22, n), rng.uniform(0, 6, n), rng.uniform(-22, 22, n)])
    ends = starts - np.column_stack([rng.uniform(-1, 1, n), rng.uniform(0, 4, n), rng.uniform(-1, 1, n)])
    numbers = np.column_stack([starts, ends, rng.uniform(0, 0.5, n)]).astype(np.float32)
    words = float_text(numbers.ravel())
    lines = "".join(" ".join(words[7 * i:7 * i + 7]) + "\n" for i in range(n))
    example = subprocess.run([sys.executable, EXAMPLE, DEFAULT_TERRAIN], input=lines,
                             capture_output=True, text=True)
    assert example.returncode == 0, example.stderr
    assert example.stderr.startswith("ball after 1 s: ")
    simulator = run_simulator(["sweep", "--mesh", DEFAULT_TERRAIN], lines)
    assert example.stdout.splitlines()[0] == "t,nx,ny,nz"
    got, expected = csv_floats(example.stdout), csv_floats(simulator.stdout)
    assert same_bits(got, expected)
    assert (got[:, 0] < 1).sum() > n // 4


def test_a_terrain_that_cannot_be_read(tmp_path):
    missing = str(tmp_path / "missing.txt")
    example = subprocess.run([sys.executable, EXAMPLE, missing], input="", capture_output=True,
                             text=True)
    assert example.returncode == 1
    assert example.stderr == f"sweep_example: {missing}: cannot open: No such file or directory\n"



def test_the_readme_example_gives_the_simulators_contacts():
    readme = open(os.path.join(SOURCE_DIR, "README.md")).read()
    section = readme[readme.index("### From Python"):]
    code = section[section.index("```python\n") + len("```python\n"):section.index("\n```\n")]
    # Then its answers, as texts that read back as the same floats.
    code += "\nprint(*float_text(np.column_stack([t, normals]).ravel()))\n"
    run = subprocess.run([sys.executable, "-c", "from conftest import float_text\n" + code],
                         cwd=SOURCE_DIR, capture_output=True, text=True,
                         env={**os.environ, "PYTHONPATH": os.pathsep.join(
                             [os.path.dirname(__file__), os.environ.get("PYTHONPATH", "")])})
    assert run.returncode == 0, run.stderr
    got = float32_of_decimals(run.stdout.splitlines()[-1].split()).reshape(-1, 4)
    sim_t, sim_normals = simulator_sweep([[0.5, 3, 0.5], [4, 9, -7]], [[0.5, -1, 0.5], [4, -2, -7]], 0.1)
    assert same_bits(got[:, 0], sim_t) and same_bits(got[:, 1:], sim_normals)
    assert (sim_t < 1).all()
