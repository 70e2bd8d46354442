#!/usr/bin/python3
"""vctool-preview on the bundled recording: the folder it writes, the files
in it, the page's figures against tests/speech_quality.txt, its failures,
and the page in a real browser (headless Chromium).

    preview_test.py --module-dir DIR --vctool PROGRAM [unittest options]

DIR holds the vctool Python module. The browser is $VCTOOL_CHROMIUM or the
first chromium on PATH; without one the browser tests are skipped.
"""
import argparse
import html.parser
import os
import pty
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The package's vctool.preview, run as its console script runs it.
PREVIEW = ["-m", "vctool.preview"]
SPEECH = os.path.join(ROOT, "data", "speech22050.wav")
QUALITY = os.path.join(ROOT, "tests", "speech_quality.txt")

options = argparse.Namespace()


def expected_quality():
    """bits -> (snr text, segmental snr text) from the codec test's file."""
    figures = {}
    with open(QUALITY) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                bits, snr, seg = line.split()
                figures[int(bits)] = (snr, seg)
    return figures


def run_preview(args, env=None, **kwargs):
    full_env = dict(os.environ, PYTHONPATH=options.module_dir)
    full_env.pop("VCTOOL_BIN", None)
    full_env.update(env or {})
    return subprocess.run([sys.executable, *PREVIEW, "--vctool", options.vctool] + args, env=full_env,
                          capture_output=True, text=True, timeout=120, **kwargs)


class Page(html.parser.HTMLParser):
    """The parts of index.html the tests read: its version rows with their
    figure cells, players, references, scripts and source facts."""

    def __init__(self, text):
        super().__init__()
        self.rows, self.audio, self.refs, self.scripts, self.facts = [], [], [], [], {}
        self.generator = None
        self._text = None        # (dict, key) that the text in hand goes to
        self._in_facts = False
        self._label = {}         # the fact's label, while its value is to come
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        cls = a.get("class", "")
        if tag == "tr" and cls == "version":
            self.rows.append(dict(a, cells={}))
        elif tag == "td" and self.rows and cls.startswith("n ") and cls != "n":
            self._collect(self.rows[-1]["cells"], cls.split()[1])
        elif tag == "table":
            self._in_facts = cls == "facts"
        elif tag == "th" and self._in_facts:
            self._collect(self._label, "text")
        elif tag == "td" and self._in_facts:
            self._collect(self.facts, self._label["text"].strip())
        elif tag == "audio":
            self.audio.append(a)
        elif tag == "script":
            self.scripts.append(a)
        elif tag == "meta" and a.get("name") == "generator":
            self.generator = a.get("content")
        for key in ("src", "href"):
            if key in a:
                self.refs.append((tag, a[key]))

    def _collect(self, where, key):
        where[key] = ""
        self._text = (where, key)

    def handle_endtag(self, tag):
        if tag in ("td", "th"):
            self._text = None

    def handle_data(self, data):
        if self._text:
            where, key = self._text
            where[key] += data


def riff_chunks(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", path
    chunks, at = {}, 12
    while at + 8 <= len(data):
        ident, size = data[at:at + 4].decode("latin-1"), struct.unpack("<I", data[at + 4:at + 8])[0]
        chunks[ident] = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    return chunks


def wav_samples(path):
    import numpy as np
    with wave.open(path, "rb") as w:
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")


def setUpModule():
    global WORK, FOLDER, PAGE, RUN
    WORK = tempfile.mkdtemp(prefix="vctool-preview-test.")
    FOLDER = os.path.join(WORK, "speech")
    RUN = run_preview([SPEECH, "-o", FOLDER])
    PAGE = None
    if RUN.returncode == 0:
        with open(os.path.join(FOLDER, "index.html"), encoding="utf-8") as f:
            PAGE = Page(f.read())


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)


