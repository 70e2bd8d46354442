"""vctool-preview RECORDING [-o FOLDER]

Makes the prompts of a recording at 2, 3 and 4 bits per sample and a page
that plays and shows each of them beside the 7200 Hz reference, so that the
choice between 1800, 2700 and 3600 bytes a second can be made by ear and by
eye. The folder opens in any browser from disk.

The reference is the recording as the encoder sees it from any recording
(read, mixed to mono, resampled to 7200 Hz 16-bit); the prompts and the
22050 Hz versions the players play are written by the vctool program.
"""
import argparse
import errno
import os
import shutil
import sys
import tempfile

# The command that runs this (the console script vctool-preview): the
# vctool program is looked for beside it.
HERE = os.path.dirname(os.path.realpath(sys.argv[0]))

try:
    import numpy as np

    from . import figures, measures, page, prompts
    MISSING = None
except ImportError as e:  # reported once the command line has been read
    MISSING = e

BITS = (2, 3, 4)
REFERENCE_RATE = 7200
PLAY_RATE = 22050
STRETCH = 288  # samples of the waveform overlay: 40 ms at 7200 Hz
GENERATOR = '<meta name="generator" content="vctool-preview">'
PROGRESS_STEPS = 2 + 2 * len(BITS) + 3


class Failure(Exception):
    """Stops the run; the message is the one line that says why."""


class Progress:
    """One line on standard error that says what is being done, rewritten in
    place; only when standard error is a terminal."""

    def __init__(self, total, stream=sys.stderr):
        self.total = total
        self.done = 0
        self.stream = stream
        self.on = stream.isatty()

    def step(self, what):
        self.done += 1
        if self.on:
            self.stream.write("\r\033[Kvctool-preview: [%d/%d] %s" % (self.done, self.total, what))
            self.stream.flush()

    def clear(self):
        if self.on:
            self.stream.write("\r\033[K")
            self.stream.flush()


def load_module():
    if MISSING:
        raise Failure("%s; it needs numpy and matplotlib (Debian python3-numpy, python3-matplotlib)" % MISSING)
    import vctool
    return vctool


# --- the reference and the output folder --------------------------------------

def read_reference(vctool, path):
    """The recording at 7200 Hz and its facts, or the reason it cannot be read."""
    if os.path.isdir(path):
        raise Failure("cannot read '%s': %s" % (path, os.strerror(errno.EISDIR)))
    try:
        samples, facts = vctool.read_recording(path)
    except OSError as e:
        raise Failure("cannot read '%s': %s" % (path, e.strerror or e))
    except ValueError as e:
        why = str(e)
        if why.startswith(path + ": "):
            why = why[len(path) + 2:]
        raise Failure("cannot read '%s': %s" % (path, why))
    if len(samples) < 24:
        raise Failure("cannot read '%s': too short to encode: %d samples at 7200 Hz, fewer than the 24 of "
                      "one code group at 2 bits" % (path, len(samples)))
    return samples, facts


def is_replaceable(folder):
    """An empty folder or an earlier preview may be replaced; anything else
    is left alone."""
    if not os.path.isdir(folder) or os.path.islink(folder):
        return False
    if not os.listdir(folder):
        return True
    try:
        with open(os.path.join(folder, "index.html"), encoding="utf-8", errors="replace") as f:
            return GENERATOR in f.read(2048)
    except OSError:
        return False


def make_staging(target, shown):
    """A hidden folder beside the target, where the preview is built."""
    try:
        staging = tempfile.mkdtemp(prefix="." + os.path.basename(target) + ".", suffix=".part",
                                   dir=os.path.dirname(target))
    except OSError as e:
        raise Failure("cannot write '%s': %s" % (shown, e.strerror))
    umask = os.umask(0)
    os.umask(umask)
    os.chmod(staging, 0o777 & ~umask)  # a folder like any other, not a private temporary one
    return staging


def put_in_place(staging, target):
    """Moves the finished folder to its name; an earlier preview there goes
    only once the new one has taken its place."""
    if not os.path.lexists(target):
        os.rename(staging, target)
        return
    old = staging + ".old"
    os.rename(target, old)
    try:
        os.rename(staging, target)
    except OSError:
        os.rename(old, target)
        raise
    shutil.rmtree(old, ignore_errors=True)


# --- the versions -------------------------------------------------------------
# Each version is a dict: its key ("reference", 2, 3, 4), its 7200 Hz samples
# and what its row on the page shows.

