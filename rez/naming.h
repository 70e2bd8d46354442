// How an output is named after its input: the input's audio extension (one
// of the extensions of the formats the program reads) is replaced by the
// output's, and any other name gets the output's extension appended, so
// that "menu.take1.wav" gives "menu.take1.dat" and "IVR.en-US" gives
// "IVR.en-US.dat", never "IVR.dat".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rez {

// The extensions (lower case, without the dot) of the recordings rezenc
// reads: those of the containers libsndfile opens, and their common aliases.
const std::vector<std::string>& RecordingExtensions();
// Those of the files rezdec reads: REZ RIFF (.dat) and raw REZ (.rez).
const std::vector<std::string>& RezExtensions();
// Those of headerless 16-bit samples, for --raw-input.
const std::vector<std::string>& RawSampleExtensions();

// True when the last extension of name's final component is one of
// extensions, ignoring case.
bool HasExtension(std::string_view name, const std::vector<std::string>& extensions);

// The output name for input: its extension replaced by outputExtension
// (without a dot) when it is one of inputExtensions, else outputExtension
// appended. The folder part stays as it is.
std::string OutputName(std::string_view input, const std::vector<std::string>& inputExtensions,
                       std::string_view outputExtension);

}  // namespace rez
