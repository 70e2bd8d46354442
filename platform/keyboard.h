// The non-blocking key test of the operations.
//
// A key is waiting only when standard input is a terminal and a byte is
// ready on it. While an operation runs the terminal is in non-canonical,
// no-echo mode so that a single key press is seen without Enter; the key is
// never read, so it reaches the shell afterwards.
#pragma once

namespace platform {

// Puts a terminal on standard input into single-key mode; no-op otherwise.
void KeyboardBegin();
// Restores the terminal settings saved by KeyboardBegin, keeping pending input.
void KeyboardEnd();
// KeyboardEnd for a signal handler: only async-signal-safe calls.
void KeyboardRestoreFromSignal();
// True when a key is waiting; never blocks, never reads.
bool KeyWaiting();

// Replaces the key test (nullptr restores the terminal one); for tests.
using KeyTestFn = bool (*)();
void SetKeyTest(KeyTestFn test);

}  // namespace platform
