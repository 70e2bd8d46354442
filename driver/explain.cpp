/*
 * Turns the format fields of a voice file into sentences for the user: what the source is, what
 * the chosen operation takes, and which option or sox command bridges the gap. A refusal joins
 * three parts in that order, from DescribeVoice, Needs and Fix. The rate warning and the refusal
 * share one closeness test, Near, to choose their advice. Nothing here prints or keeps state; the
 * text is returned, and an empty warning means there is nothing to say.
 */
#include "driver/explain.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/settings.h"
#include "platform/path.h"

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string ChannelsText(uint16_t channels) {
  if (channels == 1) return "mono";
  if (channels == 2) return "stereo";
  return std::to_string(channels) + " channels";
}

std::string Hz(uint32_t rate) { return std::to_string(rate) + " Hz"; }

// Format categories met in the wild.
const char* CategoryName(uint16_t category) {
  // An unlisted category yields null, which CategoryText tests for, so the number then stands
  // without a name.
  switch (category) {
    case 1: return "PCM";
    case 2: return "compressed";
    case 3: return "IEEE float";
    case 6: return "A-law";
    case 7: return "mu-law";
    case 0x11: return "IMA ADPCM";
    case 0x55: return "MPEG layer 3";
    case 0xFFFE: return "extensible";
    default: return nullptr;
  }
}

std::string CategoryText(uint16_t category) {
  char number[16];
  // Small categories print in decimal and those above 255 in hex: 85 gives "format 85 (MPEG layer
  // 3)", 0xFFFE gives "format 0xFFFE (extensible)".
  std::snprintf(number, sizeof number, category > 255 ? "0x%04X" : "%u", category);
  std::string text = std::string("format ") + number;
  if (const char* name = CategoryName(category)) text += std::string(" (") + name + ")";
  return text;
}

std::string CompressionText(const VoiceFile& voice) { return EscapedText(voice.Compression, sizeof voice.Compression); }

bool IsOwnCompression(const VoiceFile& voice) {
  // The field may be filled to its last byte with no terminator, so the length is bounded by the
  // field size. The match below is exact, including case.
  const std::string id(voice.Compression, strnlen(voice.Compression, sizeof voice.Compression));
  return id == "HALVERON;ADPCM;8" || id == "Halveron ADPCM 1991;8";
}

// True within 1% of wanted, limits included: for 7200 that is 7128 to 7272. The smaller rate is
// taken from the larger because an unsigned difference would wrap.
bool Near(uint32_t rate, uint32_t wanted) {
  const uint32_t off = rate > wanted ? rate - wanted : wanted - rate;
  return off * 100 <= wanted;
}

// What the operation needs of a RIFF source.
std::string Needs(const Intake& intake) {
  if (intake.operation == kOpDecompress) return "decompressing needs an REZ RIFF file (format 2, mono, 'HALVERON;ADPCM;8')";
  return std::string(intake.option) + " needs mono 8- or 16-bit PCM at " + Hz(intake.rate);
}

// The conversion a user can make with sox, to the rate the operation takes.
std::string SoxCommand(const std::string& name, uint32_t rate) {
  platform::PathParts parts = platform::SplitPath(name);
  // The rate added to the base name keeps sox from writing over its own input when the source is
  // already a .wav: take.wav at 7200 becomes take-7200.wav.
  parts.base.append(1, '-').append(std::to_string(rate));
  parts.extension = ".wav";
  return "sox " + platform::ShellWord(name) + " -c 1 -b 16 -r " + std::to_string(rate) + " " +
         platform::ShellWord(platform::JoinPath(parts));
}

// The way to make the operation's input from a source that does not fit.
std::string Fix(const Intake& intake, const VoiceFile& voice, const std::string& name) {
  if (intake.operation == kOpDecompress) {
    if (voice.FormatCategory == RIF_CATEGORY_PCM) {
      // The same limits that Needs states for PCM, with 7200 written out because intake describes
      // the decompress operation here, not compress.
      const bool fits = voice.Channels == 1 && (voice.BitsPerSample == 8 || voice.BitsPerSample == 16) &&
                        Near(voice.SampleRate, 7200);
      return fits ? "it holds samples: to compress it, use -c" : "it holds samples: to compress it, use -c --any-source";
    }
    return "this program decodes only its own REZ data";
  }
  const std::string command = SoxCommand(name, intake.rate);
  if (intake.operation == kOpCompress) return "try --any-source, or: " + command;
  return "or: " + command + "; to compress it, try -c --any-source";
}

}  // namespace

