/*
 * Moves blocks between byte streams and 16-bit sample buffers, converting in place in the caller's
 * buffer. The settings and the source's facts are first turned into forms, which then steer each
 * read and write. Reading goes from file order to host order and then swaps; writing swaps first
 * and goes to file order last.
 */
#include "driver/blocks.h"

#include "driver/transforms.h"

SampleForm SourceSampleForm(const Settings& s, const SourceFacts& facts) {
  SampleForm form;
  form.unsignedBytes = facts.unsignedBytes;
  // An 8-bit RIFF source is unsigned whatever -q says, so the two flags are never both set.
  form.signedBytes = s.BytetoWordFlag != 0 && !facts.unsignedBytes;
  form.swapBytes = s.SourceByteRevFlag != 0;
  return form;
}

OutputForm DestinationOutputForm(const Settings& s) {
  OutputForm form;
  form.swapBytes = s.DestinationByteRevFlag != 0;
  form.unsignedBytes = s.SBFlag != 0;
  return form;
}

int32_t ReadWords(Source& source, bool swapBytes, int16_t* buffer, uint16_t count) {
  const ReadResult r = source.ReadSource(buffer, size_t{count} * 2);
  if (r.failed) return -1;
  if (r.count == 0) return 0;
  const size_t bytes = r.count;
  const uint16_t n = static_cast<uint16_t>(bytes / 2);  // a trailing odd byte is dropped
  WordsFromFileOrder(buffer, n);
  if (swapBytes) ByteRev(buffer, n, buffer);
  return n;
}

int32_t ReadSamples(Source& source, const SampleForm& form, int16_t* buffer, uint16_t count) {
  if (!form.unsignedBytes && !form.signedBytes) return ReadWords(source, form.swapBytes, buffer, count);
  // One byte per sample is read here, then widened in place, so buffer must have room for count
  // words, not count bytes.
  const ReadResult r = source.ReadSource(buffer, count);
  if (r.failed) return -1;
  if (r.count == 0) return 0;
  const int32_t n = static_cast<int32_t>(r.count);
  if (form.unsignedBytes) {
    UnSBConvert(static_cast<uint16_t>(n), buffer);
  } else {
    BytetoWord(static_cast<uint16_t>(n), buffer);
  }
  return n;
}

int WriteSamples(Sink& sink, const OutputForm& form, int16_t* samples, uint16_t count) {
  if (form.swapBytes) ByteRev(samples, count, samples);
  if (form.unsignedBytes) {
    // Packs the samples into the front of their own buffer, so count is now also the byte count
    // and the caller's samples are gone.
    SBConvert(reinterpret_cast<uint8_t*>(samples), count, samples);
    return sink.WriteDestination(samples, count);
  }
  WordsToFileOrder(samples, count);
  return sink.WriteDestination(samples, size_t{count} * 2);
}

int WriteWords(Sink& sink, bool swapBytes, int16_t* words, uint16_t count) {
  if (swapBytes) ByteRev(words, count, words);
  WordsToFileOrder(words, count);
  return sink.WriteDestination(words, size_t{count} * 2);
}
