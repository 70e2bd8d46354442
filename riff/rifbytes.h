// Little-endian fields and the fixed four-character codes, private to the
// library. Every on-disk number is little-endian whatever the host's order.
#pragma once

#include <cstdint>

namespace rif {

constexpr uint32_t Fourcc(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<unsigned char>(a)) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8) |
         (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24);
}

inline constexpr uint32_t kRiff = Fourcc('R', 'I', 'F', 'F');
inline constexpr uint32_t kList = Fourcc('L', 'I', 'S', 'T');
inline constexpr uint32_t kWave = Fourcc('W', 'A', 'V', 'E');
inline constexpr uint32_t kFmt = Fourcc('f', 'm', 't', ' ');
inline constexpr uint32_t kData = Fourcc('d', 'a', 't', 'a');

// Largest value a 32-bit size or offset field can hold.
inline constexpr int64_t kMaxField = 0xFFFFFFFF;

inline uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t Get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void Put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>(v >> 8);
}

inline void Put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

}  // namespace rif
