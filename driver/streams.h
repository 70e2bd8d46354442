// The source and the destination of an operation, as two small interfaces,
// and their raw-file forms. Which form a run uses is chosen once, after the
// RIFF source check; the operations never ask.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

class Source {
 public:
  virtual ~Source() = default;
  // Makes the source ready for reading: 0, or 1 after a reported failure.
  virtual int OpenSource() = 0;
  // Reads up to count bytes: the bytes read, 0 at the end of the source, -1
  // after a failure (reported unless it was a stop signal).
  virtual int32_t ReadSource(void* buffer, uint16_t count) = 0;
  // Closes the source if it is open: 0, or 1 after a reported failure.
  virtual int CloseSource() = 0;
  // The open file's handle, or -1.
  virtual int Handle() const = 0;
};

class Sink {
 public:
  virtual ~Sink() = default;
  // Creates the destination for samples of bits bits, format category and
  // rate (which a raw file does not record): 0, or 1 after a reported
  // failure.
  virtual int OpenDestination(uint16_t bits, uint16_t category, uint16_t rate) = 0;
  // Writes count bytes: 0, or 1 after a reported failure, which leaves the
  // destination closed.
  virtual int WriteDestination(const void* buffer, uint16_t count) = 0;
  // Makes everything written so far reach the file; fails like
  // WriteDestination.
  virtual int FlushDestination() = 0;
  // Flushes and closes the destination if it is open: 0, or 1 after a
  // reported failure.
  virtual int CloseDestination() = 0;
};

// A raw file of bytes, read from the start.
class RawSource final : public Source {
 public:
  explicit RawSource(std::string name) : name_(std::move(name)) {}
  ~RawSource() override;
  int OpenSource() override;
  int32_t ReadSource(void* buffer, uint16_t count) override;
  int CloseSource() override;
  int Handle() const override { return handle_; }

 private:
  std::string name_;
  int handle_ = -1;
};

// A raw file of bytes, created or truncated.
class RawSink final : public Sink {
 public:
  explicit RawSink(std::string name) : name_(std::move(name)) {}
  ~RawSink() override;
  int OpenDestination(uint16_t bits, uint16_t category, uint16_t rate) override;
  int WriteDestination(const void* buffer, uint16_t count) override;
  int FlushDestination() override;
  int CloseDestination() override;

 private:
  int WriteFailed();
  std::string name_;
  int handle_ = -1;
};

// Refuses a destination that is the open source file itself (reported): 0,
// or 1.
int CheckNotSourceFile(const Source& source, const std::string& destinationName);
