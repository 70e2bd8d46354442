#include "riff/rifutil.h"

#include <cstdio>
#include <cstring>

#include "platform/bufferedfile.h"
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

Recognition RecogniseRiffWave(const unsigned char* bytes, size_t count, bool whole) {
  // The walk over leading chunks: each step moves on by a chunk's header
  // and data. A chunk must fit in what the source holds when that is known;
  // a form chunk holds at least its type.
  uint64_t at = 0;
  for (;;) {
    if (at + 12 > count) {
      if (whole || at + 12 > kRecogniseBytes) return {Recognition::kNotWave, 0};
      return {Recognition::kMore, static_cast<size_t>(at + 12)};
    }
    const uint32_t id = rif::Get32(bytes + at);
    const uint32_t size = rif::Get32(bytes + at + 4);
    const bool wave = id == rif::kRiff && rif::Get32(bytes + at + 8) == rif::kWave;
    if (wave && at == 0) return {Recognition::kWave, 0};
    const bool form = id == rif::kRiff || id == rif::kList;
    if ((form && size == 0) || (whole && size >= count)) return {Recognition::kNotWave, 0};
    if (wave) return {Recognition::kWave, 0};
    at += 8 + uint64_t{size} + (size & 1);
  }
}

int LookForRiffWave(int handle, int* error) {
  if (error != nullptr) *error = 0;
  // Bytes that came before a failed read are judged; the failure counts
  // when nothing came.
  const auto failed = [error](const platform::IoResult& seen) {
    if (seen.count != 0 || seen.error == 0) return false;
    if (error != nullptr) *error = seen.error;
    return true;
  };
  const unsigned char* bytes = nullptr;
  size_t want = 12;
  for (;;) {
    const platform::IoResult seen = platform::BufferedPeek(handle, want, &bytes);
    if (failed(seen)) return -1;
    const size_t n = seen.count;
    const Recognition r = RecogniseRiffWave(bytes, n, n < want);
    if (r.verdict == Recognition::kNotWave) return 0;
    if (r.verdict == Recognition::kWave) {
      // The header is read from the buffer, also where the source cannot
      // seek back; and a source that turns out shorter than its sizes is
      // judged by its whole length.
      const platform::IoResult all = platform::BufferedPeek(handle, kRecogniseBytes, &bytes);
      if (failed(all)) return -1;
      const bool whole = all.count < kRecogniseBytes;
      return RecogniseRiffWave(bytes, all.count, whole).verdict == Recognition::kWave ? 1 : 0;
    }
    want = r.need;
  }
}

uint16_t IsRIFFile(const char* name) {
  const int h = mmioOpen(name, nullptr, RIF_OPEN_READ, 0);
  if (h == 0) return 0;
  const bool found = LookForRiffWave(h) == 1;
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
