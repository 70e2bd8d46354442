"""examples/dask_prompts.py on a LocalCluster of 4 workers: every prompt it
writes has the bytes vctool -c --any-source -r writes for the same
recording, and a file that is no recording is named and left out.

Run by CTest with PYTHONPATH on the built package and, in the environment,
VCTOOL_BIN, VCTOOL_SPEECH (the bundled 22050 Hz speech) and VCTOOL_EXAMPLE
(the example).
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest
import wave

import numpy as np

TOOL = os.environ["VCTOOL_BIN"]
SPEECH = os.environ["VCTOOL_SPEECH"]
EXAMPLE = os.environ["VCTOOL_EXAMPLE"]


def write_wav(path, frames, rate, width=2):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(frames.shape[1] if frames.ndim == 2 else 1)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(frames.astype("<i2" if width == 2 else "u1").tobytes())


class DaskPrompts(unittest.TestCase):
    def test_four_workers_write_the_programs_prompts(self):
        with wave.open(SPEECH) as w:
            speech = np.frombuffer(w.readframes(w.getnframes()), "<i2")
        with tempfile.TemporaryDirectory() as d:
            sources, prompts, expected = (pathlib.Path(d, n) for n in ("sources", "prompts", "expected"))
            for p in (sources, expected):
                p.mkdir()
            shutil.copy(SPEECH, sources / "speech.wav")
            write_wav(sources / "stereo44100.wav", np.stack([speech, speech // 3], axis=1).repeat(2, axis=0), 44100)
            write_wav(sources / "mono7200.wav", speech[:30000], 7200)
            write_wav(sources / "eight11025.wav", (speech[::2] // 256 + 128).astype(np.uint8), 11025, width=1)
            for n in range(4):
                write_wav(sources / f"part{n}.wav", speech[n * 20000:(n + 1) * 20000 + 777], 22050)
            (sources / "notes.txt").write_text("no recording\n")

            run = subprocess.run([sys.executable, EXAMPLE, str(sources), str(prompts), "--workers", "4", "--bits", "4"],
                                 capture_output=True, text=True, timeout=300)
            self.assertEqual(run.returncode, 1, run.stderr)
            self.assertIn("notes.txt left out", run.stderr)
            self.assertIn("8 prompts at 4 bits per sample", run.stderr)

            recordings = sorted(p for p in sources.iterdir() if p.suffix == ".wav")
            self.assertEqual(sorted(p.stem for p in prompts.iterdir()), [p.stem for p in recordings])
            for source in recordings:
                with self.subTest(source=source.name):
                    subprocess.run([TOOL, "-c", "-4", "--any-source", "-r", "--quiet", f"-s{source}",
                                    f"-d{expected / source.stem}"], check=True, capture_output=True)
                    self.assertEqual((prompts / (source.stem + ".dat")).read_bytes(),
                                     (expected / (source.stem + ".dat")).read_bytes())


if __name__ == "__main__":
    unittest.main()
