#include "driver/debugtrace.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/report.h"
#include "platform/file.h"

namespace {

struct DebugSlot {
  const char* name;  // the slot's trace file
  int handle;        // open trace file, or -1
  int16_t value;     // last value stored
  uint16_t updated;  // set by UPDATEVAR, never cleared
};

// Never opened by this program: the slots serve the public trace interface.
DebugSlot debug[kDebugSlots] = {
    {"iqdelta.dbg", -1, 0, 0}, {"iqlevel.dbg", -1, 0, 0}, {"iqout.dbg", -1, 0, 0},   {"apfzb0.dbg", -1, 0, 0},
    {"dcdppz1.dbg", -1, 0, 0}, {"dcdppz2.dbg", -1, 0, 0}, {"dcdzpz1.dbg", -1, 0, 0}, {"dcdzpz6.dbg", -1, 0, 0},
    {"dcdsga1.dbg", -1, 0, 0}, {"dcdsga2.dbg", -1, 0, 0}, {"dcdsgb1.dbg", -1, 0, 0}, {"dcdsgb6.dbg", -1, 0, 0},
};

}  // namespace

void UPDATEVAR(int16_t slot, int16_t value) {
  if (slot < 0 || slot >= kDebugSlots) return;
  debug[slot].value = value;
  debug[slot].updated = 1;
}

void WRITEDEBUG() {
  for (DebugSlot& slot : debug) {
    if (!slot.updated) continue;
    const uint16_t v = static_cast<uint16_t>(slot.value);
    const unsigned char bytes[2] = {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>(v >> 8)};
    // A trace file that was never opened counts as a bad handle.
    const platform::IoResult written = slot.handle >= 0 ? platform::FileWrite(slot.handle, bytes, 2)
                                                        : platform::IoResult{0, 9};
    if (written.count != 2) {
      const int error = written.error;
      char StrBuf[40];
      std::snprintf(StrBuf, sizeof StrBuf, "%s%s", site::kTraceWrite.message, slot.name);
      ErrorSite named = site::kTraceWrite;
      named.message = StrBuf;
      ReportError(named, error, {}, slot.name);
      std::fflush(Console());
      std::exit(1);
    }
  }
}

void CloseDebugFiles() {
  for (DebugSlot& slot : debug) {
    if (slot.handle >= 0) {
      platform::FileClose(slot.handle);
      slot.handle = -1;
    }
  }
}
