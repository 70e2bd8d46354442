// Stop signals during a run. SIGINT, SIGTERM and SIGHUP only set a flag,
// which the operations test before every block like a waiting key, and
// which ends a wait to open or read a file. A stop signal that comes at
// least a second after the first, while the run is still stopping, ends the
// process at once; one that comes sooner is the same request again (a
// timeout and a kill of the process group deliver it twice at once) and
// changes nothing.
#pragma once

namespace platform {

// Installs the handlers; a run does so before it opens or waits on anything.
void StopSignalsBegin();
// Restores the default behaviour.
void StopSignalsEnd();
// The signal that asked for a stop, or 0.
int StopSignal();
// Clears a recorded stop (tests).
void ClearStopSignal();

}  // namespace platform