class TheBundledRecording(unittest.TestCase):
    """One preview of data/speech22050.wav, made once for all these tests."""

    @classmethod
    def setUpClass(cls):
        if RUN.returncode != 0:
            raise AssertionError("vctool-preview failed: " + RUN.stderr)
        sys.path.insert(0, options.module_dir)
        import vctool
        cls.vctool = vctool
        cls.reference, cls.facts = vctool.read_recording(SPEECH)

    def test_it_writes_the_page_its_sounds_pictures_and_prompts_and_nothing_beside(self):
        self.assertEqual(RUN.stdout, os.path.join(FOLDER, "index.html") + "\n")
        self.assertEqual(RUN.stderr, "", "no progress line when standard error is no terminal")
        names = ["index.html", "reference-7200.wav", "reference.wav", "spectrogram-reference.png", "waveform.png"]
        for bits in (2, 3, 4):
            names += ["prompt-%dbit.dat" % bits, "decoded-%dbit.wav" % bits, "spectrogram-%dbit.png" % bits]
        self.assertEqual(sorted(os.listdir(FOLDER)), sorted(names))
        self.assertEqual(os.listdir(WORK), ["speech"])
        self.assertEqual(PAGE.generator, "vctool-preview")

    def test_every_wav_opens_with_the_rate_and_length_the_page_states(self):
        self.assertEqual(len(PAGE.audio), 4)
        for player in PAGE.audio:
            with wave.open(os.path.join(FOLDER, player["src"]), "rb") as w:
                self.assertEqual((w.getnchannels(), w.getsampwidth()), (1, 2), player["src"])
                self.assertEqual(w.getframerate(), int(player["data-rate"]), player["src"])
                self.assertEqual(w.getframerate(), 22050, player["src"])
                self.assertEqual(w.getnframes(), int(player["data-frames"]), player["src"])
        with wave.open(os.path.join(FOLDER, "reference-7200.wav"), "rb") as w:
            self.assertEqual((w.getframerate(), w.getnframes()), (7200, len(self.reference)))

    def test_the_sounds_are_the_reference_and_its_decoded_versions_raised_to_22050_hz(self):
        v = self.vctool
        self.assertEqual(wav_samples(os.path.join(FOLDER, "reference-7200.wav")).tolist(), self.reference.tolist())
        played = wav_samples(os.path.join(FOLDER, "reference.wav"))
        self.assertEqual(played.tolist(), v.resample(self.reference, "7200>22050").tolist())
        for bits in (2, 3, 4):
            decoded = v.decode(v.encode(self.reference, bits), bits)
            played = wav_samples(os.path.join(FOLDER, "decoded-%dbit.wav" % bits))
            self.assertEqual(played.tolist(), v.resample(decoded, "7200>22050").tolist(), bits)

    def test_the_prompts_are_rez_riff_files_of_the_words_the_module_encodes(self):
        import numpy as np
        for bits in (2, 3, 4):
            chunks = riff_chunks(os.path.join(FOLDER, "prompt-%dbit.dat" % bits))
            category, _, rate = struct.unpack("<HHI", chunks["fmt "][:8])
            self.assertEqual((category, rate), (2, 7200), bits)
            self.assertEqual(struct.unpack("<H", chunks["fmt "][14:16])[0], bits)
            words = np.frombuffer(chunks["data"], dtype="<u2")
            self.assertEqual(words.tolist(), self.vctool.encode(self.reference, bits).tolist(), bits)

    def test_the_program_makes_the_same_prompt_from_the_reference_wav_as_the_page_says(self):
        with tempfile.TemporaryDirectory() as scratch:
            shutil.copy(os.path.join(FOLDER, "reference-7200.wav"), scratch)
            subprocess.run([options.vctool, "-c", "-3", "-sreference-7200.wav", "-dagain", "-r"], cwd=scratch,
                           check=True, capture_output=True)
            with open(os.path.join(scratch, "again.dat"), "rb") as a, \
                    open(os.path.join(FOLDER, "prompt-3bit.dat"), "rb") as b:
                self.assertEqual(a.read(), b.read())

    def test_the_figures_are_those_the_codec_test_holds(self):
        expected = expected_quality()
        rows = {r["data-version"]: r for r in PAGE.rows}
        self.assertEqual(list(rows), ["reference", "2bit", "3bit", "4bit"])
        self.assertEqual(rows["reference"]["data-snr"], "")
        for bits in (2, 3, 4):
            row = rows["%dbit" % bits]
            snr, seg = expected[bits]
            self.assertAlmostEqual(float(row["data-snr"]), float(snr), delta=0.005, msg=bits)
            self.assertAlmostEqual(float(row["data-segmental-snr"]), float(seg), delta=0.005, msg=bits)
            self.assertEqual(row["cells"]["snr"], snr + "\xa0dB")
            self.assertEqual(row["cells"]["segmental-snr"], seg + "\xa0dB")

    def test_sizes_and_rates_are_those_of_the_files(self):
        for row in PAGE.rows:
            self.assertEqual(int(row["data-size"]), os.path.getsize(os.path.join(FOLDER, row["data-file"])))
        self.assertEqual([int(r["data-bytes-per-second"]) for r in PAGE.rows], [14400, 1800, 2700, 3600])

    def test_the_source_facts_are_the_recording_s(self):
        self.assertEqual(PAGE.facts["Format"], "WAV (Microsoft), Signed 16 bit PCM")
        self.assertEqual(PAGE.facts["Rate"], "22050 Hz")
        self.assertEqual(PAGE.facts["Channels"], "1 (mono)")
        self.assertEqual(PAGE.facts["Duration"], "%.3f s" % (self.facts["duration_ms"] / 1000))

    def test_the_page_needs_nothing_outside_its_folder(self):
        for tag, ref in PAGE.refs:
            self.assertNotIn(":", ref, (tag, ref))
            self.assertFalse(ref.startswith("/"), (tag, ref))
            self.assertTrue(os.path.isfile(os.path.join(FOLDER, ref)), (tag, ref))
        self.assertEqual(PAGE.scripts, [{}], "one inline script and no other")
        with open(os.path.join(FOLDER, "index.html"), encoding="utf-8") as f:
            text = f.read()
        for outside in ("http:", "https:", "@import", "url(", "<link"):
            self.assertNotIn(outside, text)


