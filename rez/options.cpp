/*
 * Turns each program's arguments into an options struct, or into a text and an exit status. Each
 * Parse function binds a local struct to a CLI11 parser and hands both to Run, which screens the
 * raw words, parses, and copies the filled struct into the result. What CLI11 cannot check, such
 * as options that contradict each other, is tested afterwards on that copy, and Refuse turns it
 * into an error.
 */
#include "rez/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "codec/depths.h"
#include "rez/pcmoutput.h"
#include "rez/rezfile.h"
#include "vctool/version.h"

namespace rez {

namespace {

constexpr int kUsageStatus = 2;

const char kEncoderAbout[] =
    "Encode recordings as REZ files (3 bits per sample, 7200 Hz), each beside its source or in -O DIR.\n"
    "Any format libsndfile reads is mixed to mono and resampled to 7200 Hz. An existing output is never\n"
    "replaced without -f.";
const char kDecoderAbout[] =
    "Decode REZ files to 16-bit WAV (or another format), each beside its source or in -O DIR.\n"
    "An existing output is never replaced without -f.";

// The version flag and the options both programs take.
void AddCommon(CLI::App& app, CommonOptions& o) {
  // The parser keeps references to the fields of o, so o must outlive the parse.
  app.set_version_flag("--version", VCTOOL_VERSION_STRING);
  app.add_option("inputs", o.inputs, "Files to read ('-': standard input), or folders with -r")->required();
  app.add_flag("-r,--recursive", o.recursive, "Walk the folders given for the files they hold");
  app.add_option("-o,--output", o.outputFile, "The output of a single input ('-': standard output)");
  app.add_option("-O,--output-dir", o.outputDir, "The folder for the outputs, created if missing; mirrors -r folders");
  app.add_flag("-f,--force", o.force, "Replace existing outputs");
  app.add_flag("-u,--update", o.update, "Skip inputs whose output is as new; replace older outputs");
  // The range shuts out an explicit 0, which stays the mark for "not given".
  app.add_option("-j,--jobs", o.jobs, "Files processed at once (default: the online processors)")
      ->check(CLI::Range(1u, 4096u));
  app.add_flag("-q,--quiet", o.quiet, "Print nothing but errors");
  app.add_option("--manifest", o.manifest, "Write one record per input, as CSV (.csv) or JSON Lines (.jsonl)");
}

// The codec's depths, for the options that choose one.
std::vector<int> Depths() {
  // Help texts, checks and error messages all draw on this table, so they cannot disagree about
  // the depths.
  std::vector<int> depths;
  for (const BitDepth& d : kBitDepths) depths.push_back(d.bits);
  return depths;
}

// "2, 3 or 4", with prefix before each.
std::string DepthList(const std::string& prefix) {
  const std::vector<int> depths = Depths();
  std::string list;
  for (size_t i = 0; i < depths.size(); ++i) {
    if (i > 0) list += i + 1 == depths.size() ? " or " : ", ";
    list += prefix + std::to_string(depths[i]);
  }
  return list;
}

// --bits N, checked against the codec's depths.
void AddBits(CLI::App& app, int& bits, const std::string& what) {
  app.add_option("--bits", bits, what + ": " + DepthList(""))->check(CLI::IsMember(Depths()));
}

// Edit distance (insertions, deletions, substitutions) kept in a single row: after round i, row[j]
// is the cost of turning the first i characters of a into the first j of b. "--forse" to "--force"
// costs 1.
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] is the next column's diagonal, so it is saved before being overwritten.
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

std::vector<std::string> LongNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// A long option's name that word (without any "=value") is a likely typo of.
std::string Suggestion(const CLI::App& app, std::string word) {
  word = word.substr(0, word.find('='));
  std::string best;
  size_t bestDistance = 3;  // at most two edits away
  for (const std::string& name : LongNames(app)) {
    const size_t d = Distance(word, name);
    // Strictly less, so on a tie the option registered first wins, and an empty result means that
    // no name was near enough.
    if (d < bestDistance) {
      bestDistance = d;
      best = name;
    }
  }
  return best;
}

// A command line that parsed but cannot be carried out.
template <typename Options>
void Refuse(Parsed<Options>& parsed, const std::string& program, const std::string& message) {
  // Destroys the options, so a reference into them must not be used after this call.
  parsed.options.reset();
  parsed.text = program + ": " + message + "\n";
  parsed.status = kUsageStatus;
}

// The options argument must be the very struct the app's options are bound to: it is passed by
// reference and read only after the parse has filled it. All options must be registered before the
// call, since the long names are collected at its start.
template <typename Options>
Parsed<Options> Run(CLI::App& app, const std::string& program, int argc, const char* const* argv, const Options& options) {
  Parsed<Options> parsed;
  auto usageError = [&](const std::string& message) {
    parsed.text = program + ": " + message + "\n" + "Try '" + program + " --help' for more information.\n";
    parsed.status = kUsageStatus;
    return parsed;
  };
  // "-quiet" would be taken for -q -u -i ...: a single-dash spelling of a
  // long option is refused before the parse sees it.
  const std::vector<std::string> longNames = LongNames(app);
  // Words meant as values are screened too, so "--level -26" is refused here and has to be written
  // --level=-26. A plain "-3" has only two characters and passes.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    // "-40" would be read as -4 and a file named "-0".
    if (arg.size() > 2 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9') {
      return usageError("'" + arg + "' is not an option: the bits are " + DepthList("-") +
                        ", and a level is given as --trim=DB");
    }
    if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-') {
      // One more dash makes the long spelling: "-trim=-40" is looked up as "--trim". Grouped short
      // flags such as "-rf" pass, because no long option is called "--rf".
      const std::string asLong = "-" + arg.substr(0, arg.find('='));
      if (std::find(longNames.begin(), longNames.end(), asLong) != longNames.end()) {
        return usageError("'" + arg + "' is not an option; did you mean '-" + arg + "'?");
      }
    }
  }
  try {
    std::vector<std::string> args;
    // CLI11 takes the words of a vector from its back, so they go in reversed; the program name is
    // left out.
    for (int i = argc - 1; i >= 1; --i) args.emplace_back(argv[i]);
    app.parse(args);
  } catch (const CLI::CallForHelp&) {
    // Help, version and unknown-word exceptions all derive from ParseError, so their handlers must
    // stand before the general one. Status keeps its 0 here.
    parsed.text = app.help();
    parsed.toStandardOutput = true;
    return parsed;
  } catch (const CLI::CallForVersion&) {
    parsed.text = program + " " + VCTOOL_VERSION_STRING + "\n";
    parsed.toStandardOutput = true;
    return parsed;
  } catch (const CLI::ExtrasError& e) {
    std::string message = e.what();
    for (const std::string& extra : app.remaining()) {
      // Only the first unknown long option is considered for a hint, whether or not one is found.
      if (extra.rfind("--", 0) == 0 && extra.size() > 2) {
        const std::string hint = Suggestion(app, extra);
        if (!hint.empty()) message += "; did you mean '" + hint + "'?";
        break;
      }
    }
    return usageError(message);
  } catch (const CLI::ParseError& e) {
    return usageError(e.what());
  }
  // Set on this path alone, so callers can take an empty options field as "print the text and
  // leave".
  parsed.options = options;
  return parsed;
}

}  // namespace

