#!/usr/bin/python3
"""The Python module's batch against the simulator's sweep mode, as whole processes.

1,000,000 short drops over the drop square of the default terrain, the drops of
bench/ApiBatchBench.cpp: from (x, 3, z) down to (x + 0.05, -1, z - 0.03), radius 0.1, for
x and z on a 0.001 grid from -20 to 20.

  python_batch.py sweep [--threads N]      sweep the drops through the module (made in
                                           memory, no text) and print how many touch
  python_batch.py lines FILE               write the same drops as sweep lines
  python_batch.py compare [--runs N]       both as whole processes, in turn (A B A B ...):
                                           the module with --threads 1 against
                                           `trundleball-sim sweep --threads 1` on the lines,
                                           and the module on every core against the sweep
                                           mode on every core; medians and ratios

Run with Debian's interpreter and the module on PYTHONPATH, for example
  PYTHONPATH=build/python /usr/bin/python3 bench/python_batch.py compare --runs 9
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)
DEFAULT_TERRAIN = os.path.join(SOURCE_DIR, "data", "testfile.txt")
DROP_COUNT = 1000000


def drop_grid(count=DROP_COUNT):
    """The drops' coordinates in thousandths: x, z, and the ends' x + 0.05, z - 0.03."""
    import numpy as np

    n = np.arange(count, dtype=np.int64)
    kx = n * 7919
    kx %= 40000
    kx -= 20000
    kz = n * 104729
    kz %= 40000
    kz -= 20000
    return kx, kz, kx + 50, kz - 30


def drops(count=DROP_COUNT):
    """The drops as float32 arrays (starts, ends): each number the float nearest to the
    decimal that the lines give it (the thousandths divided once in double, then rounded
    to float32; tests/python checks that this is the nearest float for every one). Looked
    up in a table of every thousandth that a drop holds, from -20.030 to 20.050, which
    costs a third of computing each."""
    import numpy as np

    kx, kz, _, _ = drop_grid(count)
    lowest = -20030
    table = (np.arange(lowest, 20051) / 1000.0).astype(np.float32)
    starts = np.empty((count, 3), np.float32)
    ends = np.empty((count, 3), np.float32)
    starts[:, 0] = table[kx - lowest]
    starts[:, 1] = 3.0
    starts[:, 2] = table[kz - lowest]
    ends[:, 0] = table[kx + 50 - lowest]
    ends[:, 1] = -1.0
    ends[:, 2] = table[kz - 30 - lowest]
    return starts, ends


RADIUS = 0.1


def write_lines(path, count=DROP_COUNT):
    """The drops as the lines of ApiBatchBench.cpp: "%.4f 3 %.4f %.4f -1 %.4f 0.1"."""
    kx, kz, ex, ez = drop_grid(count)
    with open(path, "w") as out:
        out.write("".join("%.4f 3 %.4f %.4f -1 %.4f 0.1\n" % (a / 1000, b / 1000, c / 1000, d / 1000)
                          for a, b, c, d in zip(kx.tolist(), kz.tolist(), ex.tolist(), ez.tolist())))


def sweep(threads):
    import trundleball

    terrain = trundleball.Terrain.load(DEFAULT_TERRAIN)
    starts, ends = drops()
    t, _ = terrain.sweep(starts, ends, RADIUS, threads=threads)
    print(int((t < 1).sum()))


def compare(runs, simulator):
    """Medians of interleaved whole-process runs (wall time), after one warm-up of each."""
    with tempfile.TemporaryDirectory() as scratch:
        lines = os.path.join(scratch, "drops.txt")
        write_lines(lines)
        pairs = [
            ("one thread", [sys.executable, __file__, "sweep", "--threads", "1"],
             [simulator, "sweep", "--threads", "1", "--mesh", DEFAULT_TERRAIN]),
            ("every core", [sys.executable, __file__, "sweep", "--threads", "0"],
             [simulator, "sweep", "--mesh", DEFAULT_TERRAIN]),
        ]
        for name, module, sim in pairs:
            times = {"module": [], "sweep mode": []}
            for run in range(runs + 1):
                for key, command in (("module", module), ("sweep mode", sim)):
                    with open(lines) as stdin:
                        begin = time.perf_counter()
                        subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, check=True)
                        elapsed = time.perf_counter() - begin
                    if run > 0:
                        times[key].append(elapsed)
            ratios = [s / m for m, s in zip(times["module"], times["sweep mode"])]
            print("%s: module %.0f ms, sweep mode %.0f ms, sweep mode / module %.2f (median of %d pairs)"
                  % (name, 1000 * statistics.median(times["module"]),
                     1000 * statistics.median(times["sweep mode"]), statistics.median(ratios), runs))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="mode", required=True)
    s = sub.add_parser("sweep")
    s.add_argument("--threads", type=int, default=0)
    w = sub.add_parser("lines")
    w.add_argument("file")
    c = sub.add_parser("compare")
    c.add_argument("--runs", type=int, default=9)
    c.add_argument("--simulator", default=os.path.join(SOURCE_DIR, "build", "trundleball-sim"))
    args = parser.parse_args()
    if args.mode == "sweep":
        sweep(args.threads)
    elif args.mode == "lines":
        write_lines(args.file)
    else:
        compare(args.runs, args.simulator)


if __name__ == "__main__":
    main()
