// The RIFF side of the driver: the check of the source, and the source and
// destination as RIFF voice files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "driver/errorsites.h"
#include "driver/settings.h"
#include "driver/streams.h"
#include "riff/rifrpcm.h"

// Known compression id texts, ended by the empty text; entry 0 is written
// into every new voice file.
extern const char* const CompressionIdStr[3];

// Whether the operation can process what a RIFF source holds: compressed
// data of this codec for decompress, mono 8- or 16-bit PCM for the others.
bool FitsOperation(int16_t operation, const VoiceFile& voice);

// A RIFF voice file opened by the source check, positioned at its data.
class VoiceSource final : public Source {
 public:
  ~VoiceSource() override;
  // Reads the header of a voice file already open at handle (the source
  // check's, its look-ahead in the buffer), which the source owns once that
  // succeeded; after a failure the handle stays the caller's. name is the
  // source as warnings name it. The library's status, and in *error the
  // system's error number of a failure.
  uint16_t AttachFile(int handle, bool standardInput, std::string name, int* error);
  const VoiceFile& voice() const { return voice_; }

  int OpenSource() override { return 0; }  // the check opened it
  ReadResult ReadSource(void* buffer, size_t count) override;
  int CloseSource() override;
  // Closes the file after the check refused it: the library's status, and
  // in *error the system's error number of a failure.
  uint16_t Refuse(int* error);
  int Handle() const override { return open_ ? voice_.Handle : -1; }
  bool UsesStandardInput() const override { return standardInput_; }

 private:
  void WarnIfCutShort();
  VoiceFile voice_{};
  bool open_ = false;
  bool standardInput_ = false;
  std::string name_;          // as the warnings name it
  bool warnedShort_ = false;  // the warning of a cut file is given once
};

// A RIFF voice file created for the operation's samples or words; on
// standard output when that is a file it can seek in.
class VoiceSink final : public Sink {
 public:
  explicit VoiceSink(std::string name) : name_(std::move(name)), standardOutput_(IsStandardOutput(name_)) {}
  ~VoiceSink() override;
  int OpenDestination(uint16_t bits, uint16_t category, uint16_t rate) override;
  int WriteDestination(const void* buffer, size_t count) override;
  int FlushDestination() override;
  int CloseDestination() override;

 private:
  int WriteFailed(int error);
  std::string name_;
  bool standardOutput_;
  VoiceFile voice_{};
  bool open_ = false;
};

// Opens the source once, into raw, and tells from its first bytes (the
// look-ahead, filled until full or until the source ends) whether it is a
// RIFF voice file, the same way for a file and for a stream. A voice file is
// handed on to source, read from then on through raw's handle and buffer,
// and judged against the operation. The facts of the source, or nullopt:
// stop (the error is printed and explained). Warns of a source whose rate
// the operation does not take, and of a raw one named like a WAV file. A
// source that cannot be opened is left to the operation's own open; the
// test pattern, which reads no source, does not look into a stream.
std::optional<SourceFacts> CheckRIFFSource(const Settings& settings, VoiceSource& source, RawSource& raw);
