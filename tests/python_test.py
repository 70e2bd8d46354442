"""The Python module against the programs: the same words and samples as
vctool and vctool-short give for the same input.

Run by CTest with PYTHONPATH on the built module and, in the environment,
VCTOOL_BIN, VCTOOL_SHORT_BIN, VCTOOL_SPEECH (the bundled 22050 Hz speech) and
VCTOOL_VERSION (the project's version).
"""
import os
import subprocess
import tempfile
import unittest
import wave

import numpy as np

import vctool

PROGRAMS = {"long": os.environ["VCTOOL_BIN"], "short": os.environ["VCTOOL_SHORT_BIN"]}
SPEECH = os.environ["VCTOOL_SPEECH"]


def speech(rate_choice="-v1"):
    """The bundled speech as int16 samples, lowered to 7200 Hz by vctool."""
    with wave.open(SPEECH) as w:
        raw = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return raw, run_tool("long", [rate_choice], raw, np.int16)


def run_tool(filters, args, source, out_type):
    """Runs a program on source (an array written as raw little-endian words)
    and returns its raw destination as an array of out_type."""
    with tempfile.TemporaryDirectory() as d:
        np.asarray(source).astype("<u2" if source.dtype == np.uint16 else "<i2").tofile(os.path.join(d, "in.raw"))
        subprocess.run([PROGRAMS[filters], "-sin.raw", "-dout.raw", *args], cwd=d, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return np.fromfile(os.path.join(d, "out.raw"), dtype="<u2" if out_type == np.uint16 else "<i2").astype(out_type)


def in_blocks(process, data, sizes):
    """Feeds data to a stream object in blocks of the given sizes, cycled."""
    out, at, i = [], 0, 0
    while at < len(data):
        n = sizes[i % len(sizes)]
        out.append(process(data[at:at + n]))
        at, i = at + n, i + 1
    return np.concatenate(out)


BITS_FLAG = {2: ["-2"], 3: [], 4: ["-4"]}
INTERP_FLAG = {"7200>14400": "-i1", "7200>21600": "-i2", "7200>11025": "-i3", "7200>22050": "-i4"}
DECIM_FLAG = {"11025>7200": "-v0", "22050>7200": "-v1", "22050>11025": "-v2", "44100>11025": "-v3"}


class Module(unittest.TestCase):
    def test_version_is_the_projects(self):
        self.assertEqual(vctool.__version__, os.environ["VCTOOL_VERSION"])
        self.assertEqual(vctool.codec_version, {"long": 0x151, "short": 0x150})

    def test_wrong_arguments_raise(self):
        with self.assertRaises(ValueError):
            vctool.encode(np.zeros(16, np.int16), 5)
        with self.assertRaises(ValueError):
            vctool.Converter("7200>8000")
        with self.assertRaises(ValueError):
            vctool.resample(np.zeros(16, np.int16), "7200>14400", filters="medium")
        with self.assertRaises(OSError):
            vctool.read_recording("/nonexistent/recording.wav")


class AgainstTheProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.raw22050, cls.speech7200 = speech()

    def test_encode_gives_the_programs_words(self):
        x = self.speech7200[:30001]
        for bits in (2, 3, 4):
            with self.subTest(bits=bits):
                expected = run_tool("long", ["-c", *BITS_FLAG[bits]], x, np.uint16)
                words = vctool.encode(x, bits)
                self.assertEqual(words.dtype, np.uint16)
                np.testing.assert_array_equal(words, expected)
                enc = vctool.Encoder(bits)
                np.testing.assert_array_equal(in_blocks(enc.process, x, [1, 17, 500, 3]), expected)
                self.assertEqual(enc.pending, len(x) % (48 // bits))

    def test_decode_gives_the_programs_samples(self):
        for bits in (2, 3, 4):
            with self.subTest(bits=bits):
                words = np.concatenate([vctool.encode(self.speech7200, bits),
                                        np.random.default_rng(bits).integers(0, 65536, 1001, dtype=np.uint16)])
                expected = run_tool("long", BITS_FLAG[bits], words, np.int16)
                np.testing.assert_array_equal(vctool.decode(words, bits), expected)
                # Words as int16 are the same bits.
                np.testing.assert_array_equal(vctool.decode(words.view(np.int16), bits), expected)
                dec = vctool.Decoder(bits)
                np.testing.assert_array_equal(in_blocks(dec.process, words, [2, 1, 64, 301]), expected)
                self.assertEqual(dec.pending, len(words) % 3)

    def test_interpolation_gives_the_programs_samples(self):
        words = vctool.encode(self.speech7200[:20000], 3)
        for filters in ("long", "short"):
            for conversion, flag in INTERP_FLAG.items():
                with self.subTest(filters=filters, conversion=conversion):
                    expected = run_tool(filters, [flag], words, np.int16)
                    samples = vctool.decode(words, 3)
                    np.testing.assert_array_equal(vctool.resample(samples, conversion, filters), expected)
                    conv = vctool.Converter(conversion, filters)
                    np.testing.assert_array_equal(in_blocks(conv.process, samples, [7, 1000, 1]), expected)

    def test_decimation_gives_the_programs_samples(self):
        x = self.raw22050[:40000]
        for filters in ("long", "short"):
            for conversion, flag in DECIM_FLAG.items():
                with self.subTest(filters=filters, conversion=conversion):
                    expected = run_tool(filters, [flag], x, np.int16)
                    np.testing.assert_array_equal(vctool.resample(x, conversion, filters), expected)
                    conv = vctool.Converter(conversion, filters)
                    np.testing.assert_array_equal(in_blocks(conv.process, x, [3, 49, 4096]), expected)

    def test_reset_starts_a_new_stream(self):
        x = self.speech7200[:4000]
        enc = vctool.Encoder(4)
        first = enc.process(x)
        enc.process(x[:5])
        enc.reset()
        self.assertEqual(enc.pending, 0)
        np.testing.assert_array_equal(enc.process(x), first)


class Silence(unittest.TestCase):
    def test_records_reach_the_callback_only_when_asked_for(self):
        counts = []
        dec = vctool.Decoder(3, silence=counts.append)
        self.assertEqual(len(dec.process(np.array([0x23DE, 77, 5], np.uint16))), 0)
        self.assertEqual((counts, dec.pending), ([77], 1))
        dec.reset()
        # A marker in place of w2: its count is the next word, taken once
        # three words are at hand again.
        self.assertEqual(len(dec.process(np.array([0x1234, 0x5678, 0x23DE, 99, 0, 0], np.uint16))), 10)
        self.assertEqual((counts, dec.pending), ([77, 99], 2))
        # Without recognition the marker is a word of codes.
        self.assertEqual(len(vctool.decode(np.array([0x23DE, 77, 5], np.uint16), 3)), 16)


class Recording(unittest.TestCase):
    def test_a_7200_hz_mono_16_bit_recording_passes_unchanged(self):
        x = np.random.default_rng(5).integers(-32768, 32768, 9000, dtype=np.int16)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "r.wav")
            with wave.open(path, "wb") as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(7200)
                w.writeframes(x.astype("<i2").tobytes())
            samples, facts = vctool.read_recording(path)
        np.testing.assert_array_equal(samples, x)
        self.assertEqual(facts["rate"], 7200)
        self.assertFalse(facts["resampled"])
        self.assertEqual(facts["duration_ms"], 1250)

    def test_the_speech_comes_at_7200_hz(self):
        samples, facts = vctool.read_recording(SPEECH)
        self.assertEqual(samples.dtype, np.int16)
        self.assertEqual((facts["rate"], facts["channels"], facts["resampled"]), (22050, 1, True))
        self.assertLessEqual(abs(len(samples) - facts["frames"] * 7200 / 22050), 2)
        self.assertGreater(np.abs(samples).max(), 1000)

    def test_block_by_block_gives_what_read_recording_gives(self):
        whole, facts = vctool.read_recording(SPEECH)
        for size in (1, 1000, 65536):
            with self.subTest(size=size), vctool.Recording(SPEECH) as r:
                parts = []
                while len(block := r.read(size)):
                    self.assertLessEqual(len(block), size)
                    parts.append(block)
                np.testing.assert_array_equal(np.concatenate(parts), whole)
                self.assertEqual(r.facts, facts)
        r.close()
        with self.assertRaises(ValueError):
            r.read()

    def test_any_name_the_system_takes(self):
        with tempfile.TemporaryDirectory() as d:
            name = os.path.join(os.fsencode(d), b"take \xff.wav")
            with open(SPEECH, "rb") as f, open(name, "wb") as g:
                g.write(f.read())
            expected, _ = vctool.read_recording(SPEECH)
            for path in (name, os.fsdecode(name)):
                with self.subTest(path=path):
                    np.testing.assert_array_equal(vctool.read_recording(path)[0], expected)
                    with vctool.Recording(path) as r:
                        self.assertEqual(len(r.read(100)), 100)
            missing = os.path.join(os.fsdecode(d), "gone \udcff.wav")
            with self.assertRaises(FileNotFoundError) as raised:
                vctool.Recording(missing)
            self.assertEqual(raised.exception.filename, missing)
            junk = os.fsdecode(os.path.join(os.fsencode(d), b"notes \xff.txt"))
            with open(junk, "w") as f:
                f.write("not a recording\n")
            for reader in (vctool.read_recording, vctool.Recording):
                with self.assertRaises(ValueError) as raised:
                    reader(junk)
                self.assertTrue(str(raised.exception).startswith(junk + ": "), raised.exception)


if __name__ == "__main__":
    unittest.main()
