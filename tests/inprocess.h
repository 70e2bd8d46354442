// The whole program run in the test's own process, as the long-filter
// build: its exit status and what it wrote to standard output and error.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/operations.h"

namespace testing_support {

struct InProcessRun {
  int status = -1;
  std::string out;
  std::string err;
};

// args without the program's name.
inline InProcessRun RunInProcess(std::vector<std::string> args) {
  args.insert(args.begin(), "vctool");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  InProcessRun run;
  run.status = VctoolMain(static_cast<int>(args.size()), argv.data(), FilterVariant::kLong);
  run.out = ::testing::internal::GetCapturedStdout();
  run.err = ::testing::internal::GetCapturedStderr();
  return run;
}

}  // namespace testing_support
