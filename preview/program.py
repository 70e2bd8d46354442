"""vctool-preview RECORDING [-o FOLDER]

Makes the prompts of a recording at 2, 3 and 4 bits per sample and a page
that plays and shows each of them beside the 7200 Hz reference, so that the
choice between 1800, 2700 and 3600 bytes a second can be made by ear and by
eye. The folder opens in any browser from disk.

The reference is the recording as the encoder sees it from any recording
(read, mixed to mono, resampled to 7200 Hz 16-bit); the prompts and the
22050 Hz versions the players play are written by the vctool program. The
recording, the reference and every version go through in blocks, so memory
stays the same however long the recording is.
"""
import argparse
import errno
import os
import shutil
import signal
import sys
import tempfile

# The command that runs this (the console script vctool-preview): the
# vctool program is looked for beside it.
HERE = os.path.dirname(os.path.realpath(sys.argv[0]))

BITS = (2, 3, 4)
REFERENCE_RATE = 7200
PLAY_RATE = 22050
BLOCK = 65536        # samples at 7200 Hz read, written and measured at once
STRETCH = 288        # samples of the waveform overlay: 40 ms at 7200 Hz
FIGURE_SECONDS = 60  # the spectrograms show at most this long a stretch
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
        Stop.check()
        self.done += 1
        if self.on:
            self.stream.write("\r\033[Kvctool-preview: [%d/%d] %s" % (self.done, self.total, what))
            self.stream.flush()

    def clear(self):
        if self.on:
            self.stream.write("\r\033[K")
            self.stream.flush()


class Stop:
    """Ctrl+C. While modules load it is only noted, and acted on once they
    have loaded: loaders change or swallow a KeyboardInterrupt raised inside
    them (numpy's start makes it an ImportError, matplotlib's a style it
    cannot read). From then on it stops the run at once."""
    seen = False
    ignored = False  # as a background job's is: it stays so

    @classmethod
    def note(cls, signum, frame):
        cls.seen = True

    @classmethod
    def stop(cls, signum, frame):
        cls.seen = True
        raise KeyboardInterrupt

    @classmethod
    def defer(cls):
        cls.ignored = signal.getsignal(signal.SIGINT) is signal.SIG_IGN
        if not cls.ignored:
            signal.signal(signal.SIGINT, cls.note)

    @classmethod
    def arm(cls):
        cls.check()
        if not cls.ignored:
            signal.signal(signal.SIGINT, cls.stop)

    @classmethod
    def check(cls):
        """A stop that something swallowed stops the run here."""
        if cls.seen:
            raise KeyboardInterrupt


def load_modules():
    """numpy, matplotlib and this program's modules, loaded once the command
    line has been read; and the vctool package."""
    global np, figures, measures, page, prompts
    try:
        import numpy as np

        from . import figures, measures, page, prompts
    except ImportError as e:
        Stop.check()
        raise Failure("%s; it needs numpy and matplotlib (Debian python3-numpy, python3-matplotlib)" % e)
    import vctool
    return vctool


def text(name):
    """A file name as text for the page: bytes that are not UTF-8 become
    U+FFFD."""
    return os.fsencode(name).decode("utf-8", "replace")


# --- the recording and the output folder --------------------------------------

def open_recording(vctool, path):
    """The recording, open, or the reason it cannot be read."""
    if os.path.isdir(path):
        raise Failure("cannot read '%s': %s" % (path, os.strerror(errno.EISDIR)))
    try:
        return vctool.Recording(path)
    except OSError as e:
        raise Failure("cannot read '%s': %s" % (path, e.strerror or e))
    except ValueError as e:
        raise unreadable(path, e)


def unreadable(path, e):
    why = str(e)
    if why.startswith(path + ": "):
        why = why[len(path) + 2:]
    return Failure("cannot read '%s': %s" % (path, why))


