#!/usr/bin/python3
"""Loads a terrain, sweeps the lines "sx sy sz ex ey ez r" read from standard input in one
batch on every core, and prints each contact as t,nx,ny,nz (texts that read back as the
same float32 numbers). Then steps a ball for a second and says where it is.

  PYTHONPATH=P/lib/python3/dist-packages python3 sweep_example.py data/testfile.txt < lines.txt
"""

import sys

import numpy as np

import trundleball


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: sweep_example.py MESH-FILE < lines")
    try:
        terrain = trundleball.Terrain.load(sys.argv[1])
        for warning in terrain.warnings.lines:
            print(f"sweep_example: {sys.argv[1]}: {warning}", file=sys.stderr)

        lines = np.loadtxt(sys.stdin, dtype=np.float32, ndmin=2).reshape(-1, 7)
        # starts (M, 3), ends (M, 3), radii (M,) or one number; threads=0: every core.
        t, normals = terrain.sweep(lines[:, 0:3], lines[:, 3:6], lines[:, 6], threads=0)
        # t: fraction of the way to the first contact (1: none); normals: its unit normal.
        print("t,nx,ny,nz")
        rows = np.column_stack([t, normals]).astype(np.float64).tolist()
        sys.stdout.write("".join(",".join(map(repr, row)) + "\n" for row in rows))

        ball = trundleball.Ball(terrain, seed=42)
        for _ in range(60):
            ball.step(1 / 60)
        print("ball after 1 s:", *ball.position, file=sys.stderr)
    except trundleball.Error as error:
        sys.exit(f"sweep_example: {error}")


if __name__ == "__main__":
    main()
