// Every place the driver reports an error from, with its fixed line number,
// its message, what its code is, and the sentence that explains it to people
// on standard error, listed once. The driver reports through these and the
// tests check its output against them.
#pragma once

#include <cstdint>

// What the code of an error line is.
enum class CodeKind : uint8_t {
  // Reporters pass 0 or nothing as the code. Where such a site's explanation has a {reason}, the
  // words must come from the reporter, as AnySource does with the text of its open error.
  kNone,    // no code
  // A reporter may also give its own words here: AnySource reports a failed read at kSourceRead
  // with code 0 and the recording's error text.
  kSystem,  // the system's error number
  // The kind has to be kept with the number because the two numberings overlap: 5 as a RIFF status
  // means an unusable 'fmt ' chunk, while as a system error number it means something else.
  kVoice,   // a status of the RIFF library
};

// The explanations are templates: {source} and {destination} become the
// run's file names, {file} the file the reporter names, {reason} why it
// failed (the system's message, the meaning of a RIFF status, or what the
// reporter found).
//
// X(name, line, message, code, explanation)
#define VCTOOL_ERROR_SITES(X)                                                                                     \
  X(kDestinationVoiceOpen, 530, "VF_OpenVoice", kVoice, "cannot create '{destination}': {reason}")                \
  X(kDestinationNotSeekable, 532, "RIFF destination cannot seek", kNone,                                          \
    "cannot write a RIFF file to '{destination}': {reason}, and a RIFF file's sizes are filled in at its start "  \
    "once everything is written; leave out -r to write raw data there, or name a file")                           \
  X(kDestinationLocked, 534, "flock", kSystem,                                                                    \
    "'{destination}' is being written by another run, which holds a lock on it ({reason}); wait for that run "    \
    "to end, or name another destination")                                                                        \
  X(kDestinationOpen, 539, "Open", kSystem, "cannot create '{destination}': {reason}")                            \
  X(kDestinationVoiceWrite, 568, "VF_WriteVoice", kNone,                                                          \
    "cannot write to '{destination}': {reason}; it keeps what was written before")                                \
  X(kDestinationVoiceWriteClose, 570, "VF_CloseVoice", kVoice,                                                    \
    "cannot complete '{destination}' after the failed write: {reason}")                                           \
  X(kDestinationWrite, 583, "Write", kSystem, "cannot write to '{destination}': {reason}; it keeps what was written before") \
  X(kDestinationClose, 598, "Close", kSystem, "cannot close '{destination}': {reason}")                           \
  X(kDestinationVoiceClose, 607, "VF_CloseVoice", kVoice,                                                         \
    "cannot complete the RIFF header of '{destination}': {reason}")                                               \
  X(kSourceRiffTest, 640, "IsRIFFile", kSystem, "cannot look into source '{source}': {reason}")                   \
  X(kSourceVoiceOpen, 642, "VF_OpenVoice", kVoice, "cannot read source '{source}' as a WAVE file: {reason}")      \
  X(kInvalidForDecompression, 664, "Invalid RIFF Format for Decompression", kNone, "{reason}")                    \
  X(kInvalidForDecompressionClose, 666, "VF_CloseVoice", kVoice, "cannot close source '{source}': {reason}")      \
  X(kInvalidForDecimation, 685, "Invalid RIFF Format for Decimation", kNone, "{reason}")                          \
  X(kInvalidForDecimationClose, 687, "VF_CloseVoice", kVoice, "cannot close source '{source}': {reason}")         \
  X(kInvalidForCompression, 708, "Invalid RIFF Format for Compressiion", kNone, "{reason}")                       \
  X(kInvalidForCompressionClose, 710, "VF_CloseVoice", kVoice, "cannot close source '{source}': {reason}")        \
  X(kSourceOpen, 745, "Open", kSystem, "cannot open source '{source}': {reason}")                                 \
  X(kSameFile, 750, "Source and destination are the same file", kNone,                                           \
    "'{destination}' is the source file itself: writing it would destroy the source before it is read; "          \
    "name another destination")                                                                                   \
  X(kSwappedNames, 752, "Destination looks like the source", kNone,                                              \
    "{reason}: the first bare name is the destination, and writing it would destroy '{destination}'; "           \
    "name the files with -s/-d, or swap them")                                                                    \
  X(kSourceRead, 758, "Read", kSystem, "cannot read source '{source}': {reason}")                                 \
  X(kSourceVoiceRead, 775, "VF_ReadVoice", kSystem, "cannot read source '{source}': {reason}")                    \
  X(kSourceVoiceClose, 787, "VF_CloseVoice", kVoice, "cannot close source '{source}': {reason}")                  \
  X(kSourceClose, 796, "Close", kSystem, "cannot close source '{source}': {reason}")                              \
  X(kTraceWrite, 862, "Write file ", kSystem, /* the message is followed by the trace file's name */              \
    "cannot write trace file '{file}': {reason}")                                                                 \
  X(kDecompressBits, 982, "Error in BPS selection", kNone,                                                        \
    "source '{source}' declares bits per sample other than 2, 3 or 4, the only depths the decoder has")           \
  X(kDecompressInterp, 995, "Error in Interp selection", kNone, "the interpolation choice is not 0 to 4")         \
  X(kCompressBits, 1420, "Error in BPS selection", kNone, "the bits per sample are not 2, 3 or 4")                \
  X(kAnySourceOperation, 1425, "Invalid operation for --any-source", kNone,                                       \
    "--any-source reads recordings for compression only, and this run would {reason}; add -c")                    \
  X(kAnySourceLibraries, 1430, "dlopen", kNone,                                                                   \
    "--any-source reads recordings through libsndfile and libsoxr, and one of them cannot be loaded: {reason}")   \
  X(kAnySourceOpen, 1432, "sf_open", kNone, "cannot read source '{source}' as a recording: {reason}")             \
  X(kAnySourceShort, 1434, "Recording ends before its length", kNone,                                          \
    "source '{source}' {reason}")                                  \
  X(kAnySourceRate, 1436, "Invalid sample rate", kNone, "cannot read source '{source}' as a recording: {reason}") \
  X(kTestPatternInterp, 1654, "Error in Interp selection", kNone, "the interpolation choice is not 0 to 4")       \
  X(kDecimateSelection, 1882, "Error in Decim selection", kNone, "the decimation choice is not one this program has")

