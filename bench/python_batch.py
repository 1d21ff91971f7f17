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
    """The best wall time of `repeat` runs, and the processor time of that run."""
    best = (float("inf"), 0.0)
    for _ in range(repeat):
        start, cpu = time.perf_counter(), time.process_time()
        action()
        best = min(best, (time.perf_counter() - start, time.process_time() - cpu))
    return best


def alternating(actions, repeat):
    """best_time of each action, the actions run in turns so that they share the
    machine's busy and quiet moments alike."""
    best = [(float("inf"), 0.0)] * len(actions)
    for _ in range(repeat):
        best = [min(old, best_time(action, 1)) for old, action in zip(best, actions)]
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli", help="the mazegen-cli to compare with")
    parser.add_argument("--count", type=int, default=10000, help="mazes in a batch")
    parser.add_argument("--cli-count", type=int, default=500, help="mazegen-cli runs timed")
    parser.add_argument("--size", type=int, default=32, help="columns and rows")
    parser.add_argument("--repeat", type=int, default=7)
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

    load = os.getloadavg()[0]
    (one, one_cpu), (two, two_cpu) = alternating(
        [lambda: mazegen.batch(n, side, side, seed=1, threads=1),
         lambda: mazegen.batch(n, side, side, seed=1, threads=2)], args.repeat)

    def run_cli():
        with open(os.devnull, "wb") as null:
            for seed in range(1, args.cli_count + 1):
                subprocess.run([args.cli, "--length", str(side), "--width", str(side),
                                "--seed", str(seed)], stdout=null, check=True)

    cli = best_time(run_cli, 1)[0] / args.cli_count

    print(f"{n} mazes of {side} x {side}, cores: {os.cpu_count()}, load average at the start: "
          f"{load:.1f}")
    print(f"batch, 1 thread:   {n / one:10.0f} mazes/s ({one:.3f} s, {one_cpu:.3f} s of processor)")
    print(f"batch, 2 threads:  {n / two:10.0f} mazes/s ({two:.3f} s, {two_cpu:.3f} s of processor)")
    print(f"mazegen-cli, one process a maze: {1 / cli:10.0f} mazes/s "
          f"({args.cli_count} runs, {cli * 1000:.2f} ms a maze)")
    print(f"2 threads / 1 thread:         {one / two:.2f} x")
    # Below 2 x only where the second thread waited for a core or for the first one.
    print(f"processor time, 1 thread / 2 threads: {one_cpu / two_cpu:.2f} "
          "(1.00: the threads do no more work together than one alone)")
    print(f"batch 1 thread / mazegen-cli: {cli * n / one:.0f} x")


if __name__ == "__main__":
    main()
