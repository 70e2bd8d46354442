#include "driver/info.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "driver/explain.h"
#include "driver/modetables.h"
#include "driver/report.h"
#include "driver/riffsizes.h"
#include "driver/settings.h"
#include "driver/streams.h"
#include "platform/bufferedfile.h"
#include "riff/rifbfio.h"
#include "riff/rifbnav.h"
#include "riff/rifrpcm.h"
#include "riff/rifutil.h"

namespace {

// Enough for any file this program writes; a hostile one does not flood.
constexpr int kMostChunks = 256;

std::string Seconds(uint64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%03llu s", static_cast<unsigned long long>(ms / 1000),
                static_cast<unsigned long long>(ms % 1000));
  return text;
}

std::string FourCC(uint32_t code) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
    text += (c >= 32 && c < 127) ? c : '?';
  }
  return text;
}

// The format record as the library prints it, with a compression text that
// holds anything a terminal would act on shown escaped.
void PrintFormatRecord(const VoiceFile& voice, const char* title) {
  const std::string shown = EscapedText(voice.Compression, sizeof voice.Compression);
  if (voice.FormatCategory != RIF_CATEGORY_ADPCM ||
      shown == std::string(voice.Compression, strnlen(voice.Compression, sizeof voice.Compression))) {
    PrintFormatSubchunk(&voice, title);
    return;
  }
  const size_t titleLength = std::strlen(title);
  std::printf("%s\n%s\n", title, std::string(titleLength, '-').c_str());
  std::printf("Format Category:    %d\n", static_cast<int16_t>(voice.FormatCategory));
  std::printf("No. of Channels:    %d\n", static_cast<int16_t>(voice.Channels));
  std::printf("Sample Rate:        %u\n", static_cast<unsigned>(voice.SampleRate));
  std::printf("Avg. Bytes/Sec:     %u\n", static_cast<unsigned>(voice.AvgBytesPerSec));
  std::printf("Block Alignment:    %d\n", static_cast<int16_t>(voice.BlockAlignment));
  std::printf("No. of Bits/Sample: %d\n", static_cast<int16_t>(voice.BitsPerSample));
  std::printf("Silence Deletion:   %d\n", static_cast<int16_t>(voice.SilenceDeletion));
  std::printf("Compression:        %s\n\n", shown.c_str());
}

// The play time of a voice file's data, when its data chunk lies within the
// file (a stream's header may promise any size).
void PrintPlayTime(const VoiceFile& voice, std::optional<int64_t> size) {
  const uint64_t bytes = voice.Data.Size;
  if (!size || voice.Data.OffsetToData + bytes > static_cast<uint64_t>(*size)) return;
  if (voice.FormatCategory == RIF_CATEGORY_ADPCM) {
    const BitDepth* depth = FindBitDepth(voice.BitsPerSample);
    if (depth == nullptr) return;
    const uint64_t groups = bytes / (2 * kGroupWords);
    const uint64_t samples = groups * depth->codesPerGroup;
    std::printf("Play Time:          %s (%llu code groups of %u samples at 7200 Hz)\n\n",
                Seconds(samples * 1000 / 7200).c_str(), static_cast<unsigned long long>(groups), depth->codesPerGroup);
  } else if (voice.FormatCategory == RIF_CATEGORY_PCM && voice.BlockAlignment != 0 && voice.SampleRate != 0) {
    const uint64_t frames = bytes / voice.BlockAlignment;
    std::printf("Play Time:          %s (%llu samples at %u Hz)\n\n", Seconds(frames * 1000 / voice.SampleRate).c_str(),
                static_cast<unsigned long long>(frames), static_cast<unsigned>(voice.SampleRate));
  }
}

void PrintSize(const std::string& name, const char* kind, std::optional<int64_t> size) {
  if (size) {
    std::printf("%s: %s, %lld bytes\n\n", name.c_str(), kind, static_cast<long long>(*size));
  } else {
    std::printf("%s: %s, a stream of unknown size\n\n", name.c_str(), kind);
  }
}

// Every chunk inside the RIFF chunk, in file order.
void PrintChunks(uint16_t h, const SubchunkHead& riff) {
  const int64_t end = static_cast<int64_t>(riff.OffsetToData) + riff.Size;
  int64_t at = static_cast<int64_t>(riff.OffsetToData) + 4;
  for (int n = 0; n < kMostChunks && at + 8 <= end; ++n) {
    SubchunkHead chunk{};
    if (mmioSeek(h, at, SEEK_SET) != at) return;
    if (mmioDescend(h, &chunk, nullptr, RIF_DESCEND_NEXT) != RIF_OK) {
      // A chunk whose size the file cannot hold is shown as its header says.
      unsigned char header[8];
      if (mmioSeek(h, at, SEEK_SET) != at || mmioRead(h, header, 8) != 8) return;
      std::memcpy(&chunk.Id, header, 4);
      chunk.Size = static_cast<uint32_t>(header[4] | (header[5] << 8) | (header[6] << 16)) |
                   (static_cast<uint32_t>(header[7]) << 24);
      chunk.OffsetToData = static_cast<uint32_t>(at + 8);
      if (chunk.Size == 0) return;
      std::string title(1, '\'');
      title.append(FourCC(chunk.Id)).append("' chunk, which runs past the end of the file");
      PrintSubchunkHead(&chunk, title.c_str());
      return;
    }
    std::string title(1, '\'');
    title.append(FourCC(chunk.Id)).append("' chunk");
    PrintSubchunkHead(&chunk, title.c_str());
    at = static_cast<int64_t>(chunk.OffsetToData) + chunk.Size + (chunk.Size & 1);
  }
}

