// The source and the destination of an operation, as two small interfaces,
// and their raw-file forms. Which form a run uses is chosen once, after the
// RIFF source check; the operations never ask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/file.h"

// Whether a name is, or is the same file as, standard input or output: "-",
// the system's names for them, or a path to the file the stream is.
bool IsStandardInput(const std::string& name);
bool IsStandardOutput(const std::string& name);
// Whether a source is a stream that must be looked into through its buffer,
// since reading it consumes it: standard input, a pipe, a device.
bool IsStreamSource(const std::string& name);
// A buffered handle of 3 or more on the same file as standard input (fd 0)
// or output (fd 1).
platform::OpenResult OpenStandardStream(int fd, unsigned flags);
// Whether a call failed with error because a stop signal ended its wait (an
// open or a read of a fifo): that is the stop, not a failure to report.
bool InterruptedByStop(int error);

// What a read of a source gives: its bytes, and whether it failed.
struct ReadResult {
  size_t count = 0;
  bool failed = false;
};

class Source {
 public:
  virtual ~Source() = default;
  // Makes the source ready for reading: 0, or 1 after a reported failure.
  virtual int OpenSource() = 0;
  // Reads up to count bytes. Fewer come only at the end of the source or
  // after a failure, which failed tells (reported unless it was a stop
  // signal).
  virtual ReadResult ReadSource(void* buffer, size_t count) = 0;
  // Closes the source if it is open: 0, or 1 after a reported failure.
  virtual int CloseSource() = 0;
  // The open file's handle, or -1.
  virtual int Handle() const = 0;
  // Whether the source is read from standard input (which then is no
  // keyboard to watch).
  virtual bool UsesStandardInput() const { return false; }
  // The play time of the audio read so far, when the source knows it better
  // than the operation's count of samples.
  virtual std::optional<int64_t> PlayTimeMs() const { return std::nullopt; }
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
  virtual int WriteDestination(const void* buffer, size_t count) = 0;
  // Makes everything written so far reach the file; fails like
  // WriteDestination.
  virtual int FlushDestination() = 0;
  // Flushes and closes the destination if it is open: 0, or 1 after a
  // reported failure.
  virtual int CloseDestination() = 0;
};

// A raw file of bytes, read from the start, or standard input.
class RawSource final : public Source {
 public:
  explicit RawSource(std::string name);
  ~RawSource() override;
  // Opens a stream source ahead of the operation, without reporting a
  // failure: the handle, or -1. OpenSource then finds it open.
  int OpenEarly();
  // Gives the open handle up (to a voice file that reads it from now on).
  int Release();
  // Closes a handle opened early without reporting; the source is then as
  // if never opened.
  void CloseQuietly();
  int OpenSource() override;
  ReadResult ReadSource(void* buffer, size_t count) override;
  int CloseSource() override;
  int Handle() const override { return handle_; }
  bool UsesStandardInput() const override { return standardInput_; }
  // Whether the source is a stream (IsStreamSource), or names a folder.
  bool IsStream() const { return stream_; }
  bool IsFolder() const { return folder_; }

 private:
  platform::OpenResult Open();
  std::string name_;
  bool standardInput_;
  bool stream_;
  bool folder_;
  int handle_ = -1;
  int openError_ = 0;  // why the open ahead of the operation failed; its open reports it
};

// A raw file of bytes, created or truncated, or standard output.
class RawSink final : public Sink {
 public:
  explicit RawSink(std::string name) : name_(std::move(name)), standardOutput_(IsStandardOutput(name_)) {}
  ~RawSink() override;
  int OpenDestination(uint16_t bits, uint16_t category, uint16_t rate) override;
  int WriteDestination(const void* buffer, size_t count) override;
  int FlushDestination() override;
  int CloseDestination() override;

 private:
  int WriteFailed(int error);
  std::string name_;
  bool standardOutput_;
  int handle_ = -1;
};

// Whether a RIFF destination can be written: its sizes are filled in at the
// start once the rest is written, which a pipe, a socket, a terminal or a
// file opened for appending does not allow. nullopt when it can, else why
// not. Opens nothing that would block, and writes nothing.
std::optional<std::string> WhyNotSeekable(const std::string& destinationName);

// Refuses a destination that is the open source file itself (reported): 0,
// or 1.
int CheckNotSourceFile(const Source& source, const std::string& destinationName);
