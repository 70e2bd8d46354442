// A RIFF WAVE file whose sizes its length cannot hold: the 0xFFFFFFFF a
// writer leaves when it cannot seek back to fill them in, or a data chunk
// that runs past the end of a file cut short. The voice-file reader refuses
// such a file as one without its chunks; this tells people what is wrong.
#pragma once

#include <cstdint>
#include <string>

struct SizeTrouble {
  std::string text;            // "its sizes are 0xFFFFFFFF, ...", empty when the sizes fit
  bool compressed = false;     // its format chunk declares compressed data (category 2)
};

// Reads the file at handle from its start (the position is left anywhere):
// what its sizes say that its length (in bytes) cannot hold.
SizeTrouble FindSizeTrouble(int handle, int64_t length);
// The same for the file open at handle, whose length it asks the system
// for; nothing for one that is no regular file.
SizeTrouble FindSizeTrouble(int handle);
