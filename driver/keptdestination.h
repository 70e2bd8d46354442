// What a run may do to a destination that exists already: nothing, until it
// has audio to put there. A run that fails or is stopped before its first
// block leaves such a file exactly as it was. And two runs never write one
// destination at once: the first holds an advisory lock on it until it
// ends, and a second is refused.
#pragma once

#include <cstdint>
#include <string>

#include "driver/streams.h"

// The lock on a destination file, held from before its creation to the end
// of the run.
class DestinationClaim {
 public:
  DestinationClaim() = default;
  ~DestinationClaim();
  DestinationClaim(const DestinationClaim&) = delete;
  DestinationClaim& operator=(const DestinationClaim&) = delete;

  // Locks the file name names: 0, or 1 after reporting that another run
  // holds it. A name that is no regular file (standard output, a device, a
  // pipe) is not locked, nor one whose opening fails: the destination's own
  // creation then reports why.
  int Take(const std::string& name);
  // Whether the destination was a regular file that this run could open
  // before it wrote anything.
  bool Existed() const { return existed_; }

 private:
  int fd_ = -1;
  bool existed_ = false;
};

// A sink that creates its destination only when the first block is written,
// or at the end of a run that ran to its end, when the destination existed
// before the run; it passes everything straight on otherwise.
class KeepingSink final : public Sink {
 public:
  KeepingSink(Sink& sink, bool defer) : sink_(sink), pending_(defer) {}
  int OpenDestination(uint16_t bits, uint16_t category, uint16_t rate) override;
  int WriteDestination(const void* buffer, size_t count) override;
  // Creates the destination first when that is still to do.
  int FlushDestination() override;
  // A destination still to be created is left as it was.
  int CloseDestination() override;
  // Whether the destination was left as it was before the run.
  bool Untouched() const { return pending_; }

 private:
  int Create();
  Sink& sink_;
  bool pending_;
  uint16_t bits_ = 0;
  uint16_t category_ = 0;
  uint16_t rate_ = 0;
};
