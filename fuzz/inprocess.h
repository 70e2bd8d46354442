// Runs the whole program inside a fuzz target: its arguments, a scratch
// folder for the files of one input, and its standard output and error
// streams sent to nothing, so that the fuzzer's own report stays readable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fuzz_support {

// Once, before the first run: a scratch folder of this process under
// /dev/shm (or TMPDIR), and the program's C streams to /dev/null. The
// sanitizers and the fuzzer write to descriptor 2 and are not touched.
void Begin();

// The scratch folder's path for name.
std::string Scratch(const std::string& name);
// Writes the bytes to the scratch file name and returns its path.
std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size);
// Every file of the scratch folder, by name, with its bytes.
std::map<std::string, std::string> ScratchFiles();
// Removes every file of the scratch folder.
void ClearScratch();

// The program's exit status for these arguments (the program name first),
// run from the codec state of a program just started.
int RunProgram(const std::vector<std::string>& args);

// The lowest descriptor free now; a run that leaves one open moves it.
int LowestFreeDescriptor();
// Stops the fuzzer (as a crash) when the lowest free descriptor is no longer
// free, naming the file left open.
void CheckNothingLeftOpen(int free);

}  // namespace fuzz_support
