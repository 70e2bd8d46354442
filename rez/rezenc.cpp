// rezenc: recordings to REZ files, many at once, safely.
#include <memory>

#include "rez/encoderinput.h"
#include "rez/encodefile.h"
#include "rez/frontend.h"
#include "rez/naming.h"
#include "rez/options.h"

// Turns the parsed options into planning rules and hands RunFrontEnd a callback that makes one
// FileEncoding for a task. LoadLibraries is passed uncalled, so main itself loads nothing.
int main(int argc, char** argv) {
  const rez::Parsed<rez::EncoderOptions> parsed = rez::ParseEncoderOptions(argc, argv);
  if (!parsed.options) return rez::EndOfParse(parsed);
  const rez::EncoderOptions& options = *parsed.options;
  rez::PlanRules rules = rez::CommonRules(options.common);
  // rawInput selects the extensions looked for, while raw below selects the output's extension;
  // neither depends on the other.
  rules.inputExtensions = options.rawInput ? &rez::RawSampleExtensions() : &rez::RecordingExtensions();
  rules.outputExtension = options.raw ? "rez" : "dat";
  return rez::RunFrontEnd("rezenc", options.common, rules,
                          [&](const rez::Task& task, rez::ProgressMeter& meter, const std::function<bool()>& stop) {
                            // Shared ownership carries the encoding's state across the separate
                            // calls of Next.
                            auto encoding = std::make_shared<rez::FileEncoding>(task, options, meter, stop);
                            return [encoding] { return encoding->Next(rez::kBlocksPerPart); };
                          },
                          rez::EncoderInput::LoadLibraries);
}
