// rezenc: recordings to REZ files, many at once, safely.
#include <cstdio>

#include "rez/encodefile.h"
#include "rez/frontend.h"
#include "rez/naming.h"
#include "rez/options.h"

int main(int argc, char** argv) {
  const rez::Parsed<rez::EncoderOptions> parsed = rez::ParseEncoderOptions(argc, argv);
  if (!parsed.options) {
    std::fputs(parsed.text.c_str(), parsed.toStandardOutput ? stdout : stderr);
    return parsed.status;
  }
  const rez::EncoderOptions& options = *parsed.options;
  rez::PlanRules rules;
  rules.inputExtensions = options.rawInput ? &rez::RawSampleExtensions() : &rez::RecordingExtensions();
  rules.outputExtension = options.raw ? "rez" : "dat";
  rules.recursive = options.common.recursive;
  rules.outputFile = options.common.outputFile;
  rules.outputDir = options.common.outputDir;
  rules.force = options.common.force;
  rules.update = options.common.update;
  return rez::RunFrontEnd("rezenc", options.common, rules,
                          [&](const rez::Task& task, rez::ProgressMeter& meter, const std::function<bool()>& stop) {
                            return rez::EncodeFile(task, options, meter, stop);
                          });
}
