#include "platform/cpu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using platform::SimdLevel;

TEST(SimdLevelTest, TheVariableAsksForALevelAndFallsBackWithANote) {
  struct Case {
    const char* request;
    SimdLevel best;
    SimdLevel level;
    const char* note;  // nullptr: no note
  };
  const Case cases[] = {
      {nullptr, SimdLevel::kAvx2, SimdLevel::kAvx2, nullptr},
      {"", SimdLevel::kSse41, SimdLevel::kSse41, nullptr},
      {"portable", SimdLevel::kAvx2, SimdLevel::kPortable, nullptr},
      {"sse41", SimdLevel::kAvx2, SimdLevel::kSse41, nullptr},
      {"avx2", SimdLevel::kAvx2, SimdLevel::kAvx2, nullptr},
      {"portable", SimdLevel::kPortable, SimdLevel::kPortable, nullptr},
      {"avx2", SimdLevel::kSse41, SimdLevel::kSse41,
       "vctool: VCTOOL_SIMD=avx2: this processor lacks avx2; running sse41"},
      {"sse41", SimdLevel::kPortable, SimdLevel::kPortable,
       "vctool: VCTOOL_SIMD=sse41: this processor lacks sse41; running portable"},
      {"AVX2", SimdLevel::kAvx2, SimdLevel::kAvx2,
       "vctool: VCTOOL_SIMD=AVX2 is not portable, sse41 or avx2; running avx2"},
      {"sse4.1", SimdLevel::kSse41, SimdLevel::kSse41,
       "vctool: VCTOOL_SIMD=sse4.1 is not portable, sse41 or avx2; running sse41"},
      {"avx2 ", SimdLevel::kPortable, SimdLevel::kPortable,
       "vctool: VCTOOL_SIMD=avx2  is not portable, sse41 or avx2; running portable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "VCTOOL_SIMD=" << (c.request ? c.request : "(unset)") << " on a processor at "
                                    << platform::SimdLevelName(c.best));
    const platform::SimdChoice choice = platform::ChooseSimdLevel(c.request, c.best);
    EXPECT_EQ(choice.level, c.level);
    EXPECT_STREQ(choice.note, c.note ? c.note : "");
  }
}

// Start-up must follow the probe and the variable; a build that silently
// stays portable loses the speed without failing any equivalence test.
TEST(SimdLevelTest, StartUpTakesTheLevelTheVariableAndTheProcessorGive) {
  EXPECT_EQ(platform::SimdLevelInUse(),
            platform::ChooseSimdLevel(std::getenv("VCTOOL_SIMD"), platform::BestSimdLevel()).level);
  EXPECT_TRUE(platform::SimdLevelRuns(platform::BestSimdLevel()));
  EXPECT_TRUE(platform::SimdLevelRuns(SimdLevel::kPortable));
#if !VCTOOL_X86_64
  EXPECT_EQ(platform::BestSimdLevel(), SimdLevel::kPortable);
#endif
}

TEST(SimdLevelTest, InProcessChoiceRefusesLevelsTheProcessorLacks) {
  const SimdLevel start = platform::SimdLevelInUse();
  for (SimdLevel level : {SimdLevel::kPortable, SimdLevel::kSse41, SimdLevel::kAvx2}) {
    SCOPED_TRACE(platform::SimdLevelName(level));
    ASSERT_TRUE(platform::UseSimdLevel(SimdLevel::kPortable));
    const bool runs = platform::SimdLevelRuns(level);
    EXPECT_EQ(platform::UseSimdLevel(level), runs);
    EXPECT_EQ(platform::SimdLevelInUse(), runs ? level : SimdLevel::kPortable);
  }
  platform::UseSimdLevel(start);
}

TEST(SimdLevelTest, NamesAreThoseTheVariableTakes) {
  EXPECT_STREQ(platform::SimdLevelName(SimdLevel::kPortable), "portable");
  EXPECT_STREQ(platform::SimdLevelName(SimdLevel::kSse41), "sse41");
  EXPECT_STREQ(platform::SimdLevelName(SimdLevel::kAvx2), "avx2");
}

}  // namespace
