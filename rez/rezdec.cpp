// rezdec: REZ files to PCM, many at once, safely.
#include <cstdio>

#include "rez/decodefile.h"
#include "rez/frontend.h"
#include "rez/naming.h"
#include "rez/options.h"

int main(int argc, char** argv) {
  const rez::Parsed<rez::DecoderOptions> parsed = rez::ParseDecoderOptions(argc, argv);
  if (!parsed.options) {
    std::fputs(parsed.text.c_str(), parsed.toStandardOutput ? stdout : stderr);
    return parsed.status;
  }
  const rez::DecoderOptions& options = *parsed.options;
  rez::PlanRules rules;
  rules.inputExtensions = &rez::RezExtensions();
  rules.outputExtension = options.format.empty() ? "wav" : options.format;
  rules.recursive = options.common.recursive;
  rules.outputFile = options.common.outputFile;
  rules.outputDir = options.common.outputDir;
  rules.force = options.common.force;
  rules.update = options.common.update;
  return rez::RunFrontEnd("rezdec", options.common, rules,
                          [&](const rez::Task& task, rez::ProgressMeter& meter, const std::function<bool()>& stop) {
                            return rez::DecodeFile(task, options, meter, stop);
                          });
}