Parsed<EncoderOptions> ParseEncoderOptions(int argc, const char* const* argv) {
  EncoderOptions o;
  CLI::App app{kEncoderAbout, "rezenc"};
  AddCommon(app, o.common);
  for (const BitDepth& d : kBitDepths) {
    const int bits = d.bits;
    // At 7200 Hz, 3 bits make 7200 * 3 / 8 = 2700 bytes a second. Nothing is parsed yet, so o.bits
    // still holds the default that the text marks.
    const std::string text = std::to_string(bits) + " bits per sample (" + std::to_string(kCodecRate * bits / 8) +
                             " bytes a second)" + (bits == o.bits ? ", the default" : "");
    app.add_flag_callback("-" + std::to_string(bits), [&o, bits] { o.bits = bits; }, text);
  }
  AddBits(app, o.bits, "Bits per sample");
  app.add_flag("--raw", o.raw, "Write bare REZ words (.rez) instead of an REZ RIFF file (.dat)");
  app.add_flag("--raw-input", o.rawInput, "The inputs are headerless 16-bit samples at 7200 Hz");
  std::string endian = "little";
  app.add_option("--endian", endian, "Byte order of --raw-input samples")->check(CLI::IsMember({"little", "big"}));
  double trim = 0;
  // The braces give the value of a bare --trim, -50. Since 0 is a possible level too, the option's
  // count, not the value, tells whether it was given.
  CLI::Option* trimOption =
      app.add_flag("--trim{-50}", trim, "Cut leading and trailing silence below DB dBFS (--trim=DB; default -50)");
  double level = 0;
  CLI::Option* levelOption =
      app.add_option("--level", level, "Scale each prompt to this active speech level, in dBov (--level=-26)");
  Parsed<EncoderOptions> parsed = Run(app, "rezenc", argc, argv, o);
  if (!parsed.options) return parsed;
  EncoderOptions& p = *parsed.options;
  // Run has already copied o, so the values held in locals go into the copy; writing them to o
  // would lose them.
  p.bigEndian = endian == "big";
  if (trimOption->count() > 0) p.trimDb = trim;
  if (levelOption->count() > 0) p.levelDbov = level;
  if (p.common.outputFile == "-" && !p.raw) {
    Refuse(parsed, "rezenc", "standard output takes bare words only; give --raw with -o -");
  }
  return parsed;
}

// Parses like the encoder, then refuses contradictory options. The format may stay empty here,
// because CLI11 checks only values that were given.
Parsed<DecoderOptions> ParseDecoderOptions(int argc, const char* const* argv) {
  DecoderOptions o;
  CLI::App app{kDecoderAbout, "rezdec"};
  AddCommon(app, o.common);
  app.add_flag("--raw", o.raw, "The inputs are bare REZ words; give --bits");
  AddBits(app, o.bits, "Bits per sample of --raw inputs");
  app.add_option("--rate", o.rate, "Output rate in Hz (default 7200)")->check(CLI::Range(1000, 384000));
  app.add_option("--format", o.format, "Output format (default: from -o's extension, else wav)")
      ->check(CLI::IsMember(DecoderFormats()));
  Parsed<DecoderOptions> parsed = Run(app, "rezdec", argc, argv, o);
  if (!parsed.options) return parsed;
  const DecoderOptions& p = *parsed.options;
  auto refuse = [&](const std::string& message) { Refuse(parsed, "rezdec", message); };
  // Zero bits means that --bits was absent. The tests form one else-if chain because a refusal
  // destroys what p refers to. An empty format also fails the last one, so "-o -" needs an
  // explicit --format raw.
  if (p.raw && p.bits == 0) refuse("--raw inputs carry no header: give --bits " + DepthList(""));
  else if (!p.raw && p.bits != 0) refuse("--bits is for --raw inputs; a REZ RIFF file names its own");
  else if (p.common.outputFile == "-" && p.format != "raw") refuse("standard output takes --format raw only");
  return parsed;
}

}  // namespace rez