def make_reference(vctool, folder, reference, raw):
    """reference-7200.wav, the 22050 Hz reference.wav and the raw file the
    prompts are compressed from."""
    prompts.write_raw(os.path.join(folder, raw), reference)
    prompts.write_wav(os.path.join(folder, "reference-7200.wav"), reference, REFERENCE_RATE)
    played = vctool.resample(reference, "%d>%d" % (REFERENCE_RATE, PLAY_RATE))
    prompts.write_wav(os.path.join(folder, "reference.wav"), played, PLAY_RATE)
    return dict(key="reference", samples=reference, name="reference", label="Reference",
                detail="7200 Hz, 16-bit PCM", file="reference-7200.wav", bytes_per_second=REFERENCE_RATE * 2,
                wav="reference.wav", frames=len(played), snr=None, segmental_snr=None,
                title="Reference, 7200 Hz 16-bit")


def make_prompt(vctool, tool, folder, reference, raw, bits, progress):
    """prompt-Nbit.dat by the program, the words in it decoded, and the
    22050 Hz decoded-Nbit.wav by the program."""
    name = "%dbit" % bits
    progress.step("compressing at %d bits" % bits)
    prompt, console = prompts.compress(tool, folder, raw, bits, "prompt-" + name)
    words = prompts.prompt_words(os.path.join(folder, prompt))
    if not np.array_equal(words, vctool.encode(reference, bits)):
        raise Failure("'%s' and the Python module %s encode differently at %d bits" % (tool, vctool.__version__, bits))
    samples = vctool.decode(words, bits)

    progress.step("decoding at %d bits to %d Hz" % (bits, PLAY_RATE))
    wav = prompts.decompress_22050(tool, folder, prompt, "decoded-" + name)
    per_second = REFERENCE_RATE * bits // 8
    version = dict(key=bits, samples=samples, name=name, label="%d bits" % bits,
                   detail="REZ RIFF, %d bits per sample" % bits, file=prompt, bytes_per_second=per_second,
                   wav=wav, frames=prompts.wav_frames(os.path.join(folder, wav)),
                   snr=measures.snr(reference, samples), segmental_snr=measures.segmental_snr(reference, samples),
                   title="%d bits per sample, %d bytes per second" % (bits, per_second))
    return version, prompts.versions(console)


def draw(folder, versions, progress):
    """The spectrograms, and the waveforms over the reference's loudest
    stretch; returns the waveform's caption."""
    progress.step("drawing the spectrograms")
    for v in versions:
        v["spectrogram"] = "spectrogram-%s.png" % v["name"]
    figures.draw_spectrograms({v["key"]: os.path.join(folder, v["spectrogram"]) for v in versions},
                              versions[0]["samples"], {v["key"]: v["samples"] for v in versions},
                              {v["key"]: v["title"] for v in versions})

    progress.step("drawing the waveforms")
    shortest = min(len(v["samples"]) for v in versions)
    start = measures.loudest_stretch(versions[0]["samples"][:shortest], STRETCH)
    length = min(STRETCH, shortest - start)
    figures.draw_waveforms(os.path.join(folder, "waveform.png"), start, length,
                           {v["key"]: v["samples"] for v in versions}, {v["key"]: v["label"] for v in versions})
    return ("The loudest %d ms of the reference, from %.3f s, with every decoded version over it."
            % (round(length * 1000 / REFERENCE_RATE), start / REFERENCE_RATE))


# --- the page -----------------------------------------------------------------

NOTES = [
    "<strong>SNR</strong> sets the reference&rsquo;s energy against the error&rsquo;s over the whole decoded "
    "stream. <strong>Segmental SNR</strong> is the mean SNR of its 20&nbsp;ms frames, each held to "
    "&minus;10..35&nbsp;dB, leaving out silent ones (more than 50&nbsp;dB below full scale): quiet passages count "
    "as much as loud ones.",
    "The prompts <code>prompt-2bit.dat</code>, <code>prompt-3bit.dat</code> and <code>prompt-4bit.dat</code> are "
    "REZ RIFF files, ready to ship; <code>vctool -c -3 -sreference-7200.wav -dprompt-3bit -r</code> makes the same "
    "from the reference. The players play every version raised to 22050&nbsp;Hz by vctool&rsquo;s interpolator "
    "(<code>-i4</code>).",
]


