#include "riff/rifutil.h"

#include <cstdio>
#include <cstring>

#include "riff/rifbfio.h"
#include "riff/rifbnav.h"
#include "riff/rifbytes.h"

uint32_t mmioStringToFOURCC(const char* name, uint16_t flags) {
  if (flags != 0 && flags != RIF_TOUPPER) return 0xFFFF0000u | RIF_ERR_BADPARAM;
  unsigned char slots[4] = {' ', ' ', ' ', ' '};
  for (int i = 0; name != nullptr && i < 4 && name[i] != '\0'; ++i) slots[i] = static_cast<unsigned char>(name[i]);
  if (flags == RIF_TOUPPER) {
    // Plain ASCII: a code must not change with the locale.
    for (unsigned char& c : slots) {
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    }
  }
  return rif::Get32(slots);
}

uint16_t IsRIFFile(const char* name) {
  const uint16_t h = mmioOpen(name, nullptr, RIF_OPEN_READ, 0);
  if (h == 0) return 0;
  // A file that announces itself as a WAVE file counts as one even when its
  // sizes are unusable: opening it then fails with a status the user sees,
  // instead of the file being taken silently for raw samples.
  unsigned char head[12];
  const bool whole = mmioRead(h, head, sizeof head) == static_cast<int32_t>(sizeof head);
  bool found = whole && rif::Get32(head) == rif::kRiff && rif::Get32(head + 8) == rif::kWave;
  // Other leading chunks may come first; a file that cannot even give 12
  // bytes holds no chunk to search, and a failed read is not tried again.
  if (whole && !found && mmioSeek(h, 0, SEEK_SET) == 0) {
    SubchunkHead riff{};
    riff.Id = rif::kWave;
    found = mmioDescend(h, &riff, nullptr, RIF_FIND_RIFF) == RIF_OK;
  }
  const bool closed = mmioClose(h, 0) == RIF_OK;
  return found && closed ? 1 : 0;
}

void PrintHexStr(const unsigned char* bytes, int16_t count) {
  for (int i = 0; bytes != nullptr && i < count; ++i) std::printf("%02X ", bytes[i]);
  std::printf("\n");
}

namespace {

void PrintTitle(const char* title) {
  if (title == nullptr) title = "";
  std::printf("%s\n", title);
  for (size_t i = std::strlen(title); i > 0; --i) std::printf("-");
  std::printf("\n");
}

void PrintFourcc(uint32_t code) {
  unsigned char bytes[4];
  rif::Put32(bytes, code);
  PrintHexStr(bytes, 4);
}

}  // namespace

void PrintSubchunkHead(const SubchunkHead* chunk, const char* title) {
  if (chunk == nullptr) return;
  PrintTitle(title);
  std::printf("Id:             ");
  PrintFourcc(chunk->Id);
  std::printf("Size:           %lu\n", static_cast<unsigned long>(chunk->Size));
  std::printf("Form/List:      ");
  PrintFourcc(chunk->FormList);
  std::printf("Offset to Data: %lu\n", static_cast<unsigned long>(chunk->OffsetToData));
  std::printf("Flags:          %lu\n\n", static_cast<unsigned long>(chunk->Flags));
}

void PrintFormatSubchunk(const VoiceFile* voice, const char* title) {
  if (voice == nullptr) return;
  PrintTitle(title);
  std::printf("Format Category:    %d\n", static_cast<int16_t>(voice->FormatCategory));
  std::printf("No. of Channels:    %d\n", static_cast<int16_t>(voice->Channels));
  std::printf("Sample Rate:        %u\n", static_cast<unsigned>(voice->SampleRate));
  std::printf("Avg. Bytes/Sec:     %u\n", static_cast<unsigned>(voice->AvgBytesPerSec));
  std::printf("Block Alignment:    %d\n", static_cast<int16_t>(voice->BlockAlignment));
  switch (voice->FormatCategory) {
    case RIF_CATEGORY_PCM:
      std::printf("No. of Bits/Sample: %d\n\n", static_cast<int16_t>(voice->BitsPerSample));
      break;
    case RIF_CATEGORY_ADPCM:
      std::printf("No. of Bits/Sample: %d\n", static_cast<int16_t>(voice->BitsPerSample));
      std::printf("Silence Deletion:   %d\n", static_cast<int16_t>(voice->SilenceDeletion));
      // A text read from a file need not carry its terminating zero.
      std::printf("Compression:        %.*s\n\n", static_cast<int>(sizeof voice->Compression), voice->Compression);
      break;
    default:
      std::printf("*** Unknown Format Category ***\n");
      break;
  }
}
