// The four operations. Each runs on the frame between the source and the
// sink chosen for the run, and returns 0 when it ran to its end, 1 after a
// failure (already reported) or a stop.
#pragma once

#include <cstdint>

#include "driver/settings.h"
#include "driver/streams.h"
#include "resample/tables.h"

// filters: the converter's filter variant, the program's own.
// facts: what the source check found in the source.
int Decompress(const Settings& settings, const SourceFacts& facts, FilterVariant filters, Source& source, Sink& sink);
int Compress(const Settings& settings, const SourceFacts& facts, Source& source, Sink& sink);
int Decimate(const Settings& settings, const SourceFacts& facts, FilterVariant filters, Source& source, Sink& sink);
// Writes seconds x rate samples of the tone; reads no source.
int TestPattern(const Settings& settings, FilterVariant filters, Source& source, Sink& sink, uint16_t seconds,
                uint16_t rate);

// Runs the whole program on the arguments, with the converter's filters of
// the variant the program is; returns the exit status.
int VctoolMain(int argc, char** argv, FilterVariant filters);
