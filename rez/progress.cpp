/*
 * Composes the progress text and keeps it on one terminal line. Draw passes the meter's totals to
 * Text, prints the result and sets shown_, which Clear checks so that it erases only a line that
 * is there. Text touches no object state.
 */
#include "rez/progress.h"

#include <cstdio>

#include "rez/summary.h"

namespace rez {

std::string ProgressLine::Text(const std::string& program, size_t filesDone, size_t totalFiles, double audioSeconds,
                               uint64_t bytesDone, uint64_t totalBytes, double elapsedSeconds) {
  std::string text = program + ": " + std::to_string(filesDone) + "/" + std::to_string(totalFiles) + " files, " +
                     Clock(audioSeconds) + " of audio";
  // No speed is shown for the first 50 ms, where so small a divisor would make it jump about.
  if (elapsedSeconds > 0.05 && audioSeconds > 0) {
    char speed[32];
    std::snprintf(speed, sizeof speed, ", %.1fx real time", audioSeconds / elapsedSeconds);
    text += speed;
  }
  // Assumes a steady byte rate: 25 of 100 bytes in 10 s leave 10 * 75 / 25 = 30 s. The last
  // condition keeps the unsigned subtraction from wrapping.
  if (bytesDone > 0 && totalBytes > 0 && bytesDone <= totalBytes) {
    const double left = elapsedSeconds * static_cast<double>(totalBytes - bytesDone) / static_cast<double>(bytesDone);
    text += ", " + Clock(left) + " left";
  }
  return text;
}

void ProgressLine::Draw(size_t filesDone, const ProgressMeter& meter, double elapsedSeconds) {
  if (!enabled_) return;
  const std::string text = Text(program_, filesDone, totalFiles_, static_cast<double>(meter.AudioMs()) / 1000,
                                meter.InputBytes(), totalBytes_, elapsedSeconds);
  // The escape sequence erases to the end of the line, or the tail of a longer previous text would
  // remain.
  std::fprintf(stream_, "\r%s\x1b[K", text.c_str());
  std::fflush(stream_);
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!enabled_ || !shown_) return;
  std::fputs("\r\x1b[K", stream_);
  std::fflush(stream_);
  shown_ = false;
}

}  // namespace rez
