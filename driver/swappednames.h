// The guard against bare names typed in source-first order: the first bare
// name is the destination, and a newcomer who types "vctool -c take.wav
// take.rez" would have take.wav overwritten.
#pragma once

#include <string>

#include "driver/settings.h"
#include "driver/voicestreams.h"

// Refuses the run (reported: 1) when the destination came from a bare name,
// is an existing RIFF file the operation would take as its source, and the
// source is not such a file (raw, or a PCM WAV at the rate a decimation
// writes). 0: go on. Runs after the source check, before anything is
// created; source is the check's RIFF source when facts say so.
int CheckSwappedNames(const Settings& settings, const SourceFacts& facts, bool destinationBare,
                      const VoiceSource& source);
