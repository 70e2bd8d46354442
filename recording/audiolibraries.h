// libsndfile and libsoxr, opened the first time a recording is read rather
// than linked into the program. Loading them brings in their codecs (FLAC,
// Vorbis, Opus, MP3) and a thread runtime, which would cost every classic
// run memory and start-up time for nothing. The table holds exactly the
// functions the recording source calls, each with the type its header
// declares, so a library whose header no longer matches fails to build.
#pragma once

#include <sndfile.h>
#include <soxr.h>

#include <string>

#include "recording/resamplingstage.h"

struct AudioLibraries {
  decltype(&::sf_open_fd) sf_open_fd;
  decltype(&::sf_close) sf_close;
  decltype(&::sf_command) sf_command;
  decltype(&::sf_error) sf_error;
  decltype(&::sf_strerror) sf_strerror;
  decltype(&::sf_readf_float) sf_readf_float;
  decltype(&::sf_readf_short) sf_readf_short;
  SoxrFunctions soxr;
};

// The table, both libraries loaded on the first call. Null when either
// cannot be loaded or lacks one of the functions; *error then holds the
// dynamic loader's words, which name the library file. Later calls give the
// first call's outcome without trying again. Safe to call from any thread.
// The libraries stay loaded until the process ends.
const AudioLibraries* LoadAudioLibraries(std::string* error);

// For tests: the library files that the next load opens instead of the
// build's (nullptr: the build's own), as if the machine had only those.
// Forgets the outcome of earlier loads.
void SetAudioLibraryFilesForTesting(const char* sndfile, const char* soxr);
