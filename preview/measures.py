"""How far a decoded version lies from its reference: SNR, segmental SNR and
the stretches of speech worth looking at closely. Each is fed block by block,
so that memory stays the same however long the recording is.

The figures are defined once, in tests/speech_quality.txt; the codec's own
test computes them the same way.
"""
import array
import math

import numpy as np

FRAME = 144                     # 20 ms at 7200 Hz
SILENCE = 32768.0 ** 2 * 1e-5   # mean square 50 dB below full scale
CLAMP = (-10.0, 35.0)           # dB a frame may give to the segmental SNR


def _decibels(signal, noise):
    """10 log10(signal / noise) of two exact sums of squares."""
    if noise == 0:
        return math.inf if signal else math.nan
    if signal == 0:
        return -math.inf
    return 10 * (math.log10(signal) - math.log10(noise))


class Quality:
    """SNR and segmental SNR of a decoded stream against its reference, from
    the samples of both in step (the decoder gives whole frames, the
    reference may run up to one frame further: only pairs count)."""

    def __init__(self):
        self.signal = 0          # sums of squares, exact
        self.noise = 0
        self.frame_db = 0.0      # sum of the kept frames' clamped dB
        self.kept = 0
        self._rest = (np.zeros(0, np.int64), np.zeros(0, np.int64))  # a partial frame

    def add(self, reference, decoded):
        r = np.asarray(reference, dtype=np.int64)
        d = np.asarray(decoded, dtype=np.int64)
        e = r - d
        self.signal += int(np.dot(r, r))
        self.noise += int(np.dot(e, e))
        r = np.concatenate([self._rest[0], r])
        e = np.concatenate([self._rest[1], e])
        n = len(r) // FRAME * FRAME
        self._rest = (r[n:], e[n:])
        signal = np.sum((r[:n] * r[:n]).reshape(-1, FRAME), axis=1)
        noise = np.sum((e[:n] * e[:n]).reshape(-1, FRAME), axis=1)
        kept = signal / FRAME >= SILENCE
        if kept.any():
            with np.errstate(divide="ignore"):
                frames = 10 * np.log10(signal[kept] / noise[kept])  # no error: +inf, clamped to 35
            self.frame_db += float(np.sum(np.clip(frames, *CLAMP)))
            self.kept += int(np.count_nonzero(kept))

    def snr(self):
        """10 log10 of the reference's energy over the error's, in dB."""
        return _decibels(self.signal, self.noise)

    def segmental_snr(self):
        """Mean SNR of the 20 ms frames that are not silent, each clamped to
        -10..35 dB; None when every frame is silent."""
        return self.frame_db / self.kept if self.kept else None


def loudest_stretch(blocks, length):
    """Start of the `length` consecutive samples with the most energy in a
    stream of blocks, the first of equals; 0 when the stream is no longer."""
    best, best_start, total = -1, 0, 0
    tail, offset = np.zeros(0, np.int64), 0  # offset: where tail[0] lies in the stream
    for block in blocks:
        total += len(block)
        x = np.concatenate([tail, np.asarray(block, dtype=np.int64)])
        if len(x) < length:
            tail = x
            continue
        energy = np.concatenate([[0], np.cumsum(x * x)])
        window = energy[length:] - energy[:-length]
        i = int(np.argmax(window))
        if window[i] > best:
            best, best_start = int(window[i]), offset + i
        keep = length - 1
        offset += len(x) - keep
        tail = x[len(x) - keep:] if keep else x[:0]
    return best_start if total > length else 0


class Energies:
    """The energy of each whole stretch of `step` samples, fed block by block
    (one integer per stretch: a second of an hour's recording is 8 bytes)."""

    def __init__(self, step):
        self.step = step
        self.sums = array.array("q")
        self._rest = np.zeros(0, np.int64)

    def add(self, block):
        x = np.concatenate([self._rest, np.asarray(block, dtype=np.int64)])
        n = len(x) // self.step * self.step
        self.sums.extend(np.sum((x[:n] * x[:n]).reshape(-1, self.step), axis=1).tolist())
        self._rest = x[n:]

    def loudest(self, count):
        """Index of the first of the `count` consecutive stretches with the
        most energy; 0 when there are no more than that."""
        if len(self.sums) <= count:
            return 0
        energy = np.concatenate([[0], np.cumsum(np.asarray(self.sums, dtype=np.float64))])
        return int(np.argmax(energy[count:] - energy[:-count]))
