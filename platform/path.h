// Splitting a path into directory, base name and extension, and joining the
// parts again. '/' separates directories; there are no drive letters. The
// extension runs from the last dot of the last component, except that a
// leading dot (".hidden") starts no extension.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct PathParts {
  std::string directory;  // up to and including the last '/', or empty
  std::string base;       // the last component without its extension
  std::string extension;  // with its dot, or empty
};

PathParts SplitPath(std::string_view path);
std::string JoinPath(const PathParts& parts);
// The path with its extension replaced by (or, lacking one, given) ext,
// which is written without a dot.
std::string ReplaceExtension(std::string_view path, std::string_view ext);
// A path as a POSIX shell takes it: as it stands when it holds nothing the
// shell treats specially, else in single quotes.
std::string ShellWord(std::string_view path);

}  // namespace platform
