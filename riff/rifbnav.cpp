#include "riff/rifbnav.h"

#include <cerrno>
#include <cstdio>

#include "riff/rifbfio.h"
#include "riff/rifbytes.h"

namespace {

bool IsForm(uint32_t id) { return id == rif::kRiff || id == rif::kList; }

// A "RIFF" or "LIST" chunk holds at least its 4 type bytes, so size 0 marks a
// broken header; a plain chunk may well be empty.
bool UnusableSize(uint32_t id, uint32_t size) { return size == 0 && IsForm(id); }

// The length of a stream that cannot seek (a pipe) is known only at its end:
// until then every size may hold, and the walk ends where the reads do.
constexpr int64_t kStreamLength = INT64_MAX / 4;

// A place for the error number whether or not the caller gave one.
int* Place(int* error, int& spare) {
  int* place = error != nullptr ? error : &spare;
  *place = 0;
  return place;
}

}  // namespace

uint16_t mmioCreateChunk(int handle, SubchunkHead* chunk, uint16_t kind, int* error) {
  int spare;
  error = Place(error, spare);
  if (handle == 0 || chunk == nullptr) return RIF_ERR_BADPARAM;
  if (kind != RIF_CREATE_CHUNK && kind != RIF_CREATE_RIFF && kind != RIF_CREATE_LIST) return RIF_ERR_BADPARAM;
  if (kind == RIF_CREATE_CHUNK) {
    if (chunk->Id == 0) return RIF_ERR_BADPARAM;
  } else {
    if (chunk->FormList == 0) return RIF_ERR_WRITE;
    if (chunk->Id == 0) chunk->Id = kind == RIF_CREATE_RIFF ? rif::kRiff : rif::kList;
  }

  unsigned char header[12];
  rif::Put32(header, chunk->Id);
  rif::Put32(header + 4, chunk->Size);
  rif::Put32(header + 8, chunk->FormList);
  const bool withType = chunk->FormList != 0;
  const uint16_t length = withType ? 12 : 8;
  if (mmioWrite(handle, header, length, error) != length) return RIF_ERR_WRITE;

  const int64_t pos = mmioSeek(handle, 0, SEEK_CUR, error);
  if (pos < 0) return RIF_ERR_SEEK;
  const int64_t data = withType ? pos - 4 : pos;
  // The offset must survive in the record's 32-bit field, or the ascent would
  // write the size somewhere else.
  if (data > rif::kMaxField) return RIF_ERR_SEEK;
  chunk->OffsetToData = static_cast<uint32_t>(data);
  chunk->Flags = RIF_CHUNK_CREATED;
  return RIF_OK;
}

uint16_t mmioAscend(int handle, SubchunkHead* chunk, uint16_t /*flags*/, int* error) {
  int spare;
  error = Place(error, spare);
  if (handle == 0 || chunk == nullptr || chunk->OffsetToData == 0) return RIF_ERR_BADPARAM;
  const int64_t start = chunk->OffsetToData;

  if (!(chunk->Flags & RIF_CHUNK_CREATED)) {
    const int64_t end = start + chunk->Size + (chunk->Size & 1);
    return mmioSeek(handle, end, SEEK_SET, error) == end ? RIF_OK : RIF_ERR_SEEK;
  }

  const int64_t p = mmioSeek(handle, 0, SEEK_CUR, error);
  if (p < 0) return RIF_ERR_SEEK;
  const int64_t actual = p - start;
  // A size the 32-bit field cannot hold would be written wrapped.
  if (actual < 0 || actual > rif::kMaxField) return RIF_ERR_WRITE;

  if (actual != chunk->Size) {
    chunk->Size = static_cast<uint32_t>(actual);
    unsigned char field[4];
    rif::Put32(field, chunk->Size);
    if (mmioSeek(handle, start - 4, SEEK_SET, error) != start - 4) return RIF_ERR_SEEK;
    if (mmioWrite(handle, field, 4, error) != 4) return RIF_ERR_WRITE;
    if (mmioSeek(handle, p, SEEK_SET, error) != p) return RIF_ERR_SEEK;
  }
  if (actual & 1) {
    const unsigned char pad = 0;
    if (mmioWrite(handle, &pad, 1, error) != 1) return RIF_ERR_WRITE;
  }
  return RIF_OK;
}

