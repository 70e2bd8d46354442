/*
 * Cuts a path at its last slash and the last dot after it, so that the three parts joined give the
 * same path back, and quotes a path for a shell.
 */
#include "platform/path.h"

#include <cctype>
#include <cstring>

namespace platform {

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  parts.directory = std::string(path.substr(0, nameStart));
  const std::string_view name = path.substr(nameStart);
  const size_t dot = name.rfind('.');
  // For ".." the last dot is at 1, not 0, so names made only of dots need their own test.
  if (dot == std::string_view::npos || dot == 0 || name.find_first_not_of('.') == std::string_view::npos) {
    parts.base = std::string(name);
  } else {
    parts.base = std::string(name.substr(0, dot));
    parts.extension = std::string(name.substr(dot));
  }
  return parts;
}

std::string JoinPath(const PathParts& parts) { return parts.directory + parts.base + parts.extension; }

std::string ReplaceExtension(std::string_view path, std::string_view ext) {
  PathParts parts = SplitPath(path);
  parts.extension.assign(1, '.');
  parts.extension.append(ext);
  return JoinPath(parts);
}

std::string ShellWord(std::string_view path) {
  bool plain = !path.empty();
  for (const char c : path) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+,:=@%", c) != nullptr)) plain = false;
  }
  if (plain) return std::string(path);
  std::string word = "'";
  // A single quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (const char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace platform
