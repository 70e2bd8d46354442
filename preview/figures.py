"""The pictures of a preview: one spectrogram per version, all on the same
axes and colour scale so that they can be compared by eye, and an overlay of
the waveforms over a short loud stretch."""
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402  (matplotlib's own image library)

RATE = 7200
WINDOW = 256          # 36 ms: resolves the harmonics of a voice
HOP = 36              # 5 ms
RANGE_DB = 90         # colour scale: the loudest cell of the reference and 90 dB below
SIZE = (9.6, 2.1)     # inches at 100 dpi: 960 x 210 pixels
# Fixed places on the canvas, so that every spectrogram lines up with the others.
PLOT_BOX = [0.075, 0.21, 0.83, 0.66]
BAR_BOX = [0.92, 0.21, 0.015, 0.66]
COLOURS = {"reference": "#111111", 2: "#d1495b", 3: "#edae49", 4: "#00798c"}


def spectrogram(samples, frames_at_once=2048):
    """Power in dB below a full-scale sine, frames by bins (0..3600 Hz), as
    float32; worked out a few thousand frames at a time."""
    x = np.asarray(samples, dtype=np.float64) / 32768.0
    if len(x) < WINDOW:
        x = np.pad(x, (0, WINDOW - len(x)))
    frames = 1 + (len(x) - WINDOW) // HOP
    window = np.hanning(WINDOW)
    scale = (np.sum(window) / 2) ** 2
    db = np.empty((frames, WINDOW // 2 + 1), dtype=np.float32)
    for first in range(0, frames, frames_at_once):
        count = min(frames_at_once, frames - first)
        index = np.arange(WINDOW)[None, :] + HOP * (first + np.arange(count))[:, None]
        power = np.abs(np.fft.rfft(x[index] * window, axis=1)) ** 2 / scale
        db[first:first + count] = 10 * np.log10(power + 1e-12)
    return db


def colour_scale(reference_db):
    top = float(np.ceil(np.max(reference_db) / 10) * 10)
    return top - RANGE_DB, top


def draw_spectrogram(path, db, span, scale, title):
    """span: the seconds of the recording the picture covers, (from, to)."""
    fig = plt.figure(figsize=SIZE, dpi=100)
    ax = fig.add_axes(PLOT_BOX)
    # Each column is centred on its frame's centre, each row on its bin.
    left = span[0] + (WINDOW / 2 - HOP / 2) / RATE
    bin_width = RATE / WINDOW
    extent = [left, left + db.shape[0] * HOP / RATE, -bin_width / 2, RATE / 2 + bin_width / 2]
    image = ax.imshow(db.T, origin="lower", aspect="auto", cmap="magma", vmin=scale[0], vmax=scale[1],
                      extent=extent, interpolation="nearest")
    ax.set_xlim(*span)
    ax.set_ylim(0, RATE / 2)
    ax.set_facecolor("black")
    ax.set_title(title, loc="left", fontsize=10)
    ax.set_xlabel("time (s)", fontsize=8)
    ax.set_ylabel("Hz", fontsize=8)
    ax.tick_params(labelsize=8)
    bar = fig.colorbar(image, cax=fig.add_axes(BAR_BOX))
    bar.set_label("dB", fontsize=8)
    bar.ax.tick_params(labelsize=7)
    save(fig, path)


def save(fig, path):
    """As a PNG of 256 colours: a third of the size, and no visible change."""
    fig.canvas.draw()
    image = Image.frombuffer("RGBA", fig.canvas.get_width_height(), fig.canvas.buffer_rgba(), "raw", "RGBA", 0, 1)
    image.convert("RGB").quantize(256, method=Image.Quantize.FASTOCTREE).save(path, optimize=True)
    plt.close(fig)


def draw_spectrograms(paths, start, versions, titles):
    """paths, versions and titles by key ('reference', 2, 3, 4): each
    version's samples from sample `start` of the recording on, over the
    stretch the reference's samples cover; the colour scale is the
    reference's."""
    reference = versions["reference"]
    span = (start / RATE, (start + len(reference)) / RATE)
    ref_db = spectrogram(reference)
    scale = colour_scale(ref_db)
    for key, samples in versions.items():
        db = ref_db if key == "reference" else spectrogram(samples)
        draw_spectrogram(paths[key], db, span, scale, titles[key])
        del db
    return scale


def draw_waveforms(path, start, versions, labels):
    """The versions' samples from sample `start` of the recording on, over
    each other, in ms."""
    length = len(versions["reference"])
    t = (start + np.arange(length)) * 1000.0 / RATE
    fig = plt.figure(figsize=(9.6, 3.2), dpi=100)
    ax = fig.add_axes([0.085, 0.16, 0.8, 0.76])
    for key, samples in versions.items():
        segment = np.asarray(samples[:length], dtype=np.float64)
        width = 2.2 if key == "reference" else 1.1
        ax.plot(t[: len(segment)], segment, color=COLOURS[key], linewidth=width, label=labels[key],
                zorder=10 if key == "reference" else 5)
    ax.set_xlim(t[0], t[-1])
    ax.set_xlabel("time (ms)", fontsize=8)
    ax.set_ylabel("sample value", fontsize=8)
    ax.tick_params(labelsize=8)
    ax.grid(True, color="#dddddd", linewidth=0.6)
    ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize=8, frameon=False)
    save(fig, path)
