// --info: how files look to this program, printed on standard output with
// the RIFF library's own printouts. Writes no file.
#pragma once

#include <string>
#include <vector>

// Describes each file ("-": standard input): RIFF or raw and its size, and
// for a RIFF file every chunk, its format record and its play time. 0, or 1
// when a file could not be read (said on standard error; the others are
// still described).
int DescribeFiles(const std::vector<std::string>& names);
