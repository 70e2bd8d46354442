#!/usr/bin/python3
"""vctool-preview on the bundled recording: the folder it writes, the files
in it, the page's figures against tests/speech_quality.txt, its failures,
and the page in a real browser (headless Chromium).

    preview_test.py --module-dir DIR --vctool PROGRAM [--program SCRIPT] [unittest options]

DIR holds the vctool Python package; SCRIPT is the console script
vctool-preview, for what only it can show. The browser is $VCTOOL_CHROMIUM
or the first chromium on PATH; without one the browser tests are skipped.
"""
import argparse
import html.parser
import os
import pty
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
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
        self.title = ""
        self.spectrograms = None  # what the page says the spectrograms show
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
        elif tag == "title":
            self._collect(self.__dict__, "title")
        elif tag == "p" and cls == "spectrograms":
            self._collect(self.__dict__, "spectrograms")
        for key in ("src", "href"):
            if key in a:
                self.refs.append((tag, a[key]))

    def _collect(self, where, key):
        where[key] = ""
        self._text = (where, key)

    def handle_endtag(self, tag):
        if tag in ("td", "th", "title", "p"):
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

    def test_the_page_says_the_spectrograms_show_the_whole_recording(self):
        self.assertEqual(PAGE.spectrograms, "The spectrograms show the whole recording.")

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

    def snapshot(self, folder):
        """name -> bytes of every file in folder."""
        found = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as f:
                found[name] = f.read()
        return found

    def test_a_folder_is_written_only_where_it_holds_nothing_but_an_earlier_preview(self):
        earlier = os.path.join(self.dir, "earlier")
        self.assertEqual(run_preview([SPEECH, "-o", earlier]).returncode, 0)
        preview = self.snapshot(earlier)
        generator_only = {"index.html": b'<meta name="generator" content="vctool-preview">\n'}
        cases = [
            # name, files in the folder, what the refusal names
            ("own", {"keep.txt": b"mine\n"}, "keep.txt"),
            ("preview-and-own", dict(preview, **{"notes.txt": b"mine\n"}), "notes.txt"),
            ("page-and-own", dict(generator_only, **{"photo.jpg": b"mine"}), "photo.jpg"),
            ("own-page", {"index.html": b"<p>my page</p>\n", "reference.wav": b"mine"}, "index.html, reference.wav"),
        ]
        for name, files, named in cases:
            with self.subTest(name):
                folder = os.path.join(self.dir, name)
                os.mkdir(folder)
                for file, data in files.items():
                    with open(os.path.join(folder, file), "wb") as f:
                        f.write(data)
                run = self.assertFailsWith([SPEECH, "-o", name],
                                           "vctool-preview: cannot write '%s': it holds what vctool-preview did "
                                           "not make (%s); --force" % (name, named))
                self.assertEqual(self.snapshot(folder), files, "nothing changed")

                run = run_preview([SPEECH, "-o", name, "--force"], cwd=self.dir)
                self.assertEqual(run.returncode, 0, run.stderr)
                after = self.snapshot(folder)
                self.assertEqual(sorted(after), sorted(set(files) | set(preview)))
                for file in set(files) - set(preview):
                    self.assertEqual(after[file], files[file], "the user's file is kept")
                for file in preview:
                    self.assertEqual(after[file], preview[file], "the preview's file is new")

    def test_an_earlier_preview_is_replaced_in_place(self):
        folder = os.path.join(self.dir, "again")
        self.assertEqual(run_preview([SPEECH, "-o", "again"], cwd=self.dir).returncode, 0)
        fresh = self.snapshot(folder)
        with open(os.path.join(folder, "waveform.png"), "wb") as f:
            f.write(b"stale")
        inode = os.stat(folder).st_ino
        run = run_preview([SPEECH, "-o", "again"], cwd=self.dir)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.snapshot(folder), fresh)
        self.assertEqual(os.stat(folder).st_ino, inode, "the folder itself stays")
        self.assertEqual(sorted(os.listdir(self.dir)), ["again"], "no staging folder is left")

    def test_a_file_in_the_folder_s_place_is_left_alone_even_with_force(self):
        with open(os.path.join(self.dir, "out"), "w") as f:
            f.write("mine\n")
        for force in ([], ["--force"]):
            self.assertFailsWith([SPEECH, "-o", "out"] + force,
                                 "vctool-preview: cannot write 'out': it exists and is not a folder\n")
        with open(os.path.join(self.dir, "out")) as f:
            self.assertEqual(f.read(), "mine\n")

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


