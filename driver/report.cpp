#include "driver/report.h"

#include <cstdio>

namespace {

bool gErrorReported = false;

}  // namespace

int ReportError(uint16_t line, int code, const char* message) {
  const int16_t shown = static_cast<int16_t>(code);
  if (shown != 0) {
    std::printf("Error -- %s, Module: %s, Line: %u, Code: %d\n", message, "vctool", line, shown);
  } else {
    std::printf("Error -- %s, Module: %s, Line: %u\n", message, "vctool", line);
  }
  gErrorReported = true;
  return 1;
}

int ReportError(const ErrorSite& site, int code) { return ReportError(site.line, code, site.message); }

bool ErrorReported() { return gErrorReported; }

void ResetErrorReport() { gErrorReported = false; }
