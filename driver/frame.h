// The frame shared by the decompress, compress and decimate operations:
// open both streams, run the operation's block step until the source is
// exhausted, a key is waiting or a stop signal came, then report and close.
#pragma once

#include <cstdint>

enum class BlockResult {
  kWritten,      // a block was processed and written
  kExhausted,    // the source holds no further block
  kReadFailed,   // reading the source failed (reported)
  kWriteFailed,  // writing failed (reported; the destination is closed)
};

class Operation {
 public:
  virtual ~Operation() = default;
  // Initialises the codec or converter; called once after the files are open.
  virtual void Init() = 0;
  // Reads, processes and writes one block.
  virtual BlockResult Block() = 0;
  // Play time of the processed audio in milliseconds.
  virtual int64_t PlayTime() const = 0;
};

// Runs op between freshly opened streams. 0 when the source was exhausted,
// 1 on failure or a stop.
int RunOperationFrame(Operation& op, uint16_t bits, uint16_t category, uint16_t rate);

// The stop test made before every block: a waiting key or a stop signal.
bool StopRequested();

// Sample count x 1000 / 7200, truncated, without 32-bit wrap.
int64_t BasePlayTime(uint64_t samples);

// Prints "\nTime delta: ..." for the interval and the play time.
void PrintTimingLine(int64_t deltaMs, int64_t playTimeMs);

// Writes count output samples: as unsigned 8-bit samples under -w
// (converted in place), else as 16-bit words. 0, or 1 after a failed write.
int WriteOutputSamples(int16_t* samples, uint16_t count);

// The interpolator of an interpolation choice 1..4, or nullptr for 0.
using InterpolatorFn = uint16_t (*)(const int16_t* source, int16_t* destination, uint16_t count);
InterpolatorFn InterpolatorFor(int16_t interpFlag);

// Reads one block of 16-bit words (count words) or 8-bit samples into buffer
// at position at and returns the number of samples now there (widened and,
// with -b, byte-swapped), 0 at the end, -1 after a read failure.
int32_t ReadSampleBlock(int16_t* buffer, uint16_t count);
