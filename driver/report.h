// The one error printer of the driver.
#pragma once

#include <cstdint>

#include "driver/errorsites.h"

// Prints "Error -- <message>, Module: vctool, Line: <line>[, Code: <code>]"
// and returns 1. The code is printed as a signed 16-bit number; a code of 0
// leaves the ", Code" part out.
int ReportError(uint16_t line, int code, const char* message);
int ReportError(const ErrorSite& site, int code = 0);

// True once any error line has been printed since the last reset.
bool ErrorReported();
// Forgets the lines printed so far (a new run in the same process).
void ResetErrorReport();