def run_bytes(args, **kwargs):
    """run_preview with names as bytes and the outputs as bytes."""
    env = dict(os.environ, PYTHONPATH=options.module_dir)
    env.pop("VCTOOL_BIN", None)
    return subprocess.run([sys.executable, *PREVIEW, "--vctool", options.vctool] + args, env=env,
                          capture_output=True, timeout=120, **kwargs)


class Names(unittest.TestCase):
    """File names as the system has them: any bytes but / and NUL."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vctool-preview-names.")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_a_name_that_is_not_utf8_and_holds_markup_is_read_and_shown_as_it_is(self):
        name = b"take \xff <i>&amp;.wav"
        shutil.copy(SPEECH, os.path.join(os.fsencode(self.dir), name))
        run = run_bytes([name], cwd=self.dir)
        self.assertEqual(run.returncode, 0, run.stderr)
        index = os.path.join(os.fsencode(self.dir), b"take \xff <i>&amp;-preview", b"index.html")
        self.assertEqual(run.stdout, index + b"\n", "the path as the system has it")
        self.assertEqual(run.stderr, b"")
        with open(index, encoding="utf-8") as f:
            page = Page(f.read())
        shown = "take \ufffd <i>&amp;.wav"
        self.assertEqual(page.facts["File"], shown)
        self.assertEqual(page.title, "Preview of " + shown)
        self.assertEqual(page.facts["Rate"], "22050 Hz")

    def test_a_name_that_is_not_utf8_is_given_back_as_it_is_in_a_failure(self):
        junk = b"notes \xff.txt"
        with open(os.path.join(os.fsencode(self.dir), junk), "wb") as f:
            f.write(b"not a recording\n")
        for source, line in [(junk, b"vctool-preview: cannot read 'notes \xff.txt': Format not recognised."),
                             (b"gone \xff.wav", b"vctool-preview: cannot read 'gone \xff.wav': No such file or "
                                               b"directory")]:
            with self.subTest(source=source):
                run = run_bytes([source], cwd=self.dir)
                self.assertEqual((run.returncode, run.stdout), (1, b""))
                self.assertTrue(run.stderr.startswith(line), run.stderr)
                self.assertEqual(run.stderr.count(b"\n"), 1, run.stderr)
        self.assertEqual(os.listdir(os.fsencode(self.dir)), [junk])


class Interruptions(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vctool-preview-stop.")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_ctrl_c_at_any_moment_ends_quietly_with_130_and_leaves_nothing(self):
        """Through the console script, as people run it: python3 -m loads
        the vctool package before any of the preview's code runs."""
        if not options.program or not os.path.isfile(options.program):
            self.skipTest("no console script (--program)")
        command = [sys.executable, options.program]
        env = dict(os.environ, PYTHONPATH=options.module_dir)
        stopped = 0
        for tenths in range(1, 13):  # the modules load during the first few tenths
            with self.subTest(seconds=tenths / 10):
                # As a terminal sends it: to the program and the vctool it runs, its
                # process group. It reaches them even where this test runs with
                # SIGINT ignored (started with &).
                proc = subprocess.Popen(command + ["--vctool", options.vctool, SPEECH, "-o", "out"],
                                        cwd=self.dir, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        start_new_session=True,
                                        preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
                time.sleep(tenths / 10)
                if proc.poll() is None:
                    os.killpg(proc.pid, signal.SIGINT)
                out, err = proc.communicate(timeout=120)
                if proc.returncode == 0:  # it was done before the signal came
                    shutil.rmtree(os.path.join(self.dir, "out"))
                    continue
                stopped += 1
                # Before the interpreter has set up, the signal ends it as it would any
                # program: the shell shows 130 for both.
                self.assertIn(proc.returncode, (130, -signal.SIGINT))
                self.assertEqual((out, err.decode(errors="replace")), (b"", ""))
                self.assertEqual(os.listdir(self.dir), [], "no folder, not even a hidden one")
        self.assertGreater(stopped, 2)


class AFullDisk(unittest.TestCase):
    """Runs into a small tmpfs (skipped where this machine forbids mounts)."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vctool-preview-full.")
        self.disk = os.path.join(self.dir, "disk")
        os.mkdir(self.disk)

    def tearDown(self):
        subprocess.run(["umount", self.disk], capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)

    def mount(self, size):
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", self.disk],
                              capture_output=True, text=True)
        if done.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: " + done.stderr.strip())

    def test_every_write_that_finds_the_disk_full_gives_the_reason(self):
        if RUN.returncode != 0:
            raise AssertionError("vctool-preview failed: " + RUN.stderr)
        need = sum(os.path.getsize(os.path.join(FOLDER, n)) for n in os.listdir(FOLDER))
        seen = []
        for percent in (3, 10, 20, 35, 50, 65, 80, 93, 98):
            with self.subTest(percent=percent):
                self.mount(need * percent // 100 // 4096 * 4096 + 4096)
                try:
                    run = run_preview([SPEECH, "-o", os.path.join(self.disk, "out")])
                    self.assertEqual((run.returncode, run.stdout), (1, ""), run.stderr)
                    self.assertRegex(run.stderr, r"^vctool-preview: .*No space left on device.*\n$")
                    self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
                    self.assertEqual(os.listdir(self.disk), [], "nothing left behind")
                    seen.append(run.stderr)
                finally:
                    subprocess.run(["umount", self.disk], check=True)
        # Both the program's own writes and those of vctool were reached.
        self.assertTrue(any("failed: Error --" in line for line in seen), seen)
        self.assertTrue(any("failed: Error --" not in line for line in seen), seen)


class ALongRecording(unittest.TestCase):
    """150 s of a tone that swells to its loudest at 50 s: longer than the
    stretch the spectrograms show."""

    @classmethod
    def setUpClass(cls):
        import numpy as np
        cls.dir = tempfile.mkdtemp(prefix="vctool-preview-long.")
        t = np.arange(150 * 7200) / 7200
        envelope = 1 - np.abs(t - 50) / 100
        cls.samples = np.round(20000 * envelope * np.sin(2 * np.pi * 300 * t)).astype(np.int16)
        cls.path = os.path.join(cls.dir, "swell.wav")
        with wave.open(cls.path, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(7200)
            w.writeframes(cls.samples.astype("<i2").tobytes())
        cls.made = run_preview([cls.path, "-o", os.path.join(cls.dir, "out")])
        if cls.made.returncode != 0:
            raise AssertionError("vctool-preview failed: " + cls.made.stderr)
        with open(os.path.join(cls.dir, "out", "index.html"), encoding="utf-8") as f:
            cls.page = Page(f.read())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_the_spectrograms_show_the_loudest_minute_and_the_page_says_so(self):
        self.assertEqual(self.page.spectrograms,
                         "The spectrograms show the loudest 60 s of the recording, from 0:20.0 to 1:20.0 of "
                         "2:30.0; the figures in the table are over the whole recording.")

    def test_the_figures_are_over_the_whole_recording(self):
        import numpy as np
        sys.path.insert(0, options.module_dir)
        import vctool
        rows = {r["data-version"]: r for r in self.page.rows}
        for bits in (2, 3, 4):
            decoded = vctool.decode(vctool.encode(self.samples, bits), bits).astype(np.float64)
            reference = self.samples[:len(decoded)].astype(np.float64)
            snr = 10 * np.log10(np.sum(reference ** 2) / np.sum((reference - decoded) ** 2))
            self.assertAlmostEqual(float(rows["%dbit" % bits]["data-snr"]), snr, places=6, msg=bits)
        with wave.open(os.path.join(self.dir, "out", "decoded-3bit.wav")) as w:
            self.assertEqual(w.getnframes(), len(vctool.resample(decoded.astype(np.int16), "7200>22050")))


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
    parser.add_argument("--program", help="the console script vctool-preview")
    ours, rest = parser.parse_known_args()
    options.module_dir = os.path.abspath(ours.module_dir)
    options.vctool = os.path.abspath(ours.vctool)
    options.program = ours.program and os.path.abspath(ours.program)
    unittest.main(argv=[sys.argv[0]] + rest)
