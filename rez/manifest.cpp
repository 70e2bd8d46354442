/*
 * Writes one row per file record, as CSV or as JSON lines, into an output that appears only when
 * committed. Open settles the form from the path and must come first, Add appends rows, and Finish
 * commits. The first failed write is remembered in failed_: later rows are then dropped and Finish
 * reports the error instead of committing.
 */
#include "rez/manifest.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "rez/naming.h"

namespace rez {

namespace {

std::string Number(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// An absent or infinite measurement becomes an empty field, so that a column of numbers holds
// nothing but numbers.
std::string Optional(const std::optional<double>& v) { return v && std::isfinite(*v) ? Number(*v, 2) : ""; }

// Quotes only where a comma, quote or line break requires it, doubling inner quotes: say "hi", now
// becomes "say ""hi"", now".
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// Rounded as the CSV shows it, so that both forms carry the same values.
double Rounded(double v, int decimals) { return std::stod(Number(v, decimals)); }

std::string Joined(const std::vector<std::string>& warnings) {
  std::string all;
  for (const std::string& w : warnings) all += (all.empty() ? "" : "; ") + w;
  return all;
}

}  // namespace

bool Manifest::FormOf(const std::string& path, Form* form) {
  if (HasExtension(path, {"csv"})) {
    *form = Form::kCsv;
    return true;
  }
  if (HasExtension(path, {"jsonl"})) {
    *form = Form::kJsonLines;
    return true;
  }
  return false;
}

// The names must keep the order of the fields in CsvLine, which are matched to them by position
// alone; JsonLine uses the same names as keys.
std::string Manifest::CsvHeader() {
  return "input,output,status,reason,format,channels,rate,duration,samples,clipped,bits,bytes,output_rate,snr,"
         "segmental_snr,level_before,level_after,warnings";
}

std::string Manifest::CsvLine(const FileRecord& r) {
  // An empty format means that the source's facts were never filled in. Their zero defaults would
  // look like real values, so these columns stay empty.
  const bool facts = !r.format.empty();
  std::vector<std::string> f = {
      CsvField(r.input),
      CsvField(r.output),
      CsvField(OutcomeName(r.outcome)),
      CsvField(r.reason),
      CsvField(r.format),
      facts ? std::to_string(r.channels) : "",
      facts ? std::to_string(r.rate) : "",
      facts ? Number(r.seconds, 3) : "",
      facts ? std::to_string(r.samples) : "",
      facts ? std::to_string(r.clipped) : "",
      r.bits != 0 ? std::to_string(r.bits) : "",
      r.outcome == Outcome::kWritten ? std::to_string(r.bytes) : "",
      r.outputRate != 0 ? std::to_string(r.outputRate) : "",
      Optional(r.snr),
      Optional(r.segSnr),
      Optional(r.levelBefore),
      Optional(r.levelAfter),
      CsvField(Joined(r.warnings)),
  };
  std::string line;
  for (size_t i = 0; i < f.size(); ++i) line += (i ? "," : "") + f[i];
  return line;
}

std::string Manifest::JsonLine(const FileRecord& r) {
  using json = nlohmann::ordered_json;  // the fields in the order of the CSV columns
  const bool facts = !r.format.empty();
  auto optional = [](const std::optional<double>& v) -> json {
    // Infinity and NaN have no JSON form, so they become null, as an absent value does.
    return v && std::isfinite(*v) ? json(Rounded(*v, 2)) : json(nullptr);
  };
  json j;
  j["input"] = r.input;
  j["output"] = r.output;
  j["status"] = OutcomeName(r.outcome);
  j["reason"] = r.reason.empty() ? json(nullptr) : json(r.reason);
  j["format"] = facts ? json(r.format) : json(nullptr);
  j["channels"] = facts ? json(r.channels) : json(nullptr);
  j["rate"] = facts ? json(r.rate) : json(nullptr);
  j["duration"] = facts ? json(Rounded(r.seconds, 3)) : json(nullptr);
  j["samples"] = facts ? json(r.samples) : json(nullptr);
  j["clipped"] = facts ? json(r.clipped) : json(nullptr);
  j["bits"] = r.bits != 0 ? json(r.bits) : json(nullptr);
  j["bytes"] = r.outcome == Outcome::kWritten ? json(r.bytes) : json(nullptr);
  j["output_rate"] = r.outputRate != 0 ? json(r.outputRate) : json(nullptr);
  j["snr"] = optional(r.snr);
  j["segmental_snr"] = optional(r.segSnr);
  j["level_before"] = optional(r.levelBefore);
  j["level_after"] = optional(r.levelAfter);
  // A list here, where the CSV joins the warnings with "; " into one field.
  j["warnings"] = r.warnings;
  // Names may hold bytes that are not UTF-8: they are replaced, not refused.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool Manifest::Open(const std::string& path, std::string* error) {
  // Checked before the file is opened, so that a wrong extension leaves nothing behind.
  if (!FormOf(path, &form_)) {
    *error = "the manifest '" + path + "' must end in .csv or .jsonl";
    return false;
  }
  if (!file_.Open(path, true)) {
    *error = file_.Error();
    return false;
  }
  if (form_ == Form::kCsv) {
    const std::string header = CsvHeader() + "\n";
    failed_ = !file_.Write(header.data(), header.size());
  }
  // On failure the comma expression first stores the error, then yields false; JSON lines have no
  // header to write and so always succeed at this point.
  return !failed_ || (*error = file_.Error(), false);
}

bool Manifest::Add(const FileRecord& record) {
  if (failed_) return false;
  const std::string line = (form_ == Form::kCsv ? CsvLine(record) : JsonLine(record)) + "\n";
  failed_ = !file_.Write(line.data(), line.size());
  return !failed_;
}

bool Manifest::Finish(std::string* error) {
  // After a failed write the commit is not even tried, so a manifest with rows lost never takes
  // the final name.
  if (failed_ || !file_.Commit()) {
    *error = file_.Error();
    return false;
  }
  return true;
}

}  // namespace rez
