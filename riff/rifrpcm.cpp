#include "riff/rifrpcm.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "riff/rifbfio.h"
#include "riff/rifbnav.h"
#include "riff/rifbytes.h"
#include "riff/rifutil.h"
#include "riff/waveheader.h"

namespace {

// A place for the error number whether or not the caller gave one.
int* Place(int* error, int& spare) {
  int* place = error != nullptr ? error : &spare;
  *place = 0;
  return place;
}

uint16_t CreateHeader(VoiceFile* voice, int* error) {
  const int h = voice->Handle;
  voice->Riff = SubchunkHead{};
  voice->Format = SubchunkHead{};
  voice->Data = SubchunkHead{};
  voice->Riff.FormList = mmioStringToFOURCC("wave", RIF_TOUPPER);
  if (uint16_t s = mmioCreateChunk(h, &voice->Riff, RIF_CREATE_RIFF, error); s != RIF_OK) return s;

  voice->Format.Id = mmioStringToFOURCC("fmt", 0);
  if (uint16_t s = mmioCreateChunk(h, &voice->Format, RIF_CREATE_CHUNK, error); s != RIF_OK) return s;

  rif::FormatFields fields =
      rif::NewFormatFields(voice->FormatCategory, voice->Channels, voice->SampleRate, voice->BitsPerSample);
  fields.silenceDeletion = voice->SilenceDeletion;
  std::memcpy(fields.compression, voice->Compression, sizeof voice->Compression);
  voice->AvgBytesPerSec = fields.averageBytesPerSecond;
  voice->BlockAlignment = fields.blockAlignment;

  unsigned char payload[rif::kCompressedFormatBytes];
  const size_t length = rif::PutFormatFields(fields, payload);
  if (length == 0) return RIF_ERR_UNSUPPORTED;
  if (mmioWrite(h, payload, length, error) != static_cast<int64_t>(length)) {
    return RIF_ERR_FMTWRITE;
  }

  if (uint16_t s = mmioAscend(h, &voice->Format, 0, error); s != RIF_OK) return s;

  voice->Data.Id = mmioStringToFOURCC("data", 0);
  if (uint16_t s = mmioCreateChunk(h, &voice->Data, RIF_CREATE_CHUNK, error); s != RIF_OK) return s;
  // The header goes out now, so that a destination that cannot take it is
  // refused by the open rather than by the first write of samples.
  return mmioFlush(h, 0, error);
}

uint16_t ReadHeader(VoiceFile* voice, int* error) {
  const int h = voice->Handle;
  voice->Riff.Id = mmioStringToFOURCC("wave", RIF_TOUPPER);
  if (uint16_t s = mmioDescend(h, &voice->Riff, nullptr, RIF_FIND_RIFF, error); s != RIF_OK) return s;

  voice->Format.Id = mmioStringToFOURCC("fmt", 0);
  if (uint16_t s = mmioDescend(h, &voice->Format, &voice->Riff, RIF_FIND_CHUNK, error); s != RIF_OK) return s;

  unsigned char payload[rif::kCompressedFormatBytes];
  if (mmioRead(h, payload, rif::kCommonFormatBytes, error) != static_cast<int64_t>(rif::kCommonFormatBytes)) {
    return RIF_ERR_FMTREAD;
  }
  rif::FormatFields fields;
  rif::GetCommonFormatFields(payload, &fields);
  voice->FormatCategory = fields.category;
  voice->Channels = fields.channels;
  voice->SampleRate = fields.rate;
  voice->AvgBytesPerSec = fields.averageBytesPerSecond;
  voice->BlockAlignment = fields.blockAlignment;

  const size_t length = rif::FormatBytes(fields.category);
  if (length == 0) return RIF_ERR_UNSUPPORTED;
  // The fields take 16 or 59 bytes whatever the chunk's size says: those of
  // a shorter chunk come from the bytes behind it, and the operation judges
  // them. The ascent below still moves on by the declared size.
  const size_t rest = length - rif::kCommonFormatBytes;
  if (mmioRead(h, payload + rif::kCommonFormatBytes, rest, error) != static_cast<int64_t>(rest)) {
    return RIF_ERR_FMTREAD;
  }
  rif::GetCategoryFormatFields(payload, &fields);
  voice->BitsPerSample = fields.bits;
  if (fields.category == rif::kCategoryCompressed) {
    voice->SilenceDeletion = fields.silenceDeletion;
    std::memcpy(voice->Compression, fields.compression, sizeof voice->Compression);
  }

  if (uint16_t s = mmioAscend(h, &voice->Format, 0, error); s != RIF_OK) return s;

  voice->Data.Id = mmioStringToFOURCC("data", 0);
  return mmioDescend(h, &voice->Data, &voice->Riff, RIF_FIND_CHUNK, error);
}

// A file opened for reading carries a descended data chunk; one being
// written carries a created one whose size is only known at the close.
bool ReadsDataChunk(const VoiceFile* voice) {
  return voice->Data.OffsetToData != 0 && !(voice->Data.Flags & RIF_CHUNK_CREATED);
}

}  // namespace

