"""The Python package against the programs: the same words and samples as
vctool and vctool-short give for the same input; its objects shared by
threads, pickled mid-stream and used as context managers; what it refuses.

Run by CTest with PYTHONPATH on the built module and, in the environment,
VCTOOL_BIN, VCTOOL_SHORT_BIN, VCTOOL_SPEECH (the bundled 22050 Hz speech) and
VCTOOL_VERSION (the project's version).
"""
import copyreg
import functools
import importlib.metadata
import multiprocessing
import os
import pathlib
import pickle
import subprocess
import tempfile
import threading
import unittest
import wave
from fractions import Fraction

import numpy as np

import vctool

# Only the Threads tests run without them (under ThreadSanitizer).
PROGRAMS = {"long": os.environ.get("VCTOOL_BIN"), "short": os.environ.get("VCTOOL_SHORT_BIN")}
SPEECH = os.environ.get("VCTOOL_SPEECH")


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


def finish_stream(obj, rest):
    """The rest of a stream through an object that came in a pickle."""
    return obj.process(rest)


BITS_FLAG = {2: ["-2"], 3: [], 4: ["-4"]}
INTERP_FLAG = {"7200>14400": "-i1", "7200>21600": "-i2", "7200>11025": "-i3", "7200>22050": "-i4"}
DECIM_FLAG = {"11025>7200": "-v0", "22050>7200": "-v1", "22050>11025": "-v2", "44100>11025": "-v3"}


class Module(unittest.TestCase):
    def test_version_is_the_projects(self):
        self.assertEqual(vctool.__version__, os.environ["VCTOOL_VERSION"])
        self.assertEqual(importlib.metadata.version("vctool"), vctool.__version__)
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
                # Any stride.
                np.testing.assert_array_equal(vctool.decode(np.repeat(words, 2)[::2], bits), expected)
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


