#!/usr/bin/python3
"""Turns a folder of recordings into prompts on a dask.distributed cluster.

    dask_prompts.py SOURCE-FOLDER PROMPT-FOLDER [--bits 3] [--workers 4]
                    [--scheduler ADDRESS]

Every file of SOURCE-FOLDER that libsndfile reads (WAV of any kind, AIFF,
FLAC, Ogg, ...; any rate and channel count) becomes PROMPT-FOLDER/NAME.dat,
an REZ RIFF file with the same bytes as

    vctool -c --any-source -r -sSOURCE-FOLDER/NAME.EXT -dPROMPT-FOLDER/NAME

gives. The work runs on a LocalCluster of --workers processes, or on the
cluster whose scheduler --scheduler names (then both folders must be seen
by every worker at the same path). Files that are no recording are named
on standard error and left out; the exit status is 1 when there was one.

The library's functions are plain Python functions, so they travel to the
workers as they are: read_recording, then encode with its depth bound by
functools.partial, then write_prompt.
"""
import argparse
import functools
import operator
import os
import sys

from dask.distributed import Client, LocalCluster

import vctool


def prompt_name(source, folder):
    """The prompt's path: the source's name with .dat, as vctool -r names it."""
    return os.path.join(folder, os.path.splitext(os.path.basename(source))[0] + ".dat")


def make_prompts(client, sources, folder, bits):
    """Maps sources to prompts on client's workers; gives the prompts written
    and (source, reason) for each source that was refused."""
    recordings = client.map(vctool.read_recording, sources)
    samples = client.map(operator.itemgetter(0), recordings)
    words = client.map(functools.partial(vctool.encode, bits=bits), samples)
    targets = [prompt_name(s, folder) for s in sources]
    written = client.map(functools.partial(vctool.write_prompt, bits=bits), targets, words)
    done, refused = [], []
    for source, target, future in zip(sources, targets, written):
        try:
            future.result()
            done.append(target)
        except (OSError, ValueError) as e:
            refused.append((source, str(e)))
    return done, refused


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[1], prog="dask_prompts.py")
    parser.add_argument("sources", metavar="SOURCE-FOLDER")
    parser.add_argument("prompts", metavar="PROMPT-FOLDER")
    parser.add_argument("--bits", type=int, choices=(2, 3, 4), default=3)
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--scheduler", help="the address of a running scheduler, in place of a LocalCluster")
    args = parser.parse_args(argv)

    sources = sorted(os.path.join(args.sources, n) for n in os.listdir(args.sources)
                     if os.path.isfile(os.path.join(args.sources, n)))
    os.makedirs(args.prompts, exist_ok=True)
    if args.scheduler:
        client = Client(args.scheduler)
        cluster = None
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               dashboard_address=None)
        client = Client(cluster)
    try:
        done, refused = make_prompts(client, [os.path.abspath(s) for s in sources], os.path.abspath(args.prompts),
                                     args.bits)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    for source, reason in refused:
        print(f"dask_prompts.py: {os.path.basename(source)} left out: {reason}", file=sys.stderr)
    print(f"{len(done)} prompts at {args.bits} bits per sample in {args.prompts}", file=sys.stderr)
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