// One place an error is reported from. The strings are not owned: the constants below point to
// literals, but WRITEDEBUG copies a site and points its message to a local buffer, so such a copy
// must not outlive that buffer. The order of the fields matters, because the constants are
// initialized by position.
struct ErrorSite {
  // A fixed number, not the place in today's source. It tells apart sites that share a message:
  // "Error in Interp selection" is 995 when decompressing and 1654 for kTestPatternInterp.
  uint16_t line;
  // Usually complete as it stands; kTraceWrite's ends in a space so that a name can follow, giving
  // "Write file iqout.dbg".
  const char* message;
  // Belongs to the site, not to the call, so one site cannot report a system error number at one
  // time and a RIFF status at another.
  CodeKind code;
  const char* explanation;
};

namespace site {
#define VCTOOL_ERROR_SITE_CONSTANT(name, line, message, code, explanation) \
  inline constexpr ErrorSite name{line, message, CodeKind::code, explanation};
// This must come before kErrorSites, which is built from these constants. A new entry in the list
// yields both its constant and its table row; put it at its place by line number, because the
// table takes the list's order as it is.
VCTOOL_ERROR_SITES(VCTOOL_ERROR_SITE_CONSTANT)
#undef VCTOOL_ERROR_SITE_CONSTANT
}  // namespace site

// All of them, in order of their lines.
inline constexpr ErrorSite kErrorSites[] = {
#define VCTOOL_ERROR_SITE_ENTRY(name, line, message, code, explanation) site::name,
    VCTOOL_ERROR_SITES(VCTOOL_ERROR_SITE_ENTRY)
#undef VCTOOL_ERROR_SITE_ENTRY
};

// The RIFF library's statuses in words, for the explanations.
struct StatusMeaning {
  // Unsigned, because the values from 0x8001 up do not fit a signed 16-bit number.
  uint16_t status;
  // A clause without capital or full stop, made to follow the colon of an explanation: status 4 at
  // kSourceVoiceClose reads "cannot close source 'a.wav': a seek in the file failed".
  const char* meaning;
};

// The statuses have gaps, from 5 to 0x8001, so a row is found by comparing its status, not by
// index. There is no closing row, so a search has to stop at the array's size, and a status
// without a row, such as 1, needs other words from whoever looks it up.
inline constexpr StatusMeaning kVoiceStatusMeanings[] = {
    {3, "a chunk header, size or pad byte could not be written, or the file could not be closed"},
    {4, "a seek in the file failed"},
    {5, "its RIFF WAVE chunk holds no usable 'fmt ' chunk followed by a 'data' chunk"},
    {0x8001, "its format is not one this program reads"},
    {0x8002, "a call was made without a file"},
    {0x8003, "the format chunk could not be written in full"},
    {0x8004, "the format chunk is cut short"},
    {0x8005, "the file could not be opened"},
};
