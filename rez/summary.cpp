/*
 * Tallies file records by outcome and formats the closing line. Add collects the counts, and Line
 * renders them with the help of Clock and ByteCount, which hold no state. Only written files
 * contribute audio time and bytes, so the speed leaves out files that were skipped, failed or up
 * to date.
 */
#include "rez/summary.h"

#include <cmath>
#include <cstdio>

namespace rez {

void Summary::Add(const FileRecord& record) {
  switch (record.outcome) {
    case Outcome::kWritten:
      ++written_;
      seconds_ += record.seconds;
      bytes_ += record.bytes;
      break;
    case Outcome::kUpToDate:
      ++upToDate_;
      break;
    case Outcome::kSkipped:
      ++skipped_;
      break;
    case Outcome::kFailed:
      ++failed_;
      break;
  }
}

std::string Clock(double seconds) {
  // Written as a negation so that NaN, which fails every comparison, becomes 0 as negative values
  // do.
  if (!(seconds >= 0)) seconds = 0;
  // Rounding comes before splitting so that carries reach the minutes: 59.96 s is 600 tenths and
  // prints as 1:00.0, not 0:60.0.
  const long long tenths = std::llround(seconds * 10);
  const long long h = tenths / 36000;
  const long long m = tenths / 600 % 60;
  const double s = static_cast<double>(tenths % 600) / 10;
  char text[48];
  if (h > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%04.1f", h, m, s);
  } else {
    std::snprintf(text, sizeof text, "%lld:%04.1f", m, s);
  }
  return text;
}

std::string ByteCount(uint64_t bytes) {
  const char* units[] = {"kB", "MB", "GB", "TB"};
  if (bytes < 1000) return std::to_string(bytes) + " B";
  double v = static_cast<double>(bytes) / 1000;
  int unit = 0;
  // 1234567 bytes start as 1234.567 kB and end as 1.2 MB. The limit on unit keeps the index inside
  // the array, so larger values stay in TB.
  while (v >= 1000 && unit < 3) {
    v /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", v, units[unit]);
  return text;
}

std::string Summary::Line(const std::string& program, double elapsedSeconds) const {
  char speed[48] = "";
  // With no time or no audio the text stays empty and the line ends after the clock.
  if (elapsedSeconds > 0 && seconds_ > 0) std::snprintf(speed, sizeof speed, ", %.1fx real time", seconds_ / elapsedSeconds);
  return program + ": " + std::to_string(written_) + " written, " + std::to_string(upToDate_) + " up to date, " +
         std::to_string(skipped_) + " skipped, " + std::to_string(failed_) + " failed; " + Clock(seconds_) +
         " of audio, " + ByteCount(bytes_) + " in " + Clock(elapsedSeconds) + speed;
}

}  // namespace rez
