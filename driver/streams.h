// The driver's layer between the operations and their files: the error
// printer, the driver buffers and the source and destination streams, each
// raw or a RIFF voice file as RIFFFlag says.
#pragma once

#include <cstdint>

// Driver buffers.
inline constexpr int kComBufWords = 64;
inline constexpr int kDecomBufWords = 1536;
inline constexpr int kWorkBufWords = 72;
extern int16_t ComBuf[kComBufWords];      // compressed words, pattern block, decimator output
extern int16_t DecomBuf[kDecomBufWords];  // decoded or interpolated samples, encoder/decimator input
extern int16_t WorkBuf[kWorkBufWords];    // decoder output waiting for an interpolator

// Prints "Error -- <message>, Module: vctool, Line: <line>[, Code: <code>]"
// and returns 1. The code is printed as a signed 16-bit number.
int ReportError(uint16_t line, int code, const char* message);
// True once any error line has been printed in this run.
bool ErrorReported();

int OpenSource();
// Bytes read into buffer, 0 at the end of the source, -1 after a read
// failure (already reported).
int32_t ReadSource(uint16_t count, void* buffer);
void CloseSource();

// Refuses a destination that is the open source file itself (reported).
int CheckNotSourceFile();

int OpenDestination(uint16_t bits, uint16_t category, uint16_t rate);
// 0, or 1 after a failed or short write; the destination is then closed.
int WriteDestination(uint16_t count, const void* buffer);
void CloseDestination();

// Clears the stream state between runs in one process (tests).
void ResetStreams();
