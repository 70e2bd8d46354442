#include "rez/rezfile.h"

#include "vctool/vctool.h"


namespace rez {

namespace {

constexpr uint16_t kCategoryPcm = 1;

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xff));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}
void PutId(std::vector<uint8_t>& b, const char* id) { b.insert(b.end(), id, id + 4); }


}  // namespace

std::vector<uint8_t> RezRiffHeader(int bits, uint32_t dataBytes) {
  std::vector<uint8_t> b(kRezHeaderBytes);
  vctool_rez_header_write(b.data(), bits, dataBytes / 2, kCodecRate);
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

bool ParseRezRiff(const uint8_t* bytes, size_t count, RezRiffLayout* layout, std::string* why) {
  vctool_rez_info info{};
  switch (vctool_rez_header_parse(bytes, count, &info)) {
    case VCTOOL_OK:
      break;
    case VCTOOL_ERROR_BITS:
      *why = "it declares " + std::to_string(info.bits_per_sample) + " bits per sample, not 2, 3 or 4";
      return false;
    default:
      *why = "it is not one the classic tool decompresses (cut short, or not mono words of format category 2)";
      return false;
  }
  layout->bits = info.bits_per_sample;
  layout->dataOffset = info.data_offset;
  layout->dataBytes = static_cast<uint64_t>(info.word_count) * 2;
  return true;
}

}  // namespace rez
