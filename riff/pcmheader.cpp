/*
 * Checks depth, rate and size before laying out a mono PCM header, so out is untouched when a
 * fault is returned.
 */
#include "riff/pcmheader.h"

#include "riff/waveheader.h"

namespace pcmheader {

static_assert(kHeaderBytes == rif::HeaderBytes(rif::kCategoryPcm));

Fault Write(unsigned char* out, int bits, uint32_t rate, uint64_t dataBytes) {
  if (bits != 8 && bits != 16) return Fault::kBits;
  if (rate == 0) return Fault::kRate;
  // Must precede the cast to 32 bits below, which would silently drop the high bits.
  if (!rif::FitsRiffSize(rif::kCategoryPcm, dataBytes)) return Fault::kTooLarge;
  const rif::FormatFields fields = rif::NewFormatFields(rif::kCategoryPcm, 1, rate, static_cast<uint16_t>(bits));
  rif::PutHeader(fields, static_cast<uint32_t>(dataBytes), out);
  return Fault::kNone;
}

}  // namespace pcmheader
