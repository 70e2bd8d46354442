// Every place the driver reports an error from, with its fixed line number
// and its message, listed once. The driver reports through these and the
// tests check its output against them.
#pragma once

#include <cstdint>

// X(name, line, message)
#define VCTOOL_ERROR_SITES(X)                                                          \
  X(kDestinationVoiceOpen, 530, "VF_OpenVoice")                                        \
  X(kDestinationOpen, 539, "Open")                                                     \
  X(kDestinationVoiceWrite, 568, "VF_WriteVoice")                                      \
  X(kDestinationVoiceWriteClose, 570, "VF_CloseVoice")                                 \
  X(kDestinationWrite, 583, "Write")                                                   \
  X(kDestinationClose, 598, "Close")                                                   \
  X(kDestinationVoiceClose, 607, "VF_CloseVoice")                                      \
  X(kSourceRiffTest, 640, "IsRIFFile")                                                 \
  X(kSourceVoiceOpen, 642, "VF_OpenVoice")                                             \
  X(kInvalidForDecompression, 664, "Invalid RIFF Format for Decompression")            \
  X(kInvalidForDecompressionClose, 666, "VF_CloseVoice")                               \
  X(kInvalidForDecimation, 685, "Invalid RIFF Format for Decimation")                  \
  X(kInvalidForDecimationClose, 687, "VF_CloseVoice")                                  \
  X(kInvalidForCompression, 708, "Invalid RIFF Format for Compressiion")               \
  X(kInvalidForCompressionClose, 710, "VF_CloseVoice")                                 \
  X(kSourceOpen, 745, "Open")                                                          \
  X(kSameFile, 750, "Source and destination are the same file")                        \
  X(kSourceRead, 758, "Read")                                                          \
  X(kSourceVoiceRead, 775, "VF_ReadVoice")                                             \
  X(kSourceVoiceClose, 787, "VF_CloseVoice")                                           \
  X(kSourceClose, 796, "Close")                                                        \
  X(kTraceWrite, 862, "Write file ") /* followed by the trace file's name */           \
  X(kDecompressBits, 982, "Error in BPS selection")                                    \
  X(kDecompressInterp, 995, "Error in Interp selection")                               \
  X(kCompressBits, 1420, "Error in BPS selection")                                     \
  X(kTestPatternInterp, 1654, "Error in Interp selection")                             \
  X(kDecimateSelection, 1882, "Error in Decim selection")

struct ErrorSite {
  uint16_t line;
  const char* message;
};

namespace site {
#define VCTOOL_ERROR_SITE_CONSTANT(name, line, message) inline constexpr ErrorSite name{line, message};
VCTOOL_ERROR_SITES(VCTOOL_ERROR_SITE_CONSTANT)
#undef VCTOOL_ERROR_SITE_CONSTANT
}  // namespace site

// All of them, in order of their lines.
inline constexpr ErrorSite kErrorSites[] = {
#define VCTOOL_ERROR_SITE_ENTRY(name, line, message) site::name,
    VCTOOL_ERROR_SITES(VCTOOL_ERROR_SITE_ENTRY)
#undef VCTOOL_ERROR_SITE_ENTRY
};
