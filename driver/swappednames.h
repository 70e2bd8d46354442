// The guard against bare names typed in source-first order: the first bare
// name is the destination, and a newcomer who types "vctool -c take.wav
// take.rez" would have take.wav overwritten.
#pragma once

#include <string>

#include "driver/settings.h"
#include "driver/voicestreams.h"

// Refuses the run (reported: 1) when the destination came from a bare name,
// is an existing RIFF file the operation would take as its source, and the
// source is not such a file (raw, a RIFF file of the other kind, or a PCM
// WAV at the rate a decimation writes). 0: go on. Runs before anything is
// created: before the source check for a source file, which it looks into
// itself (checked null), and after it for a stream, which only the check
// may look into (checked is the check's source, open when it found a RIFF
// voice file).
int CheckSwappedNames(const Settings& settings, bool destinationBare, const VoiceSource* checked);
