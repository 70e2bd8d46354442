// The four operations. Each returns 0 when it ran to its end, 1 after a
// failure (already reported) or a stop.
#pragma once

#include <cstdint>

int Decompress();
int Compress();
int Decimate();
int TestPattern(uint16_t seconds, uint16_t rate);

// Runs the whole program on the arguments; returns the exit status.
int VctoolMain(int argc, char** argv);
