/*
 * Gives each outcome the word shown in the manifest; a value outside the enum reads as "failed".
 */
#include "rez/filerecord.h"

namespace rez {

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kWritten:
      return "written";
    case Outcome::kUpToDate:
      return "up to date";
    case Outcome::kSkipped:
      return "skipped";
    case Outcome::kFailed:
      return "failed";
  }
  return "failed";
}

}  // namespace rez
