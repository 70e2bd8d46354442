// The C API's REZ RIFF header in memory (riff/rezheader.h).
#include "vctool/vctool.h"

#include "riff/rezheader.h"

namespace {

// Every fault listed has its own status. The switch has no default, so a fault added to the
// enumeration without a case would be reported as a format error.
vctool_status StatusOf(rezheader::Fault fault) {
  switch (fault) {
    case rezheader::Fault::kNone: return VCTOOL_OK;
    case rezheader::Fault::kBits: return VCTOOL_ERROR_BITS;
    case rezheader::Fault::kRate: return VCTOOL_ERROR_RATE;
    case rezheader::Fault::kTooLarge: return VCTOOL_ERROR_TOO_LARGE;
    case rezheader::Fault::kFormat: return VCTOOL_ERROR_FORMAT;
  }
  return VCTOOL_ERROR_FORMAT;
}

}  // namespace

static_assert(VCTOOL_REZ_HEADER_SIZE == rezheader::kHeaderBytes);

vctool_status vctool_rez_header_write(uint8_t* buf, int bits_per_sample, size_t word_count, uint32_t rate) {
  if (buf == nullptr) return VCTOOL_ERROR_NULL;
  return StatusOf(rezheader::Write(buf, bits_per_sample, word_count, rate));
}

vctool_status vctool_rez_header_parse(const uint8_t* buf, size_t len, vctool_rez_info* info) {
  // info is zeroed before buf is looked at, so a null buf with a nonzero len still leaves zeros
  // there.
  if (info == nullptr) return VCTOOL_ERROR_NULL;
  *info = vctool_rez_info{0, 0, 0, 0};
  if (buf == nullptr && len != 0) return VCTOOL_ERROR_NULL;
  rezheader::Fields f;
  const rezheader::Fault fault = rezheader::Parse(buf, len, &f);
  // The fields are copied whatever the fault, so a caller must go by the status before using them.
  info->bits_per_sample = f.bits;
  info->rate = f.rate;
  // Both lie within the buffer, so they fit a size_t.
  info->data_offset = static_cast<size_t>(f.dataOffset);
  // Words are 16 bits, so an odd last byte is not counted: 7 data bytes give 3 words.
  info->word_count = static_cast<size_t>(f.dataBytes / 2);
  return StatusOf(fault);
}
