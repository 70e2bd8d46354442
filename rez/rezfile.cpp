/*
 * Wraps the header calls of vctool and pcmheader for the front ends. The two writers size the
 * caller's vector and fill it in place; the parser turns a library status into either a layout or
 * a message.
 */
#include "rez/rezfile.h"


namespace rez {

bool RezRiffHeader(int bits, uint64_t dataBytes, std::vector<uint8_t>* header) {
  // The resize happens before the checks, so after a false return the vector has its full size but
  // holds no usable header.
  header->resize(kRezHeaderBytes);
  // The library counts 16-bit words: 1000 data bytes are passed as 500.
  return vctool_rez_header_write(header->data(), bits, dataBytes / 2, kCodecRate) == VCTOOL_OK;
}

bool PcmWavHeader(uint32_t rate, uint64_t dataBytes, std::vector<uint8_t>* header) {
  header->resize(kWavHeaderBytes);
  return pcmheader::Write(header->data(), 16, rate, dataBytes) == pcmheader::Fault::kNone;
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
  // Widened before doubling, so that the product is computed in 64 bits.
  layout->dataBytes = static_cast<uint64_t>(info.word_count) * 2;
  return true;
}

}  // namespace rez