class Flush(unittest.TestCase):
    def test_a_converter_flushed_at_its_delay_lines_up_an_impulse(self):
        """An impulse as the last input comes out of the flushed stream at
        round(k * up / down) plus the delay (to the output where the delay
        falls between two), the tail is what zeros would give, and the
        flushed state pickles whole."""
        for conversion in vctool.CONVERSIONS:
            source, target = (int(rate) for rate in conversion.split(">"))
            ratio = Fraction(target, source)
            for filters in ("long", "short"):
                with self.subTest(conversion=conversion, filters=filters):
                    conv, fed = vctool.Converter(conversion, filters), vctool.Converter(conversion, filters)
                    delay = conv.delay
                    self.assertGreaterEqual(delay, 0)
                    offsets = []
                    for k in range(0, 4 * 49, 5):
                        conv.reset()
                        fed.reset()
                        x = np.zeros(k + 1, np.int16)
                        x[k] = 16000
                        head = conv.process(x)
                        tail = conv.flush()
                        self.assertGreater(len(tail), 0)
                        fed.process(x)
                        zeros = fed.process(np.zeros(200, np.int16))
                        np.testing.assert_array_equal(zeros[:len(tail)], tail)
                        self.assertFalse(zeros[len(tail):].any())
                        y = np.concatenate([head, tail]).astype(np.int32)
                        place = (2 * k * ratio.numerator + ratio.denominator) // (2 * ratio.denominator)
                        offset = int(np.argmax(np.abs(y))) - place
                        if ratio.denominator == 1:
                            self.assertEqual(offset, delay, k)
                        else:
                            self.assertLessEqual(abs(offset - delay), 1, k)
                        offsets.append(offset)
                    self.assertLessEqual(abs(sum(offsets) / len(offsets) - delay), 0.5)
                    again = pickle.loads(pickle.dumps(conv))
                    self.assertEqual(again.delay, delay)
                    more = np.arange(-500, 500, 7, dtype=np.int16)
                    np.testing.assert_array_equal(again.process(more), conv.process(more))
                    conv.close()
                    with self.assertRaises(ValueError):
                        conv.flush()
                    with self.assertRaises(ValueError):
                        conv.delay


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

    def test_a_recording_that_cannot_be_read_to_its_end_raises(self):
        with tempfile.TemporaryDirectory() as d:
            whole = os.path.join(d, "whole.flac")
            subprocess.run(["sox", "-V1", SPEECH, "-c", "2", "-r", "44100", whole], check=True)
            data = pathlib.Path(whole).read_bytes()
            cut = os.path.join(d, "cut.flac")
            pathlib.Path(cut).write_bytes(data[: len(data) // 2])
            with self.assertRaisesRegex(ValueError, "cut.flac"):
                vctool.read_recording(cut)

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


class Threads(unittest.TestCase):
    """One object hammered by threads gives the blocks serial use gives. All
    threads pass the same block, so whatever the order in which they get the
    object, call k sees the state that k - 1 calls left: the outputs are the
    serial ones, in some order."""

    def hammer(self, make, block, threads=8, calls=40):
        shared = make()
        outputs = [[] for _ in range(threads)]
        start = threading.Barrier(threads)

        def work(mine):
            start.wait()
            for _ in range(calls):
                mine.append(shared.process(block).tobytes())

        workers = [threading.Thread(target=work, args=(out,)) for out in outputs]
        for w in workers:
            w.start()
        for w in workers:
            w.join()
        serial = make()
        expected = [serial.process(block).tobytes() for _ in range(threads * calls)]
        self.assertEqual(sorted(b for out in outputs for b in out), sorted(expected))
        self.assertEqual(sum(len(b) for out in outputs for b in out), sum(map(len, expected)))

    def test_a_shared_encoder_decoder_and_converter_act_as_if_used_serially(self):
        x = np.random.default_rng(1).integers(-20000, 20000, 1001, dtype=np.int16)
        self.hammer(lambda: vctool.Encoder(3), x)
        self.hammer(lambda: vctool.Decoder(4), vctool.encode(x, 4)[:301])
        # 1000 samples a call is no whole number of outputs: the phase
        # carries over from call to call.
        self.hammer(lambda: vctool.Converter("22050>7200"), x[:1000])
        self.hammer(lambda: vctool.Converter("7200>11025", "short"), x)

    def test_a_decoder_with_a_silence_callback_is_shared_too(self):
        counts = []
        words = np.tile(np.array([0x1234, 0x5678, 0x9ABC, 0x23DE, 7, 0x1111], np.uint16), 50)
        self.hammer(lambda: vctool.Decoder(3, silence=counts.append), words, threads=4, calls=10)

    def test_a_callback_that_calls_its_own_decoder_or_raises_gets_an_exception(self):
        record = np.array([0x23DE, 77, 5], np.uint16)
        dec = vctool.Decoder(3, silence=lambda count: dec.process(record))
        with self.assertRaisesRegex(ValueError, "already running on this thread"):
            dec.process(record)

        def refuse(count):
            raise KeyError(count)
        with self.assertRaises(KeyError):
            vctool.Decoder(3, silence=refuse).process(record)


class Checkpoints(unittest.TestCase):
    """A stream pickled between any two blocks and resumed from the pickle
    gives the output of the uninterrupted stream."""

    def resume_everywhere(self, make, data, sizes):
        expected = make().process(data)
        obj, out, at, i = make(), [], 0, 0
        while at < len(data):
            n = sizes[i % len(sizes)]
            out.append(obj.process(data[at:at + n]))
            obj = pickle.loads(pickle.dumps(obj))
            at, i = at + n, i + 1
        np.testing.assert_array_equal(np.concatenate(out), expected)
        return obj

    def test_objects_resume_from_a_pickle_with_the_same_output(self):
        x = np.random.default_rng(2).integers(-30000, 30000, 20000, dtype=np.int16)
        for bits in (2, 3, 4):
            with self.subTest(bits=bits):
                enc = self.resume_everywhere(lambda: vctool.Encoder(bits), x, [7, 1001, 13])
                self.assertEqual((enc.bits, enc.pending), (bits, len(x) % (48 // bits)))
                self.resume_everywhere(lambda: vctool.Decoder(bits), vctool.encode(x, bits), [1, 5, 302])
        for conversion in vctool.CONVERSIONS:
            for filters in ("long", "short"):
                with self.subTest(conversion=conversion, filters=filters):
                    conv = self.resume_everywhere(lambda: vctool.Converter(conversion, filters), x, [3, 999, 50])
                    self.assertEqual((conv.conversion, conv.filters), (conversion, filters))

    def test_a_decoder_pickles_with_its_silence_callable(self):
        dec = vctool.Decoder(3, silence=print)
        dec.process(np.array([0x23DE], np.uint16))
        again = pickle.loads(pickle.dumps(dec))
        self.assertIs(again.silence, print)
        self.assertEqual(again.pending, 1)
        with self.assertRaises(Exception):
            pickle.dumps(vctool.Decoder(3, silence=lambda count: None))

    def test_a_forged_state_is_refused(self):
        def unpickle(cls, state):
            # What pickle.loads does with the reduction of a pickled object.
            obj = copyreg.__newobj__(cls)
            obj.__setstate__(state)
            return obj

        state = vctool.Encoder(3).__getstate__()
        self.assertEqual(unpickle(vctool.Encoder, state).pending, 0)
        conv_state = vctool.Converter("7200>14400").__getstate__()
        for cls, forged in [
            (vctool.Encoder, state[:2] + (state[2][:16] + (8,) + state[2][17:],) + state[3:]),  # ring position
            (vctool.Encoder, state[:3] + (tuple(range(16)),)),  # a whole frame waiting
            (vctool.Encoder, (2,) + state[1:]),  # another layout
            (vctool.Decoder, (1, 3, None, state[2], (1, 2, 3))),  # three words waiting
            (vctool.Converter, conv_state[:4] + (64,) + conv_state[5:]),  # ring position
            (vctool.Converter, conv_state[:5] + (5,)),  # phase
        ]:
            with self.subTest(cls=cls.__name__, forged=forged):
                with self.assertRaisesRegex(ValueError, "not a pickled state"):
                    unpickle(cls, forged)

    def test_the_functions_pickle_and_map_over_processes(self):
        x = self.speech = np.random.default_rng(3).integers(-3000, 3000, 4800, dtype=np.int16)
        encode3 = pickle.loads(pickle.dumps(functools.partial(vctool.encode, bits=3)))
        np.testing.assert_array_equal(encode3(x), vctool.encode(x, 3))
        for f in (vctool.encode, vctool.decode, vctool.resample, vctool.read_recording, vctool.read_prompt,
                  vctool.write_prompt):
            self.assertIs(pickle.loads(pickle.dumps(f)), f)
        enc, conv = vctool.Encoder(3), vctool.Converter("22050>7200")
        head = (enc.process(x[:1001]), conv.process(x[:1001]))
        with multiprocessing.get_context("spawn").Pool(2) as pool:
            got = pool.map(vctool.read_recording, [SPEECH, pathlib.Path(SPEECH)])
            # A stream checkpointed here and finished in another process.
            tails = pool.starmap(finish_stream, [(enc, x[1001:]), (conv, x[1001:])])
        np.testing.assert_array_equal(np.concatenate([head[0], tails[0]]), vctool.encode(x, 3))
        np.testing.assert_array_equal(np.concatenate([head[1], tails[1]]), vctool.resample(x, "22050>7200"))
        np.testing.assert_array_equal(got[0][0], vctool.read_recording(SPEECH)[0])
        np.testing.assert_array_equal(got[1][0], got[0][0])


class ContextManagers(unittest.TestCase):
    def test_an_object_is_closed_on_leaving_its_block(self):
        x = np.zeros(48, np.int16)
        for make, data in ((lambda: vctool.Encoder(3), x), (lambda: vctool.Decoder(3), np.zeros(6, np.uint16)),
                           (lambda: vctool.Converter("7200>14400"), x)):
            with make() as obj:
                self.assertFalse(obj.closed)
                self.assertGreater(len(obj.process(data)), 0)
            self.assertTrue(obj.closed)
            for call in (lambda: obj.process(data), obj.reset, lambda: pickle.dumps(obj)):
                with self.assertRaisesRegex(ValueError, "is closed"):
                    call()
            obj.close()


class RefusedInput(unittest.TestCase):
    """What is not 1-D int16 samples or uint16 words is refused, with the
    one line that makes it fit."""

    SAMPLES = np.arange(-500, 500, dtype=np.int16)

    def test_samples_of_another_kind_are_refused_with_the_fix(self):
        x = self.SAMPLES
        cases = [
            (x / 32768.0, TypeError, r"not float64; for floats in \[-1, 1\] use \(x \* 32767\)\.round\(\)\.astype\(np\.int16\)"),
            (x.astype(np.float32), TypeError, "not float32"),
            (np.full(10, 70000, np.int32), TypeError, r"not int32; use np\.clip\(x, -32768, 32767\)"),
            (x.astype(np.uint16), TypeError, r"not uint16; the same bits as int16 are x\.view\(np\.int16\)"),
            (np.stack([x, x], axis=1), ValueError, r"shape \(1000, 2\), which looks like 2 channels; .*x\.mean\(axis=1\)"),
            (x.reshape(1, -1), ValueError, r"shape \(1, 1000\); for one channel use x\.ravel\(\)"),
            (np.int16(5), ValueError, r"shape \(\); use np\.atleast_1d\(x\)"),
            (bytearray(x.tobytes()), TypeError, r"bytearray of 'B' items; .*np\.frombuffer\(data, dtype=\"<i2\"\)"),
            (x.tobytes(), TypeError, "not bytes"),
            (list(range(10)), TypeError, r"not list; use np\.asarray\(x, dtype=np\.int16\)"),
            ("abc", TypeError, "not str"),
        ]
        for given, error, text in cases:
            for call in (lambda: vctool.encode(given, 3), lambda: vctool.Converter("7200>14400").process(given),
                         lambda: vctool.resample(given, "22050>7200")):
                with self.subTest(given=type(given).__name__, dtype=getattr(given, "dtype", None)):
                    with self.assertRaisesRegex(error, "^samples .*" + text):
                        call()

    def test_words_of_another_kind_are_refused_with_the_fix(self):
        w = vctool.encode(self.SAMPLES, 3)
        cases = [
            (w.view(np.int16), TypeError, r"not int16; the same bits as uint16 are words\.view\(np\.uint16\)"),
            (w.astype(np.int64), TypeError, "not int64"),
            (w.tobytes(), TypeError, r"np\.frombuffer\(data, dtype=\"<u2\"\)"),
            (w.reshape(-1, 3), ValueError, r"shape \(\d+, 3\)"),
        ]
        for given, error, text in cases:
            for call in (lambda: vctool.decode(given, 3), lambda: vctool.Decoder(3).process(given),
                         lambda: vctool.write_prompt(os.devnull, given, 3)):
                with self.subTest(given=type(given).__name__, dtype=getattr(given, "dtype", None)):
                    with self.assertRaisesRegex(error, "^words .*" + text):
                        call()

    def test_16_bit_buffers_of_any_stride_and_byte_order_are_taken(self):
        x = self.SAMPLES
        import array
        expected = vctool.encode(x, 3)
        for given in (np.repeat(x, 3)[1::3], x.astype(">i2"), memoryview(x), array.array("h", x.tobytes())):
            with self.subTest(given=type(given).__name__):
                np.testing.assert_array_equal(vctool.encode(given, 3), expected)
        np.testing.assert_array_equal(vctool.decode(expected.astype(">u2"), 3), vctool.decode(expected, 3))

    def test_bad_settings_name_what_was_given(self):
        x = self.SAMPLES
        for call, error, text in [
            (lambda: vctool.encode(x, 5), ValueError, "bits must be 2, 3 or 4, not 5"),
            (lambda: vctool.encode(x, 3.0), TypeError, "bits must be the int 2, 3 or 4, not float"),
            (lambda: vctool.Decoder(3, silence=5), TypeError, "silence must be a callable"),
            (lambda: vctool.Converter("7200>8000"), ValueError, "unknown conversion '7200>8000'; it must be one of"),
            (lambda: vctool.resample(x, "7200>14400", filters="medium"), ValueError, "filters must be 'long' or 'short'"),
            (lambda: vctool.read_recording("talk\0.wav"), ValueError, r"NUL character at index 4"),
            (lambda: vctool.read_recording(b"talk\0.wav"), ValueError, r"NUL character at index 4"),
            (lambda: vctool.read_recording(42), TypeError, r"path must be a str, bytes or os.PathLike, not int"),
            (lambda: vctool.write_prompt(os.devnull, vctool.encode(x, 3), 3, rate=70000), ValueError, "rate must be 1 to 65535 Hz"),
            (lambda: vctool.write_prompt(os.devnull, vctool.encode(x, 3), 3, rate=0), ValueError, "not 0$"),
        ]:
            with self.subTest(text=text):
                with self.assertRaisesRegex(error, text):
                    call()

    def test_read_recording_takes_path_like_objects(self):
        reference = vctool.read_recording(SPEECH)[0]
        for path in (pathlib.Path(SPEECH), os.fsencode(SPEECH)):
            with self.subTest(path=type(path).__name__):
                np.testing.assert_array_equal(vctool.read_recording(path)[0], reference)
        with self.assertRaises(FileNotFoundError) as caught:
            vctool.read_recording(pathlib.Path("/nonexistent/é.wav"))
        self.assertEqual(caught.exception.filename, "/nonexistent/é.wav")


class Prompts(unittest.TestCase):
    def test_prompts_are_the_programs_bytes_and_read_back(self):
        x = speech()[1]
        with tempfile.TemporaryDirectory() as d:
            x.astype("<i2").tofile(os.path.join(d, "in.raw"))
            for bits, rate in ((2, 7200), (3, 7200), (4, 7200), (3, 8000)):
                with self.subTest(bits=bits, rate=rate):
                    args = ["-c", "-r", "-sin.raw", "-dcli", *BITS_FLAG[bits]] + ([f"-z{rate}"] if rate != 7200 else [])
                    subprocess.run([PROGRAMS["long"], *args], cwd=d, check=True, capture_output=True)
                    words = vctool.encode(x, bits)
                    ours = pathlib.Path(d, "ours.dat")
                    vctool.write_prompt(ours, words, bits, rate=rate)
                    self.assertEqual(ours.read_bytes(), pathlib.Path(d, "cli.dat").read_bytes())
                    back = vctool.read_prompt(os.path.join(d, "cli.dat"))
                    np.testing.assert_array_equal(back.words, words)
                    self.assertEqual((back.bits, back.rate), (bits, rate))

    def test_files_the_program_would_not_decompress_are_refused(self):
        with tempfile.TemporaryDirectory() as d:
            good = pathlib.Path(d, "good.dat")
            vctool.write_prompt(good, np.arange(30, dtype=np.uint16), 3)
            header = bytearray(good.read_bytes())

            def variant(offset, value):
                changed = bytearray(header)
                changed[offset:offset + len(value)] = value
                return bytes(changed)
            pcm = os.path.join(d, "pcm.wav")
            with wave.open(pcm, "wb") as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(7200)
                w.writeframes(bytes(100))
            for name, data, text in [
                ("pcm", pathlib.Path(pcm).read_bytes(), "category is 1"),
                ("stereo", variant(22, b"\2\0"), "2 channels"),
                ("bits", variant(34, b"\5\0"), "5 bits per sample"),
                ("id", variant(38, b"OTHER"), "compression is"),
                ("raw", bytes(200), "not a RIFF WAVE file"),
                ("nodata", variant(80, b"junk"), "no data chunk"),
            ]:
                with self.subTest(name=name):
                    path = pathlib.Path(d, name + ".dat")
                    path.write_bytes(data)
                    with self.assertRaisesRegex(ValueError, text):
                        vctool.read_prompt(path)
            back = vctool.read_prompt(good)
            np.testing.assert_array_equal(back.words, np.arange(30))


if __name__ == "__main__":
    unittest.main()
