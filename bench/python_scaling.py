#!/usr/bin/python3
"""How the Python package scales over threads: separate streams encoded or
decoded on 1 and on N threads at once, through vctool.encode and
vctool.decode, which release the GIL while the codec runs.

    PYTHONPATH=build/python bench/python_scaling.py [--threads 8] [--seconds 600] [--block 10] [--rounds 5]

Each thread codes its own stream of --seconds of speech-like noise at 7200
Hz, in calls of --block seconds each; the figure is the samples per second of all
threads together over those of one thread (the best of --rounds), so 8
threads that never wait for each other give 8. Beside it, the CPU seconds
the process used per second of the run on N threads: what ran in parallel,
whatever else the machine was doing (1 if the GIL were held while coding).
"""
import argparse
import threading
import time

import numpy as np

import vctool


def stream(seconds, seed):
    rng = np.random.default_rng(seed)
    # Band-limited noise at speech levels: the codec's cost does not depend
    # on the signal, but an idle predictor would flatter it.
    x = np.convolve(rng.normal(0, 3000, seconds * 7200), np.ones(4) / 4, mode="same")
    return np.clip(x, -32768, 32767).astype(np.int16)


def run(threads, work, blocks):
    start = threading.Barrier(threads + 1)

    def one(i):
        start.wait()
        for block in blocks[i]:
            work(block)

    pool = [threading.Thread(target=one, args=(i,)) for i in range(threads)]
    for t in pool:
        t.start()
    start.wait()
    began, cpu = time.perf_counter(), time.process_time()
    for t in pool:
        t.join()
    return time.perf_counter() - began, time.process_time() - cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--seconds", type=int, default=600)
    parser.add_argument("--block", type=float, default=10, help="seconds of speech per call")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    n = args.threads
    samples = [stream(args.seconds, i) for i in range(n)]
    calls = max(1, round(args.seconds / args.block))
    cases = {
        "encode": (lambda b: vctool.encode(b, 3), [np.array_split(s, calls) for s in samples]),
        "decode": (lambda b: vctool.decode(b, 3),
                   [np.array_split(vctool.encode(s, 3), calls) for s in samples]),
    }
    for name, (work, blocks) in cases.items():
        one = min(run(1, work, blocks) for _ in range(args.rounds))[0]
        many, cpu = min(run(n, work, blocks) for _ in range(args.rounds))
        rate = args.seconds * 7200 / one
        print(f"{name}: 1 thread {rate / 1e6:.0f} M samples/s; {n} threads {n * args.seconds * 7200 / many / 1e6:.0f} "
              f"M samples/s, x{n * one / many:.2f}; {cpu / many:.1f} CPU s per s")


if __name__ == "__main__":
    main()
