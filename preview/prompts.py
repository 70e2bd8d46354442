"""The files of a preview that the vctool program writes: REZ RIFF prompts
from the 7200 Hz reference, and their decoded versions raised to 22050 Hz
with -i4. Also the few file forms written here directly."""
import os
import shutil
import signal
import struct
import subprocess
import wave

import numpy as np


class ToolError(Exception):
    """The program could not be found or refused a job; the message is one
    line for people."""


def find_tool(override, here):
    """The vctool program: the override (option or VCTOOL_BIN), else the one
    next to this program, else the first on PATH."""
    if override:
        if os.path.isfile(override) and os.access(override, os.X_OK):
            return os.path.abspath(override)
        raise ToolError("cannot run '%s': not an executable file" % override)
    beside = os.path.join(here, "vctool")
    if os.path.isfile(beside) and os.access(beside, os.X_OK):
        return beside
    found = shutil.which("vctool")
    if found:
        return os.path.abspath(found)
    raise ToolError("cannot find the vctool program next to vctool-preview or on PATH; "
                    "give it with --vctool or VCTOOL_BIN")


def run_tool(tool, args, folder):
    """Runs vctool in folder with relative names; returns its console text.
    A failure becomes the program's own error line."""
    try:
        proc = subprocess.Popen([tool] + args, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, errors="replace")
    except OSError as e:
        raise ToolError("cannot run '%s': %s" % (tool, e.strerror)) from None
    try:
        stdout, stderr = proc.communicate()
    except BaseException:
        # Stopped (Ctrl+C): the program is gone before its folder is removed.
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        proc.kill()
        proc.wait()
        raise
    done = subprocess.CompletedProcess(proc.args, proc.returncode, stdout, stderr)
    console = done.stdout + done.stderr
    if done.returncode != 0:
        lines = [l for l in console.splitlines() if l.startswith("Error --")]
        why = lines[0] if lines else "exit status %d" % done.returncode
        # The program's own sentence on why, such as a full disk, after its error line.
        said = [l for l in done.stderr.splitlines() if l.strip()]
        if said and said[-1].startswith("vctool: "):
            why += " (%s)" % said[-1][len("vctool: "):]
        raise ToolError("vctool %s failed: %s" % (" ".join(args), why))
    return done.stdout


def versions(console):
    """The program's and the codec's version numbers from its banner."""
    found = {}
    for line in console.splitlines():
        for key, label in (("tool", "VCTOOL Version Number:"), ("codec", "D Version Number:")):
            if line.startswith(label):
                found[key] = line[len(label):].strip()
    return found


def compress(tool, folder, raw_name, bits, name):
    """name.dat, a REZ RIFF file at bits per sample, from raw 16-bit samples."""
    console = run_tool(tool, ["-c", "-%d" % bits, "-s" + raw_name, "-d" + name, "-r"], folder)
    return name + ".dat", console


def decompress_22050(tool, folder, prompt, name):
    """name.wav: the prompt decoded and raised to 22050 Hz (-i4)."""
    run_tool(tool, ["-s" + prompt, "-d" + name, "-r", "-i4"], folder)
    return name + ".wav"


def data_chunk(f, path):
    """Moves an open RIFF WAVE file to its data chunk; returns its size."""
    head = f.read(12)
    if len(head) < 12 or head[:4] != b"RIFF" or head[8:12] != b"WAVE":
        raise ToolError("'%s' is not a RIFF WAVE file" % path)
    while True:
        chunk = f.read(8)
        if len(chunk) < 8:
            raise ToolError("'%s' has no data chunk" % path)
        ident, size = chunk[:4], struct.unpack("<I", chunk[4:])[0]
        if ident == b"data":
            return size
        f.seek(size + (size & 1), os.SEEK_CUR)


class PromptWords:
    """The compressed words of a REZ RIFF file, read a block at a time."""

    def __init__(self, path):
        self.file = open(path, "rb")
        try:
            self.left = data_chunk(self.file, path) // 2
        except BaseException:
            self.file.close()
            raise

    def read(self, count):
        count = min(count, self.left)
        data = self.file.read(2 * count)
        self.left -= count
        return np.frombuffer(data[: len(data) // 2 * 2], dtype="<u2").astype(np.uint16)

    def close(self):
        self.file.close()


class WavWriter:
    """A 16-bit mono PCM WAV written block by block."""

    def __init__(self, path, rate):
        self.wav = wave.open(path, "wb")
        self.wav.setnchannels(1)
        self.wav.setsampwidth(2)
        self.wav.setframerate(rate)

    def write(self, samples):
        self.wav.writeframesraw(np.asarray(samples, dtype="<i2").tobytes())

    def close(self):
        self.wav.close()  # sets the sizes in the header

    def __enter__(self):
        return self

    def __exit__(self, failure, *rest):
        if failure is None:
            self.close()
            return
        try:  # the run has failed already: the file goes, whatever its close says
            self.close()
        except OSError:
            pass


def wav_frames(path):
    with wave.open(path, "rb") as w:
        return w.getnframes()
