/*
 * Switches a terminal on standard input to single-key mode and back, and polls it for a key
 * without reading. The saved settings and gSaved link the three mode calls: only a successful
 * KeyboardBegin arms the two restores.
 */
#include "platform/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

bool gIsTerminal = false;
volatile bool gSaved = false;
termios gSavedSettings{};

bool TerminalKeyWaiting() {
  if (!gIsTerminal) return false;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

KeyTestFn gKeyTest = TerminalKeyWaiting;

}  // namespace

void KeyboardBegin() {
  gIsTerminal = ::isatty(STDIN_FILENO) == 1;
  // A second begin must not save again, or the raw mode would replace the user's settings.
  if (!gIsTerminal || gSaved) return;
  if (::tcgetattr(STDIN_FILENO, &gSavedSettings) != 0) return;
  termios raw = gSavedSettings;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW keeps whatever the user typed ahead.
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) gSaved = true;
}

void KeyboardEnd() {
  if (!gSaved) return;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedSettings);
  gSaved = false;
}

void KeyboardRestoreFromSignal() {
  if (gSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedSettings);
}

bool KeyWaiting() { return gKeyTest(); }

void SetKeyTest(KeyTestFn test) { gKeyTest = test ? test : TerminalKeyWaiting; }

}  // namespace platform
