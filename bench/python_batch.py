#!/usr/bin/env python3
"""Mazes per second from the Python module against mazegen-cli, measured in one run.

  PYTHONPATH=BUILD/python python3 bench/python_batch.py BUILD/bin/mazegen-cli

Prints, for N mazes of 32 x 32 (10,000 by default), the rate of mazegen.batch on one
thread and on two, the rate of mazegen-cli run once per maze (on a sample of the
seeds), and their ratios. Each time is the best of --repeat runs. Not a test: the
figures depend on the machine and on what else runs on it."""
import argparse
import os
import subprocess
import time

import mazegen


def best_time(action, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        action()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli", help="the mazegen-cli to compare with")
    parser.add_argument("--count", type=int, default=10000, help="mazes in a batch")
    parser.add_argument("--cli-count", type=int, default=500, help="mazegen-cli runs timed")
    parser.add_argument("--size", type=int, default=32, help="columns and rows")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    n, side = args.count, args.size

    # The grids must be the tool's: the first mazes of the batch are checked against it.
    grids = mazegen.batch(n, side, side, seed=1)
    for i in range(3):
        text = subprocess.run([args.cli, "--length", str(side), "--width", str(side),
                               "--seed", str(1 + i)], capture_output=True, text=True,
                              check=True).stdout
        assert text == "".join("".join("#" if c else "." for c in row) + "\n"
                               for row in grids[i]), "batch differs from mazegen-cli"

    one = best_time(lambda: mazegen.batch(n, side, side, seed=1, threads=1), args.repeat)
    two = best_time(lambda: mazegen.batch(n, side, side, seed=1, threads=2), args.repeat)

    def run_cli():
        with open(os.devnull, "wb") as null:
            for seed in range(1, args.cli_count + 1):
                subprocess.run([args.cli, "--length", str(side), "--width", str(side),
                                "--seed", str(seed)], stdout=null, check=True)

    cli = best_time(run_cli, 1) / args.cli_count

    print(f"{n} mazes of {side} x {side}, cores: {os.cpu_count()}")
    print(f"batch, 1 thread:   {n / one:10.0f} mazes/s ({one:.3f} s)")
    print(f"batch, 2 threads:  {n / two:10.0f} mazes/s ({two:.3f} s)")
    print(f"mazegen-cli, one process a maze: {1 / cli:10.0f} mazes/s "
          f"({args.cli_count} runs, {cli * 1000:.2f} ms a maze)")
    print(f"2 threads / 1 thread:         {one / two:.2f} x")
    print(f"batch 1 thread / mazegen-cli: {cli * n / one:.0f} x")


if __name__ == "__main__":
    main()