std::string DescribeVoice(const VoiceFile& voice) {
  const std::string layout = ChannelsText(voice.Channels);
  if (voice.FormatCategory == RIF_CATEGORY_PCM) {
    return layout + ", " + std::to_string(voice.BitsPerSample) + "-bit, " + Hz(voice.SampleRate);
  }
  if (voice.FormatCategory == RIF_CATEGORY_ADPCM) {
    // Format 2 alone does not prove the data is REZ, so the compression text decides; any other
    // text is quoted in escaped form.
    if (IsOwnCompression(voice)) {
      return "REZ data at " + std::to_string(voice.BitsPerSample) + " bits per sample, " + layout + ", " +
             Hz(voice.SampleRate);
    }
    return "compressed as " + Quoted(CompressionText(voice)) + " (format 2), " + layout + ", " + Hz(voice.SampleRate) +
           ", which is not this program's REZ data";
  }
  return CategoryText(voice.FormatCategory) + ", " + layout + ", " + Hz(voice.SampleRate);
}

std::string RefusalText(const Intake& intake, const VoiceFile& voice, const std::string& name, Refusal why) {
  const int16_t operation = intake.operation;
  const std::string found = why == Refusal::kUnfit
                                ? Quoted(name) + " is " + DescribeVoice(voice)
                                : "it is in " + DescribeVoice(voice) + ", which this program does not read";
  // The test patterns get no advice on an unreadable format, just what was found.
  if (why == Refusal::kUnreadable && (operation == kOpTestPattern0 || operation == kOpTestPattern1)) return found;
  return found + "; " + Needs(intake) + " (" + Fix(intake, voice, name) + ")";
}

std::string RateWarning(int16_t operation, const VoiceFile& voice, const std::string& name) {
  if (operation == kOpDecompress || operation == kOpTestPattern0 || operation == kOpTestPattern1) return {};
  const Intake intake = IntakeOf(operation);
  const uint32_t rate = voice.SampleRate;
  const uint32_t wanted = intake.rate;
  // Past this point the source is off the option's own rate, so the hints below concern a
  // different rate.
  if (Near(rate, wanted)) return {};
  std::string text = Quoted(name) + " is " + Hz(rate) + " but " + intake.option + " takes " + Hz(wanted) +
                     " samples; ";
  if (operation == kOpCompress) {
    if (Near(rate, 11025)) return text + "decimate it first with -v, or use --any-source";
    if (Near(rate, 22050)) return text + "decimate it first with -v1, or use --any-source";
    // Two passes are needed: -v3 brings 44100 down to 11025, and -v takes that to 7200.
    if (Near(rate, 44100)) return text + "decimate it first with -v3 and then with -v, or use --any-source";
    return text + "use --any-source";
  }
  // Here a decimation was asked for, so the hint names the option that suits the source's actual
  // rate. The 1% bands do not overlap, so the order of these tests does not matter.
  if (Near(rate, 7200)) return text + "it is ready to compress with -c";
  if (Near(rate, 11025)) return text + "use -v";
  if (Near(rate, 22050)) return text + "use -v1 (to 7200 Hz) or -v2 (to 11025 Hz)";
  if (Near(rate, 44100)) return text + "use -v3";
  return text + "to compress it, use -c --any-source";
}

std::string NotWaveWarning(int16_t operation, const std::string& name) {
  const std::string extension = platform::SplitPath(name).extension;
  // The extension includes its dot, so ".wav" has four characters; testing the size first makes
  // indexes 1 to 3 valid. The casts matter because tolower is undefined for negative char values.
  if (extension.size() != 4 || std::tolower(static_cast<unsigned char>(extension[1])) != 'w' ||
      std::tolower(static_cast<unsigned char>(extension[2])) != 'a' ||
      std::tolower(static_cast<unsigned char>(extension[3])) != 'v') {
    return {};
  }
  return Quoted(name) + " is named like a WAV file but holds no RIFF WAVE header, so it is read as raw " +
         (operation == kOpDecompress ? "REZ words" : "samples");
}

std::string EscapedText(const char* text, size_t size) {
  std::string shown;
  // The size is tested before the byte is read, so a field without a terminator is not overrun.
  for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
    // Without the unsigned cast a byte such as 0x9B could turn negative and print as more than two
    // hex digits.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      // Doubling keeps the output unambiguous: a literal \x1B in the text shows as \\x1B, while
      // the byte 0x1B shows as \x1B.
      shown += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown;
}
