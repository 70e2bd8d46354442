// Debug trace slots: twelve named values that can be traced into files.
// Nothing in this program opens the trace files or calls UPDATEVAR and
// WRITEDEBUG; they stay as the program's public trace interface, kept and
// tested (tests/driver_frame_test.cpp).
#pragma once

#include <cstdint>

inline constexpr int kDebugSlots = 12;

// Stores value into slot 0..11 and marks it updated.
void UPDATEVAR(int16_t slot, int16_t value);
// Writes every updated slot's value (two bytes, low first) to its file; a
// failed write prints line 862 and ends the program with status 1.
void WRITEDEBUG();
// Closes every trace file that is open.
void CloseDebugFiles();
