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

// Opens the file at fd through libsndfile, as sf_open_fd does; the
// descriptor stays the caller's, open, whatever happens. Every open in the
// process goes through here, for two faults of libsndfile's:
// - it tells why an open failed only through one error of the whole
//   process, which every open on any thread overwrites, a successful one
//   too: here the open and the reading of that error are one step under one
//   lock;
// - a failed open closes the descriptor even when told to leave it, so that
//   the caller's own close would close whatever file another thread opened
//   under that number meanwhile: libsndfile gets a duplicate of its own.
// Null with *why in libsndfile's words on failure.
SNDFILE* OpenSoundFile(const AudioLibraries& audio, int fd, int mode, SF_INFO* info, std::string* why);

// For tests: the library files that the next load opens instead of the
// build's (nullptr: the build's own), as if the machine had only those.
// Forgets the outcome of earlier loads.
void SetAudioLibraryFilesForTesting(const char* sndfile, const char* soxr);
