#!/usr/bin/env python3
"""Draws the frequency responses of every converter filter of both builds and
the codec's signal-to-noise ratio per bit depth on the bundled speech sample.

    tools/plot_filters.py [build-folder]

Needs numpy and matplotlib; writes docs/filters-long.png,
docs/filters-short.png and docs/snr.png. Documentation only: not part of
the test suite.
"""
import os
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build")
DOCS = os.path.join(ROOT, "docs")

TITLES = {
    "INTERPTAB2": "x2 to 14400 Hz",
    "INTERPTAB3": "x3 to 21600 Hz",
    "INTERPTAB49": "x49/32, x49/16 to 11025 / 22050 Hz",
    "DECIMTAB": "11025 / 22050 Hz to 7200 Hz",
    "DECIMTABHALF": "22050 Hz to 11025 Hz",
    "DECIMTABQRTR": "44100 Hz to 11025 Hz",
}


def tables(variant):
    out = subprocess.run([os.path.join(BUILD, "vctool-dumptables-" + variant)], check=True,
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        name, phases, rate, bits, *values = line.split()
        half = np.array([int(v) for v in values], dtype=float)
        yield name, int(phases), int(rate), int(bits), np.concatenate([half, half[::-1]])


def plot_variant(variant):
    fig, axes = plt.subplots(3, 2, figsize=(11, 10))
    for ax, (name, phases, rate, bits, g) in zip(axes.flat, tables(variant)):
        n = 1 << 16
        response = np.abs(np.fft.rfft(g, n)) / (phases * 2.0 ** bits)
        freq = np.fft.rfftfreq(n, 1.0 / rate)
        shown = freq <= min(rate / 2, 11025)
        ax.plot(freq[shown], 20 * np.log10(np.maximum(response[shown], 1e-6)), lw=1)
        ax.set_title(f"{name}: {TITLES[name]} ({len(g)} taps)", fontsize=10)
        ax.set_ylim(-70, 5)
        ax.set_xlabel("Hz")
        ax.set_ylabel("dB")
        ax.grid(alpha=0.3)
    fig.suptitle(f"Converter filters, {variant}-filter build")
    fig.tight_layout()
    fig.savefig(os.path.join(DOCS, f"filters-{variant}.png"), dpi=90)
    plt.close(fig)


def snr(binary):
    speech = os.path.join(ROOT, "data", "speech22050.wav")
    with tempfile.TemporaryDirectory() as tmp:
        def run(*args):
            subprocess.run([binary, *args], cwd=tmp, check=True, stdout=subprocess.DEVNULL)
        run("-v1", "-s" + speech, "-din.raw")
        x = np.fromfile(os.path.join(tmp, "in.raw"), dtype="<i2").astype(float)
        result = []
        for bits in (2, 3, 4):
            run("-c", f"-{bits}", "-sin.raw", "-dc.rez")
            run(f"-{bits}", "-sc.rez", "-dout.raw")
            y = np.fromfile(os.path.join(tmp, "out.raw"), dtype="<i2").astype(float)
            e = x[: len(y)] - y
            result.append(10 * np.log10((x[: len(y)] ** 2).sum() / (e ** 2).sum()))
        return result


def plot_snr():
    fig, ax = plt.subplots(figsize=(6, 4))
    width = 0.35
    for i, (label, binary) in enumerate([("vctool", "vctool"), ("vctool-short", "vctool-short")]):
        values = snr(os.path.join(BUILD, binary))
        bars = ax.bar(np.arange(3) + (i - 0.5) * width, values, width, label=label)
        ax.bar_label(bars, fmt="%.1f")
    ax.set_xticks(range(3), ["2 bits", "3 bits", "4 bits"])
    ax.set_ylabel("SNR (dB)")
    ax.set_title("Decoded speech against the 7200 Hz input")
    ax.legend()
    fig.tight_layout()
    fig.savefig(os.path.join(DOCS, "snr.png"), dpi=90)
    plt.close(fig)


if __name__ == "__main__":
    for v in ("long", "short"):
        plot_variant(v)
    plot_snr()
    print("wrote docs/filters-long.png, docs/filters-short.png, docs/snr.png")
