// What people are told about a source: found, needed, and the way there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/explain.h"
#include "driver/settings.h"

namespace {

// Builds the header facts of a source without a file. The id matters for compressed data, where
// the category alone does not tell this program's REZ data from another ADPCM.
VoiceFile Voice(uint16_t category, uint16_t channels, uint32_t rate, uint16_t bits, const char* id = "") {
  VoiceFile v{};
  v.FormatCategory = category;
  v.Channels = channels;
  v.SampleRate = rate;
  v.BitsPerSample = bits;
  // Copies at most one byte less than the field holds; the zeroed struct supplies the terminator
  // even for an id that is cut.
  std::strncpy(v.Compression, id, sizeof v.Compression - 1);
  return v;
}

TEST(Explain, RefusedSourcesSayWhatWasFoundWhatIsNeededAndWhatToDo) {
  struct Case {
    int16_t op;
    VoiceFile voice;
    const char* name;
    const char* text;
  };
  // Each text runs in the order found, needed, remedy. The sox command names its output after the
  // source and the needed rate, so a.wav becomes a-7200.wav, and a name with a space is quoted in
  // the command. For -c the remedy starts with --any-source; for -v1 the sox command comes first,
  // because --any-source is offered only together with -c. PCM given for decompression is sent to
  // -c, with --any-source added at 22050 Hz but not at 7200 Hz.
  const Case cases[] = {
      {kOpCompress, Voice(1, 2, 48000, 24), "a.wav",
       "'a.wav' is stereo, 24-bit, 48000 Hz; -c needs mono 8- or 16-bit PCM at 7200 Hz "
       "(try --any-source, or: sox a.wav -c 1 -b 16 -r 7200 a-7200.wav)"},
      {kOpCompress, Voice(1, 6, 44100, 16), "takes/My Take.wav",
       "'takes/My Take.wav' is 6 channels, 16-bit, 44100 Hz; -c needs mono 8- or 16-bit PCM at 7200 Hz "
       "(try --any-source, or: sox 'takes/My Take.wav' -c 1 -b 16 -r 7200 'takes/My Take-7200.wav')"},
      {kOpDecimate22050To7200, Voice(1, 2, 22050, 16), "s.wav",
       "'s.wav' is stereo, 16-bit, 22050 Hz; -v1 needs mono 8- or 16-bit PCM at 22050 Hz "
       "(or: sox s.wav -c 1 -b 16 -r 22050 s-22050.wav; to compress it, try -c --any-source)"},
      {kOpDecompress, Voice(1, 1, 7200, 16), "pcm.wav",
       "'pcm.wav' is mono, 16-bit, 7200 Hz; decompressing needs an REZ RIFF file (format 2, mono, "
       "'HALVERON;ADPCM;8') (it holds samples: to compress it, use -c)"},
      {kOpDecompress, Voice(1, 1, 22050, 16), "pcm.wav",
       "'pcm.wav' is mono, 16-bit, 22050 Hz; decompressing needs an REZ RIFF file (format 2, mono, "
       "'HALVERON;ADPCM;8') (it holds samples: to compress it, use -c --any-source)"},
      {kOpDecompress, Voice(2, 1, 8000, 4, "Other ADPCM"), "ms.wav",
       "'ms.wav' is compressed as 'Other ADPCM' (format 2), mono, 8000 Hz, which is not this program's REZ data; "
       "decompressing needs an REZ RIFF file (format 2, mono, 'HALVERON;ADPCM;8') "
       "(this program decodes only its own REZ data)"},
      {kOpCompress, Voice(2, 1, 7200, 3, "HALVERON;ADPCM;8"), "x.dat",
       "'x.dat' is REZ data at 3 bits per sample, mono, 7200 Hz; -c needs mono 8- or 16-bit PCM at 7200 Hz "
       "(try --any-source, or: sox x.dat -c 1 -b 16 -r 7200 x-7200.wav)"},
  };
  for (const Case& c : cases) EXPECT_EQ(RefusalText(IntakeOf(c.op), c.voice, c.name, Refusal::kUnfit), c.text);
}

TEST(Explain, FormatsTheLibraryDoesNotReadAreNamed) {
  // For a format that is not read, the text opens with "it is" and leaves out the sample size; the
  // file name appears only in the sox command.
  EXPECT_EQ(RefusalText(IntakeOf(kOpCompress), Voice(3, 2, 32000, 32), "f.wav", Refusal::kUnreadable),
            "it is in format 3 (IEEE float), stereo, 32000 Hz, which this program does not read; -c needs mono 8- "
            "or 16-bit PCM at 7200 Hz (try --any-source, or: sox f.wav -c 1 -b 16 -r 7200 f-7200.wav)");
  // Format 0xFFFE is printed in hex, while 3 and 0 are printed in decimal. The sample size of 0
  // passed here does not show in the text.
  EXPECT_EQ(RefusalText(IntakeOf(kOpDecimate11025To7200), Voice(0xFFFE, 1, 48000, 0), "x.wav", Refusal::kUnreadable),
            "it is in format 0xFFFE (extensible), mono, 48000 Hz, which this program does not read; -v needs mono "
            "8- or 16-bit PCM at 11025 Hz (or: sox x.wav -c 1 -b 16 -r 11025 x-11025.wav; to compress it, try -c "
            "--any-source)");
  // The test pattern has no needed form to state, so the text ends after what was found.
  EXPECT_EQ(RefusalText(IntakeOf(kOpTestPattern0), Voice(0, 1, 8000, 16), "t.wav", Refusal::kUnreadable),
            "it is in format 0, mono, 8000 Hz, which this program does not read");
}

TEST(Explain, RatesTheOperationDoesNotTakeAreNamedWithTheOptionThatFits) {
  struct Case {
    int16_t op;
    uint32_t rate;
    const char* text;  // empty: no warning
  };
  // The limits are inclusive and apply both ways: 7272 and 7128 are 72 Hz off and pass, 7273 and
  // 7127 are 73 off and warn. For 11025, 110 Hz off passes and 111 warns. The advice follows the
  // decimations that exist: 44100 needs two steps, -v3 down to 11025 and then -v down to 7200,
  // while 48000 matches none and leaves only --any-source. Decompression and the test pattern give
  // no warning at 22050.
  const Case cases[] = {
      {kOpCompress, 7200, ""},
      {kOpCompress, 7250, ""},  // within 1%
      // 1% of 7200 is 72.
      {kOpCompress, 7272, ""},
      {kOpCompress, 7128, ""},
      {kOpCompress, 7273, "'a.wav' is 7273 Hz but -c takes 7200 Hz samples; use --any-source"},
      {kOpCompress, 7127, "'a.wav' is 7127 Hz but -c takes 7200 Hz samples; use --any-source"},
      // 1% of 11025 is 110.25.
      {kOpDecimate11025To7200, 11135, ""},
      {kOpDecimate11025To7200, 10915, ""},
      {kOpDecimate11025To7200, 11136, "'a.wav' is 11136 Hz but -v takes 11025 Hz samples; to compress it, use -c --any-source"},
      {kOpDecimate11025To7200, 10914, "'a.wav' is 10914 Hz but -v takes 11025 Hz samples; to compress it, use -c --any-source"},
      {kOpCompress, 22050, "'a.wav' is 22050 Hz but -c takes 7200 Hz samples; decimate it first with -v1, or use --any-source"},
      {kOpCompress, 11025, "'a.wav' is 11025 Hz but -c takes 7200 Hz samples; decimate it first with -v, or use --any-source"},
      {kOpCompress, 44100,
       "'a.wav' is 44100 Hz but -c takes 7200 Hz samples; decimate it first with -v3 and then with -v, or use --any-source"},
      {kOpCompress, 48000, "'a.wav' is 48000 Hz but -c takes 7200 Hz samples; use --any-source"},
      {kOpDecimate11025To7200, 11025, ""},
      {kOpDecimate11025To7200, 22050, "'a.wav' is 22050 Hz but -v takes 11025 Hz samples; use -v1 (to 7200 Hz) or -v2 (to 11025 Hz)"},
      {kOpDecimate22050To7200, 7200, "'a.wav' is 7200 Hz but -v1 takes 22050 Hz samples; it is ready to compress with -c"},
      {kOpDecimate22050To11025, 44100, "'a.wav' is 44100 Hz but -v2 takes 22050 Hz samples; use -v3"},
      {kOpDecimate44100To11025, 11025, "'a.wav' is 11025 Hz but -v3 takes 44100 Hz samples; use -v"},
      {kOpDecimate44100To11025, 16000, "'a.wav' is 16000 Hz but -v3 takes 44100 Hz samples; to compress it, use -c --any-source"},
      {kOpDecompress, 22050, ""},
      {kOpTestPattern1, 22050, ""},
  };
  // Only the rate varies; mono and 16-bit stay fixed, so the channels and sample size cannot be
  // behind a warning.
  for (const Case& c : cases) EXPECT_EQ(RateWarning(c.op, Voice(1, 1, c.rate, 16), "a.wav"), c.text) << c.rate;
}

TEST(Explain, OnlyNamesLikeAWavFileGetTheNotWaveWarning) {
  // The extension is matched without regard to case, and the operation decides the ending: raw
  // samples for -c, raw REZ words for decompression.
  EXPECT_EQ(NotWaveWarning(kOpCompress, "dir.wav/take.WAV"),
            "'dir.wav/take.WAV' is named like a WAV file but holds no RIFF WAVE header, so it is read as raw samples");
  EXPECT_EQ(NotWaveWarning(kOpDecompress, "x.wav"),
            "'x.wav' is named like a WAV file but holds no RIFF WAVE header, so it is read as raw REZ words");
  // These names give no warning: "wav" has no dot, ".wav" has nothing before it, and the last two
  // endings are one letter too long or too short.
  for (const char* name : {"x.raw", "wav", ".wav", "x.wave", "x.wa"}) EXPECT_EQ(NotWaveWarning(kOpCompress, name), "") << name;
}

}  // namespace
