/*
 * Swaps a recognised input extension for the output's, working on the name alone. HasExtension and
 * OutputName both find the extension through ExtensionDot, so the test and the cut agree on where
 * it starts.
 */
#include "rez/naming.h"

#include <algorithm>
#include <cctype>

namespace rez {

namespace {

// The extension of the last component, from its last dot; a leading dot
// (".hidden") starts none. npos when there is none.
size_t ExtensionDot(std::string_view name) {
  const size_t slash = name.rfind('/');
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = name.rfind('.');
  // With "v1.2/menu" the last dot, at 2, lies before start, 5, and belongs to the folder; with
  // ".hidden" both are 0.
  if (dot == std::string_view::npos || dot <= start) return std::string_view::npos;
  return dot;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for a negative char, hence the cast for bytes above 0x7f.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// The entries must be lower case: HasExtension lowers only the name's extension before comparing.
const std::vector<std::string>& RecordingExtensions() {
  static const std::vector<std::string> kExtensions = {
      "wav", "wave", "bwf", "rf64", "w64", "aif", "aiff", "aifc", "au", "snd", "caf", "flac", "ogg", "oga",
      "opus", "mp3", "mp2", "mpa", "voc", "sf", "ircam", "paf", "fap", "svx", "8svx", "nist", "sph", "wve",
      "avr", "htk", "sds", "xi", "sd2", "mat", "mat4", "mat5", "pvf"};
  return kExtensions;
}

const std::vector<std::string>& RezExtensions() {
  static const std::vector<std::string> kExtensions = {"dat", "rez"};
  return kExtensions;
}

const std::vector<std::string>& RawSampleExtensions() {
  static const std::vector<std::string> kExtensions = {"raw", "pcm", "s16", "sw", "spd"};
  return kExtensions;
}

bool HasExtension(std::string_view name, const std::vector<std::string>& extensions) {
  const size_t dot = ExtensionDot(name);
  if (dot == std::string_view::npos) return false;
  const std::string ext = Lower(name.substr(dot + 1));
  return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

std::string OutputName(std::string_view input, const std::vector<std::string>& inputExtensions,
                       std::string_view outputExtension) {
  // The cut runs only after a match, so the dot exists: "a/menu.WAV" becomes "a/menu", then
  // "a/menu.dat".
  std::string out(HasExtension(input, inputExtensions) ? input.substr(0, ExtensionDot(input)) : input);
  out += '.';
  out += outputExtension;
  return out;
}

}  // namespace rez
