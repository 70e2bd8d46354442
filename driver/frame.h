// The frame every operation runs in: open the streams, run the operation's
// block step until the source is exhausted, a key is waiting or a stop
// signal came, then report and close.
#pragma once

#include <cstdint>
#include <string>

#include "driver/settings.h"
#include "driver/streams.h"

enum class BlockResult {
  kWritten,      // a block was processed and written
  kExhausted,    // the source holds no further block
  kReadFailed,   // reading the source failed (reported)
  kWriteFailed,  // writing failed (reported; the destination is closed)
};

// One operation's work. It owns its buffers and keeps its codec or
// converter going across blocks.
class Operation {
 public:
  virtual ~Operation() = default;
  // Initialises the codec or converter; called once after the files are open.
  virtual void Init() = 0;
  // Reads, processes and writes one block.
  virtual BlockResult Block(Source& source, Sink& sink) = 0;
  // Play time of the processed audio in milliseconds.
  virtual int64_t PlayTime() const = 0;
  // What reached the destination so far, counted in WrittenUnit().
  virtual uint64_t Written() const = 0;
  virtual const char* WrittenUnit() const { return "samples"; }
  // The samples what was written plays as, at the destination's rate.
  virtual uint64_t SamplesWritten() const { return Written(); }
};

// What the destination is created as.
struct DestinationFormat {
  uint16_t bits;
  uint16_t category;
  uint16_t rate;
};

// The frame's rules; the test pattern keeps its own.
struct FrameRules {
  bool readsSource = true;  // opens, checks against the destination, reads and closes the source
  bool keyStops = true;     // a waiting key stops the run (a stop signal always does), unless the
                            // source is standard input
  bool timingLine = true;   // the timing line at the end
};

// The rules of decompress, compress and decimate under the run's settings.
FrameRules OperationRules(const Settings& settings);

// Runs op between source and sink. 0 when the source was exhausted, 1 on
// failure or a stop. Every stop and every end makes the destination hold
// exactly the blocks written; a stop says so on standard error, with the
// play time of what the destination holds at its rate. A destination that
// existed is left as it was until the first block is written, and is locked
// against other runs meanwhile. The play time of the timing line is the
// source's when it knows it, else the operation's.
int RunOperationFrame(Operation& op, Source& source, Sink& sink, const DestinationFormat& format,
                      const std::string& destinationName, const FrameRules& rules = {});

// The stop test made before every block: a stop signal, or a waiting key.
bool StopRequested(bool keyStops);

// Sample count x 1000 / 7200, truncated, without 32-bit wrap.
int64_t BasePlayTime(uint64_t samples);

// Prints "\nTime delta: ..." on the console for the interval and the play time.
void PrintTimingLine(int64_t deltaMs, int64_t playTimeMs);
