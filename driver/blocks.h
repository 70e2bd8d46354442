// Blocks of samples and words between the operations and their streams,
// with the word transforms the settings ask for.
#pragma once

#include <cstdint>

#include "driver/settings.h"
#include "driver/streams.h"

// How the source's bytes become 16-bit samples.
struct SampleForm {
  bool unsignedBytes = false;  // unsigned 8-bit samples (an 8-bit RIFF source)
  bool signedBytes = false;    // signed 8-bit samples (-q)
  bool swapBytes = false;      // 16-bit words high byte first (-b); not for 8-bit forms
};
SampleForm SourceSampleForm(const Settings& settings, const SourceFacts& facts);

// How samples are written: bytes swapped first (-u), then as unsigned 8-bit
// samples (-w) or as 16-bit words.
struct OutputForm {
  bool swapBytes = false;
  bool unsignedBytes = false;
};
// The form the settings ask for: -u swaps the destination's bytes, whatever
// -b does to the source's. Compressed words are only swapped.
OutputForm DestinationOutputForm(const Settings& settings);

// Reads up to count samples into buffer: the samples now there, 0 at the end
// of the source, -1 after a failure. A trailing odd byte of a 16-bit source
// is dropped.
int32_t ReadSamples(Source& source, const SampleForm& form, int16_t* buffer, uint16_t count);
// Reads up to count 16-bit words (swapped with swapBytes) into buffer, as
// ReadSamples does.
int32_t ReadWords(Source& source, bool swapBytes, int16_t* buffer, uint16_t count);

// Writes count samples, transformed in place: 0, or 1 after a failed write.
int WriteSamples(Sink& sink, const OutputForm& form, int16_t* samples, uint16_t count);
// Writes count 16-bit words (swapped in place with swapBytes): 0, or 1.
int WriteWords(Sink& sink, bool swapBytes, int16_t* words, uint16_t count);
