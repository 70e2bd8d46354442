"""How far a decoded version lies from its reference: SNR, segmental SNR and
the stretch of speech worth looking at closely.

The figures are defined once, in tests/speech_quality.txt; the codec's own
test computes them the same way.
"""
import numpy as np

FRAME = 144                     # 20 ms at 7200 Hz
SILENCE = 32768.0 ** 2 * 1e-5   # mean square 50 dB below full scale
CLAMP = (-10.0, 35.0)           # dB a frame may give to the segmental SNR


def _aligned(reference, decoded):
    """Both as floats over the decoded length (the decoder gives whole frames,
    the reference may run up to one frame further)."""
    n = min(len(reference), len(decoded))
    return np.asarray(reference[:n], dtype=np.float64), np.asarray(decoded[:n], dtype=np.float64)


def snr(reference, decoded):
    """10 log10 of the reference's energy over the error's, in dB."""
    r, d = _aligned(reference, decoded)
    signal = np.sum(r * r)
    noise = np.sum((r - d) ** 2)
    with np.errstate(divide="ignore"):
        return float(10 * np.log10(signal / noise))


def segmental_snr(reference, decoded):
    """Mean SNR of the 20 ms frames that are not silent, each clamped to
    -10..35 dB; None when every frame is silent."""
    r, d = _aligned(reference, decoded)
    n = len(r) // FRAME * FRAME
    r = r[:n].reshape(-1, FRAME)
    d = d[:n].reshape(-1, FRAME)
    signal = np.sum(r * r, axis=1)
    noise = np.sum((r - d) ** 2, axis=1)
    kept = signal / FRAME >= SILENCE
    if not kept.any():
        return None
    with np.errstate(divide="ignore"):
        frames = 10 * np.log10(signal[kept] / noise[kept])  # no error: +inf, clamped to 35
    return float(np.mean(np.clip(frames, *CLAMP)))


def loudest_stretch(samples, length):
    """Start of the `length` samples with the most energy (0 when shorter)."""
    x = np.asarray(samples, dtype=np.float64)
    if len(x) <= length:
        return 0
    energy = np.concatenate([[0.0], np.cumsum(x * x)])
    window = energy[length:] - energy[:-length]
    return int(np.argmax(window))
