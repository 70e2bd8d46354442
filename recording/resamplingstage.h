// The one road from a recording's frames to the encoder's input, 7200 Hz
// mono 16-bit samples, apart from reading the file: every sample made finite,
// the channels mixed to their mean, libsoxr at its very-high-quality setting
// (none when the recording is already at 7200 Hz), then rounding and
// clipping to 16 bits, with the clipped samples counted. The program's
// recording source runs its frames through it, and so does the C library
// libvctool-recording, so both give the same samples for the same frames.
//
// libsoxr is reached through a table of its functions: the program loads it
// at run time (audiolibraries.h), the C library links it.
//
// Plain functions over a record the caller owns: allocation only through
// the C library's malloc, no exceptions, nothing of the C++ runtime.
#pragma once

#include <soxr.h>

#include <cstddef>
#include <cstdint>

#include "recording/mixdown.h"

inline constexpr int kRecordingTargetRate = 7200;

// The rates a recording may declare; anything else is a broken or hostile
// header (a 0.5 Hz AIFF file would resample to hundreds of megabytes).
inline constexpr int kLowestRecordingRate = 1000;
inline constexpr int kHighestRecordingRate = 1000000;
// The most channels a recording may have, as many as libsndfile reads.
inline constexpr int kMostRecordingChannels = 1024;

// The libsoxr functions the stage calls, each with the type its header
// declares.
struct SoxrFunctions {
  decltype(&::soxr_io_spec) soxr_io_spec;
  decltype(&::soxr_quality_spec) soxr_quality_spec;
  decltype(&::soxr_runtime_spec) soxr_runtime_spec;
  decltype(&::soxr_create) soxr_create;
  decltype(&::soxr_process) soxr_process;
  decltype(&::soxr_delete) soxr_delete;
};

// A libsoxr resampler for one channel of 32-bit floats, at the very high
// quality setting, on one thread; float output is never dithered. Null with
// *error set to libsoxr's words when it cannot be made.
soxr_t CreateResampler(const SoxrFunctions& soxr, double inputRate, double outputRate, const char** error);

// One stream of frames on its way to 7200 Hz. What a call cannot pass on
// (mixed frames libsoxr has not taken yet, when the room for output ran
// out) waits inside for the next call.
struct RecordingStage {
  const SoxrFunctions* soxr;
  soxr_t resampler;    // null when the recording is already at 7200 Hz
  int rate;            // of the frames
  size_t channels;
  size_t blockFrames;  // frames mixed at a time
  float* frames;       // one block of interleaved frames, made finite (blockFrames * channels), when channels > 1
  float* mono;         // mixed frames (blockFrames)
  size_t monoUsed;     // mono[monoUsed .. monoCount) are still to be resampled
  size_t monoCount;
  float* resampled;    // the resampler's output before rounding (blockFrames)
  bool ended;          // FinishRecordingStage was called: no more frames
  bool flushing;       // every frame has gone into the resampler, whose tail is coming out
  const char* error;   // libsoxr's words once it failed, else null
  uint64_t framesIn;   // frames taken
  uint64_t samplesOut; // samples written
  uint64_t clipped;
  NonFiniteCounts nonFinite;
};

// Sets up *stage for frames of channels samples at rate Hz (within the
// limits above). False when the memory or the resampler cannot be had;
// *error is then libsoxr's words, or null when memory ran out. The stage
// holds nothing to close after a failure.
bool OpenRecordingStage(RecordingStage* stage, const SoxrFunctions* soxr, int rate, int channels,
                        const char** error);
void CloseRecordingStage(RecordingStage* stage);

// Takes up to count interleaved frames (*used says how many) and writes up
// to room samples at 7200 Hz; returns how many it wrote. Full scale is
// +-1.0 for float frames; 16-bit frames count as libsndfile reads them as
// floats (v / 32768), so that both give the same samples for a 16-bit
// recording. It stops early when the room is full; the caller passes the
// rest again. On a libsoxr failure stage->error is set and nothing more is
// done. Frames after FinishRecordingStage are refused (0 taken).
size_t RunRecordingStage(RecordingStage* stage, const float* frames, size_t count, size_t* used, int16_t* out,
                         size_t room);
size_t RunRecordingStageInt16(RecordingStage* stage, const int16_t* frames, size_t count, size_t* used,
                              int16_t* out, size_t room);

// Ends the input: writes up to room of the samples still to come (the
// frames waiting inside, then the resampler's tail); returns how many. Call
// it until it returns 0.
size_t FinishRecordingStage(RecordingStage* stage, int16_t* out, size_t room);

// The most samples that count more frames and the end of the stream can
// still give, or false when that does not fit a uint64_t. A call given
// frames with at least this room takes them all.
bool RecordingStageRoom(const RecordingStage& stage, uint64_t count, uint64_t* room);
