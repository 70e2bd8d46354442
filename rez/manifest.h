// The manifest: one record per input, as CSV (a header line, then one line
// each, quoted where needed) for a name ending in .csv, or as JSON Lines
// (one object each) for .jsonl. Fields without a value are empty in CSV and
// null in JSON. The file appears complete at the end of the run, in place
// of any earlier one.
#pragma once

#include <memory>
#include <string>

#include "rez/atomicoutput.h"
#include "rez/filerecord.h"

namespace rez {

class Manifest {
 public:
  enum class Form { kCsv, kJsonLines };
  // The form a name asks for; false when it ends in neither .csv nor .jsonl.
  static bool FormOf(const std::string& path, Form* form);

  // False with *error set when the file cannot be created.
  bool Open(const std::string& path, std::string* error);
  bool Add(const FileRecord& record);
  // Puts the file in place: false with *error set on failure.
  bool Finish(std::string* error);

  // The record as one CSV line or one JSON object (no line end).
  static std::string CsvHeader();
  static std::string CsvLine(const FileRecord& record);
  static std::string JsonLine(const FileRecord& record);

 private:
  Form form_ = Form::kCsv;
  AtomicOutput file_;
  bool failed_ = false;
};

}  // namespace rez
