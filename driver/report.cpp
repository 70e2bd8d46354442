#include "driver/report.h"

#include <cerrno>
#include <cstring>

namespace {

bool gErrorReported = false;
int gStdoutError = 0;  // why standard output failed first, -1 for no reason given
bool gQuietNotes = false;
std::FILE* gConsole = nullptr;  // nullptr: standard output
std::string gSource;
std::string gDestination;

// The template with its fields filled in, in one pass, so that a name that
// looks like a field stays as it is.
std::string Fill(const char* pattern, const std::string& reason, const std::string& file) {
  const struct {
    const char* field;
    const std::string& value;
  } fields[] = {{"{reason}", reason}, {"{source}", gSource}, {"{destination}", gDestination}, {"{file}", file}};
  std::string text;
  for (const char* p = pattern; *p != '\0';) {
    bool filled = false;
    for (const auto& f : fields) {
      const size_t n = std::strlen(f.field);
      if (std::strncmp(p, f.field, n) == 0) {
        text += f.value;
        p += n;
        filled = true;
        break;
      }
    }
    if (!filled) text += *p++;
  }
  return text;
}

std::string DefaultReason(const ErrorSite& site, int code) {
  switch (site.code) {
    case CodeKind::kSystem: return code != 0 ? SystemReason(code) : "the system gave no reason";
    case CodeKind::kVoice: return StatusText(static_cast<uint16_t>(code));
    case CodeKind::kNone: break;
  }
  return "no reason is known";
}

}  // namespace

std::FILE* Console() { return gConsole != nullptr ? gConsole : stdout; }

void SetConsole(std::FILE* stream) { gConsole = stream; }

void SetReportFiles(const std::string& source, const std::string& destination) {
  gSource = source;
  gDestination = destination;
}

int ReportError(uint16_t line, int code, const char* message) {
  const int16_t shown = static_cast<int16_t>(code);
  if (shown != 0) {
    std::fprintf(Console(), "Error -- %s, Module: %s, Line: %u, Code: %d\n", message, "vctool", line, shown);
  } else {
    std::fprintf(Console(), "Error -- %s, Module: %s, Line: %u\n", message, "vctool", line);
  }
  gErrorReported = true;
  return 1;
}

int ReportError(const ErrorSite& site, int code, const std::string& reason, const std::string& file) {
  ReportError(site.line, code, site.message);
  Warn(Fill(site.explanation, reason.empty() ? DefaultReason(site, code) : reason, file));
  return 1;
}

std::string StatusText(uint16_t status) {
  for (const StatusMeaning& m : kVoiceStatusMeanings) {
    if (m.status == status) return m.meaning;
  }
  return "the RIFF library failed with status " + std::to_string(status);
}

std::string SystemReason(int error) {
  // A name that ends with a slash is a folder's even when none exists yet.
  if (error == EISDIR) return "it is a folder";
  return std::strerror(error);
}

std::string VoiceReason(uint16_t status, int systemError) {
  return systemError != 0 ? SystemReason(systemError) : StatusText(status);
}

int FlushStandardOutput() {
  errno = 0;
  if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && gStdoutError == 0) gStdoutError = errno != 0 ? errno : -1;
  return gStdoutError;
}

void Warn(const std::string& text) {
  // Each explanation comes after the line it explains, also when both
  // streams go to the same place.
  if (Console() == stdout) {
    FlushStandardOutput();
  } else {
    std::fflush(Console());
  }
  std::fprintf(stderr, "vctool: %s\n", text.c_str());
}

void Note(const std::string& text) {
  if (!gQuietNotes) Warn(text);
}

void SetQuietNotes(bool quiet) { gQuietNotes = quiet; }

bool ErrorReported() { return gErrorReported; }

void ResetErrorReport() {
  gErrorReported = false;
  gStdoutError = 0;
  gQuietNotes = false;
  gConsole = nullptr;
  gSource.clear();
  gDestination.clear();
}
