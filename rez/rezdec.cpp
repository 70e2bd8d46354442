// rezdec: REZ files to PCM, many at once, safely.
#include <memory>

#include "rez/decodefile.h"
#include "rez/frontend.h"
#include "rez/naming.h"
#include "rez/options.h"

// Turns the parsed options into planning rules and hands RunFrontEnd a callback that makes one
// FileDecoding for a task. Without options, EndOfParse supplies the exit status.
int main(int argc, char** argv) {
  const rez::Parsed<rez::DecoderOptions> parsed = rez::ParseDecoderOptions(argc, argv);
  if (!parsed.options) return rez::EndOfParse(parsed);
  const rez::DecoderOptions& options = *parsed.options;
  rez::PlanRules rules = rez::CommonRules(options.common);
  rules.inputExtensions = &rez::RezExtensions();
  rules.outputExtension = options.format.empty() ? "wav" : options.format;
  return rez::RunFrontEnd("rezdec", options.common, rules,
                          [&](const rez::Task& task, rez::ProgressMeter& meter, const std::function<bool()>& stop) {
                            // The returned closure shares ownership, so the decoding outlives this
                            // call and keeps its state from one Next to the following one.
                            auto decoding = std::make_shared<rez::FileDecoding>(task, options, meter, stop);
                            return [decoding] { return decoding->Next(rez::kDecodeBlocksPerPart); };
                          });
}
