// Stopping on SIGINT, SIGTERM and SIGHUP. The first signal only records
// itself: every job tests it before each block, abandons its output and
// ends, and the program exits with 128 + the signal's number. A second
// signal ends the process at once, after removing every temporary output
// still registered, so that no partial file stays behind either way.
#pragma once

#include <string>

namespace rez {

void InstallStopSignals();
// The signal that asked for a stop, or 0.
int StopSignal();

// Temporary files the second signal removes. A slot holds a copy of the
// path, so that the handler needs no allocation; Register returns it, or -1
// when all are taken (the file then simply is not removed by the handler).
int RegisterTemporary(const std::string& path);
void UnregisterTemporary(int slot);

}  // namespace rez
