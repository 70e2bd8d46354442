// Stop signals during an operation. SIGINT, SIGTERM and SIGHUP only set a
// flag, which the operations test before every block like a waiting key; a
// second signal of the same kind while stopping ends the process at once.
#pragma once

namespace platform {

// Installs the handlers for the length of an operation.
void StopSignalsBegin();
// Restores the default behaviour.
void StopSignalsEnd();
// The signal that asked for a stop, or 0.
int StopSignal();
// Clears a recorded stop (tests).
void ClearStopSignal();

}  // namespace platform