def source_facts(path, facts, reference):
    channels = facts["channels"]
    how = "resampled with libsoxr at very high quality" if facts["resampled"] else "as stored"
    line = "{:,} samples at 7200 Hz, 16-bit, {}".format(len(reference), how)
    if facts.get("clipped"):
        line += "; {:,} samples clipped at full scale".format(facts["clipped"])
    return [
        ("File", os.path.basename(path)),
        ("Format", "%s, %s" % (facts["format"], facts["encoding"])),
        ("Rate", "%d Hz" % facts["rate"]),
        ("Channels", "1 (mono)" if channels == 1 else "%d, mixed to mono" % channels),
        ("Duration", "%.3f s" % (facts["duration_ms"] / 1000.0)),
        ("Reference", line),
    ]


def write_page(folder, recording, facts, versions, caption, vctool, banner):
    shown = ("label", "detail", "file", "bytes_per_second", "snr", "segmental_snr", "wav", "frames", "spectrogram")
    rows = [dict({k: v[k] for k in shown}, key=v["name"], rate=PLAY_RATE,
                 size=os.path.getsize(os.path.join(folder, v["file"])))
            for v in versions]
    footer = "Made by vctool-preview %s with vctool %s (codec %s)." % (
        vctool.__version__, banner.get("tool", "?"), banner.get("codec", "?"))
    page.write(os.path.join(folder, "index.html"), "Preview of " + os.path.basename(recording),
               source_facts(recording, facts, versions[0]["samples"]), rows, ("waveform.png", caption), NOTES,
               footer)


# --- the run ------------------------------------------------------------------

def build(args, vctool, progress):
    tool = prompts.find_tool(args.vctool or os.environ.get("VCTOOL_BIN"), HERE)
    progress.step("reading " + args.recording)
    reference, facts = read_reference(vctool, args.recording)

    target = os.path.abspath(args.output or os.path.splitext(os.path.basename(args.recording))[0] + "-preview")
    shown = args.output or os.path.relpath(target)
    if os.path.lexists(target) and not is_replaceable(target):
        raise Failure("cannot write '%s': it exists and is not an earlier preview" % shown)
    staging = make_staging(target, shown)
    try:
        progress.step("writing the reference")
        raw = "reference-7200.raw"
        versions = [make_reference(vctool, staging, reference, raw)]
        banner = {}
        for bits in BITS:
            version, banner = make_prompt(vctool, tool, staging, reference, raw, bits, progress)
            versions.append(version)
        os.remove(os.path.join(staging, raw))
        caption = draw(staging, versions, progress)
        progress.step("writing the page")
        write_page(staging, args.recording, facts, versions, caption, vctool, banner)
        put_in_place(staging, target)
    except BaseException:
        shutil.rmtree(staging, ignore_errors=True)
        raise
    return os.path.join(target, "index.html")


class Version(argparse.Action):
    def __init__(self, **kwargs):
        super().__init__(nargs=0, **kwargs)

    def __call__(self, parser, namespace, values, option_string=None):
        try:
            print("vctool-preview %s" % load_module().__version__)
        except Failure as e:
            parser.exit(1, "vctool-preview: %s\n" % e)
        parser.exit(0)


def parse(argv):
    parser = argparse.ArgumentParser(
        prog="vctool-preview",
        description="Make the prompts of a recording at 2, 3 and 4 bits per sample and a page that plays and "
                    "shows each of them beside the 7200 Hz reference.")
    parser.add_argument("recording", metavar="RECORDING", help="any recording libsndfile reads")
    parser.add_argument("-o", "--output", metavar="FOLDER",
                        help="the folder to write (default: the recording's name with -preview, here); "
                             "an empty folder or an earlier preview there is replaced")
    parser.add_argument("--vctool", metavar="PROGRAM",
                        help="the vctool program to run (default: $VCTOOL_BIN, the one next to this "
                             "program, or the first on PATH)")
    parser.add_argument("--version", action=Version, help="print the version and exit")
    return parser.parse_args(argv)


def main(argv=None):
    """The console script vctool-preview; argv defaults to the command line's."""
    args = parse(sys.argv[1:] if argv is None else argv)
    progress = Progress(PROGRESS_STEPS)
    try:
        index = build(args, load_module(), progress)
    except KeyboardInterrupt:
        progress.clear()
        return 130
    except Exception as e:
        progress.clear()
        if isinstance(e, (Failure, prompts.ToolError) if not MISSING else Failure):
            why = str(e)
        elif isinstance(e, OSError):
            why = "cannot write '%s': %s" % (e.filename or args.output, e.strerror)
        else:
            raise
        print("vctool-preview: " + why, file=sys.stderr)
        return 1
    progress.clear()
    print(index)
    return 0