namespace {

// Fills in the record of a chunk found, whose data (a form's type included)
// starts at dataStart; the record's 32-bit offset must hold it.
uint16_t Describe(SubchunkHead* chunk, uint32_t id, uint32_t size, uint32_t type, int64_t dataStart) {
  if (dataStart > rif::kMaxField) return RIF_ERR_NOTFOUND;
  chunk->Id = id;
  chunk->Size = size;
  chunk->FormList = type;
  chunk->OffsetToData = static_cast<uint32_t>(dataStart);
  chunk->Flags = 0;
  return RIF_OK;
}

// RIF_DESCEND_NEXT: the chunk whose header starts at start, the position.
uint16_t ReadNextHeader(int handle, SubchunkHead* chunk, int64_t start, int64_t fileLength, int* error) {
  unsigned char header[12];
  if (mmioRead(handle, header, 8, error) != 8) return RIF_ERR_NOTFOUND;
  const uint32_t id = rif::Get32(header);
  const uint32_t size = rif::Get32(header + 4);
  if (UnusableSize(id, size) || size > fileLength) return RIF_ERR_NOTFOUND;
  uint32_t type = 0;
  if (IsForm(id)) {
    if (mmioRead(handle, header + 8, 4, error) != 4) return RIF_ERR_NOTFOUND;
    type = rif::Get32(header + 8);
  }
  return Describe(chunk, id, size, type, start + 8);
}

// RIF_FIND_CHUNK, RIF_FIND_RIFF, RIF_FIND_LIST: the first wanted chunk
// whose header ends at or behind start, walking the headers from start, or
// from the first sub-chunk of parent.
uint16_t SearchHeaders(int handle, SubchunkHead* chunk, const SubchunkHead* parent, uint16_t mode, int64_t start,
                       int64_t fileLength, int* error) {
  int64_t headerAt = start;
  int64_t limit = 0x7FFFFFFF;
  if (parent != nullptr) {
    headerAt = static_cast<int64_t>(parent->OffsetToData) + 4;
    if (mmioSeek(handle, headerAt, SEEK_SET, error) != headerAt) return RIF_ERR_SEEK;
    limit = static_cast<int64_t>(parent->OffsetToData) + parent->Size;
  }
  // A form is searched by its type, which its header carries.
  const uint16_t headerBytes = mode == RIF_FIND_CHUNK ? 8 : 12;
  const int64_t typeBytes = headerBytes - 8;
  const uint32_t wantedForm = mode == RIF_FIND_RIFF ? rif::kRiff : rif::kList;

  // Each pass moves on by the 8 header bytes plus the chunk's data, so the
  // walk ends after at most fileLength / 8 headers whatever the sizes claim.
  unsigned char header[12];
  for (;;) {
    if (mmioRead(handle, header, headerBytes, error) != headerBytes) return RIF_ERR_NOTFOUND;
    const uint32_t id = rif::Get32(header);
    const uint32_t size = rif::Get32(header + 4);
    const uint32_t type = mode == RIF_FIND_CHUNK ? 0 : rif::Get32(header + 8);
    if (UnusableSize(id, size) || size >= fileLength) return RIF_ERR_NOTFOUND;

    const int64_t afterHeader = headerAt + headerBytes;
    if (afterHeader >= start) {
      const bool match = mode == RIF_FIND_CHUNK ? id == chunk->Id : (id == wantedForm && type == chunk->Id);
      if (match) return Describe(chunk, id, size, type, afterHeader - typeBytes);
    }

    const int64_t next = afterHeader + size + (size & 1) - typeBytes;
    // A header that would start at or past the end could not be read whole.
    if (next >= limit || next + 8 > fileLength) return RIF_ERR_NOTFOUND;
    if (mmioSeek(handle, next, SEEK_SET, error) != next) return RIF_ERR_NOTFOUND;
    headerAt = next;
  }
}

}  // namespace

uint16_t mmioDescend(int handle, SubchunkHead* chunk, const SubchunkHead* parent, uint16_t mode, int* error) {
  int spare;
  error = Place(error, spare);
  if (handle == 0 || chunk == nullptr) return RIF_ERR_BADPARAM;
  if (parent != nullptr && !IsForm(parent->Id)) return RIF_ERR_BADPARAM;
  if (mode > RIF_FIND_LIST) return RIF_ERR_BADPARAM;
  if (mode != RIF_DESCEND_NEXT && chunk->Id == 0) return RIF_ERR_BADPARAM;

  const int64_t start = mmioSeek(handle, 0, SEEK_CUR, error);
  if (start < 0) return RIF_ERR_SEEK;
  int64_t fileLength = mmioSeek(handle, 0, SEEK_END, error);
  if (fileLength < 0 && *error == ESPIPE) {
    fileLength = kStreamLength;
    *error = 0;
  }
  if (fileLength < 0 || mmioSeek(handle, start, SEEK_SET, error) != start) return RIF_ERR_SEEK;

  if (mode == RIF_DESCEND_NEXT) return ReadNextHeader(handle, chunk, start, fileLength, error);
  return SearchHeaders(handle, chunk, parent, mode, start, fileLength, error);
}
