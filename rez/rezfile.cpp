#include "rez/rezfile.h"

#include <algorithm>
#include <cstring>

namespace rez {

namespace {

// The compression id text every new REZ RIFF file carries, in a field of 41
// bytes padded with NULs.
constexpr char kCompressionId[] = "HALVERON;ADPCM;8";
constexpr size_t kCompressionField = 41;
constexpr uint16_t kCategoryPcm = 1;
constexpr uint16_t kCategoryRez = 2;

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xff));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}
void PutId(std::vector<uint8_t>& b, const char* id) { b.insert(b.end(), id, id + 4); }

uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

}  // namespace

std::vector<uint8_t> RezRiffHeader(int bits, uint32_t dataBytes) {
  std::vector<uint8_t> b;
  b.reserve(kRezHeaderBytes);
  PutId(b, "RIFF");
  Put32(b, static_cast<uint32_t>(kRezHeaderBytes - 8 + dataBytes));
  PutId(b, "WAVE");
  PutId(b, "fmt ");
  Put32(b, 59);
  Put16(b, kCategoryRez);
  Put16(b, 1);                                      // channels
  Put32(b, kCodecRate);
  Put32(b, static_cast<uint32_t>(bits) * kCodecRate / 8);  // bytes per second
  Put16(b, 1);                                      // block alignment
  Put16(b, static_cast<uint32_t>(bits));
  Put16(b, 0);                                      // no silence deletion
  const size_t text = b.size();
  b.resize(text + kCompressionField, 0);
  std::memcpy(b.data() + text, kCompressionId, sizeof kCompressionId - 1);
  b.push_back(0);  // the pad byte after the odd-sized format chunk
  PutId(b, "data");
  Put32(b, dataBytes);
  return b;
}

std::vector<uint8_t> PcmWavHeader(uint32_t rate, uint32_t dataBytes) {
  std::vector<uint8_t> b;
  b.reserve(kWavHeaderBytes);
  PutId(b, "RIFF");
  Put32(b, static_cast<uint32_t>(kWavHeaderBytes - 8 + dataBytes));
  PutId(b, "WAVE");
  PutId(b, "fmt ");
  Put32(b, 16);
  Put16(b, kCategoryPcm);
  Put16(b, 1);
  Put32(b, rate);
  Put32(b, rate * 2);
  Put16(b, 2);
  Put16(b, 16);
  PutId(b, "data");
  Put32(b, dataBytes);
  return b;
}

bool ParseRezRiff(const uint8_t* bytes, size_t count, uint64_t fileSize, RezRiffLayout* layout, std::string* why) {
  if (count < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    *why = "it is no RIFF WAVE file";
    return false;
  }
  // The RIFF chunk may claim more than the file holds (a file cut short):
  // its chunks are then read up to the file's end.
  const uint64_t riffEnd = std::min<uint64_t>(fileSize, 8 + static_cast<uint64_t>(Get32(bytes + 4)));
  bool haveFormat = false;
  uint64_t at = 12;
  while (at + 8 <= riffEnd) {
    if (at + 8 > count) break;
    const uint8_t* head = bytes + at;
    const uint64_t size = Get32(head + 4);
    const uint64_t payload = at + 8;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      if (size < 16 || payload + 16 > count) {
        *why = "its format chunk is too short";
        return false;
      }
      const uint8_t* f = bytes + payload;
      if (Get16(f) != kCategoryRez) {
        *why = "its format category is " + std::to_string(Get16(f)) + ", not 2 (compressed words)";
        return false;
      }
      const uint32_t bits = Get16(f + 14);
      if (bits < 2 || bits > 4) {
        *why = "it declares " + std::to_string(bits) + " bits per sample, not 2, 3 or 4";
        return false;
      }
      layout->bits = static_cast<int>(bits);
      haveFormat = true;
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!haveFormat) {
        *why = "its data chunk comes before any format chunk";
        return false;
      }
      layout->dataOffset = payload;
      layout->dataBytes = std::min<uint64_t>(size, fileSize > payload ? fileSize - payload : 0);
      return true;
    }
    at = payload + size + (size & 1);  // chunks are padded to even sizes
  }
  *why = haveFormat ? "it has no data chunk" : "it has no format chunk";
  return false;
}

}  // namespace rez