// 0, or 1 when the file could not be read.
int DescribeFile(const std::string& name) {
  const bool standardInput = name == "-";
  struct stat st {};
  if (!standardInput && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    Warn("cannot describe '" + name + "': it is a folder");
    return 1;
  }
  const platform::OpenResult opened = standardInput ? OpenStandardStream(0, platform::kFileRead)
                                                   : platform::BufferedOpen(name.c_str(), platform::kFileRead);
  if (opened.handle <= 0) {
    Warn("cannot open '" + name + "': " + std::strerror(opened.error));
    return 1;
  }
  const int handle = opened.handle;
  // The look-ahead is filled until full or until the source ends, whatever
  // each read of a pipe delivers, so that a pipe is described as the same
  // bytes in a file are.
  const unsigned char* ahead = nullptr;
  platform::BufferedPeek(handle, kRecogniseBytes, &ahead);
  std::optional<int64_t> size;
  struct stat fs {};
  if (::fstat(handle, &fs) == 0 && S_ISREG(fs.st_mode)) size = fs.st_size;

  SubchunkHead riff{};
  riff.Id = mmioStringToFOURCC("WAVE", 0);
  int error = 0;
  if (mmioDescend(handle, &riff, nullptr, RIF_FIND_RIFF, &error) != RIF_OK) {
    if (error != 0 && error != ESPIPE) {
      mmioClose(handle, 0);
      Warn("cannot read '" + name + "': " + std::strerror(error));
      return 1;
    }
    // A RIFF WAVE file whose sizes the file cannot hold is one all the same.
    const SizeTrouble trouble = size ? FindSizeTrouble(handle, *size) : SizeTrouble{};
    if (trouble.text.empty()) {
      mmioClose(handle, 0);
      PrintSize(name, "raw (no RIFF WAVE chunk)", size);
      return 0;
    }
    unsigned char head[8];
    if (mmioSeek(handle, 0, SEEK_SET) == 0 && mmioRead(handle, head, 8) == 8) {
      riff = SubchunkHead{};
      std::memcpy(&riff.Id, head, 4);
      riff.Size = static_cast<uint32_t>(head[4] | (head[5] << 8) | (head[6] << 16)) | (static_cast<uint32_t>(head[7]) << 24);
      riff.FormList = mmioStringToFOURCC("WAVE", 0);
      riff.OffsetToData = 8;
      PrintSize(name, "RIFF WAVE file", size);
      PrintSubchunkHead(&riff, "RIFF chunk");
      PrintChunks(handle, riff);
      std::printf("Not a voice file this program reads: %s (status %d).\n\n", trouble.text.c_str(), RIF_ERR_NOTFOUND);
    }
    mmioClose(handle, 0);
    return 0;
  }
  PrintSize(name, "RIFF WAVE file", size);
  PrintSubchunkHead(&riff, "RIFF chunk");
  PrintChunks(handle, riff);
  const SizeTrouble trouble = size ? FindSizeTrouble(handle, *size) : SizeTrouble{};

  // The voice-file reader finds the format and data chunks again from the
  // start, which a stream still holds in its buffer.
  if (mmioSeek(handle, 0, SEEK_SET) != 0) {
    mmioClose(handle, 0);
    std::printf("The format record lies beyond what the stream still holds.\n\n");
    return 0;
  }
  VoiceFile voice{};
  const uint16_t status = VF_AttachVoice(&voice, handle, RIF_OPEN_READ);
  const std::string title = "Format of " + name;
  if (status == RIF_OK) {
    PrintFormatRecord(voice, title.c_str());
    PrintPlayTime(voice, size);
    VF_CloseVoice(&voice);
  } else {
    mmioClose(handle, 0);
    const std::string why = status == RIF_ERR_NOTFOUND && !trouble.text.empty() ? trouble.text : StatusText(status);
    std::printf("Not a voice file this program reads: %s (status %d).\n\n", why.c_str(), static_cast<int16_t>(status));
    // The fields read before the reader gave up.
    if (status == RIF_ERR_UNSUPPORTED) {
      PrintFormatRecord(voice, title.c_str());
      if (voice.FormatCategory != RIF_CATEGORY_PCM && voice.FormatCategory != RIF_CATEGORY_ADPCM) std::printf("\n");
    }
  }
  return 0;
}

}  // namespace

int DescribeFiles(const std::vector<std::string>& names) {
  if (names.empty()) {
    Warn("--info needs the names of the files to describe");
    return 1;
  }
  int status = 0;
  for (const std::string& name : names) {
    if (DescribeFile(name) != 0) status = 1;
    FlushStandardOutput();
  }
  return status;
}
