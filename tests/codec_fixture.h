// Puts the codec state back to how the program starts. Every test that
// depends on a fresh program uses it, because all tests share one process
// and no entry point clears the predictor coefficients.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "codec/legacy.h"
#include "codec/state.h"

namespace codec_test {

inline void FreshProgram() {
  gCodec = CodecState{};
  gCodec.SLCALLBACK = SLDUMMY;
}

class FreshCodec : public ::testing::Test {
 protected:
  void SetUp() override { FreshProgram(); }
};

template <typename Param>
class FreshCodecP : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override { FreshProgram(); }
};

}  // namespace codec_test