class Failures(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vctool-preview-fail.")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def assertFailsWith(self, args, start, env=None):
        run = run_preview(args, env=env, cwd=self.dir)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(run.stdout, "")
        self.assertTrue(run.stderr.startswith(start), run.stderr)
        self.assertEqual(run.stderr.count("\n"), 1, "one line: " + run.stderr)
        self.assertNotIn("Traceback", run.stderr)
        return run

    def test_a_source_it_cannot_read_gives_its_reason_and_leaves_no_folder(self):
        text = os.path.join(self.dir, "notes.txt")
        with open(text, "w") as f:
            f.write("not a recording\n")
        empty = os.path.join(self.dir, "empty.wav")
        open(empty, "w").close()
        cases = [
            (text, "vctool-preview: cannot read '%s': " % text),
            (empty, "vctool-preview: cannot read '%s': " % empty),
            ("missing.wav", "vctool-preview: cannot read 'missing.wav': No such file or directory\n"),
            (self.dir, "vctool-preview: cannot read '%s': Is a directory\n" % self.dir),
        ]
        for source, start in cases:
            with self.subTest(source=source):
                before = sorted(os.listdir(self.dir))
                self.assertFailsWith([source], start)
                self.assertFailsWith([source, "-o", "out"], start)
                self.assertEqual(sorted(os.listdir(self.dir)), before)

    def test_a_recording_too_short_for_a_code_group_is_refused(self):
        short = os.path.join(self.dir, "short.wav")
        with wave.open(short, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(7200)
            w.writeframes(b"\x10\x00" * 23)
        self.assertFailsWith([short], "vctool-preview: cannot read '%s': too short" % short)
        self.assertEqual(os.listdir(self.dir), ["short.wav"])

    def test_a_failing_vctool_leaves_no_half_written_page(self):
        fake = os.path.join(self.dir, "vctool")
        with open(fake, "w") as f:
            f.write("#!/bin/sh\necho 'Error -- Open, Module: vctool, Line: 745, Code: 2'\nexit 1\n")
        os.chmod(fake, 0o755)
        run = run_preview([SPEECH, "--vctool", fake, "-o", "out"], cwd=self.dir)  # the last --vctool counts
        self.assertEqual(run.returncode, 1)
        self.assertRegex(run.stderr, r"^vctool-preview: vctool -c -2 .* failed: Error -- Open, Module: vctool, "
                                     r"Line: 745, Code: 2\n$")
        self.assertEqual(os.listdir(self.dir), ["vctool"])

    def test_a_folder_that_is_no_preview_is_left_alone_and_an_earlier_preview_is_replaced(self):
        mine = os.path.join(self.dir, "mine")
        os.mkdir(mine)
        with open(os.path.join(mine, "keep.txt"), "w") as f:
            f.write("mine\n")
        self.assertFailsWith([SPEECH, "-o", "mine"], "vctool-preview: cannot write 'mine': it exists")
        self.assertEqual(os.listdir(mine), ["keep.txt"])

        self.assertEqual(run_preview([SPEECH, "-o", "again"], cwd=self.dir).returncode, 0)
        marker = os.path.join(self.dir, "again", "old.txt")
        open(marker, "w").close()
        run = run_preview([SPEECH, "-o", "again"], cwd=self.dir)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertFalse(os.path.exists(marker), "the earlier preview went")
        self.assertTrue(os.path.isfile(os.path.join(self.dir, "again", "index.html")))
        self.assertEqual(sorted(os.listdir(self.dir)), ["again", "mine"])

    def test_the_default_folder_is_named_after_the_recording(self):
        run = run_preview([SPEECH], cwd=self.dir)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, os.path.join(self.dir, "speech22050-preview", "index.html") + "\n")

    def test_a_progress_line_goes_to_a_terminal(self):
        controller, terminal = pty.openpty()
        env = dict(os.environ, PYTHONPATH=options.module_dir)
        proc = subprocess.Popen([sys.executable, *PREVIEW, "--vctool", options.vctool, SPEECH, "-o", "out"],
                                cwd=self.dir, env=env, stdout=subprocess.DEVNULL, stderr=terminal)
        os.close(terminal)
        seen = b""
        try:
            while True:
                try:
                    chunk = os.read(controller, 4096)
                except OSError:  # EIO: the program has closed its end
                    break
                if not chunk:
                    break
                seen += chunk
        finally:
            os.close(controller)
        self.assertEqual(proc.wait(timeout=120), 0)
        text = seen.decode()
        self.assertIn("\r\x1b[Kvctool-preview: [1/11] reading", text)
        self.assertIn("compressing at 3 bits", text)
        self.assertTrue(text.endswith("\r\x1b[K"), "the line is cleared at the end: %r" % text[-20:])


def find_chromium():
    given = os.environ.get("VCTOOL_CHROMIUM")
    if given:
        return given
    for name in ("chromium", "chromium-browser", "google-chrome"):
        found = shutil.which(name)
        if found:
            return found
    return None


class InABrowser(unittest.TestCase):
    """index.html loaded from disk by headless Chromium."""

    @classmethod
    def setUpClass(cls):
        cls.chromium = find_chromium()
        if not cls.chromium:
            raise unittest.SkipTest("no Chromium found (install Debian's chromium or set VCTOOL_CHROMIUM)")
        if RUN.returncode != 0:
            raise AssertionError("vctool-preview failed: " + RUN.stderr)
        cls.profile = tempfile.mkdtemp(prefix="vctool-preview-chromium.")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.profile, ignore_errors=True)

    def browse(self, *args):
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + self.profile]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        url = "file://" + os.path.join(FOLDER, "index.html")
        run = subprocess.run([self.chromium] + flags + list(args) + [url], capture_output=True, text=True,
                             timeout=120, stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stderr[-2000:])
        return run.stdout

    def test_four_players_whose_sources_exist_report_their_files_durations(self):
        dom = Page(self.browse("--virtual-time-budget=10000", "--dump-dom"))
        self.assertEqual([a["src"] for a in dom.audio],
                         ["reference.wav", "decoded-2bit.wav", "decoded-3bit.wav", "decoded-4bit.wav"])
        for player in dom.audio:
            path = os.path.join(FOLDER, player["src"])
            self.assertTrue(os.path.isfile(path), path)
            self.assertNotIn("data-error", player, player["src"])
            self.assertIn("data-duration", player, "no metadata loaded for " + player["src"])
            with wave.open(path, "rb") as w:
                seconds = w.getnframes() / w.getframerate()
            self.assertAlmostEqual(float(player["data-duration"]), seconds, delta=0.001, msg=player["src"])

    def test_a_screenshot_shows_the_page(self):
        import numpy as np
        from PIL import Image
        shot = os.path.join(self.profile, "shot.png")
        self.browse("--hide-scrollbars", "--window-size=1100,1400", "--virtual-time-budget=10000",
                    "--screenshot=" + shot)
        with Image.open(shot) as image:
            self.assertEqual(image.size, (1100, 1400))
            pixels = np.asarray(image.convert("RGB"), dtype=np.int32)
        colours = len(np.unique(pixels.reshape(-1, 3) @ np.array([1 << 16, 1 << 8, 1])))
        self.assertGreater(colours, 300, "a page of pictures has many colours")
        ink = np.mean(np.any(pixels < 200, axis=2))
        self.assertGreater(ink, 0.1, "a tenth of the picture or more is not background")
        # The spectrograms are dark blocks; text alone, or pictures that did
        # not load, leave almost none.
        self.assertGreater(np.mean(pixels.sum(axis=2) < 150), 0.02)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--module-dir", required=True)
    parser.add_argument("--vctool", required=True)
    ours, rest = parser.parse_known_args()
    options.module_dir = os.path.abspath(ours.module_dir)
    options.vctool = os.path.abspath(ours.vctool)
    unittest.main(argv=[sys.argv[0]] + rest)