# The names of what a preview holds: nothing else in its folder is its own.
MADE = frozenset(["index.html", "reference-7200.wav", "reference.wav", "spectrogram-reference.png",
                  "waveform.png"] + ["%s-%dbit.%s" % (kind, bits, ext) for bits in BITS
                                     for kind, ext in (("prompt", "dat"), ("decoded", "wav"),
                                                       ("spectrogram", "png"))])
STAGING = ".vctool-preview."  # the hidden folder a preview is built in, inside a folder that exists


def is_staging(name):
    return name.startswith(STAGING) and name.endswith(".part")


def foreign_entries(folder):
    """What a folder holds that an earlier preview did not make: its files
    count as a preview's only beside an index.html with the generator line,
    and only under the names a preview gives them."""
    entries = os.listdir(folder)
    ours = False
    try:
        with open(os.path.join(folder, "index.html"), encoding="utf-8", errors="replace") as f:
            ours = GENERATOR in f.read(2048)
    except OSError:
        pass

    def made(name):
        if is_staging(name):
            return True
        path = os.path.join(folder, name)
        return ours and name in MADE and os.path.isfile(path) and not os.path.islink(path)
    return sorted(name for name in entries if not made(name))


def check_target(target, shown, force):
    """Refuses a destination that would take what is not a preview's."""
    if not os.path.lexists(target):
        return
    if not os.path.isdir(target):
        raise Failure("cannot write '%s': it exists and is not a folder" % shown)
    try:
        foreign = foreign_entries(target)
    except OSError as e:
        raise Failure("cannot write '%s': %s" % (shown, e.strerror))
    if foreign and not force:
        listed = ", ".join(foreign[:3]) + (" and %d more" % (len(foreign) - 3) if len(foreign) > 3 else "")
        raise Failure("cannot write '%s': it holds what vctool-preview did not make (%s); --force writes "
                      "the preview beside it" % (shown, listed))


def make_staging(target, shown):
    """A hidden folder where the preview is built: inside the target when it
    exists, else beside it."""
    inside = os.path.isdir(target)
    try:
        if inside:
            staging = tempfile.mkdtemp(prefix=STAGING, suffix=".part", dir=target)
        else:
            staging = tempfile.mkdtemp(prefix="." + os.path.basename(target) + ".", suffix=".part",
                                       dir=os.path.dirname(target))
    except OSError as e:
        raise Failure("cannot write '%s': %s" % (shown, e.strerror))
    umask = os.umask(0)
    os.umask(umask)
    os.chmod(staging, 0o777 & ~umask)  # a folder like any other, not a private temporary one
    return staging


def put_in_place(staging, target):
    """Moves the finished preview to its place. A new folder is renamed
    into place whole; into a folder that exists, each file replaces its
    namesake, the page last, and nothing else there is touched."""
    if not os.path.lexists(target):
        os.rename(staging, target)
        return
    names = sorted(os.listdir(staging), key=lambda name: name == "index.html")
    for name in names:
        os.replace(os.path.join(staging, name), os.path.join(target, name))
    os.rmdir(staging)


# --- the versions -------------------------------------------------------------
# Each version is a dict: its key ("reference", 2, 3, 4) and what its row on
# the page shows. Only the stretches the figures show are kept in memory.

def make_reference(vctool, recording, path, folder, raw):
    """reference-7200.wav, the 22050 Hz reference.wav and the raw file the
    prompts are compressed from, in one pass over the recording; also the
    energy of each second, and the number of samples."""
    seconds = measures.Energies(REFERENCE_RATE)
    played = vctool.Converter("%d>%d" % (REFERENCE_RATE, PLAY_RATE))
    count = frames = 0
    with open(os.path.join(folder, raw), "wb") as out, \
            prompts.WavWriter(os.path.join(folder, "reference-7200.wav"), REFERENCE_RATE) as wav, \
            prompts.WavWriter(os.path.join(folder, "reference.wav"), PLAY_RATE) as wav22050:
        while True:
            try:
                block = recording.read(BLOCK)
            except ValueError as e:
                raise unreadable(path, e)
            if not len(block):
                break
            out.write(block.astype("<i2").tobytes())
            wav.write(block)
            raised = played.process(block)
            wav22050.write(raised)
            seconds.add(block)
            count += len(block)
            frames += len(raised)
    if count < 24:
        raise Failure("cannot read '%s': too short to encode: %d samples at 7200 Hz, fewer than the 24 of "
                      "one code group at 2 bits" % (path, count))
    version = dict(key="reference", name="reference", label="Reference", detail="7200 Hz, 16-bit PCM",
                   file="reference-7200.wav", bytes_per_second=REFERENCE_RATE * 2, wav="reference.wav",
                   frames=frames, snr=None, segmental_snr=None, title="Reference, 7200 Hz 16-bit")
    return version, seconds, count