uint16_t VF_OpenVoice(VoiceFile* voice, const char* name, uint16_t reserved, uint16_t flags, int* error) {
  int spare;
  error = Place(error, spare);
  if (voice == nullptr || name == nullptr) return RIF_ERR_BADPARAM;
  const int h = mmioOpen(name, nullptr, flags, reserved, error);
  if (h == 0) return RIF_ERR_OPEN;
  const uint16_t status = VF_AttachVoice(voice, h, flags, error);
  // The header's failure is the one to tell, not that of the close after it.
  if (status != RIF_OK) mmioClose(h, 0);
  return status;
}

uint16_t VF_AttachVoice(VoiceFile* voice, int h, uint16_t flags, int* error) {
  int spare;
  error = Place(error, spare);
  if (h == 0 || voice == nullptr) return RIF_ERR_BADPARAM;
  voice->Handle = h;
  return (flags & RIF_OPEN_CREATE) ? CreateHeader(voice, error) : ReadHeader(voice, error);
}

size_t VF_ReadVoice(VoiceFile* voice, void* buffer, size_t count, int* error) {
  int spare;
  error = Place(error, spare);
  if (voice == nullptr || voice->Handle == 0) return 0;
  size_t wanted = count;
  if (ReadsDataChunk(voice)) {
    // The record and the file position are all there is to go by: what lies
    // behind the data chunk is never handed out as data.
    const int64_t pos = mmioSeek(voice->Handle, 0, SEEK_CUR, error);
    if (pos < 0) return 0;
    const int64_t end = static_cast<int64_t>(voice->Data.OffsetToData) + voice->Data.Size;
    const int64_t left = end > pos ? end - pos : 0;
    if (static_cast<uint64_t>(left) < wanted) wanted = static_cast<size_t>(left);
    if (wanted == 0) return 0;
  }
  const int64_t n = mmioRead(voice->Handle, buffer, wanted, error);
  return n < 0 ? 0 : static_cast<size_t>(n);
}

size_t VF_WriteVoice(VoiceFile* voice, const void* buffer, size_t count, int* error) {
  int spare;
  error = Place(error, spare);
  if (voice == nullptr || voice->Handle == 0) return 0;
  if ((voice->Riff.Flags & RIF_CHUNK_CREATED) && voice->Riff.OffsetToData != 0) {
    // The close writes the RIFF size as the length behind its type field
    // including the data's pad byte; a write that would make it overflow the
    // 32-bit field is refused whole, so the file stays consistent.
    if (count > static_cast<uint64_t>(rif::kMaxField)) return 0;
    const int64_t pos = mmioSeek(voice->Handle, 0, SEEK_CUR, error);
    if (pos < 0) return 0;
    const int64_t end = pos + static_cast<int64_t>(count);
    const int64_t dataBytes = end - static_cast<int64_t>(voice->Data.OffsetToData);
    const int64_t pad = dataBytes > 0 ? (dataBytes & 1) : 0;
    if (end + pad - static_cast<int64_t>(voice->Riff.OffsetToData) > rif::kMaxField) return 0;
  }
  const int64_t n = mmioWrite(voice->Handle, buffer, count, error);
  return n < 0 ? 0 : static_cast<size_t>(n);
}

// Every step is tried even when one before it failed: a file left open
// would leak its handle and keep the sizes of a written file unpatched, and
// the RIFF size can still be right when only the data chunk's could not be
// completed. The error number told is that of the last step that failed.
uint16_t VF_CloseVoice(VoiceFile* voice, int* error) {
  int spare;
  error = Place(error, spare);
  if (voice == nullptr) return RIF_ERR_BADPARAM;
  int stepError = 0;
  const auto failed = [&](bool stepFailed) {
    if (stepFailed && stepError != 0) *error = stepError;
    return stepFailed;
  };
  // Samples that cannot be written out are lost, but the sizes then describe
  // what the file holds: a failed flush leaves the position at its end.
  uint16_t status = voice->Handle != 0 && failed(mmioFlush(voice->Handle, 0, &stepError) != RIF_OK) ? RIF_ERR_WRITE
                                                                                                     : RIF_OK;
  // A stream being read (a pipe) cannot step past the rest of its data, and
  // has nothing to complete.
  const bool reading = !(voice->Data.Flags & RIF_CHUNK_CREATED);
  const auto ascend = [&](SubchunkHead* chunk) {
    const bool stepFailed = mmioAscend(voice->Handle, chunk, 0, &stepError) != RIF_OK;
    return failed(stepFailed && !(reading && stepError == ESPIPE));
  };
  if (ascend(&voice->Data)) {
    status = RIF_ERR_SEEK;
    // The RIFF chunk ends where the file ends, wherever the failed step left it.
    failed(mmioSeek(voice->Handle, 0, SEEK_END, &stepError) < 0);
  }
  if (ascend(&voice->Riff)) status = RIF_ERR_SEEK;
  if (failed(mmioClose(voice->Handle, 0, &stepError) != RIF_OK) && status == RIF_OK) status = RIF_ERR_WRITE;
  return status;
}
