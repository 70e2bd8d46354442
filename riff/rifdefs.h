// Constants, status codes and records shared by the RIFF voice-file library.
//
// The library (HLRIF) keeps its own names, built from these parts:
//   rif      the library's modules: rifbfio, file access by handle (open,
//            close, read, write, seek; bfio for file I/O); rifbnav, chunk
//            creation, ascent and descent (nav for navigation); rifrpcm,
//            the voice-file interface for PCM and compressed data; rifutil,
//            four-character codes, the RIFF test and the printouts
//   mmio     file access and chunk navigation in the manner of a multimedia
//            file-I/O interface (mmioOpen, mmioDescend); MMIOINFO its open
//            information
//   VF_      the voice-file interface (VF_OpenVoice, VF_ReadVoice)
//   RIF_     constants and status codes (RIF_OPEN_READ, RIF_ERR_NOTFOUND)
//   FOURCC   a four-character code: 32 bits, first character lowest
// A chunk is an id, a 32-bit size and data; a "RIFF" or "LIST" chunk starts
// its data with a form or list type and holds further chunks.
#pragma once

#include <cstdint>

// Status codes: 0 for success, the others unsigned 16-bit values.
inline constexpr uint16_t RIF_OK = 0;
inline constexpr uint16_t RIF_ERR_WRITE = 3;        // header, size, pad byte or close failed
inline constexpr uint16_t RIF_ERR_SEEK = 4;         // a seek or position query failed
inline constexpr uint16_t RIF_ERR_NOTFOUND = 5;     // no matching chunk, or an unusable header
inline constexpr uint16_t RIF_ERR_UNSUPPORTED = 0x8001;
inline constexpr uint16_t RIF_ERR_BADPARAM = 0x8002;
inline constexpr uint16_t RIF_ERR_FMTWRITE = 0x8003;  // format payload not written in full
inline constexpr uint16_t RIF_ERR_FMTREAD = 0x8004;   // format fields not read in full
inline constexpr uint16_t RIF_ERR_OPEN = 0x8005;      // the file could not be opened

// mmioOpen flags: the low four bits select the access.
inline constexpr uint16_t RIF_OPEN_READ = 0;
inline constexpr uint16_t RIF_OPEN_WRITE = 1;
inline constexpr uint16_t RIF_OPEN_READWRITE = 2;
inline constexpr uint16_t RIF_OPEN_DELETE = 3;
inline constexpr uint16_t RIF_OPEN_EXCLUSIVE = 0x0020;
inline constexpr uint16_t RIF_OPEN_CREATE = 0x0200;

// mmioStringToFOURCC flag.
inline constexpr uint16_t RIF_TOUPPER = 9;

// mmioCreateChunk kinds.
inline constexpr uint16_t RIF_CREATE_CHUNK = 0;
inline constexpr uint16_t RIF_CREATE_RIFF = 6;
inline constexpr uint16_t RIF_CREATE_LIST = 7;

// mmioDescend modes.
inline constexpr uint16_t RIF_DESCEND_NEXT = 0;
inline constexpr uint16_t RIF_FIND_CHUNK = 1;
inline constexpr uint16_t RIF_FIND_RIFF = 2;
inline constexpr uint16_t RIF_FIND_LIST = 3;

// SubchunkHead flag: the chunk was created here, so ascending writes its size.
inline constexpr uint32_t RIF_CHUNK_CREATED = 1;

// Voice-file format categories.
inline constexpr uint16_t RIF_CATEGORY_PCM = 1;
inline constexpr uint16_t RIF_CATEGORY_ADPCM = 2;

// Chunk-information record, owned by the caller.
struct SubchunkHead {
  uint32_t Id;            // chunk identifier (FOURCC); the wanted type for RIFF/LIST searches
  uint32_t Size;          // data size as in the chunk header
  uint32_t FormList;      // form or list type of a RIFF/LIST chunk, else 0
  uint32_t OffsetToData;  // file offset of the first data byte (of the type for RIFF/LIST); 0: no chunk
  uint32_t Flags;         // RIF_CHUNK_CREATED or 0
};

// Optional open information of mmioOpen; the library only writes ErrorCode.
struct MMIOINFO {
  uint32_t Reserved;   // unused
  uint16_t ErrorCode;  // RIF_ERR_UNSUPPORTED when a name is refused
};

// One open voice file. The fields from FormatCategory to Compression are,
// little-endian and in this order, the format chunk's payload: 16 bytes for
// PCM, 59 for compressed data.
struct VoiceFile {
  SubchunkHead Riff;        // the "RIFF" chunk of form "WAVE"
  SubchunkHead Format;      // the "fmt " chunk
  SubchunkHead Data;        // the "data" chunk
  int Handle;               // open file; 0 until the first successful open
  uint16_t FormatCategory;  // RIF_CATEGORY_PCM or RIF_CATEGORY_ADPCM
  uint16_t Channels;
  uint32_t SampleRate;
  uint32_t AvgBytesPerSec;  // computed when a file is created
  uint16_t BlockAlignment;  // computed when a file is created
  uint16_t BitsPerSample;   // 8 or 16 for PCM; 2, 3 or 4 compressed
  uint16_t SilenceDeletion; // compressed files only
  char Compression[41];     // compressed files only: NUL-terminated id text
};
