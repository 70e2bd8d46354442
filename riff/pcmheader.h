// The header of a mono PCM WAV file in memory, written byte for byte as the
// voice-file library writes it when the program decompresses or decimates
// into a RIFF destination: 44 bytes, the samples behind them, and a pad byte
// behind odd data. For writers that fill in the sizes once the data is
// known, without the file layer (rezdec).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pcmheader {

inline constexpr size_t kHeaderBytes = 44;

enum class Fault {
  kNone,
  kBits,      // bits per sample other than 8 or 16
  kRate,      // a rate of 0
  kTooLarge,  // more data than a RIFF file can hold
};

// Writes the header of a mono file of bits per sample at rate holding
// dataBytes of samples; out holds kHeaderBytes. The RIFF size counts the pad
// byte that the writer puts behind odd data.
Fault Write(unsigned char* out, int bits, uint32_t rate, uint64_t dataBytes);

}  // namespace pcmheader
