// Where rezdec's samples go: a mono 16-bit WAV file made here, byte for byte
// as the classic tool writes one (a 44-byte header, the sizes filled in at
// the end), or any other container libsndfile writes, onto the temporary
// file of an AtomicOutput.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rez/atomicoutput.h"

struct sf_private_tag;

namespace rez {

// The output formats rezdec writes, by name and extension.
const std::vector<std::string>& DecoderFormats();

class PcmOutput {
 public:
  ~PcmOutput();
  // format is one of DecoderFormats(). False with Error() set on failure.
  bool Open(AtomicOutput& out, const std::string& format, int rate);
  bool Write(const int16_t* samples, size_t count);
  // Completes the container (sizes, the encoder's last frames); the caller
  // then commits the AtomicOutput.
  bool Finish();
  uint64_t Bytes() const;
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& why);
  AtomicOutput* out_ = nullptr;
  bool ownWav_ = false;
  bool raw_ = false;
  int rate_ = 0;
  sf_private_tag* file_ = nullptr;
  uint64_t dataBytes_ = 0;
  std::string error_;
};

}  // namespace rez