def read_samples(path, start=0, count=None):
    """count (default: all) raw 16-bit samples from sample start on, in
    blocks."""
    with open(path, "rb") as f:
        f.seek(2 * start)
        while count is None or count > 0:
            n = BLOCK if count is None else min(BLOCK, count)
            data = f.read(2 * n)
            if len(data) < 2:
                return
            block = np.frombuffer(data[: len(data) // 2 * 2], dtype="<i2")
            if count is not None:
                count -= len(block)
            yield block


def excerpts(raw, seconds, count):
    """Where the figures look: the spectrograms at the whole recording, or at
    its loudest FIGURE_SECONDS when it is longer; the waveforms at the
    loudest 40 ms that every decoded version holds. Each as (start, length)
    in samples."""
    decoded = min(count // (48 // bits) * (48 // bits) for bits in BITS)  # whole code groups
    start = measures.loudest_stretch(read_samples(raw, 0, decoded), STRETCH)
    wave = (start, min(STRETCH, decoded - start))
    span = FIGURE_SECONDS * REFERENCE_RATE
    if count <= span:
        return (0, count), wave
    return (seconds.loudest(FIGURE_SECONDS) * REFERENCE_RATE, span), wave


class Stretch:
    """The samples of one stretch of a stream fed block by block."""

    def __init__(self, start, length):
        self.start, self.end = start, start + length
        self.parts = []

    def add(self, at, block):
        first, last = max(self.start, at), min(self.end, at + len(block))
        if first < last:
            self.parts.append(block[first - at:last - at])

    def samples(self):
        return np.concatenate(self.parts) if self.parts else np.zeros(0, np.int16)


def measure_prompt(vctool, tool, path, raw, bits, shown):
    """Decodes the words of the prompt at path against the reference in raw,
    checking that they are the words the module encodes: the measures and
    the decoded stretches the figures show."""
    encoder, decoder = vctool.Encoder(bits), vctool.Decoder(bits)
    quality = measures.Quality()
    stretches = {what: Stretch(*where) for what, where in shown.items()}
    waiting = np.zeros(0, np.int16)  # reference samples the decoder has not reached
    at = 0
    words = prompts.PromptWords(path)
    try:
        for block in read_samples(raw):
            expected = encoder.process(block)
            got = words.read(len(expected))
            if not np.array_equal(got, expected):
                break
            decoded = decoder.process(got)
            waiting = np.concatenate([waiting, block])
            quality.add(waiting[:len(decoded)], decoded)
            waiting = waiting[len(decoded):]
            for stretch in stretches.values():
                stretch.add(at, decoded)
            at += len(decoded)
        else:
            if not words.left:
                return quality, {what: s.samples() for what, s in stretches.items()}
    finally:
        words.close()
    raise Failure("'%s' and the Python module %s encode differently at %d bits" % (tool, vctool.__version__, bits))


def make_prompt(vctool, tool, folder, raw, bits, shown, progress):
    """prompt-Nbit.dat by the program, the words in it decoded and measured,
    and the 22050 Hz decoded-Nbit.wav by the program."""
    name = "%dbit" % bits
    progress.step("compressing at %d bits" % bits)
    prompt, console = prompts.compress(tool, folder, raw, bits, "prompt-" + name)
    quality, stretches = measure_prompt(vctool, tool, os.path.join(folder, prompt), os.path.join(folder, raw),
                                        bits, shown)

    progress.step("decoding at %d bits to %d Hz" % (bits, PLAY_RATE))
    wav = prompts.decompress_22050(tool, folder, prompt, "decoded-" + name)
    per_second = REFERENCE_RATE * bits // 8
    version = dict(key=bits, name=name, label="%d bits" % bits, detail="REZ RIFF, %d bits per sample" % bits,
                   file=prompt, bytes_per_second=per_second, wav=wav,
                   frames=prompts.wav_frames(os.path.join(folder, wav)), snr=quality.snr(),
                   segmental_snr=quality.segmental_snr(),
                   title="%d bits per sample, %d bytes per second" % (bits, per_second))
    return version, stretches, prompts.versions(console)


def clock(seconds):
    """A time in the recording: 75.5 -> "1:15.5"."""
    minutes, rest = divmod(seconds, 60)
    return "%d:%04.1f" % (minutes, rest)


def draw(folder, versions, stretches, shown, count, progress):
    """The spectrograms over their stretch, and the waveforms over the
    reference's loudest 40 ms; returns what the page says of each."""
    progress.step("drawing the spectrograms")
    for v in versions:
        v["spectrogram"] = "spectrogram-%s.png" % v["name"]
    keys = [v["key"] for v in versions]
    start, length = shown["spectrogram"]
    figures.draw_spectrograms({v["key"]: os.path.join(folder, v["spectrogram"]) for v in versions}, start,
                              {k: stretches[k]["spectrogram"] for k in keys}, {v["key"]: v["title"] for v in versions})
    if length == count:
        spectrograms = "The spectrograms show the whole recording."
    else:
        spectrograms = ("The spectrograms show the loudest %d s of the recording, from %s to %s of %s; "
                        "the figures in the table are over the whole recording."
                        % (length // REFERENCE_RATE, clock(start / REFERENCE_RATE),
                           clock((start + length) / REFERENCE_RATE), clock(count / REFERENCE_RATE)))

    progress.step("drawing the waveforms")
    start, length = shown["waveform"]
    figures.draw_waveforms(os.path.join(folder, "waveform.png"), start, {k: stretches[k]["waveform"] for k in keys},
                           {v["key"]: v["label"] for v in versions})
    waveforms = ("The loudest %d ms of the reference, from %.3f s, with every decoded version over it."
                 % (round(length * 1000 / REFERENCE_RATE), start / REFERENCE_RATE))
    return spectrograms, waveforms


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


def source_facts(path, facts, count):
    channels = facts["channels"]
    how = "resampled with libsoxr at very high quality" if facts["resampled"] else "as stored"
    line = "{:,} samples at 7200 Hz, 16-bit, {}".format(count, how)
    if facts.get("clipped"):
        line += "; {:,} samples clipped at full scale".format(facts["clipped"])
    return [
        ("File", text(os.path.basename(path))),
        ("Format", "%s, %s" % (facts["format"], facts["encoding"])),
        ("Rate", "%d Hz" % facts["rate"]),
        ("Channels", "1 (mono)" if channels == 1 else "%d, mixed to mono" % channels),
        ("Duration", "%.3f s" % (facts["duration_ms"] / 1000.0)),
        ("Reference", line),
    ]


def write_page(folder, recording, facts, count, versions, captions, vctool, banner):
    shown = ("label", "detail", "file", "bytes_per_second", "snr", "segmental_snr", "wav", "frames", "spectrogram")
    rows = [dict({k: v[k] for k in shown}, key=v["name"], rate=PLAY_RATE,
                 size=os.path.getsize(os.path.join(folder, v["file"])))
            for v in versions]
    footer = "Made by vctool-preview %s with vctool %s (codec %s)." % (
        vctool.__version__, banner.get("tool", "?"), banner.get("codec", "?"))
    page.write(os.path.join(folder, "index.html"), "Preview of " + text(os.path.basename(recording)),
               source_facts(recording, facts, count), rows, captions[0], ("waveform.png", captions[1]), NOTES,
               footer)


# --- the run ------------------------------------------------------------------

def build(args, vctool, progress):
    try:
        return make_preview(args, vctool, progress)
    except prompts.ToolError as e:
        raise Failure(str(e)) from None


def make_preview(args, vctool, progress):
    tool = prompts.find_tool(args.vctool or os.environ.get("VCTOOL_BIN"), HERE)
    progress.step("reading " + args.recording)
    recording = open_recording(vctool, args.recording)

    target = os.path.abspath(args.output or os.path.splitext(os.path.basename(args.recording))[0] + "-preview")
    shown = args.output or os.path.relpath(target)
    check_target(target, shown, args.force)
    staging = make_staging(target, shown)
    try:
        raw = "reference-7200.raw"
        reference, seconds, count = make_reference(vctool, recording, args.recording, staging, raw)
        facts = recording.facts
        recording.close()
        progress.step("finding the loudest stretches")
        spectrogram, waveform = excerpts(os.path.join(staging, raw), seconds, count)
        where = {"spectrogram": spectrogram, "waveform": waveform}
        versions, banner = [reference], {}
        stretches = {"reference": {what: np.concatenate(list(read_samples(os.path.join(staging, raw), *at)))
                                   for what, at in where.items()}}
        for bits in BITS:
            version, stretches[bits], banner = make_prompt(vctool, tool, staging, raw, bits, where, progress)
            versions.append(version)
        os.remove(os.path.join(staging, raw))
        captions = draw(staging, versions, stretches, where, count, progress)
        progress.step("writing the page")
        write_page(staging, args.recording, facts, count, versions, captions, vctool, banner)
        signal.signal(signal.SIGINT, signal.SIG_IGN)  # once the files move, they all move
        Stop.check()
        put_in_place(staging, target)
    except BaseException as e:
        signal.signal(signal.SIGINT, signal.SIG_IGN)  # a second Ctrl+C does not leave half a folder
        shutil.rmtree(staging, ignore_errors=True)
        if isinstance(e, OSError):
            where = e.filename if e.filename and not str(e.filename).startswith(staging) else shown
            raise Failure("cannot write '%s': %s" % (where, e.strerror or e)) from None
        raise
    return os.path.join(target, "index.html")


class Version(argparse.Action):
    def __init__(self, **kwargs):
        super().__init__(nargs=0, **kwargs)

    def __call__(self, parser, namespace, values, option_string=None):
        try:
            print("vctool-preview %s" % load_modules().__version__)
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
                             "in an earlier preview only its own files are replaced")
    parser.add_argument("--force", action="store_true",
                        help="write into a folder that holds other files too: files of the preview's names "
                             "are replaced, the others are kept")
    parser.add_argument("--vctool", metavar="PROGRAM",
                        help="the vctool program to run (default: $VCTOOL_BIN, the one next to this "
                             "program, or the first on PATH)")
    parser.add_argument("--version", action=Version, help="print the version and exit")
    return parser.parse_args(argv)


def main(argv=None):
    """The console script vctool-preview; argv defaults to the command line's.
    Ctrl+C at any moment ends quietly with 130."""
    try:
        Stop.defer()
        return run(sys.argv[1:] if argv is None else argv)
    except KeyboardInterrupt:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        return 130


def run(argv):
    # Names are bytes to the system: those that are not UTF-8 go out as they came in.
    for stream in (sys.stdout, sys.stderr):
        if hasattr(stream, "reconfigure"):
            stream.reconfigure(errors="surrogateescape")
    args = parse(argv)
    progress = Progress(PROGRESS_STEPS)
    try:
        vctool = load_modules()
        Stop.arm()
        index = build(args, vctool, progress)
    except KeyboardInterrupt:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        progress.clear()
        return 130
    except Failure as e:
        progress.clear()
        print("vctool-preview: %s" % e, file=sys.stderr)
        return 1
    progress.clear()
    print(index)
    return 0
